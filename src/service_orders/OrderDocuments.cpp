/*
 * Builds the printable documents for one service order (the order itself, the quote with and
 * without prices, the delivery receipt) and a tabular report of orders. readOrder, client and
 * itemLines turn database rows into QVariantMaps keyed by field name. gather joins these with the
 * company record, the shop's captions, the two messages, the logo path, the warranty and the Pix
 * payload into one OrderDocumentData. build takes no Database: it lays that data out on a Report's
 * title, column-header, detail and summary bands, with a summary that differs per Kind, so gather
 * must run first. stateReport stands apart and lays out rows the caller has already selected.
 */
#include "service_orders/OrderDocuments.h"

#include "printing/Pix.h"
#include "registries/PixSettings.h"

#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "printing/Layout.h"

using namespace printing;

namespace orderdocs {

namespace {

    // All x positions below are millimetres across this width; each row of cells is sized to fill
    // it exactly, e.g. 22 + 98 + 30 + 40 = 190.
    constexpr double pageWidth = 190; // A4 less the 10 mm margins
    // Starting height of one text line in millimetres; labels marked wrap start at this height.
    constexpr double lineHeight = 4.4;

    // A missing field gives a default QVariant, whose text is empty, so an absent column prints as
    // blank.
    QString text(const QVariantMap& m, const char* field) { return m.value(QLatin1String(field)).toString(); }

    // A null or missing value gives empty text instead of a formatted 0, so an order without a
    // client code leaves its cell blank.
    QString number(const QVariantMap& m, const char* field, const QString& mask)
    {
        const QVariant v = m.value(QLatin1String(field));
        return v.isNull() || !v.isValid() ? QString() : fmt::formatFloat(mask, v.toDouble());
    }

    // A QDate is used as is; otherwise only the first 10 characters of the text are parsed as an
    // ISO date, so a stored date-time text keeps its yyyy-MM-dd part. Text that does not parse
    // reaches fmt::date as an invalid QDate.
    QString dateText(const QVariantMap& m, const char* field)
    {
        const QVariant v = m.value(QLatin1String(field));
        if (v.typeId() == QMetaType::QDate)
            return fmt::date(v.toDate());
        return fmt::date(QDate::fromString(v.toString().left(10), Qt::ISODate));
    }

    // Same scheme as dateText, but with the first 8 characters read as an ISO hh:mm:ss time.
    QString timeText(const QVariantMap& m, const char* field)
    {
        const QVariant v = m.value(QLatin1String(field));
        if (v.typeId() == QMetaType::QTime)
            return fmt::time(v.toTime(), false);
        return fmt::time(QTime::fromString(v.toString().left(8), Qt::ISODate), false);
    }

    // The receipt case leaves the switch, so the receipt and any value outside the enum share the
    // final return.
    QString title(Kind kind)
    {
        switch (kind) {
        case Kind::ServiceOrder:
            return QStringLiteral("ORDEM DE SERVIÇO Nº ");
        case Kind::QuoteWithPrices:
        case Kind::QuoteWithoutPrices:
            return QStringLiteral("ORÇAMENTO Nº ");
        case Kind::DeliveryReceipt:
            break;
        }
        return QStringLiteral("RECIBO DE ENTREGA O.S Nº ");
    }

    // Caption in bold and its value right after it. The client keeps the whole of what was typed:
    // a long value goes on over more lines beside its caption, and a long caption (the shop's own)
    // takes no more than half the width.
    void captionAndValue(Band& band, double x, double y, double width, const QString& caption, const QString& value)
    {
        // Built once and reused on every call. The caption gets its measured bold width plus a 1.2
        // mm gap, capped at half the space: with width 50 and a caption measuring 60 mm, caption
        // and value get 25 mm each. The value never gets less than 5 mm.
        static const TextMeasure measure;
        FontStyle bold;
        bold.bold = true;
        const double captionWidth
            = caption.isEmpty() ? 0 : std::min(measure.textWidthMm(caption, bold) + 1.2, width / 2);
        if (!caption.isEmpty())
            band.label(QRectF(x, y, captionWidth, lineHeight), caption).bold().wrap();
        band.label(QRectF(x + captionWidth, y, std::max(5.0, width - captionWidth), lineHeight), value).wrap();
    }

