#pragma once

#include <QHash>
#include <QString>
#include <optional>

class Database;

// The stock of a product is never booked: it is what came in (stock entries) less what went out
// through stock-tracked items of counter sales ("PV", open or finalized) and of service orders of
// kind "PV". Quotes, items marked as not tracked and a sum over no rows count nothing.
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

// The stock of one product, each sum one bound aggregate query on an index. nullopt when the
// database could not answer (error says why).
std::optional<Result> of(Database& db, double code, Uses uses = Uses::SalesAndOrders, QString* error = nullptr);

// The stock of every product at once, by product code, for lists of many products: three grouped
// sums, whatever the number of products. Products with no entries and no use are 0.
std::optional<QHash<qint64, double>> ofAll(Database& db, Uses uses = Uses::SalesAndOrders, QString* error = nullptr);

// Product codes are numbers of up to 13 digits kept in a floating-point field; this is the exact
// integer they hold.
qint64 codeKey(double code);

} // namespace stock
