#pragma once

#include "counter/OpenSales.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class Database;

// What the sale counter decides without a window: which product a typed code names, whether the
// stock lets a quantity go, the sale's total, the discount limit, the change, and removing a sale
// with its items.
namespace counter {

struct Product {
    double code = 0;
    QString description;
    double price = 0;
    QString monitor; // MonitorarEstq
    QString allowSale; // PermiteVenda
};

// The product whose code the typed digits give; a scanner's leading zeros and blanks do not
// matter. nullopt when the text holds no code or no product has it.
std::optional<Product> findProduct(Database& db, const QString& typed);

enum class StockVerdict { Accepted, AboveStock, NoStock };

// Only whole quantities of a stock-tracked product that may not be sold short are checked; a
// fraction (weighed goods) always goes through.
StockVerdict stockVerdict(const Product& product, double stock, double quantity);

// The stock the counter sells from: entries less what counter sales and service orders took (the
// counter must not sell what the workshop already used). nullopt when the database did not answer.
std::optional<double> counterStock(Database& db, double code);

// Sum of Qtd × ValorUni over the items of the sale (by its Chave), unrounded.
double itemsTotal(Database& db, qint64 saleKey);

// The largest discount allowed against an amount, with the settings' percentage.
double discountLimit(double amount, double percent);
// A discount is allowed when it is not negative and not above the limit; amounts are compared in
// cents so that 2,55 against a limit computed as 2,5500000001 passes.
bool discountAllowed(double discount, double limit);
// The maximum discount percentage of the settings (0 when none was saved).
double maxDiscountPercent(Database& db);

// received − total, or 0 when nothing was typed.
double change(const QString& receivedText, double total);

// What to tell about an amount typed as received that no sale could take (a barcode read into the
// box); nullopt when it is within the range of money.
std::optional<QString> receivedProblem(double received);

// The rules of every store of a sale and of its items (see recordrules): amounts, quantities and
// numbers within range. A sale is stored as it stands otherwise (the exchange screen relies on it).
void installRules();

// The next sale number: the highest stored + 1, or 1. A deleted last sale gives its number back.
qint64 nextSaleNumber(Database& db);

// Deletes the sale and every item row of it in one unit, so no orphan rows stay behind to be
// counted by the stock, and ends its ownership. With shownState (Finalizada as the screen showed
// it) the sale goes only while it is still in that state; without it, in any state, as long as it
// is still there. Otherwise nothing is touched and the outcome says what changed or failed.
Outcome removeSale(Database& db, qint64 saleKey, const std::optional<QString>& shownState = std::nullopt);

// What finalizing writes besides the state.
struct Finalization {
    double received = 0; // VrRecebido
    QVariant clientCode; // CodCliente
    QString clientName; // NomeCliente
    QDate day; // DtModifica
    QString shownState = QStringLiteral("N"); // Finalizada as the screen showed it
};
// Finalizes a sale only while it is still in the state shown (unfinished), in one unit with tie (its place in the
// till's session, false to refuse) and the end of its ownership: of two computers finalizing the
// same sale exactly one does. Nothing is written unless all of it is.
Outcome finalizeSale(Database& db, qint64 saleKey, const Finalization& f, const std::function<bool()>& tie);

// The built-in administrator's password check: the password of the user whose login is "QZW".
// The box it is typed in shows upper case, so it is compared in lower case; empty never matches.
bool administratorPasswordMatches(Database& db, const QString& typed);

// Quantity typed in the quantity box: a message when it is no number, not above 0 or above the
// largest quantity (a barcode read into the box).
struct Quantity {
    double value = 0;
    QString error;
};
Quantity readQuantity(const QString& text);

// The client of a sale for printed documents (empty map for an unknown client, such as 0).
QVariantMap clientFor(Database& db, double clientCode);

} // namespace counter
