/*
 * Builds the printing::Report layouts that the report screens preview, print or save. Every public
 * function starts from base(), which sets an A4 page with 10 mm margins, PDF as the default save
 * format, a page-width preview, 8 pt fonts and a rows data source. It then adds a title band,
 * columns bound by name to fields of an sql::Result, and usually a summary band whose counts and
 * sums the report engine computes over the rows. The cash flow summary, general cash and seller
 * commission reports have no rows; they print precomputed figures as labels in the title band. All
 * coordinates are millimetres within the 190 mm printable width.
 */
#include "reports/ReportLayouts.h"

#include "platform/Formats.h"

using namespace printing;

namespace reports {

namespace {

    constexpr double width = 190; // A4 less two margins of 10 mm

    // Short name so that the many period lines below stay readable.
    QString d(const QDate& day) { return fmt::date(day); }

    // With rows null the report gets an empty RowsDataSource; the summary-only reports use this
    // and draw everything in the title band.
    Report base(const QString& title, const QString& fileName, const sql::Result* rows = nullptr)
    {
        Report r;
        r.setTitle(title);
        r.setFileName(fileName);
        r.setPage(PageSetup::a4().margins(10));
        r.setDefaultSaveFormat(SaveFormat::Pdf);
        r.setPreviewZoom(PreviewZoom::PageWidth);
        r.setData(rows ? RowsDataSource(rows->columns, rows->rows) : RowsDataSource());
        r.headerFont().bold = true;
        r.headerFont().pointSize = 8;
        r.detailFont().pointSize = 8;
        r.setColumnGap(1.5);
        return r;
    }

    // Title, and under it the period as "Período de: 01/04/2024 a 30/04/2024".
    void heading(Report& r, const QString& title, const Period* period, bool withNow = false)
    {
        Band& t = r.titleBand();
        double y = 0;
        if (withNow) {
            // The date-time stamp takes the first 5 mm and pushes the title down.
            t.system(QRectF(0, 0, 60, 4), SystemField::DateTime).pointSize(7);
            y = 5;
        }
        t.label(QRectF(0, y, width, 8), title).pointSize(14).bold().align(Qt::AlignHCenter);
        y += 9;
        if (period) {
            t.label(QRectF(0, y, width, 5),
                 QStringLiteral("Período de: ") + d(period->from) + QStringLiteral(" a ") + d(period->to))
                .pointSize(9)
                .align(Qt::AlignHCenter);
            y += 6;
        }
        // Adds 2 mm of space under the last line.
        t.setHeight(y + 2);
    }

    void pageFooter(Report& r)
    {
        // The page number sits right-aligned in the last 40 mm of the width, after the prefix
        // "Pagina ".
        r.pageFooter()
            .system(QRectF(width - 40, 1, 40, 4), SystemField::PageNumber, QStringLiteral("Pagina "))
            .pointSize(8)
            .align(Qt::AlignRight);
        r.pageFooter().setHeight(6);
    }

    // "Total Registro Encontrados:" with the number of lines, at the left of the summary.
    void count(Band& summary, double y)
    {
        summary.label(QRectF(0, y, 48, 5), QStringLiteral("Total Registro Encontrados:")).pointSize(8).bold();
        summary.system(QRectF(48, y, 20, 5), SystemField::DetailCount).pointSize(8);
    }

    // The caption starts at x and the sum fills from x + captionWidth to the right edge. For
    // example x = 110 with the default 32 gives a sum box from 142 to 190 mm. The sum item is
    // returned so a caller can style it further.
    ReportItem& sumAt(Band& summary, double x, double y, const QString& caption, const QString& field,
        const QString& mask, double captionWidth = 32)
    {
        summary.label(QRectF(x, y, captionWidth, 5), caption).pointSize(8).bold();
        return summary.sum(QRectF(x + captionWidth, y, width - x - captionWidth, 5), field, mask)
            .pointSize(8)
            .align(Qt::AlignRight);
    }

