#include "registries/Numbering.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Table.h"

#include <cmath>

namespace registry {

namespace {

    QString codeColumn(const schema::TableDef& def, const QString& field)
    {
        const schema::Field* f = def.field(field);
        if (!f)
            qFatal("registry: no field %s in %s", qPrintable(field), qPrintable(def.name));
        return schema::quote(f->name);
    }

} // namespace

qint64 nextCode(Database& db, const QString& tableName)
{
    const schema::TableDef* def = schema::table(tableName);
    if (!def)
        qFatal("registry: no table %s", qPrintable(tableName));
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT MAX(%1) FROM %2")
            .arg(codeColumn(*def, QStringLiteral("Codigo")), schema::quote(def->name)));
    const QVariant highest = r.scalar();
    return highest.isNull() ? 1 : qint64(std::llround(highest.toDouble())) + 1;
}

bool postNumbered(Table& table)
{
    // The cursor numbers a new record itself, in the insert's transaction and with the table's
    // numbering locked: a number missing or taken by another computer since it was shown becomes
    // the next free one.
    if (table.numberedField().isEmpty())
        table.setNumberedField(QStringLiteral("Codigo"));
    return table.post();
}

} // namespace registry