    // A framed cell: its caption in small bold letters over the value, which goes on over more
    // lines when it is long (the row of cells grows with it).
    void cell(Band& band, double x, double y, double width, const QString& caption, const QString& value)
    {
        // Each cell is 9 mm tall: a 3.8 mm caption line at the top and a 4.3 mm value line below.
        // Callers step y by 9, so the cells of successive rows touch.
        band.rectangle(QRectF(x, y, width, 9), 0.15);
        band.label(QRectF(x + 1, y + 0.4, width - 2, 3.8), caption).pointSize(7).bold();
        band.label(QRectF(x + 1, y + 4.3, width - 2, 4.3), value).wrap();
    }

    // The shop: the logo at the left, the company's data at the right, framed on the order and
    // the quotes.
    void companyBlock(Band& band, const OrderDocumentData& d, bool framed)
    {
        // The vertical rule at x = 95 splits the logo area (3 to 92 mm) from the text column (99
        // to 187 mm). The frame spans 5 to 37 mm, and orderBlocks starts just below it.
        const company::Company& c = d.company;
        if (framed)
            band.rectangle(QRectF(0, 5, pageWidth, 32), 0.4);
        band.line(QPointF(95, 7), QPointF(95, 35), 0.15);
        if (!d.logoFile.isEmpty())
            band.picture(QRectF(3, 7, 89, 28), d.logoFile);
        const QString slash = QStringLiteral(" / ");
        // Each entry is one printed line. The phones and the site and e-mail pairs are each joined
        // with " / " through joinFilled.
        const QStringList lines = {
            c.empresa,
            QStringLiteral("CNPJ: %1   Insc. Estadual: %2").arg(c.cnpj, c.ie),
            c.end,
            QStringLiteral("Cep: %1 %2").arg(c.cep, c.cidade),
            QStringLiteral("Fone(s): ") + joinFilled({ c.telefone, c.telefone2, c.telefone3 }, slash),
            joinFilled({ c.site, c.email }, slash),
        };
        // A long line goes on below; the frame grows with it.
        double y = 8;
        // The company name is printed at 10 pt and followed by a 5.4 mm step; the other lines are
        // 8 pt with 4.4 mm steps. The sixth line therefore starts at 8 + 5.4 + 4 × 4.4 = 31 mm,
        // inside the frame that ends at 37.
        for (int i = 0; i < lines.size(); ++i) {
            band.label(QRectF(99, y, 88, 4.4), lines[i]).bold().pointSize(i == 0 ? 10 : 8).wrap();
            y += i == 0 ? 5.4 : 4.4;
        }
    }

