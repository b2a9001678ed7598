/*
 * Reads the shop's record from table empresa with sql::select and copies the first result row onto
 * a Company, taking the columns in the order the SELECT lists them. Both read variants share that
 * column list and take the row with the lowest Chave. names gives every non-empty company name.
 */
#include "registries/Company.h"

#include "data/Query.h"

namespace company {

namespace {

    // The text ends in a space so each read can append its clauses directly. The column order must
    // match the fields array in fromResult.
    const QString columns = QStringLiteral(
        "SELECT Empresa, \"end\", Cidade, Telefone, Bairro, Site, Email, Cep, Cnpj, IE, Telefone2, Telefone3, Uf "
        "FROM empresa ");

    Company fromResult(const sql::Result& r)
    {
        Company c;
        // An empty result leaves found false and every string empty.
        if (r.size() == 0)
            return c;
        const QVariantList& v = r.rows.first();
        c.found = true;
        QString* fields[] = { &c.empresa, &c.end, &c.cidade, &c.telefone, &c.bairro, &c.site, &c.email, &c.cep, &c.cnpj,
            &c.ie, &c.telefone2, &c.telefone3, &c.uf };
        // Index i takes column i. For example, i = 7 is Cep and fills c.cep, and a NULL column
        // becomes an empty string.
        for (int i = 0; i < int(std::size(fields)); ++i)
            *fields[i] = v.value(i).toString();
        return c;
    }

} // namespace

Company read(Database& db) { return fromResult(sql::select(db, columns + QStringLiteral("ORDER BY Chave LIMIT 1"))); }

Company read(Database& db, const QString& empresa)
{
    return fromResult(
        sql::select(db, columns + QStringLiteral("WHERE Empresa = ? ORDER BY Chave LIMIT 1"), { empresa }));
}

QStringList names(Database& db)
{
    const sql::Result r = sql::select(
        db, QStringLiteral("SELECT Empresa FROM empresa WHERE Empresa IS NOT NULL AND Empresa <> '' ORDER BY Empresa"));
    QStringList out;
    for (const QVariantList& row : r.rows)
        out << row.value(0).toString();
    return out;
}

} // namespace company
