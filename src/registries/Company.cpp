#include "registries/Company.h"

#include "data/Query.h"

namespace company {

Company read(Database& db)
{
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT Empresa, \"End\", Cidade, Telefone, Bairro, Site, Email, Cep, Cnpj, IE, Telefone2, "
                       "Telefone3, Uf FROM empresa ORDER BY Chave LIMIT 1"));
    Company c;
    if (r.size() == 0)
        return c;
    const QVariantList& v = r.rows.first();
    c.found = true;
    QString* fields[] = { &c.empresa, &c.end, &c.cidade, &c.telefone, &c.bairro, &c.site, &c.email, &c.cep, &c.cnpj,
        &c.ie, &c.telefone2, &c.telefone3, &c.uf };
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = v.value(i).toString();
    return c;
}

} // namespace company
