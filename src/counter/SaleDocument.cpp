/*
 * Builds two printing::Report layouts of one sale from a SaleDocumentData that the caller has
 * already gathered: an A4 order document and a coupon for a 77,5 mm roll. Each report sets its
 * page and a data source made from the item maps. It then fills a title band with the shop and the
 * sale, a detail band that runs once per item, and a summary band with the totals and, when a PIX
 * payload is given, the PIX block. saleItems loads those item maps; the sale, client, company and
 * the discount and total texts come from the caller.
 */
#include "counter/SaleDocument.h"

#include "printing/Pix.h"

#include "data/Query.h"
#include "platform/Formats.h"

using namespace printing;

namespace counter {

namespace {

    // A missing field reads as an empty string.
    QString text(const QVariantMap& m, const char* field) { return m.value(QLatin1String(field)).toString(); }

    // A null or missing field stays empty rather than printing the mask's zeros; a value goes
    // through the mask, so 7 with 000 gives 007.
    QString number(const QVariantMap& m, const char* field, const QString& mask)
    {
        const QVariant v = m.value(QLatin1String(field));
        return v.isNull() ? QString() : fmt::formatFloat(mask, v.toDouble());
    }

} // namespace

QList<QVariantMap> saleItems(Database& db, qint64 saleKey)
{
    // Keyed by the fields' own names: a server reports the columns in lower case.
    static const QStringList fields = { QStringLiteral("CodBarra"), QStringLiteral("Descricao"), QStringLiteral("Qtd"),
        QStringLiteral("ValorUni") };
    // Rows without a CodBarra are left out, so only coded items reach the document.
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT %1 FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL ORDER BY Chave")
            .arg(fields.join(QStringLiteral(", "))),
        { saleKey });
    QList<QVariantMap> out;
    for (const QVariantList& row : r.rows) {
        QVariantMap m;
        // The select lists the columns in the same order as the list, so index i of the row is
        // fields[i].
        for (int i = 0; i < fields.size(); ++i)
            m.insert(fields[i], row.value(i));
        out << m;
    }
    return out;
}

