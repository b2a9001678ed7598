/*
 * Checks the report queries and the report builders against a database filled by the fixture
 * helpers. Each test inserts rows with bill, order, sale, employee, product and their items, then
 * calls a query over a Period. It compares totals and rows, and several tests also lay out, export
 * or print the result to check the text a user would see. init gives each test function, and each
 * data row, a new TestDatabase, and cleanup drops it, so no test sees another's rows.
 */
#include "../printing/PrintingTestSupport.h"
#include "ReportFixture.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/XlsxExport.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportQueries.h"

#include <QTest>

using namespace reportfixture;
using namespace reports;

namespace {

// The periods are inclusive at both ends, as orderPaidTodayOpenedLastMonth shows with a one-day
// period. march ends before every payment date used below, so it gives the empty case.
const Period april { QDate(2024, 4, 1), QDate(2024, 4, 30) };
const Period march { QDate(2024, 3, 1), QDate(2024, 3, 31) };

// Lays the report out and returns every text item of every page in page order, so tests can match
// single printed strings with contains(). A layout error is recorded as a test failure carrying
// the layout's message.
QStringList texts(const printing::Report& report)
{
    const printing::LayoutResult laid = printing::layoutReport(report);
    if (!laid.ok())
        QTest::qFail(qPrintable(laid.error), __FILE__, __LINE__);
    QStringList out;
    for (const printing::Page& p : laid.document.pages)
        out << p.textList();
    return out;
}

} // namespace

class TestReportQueries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    // QtTest calls init before each test function and each data row, so every test starts from an
    // empty database.
    void init() { m_tdb = std::make_unique<TestDatabase>(); }
    void cleanup() { m_tdb.reset(); }

    void cashFlowCountsWhatWasPaidInThePeriod();
    void cashFlowFootAddsUp();
    void monthOf_data();
    void monthOf();
    void orderPaidTodayOpenedLastMonth();
    void bestSellersMergeDescriptions();
    void sellerCommission_data();
    void sellerCommission();
    void technicianNameMustMatch();
    void profitWithoutCost();
    void stockRecomputeWritesEveryProduct();
    void everyReportWithNoRows();
    void reportsOnPaper();
    void cashFlowCoupon();

private:
    // Only valid between init and cleanup, while m_tdb holds a database.
    Database& db() { return m_tdb->db(); }
    std::unique_ptr<TestDatabase> m_tdb;
};

