#include "ArchiveBytes.h"
#include "FullDisk.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "backup/BackupCli.h"
#include "backup/BackupFile.h"
#include "backup/InPlaceRestore.h"
#include "backup/ReplacingBackup.h"
#include "backup/StagedRestore.h"
#include "backup/Steps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const childSwitch = "--cli-child";
constexpr uid_t nobody = 65534;

using testfiles::readAll;
using testfiles::writeBytes;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run run(const QStringList& args)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = backupcli::run(args, out, err, false);
    return result;
}

QByteArray randomBytes(qsizetype size)
{
    QRandomGenerator generator(11);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

// Every file below a folder with its bytes (links shown as "-> target").
QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo& info :
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        if (info.isSymLink())
            files.insert(info.fileName(), "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            for (auto [name, bytes] : tree(info.filePath()).asKeyValueRange())
                files.insert(info.fileName() + u'/' + name, bytes);
        else
            files.insert(info.fileName(), readAll(info.filePath()));
    }
    return files;
}

// A database file that passes the staged restore's check, holding one marker row.
bool makeDatabase(const QString& path, const QString& marker)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli-test"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        ok = db.open() && q.exec(QStringLiteral("CREATE TABLE marca (valor TEXT)"))
            && q.exec(QStringLiteral("INSERT INTO marca VALUES ('%1')").arg(marker));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli-test"));
    return ok;
}

// The marker a database made by makeDatabase holds, read without changing the file's folder.
QString markerIn(const QString& path)
{
    QString marker = QStringLiteral("<none>");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli-test-read"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT valor FROM marca")) && q.next())
            marker = q.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli-test-read"));
    return marker;
}

// Kills the process as soon as a progress report at or beyond a percentage is written, in the
// given pass over the archive (a restore first reads it whole to check it): the child stops on the
// spot, as with kill -9 or a power cut, in the middle of its work.
class KillingDevice : public QIODevice {
public:
    KillingDevice(int percent, int pass)
        : m_percent(percent)
        , m_pass(pass)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const QByteArray text(data, size);
        for (const QByteArray& part : text.split('\r')) {
            const qsizetype at = part.indexOf('%');
            if (at <= 0)
                continue;
            const int percent = part.left(at).trimmed().toInt();
            if (percent < m_last)
                ++m_passesDone;
            m_last = percent;
            if (m_passesDone + 1 == m_pass && percent >= m_percent)
                ::kill(::getpid(), SIGKILL);
        }
        return size;
    }

private:
    int m_percent;
    int m_pass;
    int m_passesDone = 0;
    int m_last = 0;
};

// The command in a process of its own: `--cli-child KILL_AT AS_NOBODY args...`. KILL_AT < 0 runs to
// the end; "step:N" dies on the spot at the Nth step that changed something on disk (steps::reached);
// otherwise the process dies at that percentage of progress, of the second pass when it is written
// "percent/2".
int runChild(const QStringList& args)
{
    if (args.size() < 2)
        return 2;
    if (args[0].startsWith(u"step:")) {
        static int left = 0;
        left = args[0].mid(5).toInt();
        steps::setHook([](const QString&) {
            if (--left == 0)
                ::kill(::getpid(), SIGKILL);
        });
        QTextStream out(stdout);
        QTextStream err(stderr);
        return backupcli::run(args.mid(2), out, err, false);
    }
    const int killAt = args[0].section(u'/', 0, 0).toInt();
    const int pass = args[0].contains(u'/') ? args[0].section(u'/', 1).toInt() : 1;
    if (args[1] == u"1" && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
        return 3;
    QTextStream out(stdout);
    if (killAt < 0) {
        QTextStream err(stderr);
        return backupcli::run(args.mid(2), out, err, false);
    }
    KillingDevice killer(killAt, pass);
    QTextStream err(&killer);
    return backupcli::run(args.mid(2), out, err, true);
}

Run runInChild(const QStringList& args, const QString& killAt = "-1", bool asNobody = false)
{
    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(), QStringList { childSwitch, killAt, asNobody ? "1" : "0" } + args);
    Run result;
    if (!child.waitForFinished(120000))
        return result;
    result.status = child.exitStatus() == QProcess::CrashExit ? -9 : child.exitCode();
    result.out = QString::fromUtf8(child.readAllStandardOutput());
    result.err = QString::fromUtf8(child.readAllStandardError());
    return result;
}