Report saleDocument(const SaleDocumentData& d)
{
    Report report;
    report.setTitle(QStringLiteral("Impressão c\\ Logo"));
    // The file name carries the masked number, as in Venda 0042.
    report.setFileName(QStringLiteral("Venda %1").arg(number(d.sale, "CodVenda", QStringLiteral("0000"))));
    report.setPage(PageSetup::a4());
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    report.setData(RowsDataSource::fromMaps(d.items));

    const QString saleNo = QStringLiteral("Nº ") + number(d.sale, "CodVenda", QStringLiteral("0000"));
    const company::Company& c = d.company;
    // The width of every frame; each ruled row of cells below adds up to it.
    const double w = 190;

    // Header: the shop at the left and centre, the sale at the right.
    Band& title = report.titleBand();
    // The print moment goes in small type above the shop's box.
    title.label(QRectF(0, 0, 120, 4), fmt::date(d.printedAt.date()) + QLatin1Char(' ') + fmt::time(d.printedAt.time()))
        .pointSize(7);
    title.rectangle(QRectF(0, 5, 140, 30));
    // Without a logo the space stays blank, since the shop's lines start at x = 34 either way.
    if (!d.logoFile.isEmpty())
        title.picture(QRectF(2, 7, 30, 26), d.logoFile);
    // The shop's lines go on below when long; the header boxes grow with them.
    title.label(QRectF(34, 7, 104, 7), c.empresa).pointSize(13).bold().align(Qt::AlignHCenter).wrap();
    title
        .label(QRectF(34, 14, 104, 5),
            joinFilled(
                { joinFilled({ c.telefone, c.telefone2 }, QStringLiteral(" / ")), c.site }, QStringLiteral("  ")))
        .align(Qt::AlignHCenter)
        .wrap();
    title.label(QRectF(34, 19, 104, 5), QStringLiteral("CNPJ: %1  IE. %2  CEP: %3").arg(c.cnpj, c.ie, c.cep))
        .align(Qt::AlignHCenter)
        .wrap();
    title
        .label(QRectF(34, 24, 104, 5),
            joinFilled({ c.end, joinFilled({ c.cidade, c.uf }, QStringLiteral(" - ")) }, QStringLiteral(", ")))
        .align(Qt::AlignHCenter)
        .wrap();
    // The sale's box starts 2 to the right of the shop's 140-wide box and ends at 142 + 48 = 190,
    // the frame width.
    title.rectangle(QRectF(142, 5, 48, 30));
    title.label(QRectF(144, 6, 44, 6), saleNo).pointSize(12).bold().align(Qt::AlignHCenter);
    title.label(QRectF(144, 12, 44, 4), QStringLiteral("Documento sem valor Fiscal"))
        .pointSize(7)
        .align(Qt::AlignHCenter);
    const QDate saleDate = d.sale.value(QStringLiteral("DtVenda")).toDate();
    // The issue date is the sale's DtVenda, while the receipt date and the leaving time both come
    // from the print moment.
    title.label(QRectF(144, 17, 44, 4), QStringLiteral("Data de Emissão ") + fmt::date(saleDate));
    title.label(QRectF(144, 22, 44, 4), QStringLiteral("Data de Recebimento ") + fmt::date(d.printedAt.date()));
    title.label(QRectF(144, 27, 44, 4), QStringLiteral("Hora de Saída ") + fmt::time(d.printedAt.time()));

    // The sale and the client, in ruled rows of caption over value; a long value goes on below and
    // its row grows.
    double y = 38;
    // Each cell is a box 10 high, with the caption in 6 pt at its top and the value in 9 pt below
    // it, both kept 1 inside the box's sides.
    auto cell = [&title](double x, double y0, double width, const QString& caption, const QString& value) {
        title.rectangle(QRectF(x, y0, width, 10));
        title.label(QRectF(x + 1, y0 + 0.5, width - 2, 3.5), caption).pointSize(6);
        title.label(QRectF(x + 1, y0 + 4.5, width - 2, 5), value).pointSize(9).wrap();
    };
    const QVariantMap& cl = d.client;
    // Each row's widths sum to w: 50 + 50 + 30 + 60, then 25 + 115 + 50, 100 + 60 + 30, and 80 +
    // 45 + 15 + 50.
    cell(0, y, 50, QStringLiteral("Natureza da Operação"), QStringLiteral("Venda no Estado"));
    cell(50, y, 50, QStringLiteral("Condições de Pagamento"), text(d.sale, "ForPagamento"));
    cell(100, y, 30, QStringLiteral("Vendedor"), number(d.sale, "CodVendedor", QStringLiteral("000")));
    cell(130, y, 60, QStringLiteral("Usuário Sistema"), d.operatorName);
    y += 10;
    // The client code comes from the sale record; the other client fields come from d.client and
    // print empty when that map is empty.
    cell(0, y, 25, QStringLiteral("Codigo"), number(d.sale, "CodCliente", QStringLiteral("000")));
    cell(25, y, 115, QStringLiteral("Nome Cliente"), text(d.sale, "NomeCliente"));
    cell(140, y, 50, QStringLiteral("CPF / CNPJ"), text(cl, "CIC"));
    y += 10;
    cell(0, y, 100, QStringLiteral("Endereço"), text(cl, "Endereco"));
    cell(100, y, 60, QStringLiteral("Bairro"), text(cl, "CARRO"));
    cell(160, y, 30, QStringLiteral("CEP:"), text(cl, "CEP"));
    y += 10;
    cell(0, y, 80, QStringLiteral("Municipio"), text(cl, "Cidade"));
    cell(80, y, 45, QStringLiteral("Telefone:"), text(cl, "Fone"));
    cell(125, y, 15, QStringLiteral("UF"), text(cl, "UF"));
    cell(140, y, 50, QStringLiteral("Insc. Estadual / RG"), text(cl, "RG"));
    // After three rows y is 68; the last row ends at 78 and the band is 80 high, leaving 2 below
    // it.
    title.setHeight(y + 12);

    // Items, the last column ending a millimetre inside the frame; a long description goes on below.
    report.setColumnStart(1);
    // The bar code mask pads the code to 13 digits.
    report.addColumn(QStringLiteral("Código"), QStringLiteral("CodBarra"), 32, QStringLiteral("0000000000000"));
    report.addColumn(QStringLiteral("Descrição"), QStringLiteral("Descricao"), 88).wrap();
    report.addColumn(QStringLiteral("Qtd."), QStringLiteral("Qtd"), 16, QStringLiteral("0.00"), Qt::AlignRight);
    report.addColumn(
        QStringLiteral("Valor Unit."), QStringLiteral("ValorUni"), 24, QStringLiteral("#,##0.00"), Qt::AlignRight);
    // The total column is worked out per row as Qtd × ValorUni, not read from a stored field.
    report.addColumn(
        QStringLiteral("Valor Total"), [](const RowAccess& r) { return r.number("Qtd") * r.number("ValorUni"); }, 24,
        QStringLiteral("#,##0.00"), Qt::AlignRight);
    report.columnHeader().rectangle(QRectF(0, 0, w, 6));
    // Each detail row draws the frame's left and right sides and a thin rule under itself, so the
    // item rows form a closed ruled table below the header box.
    report.detail().line(QPointF(0, 0), QPointF(0, 5));
    report.detail().line(QPointF(w, 0), QPointF(w, 5));
    report.detail().hline(5, 0, w, 0.1);

    // Totals, notes and the receipt slip.
    Band& s = report.summary();
    s.rectangle(QRectF(0, 1, w, 8));
    // Both sums run over the item rows: the first over the quantities, the second over the same
    // Qtd × ValorUni as the total column.
    s.sum(QRectF(2, 2.5, 45, 5), QStringLiteral("Qtd"), QStringLiteral("###0.00"))
        .withPrefix(QStringLiteral("Total de Itens: "));
    s.sum(
         QRectF(48, 2.5, 50, 5), [](const RowAccess& r) { return r.number("Qtd") * r.number("ValorUni"); },
         QStringLiteral("R$ ###,##0.00"))
        .withPrefix(QStringLiteral("SubTotal "));
    // The discount and the total print the caller's texts as shown on screen; they are not
    // computed from the items here.
    s.label(QRectF(100, 2.5, 44, 5), QStringLiteral("Descontos: ") + d.discountText);
    s.label(QRectF(144, 2.5, 45, 5), QStringLiteral("Valor Total: ") + d.totalText).bold();
    s.rectangle(QRectF(0, 11, w, 22));
    s.label(QRectF(2, 12, 100, 4), QStringLiteral("DADOS ADICIONAIS / OBS:")).pointSize(7).bold();
    s.memoText(QRectF(2, 17, w - 4, 15), text(d.sale, "Obs")).wrap();
    s.rectangle(QRectF(0, 36, w, 24));
    s.label(QRectF(2, 37, 150, 5), QStringLiteral("Recebi(emos) de ") + c.empresa).wrap();
    s.label(QRectF(2, 44, 45, 4), QStringLiteral("Data de Recebimento")).pointSize(7);
    s.label(QRectF(2, 50, 45, 5), QStringLiteral("____/____/______"));
    s.hline(54, 60, 150);
    s.label(QRectF(60, 55, 90, 4), QStringLiteral("Identificação Assinatura de Recebedor"))
        .pointSize(7)
        .align(Qt::AlignHCenter);
    // The sale number is repeated on the receipt slip, whose box spans 36 to 60.
    s.label(QRectF(155, 45, 33, 6), saleNo).bold().align(Qt::AlignRight);
    // The PIX block starts at 63, below the slip's end at 60, and only when a payload was given.
    if (!d.pixPayload.isEmpty())
        pix::drawBlock(s, 63, w, d.pixPayload, d.sale.value(QStringLiteral("VrVenda")).toDouble());

    report.pageFooter()
        .system(QRectF(150, 2, 40, 5), SystemField::PageNumber, QStringLiteral("Pagina "))
        .align(Qt::AlignRight);
    return report;
}

} // namespace counter