    // Heading, client and order blocks; returns the height used.
    double orderBlocks(Band& band, Kind kind, const OrderDocumentData& d)
    {
        // The heading starts at 39.5 mm, under the company frame. The rest of the layout counts
        // down from there and the final y becomes the title band's height.
        const QVariantMap& o = d.order;
        const QVariantMap& cl = d.client;
        band.label(QRectF(0, 39.5, pageWidth, 8), title(kind) + numberText(o))
            .pointSize(16)
            .bold()
            .align(Qt::AlignHCenter);
        band.hline(48.5, 0, pageWidth, 0.4);

        // Three rows of cells, 9 mm apart. After the third row the step is 11, which leaves 2 mm
        // before the rule. Widths per row: 22+98+30+40, 125+65 and 40+40+85+25, each totalling
        // 190.
        double y = 50.5;
        cell(band, 0, y, 22, QStringLiteral("Código"), number(o, "CodCliente", QStringLiteral("0000")));
        cell(band, 22, y, 98, QStringLiteral("Cliente"), text(o, "NomeCliente"));
        cell(band, 120, y, 30, QStringLiteral("RG:"), text(cl, "Rg"));
        cell(band, 150, y, 40, QStringLiteral("CPF/CNPJ:"), text(cl, "Cic"));
        y += 9;
        cell(band, 0, y, 125, QStringLiteral("Endereço"), text(cl, "Endereco"));
        cell(band, 125, y, 65, QStringLiteral("Bairro:"), text(cl, "CARRO"));
        y += 9;
        cell(band, 0, y, 40, QStringLiteral("Celular:"), text(cl, "Celular"));
        cell(band, 40, y, 40, QStringLiteral("Telefone:"), text(cl, "FONE"));
        cell(band, 80, y, 85, QStringLiteral("Cidade"), text(cl, "Cidade"));
        cell(band, 165, y, 25, QStringLiteral("UF:"), text(cl, "UF"));
        y += 11;
        band.hline(y, 0, pageWidth, 0.4);

        // The receipt keeps its own captions; the order and the quotes take the shop's.
        Captions captions;
        // Fixed captions are used for the receipt, and also when gather found no row in
        // tbCamposRef (d.captions empty). Only the remarks caption differs between the order and
        // the quotes.
        if (kind == Kind::DeliveryReceipt || !d.captions) {
            captions.defect = QStringLiteral("Problema reclamado: ");
            captions.remarks = kind == Kind::ServiceOrder ? QStringLiteral("Obs:") : QStringLiteral("Observações:");
            captions.equipment = QStringLiteral("Equipamento:");
            captions.serial = QStringLiteral("Nº Serie:");
            captions.services = QStringLiteral("SERVIÇOS / PEÇAS");
        } else {
            captions = *d.captions;
        }

        // Defect and remarks each take a bold caption line with the memo starting one line below.
        // y then moves on by two lines plus 0.8 mm before the thin rule.
        y += 1.5;
        band.label(QRectF(0, y, pageWidth, lineHeight), captions.defect).bold();
        band.memoText(QRectF(2, y + lineHeight, pageWidth - 2, lineHeight), text(o, "DefeitoReclama")).wrap();
        y += 2 * lineHeight + 0.8;
        band.hline(y, 0, pageWidth, 0.15);
        y += 1;
        band.label(QRectF(0, y, pageWidth, lineHeight), captions.remarks).bold();
        band.memoText(QRectF(2, y + lineHeight, pageWidth - 2, lineHeight), text(o, "Obs")).wrap();
        y += 2 * lineHeight + 0.8;
        band.hline(y, 0, pageWidth, 0.15);
        y += 1.5;
        captionAndValue(band, 0, y, 98, captions.equipment, text(o, "Equopamento"));
        captionAndValue(band, 100, y, 90, captions.serial, text(o, "NumSerie"));
        y += lineHeight + 0.8;
        // The receipt ends after the equipment line, with no technician and no services heading
        // because it lists no items. The returned y + 2 becomes the title band's height in build.
        if (kind == Kind::DeliveryReceipt)
            return y + 2;
        captionAndValue(band, 0, y, 98, QStringLiteral("Tecnico:"), text(o, "Tecnico"));
        y += lineHeight + 1.5;
        band.label(QRectF(0, y, pageWidth, 5.5), captions.services).pointSize(11).bold().align(Qt::AlignHCenter);
        return y + 7;
    }

    // One column of the item table; both bands place it at x + 1 with width − 2, leaving 1 mm of
    // padding beside the rules.
    struct Column {
        QString header;
        double x; // left edge
        double width;
        Qt::Alignment align;
        QString field; // empty: Qtd × ValorUni
        QString mask;
    };

    // Column heads in a frame and one ruled line per item, the columns split by vertical rules.
    void itemTable(Report& report, const QList<Column>& columns, const QList<QPair<QString, double>>& extraHeads)
    {
        Band& head = report.columnHeader();
        head.rectangle(QRectF(0, 0, pageWidth, 6), 0.3);
        Band& item = report.detail();
        item.setHeight(5.2);
        for (const Column& c : columns) {
            if (!c.header.isEmpty())
                head.label(QRectF(c.x + 1, 0.9, c.width - 2, lineHeight), c.header).bold().align(c.align);
            if (c.x > 0) {
                head.line(QPointF(c.x, 0), QPointF(c.x, 6), 0.15);
                item.line(QPointF(c.x, 0), QPointF(c.x, 5.2), 0.15);
            }
            const QRectF at(c.x + 1, 0.5, c.width - 2, lineHeight);
            // A column with no field shows a computed subtotal: the row's Qtd times its ValorUni,
            // formatted with the column's mask.
            if (c.field.isEmpty())
                item.expression(
                        at, [](const RowAccess& r) { return QVariant(r.number("Qtd") * r.number("ValorUni")); }, c.mask)
                    .align(c.align);
            else if (c.field == QLatin1String("Descricao"))
                item.field(at, c.field, c.mask).align(c.align).wrap(); // the line grows, its rules with it
            else
                item.field(at, c.field, c.mask).align(c.align);
        }
        // Extra heads are bold labels at a given x with no rules and a fixed 40 mm width. The
        // layouts use them to print two headings over the one unlabelled description column.
        for (const auto& [header, x] : extraHeads)
            head.label(QRectF(x, 0.9, 40, lineHeight), header).bold();
        item.line(QPointF(0, 0), QPointF(0, 5.2), 0.15);
        item.line(QPointF(pageWidth, 0), QPointF(pageWidth, 5.2), 0.15);
        item.hline(5.2, 0, pageWidth, 0.15);
    }

