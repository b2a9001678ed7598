#include "app/DueBills.h"

#include "data/Table.h"
#include "platform/Formats.h"

namespace duebills {

Filter dueToday(const QDate& today)
{
    return Filter::all({ Filter::ge(QStringLiteral("DataVencimento"), today), Filter::le(QStringLiteral("DataVencimento"), today),
        Filter::openBill() });
}

Filter overdue(const QDate& today)
{
    return Filter::all({ Filter::lt(QStringLiteral("DataVencimento"), today), Filter::openBill() });
}

double total(const Table& table)
{
    const int field = table.def().fieldIndex(QStringLiteral("Valordocumento"));
    double sum = 0;
    constexpr int block = 256;
    for (int first = 0; first < table.recordCount(); first += block)
        for (const QVariantList& row : table.readRows(first, block))
            sum += row.value(field).toDouble();
    return sum;
}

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
