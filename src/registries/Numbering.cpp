#include "registries/Numbering.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "platform/Prompt.h"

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

int nextCode(Database& db, const QString& tableName)
{
    const schema::TableDef* def = schema::table(tableName);
    if (!def)
        qFatal("registry: no table %s", qPrintable(tableName));
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT MAX(%1) FROM %2")
            .arg(codeColumn(*def, QStringLiteral("Codigo")), schema::quote(def->name)));
    const QVariant highest = r.scalar();
    return highest.isNull() ? 1 : int(highest.toLongLong()) + 1;
}

bool claimFreeCode(Table& table)
{
    if (table.state() != Table::State::Insert)
        return true;
    Database& db = table.database();
    const QString codeField = QStringLiteral("Codigo");
    const QVariant code = table.value(codeField);
    bool taken = code.isNull();
    if (!taken) {
        const sql::Result r = sql::select(db,
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                .arg(schema::quote(table.def().name), codeColumn(table.def(), codeField)),
            { code });
        taken = !r.ok() || r.scalar().toInt() > 0;
    }
    return !taken || table.setValue(codeField, nextCode(db, table.def().name));
}

bool postNumbered(Table& table)
{
    if (table.state() != Table::State::Insert)
        return table.post();
    if (!table.flushEditors())
        return false;
    Database& db = table.database();
    Transaction tx(db);
    if (!tx.ok()) {
        Prompt::instance().error(
            QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(table.def().fileName, db.errorText()),
            QStringLiteral("Erro"));
        return false;
    }
    if (!claimFreeCode(table) || !table.post())
        return false;
    if (tx.commit())
        return true;
    const QString why = db.errorText();
    db.rollback();
    Prompt::instance().error(
        QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(table.def().fileName, why),
        QStringLiteral("Erro"));
    // What the screen shows must be what is stored.
    table.refresh();
    return false;
}

} // namespace registry