// The files a folder holds, each with its bytes; the names of any others (temporary files, journals)
// show up as extra keys.
QMap<QString, QByteArray> files(const QString& folder) { return tree(folder); }

// What the archive restores to, read through the engine alone (no clean-up first): the files by
// name with their bytes, or an empty map when the engine refuses the archive.
QMap<QString, QByteArray> contentsOf(const QString& archive)
{
    QTemporaryDir out;
    TBackupFile engine;
    engine.OnError = [](TBackupFile&, int, const QString&) {};
    engine.OnNeedDisk = [archive](TBackupFile&, int volume, bool& continueRun) {
        continueRun = QFileInfo(TBackupFile::volumeName(archive, volume)).isFile();
    };
    engine.OnProcessEvents = [](TBackupFile&) {};
    if (!engine.Restore(archive, out.path()))
        return {};
    return tree(out.path());
}

bool noControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\n') || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    }
    return true;
}
}

class TestBackupCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badUsage_data();
    void badUsage();
    void backupListRestoreAcrossVolumes();
    void missingVolumeFails();
    void damagedArchiveFailsInTheEnginesWords();
    void listRefusesWhatRestoreRefusesAndEscapesNames_data();
    void listRefusesWhatRestoreRefusesAndEscapesNames();
    void entriesThatCannotBeWrittenAreErrors_data();
    void entriesThatCannotBeWrittenAreErrors();
    void patternThatMatchesNothingWritesNoArchive();
    void restoreChangesNothingUnlessWholeAndSound_data();
    void restoreChangesNothingUnlessWholeAndSound();
    void restoreKilledHalfWayChangesNothing();
    void backupThatDoesNotCompleteKeepsThePreviousArchive_data();
    void backupThatDoesNotCompleteKeepsThePreviousArchive();
    void unreadableArchiveIsNamedWithItsCause();
    void backupSaysWhichLinksItSkipped();
    void usageNamesEveryCommand();
    void splitBackupKilledAtEveryStepLeavesOneWholeArchive_data();
    void splitBackupKilledAtEveryStepLeavesOneWholeArchive();
    void backupThatStoredNothingKeepsThePreviousArchive();
    void volumesOfTwoDaysAreRefusedBeforeAnythingIsWritten_data();
    void volumesOfTwoDaysAreRefusedBeforeAnythingIsWritten();
    void restoreToStoredPathsKilledAtEveryStepIsAllOldOrAllNew();
    void restoreToStoredPathsRefusesAFolderThatBecameALink_data();
    void restoreToStoredPathsRefusesAFolderThatBecameALink();

private:
    QTemporaryDir m_dir;
};

void TestBackupCli::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList {};
    QTest::newRow("unknown command") << QStringList { "pack", "a.bck" };
    QTest::newRow("backup without pattern") << QStringList { "backup", "a.bck" };
    QTest::newRow("unknown level") << QStringList { "backup", "a.bck", "/x/*.*", "--level", "turbo" };
    QTest::newRow("negative size") << QStringList { "backup", "a.bck", "/x/*.*", "--max-size=-5" };
    QTest::newRow("size without value") << QStringList { "backup", "a.bck", "/x/*.*", "--max-size" };
    QTest::newRow("unknown mode") << QStringList { "restore", "a.bck", "--mode", "some" };
    QTest::newRow("restore with two targets") << QStringList { "restore", "a.bck", "/t", "/u" };
    QTest::newRow("unknown option") << QStringList { "list", "a.bck", "--fast" };
}

void TestBackupCli::badUsage()
{
    QFETCH(QStringList, args);
    const Run result = run(args);
    QCOMPARE(result.status, 2);
    QVERIFY(result.err.contains("usage: kelvora-backup"));
}

