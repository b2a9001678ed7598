/*
 * Checks that TBackupFile restores and lists archives assembled byte by byte through
 * ArchiveBuilder, and that archives it writes parse back with ParsedVolume and decode with zlib
 * alone. init() gives every test row its own emptied folder under one temporary directory, and
 * each test writes its inputs and outputs there. The generators pattern, textRows and noise are
 * deterministic, so expected contents are rebuilt rather than stored. The tests cover DOS date
 * packing, the rules for where a stored name may be restored, and damaged or self-contradicting
 * archives that must fail with a single error. They also cover fixtures from the single-thread
 * engine, identical output for any worker count, and the digest entry that ties a split archive's
 * volumes together.
 */
#include "ArchiveBytes.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "backup/BackupFile.h"
#include "backup/DosDate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// Archives built here byte by byte with plain zlib calls, as another program writing the same layout would: what a
// shop's archives from another program look like, and what ours must look like to it.

namespace {

using testfiles::readAll;
using testfiles::writeBytes;

using ErrorList = QList<QPair<int, QString>>;

// Appends rows "registro N|", where N is i times a fixed multiplier modulo 1000, until there are
// at least size bytes. It then cuts with left(), so the result is exactly size bytes even when
// that ends mid-row. The text repeats enough for zlib to shrink it well.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "registro " + QByteArray::number(i * 7919 % 1000) + '|';
    return bytes.left(size);
}

// The contents of the archives in archives/, which the engine wrote with zlib on one thread before
// blocks were shared out to workers and other encoders: a table in text rows, a photo-like noise
// file and an empty file, from /tmp/loja/dados.
QByteArray textRows(qsizetype size)
{
    QByteArray bytes;
    // Uses the same appending loop as pattern(), with semicolon-separated rows ending in CR LF.
    // The client number cycles below 1000 and the street number is i itself, and the result is
    // truncated to size. The tests rebuild the fixtures' and the writer's inputs from it, byte for
    // byte.
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "CLIENTE " + QByteArray::number(i * 37 % 1000) + ";RUA DAS FLORES, " + QByteArray::number(i)
            + ";SAO PAULO\r\n";
    return bytes.left(size);
}

// Fills size bytes from a 64-bit shift-and-XOR state: each byte takes three steps and then bits 24
// to 31 of the state. The same starting state always yields the same bytes, and the output hardly
// compresses.
QByteArray noise(qsizetype size, quint64 state)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b = char(state >> 24);
    }
    return bytes;
}

// Every volume of an archive taken apart with zlib alone, the pieces of split files joined: each
// stored name with the bytes it decodes to, in archive order.
QList<QPair<QByteArray, QByteArray>> decodeWithZlib(const QString& archive, bool* ok)
{
    // Parses volume 1 with its header, and each later volume, named by TBackupFile::volumeName,
    // without one. The first entry of a later volume carries on the file the previous volume was
    // cut in, so its data is appended to the last file instead of starting a new one.
    QList<QPair<QByteArray, QByteArray>> files;
    *ok = false;
    for (int volume = 1;; ++volume) {
        const QString name = volume == 1 ? archive : TBackupFile::volumeName(archive, volume);
        const ParsedVolume parsed = ParsedVolume::parse(readAll(name), volume == 1);
        if (!parsed.ok)
            return files;
        for (const ParsedVolume::Entry& entry : parsed.entries) {
            if (volume > 1 && &entry == &parsed.entries.first())
                files.last().second += entry.data;
            else
                files.append({ entry.name, entry.data });
        }
        // Only an "END" ending sets ok, so a caller can tell a fully read chain from one that
        // stopped early.
        if (parsed.ending == "END")
            break;
        // After volume 1 the only accepted continuation is "NEXT:DISK002", the next number padded
        // to three digits. Any other ending, like a volume that fails to parse, returns the files
        // gathered so far with ok still false.
        if (parsed.ending != "NEXT:DISK" + QByteArray::number(volume + 1).rightJustified(3, '0'))
            return files;
    }
    *ok = true;
    return files;
}

// DOS-packed stamps given to the list and the two files of the hand-built archives. The list rows
// quote them as decimal numbers, and restores are checked to put them back as modification times.
const quint32 listDate = dosdate::pack(QDateTime(QDate(2019, 6, 3), QTime(18, 0, 0)));
const quint32 clientesDate = dosdate::pack(QDateTime(QDate(2019, 6, 3), QTime(17, 42, 10)));
const quint32 configDate = dosdate::pack(QDateTime(QDate(2018, 1, 31), QTime(8, 5, 2)));

}

// Qt Test fixture: every private slot runs as a test, and each slot ending in _data supplies the
// rows that its namesake reads through QFETCH.
class TestBackupFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void restoresAnArchiveBuiltFromTheLayout();
    void writerOutputMatchesTheLayout_data();
    void writerOutputMatchesTheLayout();
    void dosDates_data();
    void dosDates();
    void restoreTargets_data();
    void restoreTargets();
    void damagedArchives_data();
    void damagedArchives();
    void withoutTargetFolderOnlyAbsolutePaths();
    void archivesThatDoNotAddUp_data();
    void archivesThatDoNotAddUp();
    void archivesOfTheOneCoreZlibEngineRestore_data();
    void archivesOfTheOneCoreZlibEngineRestore();
    void archivesWrittenNowReadWithZlibAlone_data();
    void archivesWrittenNowReadWithZlibAlone();
    void tieEntryIsAnOrdinaryFileWithTheDigestOfWhatPrecedesIt();

