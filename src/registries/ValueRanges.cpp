/*
 * Range checks for money, quantities and record numbers, each in two layers. A *Problem function
 * turns a value into the message to show, or nullopt when it fits. A wrapper reads the field from
 * the pending record and, through asRefusal, turns that message into a warning Refusal on the
 * field.
 */
#include "registries/ValueRanges.h"

#include "data/Table.h"
#include "platform/Formats.h"

#include <cmath>

namespace ranges {

namespace {

    QString moneyText(double v) { return fmt::formatFloat(QStringLiteral("#,##0.00"), v); }
    QString wholeText(double v) { return fmt::formatFloat(QStringLiteral("#,##0"), v); }

    // A null value, or a field the pending record does not touch, returns nullopt before problem
    // is called, so a stored value that is out of range is not refused again.
    std::optional<recordrules::Refusal> asRefusal(
        const Table& table, const QString& field, const std::function<std::optional<QString>(double)>& problem)
    {
        const QVariant v = table.value(field);
        if (v.isNull() || !recordrules::touches(table, { field }))
            return std::nullopt;
        if (const auto why = problem(v.toDouble()))
            return recordrules::Refusal { *why, field, PromptIcon::Warning, {} };
        return std::nullopt;
    }

} // namespace

std::optional<QString> moneyProblem(double value, const QString& caption, Sign sign)
{
    // NotNegative makes the low end 0; Any mirrors the top end, giving -9.999.999,99.
    const double low = sign == Sign::NotNegative ? 0.0 : -maxMoney;
    // Compared in cents: 9.999.999,994 is stored as 9.999.999,99 and fits.
    if (std::isfinite(value) && fmt::roundTo(value, 2) >= low && fmt::roundTo(value, 2) <= maxMoney)
        return std::nullopt;
    return QStringLiteral("O campo \"%1\" aceita valores de %2 a %3.")
        .arg(caption, moneyText(low), moneyText(maxMoney));
}

std::optional<QString> quantityProblem(double value, const QString& caption, Sign sign)
{
    const double low = sign == Sign::NotNegative ? 0.0 : -maxQuantity;
    // Quantities are not rounded: 99.999,5 is refused, and 0 is the low end for NotNegative.
    if (std::isfinite(value) && value >= low && value <= maxQuantity)
        return std::nullopt;
    return QStringLiteral("O campo \"%1\" aceita quantidades de %2 a %3.")
        .arg(caption, wholeText(low), wholeText(maxQuantity));
}

std::optional<QString> recordNumberProblem(double value, const QString& caption)
{
    // The value must also be whole: 12.5 and -1 are both refused.
    if (std::isfinite(value) && value >= 0 && value <= maxRecordNumber && value == std::floor(value))
        return std::nullopt;
    return QStringLiteral("O campo \"%1\" aceita números inteiros de 0 a %2.").arg(caption, wholeText(maxRecordNumber));
}

std::optional<recordrules::Refusal> money(const Table& table, const QString& field, const QString& caption, Sign sign)
{
    // The lambda holds caption and sign by reference; it is only used during this call.
    return asRefusal(table, field, [&](double v) { return moneyProblem(v, caption, sign); });
}

std::optional<recordrules::Refusal> quantity(
    const Table& table, const QString& field, const QString& caption, Sign sign)
{
    return asRefusal(table, field, [&](double v) { return quantityProblem(v, caption, sign); });
}

std::optional<recordrules::Refusal> recordNumber(const Table& table, const QString& field, const QString& caption)
{
    return asRefusal(table, field, [&](double v) { return recordNumberProblem(v, caption); });
}

} // namespace ranges
