#include "../registries/LocalHttpServer.h"
#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "app/CloseRequest.h"
#include "platform/Folders.h"
#include "platform/System.h"
#include "updater/ReleaseSigning.h"
#include "updater/UpdateDownload.h"
#include "updater/UpdaterWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sodium.h>

using Outcome = update::UpdateDownload::Outcome;

namespace {

const QByteArray oldProgram = "old program, still working";

// A vendor key pair made for the run; no secret key lives anywhere but in memory here.
struct Vendor {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    Vendor()
    {
        if (sodium_init() < 0)
            qFatal("sodium");
        crypto_sign_keypair(
            reinterpret_cast<unsigned char*>(publicKey.data()), reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& data) const
    {
        crypto_sign_state st;
        crypto_sign_init(&st);
        crypto_sign_update(&st, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_final_create(&st, reinterpret_cast<unsigned char*>(sig.data()), nullptr,
            reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }
};

QByteArray newProgram()
{
    QByteArray data;
    for (int i = 0; i < 200000; ++i)
        data += char('A' + i % 26);
    return data;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// How the server answers for the program file and for its signature.
enum class Serve { Signed, SignedBase64, SignedNoLength, Tampered, NoSignature, SignatureGarbage, BrokenFile, NoFile };

// A port nothing listens on.
QString closedServer()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

} // namespace

Q_DECLARE_METATYPE(Serve)

class TestUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void progressText_data();
    void progressText();
    void publicKeySetting_data();
    void publicKeySetting();
    void download_data();
    void download();
    void downloadWithoutKeyAsksNothing();
    void unreachableServer();
    void releaseSignedByTheVendorTool();
    void cancelDuringDownload();

    void noConnection();
    void noKeyOffersNothing();
    void updateAndOpen();
    void forgedUpdateSaysSo();
    void waitsWhileMainProgramRefuses();
    void cancelWhileWaiting();
    void closingWhileWaiting();

private:
    void serve(Serve how);
    UpdaterWindow::Options options(const QString& server) const;
    QString target() const { return m_dir->filePath(QStringLiteral("Kelvora_VA3")); }

    Vendor m_vendor;
    std::unique_ptr<TempWorkFolder> m_work;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    QStringList m_started;
    QStringList m_opened;
    QString m_instanceName;
    QString m_closeName;
};

void TestUpdater::init()
{
    m_work = std::make_unique<TempWorkFolder>();
    m_dir = std::make_unique<QTemporaryDir>();
    writeFile(target(), oldProgram);
    m_server = std::make_unique<LocalHttpServer>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_started.clear();
    m_opened.clear();
    sys::setHooks({ [this](const QString& p) {
                       m_started << p;
                       return true;
                   },
        [this](const QString& u) {
            m_opened << u;
            return true;
        } });
    const QString unique = QUuid::createUuid().toString(QUuid::Id128);
    m_instanceName = QStringLiteral("kvtest_instance_") + unique;
    m_closeName = QStringLiteral("kvtest_close_") + unique;
}

void TestUpdater::cleanup()
{
    sys::setHooks({});
    m_prompt.reset();
    m_server.reset();
    m_dir.reset();
    m_work.reset();
}

void TestUpdater::serve(Serve how)
{
    const QByteArray program = newProgram();
    const QByteArray signature = m_vendor.sign(program);
    m_server->setHandler([=](const QByteArray& target) {
        LocalHttpServer::Reply r;
        if (target.endsWith(".sig")) {
            if (how == Serve::NoSignature)
                r.status = 404;
            else if (how == Serve::SignatureGarbage)
                r.body = "not a signature";
            else if (how == Serve::SignedBase64)
                r.body = signature.toBase64() + "\n";
            else
                r.body = signature;
            return r;
        }
        if (!target.endsWith("/softatualizar/novo_id_email/kelvora_va3/Kelvora_VA3")) {
            r.status = 404;
            return r;
        }
        r.body = program;
        if (how == Serve::Tampered)
            r.body[1000] = 'x';
        if (how == Serve::SignedNoLength)
            r.sendLength = false;
        if (how == Serve::BrokenFile)
            r.cutAfter = 5000;
        if (how == Serve::NoFile) {
            r.status = 404;
            r.body = "not here";
        }
        return r;
    });
}

UpdaterWindow::Options TestUpdater::options(const QString& server) const
{
    UpdaterWindow::Options o;
    o.server = server;
    o.target = target();
    o.publicKey = m_vendor.publicKey;
    o.instanceName = m_instanceName;
    o.closeName = m_closeName;
    o.waitPollMs = 20;
    o.connectionTimeoutMs = 3000;
    return o;
}

void TestUpdater::progressText_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("millions") << qint64(7654321) << qint64(9000000)
                              << QStringLiteral("Baixando: 7.654.321 de 9.000.000 total de bytes");
    QTest::newRow("start") << qint64(0) << qint64(512) << QStringLiteral("Baixando: 0 de 512 total de bytes");
    QTest::newRow("size unknown") << qint64(1234567) << qint64(-1) << QStringLiteral("Baixando: 1.234.567 bytes");
}

void TestUpdater::progressText()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(update::progressText(received, total), text);
}

void TestUpdater::publicKeySetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the vendor's key") << QString::fromLatin1(m_vendor.publicKey.toBase64()) << true;
    QTest::newRow("with blanks") << QStringLiteral("  ") + QString::fromLatin1(m_vendor.publicKey.toBase64()) << true;
    QTest::newRow("not set") << QString() << false;
    QTest::newRow("too short") << QString::fromLatin1(m_vendor.publicKey.left(31).toBase64()) << false;
    QTest::newRow("not base64") << QStringLiteral("chave!") << false;
}

