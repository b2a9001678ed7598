/*
 * Exercises TBackupFile end to end: each test writes source files with fixed modification times,
 * runs Backup into an archive, checks the bytes through ArchiveBuilder or ParsedVolume, then runs
 * Restore into a target folder and compares the results. Recorder hooks the engine's OnError,
 * OnProgress and OnNeedDisk callbacks so tests can assert on events and cancel at a chosen report.
 * ScriptedPrompt answers the prompts the engine shows when no handler is set. init() runs before
 * every test function and data row and gives each its own folder, so archives and targets never
 * carry over between rows. Settings such as setMaxSize, setRestoreMode or setThreads are made
 * before the Backup or Restore call they are meant to affect.
 */
#include "ArchiveBytes.h"
#include "ScriptedPrompt.h"
#include "TestFiles.h"
#include "backup/ArchiveFlag.h"
#include "backup/BackupFile.h"
#include "backup/DosDate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testfiles::readAll;

using ErrorList = QList<QPair<int, QString>>;

// Default modification time for written files. Tests compare restored times to it exactly, so it
// must survive dosdate::pack. Its seconds are even because DOS times count in two-second steps.
const QDateTime fixedDate(QDate(2024, 3, 15), QTime(10, 30, 44));

// Deterministic noise: the same seed always gives the same bytes, so a failing row can be
// reproduced. Values spread over 0..255 barely compress, which is what makes blocks come out raw.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    // Uninitialized is enough here because the loop overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

// Highly repetitive text that zlib shrinks well. Lines are appended until the size is reached,
// then left() cuts to exactly size. For example, size 100 ends partway through the third line.
QByteArray compressible(qsizetype size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "CLIENTE " + QByteArray::number(i) + ";RUA DAS FLORES;SAO PAULO\n";
    return bytes.left(size);
}

// QVERIFY/QCOMPARE inside this void helper only return from the helper on failure. The test still
// records the failure.
void writeFile(const QString& path, const QByteArray& data, const QDateTime& when = fixedDate)
{
    // Creates any missing parent folders, e.g. source/src/deep for "src/deep/d.db".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
    // Flushes first so no buffered write lands after the time is set and moves it again.
    file.flush();
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The name our writer stores: the full path, in its real case on this case-sensitive system.
QString stored(const QString& path) { return QDir::toNativeSeparators(path); }

// An engine whose events are recorded rather than shown.
struct Recorder {
    // Installs lambdas that capture this, so the Recorder must outlive every Backup or Restore
    // call made on the engine. Assigning a callback to the engine afterwards replaces the
    // Recorder's handler for that event.
    explicit Recorder(TBackupFile& engine)
    {
        engine.OnError = [this](TBackupFile&, int code, const QString& text) { errors.append({ code, text }); };
        // The report is appended before the check. With cancelAtReport 0 the first report cancels;
        // with 1 the second one does.
        engine.OnProgress = [this](TBackupFile&, const QString& name, int percent, bool& continueRun) {
            progress.append({ name, percent });
            if (cancelAtReport >= 0 && progress.size() > cancelAtReport)
                continueRun = false;
        };
        // Only records the volume number and leaves the continue flag untouched, so the run goes
        // on to the next volume.
        engine.OnNeedDisk = [this](TBackupFile&, int volume, bool&) { disks.append(volume); };
    }
    QList<QPair<int, QString>> errors;
    QList<QPair<QString, int>> progress;
    QList<int> disks;
    // -1 never cancels. A value n cancels once more than n reports have arrived.
    qsizetype cancelAtReport = -1;
};

}

// Qt Test case; each private slot runs as one test, and the _data slots supply rows to the slot of
// the same name.
class TestBackupFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void emptyFileIsTagAndEndOnly();
    void blockKinds_data();
    void blockKinds();
    void fileListComesFirstAndIsNeverRestored();
    void threeVolumesWithMarkersAndDiskPrompts();
    void refusingTheNextDiskStopsTheBackup();
    void restoreModes_data();
    void restoreModes();
    void noOverwriteSkipsTheBlocksOfAnExistingFile();
    void namesKeepTheirCaseAndLowerCaseNamesRestoreAsStored();
    void progressAndZeroTotal();
    void cancelThroughProgress_data();
    void cancelThroughProgress();
    void backupErrors_data();
    void backupErrors();
    void restoreIntoADirectoryOfTheSameNameIsError1();
    void errorWithoutHandlerGoesToThePrompt();
    void missingArchiveFailsSilently();
    void incrementalTakesOnlyChangedFiles_data();
    void incrementalTakesOnlyChangedFiles();
    void attachedStream();
    void filePatterns_data();
    void filePatterns();
    void restoreNeverWritesThroughLinksOrSpecialFiles_data();
    void restoreNeverWritesThroughLinksOrSpecialFiles();
    void volumesOfAnotherArchiveOrOutOfOrderFail_data();
    void volumesOfAnotherArchiveOrOutOfOrderFail();
    void backupSkipsLinksUnlessAskedAndSaysSo_data();
    void backupSkipsLinksUnlessAskedAndSaysSo();
    void archivesAndRestoredFilesArePrivate();

private:
    // Shared root for all tests, removed with the test object; init() carves a subfolder out of it
    // for each test and row.
    QTemporaryDir m_dir;
    QString m_source;
    QString m_archive;
    QString m_target;
};