    // Label and value on one line of a title band.
    void pair(Band& b, double y, const QString& caption, const QString& value, double captionWidth = 70)
    {
        b.label(QRectF(0, y, captionWidth, 6), caption).pointSize(10).bold();
        b.label(QRectF(captionWidth, y, 60, 6), value).pointSize(10).align(Qt::AlignRight);
    }

    // Formats a figure with a mask through fmt::formatFloat, for the reports that print totals as
    // labels instead of engine sums.
    QString money(double v, const QString& mask) { return fmt::formatFloat(mask, v); }

} // namespace

// --- Cash flow ---------------------------------------------------------------------------------

Report cashFlowSummaryReport(const CashFlow& flow, const Period& period, const QImage& chart)
{
    // There are no rows: the period, title, four figures and three total lines are all fixed
    // labels in the title band, set one under another at 7 mm steps with rules between them.
    Report r = base(QStringLiteral("FLUXO DE CAIXA"), QStringLiteral("Fluxo de Caixa"));
    Band& t = r.titleBand();
    const QString mask = QStringLiteral("R$ ###,###,##0.00");
    t.label(QRectF(0, 0, 20, 6), QStringLiteral("Período:")).pointSize(10).bold();
    t.label(QRectF(22, 0, 10, 6), QStringLiteral("De:")).pointSize(10);
    t.label(QRectF(32, 0, 25, 6), d(period.from)).pointSize(10);
    t.label(QRectF(60, 0, 10, 6), QStringLiteral("à:")).pointSize(10);
    t.label(QRectF(70, 0, 25, 6), d(period.to)).pointSize(10);
    t.label(QRectF(0, 9, width, 9), QStringLiteral("FLUXO DE CAIXA")).pointSize(16).bold().align(Qt::AlignHCenter);
    t.hline(20, 0, width, 0.3);
    pair(t, 23, QStringLiteral("Entradas Ordem de Serviços : "), money(flow.orders, mask));
    t.hline(30, 0, width);
    // The sales line is printed because the total below includes it.
    pair(t, 32, QStringLiteral("Entradas Vendas Caixa:"), money(flow.sales, mask));
    t.hline(39, 0, width);
    pair(t, 41, QStringLiteral("Entradas (Contas à Receber):"), money(flow.receivables, mask));
    t.hline(48, 0, width);
    pair(t, 50, QStringLiteral("Saída Caixa (Contas à Pagar):"), money(flow.payables, mask));
    t.hline(57, 0, width, 0.3);
    // The three total lines come as ready text from totalInText, totalOutText and balanceText.
    t.label(QRectF(0, 60, width, 6), totalInText(flow)).pointSize(10).bold();
    t.label(QRectF(0, 67, width, 6), totalOutText(flow)).pointSize(10).bold();
    t.label(QRectF(0, 74, width, 6), balanceText(flow)).pointSize(10).bold();
    double y = 82;
    if (!chart.isNull()) {
        // The chart is scaled to the full 190 mm width with its aspect ratio kept; for example an
        // 800×400 image becomes 190×95 mm and the band ends at 82 + 95 + 2 = 179 mm. qMax(1, …)
        // keeps the divisor from being zero.
        t.picture(QRectF(0, y, width, width * chart.height() / qMax(1, chart.width())), chart);
        y += width * chart.height() / qMax(1, chart.width());
    }
    t.setHeight(y + 2);
    return r;
}

Report cashFlowEntriesReport(const CashFlow& flow, const Period& period)
{
    // Rows come from flow.entries. Captions and field names differ: the "Data" column reads field
    // "Entrada" and the "Entrada" column reads "Cliente".
    Report r = base(QStringLiteral("Entradas"), QStringLiteral("Fluxo de Caixa - Entradas"), &flow.entries);
    heading(r, QStringLiteral("Entradas"), &period);
    r.addColumn(QStringLiteral("Data"), QStringLiteral("Entrada"), 25);
    r.addColumn(QStringLiteral("Entrada"), QStringLiteral("Cliente"), 120);
    r.addColumn(QStringLiteral("Valor"), QStringLiteral("Valor"), 40, QStringLiteral("###,##0.00"), Qt::AlignRight);
    r.summary().hline(1, 0, width, 0.3);
    // With x = 100 and a 20 mm caption, the TOTAL sum spans 120 to 190 mm.
    sumAt(r.summary(), 100, 3, QStringLiteral("TOTAL"), QStringLiteral("Valor"), QStringLiteral("###,##0.00"), 20);
    r.summary().setHeight(9);
    pageFooter(r);
    return r;
}

Report cashFlowExitsReport(const CashFlow& flow, const Period& period)
{
    // Rows come from flow.exits; the "Data" column reads field "saida" in lower case, so the query
    // must name the field that way.
    Report r = base(QStringLiteral("Saídas"), QStringLiteral("Fluxo de Caixa - Saídas"), &flow.exits);
    heading(r, QStringLiteral("Saídas"), &period);
    r.addColumn(QStringLiteral("Data"), QStringLiteral("saida"), 25);
    r.addColumn(QStringLiteral("Saída"), QStringLiteral("Cliente"), 120);
    r.addColumn(QStringLiteral("Valor"), QStringLiteral("Valor"), 40, QStringLiteral("###,##0.00"), Qt::AlignRight);
    r.summary().hline(1, 0, width, 0.3);
    // This total is flow.payables written as a fixed label, not an engine sum over the listed rows
    // as in the entries report.
    r.summary()
        .label(QRectF(100, 3, 90, 5),
            QStringLiteral("Total:  R$ ") + fmt::formatFloat(QStringLiteral("###,##0.00"), flow.payables))
        .pointSize(8)
        .bold()
        .align(Qt::AlignRight);
    r.summary().setHeight(9);
    pageFooter(r);
    return r;
}

namespace {

