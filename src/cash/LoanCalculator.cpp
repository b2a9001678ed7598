/*
 * Works out the constant instalment of a compound-interest loan. loan::calculate parses the three
 * boxes of the screen, rejects bad input with a message, then runs TJUROS::prestacao and formats
 * the result.
 */
#include "cash/LoanCalculator.h"

#include "platform/Formats.h"

#include <cmath>

std::optional<double> TJUROS::prestacao() const
{
    const double i = TAXA / 100;
    const double n = MESES;
    if (i == 0 || n == 0 || VALOR == 0 || i <= -1)
        return std::nullopt;
    // (1 + i)^n is taken through exp and log, so a fractional number of months also works.
    // Example: TAXA 10, MESES 2, VALOR 1000 gives growth 1.21, factor 0.21 / 0.121 ≈ 1.7355 and an
    // instalment of about 576.19.
    const double growth = std::exp(n * std::log(1 + i));
    return VALOR / ((growth - 1) / (i * growth));
}

namespace loan {

QString calculate(const QString& months, const QString& rate, const QString& amount, QString* error)
{
    const fmt::NumberResult n = fmt::parseNumber(months);
    const fmt::NumberResult t = fmt::parseNumber(rate);
    const fmt::NumberResult v = fmt::parseNumber(amount);
    // The three values are checked in the order months, rate, amount, and only the first failing
    // one's message is reported.
    for (const auto* r : { &n, &t, &v })
        if (!r->ok()) {
            if (error)
                *error = r->error;
            return {};
        }
    if (t.value <= -100) {
        if (error)
            *error = QStringLiteral("A Taxa de Juros deve ser maior que -100%!");
        return {};
    }
    TJUROS juros;
    juros.MESES = n.value;
    juros.TAXA = t.value;
    juros.VALOR = v.value;
    const std::optional<double> p = juros.prestacao();
    // A zero months, rate or amount gives no instalment and an empty result, but leaves `error`
    // untouched.
    return p ? fmt::formatFloat(QStringLiteral("#,##0.00"), *p) : QString();
}

} // namespace loan