// Builds the folder name from the test function plus its data tag, with spaces turned into
// underscores. For example "blockKinds-random_block_is_raw".
void TestBackupFile::init()
{
    QVERIFY(m_dir.isValid());
    // A fresh layout per test: source/, target/ and the archive beside them.
    const QString base = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'-'
        + QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : "").replace(u' ', u'_'));
    // Starts from an empty layout even if the same name comes round again.
    QDir(base).removeRecursively();
    m_source = base + QStringLiteral("/source");
    m_target = base + QStringLiteral("/target");
    m_archive = base + QStringLiteral("/x.bck");
    // Only source/ is created. target/ is left for the engine to make, so tests can check whether
    // it was made at all.
    QVERIFY(QDir().mkpath(m_source));
}

// An empty file gets an entry with no data blocks. The whole archive must match, byte for byte, a
// header, the entry's name and packed date, then end of data and end of archive.
void TestBackupFile::emptyFileIsTagAndEndOnly()
{
    writeFile(m_source + "/empty.db", {});
    TBackupFile engine;
    // Keeps the FILE:LIST entry out, so the expected bytes hold just the one entry.
    engine.setSaveFileID(false);
    engine.setBackupTitle("Back-up");
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));

    const QByteArray name = stored(m_source + "/empty.db").toLatin1();
    ArchiveBuilder expected;
    expected.header("Back-up", 0, 1).entry(name, dosdate::pack(fixedDate)).endOfData().endOfArchive();
    QCOMPARE(readAll(m_archive), expected.data());

    // Restore must still create the zero-length file and give it the stored date.
    QVERIFY(engine.Restore(m_archive, m_target));
    const QFileInfo restored(m_target + "/empty.db");
    QVERIFY(restored.exists());
    QCOMPARE(restored.size(), 0);
    QCOMPARE(restored.lastModified(), fixedDate);
}

// Blocks hold at most 16384 bytes. The parsed length is negative for a raw block and positive for
// a zlib stream.
void TestBackupFile::blockKinds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected"); // R<n>: raw block of n bytes; Z: zlib stream

    // Random data would not shrink, so it is stored raw at its full 16384 bytes.
    QTest::newRow("random block is raw") << randomBytes(16384, 1) << int(TBackupFile::clFastest) << "R16384";
    QTest::newRow("zero block is a short stream") << QByteArray(16384, '\0') << int(TBackupFile::clFastest) << "Z";
    // 16384 + 700 bytes makes two blocks. At clNone the full block stays raw, but the 700-byte
    // tail is still written as a stream.
    QTest::newRow("clNone: full block raw, short last block a stream")
        << compressible(16384 + 700) << int(TBackupFile::clNone) << "R16384 Z";
    // Even at clMax, random data stays raw. The single byte left over forms a second block, stored
    // as a stream.
    QTest::newRow("random with one byte over") << randomBytes(16385, 2) << int(TBackupFile::clMax) << "R16384 Z";
    QTest::newRow("compressible blocks") << compressible(3 * 16384) << int(TBackupFile::clDefault) << "Z Z Z";
}

// One source file per row; the block kinds of its single entry are compared with the row's
// expected string.
void TestBackupFile::blockKinds()
{
    QFETCH(QByteArray, content);
    QFETCH(int, level);
    QFETCH(QString, expected);
    writeFile(m_source + "/data.db", content);
    TBackupFile engine;
    engine.setSaveFileID(false);
    engine.setCompressionLevel(TBackupFile::TCompressionLevel(level));
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));

    // The second argument is true here and for every archive's first file; later volumes are
    // parsed with false.
    const ParsedVolume archive = ParsedVolume::parse(readAll(m_archive), true);
    QVERIFY(archive.ok);
    QCOMPARE(archive.entries.size(), 1);
    QStringList kinds;
    // Turns each block length into a label. For example, lengths {-16384, 312} give "R16384 Z". A
    // zero length or one above 16384 fails the row.
    for (const qint32 length : archive.entries[0].blocks) {
        QVERIFY(length != 0);
        QVERIFY(length <= 16384);
        kinds.append(length < 0 ? QStringLiteral("R%1").arg(-length) : QStringLiteral("Z"));
    }
    QCOMPARE(kinds.join(u' '), expected);
    // The parser's reassembled data must equal the source, whatever mix of block kinds was
    // written.
    QCOMPARE(archive.entries[0].data, content);
    if (expected == "Z") // sixteen kilobytes of zeros shrink to a few dozen bytes
        QVERIFY(archive.entries[0].blocks[0] < 100);

    QVERIFY(engine.Restore(m_archive, m_target));
    QCOMPARE(readAll(m_target + "/data.db"), content);
}

// SaveFileID is on by default. The list entry "FILE:LIST" is written first, holding one line per
// file: name, tab, packed date, '=', size, CRLF.
void TestBackupFile::fileListComesFirstAndIsNeverRestored()
{
    const QDateTime other(QDate(2023, 12, 31), QTime(23, 59, 58));
    writeFile(m_source + "/a.db", compressible(40000));
    writeFile(m_source + "/b.px", randomBytes(100, 3), other);
    TBackupFile engine;
    QVERIFY(engine.SaveFileID());
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));

    const QByteArray expectedList = stored(m_source + "/a.db").toLatin1() + '\t'
        + QByteArray::number(dosdate::pack(fixedDate)) + "=40000\r\n" + stored(m_source + "/b.px").toLatin1() + '\t'
        + QByteArray::number(dosdate::pack(other)) + "=100\r\n";
    const ParsedVolume archive = ParsedVolume::parse(readAll(m_archive), true);
    QVERIFY(archive.ok);
    QCOMPARE(archive.count, 2);
    // The list's own bytes count towards total but not towards count. Here that is 2 files and
    // 40100 plus the list's length.
    QCOMPARE(archive.total, 40000 + 100 + expectedList.size());
    QCOMPARE(archive.entries.size(), 3);
    QCOMPARE(archive.entries[0].name, QByteArray("FILE:LIST"));
    QCOMPARE(archive.entries[0].data, expectedList);

    QVERIFY(engine.Restore(m_archive, m_target));
    // Hidden is included so a restored list file starting with a dot would also show up; only the
    // two real files may appear.
    QCOMPARE(QDir(m_target).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({ "a.db", "b.px" }));
    // FilesDone counts the restored files and leaves out the list.
    QCOMPARE(engine.FilesDone(), 2);
}