void TestBackupCli::backupListRestoreAcrossVolumes()
{
    const QString data = m_dir.filePath("shop/data");
    const QByteArray big = randomBytes(2 * 1024 * 1024);
    writeBytes(data + "/Big.db", big);
    writeBytes(data + "/sub/notes.txt", "notes");
    const QString archive = m_dir.filePath("shop/backup.bck");

    Run result
        = run({ "backup", archive, data + "/*.*", "/s", "--max-size", "1400000", "--title", "Noite", "--level=max" });
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QVERIFY(QFileInfo::exists(m_dir.filePath("shop/backup.002")));

    result = run({ "list", archive });
    QCOMPARE(result.status, 0);
    // The split archive ends with the entry that ties its volumes, counted and listed as a file.
    QVERIFY(result.out.startsWith("title: Noite\nfiles: 3\n"));
    QVERIFY(result.out.contains(QStringLiteral("%1  %2/Big.db").arg(big.size(), 12).arg(data)));
    QVERIFY(result.out.contains("FILE:LIST"));
    // Beside the first stored file (subfolders are listed first).
    QVERIFY(result.out.endsWith(QStringLiteral("%1  %2/sub/kelvora-volumes.txt\n").arg(78, 12).arg(data)));

    const QString target = m_dir.filePath("restored");
    writeBytes(target + "/notes.txt", "keep me");
    result = run({ "restore", archive, target, "--mode", "no-overwrite" });
    QCOMPARE(result.status, 0);
    QCOMPARE(readAll(target + "/Big.db"), big);
    QCOMPARE(readAll(target + "/notes.txt"), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(target + "/kelvora-volumes.txt"));

    result = run({ "restore", archive, m_dir.filePath("full"), "--full-path" });
    QCOMPARE(result.status, 0);
    QCOMPARE(readAll(m_dir.filePath("full") + data + "/sub/notes.txt"), QByteArray("notes"));
}

void TestBackupCli::missingVolumeFails()
{
    const QString data = m_dir.filePath("split/data");
    writeBytes(data + "/big.db", randomBytes(1500000));
    const QString archive = m_dir.filePath("split/a.bck");
    QCOMPARE(run({ "backup", archive, data + "/*.*", "--max-size", "1400000" }).status, 0);
    QVERIFY(QFile::remove(m_dir.filePath("split/a.002")));
    const Run result = run({ "restore", archive, m_dir.filePath("split/out") });
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("missing volume " + m_dir.filePath("split/a.002")), qPrintable(result.err));
}

void TestBackupCli::damagedArchiveFailsInTheEnginesWords()
{
    const QString archive = m_dir.filePath("bad.bck");
    writeBytes(archive, ArchiveBuilder().header("", 0, 0).text("FILE:LIST").int32(0).bytes("XXXX").data());
    Run result = run({ "restore", archive, m_dir.filePath("bad-out") });
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err,
        "kelvora-backup: Invalid archive type: FILE:LIST: damaged or cut short at byte 33 of " + archive + "\n");
    result = run({ "restore", m_dir.filePath("none.bck") });
    QCOMPARE(result.status, 1);
    QVERIFY(result.err.contains("archive not found"));
}

void TestBackupCli::listRefusesWhatRestoreRefusesAndEscapesNames_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // how the name or title appears, escaped
    QTest::newRow("parent folders") << QByteArray("Back-up") << QByteArray("c:\\d\\..\\..\\evil.db") << 1
                                    << "c:\\d\\..\\..\\evil.db: unsafe name";
    QTest::newRow("NUL") << QByteArray("Back-up") << QByteArray("c:\\d\\a\0b.db", 11) << 1 << "a\\x00b.db: unsafe name";
    QTest::newRow("terminal escape") << QByteArray("Back-up") << QByteArray("c:\\d\\\x1b[2J\x1b]0;x\x07.db") << 1
                                     << "\\x1b[2J\\x1b]0;x\\x07.db: unsafe name";
    QTest::newRow("forged line") << QByteArray("Back-up") << QByteArray("c:\\d\\a.db\n2024-01-01 00:00:00  1  b") << 1
                                 << "a.db\\x0a2024-01-01";
    QTest::newRow("escape in the title") << QByteArray("\x1b]0;pwn\x07") << QByteArray("c:\\d\\a.db") << 0
                                         << "title: \\x1b]0;pwn\\x07\n";
}

// What restore refuses, list refuses too; nothing from an archive reaches the terminal raw.
void TestBackupCli::listRefusesWhatRestoreRefusesAndEscapesNames()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, name);
    QFETCH(int, status);
    QFETCH(QString, shown);
    const QString archive = m_dir.filePath("names.bck");
    writeBytes(archive,
        ArchiveBuilder().header(title, 4, 1).entry(name, 0x58210000).zblock("abcd").endOfData().endOfArchive().data());
    const Run listed = run({ "list", archive });
    QCOMPARE(listed.status, status);
    QVERIFY2((listed.out + listed.err).contains(shown), qPrintable(listed.out + listed.err));
    QVERIFY(noControlCharacters(listed.out));
    QVERIFY(noControlCharacters(listed.err));
    const QString target = m_dir.filePath("names-out");
    QCOMPARE(run({ "restore", archive, target }).status, status);
}