private:
    // Parent of every test folder for the whole run; its directory goes away with the object.
    QTemporaryDir m_dir;
    // Folder of the running row, set by init() and prefixed to every path a test writes.
    QString m_base;
};

// Runs before each row. The folder is named after the function and the data tag, with spaces made
// underscores, e.g. "damagedArchives-header_too_short", and it is emptied and recreated so no row
// sees another's files.
void TestBackupFormat::init()
{
    m_base = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'-'
        + QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : "").replace(u' ', u'_'));
    QDir(m_base).removeRecursively();
    QVERIFY(QDir().mkpath(m_base));
}

void TestBackupFormat::restoresAnArchiveBuiltFromTheLayout()
{
    // part1 fills exactly one 16384-byte block and part2 is a 10-byte continuation. clientes.db is
    // therefore 16394 bytes, the size quoted by its list row and counted in the header total.
    const QByteArray part1 = pattern(16384);
    const QByteArray part2 = "0123456789";
    // Each list row holds the stored name, a tab, the packed date, '=', the size and CR LF. The
    // second name holds two Latin-1 accented bytes, which the restore must turn into ç and ã.
    const QByteArray list = "c:\\dados\\clientes.db\t" + QByteArray::number(clientesDate) + "=16394\r\n"
        + "c:\\dados\\configura\xe7\xe3o.db\t" + QByteArray::number(configDate) + "=3\r\n";
    // Two volumes, the second file split across them.
    ArchiveBuilder first;
    // The header total counts the list's bytes as well as both files' (16394 + 3 + list size),
    // while the file count of 2 leaves the list out. zblock's second argument is the zlib level
    // used for that block.
    first.header("Back-up", qint32(16394 + 3 + list.size()), 2)
        .entry("FILE:LIST", listDate)
        .zblock(list, 1)
        .endOfData()
        .entry("c:\\dados\\clientes.db", clientesDate)
        .zblock(part1, 6)
        .endOfData()
        .nextDisk(2);
    ArchiveBuilder second;
    // Volume 2 opens with a tag and no name. Its raw block holds the last 10 bytes of clientes.db,
    // after which configuração.db starts whole.
    second.tag()
        .rawBlock(part2)
        .endOfData()
        .entry("c:\\dados\\configura\xe7\xe3o.db", configDate)
        .zblock("abc", 9)
        .endOfData()
        .endOfArchive();
    const QString archive = m_base + "/arq.bck";
    writeBytes(archive, first.data());
    writeBytes(m_base + "/arq.002", second.data());

    TBackupFile engine;
    QList<int> disks;
    QList<int> errors;
    // The callback records each further volume asked for and leaves the continue flag as it was,
    // so the run goes on.
    engine.OnNeedDisk = [&](TBackupFile&, int volume, bool&) { disks.append(volume); };
    engine.OnError = [&](TBackupFile&, int code, const QString&) { errors.append(code); };
    const QString target = m_base + "/dados";
    QVERIFY(engine.Restore(archive, target));
    // Volume 2 is the only further volume, so it is asked for exactly once.
    QCOMPARE(disks, QList<int>({ 2 }));
    QVERIFY(errors.isEmpty());
    QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), QStringList({ "clientes.db", u"configuração.db"_qs }));
    QCOMPARE(readAll(target + "/clientes.db"), part1 + part2);
    QCOMPARE(readAll(target + u"/configuração.db"_qs), QByteArray("abc"));
    // Modification times come back from the stored DOS values, so they are compared with unpack of
    // the same value.
    QCOMPARE(QFileInfo(target + "/clientes.db").lastModified(), dosdate::unpack(clientesDate));
    QCOMPARE(QFileInfo(target + u"/configuração.db"_qs).lastModified(), dosdate::unpack(configDate));

    // With full path the stored folder is kept under the target with the drive dropped, so
    // c:\dados\clientes.db lands in full/dados.
    engine.setRestoreFullPath(true);
    QVERIFY(engine.Restore(archive, m_base + "/full"));
    QCOMPARE(readAll(m_base + "/full/dados/clientes.db"), part1 + part2);

    TBackupHeader header;
    QList<TBackupEntry> entries;
    // Listing reports the FILE:LIST entry too, so there are three entries for a header count of 2.
    // clientes.db reports its whole 16394 bytes across both volumes, and configuração.db reports
    // volume 2, where it starts.
    QVERIFY(engine.List(archive, &header, &entries));
    QCOMPARE(header.title, "Back-up");
    QCOMPARE(header.fileCount, 2);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[1].name, "c:\\dados\\clientes.db");
    QCOMPARE(entries[1].size, 16394);
    QCOMPARE(entries[2].name, u"c:\\dados\\configuração.db"_qs);
    QCOMPARE(entries[2].volume, 2);
}