// A row counts in the period by its payment date, not its opening date, and only if it is paid and
// not excluded by its state or kind.
void TestReportQueries::cashFlowCountsWhatWasPaidInThePeriod()
{
    // Opened on 20 March but paid on 5 April, so it is April's single entry. The open bill beside
    // it has no payment date and never shows.
    bill(db(), "tbreceber", QStringLiteral("PAGO EM ABRIL"), QDate(2024, 3, 20), QDate(2024, 4, 5), 70);
    bill(db(), "tbreceber", QStringLiteral("EM ABERTO"), QDate(2024, 4, 10), QDate(), 999);
    // Of the four orders only this one counts. The "OC" one, the finished but unpaid one and the
    // cancelled one are all left out, so orders is 150.
    order(db(), QDate(2024, 4, 2), QDate(2024, 4, 10), 150);
    order(db(), QDate(2024, 4, 2), QDate(2024, 4, 10), 400, QStringLiteral("FINALIZADO"), QStringLiteral("OC"));
    order(db(), QDate(2024, 4, 2), QDate(), 300); // finished, never paid
    order(db(), QDate(2024, 4, 2), QDate(2024, 4, 11), 80, QStringLiteral("CANCELADO"));
    // Likewise only this sale counts: the one flagged "N" is still open and the one with "OC" is
    // excluded.
    sale(db(), QDate(2024, 4, 12), 30);
    sale(db(), QDate(2024, 4, 12), 500, QStringLiteral("N")); // still open at the counter
    sale(db(), QDate(2024, 4, 12), 600, QStringLiteral("S"), QStringLiteral("OC"));

    const CashFlow inApril = cashFlow(db(), april);
    QVERIFY2(inApril.ok(), qPrintable(inApril.error));
    QCOMPARE(inApril.entries.size(), 1);
    QCOMPARE(inApril.entries.value(0, QStringLiteral("Cliente")).toString(), QStringLiteral("PAGO EM ABRIL"));
    QCOMPARE(inApril.entries.value(0, QStringLiteral("Entrada")).toDate(), QDate(2024, 4, 5));
    QCOMPARE(inApril.receivables, 70.0);
    QCOMPARE(inApril.orders, 150.0);
    QCOMPARE(inApril.sales, 30.0);
    // 250 = 70 from the bill + 150 from the order + 30 from the sale.
    QCOMPARE(inApril.totalIn(), 250.0);
    // The chart's days: money in on the 5th, 10th and 12th, the balance running.
    QCOMPARE(inApril.days.size(), 3);
    // With no tbpagar rows nothing goes out, so the running balance on the last day equals
    // everything that came in.
    QCOMPARE(inApril.days.last().balance, 250.0);

    // March sees nothing, not even the bill opened on 20 March, because its payment fell in April.
    const CashFlow inMarch = cashFlow(db(), march);
    QCOMPARE(inMarch.entries.size(), 0);
    QCOMPARE(inMarch.totalIn(), 0.0);

    // The sale details list what the total counts: the open sale is not there.
    const sql::Result sales = saleDetails(db(), april);
    QCOMPARE(sales.size(), 1);
    QCOMPARE(sales.value(0, QStringLiteral("Total_Venda")).toDouble(), 30.0);
    // The order details also hold only the order the total counted.
    const sql::Result orders = orderDetails(db(), april);
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.value(0, QStringLiteral("Total_Venda")).toDouble(), 150.0);
}

void TestReportQueries::cashFlowFootAddsUp()
{
    bill(db(), "tbreceber", QStringLiteral("A"), QDate(2024, 4, 1), QDate(2024, 4, 3), 100);
    order(db(), QDate(2024, 4, 1), QDate(2024, 4, 4), 50);
    sale(db(), QDate(2024, 4, 5), 30);
    bill(db(), "tbpagar", QStringLiteral("LUZ"), QDate(2024, 4, 1), QDate(2024, 4, 6), 200);
    const CashFlow f = cashFlow(db(), april);
    // Amounts are written with a comma decimal: 100 + 50 + 30 = 180,00 in.
    QCOMPARE(totalInText(f), QStringLiteral("Total das Entradas: 180,00"));
    QCOMPARE(totalOutText(f), QStringLiteral("Total das Saídas: 200,00"));
    // The balance is in minus out: 180 − 200 = −20,00.
    QCOMPARE(balanceText(f), QStringLiteral("Saldo Caixa: -20,00"));
    // The printed summary shows every line the total is made of, the sales included.
    const QStringList printed = texts(cashFlowSummaryReport(f, april));
    // Each expected string must equal one whole text item of the layout, such as "R$ 30,00" for
    // the sales line.
    for (const char* expected : { "FLUXO DE CAIXA", "Entradas Vendas Caixa:", "R$ 30,00", "R$ 50,00", "R$ 100,00",
             "R$ 200,00", "Total das Entradas: 180,00", "Saldo Caixa: -20,00" })
        QVERIFY2(printed.contains(QString::fromUtf8(expected)), expected);
}

void TestReportQueries::monthOf_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("last");
    // The rows cover a non-leap February, a leap February, and December, whose last day is also
    // the year's last.
    QTest::newRow("february 2023") << QDate(2023, 2, 14) << QDate(2023, 2, 28);
    QTest::newRow("february 2024, leap") << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("december") << QDate(2024, 12, 31) << QDate(2024, 12, 31);
}

void TestReportQueries::monthOf()
{
    QFETCH(QDate, day);
    QFETCH(QDate, last);
    // The period must run from the 1st of the day's month to that month's last day, whatever day
    // is passed.
    const Period p = reports::monthOf(day);
    QCOMPARE(p.from, QDate(day.year(), day.month(), 1));
    QCOMPARE(p.to, last);
}