    // "Previsão de Entrega:" date "às" time, on one line.
    void deliveryLine(Band& band, double y, const QVariantMap& o)
    {
        // Fixed positions: the caption spans 0 to 33 mm, the date starts at 33.5, "às" at 54 and
        // the time at 59.5.
        band.label(QRectF(0, y, 33, lineHeight), QStringLiteral("Previsão de Entrega:")).bold();
        band.label(QRectF(33.5, y, 20, lineHeight), dateText(o, "DataEntrega"));
        band.label(QRectF(54, y, 5, lineHeight), QStringLiteral("às")).bold();
        band.label(QRectF(59.5, y, 15, lineHeight), timeText(o, "HoraEntrega"));
    }

    // "Garantia até …" and the shop's terms, under a rule, from y down; returns the band's new height.
    double warrantyBlock(Band& band, double y, const warranty::OrderWarranty& w)
    {
        // A rule at y, the "until" text 1.5 mm below it, then the terms one line further down. The
        // returned height allows one line for each: starting at 17 it gives 17 + 3 + 8.8 = 28.8.
        band.hline(y, 0, pageWidth, 0.3);
        band.label(QRectF(0, y + 1.5, pageWidth, lineHeight), warranty::untilText(w)).bold().wrap();
        band.memoText(QRectF(0, y + 2 + lineHeight, pageWidth, lineHeight), w.terms).wrap();
        return y + 3 + 2 * lineHeight;
    }

} // namespace

// The order's Codigo under a six-digit mask. It is empty when Codigo is null, which also empties
// the document's title and file name suffix.
QString numberText(const QVariantMap& order) { return number(order, "Codigo", QStringLiteral("000000")); }

// Ordered by Chave, so lines print in the order they were entered. Qtd and ValorUni become
// doubles, while a null stays a null QVariant instead of turning into 0.
QList<QVariantMap> itemLines(Database& db, qint64 orderKey)
{
    // The row an order without items keeps (nothing in it at all) is left out.
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT Descricao, Qtd, ValorUni FROM tbitemsordem WHERE CodVenda = ? AND NOT (CodBarra IS NULL "
                       "AND COALESCE(Descricao, '') = '' AND COALESCE(Qtd, 0) = 0 AND COALESCE(ValorUni, 0) = 0) "
                       "ORDER BY Chave"),
        { orderKey });
    QList<QVariantMap> out;
    for (const QVariantList& row : r.rows)
        out << QVariantMap { { QStringLiteral("Descricao"), row.value(0) },
            { QStringLiteral("Qtd"), row.value(1).isNull() ? QVariant() : QVariant(row.value(1).toDouble()) },
            { QStringLiteral("ValorUni"), row.value(2).isNull() ? QVariant() : QVariant(row.value(2).toDouble()) } };
    return out;
}

// A null or invalid code returns an empty map, and so does a failed query or a missing client;
// every client cell then prints blank.
QVariantMap client(Database& db, const QVariant& code)
{
    if (code.isNull() || !code.isValid())
        return {};
    // The keys follow the SELECT column order one to one; these spellings, not the column names,
    // are what orderBlocks reads.
    static const QStringList keys
        = { QStringLiteral("Endereco"), QStringLiteral("CARRO"), QStringLiteral("Cidade"), QStringLiteral("UF"),
              QStringLiteral("FONE"), QStringLiteral("Celular"), QStringLiteral("Cic"), QStringLiteral("Rg") };
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT Endereco, CARRO, Cidade, UF, Fone, Celular, CIC, RG FROM tbCliente WHERE Codigo = ? "
                       "ORDER BY Chave"),
        { code.toLongLong() });
    // When several clients share the code, the one with the lowest Chave is used.
    QVariantMap out;
    if (!r.ok() || r.size() == 0)
        return out;
    for (int i = 0; i < keys.size(); ++i)
        out.insert(keys[i], r.rows[0].value(i));
    return out;
}

