/*
 * Tests StagedRestore, which swaps a data folder for an archive's contents in named steps that
 * OnStep reports. A good archive must replace exactly the archived files, and a damaged, missing
 * or cancelled one must leave the folder byte for byte as it was. To test interruption, the same
 * executable is started again with `childSwitch` and SIGKILLs itself at a chosen step; the test
 * then checks the folder as found and after StagedRestore::recover. Each test gets a fresh
 * TestDatabase whose data folder and archive `prepare` builds in init().
 */
#include "RestoreFixture.h"
#include "TestDatabase.h"
#include "backup/BackupFile.h"
#include "backup/StagedRestore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace restorefixture;

// Lets QTest data columns hold StagedRestore::Outcome values.
Q_DECLARE_METATYPE(StagedRestore::Outcome)

namespace {

// When this is the first argument, main() runs runChild instead of the tests.
const char* const childSwitch = "--restore-child";

void configure(TBackupFile& engine)
{
    engine.setCompressionLevel(TBackupFile::clFastest);
    // Engine errors are sent nowhere; outcomes are judged by the return values and by the folder.
    engine.setSaveFileID(true);
    engine.OnError = [](TBackupFile&, int, const QString&) {};
}

bool makeArchive(const QString& folder, const QString& archive)
{
    TBackupFile engine;
    configure(engine);
    return engine.Backup({ folder + QStringLiteral("/*.*") }, archive);
}

bool noLeftovers(const QString& folder)
{
    // A finished or fully recovered restore must leave neither the staging folder nor the folder
    // for the previous files behind.
    return !QFileInfo::exists(StagedRestore::stagingFolder(folder))
        && !QFileInfo::exists(StagedRestore::previousFolder(folder));
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    // Only files are copied, hidden and system ones included. Subfolders are skipped, and the
    // first copy that fails stops the copy with false.
    const QStringList names = QDir(from).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    }
    return true;
}

// The restore as the screens run it, in a process of its own that dies on the spot (no clean-up,
// no destructors) when it reaches `stopAt`: a step of the swap, or "unpacking" for the middle of
// reading the archive.
int runChild(const QStringList& args)
{
    // A wrong argument count returns 2, which the parent reads as a normal exit and fails on,
    // since it expects a crash.
    if (args.size() != 3)
        return 2;
    const QString data = args[0], archive = args[1], stopAt = args[2];
    // SIGKILL ends the process without running destructors, handlers or any clean-up, like a power
    // cut.
    auto die = [] { ::kill(::getpid(), SIGKILL); };
    TBackupFile engine;
    configure(engine);
    engine.OnProgress = [&](TBackupFile&, const QString& name, int percent, bool&) {
        // percent > 0 makes sure part of the database file has been unpacked before the kill.
        if (stopAt == u"unpacking" && percent > 0 && name.endsWith(QLatin1String(StagedRestore::databaseFile)))
            die();
    };
    StagedRestore staged(data);
    staged.OnStep = [&](const QString& step) {
        if (step == stopAt)
            die();
    };
    // Reached only when `stopAt` never came up; it returns 0 on Restored and 1 on any other
    // outcome.
    return staged.restore(engine, archive) == StagedRestore::Outcome::Restored ? 0 : 1;
}

} // namespace

class TestStagedRestore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void goodArchiveReplacesTheData();
    void failedRestoreLeavesTheDataUntouched_data();
    void failedRestoreLeavesTheDataUntouched();
    void killedRestoreLeavesAUsableDatabase_data();
    void killedRestoreLeavesAUsableDatabase();
    void whatStandsInTheWayOfARestoredFile_data();
    void whatStandsInTheWayOfARestoredFile();

private:
    std::unique_ptr<TestDatabase> m_db;
    QString m_data;
    QString m_archive;
};

void TestStagedRestore::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_data = m_db->dataFolder();
    m_archive = m_db->work().file(QStringLiteral("novo.bck"));
    // `prepare` fills the data folder with the old state and builds the archive of the new state
    // through makeArchive.
    QVERIFY(prepare(m_db->db(), [this](const QString& folder) { return makeArchive(folder, m_archive); }));
    QCOMPARE(rolesIn(m_data), oldRoles);
}

void TestStagedRestore::cleanup() { m_db.reset(); }