void TestBackupFormat::writerOutputMatchesTheLayout_data()
{
    // Each row pairs an engine level with the zlib level it is measured against: fastest with 1,
    // none with 0, default with zlib's default -1, and max with 9.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("zlibLevel");
    // How much larger than zlib's own streams at that level ours may be, in per cent.
    QTest::addColumn<int>("allowance");
    // Only the fastest level may come out up to 2 per cent larger than zlib; the other levels may
    // not be larger at all.
    QTest::newRow("fastest") << int(TBackupFile::clFastest) << 1 << 2;
    QTest::newRow("none") << int(TBackupFile::clNone) << 0 << 0;
    QTest::newRow("default") << int(TBackupFile::clDefault) << -1 << 0;
    QTest::newRow("max") << int(TBackupFile::clMax) << 9 << 0;
}

// Our encoder is not zlib, so the streams differ from zlib's byte for byte; what must hold is the
// layout around them, that zlib alone decodes them to the file, that a block is kept raw exactly
// where zlib's stream would not fit either, and that the level keeps its meaning in size.
void TestBackupFormat::writerOutputMatchesTheLayout()
{
    QFETCH(int, level);
    QFETCH(int, zlibLevel);
    QFETCH(int, allowance);
    QRandomGenerator random(7);
    QByteArray noise(16384, Qt::Uninitialized);
    for (auto& b : noise)
        b = char(random.bounded(256));
    // 16384 patterned bytes, 16384 of noise and 500 more patterned, 33268 in all. Blocks therefore
    // break at 16384 and 32768, and the middle block is pure noise.
    const QByteArray content = pattern(16384) + noise + pattern(500);
    const QString source = m_base + "/Loja/Produtos.DB";
    writeBytes(source, content);
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 59));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    TBackupFile engine;
    engine.setBackupTitle("Back-up");
    // With this set off, the parsed archive is expected to hold this one file's entry and nothing
    // else, as the count and entry checks below require.
    engine.setSaveFileID(false);
    engine.setCompressionLevel(TBackupFile::TCompressionLevel(level));
    QVERIFY(engine.Backup({ m_base + "/Loja/*.*" }, m_base + "/out.bck"));

    const ParsedVolume archive = ParsedVolume::parse(readAll(m_base + "/out.bck"), true);
    QVERIFY(archive.ok);
    QCOMPARE(archive.title, "Back-up");
    QCOMPARE(archive.total, content.size());
    QCOMPARE(archive.count, 1);
    QCOMPARE(archive.ending, "END");
    QCOMPARE(archive.entries.size(), 1);
    // The stored name is the source path with native separators, as Latin-1 bytes.
    QCOMPARE(archive.entries[0].name, QDir::toNativeSeparators(source).toLatin1());
    QCOMPARE(archive.entries[0].date, dosdate::pack(when));
    QCOMPARE(archive.entries[0].data, content);

    // Cuts the content at the same 16384-byte boundaries that the engine's block lengths are
    // compared against, one piece per block.
    const QList<QByteArray> pieces { content.left(16384), content.mid(16384, 16384), content.mid(32768) };
    QCOMPARE(archive.entries[0].blocks.size(), pieces.size());
    qint64 ours = 0, zlibs = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray packed = ArchiveBuilder::zlibStream(pieces[i], zlibLevel);
        const qint32 length = archive.entries[0].blocks[i];
        // A positive length is the size of a compressed stream, and a negative one marks a raw
        // block of that many bytes. Where zlib's own stream at the paired level exceeds 16384, the
        // block must be raw, e.g. -16384. Otherwise ours must be compressed and counts towards the
        // size check.
        if (packed.size() > 16384) {
            QCOMPARE(length, -qint32(pieces[i].size()));
        } else {
            QVERIFY2(length > 0, qPrintable(QStringLiteral("block %1 is raw").arg(i)));
            ours += length;
            zlibs += packed.size();
        }
    }
    // The size check uses whole per cents: with allowance 2 and zlib blocks totalling 1000 bytes,
    // ours may reach 1020.
    QVERIFY2(
        ours * 100 <= zlibs * (100 + allowance), qPrintable(QStringLiteral("%1 bytes, zlib %2").arg(ours).arg(zlibs)));
}

void TestBackupFormat::dosDates_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QDateTime>("unpacked");
    // The date goes in the high 16 bits as (year-1980)<<9 | month<<5 | day, and the time in the
    // low 16 as hour<<11 | minute<<5 | seconds/2. For 10:30:45 the seconds field is 22, which
    // unpacks as 44.
    const QDateTime a(QDate(2024, 3, 15), QTime(10, 30, 45));
    QTest::newRow("odd seconds round down")
        << a << quint32((44u << 9 | 3u << 5 | 15u) << 16 | (10u << 11 | 30u << 5 | 22u))
        << QDateTime(QDate(2024, 3, 15), QTime(10, 30, 44));
    const QDateTime epoch(QDate(1980, 1, 1), QTime(0, 0));
    // 1980-01-01 is year 0, month 1, day 1, so the date half is 1<<5 | 1 = 0x21, giving
    // 0x00210000. Earlier times clamp to this value.
    QTest::newRow("first DOS day") << epoch << quint32(0x00210000) << epoch;
    QTest::newRow("before 1980 clamps") << QDateTime(QDate(1970, 5, 5), QTime(1, 2, 3)) << quint32(0x00210000) << epoch;
    const QDateTime late(QDate(2099, 12, 31), QTime(23, 59, 58));
    // 2099 is 119 years after 1980, which sets the top bit of the 32-bit value. 58 seconds is
    // stored as 29 and comes back exact.
    QTest::newRow("high bit set") << late << quint32((119u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u))
                                  << late;
}