    // The details of orders or sales: date, hour, number, (seller,) client, payment, discount, total.
    Report details(const sql::Result& rows, const Period& period, const QString& title, bool sales)
    {
        Report r = base(title, title, &rows);
        Band& t = r.titleBand();
        t.label(QRectF(0, 0, width, 8), title).pointSize(14).bold().align(Qt::AlignHCenter);
        t.label(QRectF(0, 9, width, 5),
             QStringLiteral("Período de: ") + d(period.from) + QStringLiteral(" a ") + d(period.to))
            .pointSize(9)
            .align(Qt::AlignHCenter);
        // The heading is built here instead of with heading(), giving a 16 mm band with no
        // date-time stamp.
        t.setHeight(16);
        const QString money = QStringLiteral("R$ ###,##0.00");
        if (sales) {
            r.addColumn(QStringLiteral("Data Venda"), QStringLiteral("Data_Venda"), 19);
            r.addColumn(QStringLiteral("Hr Venda"), QStringLiteral("HrVenda"), 15);
            r.addColumn(QStringLiteral("Nº Venda"), QStringLiteral("CodVenda"), 14, QStringLiteral("000"));
            r.addColumn(QStringLiteral("Vendedor"), QStringLiteral("CodVendedor"), 14, QStringLiteral("000"));
            r.addColumn(QStringLiteral("Cliente"), QStringLiteral("NomeCliente"), 46);
        } else {
            r.addColumn(QStringLiteral("Data"), QStringLiteral("Data_OS"), 19);
            r.addColumn(QStringLiteral("Hr O.S"), QStringLiteral("HrOS"), 15);
            r.addColumn(QStringLiteral("Nº O.S"), QStringLiteral("Cod_OS"), 14, QStringLiteral("000"));
            r.addColumn(QStringLiteral("Cliente"), QStringLiteral("NomeCliente"), 61);
        }
        r.addColumn(QStringLiteral("F. de Pagamento"), QStringLiteral("ForPagamento"), 27);
        // Both kinds read discount and total from VLDesconto and Total_Venda, so the order query
        // must give its columns those same names.
        r.addColumn(QStringLiteral("Desconto"), QStringLiteral("VLDesconto"), 22, money, Qt::AlignRight);
        r.addColumn(QStringLiteral("Valor Total"), QStringLiteral("Total_Venda"), 24, money, Qt::AlignRight);
        Band& s = r.summary();
        s.hline(1, 0, width, 0.3);
        count(s, 3);
        // The count sits at the left while the two sums stack at x = 110, 6 mm apart, so the
        // summary needs 15 mm.
        sumAt(s, 110, 3, QStringLiteral("Total em Desconto:"), QStringLiteral("VLDesconto"),
            QStringLiteral("R$ #####0.00"));
        sumAt(s, 110, 9, QStringLiteral("Total Geral:"), QStringLiteral("Total_Venda"), QStringLiteral("R$ #####0.00"));
        s.setHeight(15);
        pageFooter(r);
        return r;
    }

} // namespace

Report orderDetailsReport(const sql::Result& rows, const Period& period)
{
    // Selects the order layout of details().
    return details(rows, period, QStringLiteral("Detalhes Ordem de Serviços"), false);
}

Report saleDetailsReport(const sql::Result& rows, const Period& period)
{
    // Selects the sale layout of details().
    return details(rows, period, QStringLiteral("Detalhes Vendas"), true);
}

// --- Report centre ------------------------------------------------------------------------------

Report priceListReport(const sql::Result& rows)
{
    Report r = base(QStringLiteral("Lista de Preços"), QStringLiteral("Lista de Preços"), &rows);
    heading(r, QStringLiteral("Lista de Preços"), nullptr);
    // The thirteen-zero mask pads a code to thirteen digits, so 789 prints as 0000000000789.
    r.addColumn(QStringLiteral("Codigo Barra"), QStringLiteral("Codigo"), 30, QStringLiteral("0000000000000"));
    r.addColumn(QStringLiteral("Descrição Produto"), QStringLiteral("Descricao"), 100);
    // An empty mask prints the unit as it is, centred in its column.
    r.addColumn(QStringLiteral("Unidade Medida"), QStringLiteral("Unidade"), 25, {}, Qt::AlignHCenter);
    r.addColumn(
        QStringLiteral("Preço Venda"), QStringLiteral("Valor"), 30, QStringLiteral("R$ ###,##0.00"), Qt::AlignRight);
    pageFooter(r);
    return r;
}

Report stockListReport(const sql::Result& rows)
{
    Report r = base(QStringLiteral("Relatório Estoque"), QStringLiteral("Relatório Estoque"), &rows);
    // The stock list is the one heading() caller that asks for the date-time stamp.
    heading(r, QStringLiteral("Relatório Estoque"), nullptr, true);
    // The stock value of a row is Valor × Estoque, for example 2.50 × 4 = 10.00. The same function
    // feeds the column and the summary sum, so the grand total is the sum of these products.
    auto value = [](const RowAccess& row) {
        return QVariant(row.number(QStringLiteral("Valor")) * row.number(QStringLiteral("Estoque")));
    };
    r.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 27, QStringLiteral("0000000000000"));
    r.addColumn(QStringLiteral("Descrição"), QStringLiteral("Descricao"), 58);
    r.addColumn(QStringLiteral("Marca"), QStringLiteral("Marca"), 22);
    r.addColumn(QStringLiteral("Categoria"), QStringLiteral("Categoria"), 22);
    r.addColumn(QStringLiteral("Valor Un."), QStringLiteral("Valor"), 18, QStringLiteral("###,##0.00"), Qt::AlignRight);
    r.addColumn(QStringLiteral("Estoque"), QStringLiteral("Estoque"), 14, QStringLiteral("#####0.##"), Qt::AlignRight);
    r.addColumn(QStringLiteral("Total R$"), value, 20, QStringLiteral("#####0.00"), Qt::AlignRight);
    Band& s = r.summary();
    s.hline(1, 0, width, 0.3);
    count(s, 3);
    s.label(QRectF(110, 3, 32, 5), QStringLiteral("Total Geral:")).pointSize(8).bold();
    // Placed by hand at 142 = 110 + 32, the same spot sumAt would use, because sumAt only takes a
    // field name and this sum needs a function.
    s.sum(QRectF(142, 3, width - 142, 5), value, QStringLiteral("R$ #####0.00")).pointSize(8).align(Qt::AlignRight);
    s.setHeight(9);
    pageFooter(r);
    return r;
}

