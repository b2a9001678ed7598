/*
 * Keeps one registry for the whole program, per table, of named rules and money fields to round,
 * and applies them to a Table's pending record. install and roundToCents find the table through
 * the schema catalogue, aborting on an unknown name. apply looks the record's table up under the
 * same lower-cased catalogue name. It rounds the money fields first, then runs the rules in
 * install order until one refuses.
 */
#include "data/RecordRules.h"

#include "data/Table.h"
#include "platform/Formats.h"

#include <QHash>
#include <vector>

namespace recordrules {

namespace {

    struct Named {
        QString name;
        Rule rule;
    };

    struct TableRules {
        QStringList cents;
        std::vector<Named> rules;
    };

    // Keyed by the catalogue's own name of the table, so "tbProdutos.DB" and "tbprodutos" meet.
    QHash<QString, TableRules>& registry()
    {
        static QHash<QString, TableRules> all;
        return all;
    }

    QString keyOf(const QString& table)
    {
        const schema::TableDef* def = schema::table(table);
        if (!def)
            qFatal("recordrules: unknown table %s", qPrintable(table));
        return def->name.toLower();
    }

} // namespace

void install(const QString& table, const QString& name, Rule rule)
{
    std::vector<Named>& rules = registry()[keyOf(table)].rules;
    // A match is replaced where it stands, so a rule keeps the place of its first install.
    for (Named& r : rules)
        if (r.name == name) {
            r.rule = std::move(rule);
            return;
        }
    rules.push_back({ name, std::move(rule) });
}

void roundToCents(const QString& table, const QStringList& fields)
{
    QStringList& cents = registry()[keyOf(table)].cents;
    // Compared without regard to case, so "valor" and "Valor" are listed once.
    for (const QString& f : fields)
        if (!cents.contains(f, Qt::CaseInsensitive))
            cents << f;
}

bool touches(const Table& table, const QStringList& fields)
{
    if (table.state() == Table::State::Insert)
        return true;
    for (const QString& f : fields)
        if (table.isFieldModified(f))
            return true;
    return false;
}

std::optional<Refusal> apply(Table& table)
{
    // Same key keyOf builds; a table with no entry simply has nothing to check.
    const auto it = registry().constFind(table.def().name.toLower());
    if (it == registry().constEnd())
        return std::nullopt;
    // Copied: a rule may install rules (a screen opened from inside one), which would move these.
    const TableRules rules = *it;
    for (const QString& field : rules.cents) {
        const QVariant v = table.value(field);
        // Null values and fields an edit left alone are not rewritten.
        if (v.isNull() || !touches(table, { field }))
            continue;
        const double rounded = fmt::roundTo(v.toDouble(), 2);
        // Written only when rounding changed it (3.14159 becomes 3.14). A refused write becomes an
        // error naming the field.
        if (rounded != v.toDouble() && !table.setValue(field, rounded))
            return Refusal { table.errorText(), field, PromptIcon::Error, QStringLiteral("Erro") };
    }
    for (const Named& r : rules.rules)
        if (auto refusal = r.rule(table))
            return refusal;
    return std::nullopt;
}

} // namespace recordrules
