/*
 * Works out each product's stock on hand as entries minus sold, minus what service orders used
 * when Uses asks for it. of and ofAll read the running totals in tbEstoqueProduto, while summed
 * adds up the movement tables directly. Each query failure returns nullopt and copies the error
 * text when a pointer is given. rebuild hands the work to stockledger::rebuildNow.
 */
#include "registries/ProductStock.h"

#include "data/Query.h"
#include "data/StockLedger.h"

#include <cmath>

namespace stock {

namespace {

const QString entriesOne = QStringLiteral("SELECT SUM(Qtd) FROM tbReposicao WHERE Codigo = ?");
// Both movement queries count only items whose Monitorar equals tracked and whose parent row has
// the kind kindPV. Those values are bound in summed.
const QString soldOne = QStringLiteral("SELECT SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link "
                                       "WHERE i.CodBarra = ? AND i.Monitorar = ? AND v.VenOs = ?");
const QString usedOne
    = QStringLiteral("SELECT SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                     "WHERE i.CodBarra = ? AND i.Monitorar = ? AND o.OsOc = ?");

const QString runningOne
    = QStringLiteral("SELECT Entradas, Vendidos, UsadosOS FROM tbEstoqueProduto WHERE Codigo = ?");
const QString runningAll = QStringLiteral(
    "SELECT p.Codigo, e.Entradas, e.Vendidos, e.UsadosOS FROM tbProdutos p LEFT JOIN tbEstoqueProduto e ON e.Codigo = p.Codigo");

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

} // namespace

// Keys are rounded integers, so a code stored as a double that is slightly off still finds its
// entry.
qint64 codeKey(double code) { return std::llround(code); }

std::optional<Result> of(Database& db, double code, Uses uses, QString* error)
{
    const sql::Result r = sql::select(db, runningOne, { code });
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    Result out; // a code that never moved has no row: all 0
    if (r.size() > 0) {
        out.entries = r.rows[0][0].toDouble();
        out.sold = r.rows[0][1].toDouble();
        // For any other Uses value, what service orders used is left at 0.
        out.usedInOrders = uses == Uses::SalesAndOrders ? r.rows[0][2].toDouble() : 0.0;
    }
    return out;
}

std::optional<Result> summed(Database& db, double code, Uses uses, QString* error)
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
    const sql::Result r = sql::select(db, runningAll);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    QHash<qint64, double> out;
    for (const QVariantList& row : r.rows) {
        // Rows without a code are skipped so they add no key to the hash.
        if (row[0].isNull())
            continue;
        const double used = uses == Uses::SalesAndOrders ? row[3].toDouble() : 0.0;
        // For example, 10 entries, 3 sold and 2 used in orders give 5 on hand.
        out.insert(codeKey(row[0].toDouble()), row[1].toDouble() - row[2].toDouble() - used);
    }
    return out;
}

bool rebuild(Database& db, QString* error) { return stockledger::rebuildNow(db, error); }

} // namespace stock