void TestBackupFormat::dosDates()
{
    QFETCH(QDateTime, when);
    QFETCH(quint32, packed);
    QFETCH(QDateTime, unpacked);
    QCOMPARE(dosdate::pack(when), packed);
    QCOMPARE(dosdate::unpack(packed), unpacked);
    // Zero has month 0, which names no date, so unpacking it yields an invalid QDateTime.
    QVERIFY(!dosdate::unpack(0).isValid()); // month 0
}

void TestBackupFormat::restoreTargets_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<QString>("expected"); // empty: refused
    // Without full path only the file part is kept. With it, the drive, the root or the UNC prefix
    // is dropped and the rest kept under the folder, so \\srv\share\a.db becomes
    // /t/srv/share/a.db.
    QTest::newRow("file part") << "c:\\dados\\clientes.db"
                               << "/t" << false << "/t/clientes.db";
    QTest::newRow("full path drops the drive") << "c:\\dados\\clientes.db"
                                               << "/t/" << true << "/t/dados/clientes.db";
    QTest::newRow("full path drops the root") << "/home/loja/a.db"
                                              << "/t" << true << "/t/home/loja/a.db";
    QTest::newRow("UNC path") << "\\\\srv\\share\\a.db"
                              << "/t" << true << "/t/srv/share/a.db";
    // Any ".." refuses the name, even in the folder part that is dropped without full path. A
    // drive letter past the start, a drive-relative name, a name ending in a separator and a
    // control character are refused too.
    QTest::newRow("parent in folder part") << "c:\\dados\\..\\..\\etc\\passwd"
                                           << "/t" << false << "";
    QTest::newRow("parent, full path") << "/a/../../evil"
                                       << "/t" << true << "";
    QTest::newRow("relative parent") << "../evil"
                                     << "/t" << false << "";
    QTest::newRow("file part is parent") << "c:\\dados\\.."
                                         << "/t" << false << "";
    QTest::newRow("drive inside the path") << "c:\\dados\\d:\\x.db"
                                           << "/t" << true << "";
    QTest::newRow("drive-relative file") << "c:x.db"
                                         << "/t" << false << "";
    QTest::newRow("no file part") << "c:\\dados\\"
                                  << "/t" << false << "";
    QTest::newRow("control character") << "c:\\da\x01.db"
                                       << "/t" << false << "";
    // With no folder only an absolute path is accepted, and it comes back normalised with the
    // doubled slash and the "." removed. A drive path or a relative path is refused.
    QTest::newRow("absolute, no folder") << "/home//loja/./a.db"
                                         << "" << false << "/home/loja/a.db";
    QTest::newRow("drive path, no folder") << "c:\\dados\\a.db"
                                           << "" << false << "";
    QTest::newRow("relative, no folder") << "dados/a.db"
                                         << "" << false << "";
}

void TestBackupFormat::restoreTargets()
{
    QFETCH(QString, stored);
    QFETCH(QString, folder);
    QFETCH(bool, fullPath);
    QFETCH(QString, expected);
    QCOMPARE(TBackupFile::restoreTarget(stored, folder, fullPath), expected);
}

