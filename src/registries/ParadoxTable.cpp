/*
 * Reads a Paradox table one record at a time through the paradox library, turning each field into
 * a QVariant. open() checks the file and its header, picks a text decoder for the header's code
 * page and lays out each field's offset in a record buffer. read() has the library fetch a record
 * into that buffer, and decode() converts each field's bytes by type. Memo and picture fields go
 * through blob(), which reads the .MB file beside the table directly, opening it on first need.
 * Failures leave a message in m_error, filled by the library's error handler or by this code.
 */
#include "registries/ParadoxTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

namespace {

// Error handler given to the library. data is the QString that open() registers, so messages land
// in m_error.
void reportError(pxdoc_t*, int, const char* message, void* data)
{
    auto* error = static_cast<QString*>(data);
    // Only the first message is kept, since it usually names the cause and later ones follow from
    // it.
    if (error->isEmpty())
        *error = QString::fromLocal8Bit(message);
}

// Paradox dates count days from 01/01/0001 as day 1.
constexpr long paradoxDateOffset = 1721425;
// Milliseconds in one day, used to split a timestamp into a day count and a time of day.
constexpr qint64 msPerDay = 86400000;

// Converts a Paradox day number to a QDate by shifting it onto the serial day count that
// PX_SdnToGregorian takes. A day the conversion cannot place gives an invalid QDate, which
// decode() leaves as null.
QDate fromParadoxDay(long days)
{
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + paradoxDateOffset, &y, &m, &d);
    return QDate(y, m, d);
}

// The decoder for a header's code page. Tables written without one hold the Windows bytes the
// earlier edition always wrote.
QStringDecoder decoderFor(int codePage)
{
    // Zero or a negative code page means the header names none.
    if (codePage <= 0)
        return QStringDecoder("windows-1252", QStringDecoder::Flag::Stateless);
    // Candidate names are tried in order and the first one Qt's codecs accept wins. For 1252,
    // "windows-1252" matches at once; other numbers may only match a later pattern.
    for (const char* pattern : { "windows-%1", "IBM%1", "cp%1" }) {
        QStringDecoder d(
            QString::fromLatin1(pattern).arg(codePage).toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (d.isValid())
            return d;
    }
    // An invalid decoder; open() turns this into the "unknown code page" message.
    return {};
}

// A memo file is made of 4 kB blocks; a blob lives in a block of its own (kind 2) or shares one with
// up to 63 others (kind 3), found through a table of five-byte pointers after the block's head.
constexpr qint64 memoBlock = 4096;
constexpr int singleBlob = 2;
constexpr int sharedBlobs = 3;
constexpr int singleHead = 9;
constexpr int pointersAt = 12;
constexpr int pointerSize = 5;
constexpr int sharedSlots = 64;
// A picture carries eight bytes of its own before the image.
constexpr int pictureHead = 8;

} // namespace

// The library needs PX_boot() before any other call. The function-local static makes that happen
// once per process, on the first ParadoxTable built.
ParadoxTable::ParadoxTable()
{
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    Q_UNUSED(booted);
}

ParadoxTable::~ParadoxTable() { close(); }