// 3 MiB of random data stays raw, so with volumes capped at 1400000 bytes it needs three: two
// volumes hold at most 2800000 < 3145728 ≤ 4200000.
void TestBackupFile::threeVolumesWithMarkersAndDiskPrompts()
{
    const QByteArray content = randomBytes(3 * 1024 * 1024, 4);
    writeFile(m_source + "/big.db", content);
    TBackupFile engine;
    engine.setMaxSize(1400000);
    engine.setSaveFileID(false);
    // The disk prompt goes through the prompt service when nobody handles it.
    ScriptedPrompt prompt;
    // Two scripted answers, one for each extra disk. queueEmpty then proves both prompts were
    // shown.
    prompt.yes().yes();
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    QVERIFY(prompt.queueEmpty());
    QCOMPARE(prompt.shown.size(), 2);
    QCOMPARE(prompt.shown[0].text, "Please insert disk 2 and click OK to continue.");
    QCOMPARE(prompt.shown[1].text, "Please insert disk 3 and click OK to continue.");
    QCOMPARE(prompt.shown[0].kind, ScriptedPrompt::Shown::OkCancel); // the box has the OK it names

    // chopped(4) drops ".bck"; later volumes are named .002, .003 beside the first.
    const QString base = m_archive.chopped(4);
    QVERIFY(!QFile::exists(base + ".004"));
    const ParsedVolume first = ParsedVolume::parse(readAll(m_archive), true);
    const ParsedVolume second = ParsedVolume::parse(readAll(base + ".002"), false);
    const ParsedVolume third = ParsedVolume::parse(readAll(base + ".003"), false);
    QVERIFY(first.ok && second.ok && third.ok);
    // Each volume but the last ends with a marker naming the next disk; the last ends with "END".
    QCOMPARE(first.ending, QByteArray("NEXT:DISK002"));
    QCOMPARE(second.ending, QByteArray("NEXT:DISK003"));
    QCOMPARE(third.ending, QByteArray("END"));
    for (const QString& volume : { m_archive, base + ".002", base + ".003" })
        QVERIFY2(QFileInfo(volume).size() <= 1400000, qPrintable(volume));
    // The one file is split across the volumes, and joining the pieces in order gives the source
    // back.
    QCOMPARE(first.entries[0].data + second.entries[0].data + third.entries[0].data, content);

    // With OnNeedDisk now handled by the Recorder, the restore asks for disks 2 and 3 through it
    // rather than through the prompt.
    Recorder recorder(engine);
    QVERIFY(engine.Restore(m_archive, m_target));
    QCOMPARE(recorder.disks, QList<int>({ 2, 3 }));
    QCOMPARE(readAll(m_target + "/big.db"), content);
    QVERIFY(recorder.errors.isEmpty());
}

// 2 MiB is more than 1400000 bytes, so the backup needs a second disk.
void TestBackupFile::refusingTheNextDiskStopsTheBackup()
{
    writeFile(m_source + "/big.db", randomBytes(2 * 1024 * 1024, 5));
    TBackupFile engine;
    engine.setMaxSize(1400000);
    Recorder recorder(engine);
    // Set after the Recorder, so it replaces the Recorder's OnNeedDisk handler and refuses the
    // disk.
    engine.OnNeedDisk = [](TBackupFile&, int, bool& continueRun) { continueRun = false; };
    QVERIFY(!engine.Backup({ m_source + "/*.*" }, m_archive));
    // The first volume is complete up to its next-disk marker, no second volume is created, and a
    // refusal is not reported as an error.
    QCOMPARE(ParsedVolume::parse(readAll(m_archive), true).ending, QByteArray("NEXT:DISK002"));
    QVERIFY(!QFile::exists(m_archive.chopped(4) + ".002"));
    QVERIFY(recorder.errors.isEmpty());
}

