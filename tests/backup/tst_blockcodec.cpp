/*
 * Tests the block codec against zlib as the reference. Whatever each Compressor encoder writes at
 * each level must be readable by both zlib's uncompress and a Decompressor. Sizes per level must
 * stay within an allowance of zlib's at the matching level, and the Decompressor must accept zlib
 * streams at every level while rejecting the broken streams zlib rejects. All work is in blocks of
 * blockSize bytes. The helpers build compressible table-like rows or seeded noise, and run single
 * inflates through zlib or a Decompressor; both report failure as "<error>", so results compare as
 * plain byte arrays.
 */
#include "ArchiveBytes.h"
#include "backup/BlockCodec.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

// Each encoder against zlib, which stays the reference: what one writes the other reads.

using blockcodec::Compressor;
using blockcodec::Decompressor;
using blockcodec::Encoder;
using blockcodec::Level;

Q_DECLARE_METATYPE(blockcodec::Encoder)
Q_DECLARE_METATYPE(blockcodec::Level)

namespace {

// Both the size of an input block and the room given to each output.
constexpr int blockSize = 16384;

// Compressible records with a varying number, cut to exactly size: for i = 1 the record begins
// "0007919|CLIENTE|" because 1 × 7919 % 100000 = 7919.
QByteArray rows(qsizetype size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "000" + QByteArray::number(i * 7919 % 100000) + "|CLIENTE|RUA DAS FLORES, " + QByteArray::number(i)
            + "|EM ABERTO;";
    return bytes.left(size);
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// What zlib's one-call inflate makes of a stream, or "<error>".
QByteArray zlibInflate(const QByteArray& stream)
{
    // The output room is one block, so uncompress fails with Z_BUF_ERROR on a stream that inflates
    // to more than blockSize, which the "more than the room" row relies on.
    QByteArray out(blockSize, Qt::Uninitialized);
    uLongf size = blockSize;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
            uLong(stream.size()))
        != Z_OK)
        return "<error>";
    return out.left(int(size));
}

QByteArray inflateWith(Decompressor& decoder, const QByteArray& stream, int room = blockSize)
{
    QByteArray out(room, Qt::Uninitialized);
    const int produced = decoder.inflate(stream.constData(), int(stream.size()), out.data(), room);
    // A negative count from inflate means the stream was refused.
    return produced < 0 ? QByteArray("<error>") : out.left(produced);
}

}

class TestBlockCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zlibReadsWhatEachEncoderWrites_data();
    void zlibReadsWhatEachEncoderWrites();
    void levelsKeepTheirMeaningInSize_data();
    void levelsKeepTheirMeaningInSize();
    void readsWhatZlibWrites_data();
    void readsWhatZlibWrites();
    void refusesWhatZlibRefuses_data();
    void refusesWhatZlibRefuses();
};

void TestBlockCodec::zlibReadsWhatEachEncoderWrites_data()
{
    QTest::addColumn<Encoder>("encoder");
    QTest::addColumn<Level>("level");
    QTest::addColumn<QByteArray>("data");
    // Stored data at Level::None carries framing overhead, so a full block does not fit in one
    // block's room; noise fits at no level.
    QTest::addColumn<bool>("fits"); // whether a stream of it fits into one block's room
    const QList<QPair<const char*, Encoder>> encoders { { "automatic", Encoder::Automatic }, { "zlib", Encoder::Zlib },
        { "libdeflate", Encoder::Libdeflate }, { "isal", Encoder::Isal } };
    const QList<QPair<const char*, Level>> levels { { "fastest", Level::Fastest }, { "none", Level::None },
        { "default", Level::Default }, { "max", Level::Max } };
    for (const auto& [encoderName, encoder] : encoders) {
        for (const auto& [levelName, level] : levels) {
            const QByteArray tag = QByteArray(encoderName) + ", " + levelName;
            QTest::newRow(tag + ", rows") << encoder << level << rows(blockSize) << (level != Level::None);
            QTest::newRow(tag + ", short") << encoder << level << rows(700) << true;
            QTest::newRow(tag + ", one byte") << encoder << level << QByteArray("x") << true;
            QTest::newRow(tag + ", zeros") << encoder << level << QByteArray(blockSize, '\0') << (level != Level::None);
            QTest::newRow(tag + ", noise") << encoder << level << noise(blockSize, 3) << false;
        }
    }
}

void TestBlockCodec::zlibReadsWhatEachEncoderWrites()
{
    QFETCH(Encoder, encoder);
    QFETCH(Level, level);
    QFETCH(QByteArray, data);
    QFETCH(bool, fits);
    Compressor compressor(level, encoder);
    QVERIFY(compressor.ready());
    QByteArray out(blockSize, Qt::Uninitialized);
    // Twice: a compressor is reused block after block.
    for (int round = 0; round < 2; ++round) {
        const int packed = compressor.compress(data.constData(), int(data.size()), out.data(), blockSize);
        if (!fits) {
            // A compress that does not fit returns 0 instead of a partial stream.
            QCOMPARE(packed, 0);
            continue;
        }
        QVERIFY(packed > 0);
        // Each output must be read back by zlib and by a fresh Decompressor alike.
        QCOMPARE(zlibInflate(out.left(packed)), data);
        Decompressor decoder;
        QCOMPARE(inflateWith(decoder, out.left(packed)), data);
    }
}

