#include "registries/ParadoxTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

namespace {

void reportError(pxdoc_t*, int, const char* message, void* data)
{
    auto* error = static_cast<QString*>(data);
    if (error->isEmpty())
        *error = QString::fromLocal8Bit(message);
}

// Paradox dates count days from 01/01/0001 as day 1.
constexpr long paradoxDateOffset = 1721425;

} // namespace

ParadoxTable::ParadoxTable()
{
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    Q_UNUSED(booted);
}

ParadoxTable::~ParadoxTable() { close(); }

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
    m_doc->errorhandler_user_data = &m_error;
    m_doc->warnings = 0;
    if (PX_open_file(m_doc, QFile::encodeName(path).constData()) < 0) {
        const QString why = m_error;
        close();
        m_error = QStringLiteral("Não foi possível abrir a tabela %1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    m_recoded = m_doc->px_head->px_doscodepage > 0 && PX_set_targetencoding(m_doc, "UTF-8") == 0;
    m_error.clear();
    int offset = 0;
    const int count = PX_get_num_fields(m_doc);
    for (int i = 0; i < count; ++i) {
        const pxfield_t* f = PX_get_field(m_doc, i);
        m_names << QString::fromLatin1(f->px_fname);
        m_fields.append({ f->px_ftype, f->px_flen, offset });
        offset += f->px_flen;
    }
    m_record.resize(std::max(PX_get_recordsize(m_doc), offset));
    return true;
}

void ParadoxTable::close()
{
    if (m_doc) {
        PX_close(m_doc);
        PX_delete(m_doc);
        m_doc = nullptr;
    }
    m_names.clear();
    m_fields.clear();
}

int ParadoxTable::recordCount() const { return m_doc ? PX_get_num_records(m_doc) : 0; }

int ParadoxTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ParadoxTable::text(const char* bytes) const
{
    // Without a code page the library could recode from, the bytes are the old Windows ones.
    return m_recoded ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QVariant ParadoxTable::decode(const Field& field, char* data)
{
    switch (field.type) {
    case pxfAlpha: {
        char* value = nullptr;
        if (PX_get_data_alpha(m_doc, data, field.length, &value) <= 0 || !value)
            return {};
        const QString s = text(value);
        m_doc->free(m_doc, value);
        return s;
    }
    case pxfShort: {
        short value = 0;
        return PX_get_data_short(m_doc, data, field.length, &value) > 0 ? QVariant(int(value)) : QVariant();
    }
    case pxfLong:
    case pxfAutoInc: {
        long value = 0;
        return PX_get_data_long(m_doc, data, field.length, &value) > 0 ? QVariant(qlonglong(value)) : QVariant();
    }
    case pxfNumber:
    case pxfCurrency: {
        double value = 0;
        return PX_get_data_double(m_doc, data, field.length, &value) > 0 ? QVariant(value) : QVariant();
    }
    case pxfDate: {
        long days = 0;
        if (PX_get_data_long(m_doc, data, field.length, &days) <= 0 || days <= 0)
            return {};
        int y = 0, m = 0, d = 0;
        PX_SdnToGregorian(days + paradoxDateOffset, &y, &m, &d);
        const QDate date(y, m, d);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case pxfTime: {
        long ms = 0;
        if (PX_get_data_long(m_doc, data, field.length, &ms) <= 0)
            return {};
        return QTime(0, 0).addMSecs(int(ms));
    }
    case pxfLogical: {
        char value = 0;
        if (PX_get_data_byte(m_doc, data, field.length, &value) <= 0)
            return {};
        return value != 0;
    }
    case pxfBCD: {
        char* value = nullptr;
        if (PX_get_data_bcd(m_doc, reinterpret_cast<unsigned char*>(data), field.length, &value) <= 0 || !value)
            return {};
        const double number = QString::fromLatin1(value).toDouble();
        m_doc->free(m_doc, value);
        return number;
    }
    default:
        return {};
    }
}

bool ParadoxTable::read(int n, QVariantList& values)
{
    values.clear();
    if (!m_doc) {
        m_error = QStringLiteral("A tabela de origem não está aberta.");
        return false;
    }
    m_error.clear();
    if (!PX_get_record(m_doc, n, m_record.data())) {
        m_error = QStringLiteral("Não foi possível ler o registro %1 de %2%3")
                      .arg(n + 1)
                      .arg(QDir::toNativeSeparators(m_path),
                          m_error.isEmpty() ? QString() : QStringLiteral(": ") + m_error);
        return false;
    }
    values.reserve(m_fields.size());
    for (const Field& f : m_fields)
        values << decode(f, m_record.data() + f.offset);
    return true;
}
