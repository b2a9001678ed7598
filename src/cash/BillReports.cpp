/*
 * Builds the bills' printed reports over a table's rows. The receivables and payables lists share
 * listOf, and the booklet lays out one coupon per row by hand. listOf adds the columns, then
 * copies their header labels into the title band 12 mm below the title and empties the column
 * header. A summary band draws a rule and sums the amount column.
 */
#include "cash/BillReports.h"

#include "cash/Artwork.h"
#include "data/Table.h"
#include "registries/ClientReports.h"

#include <memory>

using namespace printing;

namespace bills {

namespace {

    const QString money = QStringLiteral("###,##0.00");

    // A list column: its heading, the field it shows, its width, an optional mask and its
    // alignment.
    struct Heading {
        QString title;
        QString field;
        double width;
        QString mask;
        Qt::Alignment align = Qt::AlignLeft;
    };

    Report listOf(
        const Table& table, const QString& title, const PageSetup& page, const QList<Heading>& headings, double titlePt)
    {
        Report report;
        report.setTitle(title);
        report.setPage(page);
        report.page().margins(10);
        report.setDefaultSaveFormat(SaveFormat::Pdf);
        report.setData(std::make_shared<clients::TableRows>(table));
        report.headerFont().bold = true;
        report.headerFont().pointSize = 9;
        report.detailFont().pointSize = 8;
        for (const Heading& h : headings)
            report.addColumn(h.title, h.field, h.width, h.mask, h.align);
        const double width = report.page().printableWidthMm();
        Band heading;
        // The title fills the top 10 mm across the printable width, centred, at the point size
        // each list passes (16 or 20).
        heading.label(QRectF(0, 0, width, 10), title).pointSize(titlePt).bold().align(Qt::AlignHCenter);
        // Redraws each item addColumn put into the column header 12 mm lower in the title band,
        // keeping its font and alignment; this has to run after the columns are added and before
        // the column header is cleared.
        for (const ReportItem& item : report.columnHeader().items())
            heading.label(item.rectMm.translated(0, 12), item.text).font(item.fontStyle).align(item.alignment);
        // The rule sits 0.5 mm below the band's height at this point, and the height is then
        // raised by 1.5 mm so the rule falls inside it.
        heading.hline(heading.heightMm() + 0.5, 0, width, 0.3);
        heading.setHeight(heading.heightMm() + 1.5);
        report.titleBand() = heading;
        // Replaced by an empty band, so the copies in the title band are the only headings.
        report.columnHeader() = Band();
        Band& summary = report.summary();
        summary.hline(0.5, 0, width, 0.3);
        summary.label(QRectF(0, 2, 30, 5), QStringLiteral("TOTAL")).bold();
        // The total sums Valordocumento in the last 40 mm, right-aligned, with the same money mask
        // as the column.
        summary.sum(QRectF(width - 40, 2, 40, 5), QStringLiteral("Valordocumento"), money).bold().align(Qt::AlignRight);
        return report;
    }

} // namespace

Report receivablesList(const Table& table)
{
    // Letter paper with a 16-point title; the code column uses the 000000 mask and the amount
    // column is right-aligned with the money mask.
    Report report = listOf(table, QStringLiteral("Entradas"), PageSetup::letter(),
        { { QStringLiteral("Emissão"), QStringLiteral("DataEmissao"), 20, {} },
            { QStringLiteral("Codigo"), QStringLiteral("Codigo"), 16, QStringLiteral("000000") },
            { QStringLiteral("Entrada"), QStringLiteral("Fantasia"), 50, {} },
            { QStringLiteral("Nome"), QStringLiteral("Nome"), 58, {} },
            { QStringLiteral("Vencimento"), QStringLiteral("DataVencimento"), 20, {} },
            { QStringLiteral("Valor"), QStringLiteral("Valordocumento"), 25, money, Qt::AlignRight } },
        16);
    // The page footer band is kept, empty, as the list has always had one.
    report.pageFooter().setHeight(5);
    return report;
}

Report payablesList(const Table& table)
{
    // A4 with a 20-point title; this list has a payment-date column and no code column.
    Report report = listOf(table, QStringLiteral("SAÍDAS"), PageSetup::a4(),
        { { QStringLiteral("Emissão"), QStringLiteral("DataEmissao"), 20, {} },
            { QStringLiteral("Saída"), QStringLiteral("Fantasia"), 50, {} },
            { QStringLiteral("Credor"), QStringLiteral("Nome"), 52, {} },
            { QStringLiteral("Dt Venc."), QStringLiteral("DataVencimento"), 20, {} },
            { QStringLiteral("Data Pag"), QStringLiteral("DataPagamento"), 20, {} },
            { QStringLiteral("Valor"), QStringLiteral("Valordocumento"), 25, money, Qt::AlignRight } },
        20);
    // The shop's mark at the foot of every page, drawn by the program so it prints the same anywhere.
    const double width = report.page().printableWidthMm();
    // The 24 × 16 mm picture is centred across the printable width, 1 mm below the footer's top.
    report.pageFooter().picture(QRectF((width - 24) / 2, 1, 24, 16), artwork::builtInLogo());
    return report;
}

// Each row gets one 73 mm detail band: a 52 mm stub at the left, a 4 mm gap, and a 134 mm body
// ending at 190 mm. The body's last 42 mm, from x = 148, hold the due date, the amount and the
// blank charge lines.
Report booklet(const Table& table)
{
    Report report;
    report.setTitle(QStringLiteral("Carnê"));
    report.setPage(PageSetup::a4());
    report.page().margins(10);
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    report.setData(std::make_shared<clients::TableRows>(table));
    Band& b = report.detail();
    b.setHeight(73);
    const double stubW = 52, bodyX = 56, bodyW = 134, right = bodyX + bodyW, colX = right - 42;
    // Captions are 3.5 mm high at 6.5 pt and values 4.5 mm at 9 pt bold; both return a pointer to
    // the item so it can be adjusted further, as fit and align do below.
    auto caption = [&b](double x, double y, double w, const QString& text) {
        return &b.label(QRectF(x, y, w, 3.5), text).pointSize(6.5);
    };
    auto value = [&b](double x, double y, double w, const QString& field, const QString& mask = {}) {
        return &b.field(QRectF(x, y, w, 4.5), field, mask).pointSize(9).bold();
    };
    // The stub.
    b.rectangle(QRectF(0, 1, stubW, 69), 0.3);
    b.label(QRectF(2, 2, stubW - 4, 5), QStringLiteral("Carnê Pagamento")).pointSize(10).bold();
    b.hline(8, 0, stubW, 0.2);
    const QList<std::tuple<QString, QString, QString>> stub { { QStringLiteral("Data Compra"),
                                                                  QStringLiteral("DataEmissao"), {} },
        { QStringLiteral("Vencimento"), QStringLiteral("DataVencimento"), {} },
        { QStringLiteral("Nº Parcela: "), QStringLiteral("DocParcela"), QStringLiteral("000000") },
        { QStringLiteral("Nº Documento"), QStringLiteral("Codigo"), QStringLiteral("000000") },
        { QStringLiteral("Valor Documento"), QStringLiteral("Valordocumento"), money } };
    // Eight rows share the stub's frame below its title, the last one closed by the frame itself.
    const double row = 7.6;
    double y = 9;
    for (const auto& [text, field, mask] : stub) {
        caption(2, y, stubW - 4, text);
        // The value sits 2.8 mm under its caption, and a thin rule closes the row 7.1 mm below its
        // top.
        value(2, y + 2.8, stubW - 4, field, mask);
        b.hline(y + 7.1, 0, stubW, 0.1);
        y += row;
    }
    for (const QString& text :
        { QStringLiteral("(+) Acrescimos"), QStringLiteral("(-) Descontos"), QStringLiteral("Valor Cobrado") }) {
        caption(2, y, stubW - 4, text);
        b.label(QRectF(2, y + 2.8, stubW - 4, 4), QStringLiteral("R$")).pointSize(8);
        // For the third charge row y is 62.2, and 62.2 + 7.6 = 69.8 is not below 69, so no rule is
        // drawn there.
        if (y + row < 69)
            b.hline(y + 7.1, 0, stubW, 0.1);
        y += row;
    }
    // The body.
    b.rectangle(QRectF(bodyX, 1, bodyW, 69), 0.3);
    // A vertical rule at x = 148 splits the body into the client part and the 42 mm column on the
    // right.
    b.line(QPointF(colX, 1), QPointF(colX, 70), 0.2);
    // The coupon keeps its size: a long name or reference prints in smaller type.
    caption(bodyX + 2, 2, 80, QStringLiteral("Cliente:"));
    // The value spans the client part: 148 − 56 − 4 = 88 mm.
    value(bodyX + 2, 5.2, colX - bodyX - 4, QStringLiteral("Nome"))->fit(6);
    b.hline(10.5, bodyX, colX, 0.1);
    caption(bodyX + 2, 11, 80, QStringLiteral("Referência"));
    value(bodyX + 2, 14.2, colX - bodyX - 4, QStringLiteral("Fantasia"))->fit(6);
    b.hline(19.5, bodyX, colX, 0.1);
    // The row under the reference is cut into three equal parts of (148 − 56) / 3 ≈ 30.7 mm.
    const double third = (colX - bodyX) / 3;
    caption(bodyX + 2, 20, third - 2, QStringLiteral("Data Compra"));
    value(bodyX + 2, 23.2, third - 2, QStringLiteral("DataEmissao"));
    caption(bodyX + third + 2, 20, third - 2, QStringLiteral("Nº Documento"));
    value(bodyX + third + 2, 23.2, third - 2, QStringLiteral("Codigo"), QStringLiteral("000000"));
    caption(bodyX + 2 * third + 2, 20, third - 2, QStringLiteral("Parcela Nº:"));
    value(bodyX + 2 * third + 2, 23.2, third - 2, QStringLiteral("DocParcela"), QStringLiteral("000000"));
    b.hline(28.5, bodyX, colX, 0.1);
    caption(bodyX + 2, 29, 80, QStringLiteral("Observações:"));
    // The notes take the rest of the client part, from 32.5 mm down to 69 mm.
    b.memo(QRectF(bodyX + 2, 32.5, colX - bodyX - 4, 36.5), QStringLiteral("Observacoes")).pointSize(8).fit(6);
    // The right column restarts at the top with rows 9.5 mm apart: two values, then three blank
    // charge lines, leaving y at 2 + 5 × 9.5 = 49.5.
    y = 2;
    for (const auto& [text, field, mask] :
        { std::tuple { QStringLiteral("Vencimento"), QStringLiteral("DataVencimento"), QString() },
            std::tuple { QStringLiteral("Valor Documento"), QStringLiteral("Valordocumento"), money } }) {
        caption(colX + 2, y, 38, text);
        value(colX + 2, y + 3.2, 38, field, mask)->align(Qt::AlignRight);
        b.hline(y + 8.5, colX, right, 0.1);
        y += 9.5;
    }
    for (const QString& text :
        { QStringLiteral("(+) Acrescimos"), QStringLiteral("(-) Descontos"), QStringLiteral("Valor Cobrado") }) {
        caption(colX + 2, y, 38, text);
        b.label(QRectF(colX + 2, y + 3.2, 38, 4), QStringLiteral("R$")).pointSize(8);
        b.hline(y + 8.5, colX, right, 0.1);
        y += 9.5;
    }
    // The dashed cut between coupons, as on a bank's booklet.
    b.label(QRectF(0, 70.5, right, 2.5), QString(120, u'-')).pointSize(5);
    return report;
}

} // namespace bills