// An exact match is tried first; only then is the folder listed and compared without case. An
// empty result means no folder or no such file.
QString ParadoxTable::findFile(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    if (dir.exists(fileName))
        return dir.filePath(fileName);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

// Any type without a case here is shown by its number, e.g. "tipo 99".
QString ParadoxTable::typeName(int type)
{
    switch (type) {
    case pxfAlpha:
        return QStringLiteral("alfanumérico");
    case pxfDate:
        return QStringLiteral("data");
    case pxfShort:
        return QStringLiteral("inteiro curto");
    case pxfLong:
        return QStringLiteral("inteiro longo");
    case pxfCurrency:
        return QStringLiteral("monetário");
    case pxfNumber:
        return QStringLiteral("número");
    case pxfLogical:
        return QStringLiteral("lógico");
    case pxfMemoBLOb:
        return QStringLiteral("memorando");
    case pxfBLOb:
        return QStringLiteral("binário");
    case pxfFmtMemoBLOb:
        return QStringLiteral("memorando formatado");
    case pxfOLE:
        return QStringLiteral("OLE");
    case pxfGraphic:
        return QStringLiteral("gráfico");
    case pxfTime:
        return QStringLiteral("hora");
    case pxfTimestamp:
        return QStringLiteral("data e hora");
    case pxfAutoInc:
        return QStringLiteral("autoincremento");
    case pxfBCD:
        return QStringLiteral("BCD");
    case pxfBytes:
        return QStringLiteral("bytes");
    default:
        return QStringLiteral("tipo %1").arg(type);
    }
}

// Any table already open is closed first, so one object can be reused for several files. m_path is
// kept even on failure, so messages can name the file.
bool ParadoxTable::open(const QString& path)
{
    close();
    m_error.clear();
    m_path = path;
    if (!QFile::exists(path)) {
        m_error = QStringLiteral("Arquivo não encontrado: %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    m_doc = PX_new2(reportError, nullptr, nullptr, nullptr);
    if (!m_doc) {
        m_error = QStringLiteral("Memória insuficiente para abrir %1.").arg(path);
        return false;
    }
    // From here on, the library's messages are written into m_error.
    m_doc->errorhandler_user_data = &m_error;
    m_doc->warnings = 0;
    if (PX_open_file(m_doc, QFile::encodeName(path).constData()) < 0) {
        // The library's message is copied first because m_error is replaced by the fuller text
        // below.
        const QString why = m_error;
        close();
        m_error = QStringLiteral("Não foi possível abrir a tabela %1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    // Whatever the handler stored during a successful open is dropped, so error() is empty after
    // open() returns true.
    m_error.clear();
    // A file cut short (a copy that did not finish, a full disk) still opens; its records would
    // read as zeros.
    const pxhead_t* head = m_doc->px_head;
    // Expected size is the header plus every data block, with the header's block size counted in
    // kilobytes. For example, a 2048-byte header and 10 blocks of size 4 need 2048 + 10·4·1024 =
    // 43008 bytes.
    const qint64 needed = qint64(head->px_headersize) + qint64(head->px_fileblocks) * head->px_maxtablesize * 0x400;
    if (QFileInfo(path).size() < needed) {
        close();
        m_error = QStringLiteral("A tabela %1 está incompleta: o arquivo tem %2 bytes e deveria ter %3.")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(QFileInfo(path).size())
                      .arg(needed);
        return false;
    }
    m_codePage = m_doc->px_head->px_doscodepage;
    m_encrypted = m_doc->px_head->px_encryption != 0;
    m_decoder = decoderFor(m_codePage);
    if (!m_decoder.isValid()) {
        // Copied before close(), because close() sets m_codePage back to 0.
        const int codePage = m_codePage;
        close();
        m_error = QStringLiteral("A tabela %1 usa a página de código %2, que este computador não conhece.")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(codePage);
        return false;
    }
    // Fields lie back to back in a record, so each offset is the sum of the widths before it.
    // Widths 10, 4 and 8 give offsets 0, 10 and 14.
    int offset = 0;
    const int count = PX_get_num_fields(m_doc);
    for (int i = 0; i < count; ++i) {
        const pxfield_t* f = PX_get_field(m_doc, i);
        Field field { text(f->px_fname), f->px_ftype, f->px_flen, offset };
        m_names << field.name;
        m_fields.append(field);
        offset += f->px_flen;
    }
    // The buffer takes whichever is larger, the library's record size or the sum of the widths, so
    // decode() never reads past its end.
    m_record.resize(std::max(PX_get_recordsize(m_doc), offset));
    return true;
}

// m_error and m_path are left as they are, so a message set just after close() inside open()
// survives. The memo file is closed too, so a later table opens its own.
void ParadoxTable::close()
{
    if (m_doc) {
        PX_close(m_doc);
        PX_delete(m_doc);
        m_doc = nullptr;
    }
    m_memos.reset();
    m_names.clear();
    m_fields.clear();
    m_codePage = 0;
    m_encrypted = false;
}

// A closed table counts as empty.
int ParadoxTable::recordCount() const { return m_doc ? PX_get_num_records(m_doc) : 0; }

// The first name that matches wins.
int ParadoxTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A negative size means the bytes end at their first zero. The decoder is stateless, so no partial
// character carries over from one field to the next.
QString ParadoxTable::text(const char* bytes, qsizetype size)
{
    if (!bytes)
        return {};
    return m_decoder.decode(QByteArrayView(bytes, size < 0 ? qsizetype(qstrlen(bytes)) : size));
}

// Builds the message with the record number counted from 1 and always returns false, so callers
// can return its result directly.
bool ParadoxTable::blobFailed(const Field& field, const QString& why)
{
    m_error = QStringLiteral("O campo \"%1\" do registro %2 de %3 não pôde ser lido: %4")
                  .arg(field.name)
                  .arg(m_reading + 1)
                  .arg(QDir::toNativeSeparators(m_path), why);
    return false;
}

// The library reads memo files through a routine that overruns its own buffer on the block heads of
// a memo file (the packaged version aborts), so the memo file is read here, by the layout that
// routine follows.
bool ParadoxTable::blob(const Field& field, const char* data, QByteArray& out)
{
    // The last ten bytes of a memo field describe the memo. The four at leader give its place in
    // the .MB file and the next four its size. For a field of 20 bytes, leader is 10, place is
    // read from bytes 10–13 and size from bytes 14–17.
    out.clear();
    const int leader = field.length - 10;
    if (leader < 0)
        return blobFailed(field, QStringLiteral("o campo é curto demais para um memorando"));
    const auto* d = reinterpret_cast<const uchar*>(data);
    const quint32 place = qFromLittleEndian<quint32>(d + leader);
    const quint32 size = qFromLittleEndian<quint32>(d + leader + 4);
    // A size of 0 means there is no memo; out stays empty and the read succeeds.
    if (size == 0)
        return true;
    const bool picture = field.type == pxfGraphic;
    // A short memo lives in the record itself.
    if (size <= quint32(leader)) {
        out = QByteArray(data, size);
        return true;
    }
    // The low byte of place is a slot index and the rest is the block's offset in the file. For
    // example, 0x00003002 gives offset 0x3000 (block 3) and slot 2.
    const qint64 offset = place & 0xffffff00u;
    const int index = int(place & 0xffu);
    // An offset of 0 points at no block and is taken as an empty memo.
    if (offset == 0)
        return true;
    if (m_encrypted)
        return blobFailed(
            field, QStringLiteral("a tabela é protegida por senha e seus memorandos não podem ser lidos"));
    // The .MB file is looked up without regard to case, beside the table and under the table's
    // base name. It then stays open for the following records.
    if (!m_memos) {
        const QFileInfo table(m_path);
        const QString name = findFile(table.absolutePath(), table.completeBaseName() + QStringLiteral(".MB"));
        if (name.isEmpty())
            return blobFailed(field,
                QStringLiteral("o arquivo de memorandos %1.MB não foi encontrado").arg(table.completeBaseName()));
        m_memos = std::make_unique<QFile>(name);
        if (!m_memos->open(QIODevice::ReadOnly)) {
            const QString why = m_memos->errorString();
            // The pointer is reset on failure, so the next memo tries to open the file again.
            m_memos.reset();
            return blobFailed(field, QStringLiteral("o arquivo de memorandos não pôde ser aberto (%1)").arg(why));
        }
    }
    // Reads exactly count bytes at at. A range beyond the end of the file, a failed seek or a
    // short read all give nullopt.
    auto readAt = [&](qint64 at, qint64 count) -> std::optional<QByteArray> {
        if (at < 0 || count < 0 || at + count > m_memos->size() || !m_memos->seek(at))
            return std::nullopt;
        QByteArray bytes = m_memos->read(count);
        if (bytes.size() != count)
            return std::nullopt;
        return bytes;
    };
    // The first 12 bytes of the block: the kind in byte 0, and for a single blob the size from
    // byte 3 onward.
    const auto head = readAt(offset, pointersAt);
    if (!head)
        return blobFailed(
            field, QStringLiteral("o arquivo de memorandos termina antes do bloco %1").arg(offset / memoBlock));
    const int kind = uchar(head->at(0));
    // For a picture, its own eight-byte head is skipped, so out holds the image alone.
    const qint64 skip = picture ? pictureHead : 0;
    if (kind == singleBlob) {
        // A single blob fills its block alone, so its slot byte must be 0xff and the size in its
        // head must equal the size in the record.
        if (index != 0xff || qFromLittleEndian<quint32>(head->constData() + 3) != size)
            return blobFailed(
                field, QStringLiteral("o bloco %1 do arquivo de memorandos não confere").arg(offset / memoBlock));
        const auto bytes = readAt(offset + singleHead + skip, qint64(size) - skip);
        if (!bytes)
            return blobFailed(field, QStringLiteral("o arquivo de memorandos termina no meio de um memorando"));
        out = *bytes;
        return true;
    }
    if (kind == sharedBlobs) {
        // Slot pointers start 12 bytes into the block, five bytes each; an index of 64 or more has
        // no slot.
        const auto pointer
            = index < sharedSlots ? readAt(offset + pointersAt + index * pointerSize, pointerSize) : std::nullopt;
        if (!pointer)
            return blobFailed(
                field, QStringLiteral("o bloco %1 do arquivo de memorandos não confere").arg(offset / memoBlock));
        const auto* p = reinterpret_cast<const uchar*>(pointer->constData());
        // Byte 1 counts 16-byte units and byte 4 the bytes of the last one; zero units is refused.
        // For example, units 3 and remainder 7 give (3−1)·16+7 = 39 bytes, which must equal size.
        if (p[1] == 0 || quint32((p[1] - 1) * 16 + p[4]) != size)
            return blobFailed(
                field, QStringLiteral("o bloco %1 do arquivo de memorandos não confere").arg(offset / memoBlock));
        // Byte 0 gives the start in 16-byte units from the block's beginning: 20 means 320 bytes
        // in.
        const qint64 start = offset + qint64(p[0]) * 16;
        // A shared memo must end inside its own 4096-byte block.
        if (start + size > offset + memoBlock)
            return blobFailed(
                field, QStringLiteral("o bloco %1 do arquivo de memorandos não confere").arg(offset / memoBlock));
        const auto bytes = readAt(start + skip, qint64(size) - skip);
        if (!bytes)
            return blobFailed(field, QStringLiteral("o arquivo de memorandos termina no meio de um memorando"));
        out = *bytes;
        return true;
    }
    // Any kind other than 2 or 3 is refused.
    return blobFailed(field, QStringLiteral("o memorando aponta para um bloco que não guarda memorandos"));
}

// out is reset first, so a field left without a value comes back as a null QVariant. Only a
// failing memo returns false.
bool ParadoxTable::decode(const Field& field, char* data, QVariant& out)
{
    out = QVariant();
    // An empty field of any kind is all zeros (a stored 0 has its sign bit set); the library does
    // not tell every kind's empty value from a number.
    if (std::all_of(data, data + field.length, [](char c) { return c == 0; }))
        return true;
    switch (field.type) {
    case pxfAlpha: {
        // The field's bytes end at its width or at the first zero.
        const qsizetype n = qstrnlen(data, size_t(field.length));
        // An all-blank text of width 0 stays null rather than becoming an empty string.
        if (n > 0)
            out = text(data, n);
        return true;
    }
    case pxfShort: {
        short value = 0;
        // The library's result must be positive for the value to be taken; otherwise the field is
        // left null.
        if (PX_get_data_short(m_doc, data, field.length, &value) > 0)
            out = int(value);
        return true;
    }
    case pxfLong:
    case pxfAutoInc: {
        long value = 0;
        if (PX_get_data_long(m_doc, data, field.length, &value) > 0)
            out = qlonglong(value);
        return true;
    }
    case pxfNumber:
    case pxfCurrency: {
        double value = 0;
        if (PX_get_data_double(m_doc, data, field.length, &value) > 0)
            out = value;
        return true;
    }
    case pxfDate: {
        long days = 0;
        // Day numbers of 0 or below are left null, as are days that give no valid date.
        if (PX_get_data_long(m_doc, data, field.length, &days) > 0 && days > 0) {
            const QDate date = fromParadoxDay(days);
            if (date.isValid())
                out = date;
        }
        return true;
    }
    case pxfTime: {
        long ms = 0;
        // The stored value is milliseconds since midnight.
        if (PX_get_data_long(m_doc, data, field.length, &ms) > 0)
            out = QTime(0, 0).addMSecs(int(ms));
        return true;
    }
    case pxfTimestamp: {
        double value = 0;
        if (PX_get_data_double(m_doc, data, field.length, &value) > 0 && value > 0) {
            // The value is milliseconds counted in Paradox days. The quotient gives the day and
            // the remainder the time of day: days·86400000 + 3600000 gives that day at 01:00.
            const qint64 ms = qint64(std::llround(value));
            const QDate date = fromParadoxDay(long(ms / msPerDay));
            if (date.isValid())
                out = QDateTime(date, QTime(0, 0).addMSecs(int(ms % msPerDay)));
        }
        return true;
    }
    case pxfLogical: {
        char value = 0;
        if (PX_get_data_byte(m_doc, data, field.length, &value) > 0)
            out = value != 0;
        return true;
    }
    case pxfBCD: {
        char* value = nullptr;
        // The library hands back the number as a text it allocated, and that text is released with
        // the document's own free routine.
        if (PX_get_data_bcd(m_doc, reinterpret_cast<unsigned char*>(data), field.length, &value) > 0 && value) {
            out = QString::fromLatin1(value).toDouble();
            m_doc->free(m_doc, value);
        }
        return true;
    }
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfGraphic:
    case pxfOLE: {
        QByteArray bytes;
        if (!blob(field, data, bytes))
            return false;
        // Only plain memos become text, cut at their first zero byte. Formatted memos, binaries,
        // OLE and pictures stay as bytes.
        if (!bytes.isEmpty())
            out = field.type == pxfMemoBLOb
                ? QVariant(text(bytes.constData(), qstrnlen(bytes.constData(), size_t(bytes.size()))))
                : QVariant(bytes);
        return true;
    }
    default:
        // Bytes and kinds no table of the earlier edition has: taken as they are.
        out = QByteArray(data, field.length);
        return true;
    }
}

// values is cleared first, so on failure it holds only the fields read before the one that failed.
bool ParadoxTable::read(int n, QVariantList& values)
{
    values.clear();
    if (!m_doc) {
        m_error = QStringLiteral("A tabela de origem não está aberta.");
        return false;
    }
    m_error.clear();
    // Recorded before anything else, so blobFailed() can name the record.
    m_reading = n;
    if (!PX_get_record(m_doc, n, m_record.data())) {
        // The library's own message, when the handler left one, is added after a colon.
        m_error = QStringLiteral("Não foi possível ler o registro %1 de %2%3")
                      .arg(n + 1)
                      .arg(QDir::toNativeSeparators(m_path),
                          m_error.isEmpty() ? QString() : QStringLiteral(": ") + m_error);
        return false;
    }
    values.reserve(m_fields.size());
    QVariant v;
    for (const Field& f : m_fields) {
        // v is reused for every field; decode() resets it on each call, so no value leaks into the
        // next field.
        if (!decode(f, m_record.data() + f.offset, v))
            return false;
        values << v;
    }
    return true;
}
