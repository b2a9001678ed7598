/*
 * Compares role names and other short name lists without regard to case or accents: each name is
 * decomposed to NFD and its non-spacing marks are dropped. Every such comparison happens in the
 * program, over rows read whole from the database. installRules hooks a check into every post to
 * tbFuncao that refuses a blank name or one that another row already holds. isRegistered is a
 * looser prefix test, which the roles screen runs before it adds a role.
 */
#include "registries/JobRoles.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/RecordRules.h"
#include "data/Schema.h"
#include "data/Table.h"

namespace roles {

QString comparable(const QString& role)
{
    // Example: " técnico" is trimmed and upper-cased to "TÉCNICO", NFD splits É into E plus a
    // combining accent, and the loop drops the accent, leaving "TECNICO".
    const QString decomposed = role.trimmed().toUpper().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

bool isProtected(const QString& role)
{
    const QString r = comparable(role);
    return r == comparable(technician) || r == comparable(attendant);
}

bool isRegistered(Database& db, const QString& typed)
{
    // Few roles: comparing each in the program lets the comparison ignore accents, which the
    // database's own case folding does not.
    const QString t = comparable(typed);
    for (const QString& role : all(db))
        if (comparable(role).startsWith(t))
            return true;
    return false;
}

bool nameTaken(Database& db, const QString& table, const QString& field, const QString& name, qint64 exceptRow)
{
    const schema::TableDef& def = *schema::table(table);
    // Few names: compared here, where accents can be set aside, rather than by the database.
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT %1, %2 FROM %3")
            .arg(db.dialect().rowKey(def), schema::quote(def.field(field)->name), schema::quote(def.name)));
    const QString wanted = comparable(name);
    // Skipping exceptRow lets a row be saved again under its own name without clashing with
    // itself.
    for (const QVariantList& row : r.rows)
        if (row.value(0).toLongLong() != exceptRow && comparable(row.value(1).toString()) == wanted)
            return true;
    return false;
}

void installRules()
{
    recordrules::install(
        QStringLiteral("tbFuncao"), QStringLiteral("name"), [](const Table& t) -> std::optional<recordrules::Refusal> {
            const QString field = QStringLiteral("Funcao");
            // Only posts that touch Funcao are checked, so other changes skip the table scan.
            if (!recordrules::touches(t, { field }))
                return std::nullopt;
            const QString name = t.text(field).trimmed();
            // The message depends on whether the row being posted is new or an edited one.
            if (name.isEmpty())
                return recordrules::Refusal { t.state() == Table::State::Insert
                        ? QStringLiteral("Preencha o nome da Função para adicionar!")
                        : QStringLiteral("O nome da Função não pode ficar em branco!"),
                    field, PromptIcon::None, {} };
            if (nameTaken(t.database(), QStringLiteral("tbFuncao"), field, name, t.rowId()))
                return recordrules::Refusal { QStringLiteral("Função Já Cadastrada"), field, PromptIcon::None, {} };
            return std::nullopt;
        });
}

QStringList staffNames(Database& db, const QString& role)
{
    // Every employee is read and the role is compared here; ordering by Chave after Nome keeps
    // employees who share a name in a fixed order.
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT Nome, Funcao FROM tbFunciocario ORDER BY Nome, Chave"));
    const QString wanted = comparable(role);
    QStringList names;
    for (const QVariantList& row : r.rows)
        if (comparable(row.value(1).toString()) == wanted)
            names << row.value(0).toString();
    return names;
}

QStringList all(Database& db)
{
    // In the order they were registered: the table has no key of its own, only the engine's row key.
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT Funcao FROM tbFuncao ORDER BY %1")
            .arg(db.dialect().rowKey(*schema::table(QStringLiteral("tbFuncao")))));
    QStringList out;
    for (const QVariantList& row : r.rows)
        out << row.value(0).toString();
    return out;
}

} // namespace roles