void TestBackupCli::entriesThatCannotBeWrittenAreErrors_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("inTheWay"); // a file made in the target first
    QTest::addColumn<QString>("cause");
    QTest::newRow("a file where a folder goes") << QByteArray("/loja/dados/a.db") << "loja/dados"
                                                << "loja/dados: a file is in the way of a folder";
    QTest::newRow("a name too long") << "/loja/" + QByteArray(300, 'n') + ".db" << QString() << "File name too long";
}

// With --full-path an entry that cannot be written is an error naming it, never a silent skip, and
// the restore changes nothing.
void TestBackupCli::entriesThatCannotBeWrittenAreErrors()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, inTheWay);
    QFETCH(QString, cause);
    const QString archive = m_dir.filePath("skips.bck");
    writeBytes(archive,
        ArchiveBuilder()
            .header("", 8, 2)
            .entry("/loja/ok.db", 0x58210000)
            .zblock("ok")
            .endOfData()
            .entry(name, 0x58210000)
            .zblock("not ok")
            .endOfData()
            .endOfArchive()
            .data());
    const QString target = m_dir.filePath("skips-out");
    QDir(target).removeRecursively();
    if (!inTheWay.isEmpty())
        writeBytes(target + u'/' + inTheWay, "in the way");
    const auto before = tree(target);
    const Run result = run({ "restore", archive, target, "--full-path" });
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(target) && result.err.contains(cause), qPrintable(result.err));
    QCOMPARE(tree(target), before);
}

void TestBackupCli::patternThatMatchesNothingWritesNoArchive()
{
    const QString data = m_dir.filePath("empty-pattern");
    writeBytes(data + "/a.db", "a");
    const QString archive = m_dir.filePath("empty-pattern.bck");
    writeBytes(archive, "earlier archive");
    for (const QStringList& patterns :
        { QStringList { data + "/*.xyz" }, QStringList { data + "/*.*", "/nao/montado/*.*" } }) {
        const Run result = run(QStringList { "backup", archive } + patterns);
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains("no file matches " + patterns.last()), qPrintable(result.err));
        QCOMPARE(readAll(archive), QByteArray("earlier archive"));
    }
}

void TestBackupCli::restoreChangesNothingUnlessWholeAndSound_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<QString>("message");
    for (const bool fullPath : { false, true }) {
        const char* suffix = fullPath ? ", full path" : "";
        QTest::addRow("sound archive%s", suffix) << "" << fullPath << "";
        QTest::addRow("archive cut short%s", suffix) << "truncated" << fullPath << "Invalid archive type: ";
        QTest::addRow("disk full%s", suffix) << "full" << fullPath << "Cannot read file: ";
        QTest::addRow("database that is not one%s", suffix)
            << "garbage" << fullPath << "the restored database does not pass its integrity check";
        QTest::addRow("keep the newer data%s", suffix) << "newer" << fullPath << "";
    }
}

