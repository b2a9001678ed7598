#pragma once

#include "updater/ReleaseManifest.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace update {

// Keys of [Settings]: the vendor's Ed25519 public key (base64 of its 32 bytes). The server is the
// vendor's own setting ("VendorServer").
inline constexpr const char* publicKeySetting = "UpdatePublicKey";

// Base name of the main program, also the name its close request listens under.
inline constexpr const char* programName = "Kelvora_VA3";

// The configured public key, or an empty array when none (or a malformed one) is set.
QByteArray configuredPublicKey();
// Address of the new main program on the vendor's server; its manifest is this + ".release".
QUrl downloadAddress(const QString& server, const QString& fileName);

// "Baixando: 7.654.321 de 9.000.000 total de bytes"; without a known total only what has arrived.
QString progressText(qint64 received, qint64 total);

// The highest version of the main program ever installed by the updater, kept in the work folder
// so that an update can never go back to it or below, even if the program file is put back by
// hand. Empty when there is no record (or it is not a version).
QString defaultRecordPath();
QString recordedVersion(const QString& recordPath);
// Written privately (0600); false when it could not be.
bool recordVersion(const QString& recordPath, const QString& version);

// Asks a server whether it answers at all (any HTTP status counts); reports once through
// finished(). A closed port, an unknown host or silence until the timeout count as no connection.
class ConnectionCheck : public QObject {
    Q_OBJECT
public:
    explicit ConnectionCheck(QObject* parent = nullptr);
    ~ConnectionCheck() override;
    void start(const QUrl& server, int timeoutMs = 8000);

Q_SIGNALS:
    void finished(bool connected);

private:
    std::unique_ptr<QNetworkAccessManager> m_net;
    QPointer<QNetworkReply> m_reply;
};

// How much and how long a server may send, so that neither a hostile nor a broken one can fill the
// disk or hold the updater for ever. A download may take its size at the floor speed plus the
// allowance; a moment of silence longer than silenceMs ends it too.
struct Limits {
    qint64 floorBytesPerSecond = 20000;
    int allowanceMs = 60000; // connecting, the manifest, a slow start
    int silenceMs = 60000;
};

// A new main program in two steps. check() fetches the release's manifest and its signature and
// accepts only a manifest signed with the vendor's key, for this program on this platform, of a
// version newer than every one installed here. install() then fetches the file the manifest
// describes, no byte more and no later than the limits allow, and puts it in place of the target
// only when its size and SHA-512 are the manifest's. The file is written beside the target under a
// temporary name, so a failure at any point leaves the old program exactly as it was; the old file
// is kept as target + ".anterior" until the new one has started once.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Installed,
        NoPublicKey,
        NoManifest,
        BadSignature,
        BadManifest,
        OtherProgram,
        OtherPlatform,
        UpToDate,
        Older,
        FileMismatch,
        TooLarge,
        TooSlow,
        DownloadFailed,
        WriteFailed,
        Cancelled
    };
    Q_ENUM(Outcome)

    struct Request {
        QUrl fileUrl; // the program file on the server
        QString target; // the installed main program
        QByteArray publicKey; // the vendor's 32 raw bytes
        QString program = QString::fromLatin1(programName);
        QString platform = release::currentPlatform();
        QString runningVersion = release::buildVersion(); // what this build of the programs is
        QString recordPath = defaultRecordPath();
        Limits limits;
    };

    explicit UpdateDownload(QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Reports checked() when the release is acceptable, otherwise finished() with the reason.
    void check(const Request& request);
    // After checked(): reports progress() and, once, finished().
    void install();
    void cancel();
    bool running() const { return m_stage != Stage::Idle; }

    // The manifest of the last check, and the version it had to be newer than.
    const release::Manifest& offered() const { return m_manifest; }
    QString installedVersion() const { return m_installed; }

    // What the updater tells the user for an outcome of the last attempt.
    QString message(Outcome outcome) const;

Q_SIGNALS:
    void checked(const release::Manifest& manifest);
    void progress(qint64 received, qint64 total);
    void finished(UpdateDownload::Outcome outcome);

private:
    enum class Stage { Idle, Manifest, Signature, Checked, File };

    QNetworkReply* get(const QUrl& url);
    void fetchSmall(const QUrl& url, qint64 limit, Outcome tooLarge, std::function<void(const QByteArray&)> done);
    void judge();
    QString floorVersion() const;
    void fileHeaders();
    void writeChunk();
    void fileDone();
    void replaceTarget();
    void abortReply();
    void finish(Outcome outcome);
    void discardTemporary();

    std::unique_ptr<QNetworkAccessManager> m_net;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    Request m_request;
    Stage m_stage = Stage::Idle;
    QByteArray m_manifestText;
    QByteArray m_signature;
    release::Manifest m_manifest;
    QString m_installed;
    std::unique_ptr<QFile> m_temp;
    struct Hash;
    std::unique_ptr<Hash> m_hash;
    qint64 m_received = 0;
};

// Removes the previous program kept beside the target; the main program calls it once it runs.
void forgetPrevious(const QString& targetPath);

} // namespace update

Q_DECLARE_METATYPE(release::Manifest)
