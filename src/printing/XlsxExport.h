#pragma once

#include <QString>

namespace printing {

class Report;

// Saves a tabular report as a spreadsheet: one header row with the column headings, then one row
// per detail line. Numbers stay numbers (shown through the column's mask), dates are dates shown
// as dd/mm/yyyy, anything else is text. Returns an error text, empty on success.
QString exportXlsx(const Report& report, const QString& path);

// The spreadsheet number format that shows numbers as a display mask does: literal text such as
// "R$ " is quoted, the placeholders are kept.
QString spreadsheetNumberFormat(const QString& mask);

} // namespace printing