// Opens TOrdemServico through its ByChave index. An open failure or an unknown key returns an
// empty map.
QVariantMap readOrder(Database& db, qint64 chave)
{
    Table t(db, QStringLiteral("TOrdemServico"));
    t.setIndexName(QStringLiteral("ByChave"));
    QVariantMap out;
    if (!t.open() || !t.findKey({ chave }))
        return out;
    // Relies on the record's values being in the same order as def().fields, so that each value
    // lands under its own field name.
    const QVariantList record = t.record();
    for (int i = 0; i < record.size(); ++i)
        out.insert(t.def().fields[i].name, record[i]);
    return out;
}

// Each lookup below stands on its own: a query that fails or finds no row leaves only its part of
// the data empty.
OrderDocumentData gather(Database& db, const QVariantMap& order)
{
    OrderDocumentData d;
    d.order = order;
    d.client = client(db, order.value(QStringLiteral("CodCliente")));
    d.items = itemLines(db, order.value(QStringLiteral("Chave")).toLongLong());
    d.company = company::read(db);
    const sql::Result captions = sql::select(
        db, QStringLiteral("SELECT DadosOS, Obs, Equipamento, NSerie, Previsao FROM tbCamposRef LIMIT 1"));
    if (captions.ok() && captions.size() > 0) {
        const QVariantList& c = captions.rows[0];
        // The five values are assigned by position, in the order of Captions' members.
        d.captions = Captions { c[0].toString(), c[1].toString(), c[2].toString(), c[3].toString(), c[4].toString() };
    }
    const sql::Result messages
        = sql::select(db, QStringLiteral("SELECT Mensagem1, Mensagem2 FROM tb_mensagems LIMIT 1"));
    if (messages.ok() && messages.size() > 0) {
        d.orderMessage = messages.rows[0].value(0).toString();
        d.deliveryMessage = messages.rows[0].value(1).toString();
    }
    // Trimmed, so a path of only spaces counts as none and companyBlock draws no picture.
    d.logoFile = sql::select(db, QStringLiteral("SELECT LogoCaminho FROM logo LIMIT 1")).scalar().toString().trimmed();
    const qint64 chave = order.value(QStringLiteral("Chave")).toLongLong();
    // A warranty is sought only for orders whose OsOc is "PV", trimmed and in any case. Without a
    // stored one, a proposed warranty starting today is used and flagged. The order prints only a
    // stored warranty, while the receipt prints either.
    if (order.value(QStringLiteral("OsOc")).toString().trimmed().compare(QLatin1String("PV"), Qt::CaseInsensitive)
        == 0) {
        d.warranty = warranty::forOrder(db, chave);
        if (!d.warranty.found) {
            d.warranty = warranty::proposed(db, chave, Clock::instance().today());
            d.warrantyProposed = true;
        }
    }
    // Built from the payment kind, VrTotal and the printed number. An empty payload means the
    // order's summary draws no Pix block.
    d.pixPayload = pixsettings::printedCode(db, order.value(QStringLiteral("ForPagamento")).toString(),
        order.value(QStringLiteral("VrTotal")).toDouble(), numberText(order));
    return d;
}

// Sums Qtd × ValorUni over the lines; a null converts to 0, so such a line adds nothing. Example:
// 2 × 15.50 + 1 × 40 = 71.
double itemSum(const QList<QVariantMap>& items)
{
    double sum = 0;
    for (const QVariantMap& i : items)
        sum += i.value(QStringLiteral("Qtd")).toDouble() * i.value(QStringLiteral("ValorUni")).toDouble();
    return sum;
}

// Both quote kinds share the name "Orçamento", while build's title keeps the priceless quote
// apart.
QString proposedName(Kind kind, const QVariantMap& order)
{
    switch (kind) {
    case Kind::ServiceOrder:
        return QStringLiteral("O.S ") + numberText(order);
    case Kind::QuoteWithPrices:
    case Kind::QuoteWithoutPrices:
        return QStringLiteral("Orçamento ") + numberText(order);
    case Kind::DeliveryReceipt:
        break;
    }
    return QStringLiteral("Recibo de Entrega ") + numberText(order);
}

