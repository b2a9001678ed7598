#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// Brazilian formats, whatever the machine's locale: decimal comma, thousands point, dd/mm/yyyy.
namespace fmt {

inline constexpr QChar decimalSeparator = u',';
inline constexpr QChar thousandSeparator = u'.';

// Formats a number through a display mask such as "###,##0.00", "######0.00", "0000000000000",
// "R$ #####0.00" or "#.#,": '0' a digit always shown, '#' a digit shown when significant, the first
// '.' the decimal point, any ',' turns on thousands separators, quoted text and other
// characters stand as they are, and up to three sections "positive;negative;zero". The value is
// rounded half away from zero on its shortest decimal form, so 2.675 with two decimals is "2,68".
QString formatFloat(const QString& mask, double value);

// "R$ 1.234,56"; negative amounts as "-R$ 1.234,56".
QString currency(double value);

// dd/mm/yyyy, and an empty text for a null date.
QString date(const QDate& d);
// hh:mm:ss, or hh:mm when withSeconds is false; empty for a null time.
QString time(const QTime& t, bool withSeconds = true);

// Rounds half away from zero to the given decimals, on the shortest decimal form of value.
double roundTo(double value, int decimals);

struct NumberResult {
    double value = 0;
    QString error; // empty when the text was a number
    bool ok() const { return error.isEmpty(); }
};
// Reads a typed number: "1.234,56", "-5", "12,5", " 7 "; thousands points are ignored, the comma
// is the decimal separator. An empty text is refused unless emptyIsZero.
NumberResult parseNumber(const QString& text, bool emptyIsZero = false);

struct DateResult {
    QDate value; // null for an empty text when allowed
    QString error;
    bool ok() const { return error.isEmpty(); }
};
// Reads a typed date dd/mm/yyyy (also d/m/yy, and blanks or '_' left by a date mask). An empty text
// (or an untouched mask "__/__/____") gives a null date, which is not an error.
DateResult parseDate(const QString& text);

struct TimeResult {
    QTime value;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
// Reads hh:mm or hh:mm:ss; empty gives a null time.
TimeResult parseTime(const QString& text);

// Portuguese names: "domingo".."sábado" and "janeiro".."dezembro", lower case.
QString weekdayName(const QDate& d);
QString monthName(int month);

// Adds calendar months keeping the day, or the month's last day when the day does not exist
// (31/01 + 1 month = 28/02 or 29/02).
QDate addMonths(const QDate& d, int months);

} // namespace fmt
