// A small shop's April for looking at the reports: "pdf FOLDER" writes every report of the cash
// flow, the report centre and the commissions there; with no argument the cash-flow screen and
// the report centre open on it; 'png FOLDER' saves pictures of both screens there. Not a test; built on request (target
// demo_reports).
#include "ReportFixture.h"
#include "platform/Clock.h"
#include "printing/Painting.h"
#include "reports/CashFlowChart.h"
#include "reports/CashFlowScreen.h"
#include "reports/ReportCentreScreen.h"
#include "reports/ReportLayouts.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

using namespace reportfixture;
using namespace reports;

// The clock is fixed at 30 April 2024 17:45, so every "current month" and "today" the screens
// compute falls in the seeded April.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    theme::apply();
    translations::install();
    WidgetPrompt prompt;
    // prompt lives until main returns, so the registered pointer stays valid while the windows
    // run.
    Prompt::setInstance(&prompt);
    FixedClock clock(QDateTime(QDate(2024, 4, 30), QTime(17, 45)));
    Clock::setInstance(&clock);
    TestDatabase tdb;
    Database& db = tdb.db();

    // Employee 1 takes 10 commission and employee 2 takes 5. All sales and orders below use seller
    // 2.
    employee(db, 1, QStringLiteral("CARLOS TÉCNICO"), 10);
    employee(db, 2, QStringLiteral("JOANA VENDEDORA"), 5, QStringLiteral("S"), QStringLiteral("ATENDENTE"));
    const char* names[] = { "CABO USB TIPO C 1 METRO REFORÇADO", "FONTE 12V 2A", "TELA 6.1 POLEGADAS",
        "BATERIA 3000MAH", "MÃO DE OBRA TROCA DE TELA", "PELÍCULA DE VIDRO" };
    // Codes run from 7891000000010 to …15. Price is 20+15i and cost is 8+6i, e.g. i=3 gives 65 and
    // 26. i=5 has cost 0, i=4 is not stock-monitored, and only the first two are ACESSÓRIOS.
    for (int i = 0; i < 6; ++i)
        product(db, 7891000000010.0 + i, QString::fromUtf8(names[i]), 20.0 + 15 * i, i == 5 ? 0 : 8.0 + 6 * i,
            i == 4 ? QStringLiteral("N") : QStringLiteral("S"),
            i < 2 ? QStringLiteral("ACESSÓRIOS") : QStringLiteral("PEÇAS"));
    for (int d = 1; d <= 30; ++d) {
        const QDate day(2024, 4, d);
        // dayOfWeek 7 is Sunday, so Sundays get no rows at all.
        if (day.dayOfWeek() == 7)
            continue;
        // Sale value is 35.5*(d%5+1), and its one item has qty d%5+1 at 35.5. For d=4 that is 5 ×
        // 35.5 = 177.5, so item and sale totals agree.
        const QVariant s = sale(db, day, 35.5 * (d % 5 + 1), QStringLiteral("S"), QStringLiteral("PV"), 2, d);
        saleItem(db, s, 7891000000010.0 + d % 3, QString::fromUtf8(names[d % 3]), d % 5 + 1, 35.5);
        // Every third day an order is opened two days earlier and received that day. Its items sum
        // to its total: 120 + (60+d) = 180+d, e.g. 189 for d=9.
        if (d % 3 == 0) {
            const QVariant o = order(db, day.addDays(-2), day, 180 + d, QStringLiteral("FINALIZADO"),
                QStringLiteral("PV"), 2, QStringLiteral("CARLOS TÉCNICO"), 100 + d);
            orderItem(db, o, 7891000000012.0, QString::fromUtf8(names[2]), 1, 120);
            orderItem(db, o, 7891000000014.0, QString::fromUtf8(names[4]), 1, 60 + d, QStringLiteral("N"));
        }
        // Every fourth day a receivable falls due ten days earlier, is paid that day and is worth
        // 90+d.
        if (d % 4 == 0)
            bill(db, "tbreceber", QStringLiteral("CLIENTE %1").arg(d), day.addDays(-10), day, 90 + d);
        // Every sixth day a payable is due and paid on the same day. d=12 and 24 give rent at 900,
        // and the other multiples of 6 give a 250 supplier bill.
        if (d % 6 == 0)
            bill(db, "tbpagar", d % 12 ? QStringLiteral("FORNECEDOR DE PEÇAS") : QStringLiteral("ALUGUEL DA LOJA"), day,
                day, d % 12 ? 250 : 900);
    }
    // Runs once, after every product and item row is in.
    recomputeStock(db);

    const Period april { QDate(2024, 4, 1), QDate(2024, 4, 30) };
    // The pdf mode needs the folder as a second argument; otherwise the screens open.
    if (argc > 2 && QByteArray(argv[1]) == "pdf") {
        const QDir out(QString::fromLocal8Bit(argv[2]));
        // One CashFlow feeds the summary, entries and exits reports and the chart.
        const CashFlow flow = cashFlow(db, april);
        const QList<std::pair<const char*, printing::Report>> all {
            { "fluxo", cashFlowSummaryReport(flow, april, renderCashFlowChart(chartDays(flow, april))) },
            { "fluxo-entradas", cashFlowEntriesReport(flow, april) },
            { "fluxo-saidas", cashFlowExitsReport(flow, april) },
            { "fluxo-os", orderDetailsReport(orderDetails(db, april), april) },
            { "fluxo-vendas", saleDetailsReport(saleDetails(db, april), april) },
            { "precos", priceListReport(priceList(db)) },
            { "estoque", stockListReport(stockList(db)) },
            { "falta", outOfStockReport(outOfStock(db)) },
            { "vendas", counterSalesReport(counterSales(db, april), april) },
            { "entrada-caixa", saleEntriesReport(saleEntries(db, april), april) },
            { "entradas-os", counterSalesReport(orderEntries(db, april), april) },
            { "recebimentos-os", orderReceiptsReport(orderReceipts(db, april, QStringLiteral("FINALIZADO")), april) },
            { "mais-vendidos", bestSellersReport(bestSellers(db, april), april) },
            { "caixa-geral", generalCashReport(generalCash(db, april), april) },
            { "ganhos", profitReport(profit(db, april), april) },
            { "comissao",
                sellerCommissionReport(sellerCommission(db, 2, april, CommissionKind::All), CommissionKind::All, april,
                    QStringLiteral("2"), QStringLiteral("JOANA VENDEDORA")) },
            { "tecnicos", technicianCommissionReport(technicianCommission(db, april), april) },
        };
        // exportPdf returns an empty string on success. qFatal stops at the first report that
        // fails, naming it.
        for (const auto& [name, report] : all) {
            const QString error
                = printing::exportPdf(report, out.filePath(QString::fromUtf8(name) + QStringLiteral(".pdf")));
            if (!error.isEmpty())
                qFatal("%s: %s", name, qPrintable(error));
        }
        // Returns before any window is created.
        return 0;
    }
    TFormFluxo flow(db);
    flow.show();
    TFormRelatorios centre(db);
    centre.show();
    // Both windows are shown before grabbing so they have been laid out.
    if (argc > 2 && QByteArray(argv[1]) == "png") {
        const QDir out(QString::fromLocal8Bit(argv[2]));
        // currentMonth is taken from the fixed clock set above, then the order details are shown
        // before the picture.
        flow.currentMonth();
        flow.showOrderDetails();
        flow.grab().save(out.filePath(QStringLiteral("fluxo.png")));
        centre.currentMonth();
        // The profit is computed before the grab so the saved page is not empty; index 5 is the
        // page captured.
        centre.computeProfit();
        centre.pages()->setCurrentIndex(5);
        centre.grab().save(out.filePath(QStringLiteral("relatorios.png")));
        return 0;
    }
    // With neither mode, both screens stay open until the application quits.
    return app.exec();
}