Report outOfStockReport(const sql::Result& rows)
{
    Report r = base(QStringLiteral("Produtos em Falta"), QStringLiteral("Produtos em Falta"), &rows);
    // There is no period, and the summary has only the line count, without totals.
    heading(r, QStringLiteral("Produtos em Falta"), nullptr);
    r.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 32, QStringLiteral("0000000000000"));
    r.addColumn(QStringLiteral("Descrição"), QStringLiteral("Descricao"), 120);
    r.addColumn(QStringLiteral("Estoque"), QStringLiteral("Estoque"), 30, QStringLiteral("#####0.##"), Qt::AlignRight);
    r.summary().hline(1, 0, width, 0.3);
    count(r.summary(), 3);
    r.summary().setHeight(9);
    pageFooter(r);
    return r;
}

// Same columns as the sale details, but the date and total fields are DtVenda and Total, and the
// heading comes from heading(), which adds 1 mm to the band.
Report counterSalesReport(const sql::Result& rows, const Period& period)
{
    Report r = base(QStringLiteral("Relatório Vendas"), QStringLiteral("Relatório Vendas"), &rows);
    heading(r, QStringLiteral("Relatório Vendas"), &period);
    const QString money = QStringLiteral("R$ ###,##0.00");
    r.addColumn(QStringLiteral("Data Venda"), QStringLiteral("DtVenda"), 19);
    r.addColumn(QStringLiteral("Hr Venda"), QStringLiteral("HrVenda"), 15);
    r.addColumn(QStringLiteral("Nº Venda"), QStringLiteral("CodVenda"), 14, QStringLiteral("000"));
    r.addColumn(QStringLiteral("Vendedor"), QStringLiteral("CodVendedor"), 14, QStringLiteral("000"));
    r.addColumn(QStringLiteral("Cliente"), QStringLiteral("NomeCliente"), 46);
    r.addColumn(QStringLiteral("F. de Pagamento"), QStringLiteral("ForPagamento"), 27);
    r.addColumn(QStringLiteral("Desconto"), QStringLiteral("VLDesconto"), 22, money, Qt::AlignRight);
    r.addColumn(QStringLiteral("Valor Total"), QStringLiteral("Total"), 24, money, Qt::AlignRight);
    Band& s = r.summary();
    s.hline(1, 0, width, 0.3);
    count(s, 3);
    sumAt(
        s, 110, 3, QStringLiteral("Total em Desconto:"), QStringLiteral("VLDesconto"), QStringLiteral("R$ #####0.00"));
    sumAt(s, 110, 9, QStringLiteral("Total Geral:"), QStringLiteral("Total"), QStringLiteral("R$ #####0.00"));
    s.setHeight(15);
    pageFooter(r);
    return r;
}

