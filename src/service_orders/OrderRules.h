#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <optional>

class Database;
class Table;

// What the service-order screen decides without a window: numbering, the lock of a finished
// order, the stock check of an item, the totals and the discount limit, the administrator's
// password. The screen and the benchmark both come here.
namespace orders {

inline const QString finished = QStringLiteral("FINALIZADO");
inline const QString open = QStringLiteral("EM ABERTO");
inline const QString kindOrder = QStringLiteral("PV");
inline const QString kindQuote = QStringLiteral("OC");
inline const QString cashPayment = QStringLiteral("DINHEIRO");

// The states an order goes through, as the state lists offer them.
QStringList states();

// A finished order refuses every change until the administrator reopens it.
bool isLocked(const QString& andamento);

// What the screen says when a finished order is changed, and when an order is finished without
// its kind.
QString lockedMessage();
QString kindMessage();
// "Prezado Operador: Valor do Desconto não Permitido !"
QString discountRefusal();

// The rules of every store of an order and of its items (see recordrules): a finished order needs
// its kind and a discount within the limit of what its items come to now; a typed number is a
// number no other order has; the seller is an employee; a finished order keeps everything but its
// state, payment and receipt; amounts, quantities and numbers within range.
void installRules();

// What an order looked like, as far as its state goes: its kind, its state and whether its payment
// was taken in (DtOs).
struct StateView {
    QString kind;
    QString state;
    bool received = false;
};
// What a save of an order says when another computer changed its state (or took its payment in)
// since this computer showed it: "Esta ordem de serviço já foi finalizada em outro computador.",
// "... já foi reaberta ...", "... já foi entregue ..."; an empty text when neither changed, for the
// general words of a record changed elsewhere.
QString staleMessage(const StateView& shown, const StateView& stored);

// Makes every store of orders through this cursor act on an order's state only as it was shown: a
// record changed meanwhile by another computer is not overwritten and the refusal says what
// changed (above); the order's warranty follows its state in the same unit as the store, so that a
// finish written once starts it once and a finish refused starts nothing.
void followStateChanges(Table& orders);

// The number a new order gets: the number of the last order in Chave order plus 1, 1 on an empty
// table. A last order without a number continues after the highest number instead, so no new
// order takes a number already given.
qint64 nextNumber(Database& db);

// Stores a new order at once ("EM ABERTO", today, now, "DINHEIRO", no discount, total 0) with its
// number, both in one transaction so that two computers cannot take the same number. The new
// order's Chave, or nullopt (error says why).
std::optional<qint64> insertNew(Database& db, const QDate& today, const QTime& now, QString* error = nullptr);

// Whether another order (not the one with Chave except) already has this number.
bool numberTaken(Database& db, double number, qint64 except);

// Deletes an order together with its item rows, in one transaction.
bool deleteOrder(Database& db, qint64 chave, QString* error = nullptr);

enum class StockCheck { Accepted, AboveStock, NoStock };

// The stock check of an item, in its order: a fractional quantity is never checked; with a stock
// of at least 1 the quantity may not exceed it; below 1 only a service ("N") or a product that may
// be sold without stock ("S") passes.
StockCheck checkStock(double stock, double quantity, const QString& monitorarEstq, const QString& permiteVenda);

// The sum of Qtd × ValorUni over the items of an order, unrounded; empty values count 0.
double itemSum(Database& db, qint64 chave);

// The maximum discount in percent (configExt), 0 when none is set.
double maxDiscountPercent(Database& db);

// Whether a discount in reais is allowed on an item sum with the maximum percentage: never
// negative, and at most itemSum × percent / 100 (the limit itself is allowed).
bool discountAllowed(double discount, double itemSum, double percent);

// Whether the typed password is the one of the administrator "QZW". The reopening box types in
// upper case while passwords are kept in lower case, so the text is folded first.
bool administratorPasswordMatches(Database& db, const QString& typed);

// Whether an employee has this code (the seller of an order must be one).
bool isEmployee(Database& db, double code);

// The subtotal of a line as the removal question shows it: a plain number, "12,5".
QString plainNumber(double value);

} // namespace orders