// Into a folder, the command restores as the backup screens do: a complete, checked result moves
// in, or the folder stays as it was.
void TestBackupCli::restoreChangesNothingUnlessWholeAndSound()
{
    QFETCH(QString, fault);
    QFETCH(bool, fullPath);
    QFETCH(QString, message);
    const QString base = m_dir.filePath("staged-" + fault + (fullPath ? "-full" : ""));
    const QString source = base + "/source";
    QVERIFY(QDir().mkpath(source));
    if (fault == "garbage")
        writeBytes(source + "/kelvora.db", QByteArray(8192, 'x'));
    else
        QVERIFY(makeDatabase(source + "/kelvora.db", "NOVO"));
    writeBytes(source + "/fotos.bin", randomBytes(300000));
    const QString archive = base + "/a.bck";
    QCOMPARE(run({ "backup", archive, source + "/*.*" }).status, 0);
    if (fault == "truncated") {
        const QByteArray bytes = readAll(archive);
        writeBytes(archive, bytes.left(bytes.size() * 6 / 10));
    }

    const QString target = base + "/live";
    const QString live = fullPath ? target + source : target; // where the files land
    QVERIFY(QDir().mkpath(live));
    QVERIFY(makeDatabase(live + "/kelvora.db", "ANTIGO"));
    writeBytes(live + "/fotos.bin", QByteArray(100000, 'L'));
    if (fault == "newer") {
        // The mode is decided against the live folder: the older database is replaced, the newer
        // photos stay.
        for (const auto& [name, when] : { std::pair { "/kelvora.db", QDateTime(QDate(2001, 1, 1), QTime(0, 0)) },
                 std::pair { "/fotos.bin", QDateTime::currentDateTime().addDays(1) } }) {
            QFile file(live + QLatin1String(name));
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
    }
    const auto before = tree(base);

    Run result;
    {
        std::unique_ptr<FullDisk> full(fault == "full" ? new FullDisk(200000) : nullptr);
        QStringList args { "restore", archive, target, "--mode", fault == "newer" ? "newer" : "all" };
        if (fullPath)
            args << "--full-path";
        result = run(args);
    }
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(StagedRestore::stagingFolder(target)));
    QVERIFY(!QFileInfo::exists(StagedRestore::previousFolder(target)));
    if (!message.isEmpty()) {
        QCOMPARE(result.status, 1);
        QCOMPARE(tree(base), before);
        return;
    }
    QCOMPARE(result.status, 0);
    // The archive holds a consistent copy of the database, not its bytes: the rows are the same.
    QCOMPARE(markerIn(live + "/kelvora.db"), QString("NOVO"));
    QCOMPARE(readAll(live + "/fotos.bin"), fault == "newer" ? QByteArray(100000, 'L') : readAll(source + "/fotos.bin"));
}

void TestBackupCli::restoreKilledHalfWayChangesNothing()
{
    const QString base = m_dir.filePath("killed-restore");
    writeBytes(base + "/source/fotos.bin", randomBytes(3000000));
    const QString archive = base + "/a.bck";
    QCOMPARE(run({ "backup", archive, base + "/source/*.*" }).status, 0);
    const QString live = base + "/live";
    writeBytes(live + "/fotos.bin", QByteArray(100000, 'L'));
    writeBytes(live + "/notas.txt", "notas");
    const auto before = tree(live);

    const Run result = runInChild({ "restore", archive, live }, "75/2");
    QCOMPARE(result.status, -9); // it died half-way through unpacking, as asked
    QVERIFY(QFileInfo::exists(StagedRestore::stagingFolder(live)));
    QCOMPARE(tree(live), before);
    StagedRestore::recover(live); // what the next start does
    QCOMPARE(tree(live), before);
    QVERIFY(!QFileInfo::exists(StagedRestore::stagingFolder(live)));
}

void TestBackupCli::backupThatDoesNotCompleteKeepsThePreviousArchive_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("killed half-way") << "killed";
    QTest::newRow("disk full") << "full";
    QTest::newRow("a file cannot be read") << "source";
}

void TestBackupCli::backupThatDoesNotCompleteKeepsThePreviousArchive()
{
    QFETCH(QString, fault);
    const QString base = m_dir.filePath("replace-" + fault);
    writeBytes(base + "/data/a.db", "primeira versao");
    const QString archive = base + "/noite.bck";
    QCOMPARE(run({ "backup", archive, base + "/data/*.*" }).status, 0);
    const QByteArray previous = readAll(archive);

    writeBytes(base + "/data/b.db", randomBytes(3000000));
    Run result;
    if (fault == "killed") {
        result = runInChild({ "backup", archive, base + "/data/*.*" }, "50");
        QCOMPARE(result.status, -9);
    } else if (fault == "full") {
        FullDisk full(1000000);
        result = run({ "backup", archive, base + "/data/*.*" });
        QVERIFY2(result.err.contains("Cannot write to archive: " + replacingbackup::temporaryName(archive)),
            qPrintable(result.err));
    } else {
        // Opens fine, fails on the first read, even for root.
        result = run({ "backup", archive, base + "/data/*.*", "/proc/self/mem" });
        QVERIFY2(result.err.startsWith("kelvora-backup: Cannot read file: /proc/self/mem: "), qPrintable(result.err));
    }
    QVERIFY(result.status != 0);
    QCOMPARE(readAll(archive), previous);
    if (fault != "killed")
        QVERIFY(!QFileInfo::exists(replacingbackup::temporaryName(archive)));

    // The next run takes whatever a killed one left and puts a whole new archive in place.
    QCOMPARE(run({ "backup", archive, base + "/data/*.*" }).status, 0);
    QCOMPARE(QDir(base).entryList(QDir::Files | QDir::Hidden), QStringList({ "noite.bck" }));
    QCOMPARE(run({ "restore", archive, base + "/back" }).status, 0);
    QCOMPARE(readAll(base + "/back/b.db"), readAll(base + "/data/b.db"));
}