void TestReportQueries::orderPaidTodayOpenedLastMonth()
{
    const QDate today(2024, 5, 15);
    // Opened in April but paid on the day being reported. The fixture's 7 must come back as
    // CodVenda, and the row keeps its April opening date.
    order(db(), QDate(2024, 4, 20), today, 120, QStringLiteral("FINALIZADO"), QStringLiteral("PV"), 1, {}, 7);
    order(db(), QDate(2024, 4, 21), QDate(2024, 4, 22), 40, QStringLiteral("FINALIZADO"), QStringLiteral("OC"));
    const sql::Result entries = orderEntries(db(), { today, today });
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.value(0, QStringLiteral("CodVenda")).toInt(), 7);
    QCOMPARE(entries.value(0, QStringLiteral("DtVenda")).toDate(), QDate(2024, 4, 20));
    // The April total is 0 because the order's money arrived in May. The same order counts in the
    // one-day period of its payment.
    QCOMPARE(generalCash(db(), april).orders, 0.0); // opened then, but received only now
    QCOMPARE(generalCash(db(), { today, today }).orders, 120.0);
    // The April listing is empty too: the first order was paid in May and the second is a quote.
    QCOMPARE(orderEntries(db(), april).size(), 0);
}

void TestReportQueries::bestSellersMergeDescriptions()
{
    // Orders with a total of 0 are enough here, since bestSellers is checked against its item
    // rows.
    const QVariant first = order(db(), QDate(2024, 4, 2), QDate(2024, 4, 3), 0);
    const QVariant second = order(db(), QDate(2024, 4, 2), QDate(2024, 4, 4), 0);
    const QVariant quote
        = order(db(), QDate(2024, 4, 2), QDate(2024, 4, 4), 0, QStringLiteral("FINALIZADO"), QStringLiteral("OC"));
    // Two barcodes share the description "CABO USB" and must merge into one row: Qty 2 + 3 = 5,
    // Total 2 × 10 + 3 × 12 = 56.
    orderItem(db(), first, 7891000000017, QStringLiteral("CABO USB"), 2, 10);
    orderItem(db(), second, 7891000000024, QStringLiteral("CABO USB"), 3, 12);
    orderItem(db(), second, 7891000000031, QStringLiteral("FONTE"), 1, 50);
    // The nine FONTE units on the "OC" order are left out, so FONTE's Qty is 1.
    orderItem(db(), quote, 7891000000031, QStringLiteral("FONTE"), 9, 50);
    const sql::Result best = bestSellers(db(), april);
    QCOMPARE(best.size(), 2);
    QCOMPARE(best.value(0, QStringLiteral("Descricao")).toString(), QStringLiteral("CABO USB"));
    // Read through double and cast to qint64, because the barcode is beyond the range of a 32-bit
    // int.
    QCOMPARE(qint64(best.value(0, QStringLiteral("Codigo")).toDouble()), 7891000000024LL);
    QCOMPARE(best.value(0, QStringLiteral("Qtd")).toDouble(), 5.0);
    QCOMPARE(best.value(0, QStringLiteral("Total")).toDouble(), 56.0);
    QCOMPARE(best.value(1, QStringLiteral("Qtd")).toDouble(), 1.0);

    // Only once FONTE is registered as a product in the ENERGIA category does the category filter
    // find it. CABO USB has no product row, so the filtered result has one row.
    product(db(), 7891000000031, QStringLiteral("FONTE"), 50, 30, QStringLiteral("S"), QStringLiteral("ENERGIA"));
    QCOMPARE(bestSellers(db(), april, QStringLiteral("ENERGIA")).size(), 1);
    // With this text as the category no row matches.
    QCOMPARE(bestSellers(db(), april, QStringLiteral("Filtro Por Categoria")).size(), 0);
}

