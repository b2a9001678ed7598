/*
 * Exercises the update path end to end against a local HTTP server: the manifest format and
 * version rules in release, the vendor signing tool, and UpdateDownload's check-then-install flow
 * under each way a served release can go wrong. init builds a fresh program file holding
 * oldProgram, a server, a scripted prompt and hooks that only record started programs and opened
 * URLs, and cleanup tears these down. serve turns a Served description into a signed manifest plus
 * a request handler, and request and options point the downloader or the window at that server
 * with the vendor's public key. Most download tests connect checked to install, so one check call
 * runs straight through to finished.
 */
#include "UpdaterFixture.h"

void TestUpdater::init()
{
    // Rebuilt for every test, with the temporary dir below, so files and settings one test leaves
    // behind are not seen by the next.
    m_work = std::make_unique<TempWorkFolder>();
    m_dir = std::make_unique<QTemporaryDir>();
    writeFile(target(), oldProgram);
    // Owner read, write and execute only; release() compares the installed file's mode with the
    // .anterior copy's, so whatever is set here is what an install must carry over.
    QFile::setPermissions(target(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_server = std::make_unique<LocalHttpServer>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_started.clear();
    m_opened.clear();
    // Starting a program and opening a URL are replaced: each call is only appended to m_started
    // or m_opened and reported as succeeded, so tests see what would have been launched without
    // launching it.
    sys::setHooks({ [this](const QString& p) {
                       m_started << p;
                       return true;
                   },
        [this](const QString& u) {
            m_opened << u;
            return true;
        } });
    // A fresh id per test keeps the instance-lock and close-request names apart from those of any
    // other test or run.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128);
    m_instanceName = QStringLiteral("kvtest_instance_") + unique;
    m_closeName = QStringLiteral("kvtest_close_") + unique;
}

void TestUpdater::cleanup()
{
    // Hooks go first, since their lambdas capture this; the rest is released in reverse order of
    // init.
    sys::setHooks({});
    m_prompt.reset();
    m_server.reset();
    m_dir.reset();
    m_work.reset();
}

void TestUpdater::serve(const Served& s)
{
    using M = Served::Manifest;
    using F = Served::File;
    // The manifest's size and sha512 are taken from these exact bytes, so any later change to the
    // served body breaks the match.
    const QByteArray program = programFile(s.version, s.program);
    const release::Manifest m { s.program, s.platform, s.version, program.size(), sha512(program), QDate(2025, 3, 14) };
    QByteArray text = release::writeManifest(m);
    // Appended before signing, so the signature still holds and only the parser's rule against
    // unknown keys rejects it, giving BadManifest rather than BadSignature.
    if (s.manifest == M::Malformed)
        text += "channel=beta\n";
    // OtherKey signs with m_stranger's secret key while the updater verifies with m_vendor's
    // public key, so it must report BadSignature.
    const QByteArray signature = release::sign(text, (s.manifest == M::OtherKey ? m_stranger : m_vendor).secretKey);
    // Edits the text after signing: with the default version "version=3.0.2" becomes
    // "version=9.0.0", which still parses but no longer matches the signature.
    if (s.manifest == M::ChangedAfterSigning)
        text.replace("version=" + s.version.toLatin1(), "version=9.0.0");

    // The lambda captures by copy so it outlives this call; paths are matched exactly against
    // filePath and its .release and .release.sig siblings, and anything else gets 404.
    m_server->setHandler([=](const QByteArray& target) {
        LocalHttpServer::Reply r;
        if (target == filePath + ".release") {
            r.body = text;
            if (s.manifest == M::Missing)
                r.status = 404;
            // No length announced and a body that never ends, so only the updater's own cap on
            // manifest size can stop the read; release_data expects BadManifest.
            if (s.manifest == M::Endless) {
                r.announced = -1;
                r.endless = true;
            }
        } else if (target == filePath + ".release.sig") {
            r.body = signature;
            if (s.manifest == M::SignatureMissing)
                r.status = 404;
        } else if (target == filePath) {
            r.body = program;
            switch (s.file) {
            case F::Genuine:
                break;
            case F::OneByteChanged:
                // Same length, one byte different: only the hash comparison can catch it, expected
                // FileMismatch.
                r.body[1000] = 'x';
                break;
            case F::Short:
                // The transfer completes normally but 1000 bytes under the manifest size, so it is
                // the size or hash check that refuses it (FileMismatch), not the connection.
                r.body.chop(1000);
                break;
            case F::Broken: // the whole length announced, then the connection drops
                // 5000 bytes arrive under a length announcing the whole program, so this ends as
                // DownloadFailed rather than a mismatch.
                r.body = program.left(5000);
                r.announced = program.size();
                break;
            case F::Longer:
                // 5000 bytes beyond the manifest size; expected TooLarge, and release() also
                // checks that no progress report counts past the manifest size.
                r.body += QByteArray(5000, 'x');
                break;
            case F::Announced50GB:
                // 50 × 1000³ = 50,000,000,000 bytes announced over the genuine body, so the
                // refusal has to come from the announced length alone.
                r.announced = qint64(50) * 1000 * 1000 * 1000;
                break;
            case F::Endless:
                r.announced = -1;
                r.endless = true;
                break;
            case F::Trickle:
                // Sent slowly enough to exceed the deadline set in request()'s limits; expected
                // TooSlow.
                r.trickleMs = 10;
                break;
            case F::Silent:
                // The body stops after 1000 bytes while the connection stays open, so the
                // two-second silence limit ends it as DownloadFailed.
                r.stopAfter = 1000;
                break;
            case F::Missing:
                r.status = 404;
                r.body = "not here";
                break;
            }
        } else {
            r.status = 404;
        }
        return r;
    });
}

update::UpdateDownload::Request TestUpdater::request() const
{
    update::UpdateDownload::Request r;
    r.fileUrl = update::downloadAddress(m_server->baseUrl(), QStringLiteral("Kelvora_VA3"));
    r.target = target();
    r.publicKey = m_vendor.publicKey;
    r.runningVersion = runningVersion;
    // A slow line is one that would need more than 4 s plus its size at 1 MB/s; two seconds of
    // silence end a download. Short for a test, and still far beyond what a local transfer needs
    // on a busy machine.
    r.limits = { 1000000, 4000, 2000 };
    return r;
}

UpdaterWindow::Options TestUpdater::options(const QString& server) const
{
    UpdaterWindow::Options o;
    o.server = server;
    o.target = target();
    o.publicKey = m_vendor.publicKey;
    o.instanceName = m_instanceName;
    o.closeName = m_closeName;
    o.runningVersion = runningVersion;
    // With a 20 ms poll the window notices almost at once when a test drops the instance lock, and
    // the 3 s connection timeout bounds the unreachable-server case.
    o.waitPollMs = 20;
    o.connectionTimeoutMs = 3000;
    return o;
}

void TestUpdater::progressText_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    // Thousands are grouped with dots; with total -1, meaning size unknown, only the received
    // count is shown.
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
    // Blanks around the stored base64 text are tolerated.
    QTest::newRow("with blanks") << QStringLiteral("  ") + QString::fromLatin1(m_vendor.publicKey.toBase64()) << true;
    QTest::newRow("not set") << QString() << false;
    // Valid base64 that decodes to only the key's first 31 bytes must still be refused, so length
    // is checked after decoding.
    QTest::newRow("too short") << QString::fromLatin1(m_vendor.publicKey.left(31).toBase64()) << false;
    QTest::newRow("not base64") << QStringLiteral("chave!") << false;
}

void TestUpdater::publicKeySetting()
{
    QFETCH(QString, stored);
    QFETCH(bool, accepted);
    // A null row writes nothing, so "not set" tests an absent setting, which relies on the fresh
    // work folder from init.
    if (!stored.isNull())
        settings::setValue(QLatin1String(update::publicKeySetting), stored);
    QCOMPARE(update::configuredPublicKey(), accepted ? m_vendor.publicKey : QByteArray());
}

void TestUpdater::manifestForm_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // 128 hex digits 'a' decode to 64 bytes of 0xaa, which manifestForm checks.
    const QByteArray hash = QByteArray(128, 'a');
    // The form the tool writes: six keys, each as key=value followed by a single LF, including the
    // last line.
    const QByteArray good = "program=Kelvora_VA3\nplatform=linux-x86_64\nversion=3.0.2\nsize=48213504\nsha512=" + hash
        + "\ndate=2025-03-14\n";
    QTest::newRow("as the tool writes it") << good << true;
    QTest::newRow("keys in another order") << "date=2025-03-14\nsha512=" + hash
            + "\nsize=48213504\nversion=3.0.2\nplatform=linux-x86_64\nprogram=Kelvora_VA3\n"
                                           << true;
    // Each key must appear exactly once: an extra unknown key or a repeated one fails just as a
    // missing one does.
    QTest::newRow("unknown key") << good + "channel=beta\n" << false;
    QTest::newRow("key twice") << good + "version=3.0.3\n" << false;
    QTest::newRow("key missing") << QByteArray(good).replace("date=2025-03-14\n", "") << false;
    // Line ends are strict: the final LF is required, CR LF is refused, and so are blank lines and
    // blanks around =.
    QTest::newRow("no final line end") << good.chopped(1) << false;
    QTest::newRow("CR LF") << QByteArray(good).replace("\n", "\r\n") << false;
    QTest::newRow("blank line") << good + "\n" << false;
    QTest::newRow("blank around =") << QByteArray(good).replace("size=", "size = ") << false;
    QTest::newRow("empty value") << QByteArray(good).replace("platform=linux-x86_64", "platform=") << false;
    QTest::newRow("not ASCII") << QByteArray(good).replace("Kelvora_VA3", "Kelvorá") << false;
    QTest::newRow("version with a letter") << QByteArray(good).replace("3.0.2", "3.0.2b") << false;
    // Version parts are plain decimal numbers without leading zeros and at most four of them,
    // since versions_data accepts the four-part 3.0.1.1.
    QTest::newRow("version with a leading zero") << QByteArray(good).replace("3.0.2", "3.01.2") << false;
    QTest::newRow("version of five parts") << QByteArray(good).replace("3.0.2", "3.0.2.1.1") << false;
    // Size must be positive and below a cap: 48,213,504 passes while 50,000,000,000 fails.
    QTest::newRow("size zero") << QByteArray(good).replace("48213504", "0") << false;
    QTest::newRow("size negative") << QByteArray(good).replace("48213504", "-5") << false;
    QTest::newRow("size beyond a program") << QByteArray(good).replace("48213504", "50000000000") << false;
    // The hash must be exactly 128 lower-case hex digits.
    QTest::newRow("hash upper case") << QByteArray(good).replace(hash, QByteArray(128, 'A')) << false;
    QTest::newRow("hash too short") << QByteArray(good).replace(hash, QByteArray(127, 'a')) << false;
    // The date must be a real calendar day in year-month-day form.
    QTest::newRow("no such date") << QByteArray(good).replace("2025-03-14", "2025-02-30") << false;
    QTest::newRow("date written the other way") << QByteArray(good).replace("2025-03-14", "14/03/2025") << false;
    // Whatever the length of good, adding maxManifestBytes more bytes puts the text over the
    // limit.
    QTest::newRow("oversize") << good + QByteArray(release::maxManifestBytes, '#') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestUpdater::manifestForm()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QString error;
    const std::optional<release::Manifest> m = release::parseManifest(text, &error);
    QCOMPARE(m.has_value(), valid);
    // The error text is set exactly when parsing fails; together these catch a value returned with
    // an error, or no value returned with none.
    QCOMPARE(error.isEmpty(), valid);
    if (!valid)
        return;
    QCOMPARE(m->program, QStringLiteral("Kelvora_VA3"));
    QCOMPARE(m->platform, QStringLiteral("linux-x86_64"));
    QCOMPARE(m->version, QStringLiteral("3.0.2"));
    QCOMPARE(m->size, qint64(48213504));
    QCOMPARE(m->sha512, QByteArray(64, char(0xaa)));
    QCOMPARE(m->date, QDate(2025, 3, 14));
    // Written back, it is the text the vendor's tool writes.
    QCOMPARE(release::parseManifest(release::writeManifest(*m))->version, m->version);
}