void TestBlockCodec::levelsKeepTheirMeaningInSize_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("zlibLevel");
    // For example, if zlib at level 1 totals 100000 bytes, Fastest may total up to 102000; Default
    // and Max may not exceed zlib at all.
    QTest::addColumn<int>("allowance"); // per cent over zlib's size at that level
    QTest::newRow("fastest") << Level::Fastest << 1 << 2;
    QTest::newRow("default") << Level::Default << 6 << 0;
    QTest::newRow("max") << Level::Max << 9 << 0;
}

// Over many blocks of table-like data, text and a little noise.
void TestBlockCodec::levelsKeepTheirMeaningInSize()
{
    QFETCH(Level, level);
    QFETCH(int, zlibLevel);
    QFETCH(int, allowance);
    // 40 × 16384 + 3000 + 5000 + 9000 = 672360 bytes: 41 full blocks and a last block of 616
    // bytes, one of them mixing the tail of the rows with noise and spaces.
    const QByteArray data = rows(40 * blockSize) + noise(3000, 9) + QByteArray(5000, ' ') + rows(9000);
    Compressor compressor(level);
    QByteArray out(blockSize, Qt::Uninitialized);
    qint64 ours = 0, zlibs = 0;
    for (qsizetype at = 0; at < data.size(); at += blockSize) {
        const QByteArray block = data.mid(at, blockSize);
        const int packed = compressor.compress(block.constData(), int(block.size()), out.data(), blockSize);
        QVERIFY(packed > 0);
        QCOMPARE(zlibInflate(out.left(packed)), block);
        const QByteArray reference = ArchiveBuilder::zlibStream(block, zlibLevel);
        ours += packed;
        zlibs += reference.size();
        if (level == Level::Max)
            QVERIFY(packed <= reference.size()); // never worse, block by block
    }
    QVERIFY2(ours * 100 <= zlibs * (100 + allowance), qPrintable(QStringLiteral("%1 / zlib %2").arg(ours).arg(zlibs)));
}

void TestBlockCodec::readsWhatZlibWrites_data()
{
    QTest::addColumn<int>("zlibLevel");
    // Level 0 is included; zlib then writes stored blocks only.
    for (int level = 0; level <= 9; ++level)
        QTest::newRow(qPrintable(QStringLiteral("level %1").arg(level))) << level;
}

void TestBlockCodec::readsWhatZlibWrites()
{
    QFETCH(int, zlibLevel);
    Decompressor decoder;
    QVERIFY(decoder.ready());
    for (const QByteArray& data :
        { rows(blockSize), rows(1), noise(5000, 4) + rows(5000), QByteArray(blockSize, 'a') }) {
        const QByteArray stream = ArchiveBuilder::zlibStream(data, zlibLevel);
        QCOMPARE(inflateWith(decoder, stream), data);
        // zlib stops at the end of the stream and so do we.
        QCOMPARE(inflateWith(decoder, stream + "trailing"), data);
    }
}

void TestBlockCodec::refusesWhatZlibRefuses_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("room");
    const QByteArray good = ArchiveBuilder::zlibStream(rows(3000), 6);
    QByteArray badChecksum = good;
    // Flipping a bit in the last byte breaks the Adler-32 checksum at the end of a zlib stream.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);
    QByteArray badHeader = good;
    // The two header bytes, read as a 16-bit number, must be a multiple of 31; flipping the low
    // bit changes the value by one, so the check fails.
    badHeader[1] = char(badHeader[1] ^ 1);
    QTest::newRow("cut short") << good.left(good.size() - 5) << blockSize;
    QTest::newRow("checksum") << badChecksum << blockSize;
    QTest::newRow("header check bits") << badHeader << blockSize;
    // Dropping the two header bytes leaves raw deflate, which a zlib stream reader must refuse.
    QTest::newRow("raw deflate without header") << good.mid(2) << blockSize;
    // A single byte more than the room makes the output overflow.
    QTest::newRow("more than the room") << ArchiveBuilder::zlibStream(QByteArray(blockSize + 1, 'z'), 6) << blockSize;
    QTest::newRow("empty") << QByteArray() << blockSize;
}

void TestBlockCodec::refusesWhatZlibRefuses()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, room);
    Decompressor decoder;
    QCOMPARE(inflateWith(decoder, stream, room), QByteArray("<error>"));
    // zlibInflate always uses blockSize room, so zlib is compared only when the row uses the same
    // room.
    if (room == blockSize)
        QCOMPARE(zlibInflate(stream), QByteArray("<error>"));
}

QTEST_GUILESS_MAIN(TestBlockCodec)
#include "tst_blockcodec.moc"