void TestReportQueries::sellerCommission_data()
{
    QTest::addColumn<QString>("earnsOnSales");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("sales");
    QTest::addColumn<double>("orders");
    QTest::addColumn<double>("commission");
    // Seller 5 earns 5%: (1000 + 500) × 5% = 75. The test body lowers this seller's sale total
    // from 1020 to 1000 for this row only, so it expects the same 75 as the Products row.
    QTest::newRow("all, earns") << "S" << int(CommissionKind::All) << 1000.0 << 500.0 << 75.0;
    // With the flag "N" the all-sales variant counts nothing at all.
    QTest::newRow("all, does not earn") << "N" << int(CommissionKind::All) << 0.0 << 0.0 << 0.0;
    // The product variant ignores the flag and counts the TV item (2 × 500) and the order's PLACA
    // item (500): 1500 × 5% = 75.
    QTest::newRow("products, whatever the flag") << "N" << int(CommissionKind::Products) << 1000.0 << 500.0 << 75.0;
    // Only the INSTALACAO item flagged "N" counts: 20 × 5% = 1. The order's only item is not
    // flagged "N", so orders is 0.
    QTest::newRow("services") << "S" << int(CommissionKind::Services) << 20.0 << 0.0 << 1.0;
}

void TestReportQueries::sellerCommission()
{
    QFETCH(QString, earnsOnSales);
    QFETCH(int, kind);
    QFETCH(double, sales);
    QFETCH(double, orders);
    QFETCH(double, commission);
    employee(db(), 5, QStringLiteral("JOANA"), 5, earnsOnSales, QStringLiteral("ATENDENTE"));
    // The sale total of 1020 matches its two items, 2 × 500 + 20 × 1.
    const QVariant s = sale(db(), QDate(2024, 4, 3), 1020, QStringLiteral("S"), QStringLiteral("PV"), 5);
    saleItem(db(), s, 1, QStringLiteral("TV"), 2, 500);
    saleItem(db(), s, 2, QStringLiteral("INSTALACAO"), 1, 20, QStringLiteral("N"));
    // Seller 6's sale must not reach seller 5's figures.
    sale(db(), QDate(2024, 4, 3), 999, QStringLiteral("S"), QStringLiteral("PV"), 6); // another seller
    // An order counts in the period it was opened in, whatever its state; a quote never.
    const QVariant o
        = order(db(), QDate(2024, 4, 28), QDate(), 500, QStringLiteral("EM ABERTO"), QStringLiteral("PV"), 5);
    orderItem(db(), o, 3, QStringLiteral("PLACA"), 1, 500);
    // A quote in the period and an order opened in March are both left out; only the April order's
    // 500 counts.
    order(db(), QDate(2024, 4, 28), QDate(), 700, QStringLiteral("EM ABERTO"), QStringLiteral("OC"), 5);
    order(db(), QDate(2024, 3, 28), QDate(), 900, QStringLiteral("EM ABERTO"), QStringLiteral("PV"), 5);
    // The all-sales variant counts the sale's total, the item variants its items.
    if (CommissionKind(kind) == CommissionKind::All && earnsOnSales == QLatin1String("S"))
        QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbVendas SET VrVenda = 1000 WHERE CodVendedor = 5")).ok());

    const SellerCommission c = reports::sellerCommission(db(), 5, april, CommissionKind(kind));
    QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
    // Employee 5 exists, so the seller lookup must succeed.
    QVERIFY(c.seller.found);
    QCOMPARE(c.sales, sales);
    QCOMPARE(c.orders, orders);
    QCOMPARE(c.commission(), commission);
}