// restoreModes writes no target when targetAgeDays is 9999. Any other value moves the target's
// date back by that many days from fixedDate, so 1 is a day older, 0 the same and -1 a day newer.
void TestBackupFile::restoreModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("targetAgeDays"); // -1: no target; else days the target is older (negative: newer)
    QTest::addColumn<bool>("restored");
    const int missing = 9999;
    // rmAll restores in every case, including over a newer target.
    QTest::newRow("all, missing") << int(TBackupFile::rmAll) << missing << true;
    QTest::newRow("all, newer target") << int(TBackupFile::rmAll) << -1 << true;
    // rmNoOverwrite restores only when nothing is there.
    QTest::newRow("no overwrite, missing") << int(TBackupFile::rmNoOverwrite) << missing << true;
    QTest::newRow("no overwrite, older target") << int(TBackupFile::rmNoOverwrite) << 1 << false;
    // rmNewer restores when the target is missing or strictly older; an equal date counts as not
    // newer.
    QTest::newRow("newer, missing") << int(TBackupFile::rmNewer) << missing << true;
    QTest::newRow("newer, older target") << int(TBackupFile::rmNewer) << 1 << true;
    QTest::newRow("newer, same date") << int(TBackupFile::rmNewer) << 0 << false;
    QTest::newRow("newer, newer target") << int(TBackupFile::rmNewer) << -1 << false;
    // rmExisting restores only over a file that is already there, whatever its age.
    QTest::newRow("existing, missing") << int(TBackupFile::rmExisting) << missing << false;
    QTest::newRow("existing, newer target") << int(TBackupFile::rmExisting) << -1 << true;
    // rmExistingNewer needs both: a target exists and it is strictly older.
    QTest::newRow("existing newer, missing") << int(TBackupFile::rmExistingNewer) << missing << false;
    QTest::newRow("existing newer, older target") << int(TBackupFile::rmExistingNewer) << 1 << true;
    QTest::newRow("existing newer, same date") << int(TBackupFile::rmExistingNewer) << 0 << false;
    QTest::newRow("existing newer, newer target") << int(TBackupFile::rmExistingNewer) << -1 << false;
}

// Backs up one 20000-byte file, plants the row's target, then restores it in the row's mode.
void TestBackupFile::restoreModes()
{
    QFETCH(int, mode);
    QFETCH(int, targetAgeDays);
    QFETCH(bool, restored);
    const QByteArray content = compressible(20000);
    writeFile(m_source + "/t.db", content);
    TBackupFile engine;
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));

    const QString target = m_target + "/t.db";
    const bool exists = targetAgeDays != 9999;
    if (exists)
        writeFile(target, "old", fixedDate.addDays(-targetAgeDays));
    engine.setRestoreMode(TBackupFile::TRestoreMode(mode));
    Recorder recorder(engine);
    QVERIFY(engine.Restore(m_archive, m_target));
    // Expects the archived content if restored, "old" if skipped over an existing file, and
    // readAll's "<missing>" if no file exists.
    QCOMPARE(readAll(target), restored ? content : exists ? QByteArray("old") : QByteArray("<missing>"));
    if (restored)
        QCOMPARE(QFileInfo(target).lastModified(), fixedDate);
    // FilesDone counts only the files actually written.
    QCOMPARE(engine.FilesDone(), restored ? 1 : 0);
}

void TestBackupFile::noOverwriteSkipsTheBlocksOfAnExistingFile()
{
    const QByteArray second = randomBytes(20000, 6);
    writeFile(m_source + "/a.db", compressible(100000));
    writeFile(m_source + "/b.db", second);
    TBackupFile engine;
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    writeFile(m_target + "/a.db", "mine");

    engine.setRestoreMode(TBackupFile::rmNoOverwrite);
    QStringList asked;
    // The callback receives the engine's decision in restore and only records it: false for a.db,
    // which exists, and true for b.db. It also receives each file's packed date.
    engine.OnRestoreFile = [&](TBackupFile&, QString& name, quint32 date, bool& restore) {
        asked.append(QFileInfo(name).fileName() + (restore ? "+" : "-"));
        QCOMPARE(date, dosdate::pack(fixedDate));
    };
    QVERIFY(engine.Restore(m_archive, m_target));
    QCOMPARE(asked, QStringList({ "a.db-", "b.db+" }));
    QCOMPARE(readAll(m_target + "/a.db"), QByteArray("mine"));
    QCOMPARE(readAll(m_target + "/b.db"), second);
}

// The stored name is the UTF-8 full path in its real case.
void TestBackupFile::namesKeepTheirCaseAndLowerCaseNamesRestoreAsStored()
{
    // "Dados/Notas.TXT" and "dados/notas.txt" are different files here: the real case is stored.
    writeFile(m_source + "/Dados/Notas.TXT", "x");
    TBackupFile engine;
    engine.setSaveFileID(false);
    QVERIFY(engine.Backup({ m_source + "/Dados/*.*" }, m_archive));
    const ParsedVolume archive = ParsedVolume::parse(readAll(m_archive), true);
    QCOMPARE(archive.entries.value(0).name, (m_source + "/Dados/Notas.TXT").toUtf8());
    const QString elsewhere = m_target + "/full";
    // With full path on, the stored absolute path is appended under the target, e.g. target/full +
    // source/Dados/Notas.TXT.
    engine.setRestoreFullPath(true);
    QVERIFY(engine.Restore(m_archive, elsewhere));
    QCOMPARE(readAll(elsewhere + m_source + "/Dados/Notas.TXT"), QByteArray("x"));
    // Without a target the file goes back where it came from, not to a lower-case twin folder.
    QVERIFY(QDir(m_source + "/Dados").removeRecursively());
    engine.setRestoreFullPath(false);
    // An empty target restores each file to its stored location.
    QVERIFY(engine.Restore(m_archive, QString()));
    QCOMPARE(readAll(m_source + "/Dados/Notas.TXT"), QByteArray("x"));
    QVERIFY(!QFileInfo::exists(m_source + "/dados"));

    // An archive of a writer that stores lower case restores in lower case, as it always did.
    ArchiveBuilder lower;
    // Hand-built archive with a lower-case, backslash-separated name and one zlib block. Without
    // full path it lands in the target by file name alone.
    lower.header("", 1, 1).entry("c:\\dados\\clientes.db", 0).zblock("y").endOfData().endOfArchive();
    testfiles::writeBytes(m_archive, lower.data());
    engine.setRestoreFullPath(false);
    QVERIFY(engine.Restore(m_archive, m_target));
    QCOMPARE(QDir(m_target).entryList(QDir::Files), QStringList({ "clientes.db" }));
}

