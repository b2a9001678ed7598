/*
 * Draws a cash flow as daily in and out bars with a balance line. chartDays fills a short period
 * out to every calendar day. makeCashFlowChart builds the QChart from those days, and
 * renderCashFlowChart paints it into an image for printing. The filling matches flow.days one
 * after another, so they must come in date order.
 */
#include "reports/CashFlowChart.h"

#include "platform/Formats.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>

namespace reports {

QList<DayFlow> chartDays(const CashFlow& flow, const Period& period)
{
    // An invalid or reversed period, or one more than 62 days long, returns flow.days unchanged,
    // with its gaps.
    if (!period.isValid() || period.from.daysTo(period.to) > 62 || period.to < period.from)
        return flow.days;
    QList<DayFlow> out;
    int next = 0;
    double balance = 0;
    // A missing day gets zero in and out and carries the last balance. With entries on days 1 and
    // 3 (balances 100 and 80) and a period of days 1 to 4, day 2 shows 100 and day 4 shows 80.
    // Days before the first entry show 0.
    for (QDate day = period.from; day <= period.to; day = day.addDays(1)) {
        if (next < flow.days.size() && flow.days[next].day == day) {
            out << flow.days[next++];
            balance = out.last().balance;
        } else {
            out << DayFlow { day, 0, 0, balance };
        }
    }
    return out;
}

QChart* makeCashFlowChart(const QList<DayFlow>& days, int pointSize)
{
    auto* chart = new QChart;
    auto* in = new QBarSet(QStringLiteral("Entradas"));
    auto* out = new QBarSet(QStringLiteral("Saídas"));
    in->setColor(QColor(0x2e, 0x7d, 0x32));
    out->setColor(QColor(0xc6, 0x28, 0x28));
    auto* balance = new QLineSeries;
    balance->setName(QStringLiteral("Saldo"));
    balance->setColor(QColor(0x15, 0x65, 0xc0));
    QPen pen = balance->pen();
    pen.setWidthF(2.5);
    balance->setPen(pen);
    // A period of one day has one point, which a line alone does not draw.
    balance->setPointsVisible(true);
    // Both ends start at 0, so the value axis always includes zero.
    double low = 0, high = 0;
    for (int i = 0; i < days.size(); ++i) {
        const DayFlow& d = days[i];
        *in << d.in;
        *out << d.out;
        balance->append(i, d.balance);
        low = std::min(low, d.balance);
        high = std::max({ high, d.in, d.out, d.balance });
    }
    auto* bars = new QBarSeries;
    bars->append(in);
    bars->append(out);
    chart->addSeries(bars);
    chart->addSeries(balance);

    // Days along the bottom at their bars, every day while they fit side by side and every few
    // days for a month or more, so no date has to be cut short.
    const int n = int(days.size());
    auto* x = new QCategoryAxis;
    x->setMin(-0.5);
    // With no days the axis still spans -0.5 to 0.5.
    x->setMax(std::max(0.5, n - 0.5));
    x->setStartValue(-0.5);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Up to 12 days labels every day, up to 35 labels every third day; 62 days gives (62+9)/10 =
    // 7.
    const int step = n <= 12 ? 1 : n <= 35 ? 3 : (n + 9) / 10;
    for (int i = 0; i < n; i += step)
        x->append(days[i].day.toString(QStringLiteral("dd/MM")), i);
    x->setGridLineVisible(false);
    auto* y = new QValueAxis;
    // When every value is zero, high equals low and the range becomes 0 to 1.
    y->setRange(low, high > low ? high : low + 1);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Both axes are added first, so every series can be attached to each of them.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->setTitle(QStringLiteral("Entradas, saídas e saldo por dia"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    if (pointSize > 0) {
        QFont font = chart->font();
        font.setPointSize(pointSize);
        x->setLabelsFont(font);
        y->setLabelsFont(font);
        chart->legend()->setFont(font);
        font.setBold(true);
        chart->setTitleFont(font);
    }
    return chart;
}

QImage renderCashFlowChart(const QList<DayFlow>& days, const QSize& pixels)
{
    QGraphicsScene scene;
    // Texts sized for the picture as it is printed, about 19 cm wide.
    QChart* chart = makeCashFlowChart(days, qMax(8, pixels.width() / 75)); // the scene owns it from here
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(pixels)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The source and target rectangles are the same, so the scene is painted at one to one.
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)), QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

} // namespace reports