void TestUpdater::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("same") << "3.0.1"
                          << "3.0.1" << 0;
    // Missing trailing parts count as zero.
    QTest::newRow("missing parts are zero") << "3.0"
                                            << "3.0.0" << 0;
    QTest::newRow("release") << "3.0.2"
                             << "3.0.1" << 1;
    // Parts compare as numbers: 10 is above 9 although "10" sorts before "9" as text.
    QTest::newRow("numbers, not text") << "3.0.10"
                                       << "3.0.9" << 1;
    QTest::newRow("major") << "2.99.99"
                           << "3.0.0" << -1;
    QTest::newRow("build") << "3.0.1.1"
                           << "3.0.1" << 1;
}

void TestUpdater::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QVERIFY(release::isVersion(a));
    QVERIFY(release::isVersion(b));
    QCOMPARE(release::compareVersions(a, b), order);
    // Swapping the arguments must negate the result, which also pins the result to exactly -1, 0
    // or 1.
    QCOMPARE(release::compareVersions(b, a), -order);
}

void TestUpdater::versionInProgramFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("version");
    // The macro gives the bytes a build embeds; the next check makes sure the fixture's marker()
    // produces identical bytes, so rows built with marker() stand for real builds.
    const QByteArray real = KELVORA_PROGRAM_MARKER("Kelvora_VA3", "3.0.1");
    QCOMPARE(marker(QStringLiteral("Kelvora_VA3"), QStringLiteral("3.0.1")), real);
    const QByteArray filler(4000, 'q');
    QTest::newRow("as a build writes it")
        << QByteArray("ELF" + filler.left(300) + real + filler.left(300)) << QStringLiteral("3.0.1");
    QTest::newRow("at the very end") << QByteArray(filler.left(1000) + real) << QStringLiteral("3.0.1");
    QTest::newRow("no marker") << QByteArray(filler.left(1000)) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("cut off after the search text")
        << QByteArray(filler.left(1000) + "\n[kelvora-program ") << QString();
    QTest::newRow("only another program's")
        << QByteArray(filler.left(1000) + marker(QStringLiteral("Vera-Vo"), QStringLiteral("3.0.1"))) << QString();
    QTest::newRow("the reader's own search text beside it")
        << QByteArray("[kelvora-program " + QByteArray(1, '\0') + filler.left(100) + real) << QStringLiteral("3.0.1");
    // A marker missing its last two bytes is not closed and gives no version.
    QTest::newRow("not closed") << QByteArray(filler.left(100) + real.chopped(2) + filler.left(100)) << QString();
    // Two markers for the same program with different versions give no version rather than either
    // one.
    QTest::newRow("two versions") << QByteArray(
        real + filler.left(100) + marker(QStringLiteral("Kelvora_VA3"), QStringLiteral("3.0.2")))
                                  << QString();
}

