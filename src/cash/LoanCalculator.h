#pragma once

#include <QString>
#include <optional>

// The loan calculator of the receivables screen: the constant instalment of a loan at compound
// interest. TAXA is the rate in percent per period, MESES the number of periods (fractions allowed),
// VALOR the amount lent.
class TJUROS {
public:
    double TAXA = 0;
    double MESES = 0;
    double VALOR = 0;

    // VALOR × i × (1 + i)^n / ((1 + i)^n − 1) with i = TAXA / 100 and n = MESES. No instalment when
    // any of the three is zero (the formula has none to give), and none for a rate of −100 % or
    // below, where (1 + i) has no logarithm.
    std::optional<double> prestacao() const;
};

namespace loan {

// What "Calcular" shows for the three boxes as typed: the instalment formatted "#,##0.00", empty
// when there is none. A box that is not a number, or a rate of −100 % or below, gives the message
// in `error` and an empty result.
QString calculate(const QString& months, const QString& rate, const QString& amount, QString* error);

} // namespace loan
