#pragma once

#include "data/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QTime>
#include <QVariant>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

// Writes small Paradox tables as the earlier edition kept them: text in the table's code page
// (Windows-1252 unless told otherwise), dates as Paradox day numbers, memos and pictures in the
// memo file (.MB) beside the table — short ones sharing a block, long ones in blocks of their own,
// the shortest inside the record — and, when asked, a table password.
namespace paradox_fixture {

struct Field {
    QString name;
    int type; // pxfAlpha, pxfLong, pxfDate, pxfMemoBLOb …
    int length; // bytes in the record
};

// The client table with the widths of the current one; nameWidth can be made wider than the
// destination allows, to make a record the destination refuses.
inline QList<Field> clientFields(int nameWidth = 50)
{
    return { { "Chave", pxfAutoInc, 4 }, { "Data", pxfDate, 4 }, { "Codigo", pxfLong, 4 },
        { "Nome", pxfAlpha, nameWidth }, { "CIC", pxfAlpha, 20 }, { "RG", pxfAlpha, 20 }, { "Fone", pxfAlpha, 20 },
        { "Endereco", pxfAlpha, 60 }, { "Email", pxfAlpha, 60 }, { "Obs", pxfMemoBLOb, 11 },
        { "Apelido", pxfAlpha, 20 }, { "UF", pxfAlpha, 2 }, { "Cidade", pxfAlpha, 40 }, { "CEP", pxfAlpha, 9 },
        { "CARRO", pxfAlpha, 30 }, { "MODELO", pxfAlpha, 30 }, { "ANO", pxfAlpha, 30 }, { "PLACA", pxfAlpha, 10 },
        { "FABRICANTE", pxfAlpha, 30 }, { "Msg", pxfMemoBLOb, 240 + 10 }, { "Celular", pxfAlpha, 20 } };
}

// The Paradox fields the earlier edition had for one of our tables, field for field; changes
// replaces some (a wider text, another kind).
inline QList<Field> fieldsOf(const QString& table, const QList<Field>& changes = {})
{
    QList<Field> out;
    for (const schema::Field& f : schema::table(table)->fields) {
        Field p { f.name, pxfAlpha, f.width > 0 ? f.width : 255 };
        switch (f.type) {
        case schema::FieldType::Text:
            break;
        case schema::FieldType::Number:
            p = { f.name, pxfNumber, 8 };
            break;
        case schema::FieldType::Money:
            p = { f.name, pxfCurrency, 8 };
            break;
        case schema::FieldType::Integer:
            p = { f.name, pxfLong, 4 };
            break;
        case schema::FieldType::AutoInc:
            p = { f.name, pxfAutoInc, 4 };
            break;
        case schema::FieldType::Date:
            p = { f.name, pxfDate, 4 };
            break;
        case schema::FieldType::Time:
            p = { f.name, pxfTime, 4 };
            break;
        case schema::FieldType::Memo:
            // One byte of the memo in the record, the rest in the memo file, as most of them were.
            p = { f.name, pxfMemoBLOb, 1 + 10 };
            break;
        case schema::FieldType::Graphic:
            p = { f.name, pxfGraphic, f.width + 10 };
            break;
        }
        for (const Field& c : changes)
            if (c.name.compare(f.name, Qt::CaseInsensitive) == 0)
                p = c;
        out << p;
    }
    return out;
}

// Records by field name; absent names are empty.
using Record = QHash<QString, QVariant>;

struct Options {
    int codePage = 1252;
    QString password; // a table password: the records are enciphered as the old engine did
    int sharedUpTo = 1024; // memos up to this size share a block of the memo file
};

namespace detail {

    constexpr int block = 4096;
    constexpr int firstSharedChunk = 0x15; // after the head and the 64 pointers
    constexpr int sharedChunks = block / 16 - firstSharedChunk;

    // The memo file, built in memory: a head block, then the blocks of the blobs.
    struct MemoFile {
        QByteArray bytes = QByteArray(block, '\0');
        qsizetype shared = -1; // offset of the block being filled with short blobs
        int sharedSlots = 0;
        int sharedUsed = firstSharedChunk;
        quint16 modification = 1;

        // Places a blob and returns the ten bytes the record keeps about it.
        QByteArray add(const QByteArray& data, bool picture, int leader, int sharedUpTo)
        {
            const QByteArray blob = picture ? QByteArray(8, '\0') + data : data;
            const quint32 size = quint32(blob.size());
            QByteArray about(10, '\0');
            qToLittleEndian<quint32>(size, about.data() + 4);
            qToLittleEndian<quint16>(modification, about.data() + 8);
            if (!picture && size <= quint32(leader))
                return about; // the record holds it all
            quint32 place = 0;
            if (int(size) <= sharedUpTo) {
                const int chunks = int((size + 15) / 16);
                if (shared < 0 || sharedSlots == 64 || sharedUsed + chunks > firstSharedChunk + sharedChunks) {
                    shared = bytes.size();
                    bytes.append(QByteArray(block, '\0'));
                    bytes[shared] = char(3);
                    qToLittleEndian<quint16>(1, bytes.data() + shared + 1);
                    sharedSlots = 0;
                    sharedUsed = firstSharedChunk;
                }
                char* pointer = bytes.data() + shared + 12 + sharedSlots * 5;
                pointer[0] = char(sharedUsed);
                pointer[1] = char(chunks);
                qToLittleEndian<quint16>(modification, pointer + 2);
                pointer[4] = char(size - quint32(chunks - 1) * 16);
                std::memcpy(bytes.data() + shared + sharedUsed * 16, blob.constData(), size);
                place = quint32(shared) | quint32(sharedSlots);
                ++sharedSlots;
                sharedUsed += chunks;
            } else {
                const qsizetype at = bytes.size();
                const int blocks = int((9 + size + block - 1) / block);
                bytes.append(QByteArray(qsizetype(blocks) * block, '\0'));
                bytes[at] = char(2);
                qToLittleEndian<quint16>(quint16(blocks), bytes.data() + at + 1);
                qToLittleEndian<quint32>(size, bytes.data() + at + 3);
                qToLittleEndian<quint16>(modification, bytes.data() + at + 7);
                std::memcpy(bytes.data() + at + 9, blob.constData(), size);
                place = quint32(at) | 0xffu;
            }
            qToLittleEndian<quint32>(place, about.data());
            ++modification;
            return about;
        }
    };

