#pragma once

#include "reports/ReportQueries.h"

#include <QImage>
#include <QSize>

class QChart;

// The period's money day by day: bars for what came in and what went out, a line for the
// balance since the period began. The screen shows it; the summary report prints it.
namespace reports {

// Every day of the period when it is short enough to read day by day (two months), otherwise the
// days on which money moved.
QList<DayFlow> chartDays(const CashFlow& flow, const Period& period);

// A new chart (the caller owns it) over those days; its texts in the given point size (0: the
// widgets' own).
QChart* makeCashFlowChart(const QList<DayFlow>& days, int pointSize = 0);

// The chart drawn into a picture of the given size in pixels, for printing.
QImage renderCashFlowChart(const QList<DayFlow>& days, const QSize& pixels = QSize(1600, 800));

} // namespace reports