// One line per date and form of payment, with their total; only the Total field is summed.
Report saleEntriesReport(const sql::Result& rows, const Period& period)
{
    Report r = base(QStringLiteral("Entrada Caixa"), QStringLiteral("Entrada Caixa"), &rows);
    heading(r, QStringLiteral("Entrada Caixa"), &period);
    r.addColumn(QStringLiteral("Data"), QStringLiteral("DtVenda"), 30);
    r.addColumn(QStringLiteral("Forma de Recebimento"), QStringLiteral("ForPagamento"), 100);
    r.addColumn(
        QStringLiteral("Valor Total"), QStringLiteral("Total"), 40, QStringLiteral("R$ ###,##0.00"), Qt::AlignRight);
    Band& s = r.summary();
    s.hline(1, 0, width, 0.3);
    count(s, 3);
    sumAt(s, 110, 3, QStringLiteral("Total geral:"), QStringLiteral("Total"), QStringLiteral("R$ #####0.00"));
    s.setHeight(9);
    pageFooter(r);
    return r;
}

// Groups takings by form of payment, with the number of sales in each group.
Report orderReceiptsReport(const sql::Result& rows, const Period& period)
{
    const QString title = QStringLiteral("Caixa Ordem de Serviços Detalhes");
    Report r = base(title, title, &rows);
    heading(r, title, &period);
    r.addColumn(QStringLiteral("Forma de Recebimento"), QStringLiteral("ForPagamento"), 90);
    r.addColumn(QStringLiteral("Qtd. Vendas"), QStringLiteral("Quantidade"), 40, QStringLiteral("0"), Qt::AlignRight);
    r.addColumn(
        QStringLiteral("Valor Total"), QStringLiteral("Total"), 40, QStringLiteral("R$ ###,##0.00"), Qt::AlignRight);
    Band& s = r.summary();
    s.hline(1, 0, width, 0.3);
    count(s, 3);
    // The "000" mask pads the summed count to three digits, so 7 prints as 007.
    sumAt(s, 110, 3, QStringLiteral("Qtd. Vendas Total:"), QStringLiteral("Quantidade"), QStringLiteral("000"));
    sumAt(s, 110, 9, QStringLiteral("Total geral:"), QStringLiteral("Total"), QStringLiteral("R$ #####0.00"));
    s.setHeight(15);
    pageFooter(r);
    return r;
}

