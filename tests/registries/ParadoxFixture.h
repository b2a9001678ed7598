#pragma once

#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QVariant>
#include <cstdlib>
#include <cstring>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

// Writes a small Paradox table as the earlier edition kept its clients: text in Windows-1252,
// dates as Paradox day numbers, remarks in the memo file beside the table.
namespace paradox_fixture {

struct Field {
    const char* name;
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

// Records by field name; absent names are empty.
using Record = QHash<QString, QVariant>;

inline bool write(const QString& path, const QList<Field>& fields, const QList<Record>& records, QString* error)
{
    PX_boot();
    pxdoc_t* doc = PX_new();
    auto* defs = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * size_t(fields.size())));
    for (int i = 0; i < fields.size(); ++i) {
        defs[i].px_fname = strdup(fields[i].name);
        defs[i].px_ftype = char(fields[i].type);
        defs[i].px_flen = fields[i].length;
        defs[i].px_fdc = 0;
    }
    if (PX_create_file(doc, defs, int(fields.size()), QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0) {
        *error = QStringLiteral("PX_create_file failed");
        PX_delete(doc);
        return false;
    }
    PX_set_value(doc, "codepage", 1252);
    QString blob = path;
    blob.replace(QStringLiteral(".DB"), QStringLiteral(".MB"), Qt::CaseInsensitive);
    if (PX_set_blob_file(doc, QFile::encodeName(blob).constData()) < 0) {
        *error = QStringLiteral("PX_set_blob_file failed");
        PX_delete(doc);
        return false;
    }
    QStringEncoder cp1252("windows-1252");
    bool ok = true;
    for (const Record& r : records) {
        QList<QByteArray> keep; // text bytes must live until the record is written
        QList<pxval_t*> values;
        for (const Field& f : fields) {
            auto* v = static_cast<pxval_t*>(std::calloc(1, sizeof(pxval_t)));
            v->type = f.type;
            const QVariant value = r.value(QLatin1String(f.name));
            v->isnull = value.isNull() ? 1 : 0;
            if (!value.isNull()) {
                if (f.type == pxfDate) {
                    const QDate d = value.toDate();
                    v->value.lval = PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425;
                } else if (f.type == pxfLong || f.type == pxfAutoInc) {
                    v->value.lval = value.toLongLong();
                } else {
                    keep << cp1252(value.toString());
                    v->value.str.val = keep.last().data();
                    v->value.str.len = int(keep.last().size());
                }
            }
            values << v;
        }
        if (PX_insert_record(doc, values.data()) < 0)
            ok = false;
        for (pxval_t* v : values)
            std::free(v);
    }
    PX_close(doc);
    PX_delete(doc);
    if (!ok)
        *error = QStringLiteral("PX_insert_record failed");
    return ok;
}

} // namespace paradox_fixture