void TestBackupFormat::damagedArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("firstRestored");

    const QByteArray good = pattern(3000);
    // Every damaged row built on start() opens with a valid header claiming 6000 bytes in 2 files,
    // followed by first.db's 3000 bytes, complete. firstRestored says whether that file must
    // survive the damage that follows.
    auto start = [&] {
        ArchiveBuilder b;
        b.header("Back-up", 6000, 2).entry("c:\\d\\first.db", clientesDate).zblock(good).endOfData();
        return b;
    };
    // The third column is the one error code the engine must report. Rows that fail before any
    // file is finished expect nothing restored.
    QTest::newRow("header too short") << QByteArray("\x01\x00", 2) << false << 3 << false;
    QTest::newRow("negative title length")
        << ArchiveBuilder().int32(-1).int32(0).int32(0).data() << false << 3 << false;
    // The same malformed bytes appear where a tag is expected, once after the list and once after
    // a restored file, and the two positions expect different codes.
    QTest::newRow("bad tag while skipping the list")
        << ArchiveBuilder().header("", 0, 0).text("FILE:LIST").int32(0).bytes("EC1\0").endOfData().data() << false << 5
        << false;
    QTest::newRow("bad tag while writing")
        << start().text("c:\\d\\b.db").int32(0).bytes("EC1\0").endOfData().endOfArchive().data() << false << 1 << true;
    // A name that climbs out through ".." is refused after first.db has been written; with full
    // path first.db lands under d.
    QTest::newRow("parent folder in a name")
        << start().entry("c:\\d\\..\\..\\evil.db", 0).zblock("evil").endOfData().endOfArchive().data() << false << 5
        << true;
    QTest::newRow("parent folder, full path")
        << start().entry("c:\\..\\..\\..\\evil.db", 0).zblock("evil").endOfData().endOfArchive().data() << true << 5
        << true;
    // The archive stops after the first file, with neither an end marker nor a volume marker.
    QTest::newRow("truncated after a file") << start().data() << false << 5 << true;
    // A name length of 0x7fffffff is refused with code 5, and first.db stays.
    QTest::newRow("absurd name length") << start().int32(0x7fffffff).data() << false << 5 << true;
    QTest::newRow("damaged stream") << start().entry("c:\\d\\b.db", 0).int32(6).bytes("\x78\x9c garb").data() << false
                                    << 6 << true;
    // 20000 patterned bytes compressed as one block inflate past the 16384 that a block may hold.
    // The next row's raw length of -16385 is one byte over that limit.
    QTest::newRow("stream inflating past a block")
        << start().entry("c:\\d\\b.db", 0).zblock(pattern(20000)).endOfData().endOfArchive().data() << false << 6
        << true;
    QTest::newRow("raw block longer than a block")
        << start().entry("c:\\d\\b.db", 0).int32(-16385).bytes(QByteArray(16385, 'x')).data() << false << 1 << true;
    // The marker right after the first file's data says that file goes on in another volume: it is
    // not complete, so it does not appear.
    QTest::newRow("volume marker without digits") << start().text("NEXT:DISKabc").data() << false << 5 << false;
}

void TestBackupFormat::damagedArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, fullPath);
    QFETCH(int, code);
    QFETCH(bool, firstRestored);
    const QString file = m_base + "/x.bck";
    writeBytes(file, archive);
    const QString target = m_base + "/target";

    TBackupFile engine;
    engine.setRestoreFullPath(fullPath);
    ErrorList errors;
    engine.OnError = [&](TBackupFile&, int c, const QString& text) { errors.append({ c, text }); };
    // Any request for a further volume is turned down, so a volume marker ends the run.
    engine.OnNeedDisk = [](TBackupFile&, int, bool& continueRun) { continueRun = false; };
    QVERIFY(!engine.Restore(file, target));
    // Exactly one error is expected, carrying the engine's own text for that code, and the engine
    // is no longer busy afterwards.
    QCOMPARE(errors, ErrorList({ { code, TBackupFile::errorText(code) } }));
    QVERIFY(!engine.Busy());
    // Nothing lands beside the target folder, and what came before the damage stays.
    QStringList besides = QDir(m_base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    besides.removeAll("target");
    QCOMPARE(besides, QStringList({ "x.bck" }));
    QCOMPARE(QFileInfo::exists(target + (fullPath ? "/d/first.db" : "/first.db")), firstRestored);
    if (firstRestored)
        QCOMPARE(readAll(target + (fullPath ? "/d/first.db" : "/first.db")), pattern(3000));
}

void TestBackupFormat::withoutTargetFolderOnlyAbsolutePaths()
{
    const QString place = m_base + "/elsewhere/a.db";
    ArchiveBuilder b;
    b.header("", 3, 1).entry(place.toLatin1(), clientesDate).zblock("abc").endOfData().endOfArchive();
    writeBytes(m_base + "/x.bck", b.data());
    TBackupFile engine;
    engine.OnError = [](TBackupFile&, int, const QString&) {};
    // With an empty target, the stored absolute path itself is where the file is written.
    QVERIFY(engine.Restore(m_base + "/x.bck", QString()));
    QCOMPARE(readAll(place), QByteArray("abc"));

    ArchiveBuilder relative;
    relative.header("", 3, 1).entry("rel/a.db", clientesDate).zblock("abc").endOfData().endOfArchive();
    writeBytes(m_base + "/y.bck", relative.data());
    // A relative name has no folder to resolve against, so it is refused with code 5, and nothing
    // is created under the current directory.
    QVERIFY(!engine.Restore(m_base + "/y.bck", QString()));
    QCOMPARE(engine.ErrorCode(), 5);
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("rel")));
}