void TestReportQueries::technicianNameMustMatch()
{
    employee(db(), 1, QStringLiteral("CARLOS"), 10);
    // Technicians are matched by the name written on the order, so both employees named CARLOS are
    // credited for the same order, each at their own percentage.
    employee(db(), 2, QStringLiteral("CARLOS"), 20); // same name: each is credited
    employee(db(), 3, QStringLiteral("PEDRO SILVA"), 10);
    employee(db(), 4, QStringLiteral("ANA"), QVariant()); // no percentage: earns nothing
    const QVariant a = order(db(), QDate(2024, 4, 2), QDate(), 0, QStringLiteral("EM ABERTO"), QStringLiteral("PV"), 1,
        QStringLiteral("CARLOS"));
    orderItem(db(), a, 1, QStringLiteral("MAO DE OBRA"), 1, 100, QStringLiteral("N"));
    orderItem(db(), a, 2, QStringLiteral("PECA"), 1, 900, QStringLiteral("S"));
    const QVariant b = order(db(), QDate(2024, 4, 2), QDate(), 0, QStringLiteral("EM ABERTO"), QStringLiteral("PV"), 1,
        QStringLiteral("PEDRO S."));
    orderItem(db(), b, 1, QStringLiteral("MAO DE OBRA"), 1, 100, QStringLiteral("N"));
    const QVariant c = order(db(), QDate(2024, 4, 2), QDate(), 0, QStringLiteral("EM ABERTO"), QStringLiteral("PV"), 1,
        QStringLiteral("ANA"));
    orderItem(db(), c, 1, QStringLiteral("MAO DE OBRA"), 1, 60, QStringLiteral("N"));

    const sql::Result r = technicianCommission(db(), april);
    // Three rows: ANA and the two CARLOS; PEDRO SILVA has none.
    QCOMPARE(r.size(), 3);
    QCOMPARE(r.value(0, QStringLiteral("Nome")).toString(), QStringLiteral("ANA"));
    // ANA's missing percentage gives a commission of 0, and her row still appears.
    QCOMPARE(r.value(0, QStringLiteral("Comissao")).toDouble(), 0.0);
    // Only the labour item flagged "N" (100) makes the total; the 900 part flagged "S" is not
    // counted. At 10% that gives 10.
    QCOMPARE(r.value(1, QStringLiteral("Total")).toDouble(), 100.0);
    QCOMPARE(r.value(1, QStringLiteral("Comissao")).toDouble(), 10.0);
    // The second CARLOS earns 20% of the same 100.
    QCOMPARE(r.value(2, QStringLiteral("Comissao")).toDouble(), 20.0);
}

void TestReportQueries::profitWithoutCost()
{
    // CAPA costs 10 and BRINDE has a cost of 0, the case where a margin over cost cannot be
    // computed.
    product(db(), 1, QStringLiteral("CAPA"), 30, 10);
    product(db(), 2, QStringLiteral("BRINDE"), 5, 0);
    const QVariant o = order(db(), QDate(2024, 4, 2), QDate(), 0, QStringLiteral("EM ABERTO"));
    orderItem(db(), o, 1, QStringLiteral("CAPA"), 2, 30);
    orderItem(db(), o, 2, QStringLiteral("BRINDE"), 1, 5);
    const sql::Result r = profit(db(), april);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.value(0, QStringLiteral("Descricao")).toString(), QStringLiteral("BRINDE"));
    QCOMPARE(r.value(0, QStringLiteral("CustoTotal")).toDouble(), 0.0);
    QCOMPARE(r.value(0, QStringLiteral("Lucro")).toDouble(), 5.0);
    // With no cost the percentage is null rather than a division by zero, while the profit is
    // still the full 5.
    QVERIFY(r.value(0, QStringLiteral("Percentual")).isNull());
    QCOMPARE(r.value(1, QStringLiteral("Lucro")).toDouble(), 40.0);
    // 2 × 30 = 60 sold against 2 × 10 = 20 of cost: profit 40, and 40 / 20 × 100 = 200%.
    QCOMPARE(r.value(1, QStringLiteral("Percentual")).toDouble(), 200.0);
}