// 3 × 16384 bytes give three blocks. The percentages come from bytes done over the total:
// 16384/49152 rounds to 33, 32768/49152 to 67, then 100.
void TestBackupFile::progressAndZeroTotal()
{
    writeFile(m_source + "/a.db", compressible(3 * 16384));
    TBackupFile engine;
    engine.setSaveFileID(false);
    Recorder recorder(engine);
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    const QString a = m_source + "/a.db";
    using Report = QPair<QString, int>;
    // Backup opens with an empty name at 0 and closes with a second 100 after the last block.
    QCOMPARE(recorder.progress, QList<Report>({ { "", 0 }, { a, 33 }, { a, 67 }, { a, 100 }, { a, 100 } }));

    recorder.progress.clear();
    QVERIFY(engine.Restore(m_archive, m_target));
    const QString t = m_target + "/a.db";
    // Restore has no opening 0 and reports the target path, not the stored name.
    QCOMPARE(recorder.progress, QList<Report>({ { t, 33 }, { t, 67 }, { t, 100 }, { t, 100 } }));

    // Nothing but empty files: a total of 0 reports 0 and finishes normally.
    QDir(m_source).removeRecursively();
    writeFile(m_source + "/empty.db", {});
    recorder.progress.clear();
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    QCOMPARE(recorder.progress.first().second, 0);
    QCOMPARE(recorder.progress.last().second, 100);
    QVERIFY(engine.Restore(m_archive, m_target));
    QVERIFY(recorder.errors.isEmpty());
}

// Rows cover backup and restore, each with one and with four worker threads.
void TestBackupFile::cancelThroughProgress_data()
{
    QTest::addColumn<bool>("duringRestore");
    QTest::addColumn<int>("threads");
    QTest::newRow("backup") << false << 1;
    QTest::newRow("restore") << true << 1;
    // Blocks already in the workers' hands are dropped, not written.
    QTest::newRow("backup, four workers") << false << 4;
    QTest::newRow("restore, four workers") << true << 4;
}

// Five blocks of compressible data. The run is cancelled after its first block, so exactly 16384
// bytes count as processed.
void TestBackupFile::cancelThroughProgress()
{
    QFETCH(bool, duringRestore);
    QFETCH(int, threads);
    const QByteArray content = compressible(5 * 16384);
    writeFile(m_source + "/a.db", content);
    TBackupFile engine;
    engine.setSaveFileID(false);
    engine.setThreads(threads);
    Recorder recorder(engine);
    // A restore row needs an archive first. The Recorder sees that backup's reports, so they are
    // cleared below.
    if (duringRestore)
        QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    recorder.progress.clear();
    // Restore has no opening report, so 0 cancels on the first block report. Backup's first report
    // is its opening 0, so 1 cancels on the block after it.
    recorder.cancelAtReport = duringRestore ? 0 : 1; // the first block (after the backup's opening 0)

    if (duringRestore) {
        // The file being written when the run stopped never appears half-written under its name,
        // and nothing temporary stays beside it.
        writeFile(m_target + "/a.db", "earlier");
        QVERIFY(!engine.Restore(m_archive, m_target));
        QCOMPARE(readAll(m_target + "/a.db"), QByteArray("earlier"));
        QCOMPARE(
            QDir(m_target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList({ "a.db" }));
    } else {
        // The cancelled backup returns false and leaves an archive without its end of data or end
        // marker.
        QVERIFY(!engine.Backup({ m_source + "/*.*" }, m_archive));
        // One block stored, then no end of data and no end marker.
        const ParsedVolume archive = ParsedVolume::parse(readAll(m_archive), true);
        QVERIFY(!archive.ok);
        QVERIFY(archive.ending.isEmpty());
    }
    // Even a cancelled run ends with a 100 report, reports no error and leaves ErrorCode at 0.
    QCOMPARE(recorder.progress.last().second, 100);
    QCOMPARE(engine.ProcessedBytes(), 16384);
    QVERIFY(recorder.errors.isEmpty());
    QCOMPARE(engine.ErrorCode(), 0);
}

// Each row gives a situation and the single error code it must report: 4 for the archive's folder,
// 1 for a source read, 7 for the temporary list.
void TestBackupFile::backupErrors_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("code");
    QTest::newRow("archive folder missing") << "archive" << 4;
    QTest::newRow("source unreadable") << "source" << 1;
    QTest::newRow("no temporary folder for the list") << "temp" << 7;
}