void TestBackupFormat::archivesThatDoNotAddUp_data()
{
    // An empty entry in this list is not written, which leaves a gap in the volume numbers.
    QTest::addColumn<QList<QByteArray>>("volumes"); // x.bck, x.002, ...
    QTest::addColumn<QString>("detail"); // part of the error's detail

    const QByteArray block = pattern(16384);
    // Builds file-list rows for the given name and size pairs, all dated clientesDate.
    auto listed = [](const QList<QPair<QByteArray, qint64>>& files) {
        QByteArray text;
        for (const auto& [name, size] : files)
            text += name + '\t' + QByteArray::number(clientesDate) + '=' + QByteArray::number(size) + "\r\n";
        return text;
    };
    // Returns a header with the given total and count, followed by a.db's first 16384-byte block
    // with its data left open.
    auto start = [&](qint32 total, qint32 count) {
        ArchiveBuilder b;
        b.header("Back-up", total, count).entry("c:\\d\\a.db", clientesDate).zblock(block);
        return b;
    };

    // The totals in the volume rows cover every block written, so only the volume numbering is at
    // fault; here volume 2 names 2 again.
    QTest::newRow("a volume names itself as the next")
        << QList<QByteArray> { start(3 * 16384, 1).endOfData().nextDisk(2).data(),
               ArchiveBuilder().tag().zblock(block).endOfData().nextDisk(2).data() }
        << "names volume 2 as the next one after volume 2";
    QTest::newRow("a volume names an earlier one")
        << QList<QByteArray> { start(4 * 16384, 1).endOfData().nextDisk(2).data(),
               ArchiveBuilder().tag().zblock(block).endOfData().nextDisk(3).data(),
               ArchiveBuilder().tag().zblock(block).endOfData().nextDisk(2).data() }
        << "names volume 2 as the next one after volume 3";
    // x.002 is not written, so volume 1's marker pointing to volume 3 skips one.
    QTest::newRow("a volume skips one") << QList<QByteArray> { start(2 * 16384, 1).endOfData().nextDisk(3).data(),
        QByteArray(), ArchiveBuilder().tag().zblock(block).endOfData().endOfArchive().data() }
                                        << "names volume 3 as the next one after volume 1";
    QTest::newRow("more data than the header's total")
        << QList<QByteArray> { start(100, 1).endOfData().endOfArchive().data() }
        << "more data than the archive declares";
    // The header claims 16385 bytes, one more than the 16384 held.
    QTest::newRow("less data than the header's total")
        << QList<QByteArray> { start(16385, 1).endOfData().endOfArchive().data() }
        << "holds 16384 bytes, its header declares 16385";
    // The total of 16384 + 4 matches the data, but the count of 0 is exceeded by both files.
    QTest::newRow("more files than the header counts") << QList<QByteArray> {
        start(16384 + 4, 0).endOfData().entry("c:\\d\\b.db", 0).zblock("abcd").endOfData().endOfArchive().data()
    } << "more files than the header declares (0)";

    const QByteArray list = listed({ { "c:\\d\\a.db", 10 } });
    // The header total is the list size plus the size in the list row, so header and list agree.
    // Only the file's real 16384 bytes differ from its row: 10 here, 20000 in the next row.
    QTest::newRow("a file larger than its list says")
        << QList<QByteArray> { ArchiveBuilder()
                                   .header("Back-up", qint32(list.size() + 10), 1)
                                   .entry("FILE:LIST", listDate)
                                   .zblock(list)
                                   .endOfData()
                                   .entry("c:\\d\\a.db", clientesDate)
                                   .zblock(block)
                                   .endOfData()
                                   .endOfArchive()
                                   .data() }
        << "more data than the archive declares (10 bytes)";
    const QByteArray longer = listed({ { "c:\\d\\a.db", 20000 } });
    QTest::newRow("a file smaller than its list says")
        << QList<QByteArray> { ArchiveBuilder()
                                   .header("Back-up", qint32(longer.size() + 20000), 1)
                                   .entry("FILE:LIST", listDate)
                                   .zblock(longer)
                                   .endOfData()
                                   .entry("c:\\d\\a.db", clientesDate)
                                   .zblock(block)
                                   .endOfData()
                                   .endOfArchive()
                                   .data() }
        << "holds 16384 bytes, the file list declares 20000";
    const QByteArray right = listed({ { "c:\\d\\a.db", 16384 } });
    QTest::newRow("a file the list does not name")
        << QList<QByteArray> { ArchiveBuilder()
                                   .header("Back-up", qint32(right.size() + 16384), 2)
                                   .entry("FILE:LIST", listDate)
                                   .zblock(right)
                                   .endOfData()
                                   .entry("c:\\d\\b.db", clientesDate)
                                   .zblock(block)
                                   .endOfData()
                                   .endOfArchive()
                                   .data() }
        << "not in the archive's file list";
    // The list matches the data, but the header total is one byte more than list plus data.
    QTest::newRow("header and list disagree")
        << QList<QByteArray> { ArchiveBuilder()
                                   .header("Back-up", qint32(right.size() + 16384 + 1), 1)
                                   .entry("FILE:LIST", listDate)
                                   .zblock(right)
                                   .endOfData()
                                   .entry("c:\\d\\a.db", clientesDate)
                                   .zblock(block)
                                   .endOfData()
                                   .endOfArchive()
                                   .data() }
        << "the file list";
}