void TestReportQueries::stockRecomputeWritesEveryProduct()
{
    product(db(), 1, QStringLiteral("VIGIADO"), 10, 5, QStringLiteral("S"));
    product(db(), 2, QStringLiteral("SERVICO"), 10, 5, QStringLiteral("N"));
    for (double code : { 1.0, 2.0 })
        QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd) VALUES (?, 10)"), { code }).ok());
    const QVariant s = sale(db(), QDate(2024, 4, 3), 0);
    saleItem(db(), s, 1, QStringLiteral("VIGIADO"), 3, 10);
    const QVariant o = order(db(), QDate(2024, 4, 3), QDate(), 0, QStringLiteral("EM ABERTO"));
    orderItem(db(), o, 1, QStringLiteral("VIGIADO"), 7, 10);
    int calls = 0;
    // The callback receives how many products are done out of the total and is called at least
    // once. Here it always returns true.
    const auto written = recomputeStock(db(), [&](int done, int total) {
        ++calls;
        return done <= total;
    });
    // Two products are written, the one flagged "N" as well as the one flagged "S".
    QCOMPARE(written, std::optional<int>(2));
    QVERIFY(calls > 0);
    // Product 2 sold nothing, so its stock is the 10 restocked.
    QCOMPARE(
        sql::select(db(), QStringLiteral("SELECT Estoque FROM tbProdutos WHERE Codigo = 2")).scalar().toDouble(), 10.0);
    // The stock list holds only the product flagged "S", at 10 − 3 − 7 = 0. Because of that 0, the
    // out-of-stock list finds it as well.
    const sql::Result listed = stockList(db());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.value(0, QStringLiteral("Estoque")).toDouble(), 0.0);
    QCOMPARE(outOfStock(db()).size(), 1);
}

void TestReportQueries::everyReportWithNoRows()
{
    // A query with nothing to return must still succeed, with zero rows rather than an error.
    const sql::Result none = counterSales(db(), april);
    QVERIFY(none.ok());
    QCOMPARE(none.size(), 0);
    const CashFlow flow = cashFlow(db(), april);
    // Each pair holds the title the laid-out report must print. "Relatório Vendas" is expected
    // both for counter sales and for order entries passed to the same builder.
    const QList<std::pair<const char*, printing::Report>> all {
        { "FLUXO DE CAIXA", cashFlowSummaryReport(flow, april) },
        { "Entradas", cashFlowEntriesReport(flow, april) },
        { "Saídas", cashFlowExitsReport(flow, april) },
        { "Detalhes Ordem de Serviços", orderDetailsReport(orderDetails(db(), april), april) },
        { "Detalhes Vendas", saleDetailsReport(saleDetails(db(), april), april) },
        { "Lista de Preços", priceListReport(priceList(db())) },
        { "Relatório Estoque", stockListReport(stockList(db())) },
        { "Produtos em Falta", outOfStockReport(outOfStock(db())) },
        { "Relatório Vendas", counterSalesReport(none, april) },
        { "Relatório Vendas", counterSalesReport(orderEntries(db(), april), april) },
        { "Entrada Caixa", saleEntriesReport(saleEntries(db(), april), april) },
        { "Caixa Ordem de Serviços Detalhes",
            orderReceiptsReport(orderReceipts(db(), april, QStringLiteral("FINALIZADO")), april) },
        { "Produtos Mais Vendidos nas O.S", bestSellersReport(bestSellers(db(), april), april) },
        { "Relatórios Caixa Geral", generalCashReport(generalCash(db(), april), april) },
        { "Relatório Ganhos", profitReport(profit(db(), april), april) },
        { "Relatório de Vendas / Comissões",
            sellerCommissionReport(reports::sellerCommission(db(), 9, april, CommissionKind::All), CommissionKind::All,
                april, QStringLiteral("9"), QString()) },
        { "Relatórios Atendimentos Técnicos", technicianCommissionReport(technicianCommission(db(), april), april) },
    };
    // Every report must have no rows and still lay out, with its title printed.
    for (const auto& [title, report] : all) {
        QCOMPARE(report.rowCount(), 0);
        const QStringList printed = texts(report);
        QVERIFY2(printed.contains(QString::fromUtf8(title)), title);
    }
}

