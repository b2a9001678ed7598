#pragma once

#include "data/Filter.h"

#include <QDate>
#include <QString>

class Table;

// The bills the main window warns about: open bills due today and open bills overdue, of both
// the payables and the receivables.
namespace duebills {

Filter dueToday(const QDate& today);
Filter overdue(const QDate& today);
// Sum of Valordocumento over the table's view; the current record stays where it was.
double total(const Table& table);
// "R$ " followed by the amount with thousands separators and two decimals.
QString caption(double amount);

// The status bar's date: "quarta-feira ,  16  de  dezembro  de  2026".
QString statusDate(const QDate& d);
// "Versão 2019 - " and the program's four-part version.
QString statusVersion(const QString& version);

} // namespace duebills
