#pragma once

#include "counter/OpenSales.h"
#include "printing/Report.h"
#include "registries/Company.h"

#include <QDate>
#include <QString>
#include <QStringList>

class Database;

// What the exchanges screen decides without a window: taking an item back out of a stored sale,
// the sale's total after it, and the credit voucher handed to the customer.
namespace exchange {

// Writes the sale's total again from its stored items: the sum of Qtd × ValorUni less the discount
// (an empty discount is stored as 0). A sale left without items reads minus its discount. False,
// with error set, when the database refused; nothing is then changed.
bool retotal(Database& db, qint64 saleKey, QString* error = nullptr);

// Deletes one item row and totals its sale again, in one unit, so the sale's total never disagrees
// with its items. An item another computer took out first (or whose sale, saleKey when given, it
// cancelled) is not taken out twice: the outcome says so and nothing is touched.
counter::Outcome removeItem(Database& db, qint64 itemKey, qint64 saleKey = 0);

// "Cidade-UF, 07 de março de 2026", the place and date printed on the voucher.
QString placeAndDate(const company::Company& company, const QDate& today);

enum class ValueIn { Purchases, Cash };

// The voucher as the operator filled it in.
struct Voucher {
    QString typedValue; // as typed in "Valor do Vale: "
    QString clientName;
    QString placeAndDate;
    ValueIn valueIn = ValueIn::Purchases;
    QString notes;
};

// The texts printed on the voucher, or the message that refuses it.
struct VoucherTexts {
    QString value; // "*** R$ 150,00 ***"
    QString words; // "*** Cento e Cinquenta Reais. ***"
    QString valueIn; // "Compras" or "Dinheiro"
    QString notes; // "Obs: …"
    QString error; // why no voucher can be printed; empty when it can
    bool ok() const { return error.isEmpty(); }
};

// "Valor não Preenchido!" for an empty value; the words' out-of-range message for an amount that
// has no words, rather than a voucher with a blank amount.
VoucherTexts voucherTexts(const Voucher& voucher);

// The voucher on A4, one per company name given (one with no name when there is none).
printing::Report voucherReport(const Voucher& voucher, const VoucherTexts& texts, const QStringList& companies);

} // namespace exchange
