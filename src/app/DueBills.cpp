/*
 * Hands the main window's due-bill filters and sums over to the bill rules unchanged, and builds
 * the text of the status bar's date and version panels.
 */
#include "app/DueBills.h"

#include "cash/BillRules.h"
#include "data/Table.h"
#include "platform/Formats.h"

namespace duebills {

// The same open bills the bills screens remind of and list as overdue.
Filter dueToday(const QDate& today) { return bills::dueOn(today); }

Filter overdue(const QDate& today) { return bills::overdue(today); }

double total(const Table& table) { return bills::total(table); }

QString caption(double amount) { return QStringLiteral("R$ ") + fmt::formatFloat(QStringLiteral("#,##0.00"), amount); }

QString statusDate(const QDate& d)
{
    return QStringLiteral("%1 ,  %2  de  %3  de  %4")
        .arg(fmt::weekdayName(d), d.toString(QStringLiteral("dd")), fmt::monthName(d.month()), d.toString(QStringLiteral("yyyy")));
}

QString statusVersion(const QString& version)
{
    QStringList parts = version.split(u'.');
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    QStringList numbers;
    for (int i = 0; i < 4; ++i)
        numbers << QString::number(parts[i].toInt());
    return QStringLiteral("Versão 2019 - ") + numbers.join(u'.');
}

} // namespace duebills