void TestUpdater::publicKeySetting()
{
    QFETCH(QString, stored);
    QFETCH(bool, accepted);
    if (!stored.isNull())
        settings::setValue(QLatin1String(update::publicKeySetting), stored);
    QCOMPARE(update::configuredPublicKey(), accepted ? m_vendor.publicKey : QByteArray());
}

void TestUpdater::download_data()
{
    QTest::addColumn<Serve>("how");
    QTest::addColumn<bool>("rightKey");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<qint64>("lastTotal");
    const qint64 size = newProgram().size();
    QTest::newRow("signed") << Serve::Signed << true << Outcome::Installed << size;
    QTest::newRow("signature as base64") << Serve::SignedBase64 << true << Outcome::Installed << size;
    QTest::newRow("size unknown") << Serve::SignedNoLength << true << Outcome::Installed << qint64(-1);
    QTest::newRow("tampered") << Serve::Tampered << true << Outcome::BadSignature << size;
    QTest::newRow("another vendor's key") << Serve::Signed << false << Outcome::BadSignature << size;
    QTest::newRow("signature missing") << Serve::NoSignature << true << Outcome::NoSignature << qint64(0);
    QTest::newRow("signature garbage") << Serve::SignatureGarbage << true << Outcome::NoSignature << qint64(0);
    QTest::newRow("connection broken") << Serve::BrokenFile << true << Outcome::DownloadFailed << qint64(0);
    QTest::newRow("file missing") << Serve::NoFile << true << Outcome::DownloadFailed << qint64(0);
}

void TestUpdater::download()
{
    QFETCH(Serve, how);
    QFETCH(bool, rightKey);
    QFETCH(Outcome, outcome);
    QFETCH(qint64, lastTotal);
    serve(how);
    const QByteArray key = rightKey ? m_vendor.publicKey : Vendor().publicKey;

    update::UpdateDownload d;
    QSignalSpy progress(&d, &update::UpdateDownload::progress);
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    d.start(update::downloadAddress(m_server->baseUrl(), QStringLiteral("Kelvora_VA3")), target(), key);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), outcome);
    QVERIFY(!d.running());

    if (outcome == Outcome::Installed) {
        QCOMPARE(readAll(target()), newProgram());
        QVERIFY(QFileInfo(target()).isExecutable());
        QCOMPARE(readAll(target() + QStringLiteral(".anterior")), oldProgram);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(newProgram().size()));
        // The total is what the server said; without a size, at most what has arrived.
        for (const QList<QVariant>& report : std::as_const(progress)) {
            const qint64 total = report.at(1).toLongLong();
            QVERIFY2(total == lastTotal || (lastTotal < 0 && total == report.at(0).toLongLong()),
                qPrintable(QString::number(total)));
        }
    } else {
        QCOMPARE(readAll(target()), oldProgram);
        QVERIFY(!QFileInfo::exists(target() + QStringLiteral(".anterior")));
    }
    // Nothing half-written is left beside the program.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
        outcome == Outcome::Installed
            ? QStringList({ QStringLiteral("Kelvora_VA3"), QStringLiteral("Kelvora_VA3.anterior") })
            : QStringList({ QStringLiteral("Kelvora_VA3") }));
    // Once the new program has run, the old one goes.
    update::forgetPrevious(target());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Kelvora_VA3") });
}

