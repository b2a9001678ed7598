#pragma once

#include "data/RecordRules.h"

#include <QString>
#include <optional>

class Table;

// The sane ranges of what the shop types, said once for every screen: an amount of money never
// above 9.999.999,99 (a barcode read into a value box is refused, not taken as billions), a
// quantity never above 99.999, a record number at most 13 digits and whole (it stays exact in a
// double and in a 64-bit integer).
namespace ranges {

inline constexpr double maxMoney = 9999999.99;
inline constexpr double maxQuantity = 99999;
inline constexpr double maxRecordNumber = 9999999999999.0;

enum class Sign { NotNegative, Any };

// What to tell about a value outside its range; nullopt when it fits. caption names the box.
std::optional<QString> moneyProblem(double value, const QString& caption, Sign sign = Sign::NotNegative);
std::optional<QString> quantityProblem(double value, const QString& caption, Sign sign = Sign::NotNegative);
std::optional<QString> recordNumberProblem(double value, const QString& caption);

// The same as rules of a record: a field the pending record gives a value (see
// recordrules::touches) must fit; an empty field always does.
std::optional<recordrules::Refusal> money(
    const Table& table, const QString& field, const QString& caption, Sign sign = Sign::NotNegative);
std::optional<recordrules::Refusal> quantity(
    const Table& table, const QString& field, const QString& caption, Sign sign = Sign::NotNegative);
std::optional<recordrules::Refusal> recordNumber(const Table& table, const QString& field, const QString& caption);

} // namespace ranges