// An archive whose volumes, header and file list do not agree with its data is refused, by list and
// restore alike, and none of its files appears: output never goes beyond what the archive declares.
void TestBackupFormat::archivesThatDoNotAddUp()
{
    QFETCH(QList<QByteArray>, volumes);
    QFETCH(QString, detail);
    const QString archive = m_base + "/x.bck";
    for (qsizetype n = 0; n < volumes.size(); ++n) {
        if (!volumes[n].isEmpty())
            writeBytes(n == 0 ? archive : TBackupFile::volumeName(archive, int(n + 1)), volumes[n]);
    }
    const QString target = m_base + "/target";
    // Listing and restoring, each with a fresh engine, must both fail with one code 5 error whose
    // detail contains the row's text.
    for (const bool listing : { true, false }) {
        TBackupFile engine;
        ErrorList errors;
        int disks = 0;
        engine.OnError = [&](TBackupFile&, int c, const QString& text) { errors.append({ c, text }); };
        // Disk requests may continue up to 10, but fewer than 3 are allowed, so a bad chain must
        // be refused where it is met.
        engine.OnNeedDisk = [&](TBackupFile&, int, bool& continueRun) { continueRun = ++disks < 10; };
        QList<TBackupEntry> entries;
        QVERIFY(!(listing ? engine.List(archive, nullptr, &entries) : engine.Restore(archive, target)));
        QCOMPARE(errors, ErrorList({ { 5, TBackupFile::errorText(5) } }));
        QVERIFY2(engine.ErrorDetail().contains(detail), qPrintable(engine.ErrorDetail()));
        QVERIFY(disks < 3);
    }
    // An absent folder also lists as empty, so this holds whether or not the restore created
    // target.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}


void TestBackupFormat::archivesOfTheOneCoreZlibEngineRestore_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("volumes");
    QTest::newRow("fastest, three volumes, file list")
        << "anterior.bck" << QStringList { "anterior.002", "anterior.003" };
    QTest::newRow("max, one volume") << "anterior-max.bck" << QStringList();
}

void TestBackupFormat::archivesOfTheOneCoreZlibEngineRestore()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, volumes);
    // Later volumes and the archive keep their names when copied, so volumeName finds them beside
    // the first.
    const QStringList names = QStringList(volumes) << archive;
    for (const QString& name : names) {
        const QString fixture = QFINDTESTDATA("archives/" + name);
        QVERIFY2(!fixture.isEmpty(), qPrintable(name));
        QVERIFY(QFile::copy(fixture, m_base + u'/' + name));
    }

    // One and three threads must restore the same files, each further volume being asked for once.
    for (const int threads : { 1, 3 }) {
        TBackupFile engine;
        engine.setThreads(threads);
        QList<int> disks;
        ErrorList errors;
        engine.OnNeedDisk = [&](TBackupFile&, int volume, bool&) { disks.append(volume); };
        engine.OnError = [&](TBackupFile&, int code, const QString& text) { errors.append({ code, text }); };
        const QString target = m_base + QStringLiteral("/restored-%1").arg(threads);
        QVERIFY(engine.Restore(m_base + u'/' + archive, target));
        QVERIFY(errors.isEmpty());
        QCOMPARE(disks.size(), volumes.size());
        QCOMPARE(
            QDir(target).entryList(QDir::Files, QDir::Name), QStringList({ "clientes.db", "foto.jpg", "vazio.txt" }));
        QCOMPARE(readAll(target + "/clientes.db"), textRows(40000));
        // The state must be the one the fixture was written from, or the bytes differ.
        QCOMPARE(readAll(target + "/foto.jpg"), noise(20000, 88172645463325252ull));
        QCOMPARE(readAll(target + "/vazio.txt"), QByteArray());
        QCOMPARE(QFileInfo(target + "/clientes.db").lastModified(), QDateTime(QDate(2025, 11, 3), QTime(18, 20, 6)));
    }
}

void TestBackupFormat::archivesWrittenNowReadWithZlibAlone_data()
{
    QTest::addColumn<int>("level");
    // A maxSize of 0 writes a single file; 60000 splits the archive, and at least three volumes
    // are expected.
    QTest::addColumn<int>("maxSize");
    QTest::newRow("fastest") << int(TBackupFile::clFastest) << 0;
    QTest::newRow("fastest, volumes") << int(TBackupFile::clFastest) << 60000;
    QTest::newRow("none, volumes") << int(TBackupFile::clNone) << 60000;
    QTest::newRow("default") << int(TBackupFile::clDefault) << 0;
    QTest::newRow("max, volumes") << int(TBackupFile::clMax) << 60000;
}