void TestUpdater::downloadWithoutKeyAsksNothing()
{
    serve(Serve::Signed);
    update::UpdateDownload d;
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    d.start(update::downloadAddress(m_server->baseUrl(), QStringLiteral("Kelvora_VA3")), target(), QByteArray());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::NoPublicKey);
    QVERIFY(m_server->requests.isEmpty());
    QCOMPARE(readAll(target()), oldProgram);
}

void TestUpdater::unreachableServer()
{
    update::UpdateDownload d;
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    d.start(update::downloadAddress(closedServer(), QStringLiteral("Kelvora_VA3")), target(), m_vendor.publicKey);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::DownloadFailed);
    QCOMPARE(readAll(target()), oldProgram);
}

void TestUpdater::releaseSignedByTheVendorTool()
{
    const release::KeyPair keys = release::generateKeys();
    QTemporaryDir vendorDir;
    const QString published = vendorDir.filePath(QStringLiteral("Kelvora_VA3"));
    writeFile(published, newProgram());
    QString error;
    QVERIFY(!release::signFile(published, keys.secretKey.left(10), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(release::signFile(published, keys.secretKey, &error));
    QVERIFY(release::verifyFile(published, keys.publicKey));
    QVERIFY(!release::verifyFile(published, m_vendor.publicKey));

    // What the tool wrote is what the updater accepts.
    const QByteArray program = readAll(published);
    const QByteArray signature = readAll(published + QStringLiteral(".sig"));
    m_server->setHandler([=](const QByteArray& target) {
        LocalHttpServer::Reply r;
        r.body = target.endsWith(".sig") ? signature : program;
        return r;
    });
    update::UpdateDownload d;
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    d.start(update::downloadAddress(m_server->baseUrl(), QStringLiteral("Kelvora_VA3")), target(), keys.publicKey);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Installed);
    QCOMPARE(readAll(target()), newProgram());

    // A release changed after signing no longer passes.
    writeFile(published, newProgram() + "x");
    QVERIFY(!release::verifyFile(published, keys.publicKey));
}

void TestUpdater::cancelDuringDownload()
{
    const QByteArray program = newProgram();
    const QByteArray signature = m_vendor.sign(program);
    m_server->setHandler([=](const QByteArray& target) {
        LocalHttpServer::Reply r;
        r.body = target.endsWith(".sig") ? signature : program;
        if (!target.endsWith(".sig")) {
            r.cutAfter = 70000; // part of the file, then the line goes quiet
            r.hold = true;
        }
        return r;
    });
    update::UpdateDownload d;
    QSignalSpy progress(&d, &update::UpdateDownload::progress);
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    d.start(update::downloadAddress(m_server->baseUrl(), QStringLiteral("Kelvora_VA3")), target(), m_vendor.publicKey);
    QTRY_VERIFY(!progress.isEmpty() && progress.last().at(0).toLongLong() == 70000);
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(program.size()));
    QVERIFY(QFileInfo::exists(target() + QStringLiteral(".baixando")));
    d.cancel();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Cancelled);
    QCOMPARE(readAll(target()), oldProgram);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Kelvora_VA3") });
}

void TestUpdater::noConnection()
{
    const QString server = closedServer();
    UpdaterWindow w(options(server));
    QCOMPARE(w.windowTitle(), QStringLiteral(" Orvel Atualização 3.0"));
    QCOMPARE(w.progressLabel()->text(), QStringLiteral("0 bytes"));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    w.start();
    QVERIFY(ready.wait(10000));
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Não há conexão com a Internet Verifique!") });
    QCOMPARE(w.messageLabel()->text(), QStringLiteral("Sem Conexão com a internet corrija e tente novamente!"));
    QVERIFY(w.updateButton()->isHidden());
    QVERIFY(w.openButton()->isHidden());
    QVERIFY(!w.contactButton()->isHidden());
    QCOMPARE(w.contactButton()->text(), QStringLiteral("Verificar Conexão"));
    w.contactButton()->click();
    QCOMPARE(m_opened, QStringList { server + QStringLiteral("contato/") });
}

void TestUpdater::noKeyOffersNothing()
{
    serve(Serve::Signed);
    UpdaterWindow::Options o = options(m_server->baseUrl());
    o.publicKey.clear();
    UpdaterWindow w(o);
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    w.start();
    QVERIFY(ready.wait(10000));
    QVERIFY(w.updateButton()->isHidden());
    QVERIFY(w.contactButton()->isHidden());
    QCOMPARE(w.messageLabel()->text(), update::UpdateDownload::message(Outcome::NoPublicKey));
    QVERIFY(w.messageLabel()->text().contains(QStringLiteral("UpdatePublicKey")));
    QVERIFY(m_prompt->messages().isEmpty());
}