void TestReportQueries::reportsOnPaper()
{
    // Sales 17 and 18 give the codes printed on the page. The first row expects "017", the code
    // padded to three digits.
    sale(db(), QDate(2024, 4, 3), 1234.5, QStringLiteral("S"), QStringLiteral("PV"), 2, 17);
    sale(db(), QDate(2024, 4, 4), 10, QStringLiteral("S"), QStringLiteral("PV"), 2, 18);
    const QString pdf = m_tdb->work().file(QStringLiteral("vendas.pdf"));
    // exportPdf returns an empty string when it succeeds.
    QCOMPARE(printing::exportPdf(counterSalesReport(counterSales(db(), april), april), pdf), QString());
    // pdftotext with "-layout" keeps each line's layout and writes to stdout ("-"), so the PDF's
    // text can be searched.
    const QString text = QString::fromUtf8(
        printing::test::runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    // The row shows the thousands separator ("R$ 1.234,50"), while the total line expects 1234,50
    // + 10 = "R$ 1244,50" without it.
    for (const char* expected : { "Relatório Vendas", "Período de: 01/04/2024 a 30/04/2024", "03/04/2024", "017",
             "R$ 1.234,50", "Total Registro Encontrados:", "R$ 1244,50", "Pagina 1" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + u'\n' + text));

    product(db(), 7891000000017, QStringLiteral("CANETA AZUL"), 2.5, 1);
    const QString xlsx = m_tdb->work().file(QStringLiteral("precos.xlsx"));
    QCOMPARE(printing::exportXlsx(priceListReport(priceList(db())), xlsx), QString());
    // unzip -p prints the first worksheet's XML without extracting the file.
    const QString sheet = QString::fromUtf8(printing::test::runTool(
        QStringLiteral("unzip"), { QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml") }));
    for (const char* expected : { "Codigo Barra", "Descrição Produto", "Preço Venda", "CANETA AZUL" })
        QVERIFY2(sheet.contains(QString::fromUtf8(expected)), expected);
    // The price is stored as the plain number 2.5 with a dot, not as formatted text.
    QVERIFY2(sheet.contains(QStringLiteral("<v>2.5</v>")), qPrintable(sheet));
}

void TestReportQueries::cashFlowCoupon()
{
    bill(db(), "tbreceber", QStringLiteral("MARIA DA SILVA DOS SANTOS PEREIRA"), QDate(2024, 4, 1), QDate(2024, 4, 3),
        100);
    const CashFlow f = cashFlow(db(), april);
    // The header fields, the flow, the period, the print time and the flag all go into the bytes
    // checked below.
    const QByteArray bytes
        = reports::cashFlowCoupon({ QStringLiteral("LOJA"), QStringLiteral("RUA A"), QStringLiteral("CENTRO"),
                                      QStringLiteral("RECIFE"), QStringLiteral("PE"), QStringLiteral("1111"),
                                      QStringLiteral("2222"), QStringLiteral("1/0001"), QStringLiteral("9") },
            f, april, QDateTime(QDate(2024, 5, 2), QTime(9, 30)), true);
    // One entry row: date in 12, name cut to 28 in 32, amount in 18.
    const QByteArray row = "03/04/2024  MARIA DA SILVA DOS SANTOS PE    R$ 100,00         \r\n";
    // Date "03/04/2024" plus 2 spaces = 12. The 33-character name is cut to its first 28, "MARIA
    // DA SILVA DOS SANTOS PE", plus 4 spaces = 32. "R$ 100,00" plus 9 spaces = 18, then CRLF.
    QVERIFY2(bytes.contains(row), bytes.constData());
    // The output must begin with byte 0x0F right before the shop name.
    QVERIFY(bytes.startsWith("\x0F"
                             "LOJA"));
    // The total line puts byte 0x12 between its padded label and the amount.
    QVERIFY(bytes.contains("\x0F"
                           "TOTAL ENTRADAS R$.:                 \x12R$ 100,00\r\n"));
    // 100 in and nothing out.
    QVERIFY(bytes.contains("Saldo Caixa: 100,00"));
    QVERIFY(bytes.endsWith("\x1Bm\r\n"));
}

QTEST_MAIN(TestReportQueries)
#include "tst_reportqueries.moc"