// Whatever the number of workers, the archive is the same bytes, and zlib alone reads it back.
void TestBackupFormat::archivesWrittenNowReadWithZlibAlone()
{
    QFETCH(int, level);
    QFETCH(int, maxSize);
    // Files of many blocks, of one short block and empty, so the workers overtake one another.
    const QList<QPair<QString, QByteArray>> files {
        { "clientes.db", textRows(300000) },
        { "foto.jpg", noise(70000, 99) },
        { "misto.db", textRows(20000) + noise(20000, 5) + QByteArray(30000, '\0') + textRows(7) },
        { "nota.txt", textRows(100) },
        { "vazio.txt", {} },
    };
    for (const auto& [name, data] : files)
        writeBytes(m_base + "/dados/" + name, data);

    QByteArray first;
    for (const int threads : { 1, 2, 5 }) {
        TBackupFile engine;
        engine.setThreads(threads);
        engine.setBackupTitle("Back-up");
        engine.setCompressionLevel(TBackupFile::TCompressionLevel(level));
        engine.setMaxSize(maxSize);
        // The callback changes nothing, so every volume is written without stopping.
        engine.OnNeedDisk = [](TBackupFile&, int, bool&) {};
        const QString archive = m_base + QStringLiteral("/t%1.bck").arg(threads);
        QVERIFY(engine.Backup({ m_base + "/dados/*.*" }, archive));

        bool ok = false;
        const auto decoded = decodeWithZlib(archive, &ok);
        QVERIFY(ok);
        // FILE:LIST decodes first, and the files follow in the order of the table above, one more
        // entry than files.
        QCOMPARE(decoded.size(), files.size() + 1);
        QCOMPARE(decoded[0].first, QByteArray("FILE:LIST"));
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(decoded[i + 1].first, QDir::toNativeSeparators(m_base + "/dados/" + files[i].first).toLatin1());
            QCOMPARE(decoded[i + 1].second, files[i].second);
        }
        if (maxSize > 0)
            QVERIFY(QFile::exists(TBackupFile::volumeName(archive, 3)));

        // Same bytes as with one worker: the list's own date aside, which is when it was written.
        QByteArray all;
        // Volume 1 is read from the archive itself. Later ones are read while volumeName finds
        // them, so the joined bytes cover the whole chain.
        for (int volume = 1; QFile::exists(TBackupFile::volumeName(archive, volume)) || volume == 1; ++volume)
            all += readAll(volume == 1 ? archive : TBackupFile::volumeName(archive, volume));
        // Offset 32 is the list's date: the title length and 7 title bytes, two more header
        // int32s, then the FILE:LIST entry's name length and 9 name bytes.
        const qsizetype listDateAt = 4 + 7 + 4 + 4 + 4 + 9;
        all.replace(listDateAt, 4, QByteArray(4, '\0'));
        if (threads == 1)
            first = all;
        else
            QCOMPARE(all, first);
    }
}

// What ties a split archive's volumes is, to any other reader, one more small file at the end: listed,
// counted, and holding the BLAKE2b-256 of every archive byte before its data (its own name and date
// included), which any implementation of the digest can check.
void TestBackupFormat::tieEntryIsAnOrdinaryFileWithTheDigestOfWhatPrecedesIt()
{
    const QDateTime now(QDate(2024, 3, 15), QTime(23, 30, 0));
    const ScopedClock clock(now);
    // 70000 bytes of noise cannot fit under the 40000 maxSize, so a second volume is written.
    writeBytes(m_base + "/dados/clientes.db", noise(70000, 7));
    writeBytes(m_base + "/dados/nota.txt", textRows(500));
    TBackupFile engine;
    engine.setMaxSize(40000);
    engine.setTieVolumes(true);
    engine.OnNeedDisk = [](TBackupFile&, int, bool&) {};
    const QString archive = m_base + "/t.bck";
    QVERIFY(engine.Backup({ m_base + "/dados/*.*" }, archive));
    QVERIFY(QFile::exists(TBackupFile::volumeName(archive, 2)));

    bool ok = false;
    const auto decoded = decodeWithZlib(archive, &ok);
    QVERIFY(ok);
    // Four entries are expected: FILE:LIST, clientes.db, nota.txt and the tie entry last.
    QCOMPARE(decoded.size(), 4);
    const QByteArray name = QDir::toNativeSeparators(m_base + "/dados/kelvora-volumes.txt").toLatin1();
    QCOMPARE(decoded.last().first, name);
    const quint32 date = dosdate::pack(now);
    // The list's last row names the tie entry with size 78: "blake2b-256:" is 12 characters, the
    // hex digest 64 and CR LF 2. Its date is expected to be pack(now).
    QVERIFY(decoded[0].second.endsWith(name + '\t' + QByteArray::number(date) + "=78\r\n"));

    QByteArray all;
    for (int volume = 1; QFile::exists(TBackupFile::volumeName(archive, volume)) || volume == 1; ++volume)
        all += readAll(volume == 1 ? archive : TBackupFile::volumeName(archive, volume));
    // Rebuilds the tie entry's stored name and date. Their last occurrence in the joined volumes
    // marks where its data starts, and the digest covers every byte up to and including them.
    const QByteArray entryStart = ArchiveBuilder().text(name).int32(qint32(date)).data();
    const qsizetype at = all.lastIndexOf(entryStart);
    QVERIFY(at > 0);
    const QByteArray digest
        = QCryptographicHash::hash(all.left(at + entryStart.size()), QCryptographicHash::Blake2b_256).toHex();
    QCOMPARE(decoded.last().second, "blake2b-256:" + digest + "\r\n");

    // The engine's own restore checks it and leaves it out.
    QVERIFY(engine.Restore(archive, m_base + "/de-volta"));
    QCOMPARE(QDir(m_base + "/de-volta").entryList(QDir::Files), QStringList({ "clientes.db", "nota.txt" }));
}

QTEST_GUILESS_MAIN(TestBackupFormat)
#include "tst_backupformat.moc"