// Every kind is laid out on A4, saved as PDF by default and previewed at page width.
Report build(Kind kind, const OrderDocumentData& d)
{
    const QVariantMap& o = d.order;
    Report report;
    report.setPage(PageSetup::a4());
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    report.setPreviewZoom(PreviewZoom::PageWidth);
    switch (kind) {
    case Kind::ServiceOrder:
        report.setTitle(QStringLiteral("O.S ") + numberText(o));
        break;
    case Kind::QuoteWithPrices:
        report.setTitle(QStringLiteral("Orçamento ") + numberText(o));
        break;
    case Kind::QuoteWithoutPrices:
        report.setTitle(QStringLiteral("Orçamento Sem Valores ") + numberText(o));
        break;
    case Kind::DeliveryReceipt:
        report.setTitle(QStringLiteral("Recibo de Entrega ") + numberText(o));
        break;
    }
    report.setFileName(proposedName(kind, o));

    // Title band: who issues the document and for whom, and what the order is about.
    Band& top = report.titleBand();
    // This caption sits at the top right at y = 0, above the company frame, which starts at 5 mm.
    if (kind == Kind::DeliveryReceipt)
        captionAndValue(top, 120, 0, 70, QStringLiteral("Atendente:"), text(o, "Atendente"));
    else
        captionAndValue(top, 140, 0, 50, QStringLiteral("Data Entrada:"), dateText(o, "Data"));
    companyBlock(top, d, kind != Kind::DeliveryReceipt);
    top.setHeight(orderBlocks(top, kind, d));

    // The receipt lists no items; the other three one line per item.
    QList<QVariantList> rows;
    // The receipt still gets a data source with the same three columns, but with no rows.
    if (kind != Kind::DeliveryReceipt)
        for (const QVariantMap& i : d.items)
            rows << QVariantList { i.value(QStringLiteral("Descricao")), i.value(QStringLiteral("Qtd")),
                i.value(QStringLiteral("ValorUni")) };
    report.setData(RowsDataSource(
        { QStringLiteral("Descricao"), QStringLiteral("Qtd"), QStringLiteral("ValorUni") }, std::move(rows)));

    // Discount comes from Desconto, and a missing value counts as 0. The amount due is sum −
    // discount: 71 − 5 = 66.
    const double sum = itemSum(d.items);
    const double discount = o.value(QStringLiteral("Desconto")).toDouble();
    const QString priceMask = QStringLiteral("######0.00");
    Band& s = report.summary();
    switch (kind) {
    case Kind::ServiceOrder: {
        // "Produto" and "Descrição" head the one description column.
        itemTable(report,
            { { QString(), 0, 119, Qt::AlignLeft, QStringLiteral("Descricao"), {} },
                { QStringLiteral("Qtd."), 119, 20, Qt::AlignHCenter, QStringLiteral("Qtd"), {} },
                { QStringLiteral("Preço unitario"), 139, 25, Qt::AlignRight, QStringLiteral("ValorUni"), priceMask },
                { QStringLiteral("SubTotal"), 164, 26, Qt::AlignRight, {}, priceMask } },
            { { QStringLiteral("Produto"), 2 }, { QStringLiteral("Descrição"), 30 } });
        deliveryLine(s, 3, o);
        captionAndValue(s, 0, 9, 100, QStringLiteral("Atendente:"), text(o, "Atendente"));
        const QString money = QStringLiteral("###,##0.00");
        s.rectangle(QRectF(122, 2, 68, 20), 0.3);
        // Only the row at y = 16 passes the y > 15 test, so only the amount due gets a bold "R$"
        // and value. The rule at 14.8 separates it from the two rows above.
        const struct {
            const char* caption;
            double value;
            double y;
        } rows[] = { { "SubTotal", sum, 3.5 }, { "Descontos", discount, 9 }, { "Valor à Pagar:", sum - discount, 16 } };
        for (const auto& r : rows) {
            const bool last = r.y > 15;
            s.label(QRectF(124, r.y, 30, lineHeight), QString::fromUtf8(r.caption)).bold();
            s.label(QRectF(154, r.y, 6, lineHeight), QStringLiteral("R$")).bold(last);
            s.label(QRectF(160, r.y, 28, lineHeight), fmt::formatFloat(money, r.value))
                .bold(last)
                .align(Qt::AlignRight);
        }
        s.hline(14.8, 122, 190, 0.2);
        s.memoText(QRectF(0, 25, pageWidth, lineHeight), d.orderMessage).wrap();
        s.label(QRectF(0, 33, 100, lineHeight), QStringLiteral("Recebemos: _______/_______/______"));
        s.hline(50, 5, 85, 0.2);
        s.label(QRectF(5, 51, 80, lineHeight), QStringLiteral("Assinatura do Cliente")).align(Qt::AlignHCenter);
        s.hline(50, 105, 185, 0.2);
        s.label(QRectF(105, 51, 80, lineHeight), d.company.empresa).align(Qt::AlignHCenter).wrap();
        // The base summary height of 57 mm clears the signature lines. The Pix block is drawn from
        // 58 mm and the height becomes its returned value plus 1. A warranty block then starts 1
        // mm below that, so Pix comes before warranty.
        s.setHeight(57);
        if (!d.pixPayload.isEmpty())
            s.setHeight(
                pix::drawBlock(s, 58, pageWidth, d.pixPayload, o.value(QStringLiteral("VrTotal")).toDouble()) + 1);
        // An order delivered or finished says until when it is guaranteed.
        if (d.warranty.found && !d.warrantyProposed)
            s.setHeight(warrantyBlock(s, s.heightMm() + 1, d.warranty));
        break;
    }
    case Kind::QuoteWithPrices:
    case Kind::QuoteWithoutPrices: {
        // The quote with prices puts quantity first. The priceless quote has only quantity and a
        // description spanning the rest of the width, with no extra heads.
        if (kind == Kind::QuoteWithPrices) {
            itemTable(report,
                { { QStringLiteral("Qtd."), 0, 20, Qt::AlignHCenter, QStringLiteral("Qtd"), {} },
                    { QString(), 20, 119, Qt::AlignLeft, QStringLiteral("Descricao"), {} },
                    { QStringLiteral("Preço unitario"), 139, 25, Qt::AlignRight, QStringLiteral("ValorUni"),
                        priceMask },
                    { QStringLiteral("SubTotal"), 164, 26, Qt::AlignRight, {}, priceMask } },
                { { QStringLiteral("Produto"), 22 }, { QStringLiteral("Descrição"), 50 } });
        } else {
            itemTable(report,
                { { QStringLiteral("Quantidade"), 0, 26, Qt::AlignHCenter, QStringLiteral("Qtd"), {} },
                    { QStringLiteral("Descrição"), 26, 164, Qt::AlignLeft, QStringLiteral("Descricao"), {} } },
                {});
        }
        // Quotes print DataEntrega as the quote's validity date rather than as a delivery
        // forecast.
        s.label(QRectF(0, 3, 44, lineHeight), QStringLiteral("Validade Desse Orçamento :")).bold();
        s.label(QRectF(44.5, 3, 25, lineHeight), dateText(o, "DataEntrega"));
        captionAndValue(s, 0, 9, 100, QStringLiteral("Atendente:"), text(o, "Atendente"));
        double y = 16;
        // With prices, a totals box (2 to 22 mm) is drawn and y moves to 26 so the fiscal notice
        // prints below it. Without prices the notice sits at 16.
        if (kind == Kind::QuoteWithPrices) {
            s.rectangle(QRectF(122, 2, 68, 20), 0.3);
            s.label(QRectF(124, 3.5, 25, lineHeight), QStringLiteral("SubTotal")).bold();
            s.label(QRectF(149, 3.5, 39, lineHeight), fmt::formatFloat(QStringLiteral("R$ ###,##0.00"), sum))
                .align(Qt::AlignRight);
            s.label(QRectF(124, 9, 25, lineHeight), QStringLiteral("Descontos")).bold();
            s.label(QRectF(149, 9, 39, lineHeight), fmt::formatFloat(QStringLiteral("R$ ####,##0.00"), discount))
                .align(Qt::AlignRight);
            s.hline(14.8, 122, 190, 0.2);
            s.label(QRectF(124, 16, 25, lineHeight), QStringLiteral("Valor Total:")).bold();
            s.label(QRectF(149, 16, 39, lineHeight), fmt::formatFloat(QStringLiteral("###,##0.00"), sum - discount))
                .bold()
                .align(Qt::AlignRight);
            y = 26;
        }
        s.label(QRectF(0, y, pageWidth, 7), QStringLiteral("NÃO TEM VALOR FISCAL"))
            .pointSize(14)
            .bold()
            .align(Qt::AlignHCenter);
        // The notice is 7 mm tall, so the band ends 1 mm below it.
        s.setHeight(y + 8);
        break;
    }
    case Kind::DeliveryReceipt:
        // The receipt's summary holds the delivery line, a rule, the delivery message and, when
        // found, the warranty from 17 mm.
        deliveryLine(s, 2, o);
        s.hline(8, 0, pageWidth, 0.3);
        s.memoText(QRectF(0, 10, pageWidth, lineHeight), d.deliveryMessage).wrap();
        s.setHeight(16);
        // The client's copy: the warranty stored at delivery, or the one starting today when the
        // receipt is printed before the order is marked delivered.
        if (d.warranty.found)
            s.setHeight(warrantyBlock(s, 17, d.warranty));
        break;
    }
    return report;
}