void TestBackupCli::unreadableArchiveIsNamedWithItsCause()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run the command as another user");
    // A folder the other user may enter, holding an archive only root may read.
    const QString folder = QDir::tempPath() + "/kelvora-cli-" + QString::number(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    writeBytes(folder + "/privado.bck", ArchiveBuilder().header("", 0, 0).endOfArchive().data());
    QVERIFY(QFile::setPermissions(
        folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(folder + "/privado.bck", QFile::ReadOwner | QFile::WriteOwner));
    const Run result = runInChild({ "list", folder + "/privado.bck" }, "-1", true);
    QDir(folder).removeRecursively();
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, "kelvora-backup: cannot open archive " + folder + "/privado.bck: Permission denied\n");
}

void TestBackupCli::backupSaysWhichLinksItSkipped()
{
    const QString base = m_dir.filePath("links");
    writeBytes(base + "/secret", "segredo");
    writeBytes(base + "/data/a.db", "a");
    QVERIFY(QFile::link(base + "/secret", base + "/data/shadow"));
    Run result = run({ "backup", base + "/a.bck", base + "/data/*.*" });
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, "kelvora-backup: skipped " + base + "/data/shadow: symbolic link not followed\n");
    QVERIFY(!run({ "list", base + "/a.bck" }).out.contains("shadow"));
    result = run({ "backup", base + "/b.bck", base + "/data/*.*", "--follow-links" });
    QCOMPARE(result.status, 0);
    QVERIFY(result.err.isEmpty());
    QVERIFY(run({ "list", base + "/b.bck" }).out.contains(base + "/data/shadow"));
}

void TestBackupCli::usageNamesEveryCommand()
{
    const Run help = run({ "--help" });
    QCOMPARE(help.status, 0);
    for (const char* command : { "kelvora-backup backup ARCHIVE PATTERN", "kelvora-backup restore ARCHIVE [TARGET]",
             "kelvora-backup list ARCHIVE", "kelvora-backup database backup|restore ARCHIVE" })
        QVERIFY2(help.out.contains(QLatin1String(command)), command);
}

void TestBackupCli::splitBackupKilledAtEveryStepLeavesOneWholeArchive_data()
{
    QTest::addColumn<int>("oldSize"); // bytes of incompressible data: 40 KB volumes
    QTest::addColumn<int>("newSize");
    QTest::newRow("two volumes replaced by three") << 50000 << 90000;
    QTest::newRow("three volumes replaced by two") << 90000 << 50000;
    QTest::newRow("three volumes replaced by one") << 90000 << 10000;
    QTest::newRow("no archive yet") << 0 << 90000;
}