// Quantities use "0.00", so fractional amounts sold keep two decimals.
Report bestSellersReport(const sql::Result& rows, const Period& period)
{
    const QString title = QStringLiteral("Produtos Mais Vendidos nas O.S");
    Report r = base(title, title, &rows);
    heading(r, title, &period);
    r.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 32, QStringLiteral("0000000000000"));
    r.addColumn(QStringLiteral("Descrição"), QStringLiteral("Descricao"), 100);
    r.addColumn(QStringLiteral("Qtd Vendida"), QStringLiteral("Qtd"), 22, QStringLiteral("0.00"), Qt::AlignRight);
    r.addColumn(
        QStringLiteral("Valor Total"), QStringLiteral("Total"), 30, QStringLiteral("###,##0.00"), Qt::AlignRight);
    Band& s = r.summary();
    s.hline(1, 0, width, 0.3);
    count(s, 3);
    sumAt(s, 110, 3, QStringLiteral("Total Geral R$:"), QStringLiteral("Total"), QStringLiteral("###,##0.00"));
    s.setHeight(9);
    pageFooter(r);
    return r;
}

// This report has no rows; both figures and their total are labels.
Report generalCashReport(const GeneralCash& cash, const Period& period)
{
    const QString title = QStringLiteral("Relatórios Caixa Geral");
    Report r = base(title, title);
    heading(r, title, &period);
    Band& t = r.titleBand();
    // The rows start 2 mm under the heading. With a period the heading is 9 + 6 + 2 = 17 mm tall,
    // so the lines fall at 19 and 27, the rule at 35, the total at 37 and the band ends at 45.
    const double y = t.heightMm() + 2;
    const QString mask = QStringLiteral("R$ ####,##0.00");
    pair(t, y, QStringLiteral("Total Entradas Vendas Caixa"), money(cash.sales, mask));
    pair(t, y + 8, QStringLiteral("Total Entradas Ordem Serviços"), money(cash.orders, mask));
    // The rule ends at 130 mm, where pair() ends its value boxes, so it underlines exactly the two
    // figures above.
    t.hline(y + 16, 0, 130, 0.3);
    t.label(QRectF(0, y + 18, 50, 6), QStringLiteral("Total Geral")).pointSize(10).bold();
    t.label(QRectF(50, y + 18, 20, 6), QStringLiteral("R$")).pointSize(10).bold();
    // This mask has no thousands separators, unlike the two lines above, and "R$" is printed in
    // its own box to its left.
    t.label(QRectF(70, y + 18, 60, 6), money(cash.total(), QStringLiteral("#######0.00")))
        .pointSize(10)
        .bold()
        .align(Qt::AlignRight);
    t.setHeight(y + 26);
    return r;
}

