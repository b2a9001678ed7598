#include "registries/ProductStock.h"

#include "data/Query.h"

#include <cmath>

namespace stock {

namespace {

const QString entriesOne = QStringLiteral("SELECT SUM(Qtd) FROM tbReposicao WHERE Codigo = ?");
const QString soldOne = QStringLiteral("SELECT SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link "
                                       "WHERE i.CodBarra = ? AND i.Monitorar = ? AND v.VenOs = ?");
const QString usedOne
    = QStringLiteral("SELECT SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                     "WHERE i.CodBarra = ? AND i.Monitorar = ? AND o.OsOc = ?");

const QString entriesAll = QStringLiteral("SELECT Codigo, SUM(Qtd) FROM tbReposicao GROUP BY Codigo");
// Grouped by "+i.CodBarra", not the bare column: grouping every item of the table, SQLite would
// otherwise walk the barcode index and fetch each row from the table in index order, more than
// twice as slow as reading the table straight through and grouping in a temporary tree. The unary
// plus changes nothing in the value, on either engine.
const QString soldAll = QStringLiteral("SELECT +i.CodBarra, SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link "
                                       "WHERE i.Monitorar = ? AND v.VenOs = ? GROUP BY +i.CodBarra");
const QString usedAll
    = QStringLiteral("SELECT +i.CodBarra, SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                     "WHERE i.Monitorar = ? AND o.OsOc = ? GROUP BY +i.CodBarra");

const QString tracked = QStringLiteral("S");
const QString kindPV = QStringLiteral("PV");

bool sum(Database& db, const QString& statement, const QVariantList& binds, double& out, QString* error)
{
    const sql::Result r = sql::select(db, statement, binds);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return false;
    }
    out = r.scalar().toDouble(); // a sum over no rows is null: 0
    return true;
}

bool addGrouped(Database& db, const QString& statement, const QVariantList& binds, double sign,
    QHash<qint64, double>& out, QString* error)
{
    const sql::Result r = sql::select(db, statement, binds);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return false;
    }
    for (const QVariantList& row : r.rows)
        if (!row[0].isNull())
            out[codeKey(row[0].toDouble())] += sign * row[1].toDouble();
    return true;
}

} // namespace

qint64 codeKey(double code) { return std::llround(code); }

std::optional<Result> of(Database& db, double code, Uses uses, QString* error)
{
    Result r;
    if (!sum(db, entriesOne, { code }, r.entries, error) || !sum(db, soldOne, { code, tracked, kindPV }, r.sold, error))
        return std::nullopt;
    if (uses == Uses::SalesAndOrders && !sum(db, usedOne, { code, tracked, kindPV }, r.usedInOrders, error))
        return std::nullopt;
    return r;
}

std::optional<QHash<qint64, double>> ofAll(Database& db, Uses uses, QString* error)
{
    QHash<qint64, double> out;
    const sql::Result products = sql::select(db, QStringLiteral("SELECT Codigo FROM tbProdutos"));
    if (!products.ok()) {
        if (error)
            *error = products.error;
        return std::nullopt;
    }
    for (const QVariantList& row : products.rows)
        if (!row[0].isNull())
            out.insert(codeKey(row[0].toDouble()), 0.0);
    if (!addGrouped(db, entriesAll, {}, +1, out, error) || !addGrouped(db, soldAll, { tracked, kindPV }, -1, out, error))
        return std::nullopt;
    if (uses == Uses::SalesAndOrders && !addGrouped(db, usedAll, { tracked, kindPV }, -1, out, error))
        return std::nullopt;
    return out;
}

} // namespace stock