void TestUpdater::versionInProgramFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, version);
    const QString path = m_dir->filePath(QStringLiteral("program"));
    writeFile(path, file);
    QCOMPARE(release::programVersionInFile(path, QStringLiteral("Kelvora_VA3")), version);
    // markerVersion reads the version straight from marker bytes, with no file involved.
    QCOMPARE(release::markerVersion(KELVORA_PROGRAM_MARKER("Kelvora_VA3", "3.0.1")), QStringLiteral("3.0.1"));
}

void TestUpdater::vendorToolPublishesWhatTheUpdaterAccepts()
{
    QTemporaryDir vendorDir;
    const QString published = vendorDir.filePath(QStringLiteral("Kelvora_VA3"));
    const QByteArray program = programFile(QStringLiteral("3.0.2"));
    writeFile(published, program);
    QString error;
    // Publishing with only the first 10 bytes of the secret key must fail and set an error.
    QVERIFY(!release::publish(
        published, QStringLiteral("Kelvora_VA3"), m_vendor.secretKey.left(10), release::currentPlatform(), {}, &error));
    QVERIFY(!error.isEmpty());
    // With the full key and a fixed date publishing succeeds, writing the .release and
    // .release.sig files beside the program.
    QVERIFY2(release::publish(published, QStringLiteral("Kelvora_VA3"), m_vendor.secretKey, release::currentPlatform(),
                 QDate(2025, 3, 14), &error),
        qPrintable(error));
    const std::optional<release::Manifest> m = release::checkPublished(published, m_vendor.publicKey, &error);
    QVERIFY2(m, qPrintable(error));
    QCOMPARE(m->program, QStringLiteral("Kelvora_VA3"));
    QCOMPARE(m->version, QStringLiteral("3.0.2")); // read from the file, never typed
    QCOMPARE(m->size, qint64(program.size()));
    QCOMPARE(m->sha512, sha512(program));
    // The same published files are refused under m_stranger's public key.
    QVERIFY(!release::checkPublished(published, m_stranger.publicKey, &error));

    // What the tool wrote is what the updater accepts.
    const QByteArray text = readAll(published + QStringLiteral(".release"));
    const QByteArray signature = readAll(published + QStringLiteral(".release.sig"));
    // Replies by path suffix: manifest, signature, and the program for everything else.
    m_server->setHandler([=](const QByteArray& target) {
        LocalHttpServer::Reply r;
        r.body = target.endsWith(".release") ? text : target.endsWith(".sig") ? signature : program;
        return r;
    });
    update::UpdateDownload d;
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    // Connecting checked to install turns a single check call into a full install.
    connect(&d, &update::UpdateDownload::checked, &d, &update::UpdateDownload::install);
    d.check(request());
    QVERIFY(finished.wait(patience));
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Installed);
    QCOMPARE(readAll(target()), program);

    // A file changed after publishing no longer passes; neither does one that is not the main program.
    writeFile(published, program + "x");
    QVERIFY(!release::checkPublished(published, m_vendor.publicKey, &error));
    QVERIFY(error.contains(QStringLiteral("não confere")));
    const QString veraVo = vendorDir.filePath(QStringLiteral("Vera-Vo"));
    writeFile(veraVo, programFile(QStringLiteral("3.0.2"), QStringLiteral("Vera-Vo")));
    // The Vera-Vo file's marker names another program, so publishing it as Kelvora_VA3 fails and
    // no .release is written.
    QVERIFY(!release::publish(veraVo, QStringLiteral("Kelvora_VA3"), m_vendor.secretKey, release::currentPlatform(),
        QDate(2025, 3, 14), &error));
    QVERIFY(!QFileInfo::exists(veraVo + QStringLiteral(".release")));
}