void TestUpdater::updateAndOpen()
{
    serve(Serve::Signed);
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(10000));
    QVERIFY(!w.updateButton()->isHidden());
    QCOMPARE(w.updateButton()->toolTip(), QStringLiteral("Clique para atualizar!"));
    QCOMPARE(w.progressLabel()->text(), QString());
    QVERIFY(w.contactButton()->isHidden());

    // The main program is not running: the download starts at once.
    w.updateButton()->click();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Installed);
    QCOMPARE(w.progressLabel()->text(), QStringLiteral("Atualização concluída"));
    QVERIFY(w.updateButton()->isHidden());
    QVERIFY(!w.openButton()->isHidden());
    QCOMPARE(readAll(target()), newProgram());

    w.openButton()->click();
    QCOMPARE(m_started, QStringList { QStringLiteral("Kelvora_VA3") });
}

void TestUpdater::forgedUpdateSaysSo()
{
    serve(Serve::Tampered);
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(10000));
    w.updateButton()->click();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::BadSignature);
    QCOMPARE(w.messageLabel()->text(), update::UpdateDownload::message(Outcome::BadSignature));
    QVERIFY(w.progressLabel()->text() != QStringLiteral("Atualização concluída"));
    QVERIFY(w.openButton()->isHidden());
    QVERIFY(!w.updateButton()->isHidden());
    QVERIFY(w.updateButton()->isEnabled()); // another try stays possible
    QCOMPARE(readAll(target()), oldProgram);
    QVERIFY(m_started.isEmpty());
}

void TestUpdater::waitsWhileMainProgramRefuses()
{
    serve(Serve::Signed);
    // A stand-in main program: holds the single-instance lock and listens for the close request,
    // which it refuses for now (a question on leaving still open).
    auto running = std::make_unique<SingleInstance>(m_instanceName);
    QVERIFY(running->tryLock());
    CloseRequestListener listener;
    QVERIFY(listener.listen(m_closeName));
    QSignalSpy closeRequested(&listener, &CloseRequestListener::closeRequested);

    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(10000));
    w.updateButton()->click();
    QTRY_COMPARE(closeRequested.size(), 1);
    QTest::qWait(200);
    QVERIFY(w.waitingForProgram());
    QVERIFY(!w.cancelButton()->isHidden());
    QVERIFY(!w.updateButton()->isEnabled());
    QVERIFY(done.isEmpty());
    QCOMPARE(readAll(target()), oldProgram);
    QVERIFY(!m_server->requests.contains("/softatualizar/novo_id_email/kelvora_va3/Kelvora_VA3"));

    // The user answers the main program's question and it ends.
    running.reset();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Installed);
    QCOMPARE(readAll(target()), newProgram());
    // The updater let go of the lock, so the new program can start.
    SingleInstance again(m_instanceName);
    QVERIFY(again.tryLock());
}

void TestUpdater::cancelWhileWaiting()
{
    serve(Serve::Signed);
    SingleInstance running(m_instanceName);
    QVERIFY(running.tryLock());
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy done(&w, &UpdaterWindow::done);
    w.start();
    QVERIFY(ready.wait(10000));
    w.updateButton()->click();
    QVERIFY(w.waitingForProgram());
    w.cancelButton()->click();
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Cancelled);
    QVERIFY(!w.waitingForProgram());
    QVERIFY(w.openButton()->isHidden());
    QVERIFY(w.updateButton()->isEnabled());
    QVERIFY(w.progressLabel()->text() != QStringLiteral("Atualização concluída"));
    QCOMPARE(w.messageLabel()->text(), update::UpdateDownload::message(Outcome::Cancelled));
    QCOMPARE(readAll(target()), oldProgram);
    QCOMPARE(m_server->requests.size(), 1); // the connection check only
}

void TestUpdater::closingWhileWaiting()
{
    serve(Serve::Signed);
    auto running = std::make_unique<SingleInstance>(m_instanceName);
    QVERIFY(running->tryLock());
    UpdaterWindow w(options(m_server->baseUrl()));
    QSignalSpy ready(&w, &UpdaterWindow::ready);
    QSignalSpy closed(&w, &UpdaterWindow::closed);
    w.show();
    w.start();
    QVERIFY(ready.wait(10000));
    w.updateButton()->click();
    QVERIFY(w.waitingForProgram());
    w.close();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!w.waitingForProgram());
    // The main program ending later does not bring the closed updater back to work.
    running.reset();
    QTest::qWait(100);
    QCOMPARE(readAll(target()), oldProgram);
    QCOMPARE(m_server->requests.size(), 1);
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
