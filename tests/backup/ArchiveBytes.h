/*
 * Builds and reads back the archive layout by hand, without the engine. Every number is a
 * little-endian 32-bit integer, and every text is its length followed by its bytes with no
 * terminator. A volume is a header (title, total, count), then entries of name, date, the
 * four-byte tag and data blocks, then a zero name length or a NEXT:DISK name. A block length above
 * zero is a zlib stream, below zero is that many raw bytes, and zero ends the entry's data.
 * ArchiveBuilder writes this in whatever order its calls come, and ParsedVolume::parse reads it
 * back and checks it.
 */
#pragma once

// Archives assembled and taken apart byte by byte, independently of the engine: what another
// program writing the same layout would produce, and a second reading of what ours produced.

#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

class ArchiveBuilder {
public:
    ArchiveBuilder& int32(qint32 value)
    {
        // Casting to unsigned first keeps the shifts defined for negative values: -3 becomes FD FF
        // FF FF.
        const auto u = static_cast<quint32>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.append(char(u >> shift & 0xFF));
        return *this;
    }
    ArchiveBuilder& bytes(const QByteArray& data)
    {
        m_bytes.append(data);
        return *this;
    }
    // For example "FILE:LIST" is written as 09 00 00 00 followed by its nine bytes.
    ArchiveBuilder& text(const QByteArray& value) { return int32(qint32(value.size())).bytes(value); }
    ArchiveBuilder& header(const QByteArray& title, qint32 total, qint32 count)
    {
        return text(title).int32(total).int32(count);
    }
    // The size is given so the NUL is kept as the fourth byte.
    ArchiveBuilder& tag() { return bytes(QByteArray("EC2\0", 4)); }
    ArchiveBuilder& entry(const QByteArray& name, quint32 date) { return text(name).int32(qint32(date)).tag(); }
    // One zlib stream made by plain compress2 (window bits 15, memory level 8, default strategy).
    ArchiveBuilder& zblock(const QByteArray& data, int level = Z_DEFAULT_COMPRESSION)
    {
        const QByteArray packed = zlibStream(data, level);
        return int32(qint32(packed.size())).bytes(packed);
    }
    // A negative length marks stored bytes: five raw bytes go out as length -5, then the bytes.
    ArchiveBuilder& rawBlock(const QByteArray& data) { return int32(-qint32(data.size())).bytes(data); }
    // Both write zero; after blocks it ends the entry, and in place of a name it ends the archive.
    ArchiveBuilder& endOfData() { return int32(0); }
    ArchiveBuilder& endOfArchive() { return int32(0); }
    ArchiveBuilder& nextDisk(int volume)
    {
        // Volume 2 gives "NEXT:DISK002"; numbers of four digits or more are kept whole, not cut.
        return text(QByteArray("NEXT:DISK") + QByteArray::number(volume).rightJustified(3, '0'));
    }
    const QByteArray& data() const { return m_bytes; }

    static QByteArray zlibStream(const QByteArray& data, int level)
    {
        // compressBound is the worst case, and compress2 lowers size to the real length before the
        // resize. On failure the result is empty, and zblock then writes length 0, which reads as
        // the end of the data.
        uLongf size = compressBound(uLong(data.size()));
        QByteArray out(int(size), Qt::Uninitialized);
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                uLong(data.size()), level)
            != Z_OK)
            return {};
        out.resize(int(size));
        return out;
    }

private:
    QByteArray m_bytes;
};

// One volume taken apart. A continuation volume's leading blocks show up as an entry named "".
struct ParsedVolume {
    struct Entry {
        QByteArray name;
        quint32 date = 0;
        // Negative for raw blocks, as in the archive.
        QList<qint32> blocks; // the length of each block as stored
        QByteArray data; // decoded
    };
    bool ok = false;
    QByteArray title;
    qint32 total = 0;
    qint32 count = 0;
    QList<Entry> entries;
    QByteArray ending; // "END" or the volume marker

    // withHeader false reads a continuation volume, which starts straight with the blocks of the
    // entry split from the last volume.
    static ParsedVolume parse(const QByteArray& bytes, bool withHeader)
    {
        ParsedVolume v;
        qsizetype pos = 0;
        // Fails without moving pos when fewer than four bytes remain.
        auto int32 = [&](qint32& value) {
            if (pos + 4 > bytes.size())
                return false;
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + pos);
            value = qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
            pos += 4;
            return true;
        };
        auto take = [&](qint32 n, QByteArray& out) {
            // Refuses a negative count as well as one running past the end.
            if (n < 0 || pos + n > bytes.size())
                return false;
            out = bytes.mid(pos, n);
            pos += n;
            return true;
        };
        auto blocks = [&](Entry& e) {
            QByteArray tag;
            if (!take(4, tag) || tag != QByteArray("EC2\0", 4))
                return false;
            for (;;) {
                qint32 length = 0;
                if (!int32(length))
                    return false;
                if (length == 0)
                    return true;
                e.blocks.append(length);
                QByteArray chunk;
                if (!take(length > 0 ? length : -length, chunk))
                    return false;
                if (length < 0) {
                    e.data += chunk;
                } else {
                    // Each zlib block may decode to at most 16384 bytes; a larger one makes
                    // uncompress fail, and so the parse fails.
                    QByteArray out(16384, Qt::Uninitialized);
                    uLongf size = 16384;
                    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                            reinterpret_cast<const Bytef*>(chunk.constData()), uLong(chunk.size()))
                        != Z_OK)
                        return false;
                    e.data += out.left(int(size));
                }
            }
        };
        if (withHeader) {
            qint32 titleLength = 0;
            if (!int32(titleLength) || !take(titleLength, v.title) || !int32(v.total) || !int32(v.count))
                return v;
        } else {
            // These leading blocks belong to no name, so they are kept as an entry named "".
            Entry e;
            if (!blocks(e))
                return v;
            v.entries.append(e);
        }
        for (;;) {
            qint32 nameLength = 0;
            if (!int32(nameLength))
                return v;
            // A zero name length is the end of the archive.
            if (nameLength == 0) {
                v.ending = "END";
                break;
            }
            QByteArray name;
            if (!take(nameLength, name))
                return v;
            // Any name starting NEXT:DISK ends the volume and is kept whole as the ending.
            if (name.startsWith("NEXT:DISK")) {
                v.ending = name;
                break;
            }
            Entry e;
            e.name = name;
            qint32 date = 0;
            if (!int32(date) || !blocks(e))
                return v;
            e.date = quint32(date);
            v.entries.append(e);
        }
        // ok only when every byte was used: trailing bytes fail. Early returns keep ok false but
        // keep the entries read so far.
        v.ok = pos == bytes.size();
        return v;
    }
};