// A split backup killed at any moment leaves exactly one whole archive, the previous or the new one:
// read as it was found, the archive is one of the two or is refused (never a mix), and the next run
// settles it to one of the two with nothing of the interrupted run left beside it.
void TestBackupCli::splitBackupKilledAtEveryStepLeavesOneWholeArchive()
{
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
    const QString base = m_dir.filePath(QStringLiteral("split-kill-%1-%2").arg(oldSize).arg(newSize));
    const QString data = base + "/data";
    const QString archive = base + "/arquivo/noite.bck";
    const QStringList backup { "backup", archive, data + "/*.*", "--max-size", "40000" };
    QVERIFY(QDir().mkpath(base + "/arquivo"));
    QMap<QString, QByteArray> previous;
    if (oldSize > 0) {
        writeBytes(data + "/dados.db", randomBytes(oldSize));
        QCOMPARE(run(backup).status, 0);
        previous = contentsOf(archive);
        QVERIFY(!previous.isEmpty());
    }
    QRandomGenerator generator(3);
    QByteArray fresh(newSize, Qt::Uninitialized);
    for (auto& b : fresh)
        b = char(generator.bounded(256));
    writeBytes(data + "/dados.db", fresh);
    const QMap<QString, QByteArray> next { { "dados.db", fresh } };

    int kills = 0;
    for (int step = 1;; ++step) {
        const QMap<QString, QByteArray> before = files(base + "/arquivo");
        const Run result = runInChild(backup, QStringLiteral("step:%1").arg(step));
        if (result.status == 0)
            break; // every step has been a kill point
        QCOMPARE(result.status, -9);
        ++kills;
        const QMap<QString, QByteArray> found = contentsOf(archive);
        QVERIFY2(found.isEmpty() || found == previous || found == next, qPrintable(QString::number(step)));

        replacingbackup::recover(archive); // what the next run does first
        const QMap<QString, QByteArray> settled = contentsOf(archive);
        QVERIFY2(settled == previous || settled == next, qPrintable(QString::number(step)));
        // Nothing but the archive's own volumes is left beside it.
        for (const QString& name : files(base + "/arquivo").keys())
            QVERIFY2(name.startsWith("noite."), qPrintable(name));

        // Back to the previous archive for the next kill point.
        for (const QString& name : files(base + "/arquivo").keys())
            QFile::remove(base + "/arquivo/" + name);
        for (auto [name, bytes] : before.asKeyValueRange())
            writeBytes(base + "/arquivo/" + name, bytes);
    }
    QVERIFY2(kills >= 4, qPrintable(QString::number(kills)));
    QCOMPARE(contentsOf(archive), next);
    for (const QString& name : files(base + "/arquivo").keys())
        QVERIFY2(name.startsWith("noite."), qPrintable(name));
}

// A backup whose files all vanish during the run stores nothing: it fails and the previous archive
// stays, as with any other failure.
void TestBackupCli::backupThatStoredNothingKeepsThePreviousArchive()
{
    const QString base = m_dir.filePath("vanished");
    writeBytes(base + "/data/a.db", "primeira");
    const QString archive = base + "/a.bck";
    QCOMPARE(run({ "backup", archive, base + "/data/*.*" }).status, 0);
    const QByteArray previous = readAll(archive);

    TBackupFile engine;
    engine.OnProgress = [&](TBackupFile&, const QString& name, int percent, bool&) {
        if (name.isEmpty() && percent == 0) // listed, not yet stored
            QFile::remove(base + "/data/a.db");
    };
    QString problem;
    QVERIFY(!replacingbackup::run(engine, { base + "/data/*.*" }, archive, &problem));
    QVERIFY2(problem.contains("no file was stored"), qPrintable(problem));
    QCOMPARE(readAll(archive), previous);
    QCOMPARE(QDir(base).entryList(QDir::Files | QDir::Hidden), QStringList({ "a.bck" }));
}

void TestBackupCli::volumesOfTwoDaysAreRefusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("volumes"); // where x.bck, x.002, x.003 come from: day "a" or "b"
    QTest::addColumn<bool>("restores");
    QTest::newRow("one day's archive") << "aaa" << true;
    QTest::newRow("the other day's last volume") << "aab" << false;
    QTest::newRow("the other day's middle volume") << "aba" << false;
    QTest::newRow("the other day's first volume") << "baa" << false;
}

// Two days' backups of the same database (same sizes, so every count and size in the archives
// agrees) cannot be mixed into one restore: the volumes are tied to their archive.
void TestBackupCli::volumesOfTwoDaysAreRefusedBeforeAnythingIsWritten()
{
    QFETCH(QString, volumes);
    QFETCH(bool, restores);
    const QString base = m_dir.filePath("two-days-" + volumes);
    const QByteArray dayA = randomBytes(100000);
    QByteArray dayB = dayA;
    for (qsizetype at = 0; at < dayB.size(); at += 997)
        dayB[at] = char(dayB[at] ^ 0x55); // the same database a day later: same size, other bytes
    for (const auto& [day, bytes] : { std::pair { "a", dayA }, std::pair { "b", dayB } }) {
        writeBytes(base + "/data/dados.db", bytes);
        QCOMPARE(run({ "backup", base + "/" + day + ".bck", base + "/data/*.*", "--max-size", "60000" }).status, 0);
        QVERIFY(QFileInfo::exists(base + "/" + day + ".003"));
        QVERIFY(!QFileInfo::exists(base + "/" + day + ".004"));
    }
    for (int n = 1; n <= 3; ++n) {
        const QString day(volumes[n - 1]);
        QVERIFY(QFile::copy(base + "/" + day + (n == 1 ? ".bck" : QStringLiteral(".00%1").arg(n)),
            base + (n == 1 ? "/x.bck" : QStringLiteral("/x.00%1").arg(n))));
    }
    const QString target = base + "/live";
    writeBytes(target + "/dados.db", "o banco de hoje");
    const auto before = tree(target);

    const Run result = run({ "restore", base + "/x.bck", target });
    QCOMPARE(result.status, restores ? 0 : 1);
    if (restores) {
        QCOMPARE(readAll(target + "/dados.db"), dayA);
        QVERIFY(!QFileInfo::exists(target + "/" + TBackupFile::tieMemberName)); // never restored
        return;
    }
    QVERIFY2(result.err.contains("do not all belong to one archive"), qPrintable(result.err));
    QCOMPARE(tree(target), before);
    QCOMPARE(run({ "list", base + "/x.bck" }).status, 1);
}

