#pragma once

#include <QDate>
#include <QString>

// Amounts, numbers and dates written out in Portuguese words, as receipts, promissory notes and
// exchange vouchers print them. Pure functions: no window, no table, no message.
namespace words {

struct AmountWords {
    QString text; // empty for zero and for an amount out of range
    bool outOfRange = false; // the caller tells the user (outOfRangeMessage) and keeps the amount
};

// The amount in reais and centavos, words capitalised ("Um Mil, e Um Reais."). The amount is
// rounded to the cent, half away from zero, before anything else, so the words always say what
// the figures printed beside them say; an amount that rounds to 0,00 has no words, one that
// rounds below zero or above 999.999,99 is out of range.
AmountWords amountInWords(double reais);

// What the user is told about an amount out of range.
QString outOfRangeMessage();

// 1 to 999.999.999.999.999 in lower-case words ("quatro mil, quinhentos e sessenta e sete");
// empty for zero, negative numbers and numbers beyond that.
QString integerInWords(qint64 n);

// "Ao(s) sete dia(s) do mes de janeiro do ano de dois mil e nove"; empty for an invalid date.
QString dateInWords(const QDate& date);

// The issue date of a receipt or note: "07 de janeiro de 2009".
QString issueDateText(const QDate& date);

} // namespace words