// Cost, sale and profit per product come ready in the rows. The summary sums the sale and profit
// columns and leaves cost without a total.
Report profitReport(const sql::Result& rows, const Period& period)
{
    const QString title = QStringLiteral("Relatório Ganhos");
    Report r = base(title, title, &rows);
    heading(r, title, &period);
    const QString money = QStringLiteral("R$ ###,##0.00");
    r.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 27, QStringLiteral("0000000000000"));
    r.addColumn(QStringLiteral("Descrição"), QStringLiteral("Descricao"), 65);
    r.addColumn(QStringLiteral("Qtd."), QStringLiteral("Qtd"), 14, QStringLiteral("0.##"), Qt::AlignRight);
    r.addColumn(QStringLiteral("Custo Total"), QStringLiteral("CustoTotal"), 26, money, Qt::AlignRight);
    r.addColumn(QStringLiteral("Total Venda"), QStringLiteral("TotalVenda"), 26, money, Qt::AlignRight);
    r.addColumn(QStringLiteral("Lucro Total R$"), QStringLiteral("Lucro"), 26, money, Qt::AlignRight);
    Band& s = r.summary();
    s.hline(1, 0, width, 0.3);
    count(s, 3);
    sumAt(s, 110, 3, QStringLiteral("Total Vendido:"), QStringLiteral("TotalVenda"), money);
    sumAt(s, 110, 9, QStringLiteral("Lucro Geral:"), QStringLiteral("Lucro"), money);
    s.setHeight(15);
    pageFooter(r);
    return r;
}

