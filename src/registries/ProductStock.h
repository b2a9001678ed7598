#pragma once

#include <QHash>
#include <QString>
#include <optional>

class Database;

// The stock of a product is what came in (stock entries) less what went out through stock-tracked
// items of counter sales ("PV", open or finalized) and of service orders of kind "PV". Quotes,
// items marked as not tracked and a sum over no rows count nothing. That sum is the definition;
// the database keeps its running total per product with every movement (data/StockLedger).
namespace stock {

// What counts against the entries: the product screen and the reports take both, the counter only
// its own sales.
enum class Uses { SalesAndOrders, SalesOnly };

struct Result {
    double entries = 0;
    double sold = 0;       // stock-tracked counter items
    double usedInOrders = 0; // stock-tracked service-order items (0 with Uses::SalesOnly)
    double stock() const { return entries - sold - usedInOrders; }
};

// The stock of one product from its running figures (tbEstoqueProduto), which the database keeps
// with every movement: one look-up, however long the shop's history. nullopt when the database
// could not answer (error says why).
std::optional<Result> of(Database& db, double code, Uses uses = Uses::SalesAndOrders, QString* error = nullptr);

// The stock of one product by the summing rule itself, each sum one bound aggregate query over the
// movements: what the running figures must always equal.
std::optional<Result> summed(Database& db, double code, Uses uses = Uses::SalesAndOrders, QString* error = nullptr);

// The stock of every registered product at once, by product code, from the running figures.
// Products with no entries and no use are 0.
std::optional<QHash<qint64, double>> ofAll(Database& db, Uses uses = Uses::SalesAndOrders, QString* error = nullptr);

// Makes the running figures of every product again from the sums over every movement, in one
// transaction (the report centre's recompute). False with error when it could not.
bool rebuild(Database& db, QString* error = nullptr);

// Product codes are numbers of up to 13 digits kept in a floating-point field; this is the exact
// integer they hold.
qint64 codeKey(double code);

} // namespace stock