// The caller's rows must carry the fields the columns name: Data, Codigo, NomeCliente, Andamento,
// VrTotal, Equopamento, DataEntrega and Tecnico. The column widths total 181 mm.
Report stateReport(RowsDataSource rows, const QString& from, const QString& to)
{
    Report report;
    report.setTitle(QStringLiteral("Relatório de Serviços"));
    report.setPage(PageSetup::a4());
    report.setData(std::move(rows));
    Band& t = report.titleBand();
    // The framed title holds the report name, the printing date and time at the right, and the
    // "De:"/"a:" period as the caller's texts.
    t.rectangle(QRectF(0, 0, 190, 16), 0.4);
    t.label(QRectF(2, 2, 186, 7), QStringLiteral("Relatório de Serviços")).pointSize(14).bold().align(Qt::AlignHCenter);
    t.system(QRectF(140, 10, 48, 4.5), SystemField::DateTime).align(Qt::AlignRight);
    t.label(QRectF(2, 10, 8, 4.5), QStringLiteral("De:")).bold();
    t.label(QRectF(10, 10, 22, 4.5), from);
    t.label(QRectF(33, 10, 5, 4.5), QStringLiteral("a:")).bold();
    t.label(QRectF(38, 10, 22, 4.5), to);
    t.setHeight(18);
    report.detailFont().pointSize = 7;
    report.headerFont().bold = true;
    report.setColumnStart(1);
    report.addColumn(QStringLiteral("Data Entrada"), QStringLiteral("Data"), 18);
    report.addColumn(QStringLiteral("Nº O.S"), QStringLiteral("Codigo"), 12, QStringLiteral("000000"));
    // Names, states, equipment and technicians take two lines where one is not enough.
    report.addColumn(QStringLiteral("Cliente"), QStringLiteral("NomeCliente"), 43).wrap(2);
    report.addColumn(QStringLiteral("Andamento"), QStringLiteral("Andamento"), 25).wrap(2);
    report.addColumn(
        QStringLiteral("Total"), QStringLiteral("VrTotal"), 16, QStringLiteral("####0.00"), Qt::AlignRight);
    report.addColumn(QStringLiteral("Equipamento"), QStringLiteral("Equopamento"), 29).wrap(2);
    report.addColumn(QStringLiteral("Pre. Entrega"), QStringLiteral("DataEntrega"), 17);
    report.addColumn(QStringLiteral("Técnico"), QStringLiteral("Tecnico"), 21).wrap(2);
    report.columnHeader().hline(5.5, 0, 190, 0.3);
    report.detail().hline(4.6, 0, 190, 0.1);
    Band& s = report.summary();
    s.hline(1, 0, 190, 0.4);
    // The summary shows the number of detail rows and the sum of VrTotal over all of them.
    s.system(QRectF(1, 2.5, 60, 4.5), SystemField::DetailCount, QStringLiteral("Total de Registro(s): ")).bold();
    s.sum(QRectF(110, 2.5, 79, 4.5), QStringLiteral("VrTotal"), QStringLiteral("####0.00"))
        .withPrefix(QStringLiteral("Total Geral: R$ "))
        .bold()
        .align(Qt::AlignRight);
    report.pageFooter()
        .system(QRectF(150, 2, 40, 4.5), SystemField::PageNumber, QStringLiteral("Pagina "))
        .align(Qt::AlignRight);
    return report;
}

} // namespace orderdocs
