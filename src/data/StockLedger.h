#pragma once

#include <QString>
#include <QStringList>

class Database;
class Dialect;

// The running stock of tbEstoqueProduto, kept by the database itself: triggers on the stock
// entries, the sale and service-order items and the sales and orders they belong to add every
// movement to the product's running figures in the same transaction as the row that moved it,
// whichever program or computer wrote the row. What counts is what the summing rule counts: stock
// entries by Codigo; stock-tracked items ("S") by CodBarra, of sales with VenOs "PV" (linked by
// Link) and of service orders with OsOc "PV" (linked by CodVenda), an item counting from whichever
// of it and its sale or order is stored last, and no longer once either is gone or changed.
namespace stockledger {

// The name of the table of running figures.
inline constexpr const char* tableName = "tbEstoqueProduto";

// The statements that make the triggers (and, on PostgreSQL, the functions behind them).
QStringList createTriggers(const Dialect& dialect);
// The statements that take the triggers away (the functions stay), for work that writes many
// movements at once and rebuilds the figures after it.
QStringList dropTriggers(const Dialect& dialect);
// The statements that make the running figures again from the sums over every movement. Inside
// the caller's transaction; on PostgreSQL they hold other computers' movements back until it ends,
// so that none is counted twice or lost.
QStringList rebuild(const Dialect& dialect);

// Rebuilds the figures in a transaction of its own (nested in the caller's, if any). False with
// the database's error text when it could not.
bool rebuildNow(Database& db, QString* error = nullptr);

// For work that writes many movements (a whole database loaded from a snapshot): the triggers are
// taken away while it lasts and the figures rebuilt once at the end, inside the caller's
// transaction, so the running figures are never seen out of step.
class Suspended {
public:
    explicit Suspended(Database& db);
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;
    bool ok() const { return m_ok; }
    // Rebuilds the figures and puts the triggers back. Without it (an error on the way), the
    // caller's transaction must be rolled back, which puts them back too.
    bool finish(QString* error = nullptr);

private:
    Database& m_db;
    bool m_ok = false;
};

} // namespace stockledger