void TestStagedRestore::goodArchiveReplacesTheData()
{
    TBackupFile engine;
    configure(engine);
    StagedRestore staged(m_data);
    QStringList steps;
    // Records every step in order.
    staged.OnStep = [&](const QString& step) { steps << step; };

    QCOMPARE(staged.restore(engine, m_archive), StagedRestore::Outcome::Restored);

    QCOMPARE(steps,
        QStringList(
            { "manifest", "aside:notas.txt", "in:notas.txt", "in:novo.txt", "aside:kelvora.db-journal", "commit" }));
    QCOMPARE(rolesIn(m_data), newRoles);
    QCOMPARE(readFile(m_data + "/notas.txt"), newNotes);
    QVERIFY(QFileInfo::exists(m_data + "/novo.txt"));
    // Files the archive does not hold stay; the old journal does not stay beside the new database.
    QCOMPARE(readFile(m_data + "/solto.txt"), QByteArray("fora do arquivo\n"));
    QVERIFY(!QFileInfo::exists(m_data + "/kelvora.db-journal"));
    QVERIFY(noLeftovers(m_data));
}

void TestStagedRestore::failedRestoreLeavesTheDataUntouched_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<StagedRestore::Outcome>("outcome");
    QTest::newRow("missing archive") << "missing" << StagedRestore::Outcome::MissingArchive;
    QTest::newRow("archive cut short") << "truncated" << StagedRestore::Outcome::ArchiveFailed;
    QTest::newRow("damaged block of the database") << "flipped" << StagedRestore::Outcome::ArchiveFailed;
    QTest::newRow("cancelled half-way") << "cancel" << StagedRestore::Outcome::ArchiveFailed;
    QTest::newRow("database file that is not one") << "garbage" << StagedRestore::Outcome::DatabaseDamaged;
}

void TestStagedRestore::failedRestoreLeavesTheDataUntouched()
{
    QFETCH(QString, damage);
    QFETCH(StagedRestore::Outcome, outcome);

    QByteArray bytes = readFile(m_archive);
    QString archive = m_archive;
    TBackupFile engine;
    configure(engine);
    if (damage == u"missing") {
        archive = m_db->work().file("nao-existe.bck");
    } else if (damage == u"truncated") {
        // Keeps the first 60% of the bytes, so a 1000-byte archive becomes 600.
        QVERIFY(writeFile(archive, bytes.left(bytes.size() * 6 / 10)));
    } else if (damage == u"flipped") {
        // The entry of the database: name length and name, date, tag, then its first block.
        const QByteArray name = QDir::toNativeSeparators(m_data + "/kelvora.db").toUtf8();
        // The entry is searched for as the name's length in host byte order followed by the name
        // in native separators, the same form the engine writes.
        const qint32 nameLength = qint32(name.size());
        const QByteArray entry = QByteArray(reinterpret_cast<const char*>(&nameLength), 4) + name;
        const qsizetype at = bytes.indexOf(entry);
        QVERIFY(at > 0);
        const qsizetype lengthAt = at + entry.size() + 8;
        qint32 blockLength = 0;
        memcpy(&blockLength, bytes.constData() + lengthAt, 4);
        QVERIFY2(blockLength > 100, "the first block of the database should be a zlib stream");
        // XORs one byte in the middle of the first block. For a 400-byte block that is the byte
        // 200 bytes after the block's data begins.
        bytes[lengthAt + 4 + blockLength / 2] = char(bytes[lengthAt + 4 + blockLength / 2] ^ 0x5A);
        QVERIFY(writeFile(archive, bytes));
    } else if (damage == u"cancel") {
        // Stops the engine as it reaches notas.txt, part way through the archive.
        engine.OnProgress = [](TBackupFile&, const QString& name, int, bool& continueRun) {
            if (name.endsWith("notas.txt"))
                continueRun = false;
        };
    } else if (damage == u"garbage") {
        QTemporaryDir other;
        // 8192 bytes that are not a database file, archived under the database's name, so
        // unpacking works and only the database check fails.
        QVERIFY(writeFile(other.filePath("kelvora.db"), QByteArray(8192, 'x')));
        archive = m_db->work().file("estranho.bck");
        QVERIFY(makeArchive(other.path(), archive));
    }
    // Taken after the archive is damaged, because the damage does not touch the data folder.
    const auto before = snapshot(m_data);

    StagedRestore staged(m_data);
    QCOMPARE(staged.restore(engine, archive), outcome);

    QCOMPARE(snapshot(m_data), before);
    QVERIFY(noLeftovers(m_data));
    QCOMPARE(rolesIn(m_data), oldRoles);
}

void TestStagedRestore::killedRestoreLeavesAUsableDatabase_data()
{
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<bool>("committed");
    QTest::newRow("reading the archive") << "unpacking" << false;
    QTest::newRow("manifest written") << "manifest" << false;
    QTest::newRow("old notes set aside") << "aside:notas.txt" << false;
    QTest::newRow("new notes moved in") << "in:notas.txt" << false;
    QTest::newRow("added file moved in") << "in:novo.txt" << false;
    QTest::newRow("old journal set aside") << "aside:kelvora.db-journal" << false;
    QTest::newRow("database moved in") << "commit" << true;
}