// The tool as the vendor runs it: a key, a release, its check, and a check that fails.
void TestUpdater::vendorCommandLine()
{
    const QString tool = QStringLiteral(KELVORA_SIGN_TOOL);
    QTemporaryDir vendorDir;
    const QString key = vendorDir.filePath(QStringLiteral("release.key"));
    const QString program = vendorDir.filePath(QStringLiteral("Kelvora_VA3"));
    writeFile(program, programFile(QStringLiteral("3.0.2")));
    // run returns -1 if the tool has not finished within 30 s, else its exit code; standard output
    // is kept only when out is given.
    const auto run = [&](const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.start(tool, args);
        if (!p.waitForFinished(30000))
            return -1;
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray publicKey;
    // keygen prints the public key on standard output; it is captured here for verify below.
    QCOMPARE(run({ QStringLiteral("keygen"), key }, &publicKey), 0);
    // The 0x0777 mask keeps the user, group and other bits, so the key file must be readable and
    // writable by its user only.
    QCOMPARE(QFile::permissions(key) & 0x0777, QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(run({ QStringLiteral("keygen"), key }), 1); // never over an existing key
    QCOMPARE(run({ QStringLiteral("manifest"), key, program, QStringLiteral("--platform"),
                 QStringLiteral("linux-x86_64"), QStringLiteral("--date"), QStringLiteral("2025-03-14") }),
        0);
    const std::optional<release::Manifest> m = release::parseManifest(readAll(program + QStringLiteral(".release")));
    QVERIFY(m);
    QCOMPARE(m->version, QStringLiteral("3.0.2"));
    QCOMPARE(m->platform, QStringLiteral("linux-x86_64"));
    QCOMPARE(m->date, QDate(2025, 3, 14));
    QByteArray said;
    // trimmed drops the line end the tool printed after the key.
    QCOMPARE(run({ QStringLiteral("verify"), QString::fromLatin1(publicKey.trimmed()), program }, &said), 0);
    QVERIFY(said.contains("Kelvora_VA3 3.0.2"));
    // m_vendor's key did not sign this manifest, so verify must exit with 1.
    QCOMPARE(run({ QStringLiteral("verify"), QString::fromLatin1(m_vendor.publicKey.toBase64()), program }), 1);
}

void TestUpdater::release_data()
{
    QTest::addColumn<Served>("served");
    QTest::addColumn<QString>("record"); // the highest version installed before, if any
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("fileAsked");
    QTest::addColumn<QString>("message");
    using M = Served::Manifest;
    using F = Served::File;
    const QString kept = QStringLiteral(" O programa atual continua instalado.");

    // A default Served offers 3.0.2 over the installed 3.0.1 with a genuine file.
    QTest::newRow("newer genuine") << Served() << QString() << Outcome::Installed << true
                                   << QStringLiteral("Atualização concluída");
    QTest::newRow("newer than the one installed before")
        << with([](Served& s) { s.version = QStringLiteral("3.2.0"); }) << QStringLiteral("3.1.0") << Outcome::Installed
        << true << QStringLiteral("Atualização concluída");
    // Refusals decided from the manifest alone never request the program file, so fileAsked is
    // false.
    QTest::newRow("same version as the program file")
        << with([](Served& s) { s.version = installedVersion; }) << QString() << Outcome::UpToDate << false
        << QStringLiteral("Nenhuma atualização disponível: a versão 3.0.1 já está instalada.");
    QTest::newRow("older genuine") << with([](Served& s) { s.version = QStringLiteral("2.9.9"); }) << QString()
                                   << Outcome::Older << false
                                   << QStringLiteral("Atualização não instalada: a versão do servidor (2.9.9) é "
                                                     "anterior à já instalada (3.0.1).")
            + kept;
    // The program file was put back by hand to 3.0.1 after 3.1.0 had been installed.
    QTest::newRow("older than the highest ever installed")
        << Served() << QStringLiteral("3.1.0") << Outcome::Older << false
        << QStringLiteral("Atualização não instalada: a versão do servidor (3.0.2) é anterior à já instalada (3.1.0).")
            + kept;
    // Program name and platform are checked after the signature holds, each with its own outcome.
    QTest::newRow("other program's genuine manifest")
        << with([](Served& s) { s.program = QStringLiteral("Vera-Vo"); }) << QString() << Outcome::OtherProgram << false
        << QStringLiteral(
               "Atualização não instalada: o servidor oferece outro programa (Vera-Vo) em vez do Kelvora_VA3.")
            + kept;
    QTest::newRow("manifest for another platform")
        << with([](Served& s) { s.platform = otherPlatform(); }) << QString() << Outcome::OtherPlatform << false
        << QStringLiteral("Atualização não instalada: a versão do servidor é para outro sistema (%1), não para este "
                          "(%2).")
                .arg(otherPlatform(), release::currentPlatform())
            + kept;
    QTest::newRow("manifest signed by someone else")
        << with([](Served& s) { s.manifest = M::OtherKey; }) << QString() << Outcome::BadSignature << false
        << QStringLiteral(
               "Atualização não instalada: a descrição da versão no servidor não confere com a assinatura do "
               "fornecedor.")
            + kept;
    QTest::newRow("manifest changed after signing")
        << with([](Served& s) { s.manifest = M::ChangedAfterSigning; }) << QString() << Outcome::BadSignature << false
        << QStringLiteral(
               "Atualização não instalada: a descrição da versão no servidor não confere com a assinatura do "
               "fornecedor.")
            + kept;
    QTest::newRow("signed manifest of an unknown form")
        << with([](Served& s) { s.manifest = M::Malformed; }) << QString() << Outcome::BadManifest << false
        << QStringLiteral("Atualização não instalada: a descrição da versão no servidor está malformada.") + kept;
    QTest::newRow("endless manifest") << with([](Served& s) { s.manifest = M::Endless; }) << QString()
                                      << Outcome::BadManifest << false
                                      << QStringLiteral("Atualização não instalada: a descrição da versão no "
                                                        "servidor está malformada.")
            + kept;
    QTest::newRow("manifest missing") << with([](Served& s) { s.manifest = M::Missing; }) << QString()
                                      << Outcome::NoManifest << false
                                      << QStringLiteral("Atualização não instalada: o servidor não tem a descrição "
                                                        "assinada da nova versão.")
            + kept;
    QTest::newRow("signature missing") << with([](Served& s) { s.manifest = M::SignatureMissing; }) << QString()
                                       << Outcome::NoManifest << false
                                       << QStringLiteral("Atualização não instalada: o servidor não tem a descrição "
                                                         "assinada da nova versão.")
            + kept;

    // Shared messages: most refusals end with kept, while a plain failed download has its own
    // wording.
    const QString mismatch
        = QStringLiteral("Atualização não instalada: o arquivo baixado não confere com a descrição assinada da versão.")
        + kept;
    const QString tooLarge
        = QStringLiteral("Atualização não instalada: o servidor enviou mais dados do que o tamanho da versão.") + kept;
    const QString failed = QStringLiteral("Falha ao baixar a atualização. O programa atual continua instalado.");
    QTest::newRow("file not matching the manifest") << with([](Served& s) { s.file = F::OneByteChanged; }) << QString()
                                                    << Outcome::FileMismatch << true << mismatch;
    QTest::newRow("file shorter") << with([](Served& s) { s.file = F::Short; }) << QString() << Outcome::FileMismatch
                                  << true << mismatch;
    QTest::newRow("connection broken") << with([](Served& s) { s.file = F::Broken; }) << QString()
                                       << Outcome::DownloadFailed << true << failed;
    QTest::newRow("file missing") << with([](Served& s) { s.file = F::Missing; }) << QString()
                                  << Outcome::DownloadFailed << true << failed;
    QTest::newRow("oversize body") << with([](Served& s) { s.file = F::Longer; }) << QString() << Outcome::TooLarge
                                   << true << tooLarge;
    QTest::newRow("50 GB announced") << with([](Served& s) { s.file = F::Announced50GB; }) << QString()
                                     << Outcome::TooLarge << true << tooLarge;
    QTest::newRow("endless body") << with([](Served& s) { s.file = F::Endless; }) << QString() << Outcome::TooLarge
                                  << true << tooLarge;
    QTest::newRow("trickle past the deadline")
        << with([](Served& s) { s.file = F::Trickle; }) << QString() << Outcome::TooSlow << true
        << QStringLiteral("Atualização não instalada: o download passou do tempo previsto.") + kept
            + QStringLiteral(" Verifique a conexão e tente novamente.");
    QTest::newRow("silence") << with([](Served& s) { s.file = F::Silent; }) << QString() << Outcome::DownloadFailed
                             << true << failed;
}

void TestUpdater::release()
{
    QFETCH(Served, served);
    QFETCH(QString, record);
    QFETCH(Outcome, outcome);
    QFETCH(bool, fileAsked);
    QFETCH(QString, message);
    // Writing the record before serving makes the highest version ever installed part of the floor
    // the updater compares against.
    const QString recordPath = update::defaultRecordPath();
    if (!record.isEmpty())
        QVERIFY(update::recordVersion(recordPath, record));
    serve(served);

    update::UpdateDownload d;
    QSignalSpy checked(&d, &update::UpdateDownload::checked);
    QSignalSpy progress(&d, &update::UpdateDownload::progress);
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    connect(&d, &update::UpdateDownload::checked, &d, &update::UpdateDownload::install);
    d.check(request());
    QVERIFY(finished.wait(patience));
    // Exactly one finished signal, whatever path the download took.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), outcome);
    QCOMPARE(d.message(outcome), message);
    QVERIFY(!d.running());
    // The program file is requested only once the manifest has been accepted.
    QCOMPARE(m_server->requests.contains(filePath), fileAsked);
    // checked fires only when the manifest passed, which is also the only time install runs.
    QCOMPARE(checked.size(), fileAsked ? 1 : 0);
    const QByteArray newProgram = programFile(served.version, served.program);
    // Every progress report gives received at most the manifest size and total equal to it; for
    // example the Longer body's extra 5000 bytes are never counted.
    for (const QList<QVariant>& report : std::as_const(progress)) {
        QVERIFY(report.at(0).toLongLong() <= newProgram.size()); // not one byte beyond the manifest's size
        QCOMPARE(report.at(1).toLongLong(), qint64(newProgram.size()));
    }

    if (outcome == Outcome::Installed) {
        QCOMPARE(readAll(target()), newProgram);
        // The new file takes the mode of the old one, which is kept on the .anterior copy.
        QCOMPARE(QFile::permissions(target()), QFile::permissions(target() + QStringLiteral(".anterior")));
        QVERIFY(QFileInfo(target()).isExecutable());
        QCOMPARE(readAll(target() + QStringLiteral(".anterior")), oldProgram);
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(newProgram.size()));
        // The record moves up to the installed version, and the next check keeps the file readable
        // and writable by its user only.
        QCOMPARE(update::recordedVersion(recordPath), served.version);
        QCOMPARE(QFile::permissions(recordPath) & 0x0777, QFile::ReadUser | QFile::WriteUser);
        // After an install exactly two files exist: the program and its .anterior backup.
        QCOMPARE(
            programFolder(), QStringList({ QStringLiteral("Kelvora_VA3"), QStringLiteral("Kelvora_VA3.anterior") }));
        // Once the new program has run, the old one goes.
        update::forgetPrevious(target());
    } else {
        QCOMPARE(readAll(target()), oldProgram);
        // Any refusal leaves the record as it was, empty when none was written.
        QCOMPARE(update::recordedVersion(recordPath), record);
    }
    // Nothing half-written is left beside the program.
    QCOMPARE(programFolder(), QStringList { QStringLiteral("Kelvora_VA3") });
}

// A release installed once is not installed again, even with the updater's own build older than it.
void TestUpdater::secondInstallOfTheSameReleaseIsRefused()
{
    serve(Served());
    // The first pass installs 3.0.2; the second, against the same server, must see it as already
    // installed.
    for (const Outcome expected : { Outcome::Installed, Outcome::UpToDate }) {
        update::UpdateDownload d;
        QSignalSpy finished(&d, &update::UpdateDownload::finished);
        connect(&d, &update::UpdateDownload::checked, &d, &update::UpdateDownload::install);
        d.check(request());
        QVERIFY(finished.wait(patience));
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), expected);
    }
    // Neither the program file nor the record alone lets it back in: each is the floor on its own.
    writeFile(target(), oldProgram);
    update::UpdateDownload d;
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    // install is not connected here: the check alone must report UpToDate because the record still
    // says 3.0.2.
    d.check(request());
    QVERIFY(finished.wait(patience));
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::UpToDate);
    QCOMPARE(readAll(target()), oldProgram);
}