void TestBackupFile::backupErrors()
{
    QFETCH(QString, situation);
    QFETCH(int, code);
    writeFile(m_source + "/a.db", "data");
    QStringList patterns { m_source + "/*.*" };
    QString archive = m_archive;
    // Saved so TMPDIR can be put back before any check, whatever the outcome.
    const QByteArray tmp = qgetenv("TMPDIR");
    if (situation == "archive")
        archive = m_source + "/missing/x.bck";
    if (situation == "source") {
        // Opens fine, fails on the first read, even for root.
        if (!QFileInfo(QStringLiteral("/proc/self/mem")).exists())
            QSKIP("no /proc/self/mem here");
        patterns = QStringList { QStringLiteral("/proc/self/mem") };
    }
    if (situation == "temp") {
        writeFile(m_archive, "earlier archive");
        // Points temporary files at a folder that does not exist; an archive is already written so
        // the test can check it is kept.
        qputenv("TMPDIR", QFile::encodeName(m_source + "/no-such-folder"));
    }
    TBackupFile engine;
    Recorder recorder(engine);
    const bool ok = engine.Backup(patterns, archive);
    // Restored before the checks, since a failed QVERIFY returns at once and would otherwise leave
    // TMPDIR changed for later tests.
    qputenv("TMPDIR", tmp);
    QVERIFY(!ok);
    // Exactly one error, with the text errorText gives for its code.
    QCOMPARE(recorder.errors, ErrorList({ { code, TBackupFile::errorText(code) } }));
    if (situation == "temp")
        QCOMPARE(readAll(m_archive), QByteArray("earlier archive"));
    // Busy() must be false again after a failed run.
    QVERIFY(!engine.Busy());
}

// A folder named like the first file blocks its restore. The run stops with code 1, and b.db adds
// no second error.
void TestBackupFile::restoreIntoADirectoryOfTheSameNameIsError1()
{
    writeFile(m_source + "/a.db", "data");
    writeFile(m_source + "/b.db", "more");
    TBackupFile engine;
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    QVERIFY(QDir().mkpath(m_target + "/a.db"));
    Recorder recorder(engine);
    QVERIFY(!engine.Restore(m_archive, m_target));
    QCOMPARE(recorder.errors, ErrorList({ { 1, "Cannot read file" } }));
}

// Two bytes are not a valid archive. With no OnError set, the error text is shown through the
// prompt with an error icon.
void TestBackupFile::errorWithoutHandlerGoesToThePrompt()
{
    QVERIFY(QDir().mkpath(m_target));
    writeFile(m_archive, "xy");
    ScriptedPrompt prompt;
    TBackupFile engine;
    QVERIFY(!engine.Restore(m_archive, m_target));
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.shown[0].icon, PromptIcon::Error);
    QCOMPARE(prompt.shown[0].text, "Cannot read archive");
}

// No archive exists. Restore returns false without any progress report or prompt, and without
// creating the target folder.
void TestBackupFile::missingArchiveFailsSilently()
{
    ScriptedPrompt prompt;
    TBackupFile engine;
    bool anyEvent = false;
    engine.OnProgress = [&](TBackupFile&, const QString&, int, bool&) { anyEvent = true; };
    QVERIFY(!engine.Restore(m_archive, m_target));
    QVERIFY(!anyEvent);
    QVERIFY(prompt.shown.isEmpty());
    QVERIFY(!QFileInfo::exists(m_target));
}

// Each row runs once with the extended attribute and once with the fallback list of marks.
void TestBackupFile::incrementalTakesOnlyChangedFiles_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::newRow("extended attribute") << false;
    QTest::newRow("fallback list") << true;
}

// archiveflag settings are global, so they are reset at the end of the test. The fallback list is
// kept in the target folder.
void TestBackupFile::incrementalTakesOnlyChangedFiles()
{
    QFETCH(bool, fallback);
    archiveflag::setForceFallback(fallback);
    archiveflag::setFallbackFile(m_target + "/marks.txt");
    writeFile(m_source + "/a.db", "one");
    writeFile(m_source + "/b.db", "two");
    TBackupFile engine;
    engine.setSaveFileID(false);
    engine.setBackupMode(TBackupFile::bmIncremental);
    // SetArchiveFlag must be on for an incremental backup to mark what it took.
    QVERIFY(engine.SetArchiveFlag());

    auto storedCount = [&] { return ParsedVolume::parse(readAll(m_archive), true).count; };
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    QCOMPARE(storedCount(), 2);
    // Nothing changed since the first run, so both files are already marked and none is stored.
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    QCOMPARE(storedCount(), 0);
    // A new content and a new time make b.db count as changed again.
    writeFile(m_source + "/b.db", "changed", fixedDate.addSecs(60));
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    const ParsedVolume archive = ParsedVolume::parse(readAll(m_archive), true);
    QCOMPARE(archive.count, 1);
    QCOMPARE(archive.entries[0].data, QByteArray("changed"));
    // A full backup still takes everything.
    engine.setBackupMode(TBackupFile::bmAll);
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    QCOMPARE(storedCount(), 2);
    archiveflag::setForceFallback(false);
    archiveflag::setFallbackFile({});
}

// TBackupFile::streamName as the archive name makes the engine use the device given to setStream
// instead of a file.
void TestBackupFile::attachedStream()
{
    const QByteArray content = compressible(50000);
    writeFile(m_source + "/a.db", content);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TBackupFile engine;
    engine.setStream(&buffer);
    QVERIFY(engine.Backup({ m_source + "/*.*" }, TBackupFile::streamName));
    // The engine must leave the caller's device open after a backup and after a restore.
    QVERIFY(buffer.isOpen());
    QVERIFY(ParsedVolume::parse(buffer.data(), true).ok);
    // Rewinds to the start, since the backup left the position at the end of what it wrote.
    buffer.seek(0);
    QVERIFY(engine.Restore(TBackupFile::streamName, m_target));
    QVERIFY(buffer.isOpen());
    QCOMPARE(readAll(m_target + "/a.db"), content);
}