// Without a target every file is staged beside its stored path and all are moved in at the end, under
// a journal: killed at any step, the next run leaves the files all as they were or all restored.
void TestBackupCli::restoreToStoredPathsKilledAtEveryStepIsAllOldOrAllNew()
{
    const TempWorkFolder work; // the journal lives in its Priv
    const QString base = m_dir.filePath("in-place");
    const QStringList names { "a.db", "sub/b.db", "sub/deep/c.txt" };
    for (const QString& name : names)
        writeBytes(base + "/data/" + name, "novo " + name.toUtf8() + randomBytes(20000));
    const QString archive = base + "/a.bck";
    QCOMPARE(run({ "backup", archive, base + "/data/*.* /s" }).status, 0);
    const auto restored = tree(base + "/data");
    for (const QString& name : names)
        writeBytes(base + "/data/" + name, "antigo " + name.toUtf8());
    const auto old = tree(base + "/data");

    int kills = 0;
    for (int step = 1;; ++step) {
        const Run result = runInChild({ "restore", archive }, QStringLiteral("step:%1").arg(step));
        if (result.status == 0)
            break;
        QCOMPARE(result.status, -9);
        ++kills;
        InPlaceRestore::recover(InPlaceRestore::defaultJournalFolder()); // what the next run does first
        const auto settled = tree(base + "/data");
        QVERIFY2(settled == old || settled == restored,
            qPrintable(QString::number(step) + ": " + QStringList(settled.keys()).join(' ')));
        QVERIFY(QDir(InPlaceRestore::defaultJournalFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        for (const QString& name : names)
            writeBytes(base + "/data/" + name, "antigo " + name.toUtf8());
    }
    QVERIFY2(kills >= 2 * names.size() + 1, qPrintable(QString::number(kills)));
    QCOMPARE(tree(base + "/data"), restored);
}

void TestBackupCli::restoreToStoredPathsRefusesAFolderThatBecameALink_data()
{
    QTest::addColumn<QString>("linked"); // the folder of the stored path that is now a link
    QTest::newRow("the file's own folder") << "data/sub";
    QTest::newRow("a folder further up") << "data";
}

// A folder of a stored path that has become a symbolic link (ours or anyone's) is not followed: the
// restore fails before anything is written, as for a linked file.
void TestBackupCli::restoreToStoredPathsRefusesAFolderThatBecameALink()
{
    QFETCH(QString, linked);
    const TempWorkFolder work;
    const QString base = m_dir.filePath("linked-" + QString(linked).replace('/', '-'));
    writeBytes(base + "/data/sub/a.db", "do arquivo");
    writeBytes(base + "/data/b.db", "do arquivo");
    const QString archive = base + "/a.bck";
    QCOMPARE(run({ "backup", archive, base + "/data/*.* /s" }).status, 0);

    // The folder moves elsewhere and a link takes its place.
    const QString elsewhere = base + "/elsewhere";
    QVERIFY(QDir().rename(base + "/" + linked, elsewhere));
    QVERIFY(QFile::link(elsewhere, base + "/" + linked));
    writeBytes(elsewhere + "/sub/a.db", "outro lugar");
    const auto before = tree(base);

    const Run result = run({ "restore", archive });
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(base + "/" + linked + ": a symbolic link is in the way"), qPrintable(result.err));
    QCOMPARE(tree(base), before);
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], childSwitch) == 0) {
        QCoreApplication app(argc, argv);
        return runChild(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestBackupCli test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backupcli.moc"