void TestUpdater::downloadWithoutKeyAsksNothing()
{
    serve(Served());
    update::UpdateDownload d;
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    update::UpdateDownload::Request r = request();
    // With an empty key the download must stop before any request reaches the server.
    r.publicKey.clear();
    d.check(r);
    QVERIFY(finished.wait(patience));
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::NoPublicKey);
    QVERIFY(m_server->requests.isEmpty());
    QCOMPARE(readAll(target()), oldProgram);
}

void TestUpdater::unreachableServer()
{
    update::UpdateDownload d;
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    update::UpdateDownload::Request r = request();
    // closedServer gives an address with nothing listening, so the check ends as DownloadFailed.
    r.fileUrl = update::downloadAddress(closedServer(), QStringLiteral("Kelvora_VA3"));
    d.check(r);
    QVERIFY(finished.wait(patience));
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::DownloadFailed);
    QCOMPARE(readAll(target()), oldProgram);
}

void TestUpdater::cancelDuringDownload()
{
    Served served;
    serve(served);
    const QByteArray program = programFile(served.version);
    update::UpdateDownload d;
    QSignalSpy progress(&d, &update::UpdateDownload::progress);
    QSignalSpy finished(&d, &update::UpdateDownload::finished);
    QSignalSpy checked(&d, &update::UpdateDownload::checked);
    update::UpdateDownload::Request r = request();
    r.limits = {}; // the cancel, not a limit, is what ends it
    d.check(r);
    // Only the check is awaited here; the handler is swapped afterwards, so the manifest was
    // served genuine.
    QVERIFY(checked.wait(patience));
    // Part of the file, then the line goes quiet.
    m_server->setHandler([program](const QByteArray&) {
        LocalHttpServer::Reply reply;
        reply.body = program;
        // 70000 bytes, then silence; with no limits set the download would wait indefinitely
        // without the cancel.
        reply.stopAfter = 70000;
        return reply;
    });
    d.install();
    // Polls until exactly 70000 bytes have been reported.
    QTRY_VERIFY(!progress.isEmpty() && progress.last().at(0).toLongLong() == 70000);
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(program.size()));
    // The partial download goes to a .baixando file beside the target, never over the target
    // itself.
    QVERIFY(QFileInfo::exists(target() + QStringLiteral(".baixando")));
    d.cancel();
    // cancel emits finished at once, so the count is checked without waiting.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Cancelled);
    QCOMPARE(readAll(target()), oldProgram);
    // The partial .baixando file is gone after the cancel.
    QCOMPARE(programFolder(), QStringList { QStringLiteral("Kelvora_VA3") });
}

// Creates the application object and runs every test slot of TestUpdater.
QTEST_MAIN(TestUpdater)