// Paths are relative to the source folder; listFiles returns full paths, and the test strips the
// source prefix.
void TestBackupFile::filePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    // "*.*" also matches names with no extension and dot-files, sorted as shown.
    QTest::newRow("every file, with or without extension")
        << "/*.*" << QStringList { "/.hidden", "/NOEXT", "/a.DB", "/b.px" };
    // The mask ignores case, so "*.db" finds a.DB.
    QTest::newRow("mask without regard to case") << "/*.db" << QStringList { "/a.DB" };
    // " /S" recurses, and files of subfolders come before the folder's own, deepest first.
    QTest::newRow("subfolders first") << "/*.db /S" << QStringList { "/src/deep/d.db", "/src/s.db", "/a.DB" };
    // Here "src" is a folder in the path, not the /S switch, and nothing below it is taken.
    QTest::newRow("a folder named src is not the switch") << "/src/*.*" << QStringList { "/src/s.db" };
    QTest::newRow("question mark") << "/?.px" << QStringList { "/b.px" };
}

void TestBackupFile::filePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    for (const char* name : { "a.DB", "b.px", "NOEXT", ".hidden", "src/s.db", "src/deep/d.db" })
        writeFile(m_source + u'/' + QLatin1String(name), "x");
    // Builds the tree for every row, then matches the row's pattern.
    QStringList files = TBackupFile::listFiles(m_source + pattern);
    for (QString& file : files)
        file = file.mid(m_source.size());
    QCOMPARE(files, expected);
}

// Each row plants something at target/a.db, or on the path to it, and says whether the restore
// should succeed.
void TestBackupFile::restoreNeverWritesThroughLinksOrSpecialFiles_data()
{
    QTest::addColumn<QString>("inTarget"); // what waits in the target: link, dangling, folder-link, fifo, hard
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("link to a file") << "link" << int(TBackupFile::rmAll) << false << false;
    // The victim is dated 2001, older than the archive's fixedDate, so rmNewer must decide to
    // restore.
    QTest::newRow("link to an older file, newer only") << "link" << int(TBackupFile::rmNewer) << false << true;
    QTest::newRow("dangling link, no overwrite") << "dangling" << int(TBackupFile::rmNoOverwrite) << false << true;
    QTest::newRow("dangling link") << "dangling" << int(TBackupFile::rmAll) << false << false;
    // With full path the stored path's first folder lies under the target, and here it is a link
    // to outside.
    QTest::newRow("linked folder, full path") << "folder-link" << int(TBackupFile::rmAll) << true << false;
    QTest::newRow("FIFO") << "fifo" << int(TBackupFile::rmAll) << false << false;
    QTest::newRow("hard link is replaced, not written into") << "hard" << int(TBackupFile::rmAll) << false << true;
}

// What another user may have left in a restore's target never makes the restore write elsewhere,
// hang, or into anything but a regular file of its own.
void TestBackupFile::restoreNeverWritesThroughLinksOrSpecialFiles()
{
    // The victim lives in outside/, a sibling of the target; whatever the row, its content and
    // folder listing must be unchanged.
    QFETCH(QString, inTarget);
    QFETCH(int, mode);
    QFETCH(bool, fullPath);
    QFETCH(bool, succeeds);
    writeFile(m_source + "/a.db", "from the archive");
    TBackupFile engine;
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));

    const QString outside = QFileInfo(m_target).absolutePath() + "/outside";
    writeFile(outside + "/victim.txt", "victim", QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    QVERIFY(QDir().mkpath(m_target));
    const QByteArray entry = QFile::encodeName(m_target + "/a.db");
    if (inTarget == "link")
        QVERIFY(QFile::link(outside + "/victim.txt", m_target + "/a.db"));
    if (inTarget == "dangling")
        QVERIFY(QFile::link(outside + "/new.txt", m_target + "/a.db"));
    if (inTarget == "fifo")
        QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
    if (inTarget == "hard")
        QCOMPARE(::link(QFile::encodeName(outside + "/victim.txt").constData(), entry.constData()), 0);
    if (inTarget == "folder-link") // the first folder of the stored path leads out of the target
        QVERIFY(QFile::link(outside, m_target + u'/' + m_source.section(u'/', 1, 1)));

    engine.setRestoreMode(TBackupFile::TRestoreMode(mode));
    engine.setRestoreFullPath(fullPath);
    Recorder recorder(engine);
    QCOMPARE(engine.Restore(m_archive, m_target), succeeds);
    if (!succeeds) {
        // Refusals report code 1, and ErrorDetail names the path under the target that was
        // refused.
        QCOMPARE(recorder.errors, ErrorList({ { 1, "Cannot read file" } }));
        QVERIFY2(engine.ErrorDetail().startsWith(m_target + u'/'), qPrintable(engine.ErrorDetail()));
    }
    QCOMPARE(readAll(outside + "/victim.txt"), QByteArray("victim"));
    QCOMPARE(
        QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList({ "victim.txt" }));
    if (inTarget == "hard")
        QCOMPARE(readAll(m_target + "/a.db"), QByteArray("from the archive"));
    if (inTarget == "fifo")
        QVERIFY(!QFileInfo(m_target + "/a.db").isFile());
}

// Each tag is an archive letter and a volume digit, e.g. "b2" means b's second volume becomes
// x.002.
void TestBackupFile::volumesOfAnotherArchiveOrOutOfOrderFail_data()
{
    QTest::addColumn<bool>("fileList");
    QTest::addColumn<QStringList>("volumes"); // where x.bck, x.002, x.003 come from: "a1" = a's first...
    QTest::newRow("another archive's middle volume") << true << QStringList { "a1", "b2", "a3" };
    QTest::newRow("volumes swapped") << true << QStringList { "a1", "a3", "a2" };
    QTest::newRow("volumes swapped, no file list") << false << QStringList { "a1", "a3", "a2" };
    QTest::newRow("another archive's middle volume, no file list") << false << QStringList { "a1", "b2", "a3" };
}