void TestStagedRestore::killedRestoreLeavesAUsableDatabase()
{
    QFETCH(QString, stopAt);
    QFETCH(bool, committed);
    const auto before = snapshot(m_data);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child runs the same executable, which main() sends to runChild, with the data folder,
    // archive and step to die at.
    child.start(QCoreApplication::applicationFilePath(), { childSwitch, m_data, m_archive, stopAt });
    QVERIFY(child.waitForFinished(60000));
    // A crash exit shows the child reached the step; a normal exit would mean it never did.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // it did reach the step and die there
    // A kill mid-restore leaves the staging or previous folder behind for recover() to deal with.
    QVERIFY(!noLeftovers(m_data));

    // As found, before anything tidies up: the database opens on its own and is one whole state.
    QTemporaryDir asFound;
    // The database is checked on a copy, so opening it cannot tidy the real folder before
    // recover() runs.
    QVERIFY(copyFolder(m_data, asFound.path()));
    // Only a kill at "commit" finds the new roles: by then the database has moved in.
    QCOMPARE(rolesIn(asFound.path()), committed ? newRoles : oldRoles);

    // The next start settles the rest: all old, or all new.
    StagedRestore::recover(m_data);
    QVERIFY(noLeftovers(m_data));
    if (committed) {
        QCOMPARE(readFile(m_data + "/notas.txt"), newNotes);
        QVERIFY(QFileInfo::exists(m_data + "/novo.txt"));
        QVERIFY(!QFileInfo::exists(m_data + "/kelvora.db-journal"));
        QCOMPARE(rolesIn(m_data), newRoles);
    } else {
        // Every step before the commit rolls back to exactly the folder as it was before.
        QCOMPARE(snapshot(m_data), before);
        QCOMPARE(rolesIn(m_data), oldRoles);
    }
    // The file the archive never held survives in both cases.
    QCOMPARE(readFile(m_data + "/solto.txt"), QByteArray("fora do arquivo\n"));
}

void TestStagedRestore::whatStandsInTheWayOfARestoredFile_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<StagedRestore::Outcome>("outcome");
    QTest::newRow("a folder with files in it") << "folder" << StagedRestore::Outcome::SwapFailed;
    QTest::newRow("a link to a file elsewhere") << "link" << StagedRestore::Outcome::Restored;
}

// A folder where a restored file goes is never moved aside (and deleted with the leftovers): the
// restore stops before anything moves. A link is replaced by the restored file, never written
// through.
void TestStagedRestore::whatStandsInTheWayOfARestoredFile()
{
    QFETCH(QString, inTheWay);
    QFETCH(StagedRestore::Outcome, outcome);
    const QString notes = m_data + "/notas.txt";
    const QString elsewhere = m_db->work().file("outro/notas.txt");
    // The test file is removed first, so a folder or a link can be put in its place.
    QVERIFY(QFile::remove(notes));
    if (inTheWay == "folder") {
        QVERIFY(QDir().mkpath(notes));
        QVERIFY(writeFile(notes + "/importante.txt", "não pode sumir"));
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
        QVERIFY(writeFile(elsewhere, "de outro lugar"));
        QVERIFY(QFile::link(elsewhere, notes));
    }
    const auto before = snapshot(m_data);

    TBackupFile engine;
    configure(engine);
    StagedRestore staged(m_data);
    QCOMPARE(staged.restore(engine, m_archive), outcome);
    QVERIFY(noLeftovers(m_data));
    if (inTheWay == "folder") {
        QCOMPARE(readFile(notes + "/importante.txt"), QByteArray("não pode sumir"));
        // The reported problem names the path that stood in the way.
        QVERIFY2(staged.problem().startsWith(notes), qPrintable(staged.problem()));
        QCOMPARE(snapshot(m_data), before);
        QCOMPARE(rolesIn(m_data), oldRoles);
    } else {
        QCOMPARE(readFile(elsewhere), QByteArray("de outro lugar"));
        // The link itself was replaced by a regular file holding the new notes, while its old
        // target keeps its content.
        QVERIFY(!QFileInfo(notes).isSymLink());
        QCOMPARE(readFile(notes), newNotes);
        QCOMPARE(rolesIn(m_data), newRoles);
    }
}

int main(int argc, char** argv)
{
    // Child mode needs its own application object, and the arguments after the program name and
    // the switch go to runChild. Otherwise QTest runs the test class with the full argument list.
    if (argc > 1 && qstrcmp(argv[1], childSwitch) == 0) {
        QCoreApplication app(argc, argv);
        return runChild(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestStagedRestore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stagedrestore.moc"