    inline QByteArray encoderName(int codePage)
    {
        return codePage == 1252 || codePage <= 0 ? QByteArray("windows-1252")
                                                 : QByteArray("IBM") + QByteArray::number(codePage);
    }

} // namespace detail

inline bool write(const QString& path, const QList<Field>& fields, const QList<Record>& records, QString* error,
    const Options& options = {})
{
    PX_boot();
    QStringEncoder encode(detail::encoderName(options.codePage).constData());
    pxdoc_t* doc = PX_new();
    auto* defs = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * size_t(fields.size())));
    int recordSize = 0;
    bool memos = false;
    for (int i = 0; i < fields.size(); ++i) {
        defs[i].px_fname = strdup(QByteArray(encode(fields[i].name)).constData());
        defs[i].px_ftype = char(fields[i].type);
        defs[i].px_flen = fields[i].length;
        defs[i].px_fdc = 0;
        recordSize += fields[i].length;
        memos = memos || fields[i].type == pxfMemoBLOb || fields[i].type == pxfGraphic;
    }
    // The library keeps the field definitions and frees them with the table.
    if (PX_create_file(doc, defs, int(fields.size()), QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0) {
        *error = QStringLiteral("PX_create_file failed");
        PX_delete(doc);
        return false;
    }
    PX_set_value(doc, "codepage", float(options.codePage));
    if (!options.password.isEmpty())
        PX_set_parameter(doc, "password", options.password.toLatin1().constData());
    detail::MemoFile memoFile;
    bool ok = true;
    QByteArray data(recordSize, '\0');
    for (const Record& r : records) {
        data.fill('\0');
        int offset = 0;
        for (const Field& f : fields) {
            char* at = data.data() + offset;
            offset += f.length;
            const QVariant value = r.value(f.name);
            if (value.isNull())
                continue; // an empty field is all zeros
            switch (f.type) {
            case pxfAlpha: {
                const QByteArray bytes = encode(value.toString());
                std::memcpy(at, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), f.length)));
                break;
            }
            case pxfDate: {
                const QDate d = value.toDate();
                PX_put_data_long(doc, at, f.length, int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
                break;
            }
            case pxfTime:
                PX_put_data_long(doc, at, f.length, value.toTime().msecsSinceStartOfDay());
                break;
            case pxfTimestamp: {
                const QDateTime t = value.toDateTime();
                const QDate d = t.date();
                const double days = double(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425);
                PX_put_data_double(doc, at, f.length, days * 86400000.0 + t.time().msecsSinceStartOfDay());
                break;
            }
            case pxfShort:
                PX_put_data_short(doc, at, f.length, short(value.toInt()));
                break;
            case pxfLong:
            case pxfAutoInc:
                PX_put_data_long(doc, at, f.length, int(value.toLongLong()));
                break;
            case pxfNumber:
            case pxfCurrency:
                PX_put_data_double(doc, at, f.length, value.toDouble());
                break;
            case pxfLogical:
                PX_put_data_byte(doc, at, f.length, value.toBool() ? 1 : 0);
                break;
            case pxfMemoBLOb:
            case pxfGraphic: {
                const bool picture = f.type == pxfGraphic;
                const QByteArray bytes = picture ? value.toByteArray() : QByteArray(encode(value.toString()));
                const int leader = f.length - 10;
                std::memcpy(at, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), leader)));
                const QByteArray about = memoFile.add(bytes, picture, leader, options.sharedUpTo);
                std::memcpy(at + leader, about.constData(), 10);
                break;
            }
            default:
                *error = QStringLiteral("field type %1 is not written by the fixture").arg(f.type);
                ok = false;
            }
        }
        if (ok && PX_put_record(doc, data.data()) < 0) {
            *error = QStringLiteral("PX_put_record failed");
            ok = false;
        }
    }
    PX_close(doc);
    PX_delete(doc);
    if (ok && memos) {
        QString blobPath = path;
        blobPath.replace(
            path.size() - 2, 2, path.endsWith(QLatin1String("db")) ? QStringLiteral("mb") : QStringLiteral("MB"));
        QFile mb(blobPath);
        if (!mb.open(QIODevice::WriteOnly | QIODevice::Truncate) || mb.write(memoFile.bytes) != memoFile.bytes.size()) {
            *error = QStringLiteral("cannot write %1").arg(blobPath);
            ok = false;
        }
    }
    return ok;
}

} // namespace paradox_fixture