// The archive a shop restores must be the archive it made: volumes of another archive, or its own in
// the wrong order, fail the restore instead of giving a file that mixes them.
void TestBackupFile::volumesOfAnotherArchiveOrOutOfOrderFail()
{
    // Random data stays raw, so a's 120000 bytes need three volumes of 60000; b's 1200000
    // compressible bytes give at least two.
    QFETCH(bool, fileList);
    QFETCH(QStringList, volumes);
    const QByteArray first = randomBytes(120000, 21);
    writeFile(m_source + "/a/dados.db", first);
    writeFile(m_source + "/b/dados.db", compressible(1200000));
    auto backup = [&](const QString& folder, const QString& archive) {
        TBackupFile engine;
        engine.setSaveFileID(fileList);
        engine.setMaxSize(60000);
        // A no-op disk handler lets the backup continue past each volume without prompting.
        engine.OnNeedDisk = [](TBackupFile&, int, bool&) {};
        return engine.Backup({ m_source + u'/' + folder + "/*.*" }, archive);
    };
    const QString base = QFileInfo(m_archive).absolutePath();
    QVERIFY(backup("a", base + "/a.bck"));
    QVERIFY(backup("b", base + "/b.bck"));
    for (int n = 1; n <= 3; ++n) {
        const QString& from = volumes[n - 1];
        const QString source
            = base + u'/' + from[0] + (from[1] == u'1' ? QStringLiteral(".bck") : QStringLiteral(".00") + from[1]);
        QVERIFY2(QFileInfo::exists(source), qPrintable(source));
        QVERIFY(QFile::copy(source, n == 1 ? m_archive : TBackupFile::volumeName(m_archive, n)));
    }
    QVERIFY(!QFileInfo::exists(base + "/a.004"));

    TBackupFile engine;
    Recorder recorder(engine);
    // Restore fails with a single error. The file is either missing or exactly a's data, never a
    // mix.
    QVERIFY(!engine.Restore(m_archive, m_target));
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(!QFileInfo::exists(m_target + "/dados.db") || readAll(m_target + "/dados.db") == first);
    QList<TBackupEntry> entries;
    // Listing the same set of volumes fails as well.
    QVERIFY(!engine.List(m_archive, nullptr, &entries));
}

void TestBackupFile::backupSkipsLinksUnlessAskedAndSaysSo_data()
{
    QTest::addColumn<bool>("follow");
    QTest::newRow("links skipped") << false;
    QTest::newRow("links followed when asked") << true;
}

// The secret lies outside the source folder; the link and the FIFO sit beside a real file in it.
void TestBackupFile::backupSkipsLinksUnlessAskedAndSaysSo()
{
    QFETCH(bool, follow);
    const QString secret = QFileInfo(m_source).absolutePath() + "/root-only/shadow";
    writeFile(secret, "segredo");
    writeFile(m_source + "/real.db", "real");
    QVERIFY(QFile::link(secret, m_source + "/link.db"));
    // A FIFO would block the backup forever if it were opened for reading.
    QCOMPARE(::mkfifo(QFile::encodeName(m_source + "/pipe.db").constData(), 0600), 0);

    TBackupFile engine;
    engine.setSaveFileID(false);
    engine.setFollowLinks(follow);
    Recorder recorder(engine);
    // Skipping files does not fail the backup.
    QVERIFY(engine.Backup({ m_source + "/*.*" }, m_archive));
    QStringList names;
    QByteArray data;
    for (const auto& entry : ParsedVolume::parse(readAll(m_archive), true).entries) {
        names << QFileInfo(QString::fromUtf8(entry.name)).fileName();
        data += entry.data;
    }
    // The FIFO is skipped in both rows and listed with its reason.
    QStringList skipped { m_source + "/pipe.db: not a regular file" };
    if (follow) {
        // Followed links are stored under the link's own name and ordered by name with the rest.
        QCOMPARE(names, QStringList({ "link.db", "real.db" }));
        QCOMPARE(data, QByteArray("segredoreal"));
    } else {
        QCOMPARE(names, QStringList({ "real.db" }));
        QVERIFY(!data.contains("segredo"));
        // Without following, the link is listed as skipped ahead of the FIFO.
        skipped.prepend(m_source + "/link.db: symbolic link not followed");
    }
    QCOMPARE(engine.SkippedFiles(), skipped);
}

void TestBackupFile::archivesAndRestoredFilesArePrivate()
{
    // With umask 022, a plain new file would be readable by group and others.
    const mode_t previous = ::umask(022);
    writeFile(m_source + "/usuarios.db", randomBytes(70000, 8));
    TBackupFile engine;
    // 70000 random bytes with volumes of 40000 need a second volume, which is checked too.
    engine.setMaxSize(40000);
    engine.OnNeedDisk = [](TBackupFile&, int, bool&) {};
    const bool ok = engine.Backup({ m_source + "/*.*" }, m_archive) && engine.Restore(m_archive, m_target);
    ::umask(previous);
    QVERIFY(ok);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString& file : { m_archive, TBackupFile::volumeName(m_archive, 2), m_target + "/usuarios.db" })
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser), owner);
}

// Runs the tests with a console application and no GUI. The moc include follows because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