// This report has no rows: the seller's code and name are printed exactly as passed in, and every
// figure comes from c.
Report sellerCommissionReport(const SellerCommission& c, CommissionKind kind, const Period& period,
    const QString& codeText, const QString& nameText)
{
    Report r = base(QStringLiteral("Relatório de Vendas / Comissões"), QStringLiteral("Comissões"));
    Band& t = r.titleBand();
    t.system(QRectF(0, 0, 60, 4), SystemField::DateTime).pointSize(7);
    t.label(QRectF(0, 5, width, 8), QStringLiteral("Relatório de Vendas / Comissões"))
        .pointSize(14)
        .bold()
        .align(Qt::AlignHCenter);
    // Any kind other than Products or Services gets the combined subtitle.
    const QString subtitle = kind == CommissionKind::Products ? QStringLiteral("Produtos")
        : kind == CommissionKind::Services                    ? QStringLiteral("Serviços (Mão de Obra)")
                                                              : QStringLiteral("Produtos e Serviços");
    t.label(QRectF(0, 14, width, 6), subtitle).pointSize(11).bold().underline().align(Qt::AlignHCenter);
    t.label(QRectF(0, 23, 10, 5), QStringLiteral("De:")).pointSize(9).bold();
    t.label(QRectF(10, 23, 25, 5), d(period.from)).pointSize(9);
    t.label(QRectF(40, 23, 8, 5), QStringLiteral("a:")).pointSize(9).bold();
    t.label(QRectF(48, 23, 25, 5), d(period.to)).pointSize(9);
    t.label(QRectF(0, 30, 20, 5), QStringLiteral("Codigo")).pointSize(9).bold();
    t.label(QRectF(20, 30, 25, 5), codeText).pointSize(9);
    t.label(QRectF(50, 30, 30, 5), QStringLiteral("Nome Vendedor")).pointSize(9).bold();
    t.label(QRectF(80, 30, 110, 5), nameText).pointSize(9);
    t.hline(37, 0, width, 0.3);
    t.label(QRectF(0, 39, 80, 5), QStringLiteral("Comissão Total")).pointSize(10).bold();
    t.label(QRectF(100, 39, 90, 5), QStringLiteral("Soma Vendas O.S + Vendas Caixa")).pointSize(10).bold();
    const QString m = QStringLiteral("##,###,##0.00");
    // A line is a 40 mm caption, a 10 mm "R$" shown only when the value is not empty, and a 40 mm
    // right-aligned value, so it spans x to x + 90. At x = 100 it ends at 190, the right edge.
    auto line = [&](double x, double y, const QString& caption, const QString& value) {
        t.label(QRectF(x, y, 40, 6), caption).pointSize(10);
        t.label(QRectF(x + 40, y, 10, 6), value.isEmpty() ? QString() : QStringLiteral("R$")).pointSize(10);
        t.label(QRectF(x + 50, y, 40, 6), value).pointSize(10).align(Qt::AlignRight);
    };
    t.label(QRectF(0, 47, 40, 6), QStringLiteral("Porcetagem % : ")).pointSize(10);
    // The percentage has no "R$", so it is drawn without line(), in the same 50–90 mm value box.
    t.label(QRectF(50, 47, 40, 6), fmt::formatFloat(QStringLiteral("#######0.00"), c.seller.comissao))
        .pointSize(10)
        .align(Qt::AlignRight);
    // The left column, at x = 0, holds the percentage and the commission. The right column, at x =
    // 100, holds the sales, the orders and their total under the rule.
    line(0, 55, QStringLiteral("Comisão A Receber:"), fmt::formatFloat(m, c.commission()));
    line(100, 47, QStringLiteral("Total Vendas:"), fmt::formatFloat(m, c.sales));
    line(100, 55, QStringLiteral("Total O.S:"), fmt::formatFloat(m, c.orders));
    t.hline(63, 100, width, 0.3);
    line(100, 65, QStringLiteral("Total Geral :"), fmt::formatFloat(m, c.total()));
    t.setHeight(73);
    return r;
}

// The heading is built by hand with the caption "Período Selecionado" and "à" between the dates.
// There is no summary band, so no totals or count are printed.
Report technicianCommissionReport(const sql::Result& rows, const Period& period)
{
    const QString title = QStringLiteral("Relatórios Atendimentos Técnicos");
    Report r = base(title, title, &rows);
    Band& t = r.titleBand();
    t.label(QRectF(0, 0, width, 8), title).pointSize(14).bold().align(Qt::AlignHCenter);
    t.label(QRectF(0, 9, width, 5),
         QStringLiteral("Período Selecionado: ") + d(period.from) + QStringLiteral(" à ") + d(period.to))
        .pointSize(9)
        .align(Qt::AlignHCenter);
    t.setHeight(16);
    const QString money = QStringLiteral("R$ ###,##0.00");
    // The six-zero mask pads technician codes to six digits, so 42 prints as 000042.
    r.addColumn(QStringLiteral("Codigo Técnico "), QStringLiteral("Codigo"), 30, QStringLiteral("000000"));
    r.addColumn(QStringLiteral("Nome Técnico "), QStringLiteral("Nome"), 90);
    r.addColumn(QStringLiteral("Total"), QStringLiteral("Total"), 32, money, Qt::AlignRight);
    r.addColumn(QStringLiteral("Comissão Total"), QStringLiteral("Comissao"), 32, money, Qt::AlignRight);
    pageFooter(r);
    return r;
}

} // namespace reports