namespace counter {

Report smallPaperCoupon(const SaleDocumentData& d)
{
    Report report;
    report.setTitle(QStringLiteral("Impressão para Impressoras Não Fiscal!"));
    report.setFileName(QStringLiteral("Cupom %1").arg(number(d.sale, "CodVenda", QStringLiteral("0000"))));
    report.setPage(PageSetup::custom(77.5, 118.8));
    report.setPreviewZoom(PreviewZoom::Actual);
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    report.setData(RowsDataSource::fromMaps(d.items));

    const company::Company& c = d.company;
    // This is the roll width; text boxes at x = 1 with width w − 2 leave 1 clear on each side.
    const double w = 77.5;
    // Every text is the customer's to keep whole: a long one goes on below and pushes the rest down.
    Band& t = report.titleBand();
    t.label(QRectF(0, 1, w, 4), c.empresa).pointSize(8).bold().align(Qt::AlignHCenter).wrap();
    const QString comma = QStringLiteral(", ");
    t.label(QRectF(0, 5, w, 3.5),
         joinFilled({ c.end, c.bairro, joinFilled({ c.cidade, c.uf }, QStringLiteral("-")) }, comma))
        .pointSize(7)
        .align(Qt::AlignHCenter)
        .wrap();
    t.label(QRectF(1, 8.5, w - 2, 3.5),
         QStringLiteral("Fones:") + joinFilled({ c.telefone, c.telefone2 }, QStringLiteral("/")))
        .pointSize(7)
        .wrap();
    t.label(QRectF(1, 12, w - 2, 3.5), QStringLiteral("CNPJ:") + c.cnpj + QStringLiteral("  IE:") + c.ie)
        .pointSize(7)
        .wrap();
    t.hline(16, 0, w);
    // The sale's own date: neither the sale nor the company has another date to show here.
    t.label(QRectF(1, 16.5, 38, 3.5),
         QStringLiteral("Data Venda: ") + fmt::date(d.sale.value(QStringLiteral("DtVenda")).toDate()))
        .pointSize(7);
    t.label(QRectF(40, 16.5, w - 41, 3.5),
         QStringLiteral("P.V Nº : ") + number(d.sale, "CodVenda", QStringLiteral("0000")))
        .pointSize(7);
    t.label(QRectF(1, 20, w - 2, 3.5),
         QStringLiteral("Data / Hora ") + fmt::date(d.printedAt.date()) + u' ' + fmt::time(d.printedAt.time()))
        .pointSize(7);
    t.hline(24, 0, w);
    t.label(QRectF(1, 24.5, w - 2, 3.5), QStringLiteral("CLIENTE: ") + text(d.sale, "NomeCliente")).pointSize(7).wrap();
    t.label(QRectF(0, 28.5, w, 4), QStringLiteral("Cupom Não Fiscal")).pointSize(8).bold().align(Qt::AlignHCenter);
    // These headings sit over the detail fields at the same x: description 1–31, quantity 31–41,
    // unit price 45–59 and item value 60–76,5.
    t.label(QRectF(1, 33, 30, 3.5), QStringLiteral("Descricao")).pointSize(7);
    t.label(QRectF(31, 33, 10, 3.5), QStringLiteral("Qtd")).pointSize(7).align(Qt::AlignRight);
    t.label(QRectF(45, 33, 14, 3.5), QStringLiteral("P Uni.")).pointSize(7).align(Qt::AlignRight);
    t.label(QRectF(60, 33, 16.5, 3.5), QStringLiteral("Vr Item")).pointSize(7).align(Qt::AlignRight);
    // The headings end at 36,5, so a height of 37 closes the title band just below them.
    t.setHeight(37);

    // This is shared by the item value and the summary's TOTAL, so both use the same product.
    const auto subTotal = [](const RowAccess& r) { return r.number("Qtd") * r.number("ValorUni"); };
    // The description goes on over more lines in its own column; an amount too wide for its column
    // prints in smaller type rather than lose digits.
    Band& item = report.detail();
    item.field(QRectF(1, 0, 30, 3.5), QStringLiteral("Descricao")).pointSize(7).wrap();
    item.field(QRectF(31, 0, 10, 3.5), QStringLiteral("Qtd"), QStringLiteral("0.00"))
        .pointSize(7)
        .align(Qt::AlignRight)
        .fit(5);
    item.label(QRectF(41.5, 0, 3, 3.5), QStringLiteral("x")).pointSize(7);
    item.field(QRectF(45, 0, 14, 3.5), QStringLiteral("ValorUni"), QStringLiteral("#,##0.00"))
        .pointSize(7)
        .align(Qt::AlignRight)
        .fit(5);
    item.expression(QRectF(60, 0, 16.5, 3.5), subTotal, QStringLiteral("#,##0.00"))
        .pointSize(7)
        .align(Qt::AlignRight)
        .fit(5);
    // Rows are 3,8 apart, leaving 0,3 between fields that are 3,5 high.
    item.setHeight(3.8);

    Band& s = report.summary();
    s.hline(0.5, 0, w);
    s.label(QRectF(1, 1, 45, 4), QStringLiteral("TOTAL         R$ :")).pointSize(8);
    // TOTAL sums the items, while TOTAL DESCONTO and TOTAL PAGO print VLDesconto and VrVenda from
    // the sale record; none of them is derived from the others here.
    s.sum(QRectF(46, 1, 30.5, 4), subTotal, QStringLiteral("###,##0.00")).pointSize(8).align(Qt::AlignRight);
    s.label(QRectF(1, 5, 45, 4), QStringLiteral("TOTAL DESCONTO R$ :")).pointSize(8);
    s.label(QRectF(46, 5, 30.5, 4), number(d.sale, "VLDesconto", QStringLiteral("#,##0.00")))
        .pointSize(8)
        .align(Qt::AlignRight);
    s.label(QRectF(1, 9, 45, 4), QStringLiteral("TOTAL PAGO R$ :")).pointSize(8).bold();
    s.label(QRectF(46, 9, 30.5, 4), number(d.sale, "VrVenda", QStringLiteral("######0.00")))
        .pointSize(8)
        .bold()
        .align(Qt::AlignRight);
    s.hline(13.5, 0, w);
    s.label(QRectF(0, 14, w, 4), QStringLiteral("#!@&%*&¨%$@$%#¨!*&¨%$$%#@!$%¨?|*&¨$||#$KV"))
        .pointSize(7)
        .align(Qt::AlignHCenter);
    // The PIX block goes at 19, under the line of text that ends at 18.
    if (!d.pixPayload.isEmpty())
        pix::drawBlock(s, 19, w, d.pixPayload, d.sale.value(QStringLiteral("VrVenda")).toDouble());
    return report;
}

} // namespace counter
