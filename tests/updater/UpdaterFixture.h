#pragma once

// What the updater tests share: a main program file as builds make it, a server that offers a
// release honest or not, and the fixture that plays the installed program beside the updater.

#include "LocalHttpServer.h"
#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "app/CloseRequest.h"
#include "platform/Folders.h"
#include "platform/System.h"
#include "updater/ProgramVersion.h"
#include "updater/ReleaseManifest.h"
#include "updater/ReleaseSigning.h"
#include "updater/UpdateDownload.h"
#include "updater/UpdaterWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sodium.h>

using Outcome = update::UpdateDownload::Outcome;

namespace updatertest {

const QByteArray filePath = "/softatualizar/novo_id_email/kelvora_va3/Kelvora_VA3";

// How long a signal may take on a busy machine; waits end as soon as it comes.
constexpr int patience = 60000;

// What this build of the updater is, and what the installed main program file says it is: the
// main program was updated once already, the updater beside it was not.
const QString runningVersion = QStringLiteral("3.0.0");
const QString installedVersion = QStringLiteral("3.0.1");

inline QByteArray marker(const QString& program, const QString& version)
{
    return "\n[kelvora-program " + program.toLatin1() + ' ' + version.toLatin1() + "]\n";
}

// A main program file as a build makes it: its marker somewhere among other bytes.
inline QByteArray programFile(const QString& version, const QString& program = QStringLiteral("Kelvora_VA3"))
{
    QByteArray data;
    for (int i = 0; i < 100000; ++i)
        data += char('A' + i % 26);
    data += marker(program, version);
    for (int i = 0; i < 100000; ++i)
        data += char('a' + i % 26);
    return data;
}

const QByteArray oldProgram = programFile(installedVersion);

inline QByteArray sha512(const QByteArray& data)
{
    QByteArray digest(crypto_hash_sha512_BYTES, 0);
    crypto_hash_sha512(reinterpret_cast<unsigned char*>(digest.data()),
        reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()));
    return digest;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

inline QString otherPlatform()
{
    return release::currentPlatform().startsWith(QLatin1String("windows")) ? QStringLiteral("linux-x86_64")
                                                                           : QStringLiteral("windows-x86_64");
}

// What the server offers, honest or not.
struct Served {
    enum class Manifest { Signed, OtherKey, ChangedAfterSigning, Missing, SignatureMissing, Malformed, Endless };
    enum class File {
        Genuine,
        OneByteChanged,
        Short,
        Broken,
        Longer,
        Announced50GB,
        Endless,
        Trickle,
        Silent,
        Missing
    };
    QString program = QStringLiteral("Kelvora_VA3");
    QString platform = release::currentPlatform();
    QString version = QStringLiteral("3.0.2");
    Manifest manifest = Manifest::Signed;
    File file = File::Genuine;
};

template <typename Change> inline Served with(Change change)
{
    Served s;
    change(s);
    return s;
}

// A port nothing listens on.
inline QString closedServer()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

} // namespace updatertest

using namespace updatertest;

Q_DECLARE_METATYPE(Served)

class TestUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void progressText_data();
    void progressText();
    void publicKeySetting_data();
    void publicKeySetting();
    void manifestForm_data();
    void manifestForm();
    void versions_data();
    void versions();
    void versionInProgramFile_data();
    void versionInProgramFile();
    void vendorToolPublishesWhatTheUpdaterAccepts();
    void vendorCommandLine();

    void release_data();
    void release();
    void secondInstallOfTheSameReleaseIsRefused();
    void downloadWithoutKeyAsksNothing();
    void unreachableServer();
    void cancelDuringDownload();

    void noConnection();
    void noKeyOffersNothing();
    void updateAndOpenWithReturn();
    void nothingNewLeavesTheMainProgramAlone();
    void forgedUpdateSaysSo();
    void waitsWhileMainProgramRefuses();
    void cancelWhileWaiting();
    void closingWhileWaiting();

    void installedLayout();

private:
    void serve(const Served& served);
    update::UpdateDownload::Request request() const;
    UpdaterWindow::Options options(const QString& server) const;
    QString target() const { return m_dir->filePath(QStringLiteral("Kelvora_VA3")); }
    QStringList programFolder() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    release::KeyPair m_vendor = release::generateKeys();
    release::KeyPair m_stranger = release::generateKeys();
    std::unique_ptr<TempWorkFolder> m_work;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    QStringList m_started;
    QStringList m_opened;
    QString m_instanceName;
    QString m_closeName;
};
