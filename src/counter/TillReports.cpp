/*
 * Builds the till's printouts: an A4 report of one session's closing, the same closing as a byte
 * stream for a coupon printer, and an A4 list of closed sessions. Both A4 reports start from a4(),
 * which sets the page, fonts, PDF default and page-number footer. Each then places title-band
 * labels at fixed positions across the 190-wide printable area, adds data columns whose field
 * names must match the names given to RowsDataSource, and ends with a summary band. The coupon is
 * assembled line by line into one QByteArray, each line encoded in the printer's code page and
 * ended with CR LF.
 */
#include "counter/TillReports.h"

#include "platform/Formats.h"

using namespace printing;

namespace till {

namespace {

    constexpr double width = 190; // A4 less two margins of 10 mm
    // One mask for money cells, summary sums and amount labels, so columns and their totals print
    // with the same digits and separators.
    const QString moneyMask = QStringLiteral("###,##0.00");

    // An invalid date-time yields an empty string, so an unset closing time prints as blank
    // instead of a formatted null value.
    QString when(const QDateTime& at)
    {
        return at.isValid() ? fmt::date(at.date()) + u' ' + fmt::time(at.time(), false) : QString();
    }

    // Pads the session key with zeros to four digits: key 7 prints as 0007.
    QString number(qint64 key) { return fmt::formatFloat(QStringLiteral("0000"), double(key)); }

    QString money(double v) { return fmt::formatFloat(moneyMask, v); }

    // Shared page layout for both A4 reports; the page-number field takes the last 40 of the 190
    // width (150 to 190), right-aligned, in a 6-tall footer.
    Report a4(const QString& title, const QString& fileName)
    {
        Report r;
        r.setTitle(title);
        r.setFileName(fileName);
        r.setPage(PageSetup::a4().margins(10));
        r.setDefaultSaveFormat(SaveFormat::Pdf);
        r.setPreviewZoom(PreviewZoom::PageWidth);
        r.headerFont().bold = true;
        r.headerFont().pointSize = 9;
        r.detailFont().pointSize = 9;
        r.setColumnGap(1.5);
        r.pageFooter()
            .system(QRectF(width - 40, 1, 40, 4), SystemField::PageNumber, QStringLiteral("Pagina "))
            .pointSize(8)
            .align(Qt::AlignRight);
        r.pageFooter().setHeight(6);
        return r;
    }

    // Caption and amount on one line of a band, the amount right-aligned as the expected column is.
    void amountLine(Band& b, double y, const QString& caption, double value, bool bold = false)
    {
        b.label(QRectF(0, y, 70, 5), caption).pointSize(9).bold(bold);
        // The amount starts at 71.5, the 70-wide Forma column plus the 1.5 column gap, so it sits
        // exactly over the Esperado column of the detail rows.
        b.label(QRectF(71.5, y, 38, 5), money(value)).pointSize(9).bold(bold).align(Qt::AlignRight);
    }

} // namespace

// Lays out one closing: the detail rows are the per-form lines, and the title band shows the
// session header and the cash breakdown.
Report closingReport(const Closing& c, const company::Company& company, const QDateTime& printedAt)
{
    const Session& s = c.session;
    Report r = a4(QStringLiteral("Fechamento de Caixa"), QStringLiteral("Fechamento de Caixa %1").arg(number(s.key)));
    QList<QVariantList> rows;
    for (const FormLine& line : c.lines)
        rows << QVariantList { line.forma, line.esperado, line.contado, line.diferenca() };
    r.setData(RowsDataSource(
        { QStringLiteral("Forma"), QStringLiteral("Esperado"), QStringLiteral("Contado"), QStringLiteral("Diferenca") },
        rows));

    Band& t = r.titleBand();
    t.label(QRectF(0, 0, 60, 4), when(printedAt)).pointSize(7);
    t.label(QRectF(0, 5, width, 6), company.empresa).pointSize(12).bold().align(Qt::AlignHCenter);
    t.label(QRectF(0, 12, width, 8), QStringLiteral("Fechamento de Caixa"))
        .pointSize(14)
        .bold()
        .align(Qt::AlignHCenter);
    t.hline(21, 0, width, 0.3);
    t.label(QRectF(0, 23, 60, 5), QStringLiteral("Caixa Nº ") + number(s.key)).pointSize(10).bold();
    t.label(QRectF(60, 23, 130, 5), QStringLiteral("Operador(a): ") + s.operador).pointSize(10);
    t.label(QRectF(0, 29, 60, 5), QStringLiteral("Computador: ") + s.computador).pointSize(9);
    t.label(QRectF(60, 29, 65, 5), QStringLiteral("Abertura: ") + when(s.openedAt)).pointSize(9);
    // A session that is still open prints "Caixa aberto" instead of a closing time.
    t.label(QRectF(125, 29, 65, 5),
         s.closed ? QStringLiteral("Fechamento: ") + when(s.closedAt) : QStringLiteral("Caixa aberto"))
        .pointSize(9);
    double y = 35;
    // The closer is named only when it differs from the operator, ignoring case; y then moves 6
    // down so the cash block shifts with it.
    if (s.closed && s.closedBy.compare(s.operador, Qt::CaseInsensitive) != 0) {
        t.label(QRectF(0, y, width, 5), QStringLiteral("Fechado por: ") + s.closedBy).pointSize(9);
        y += 6;
    }
    t.hline(y, 0, width);
    t.label(QRectF(0, y + 2, width, 5), QStringLiteral("Dinheiro na gaveta")).pointSize(10).bold();
    y += 8;
    amountLine(t, y, QStringLiteral("Troco inicial"), s.troco);
    amountLine(t, y + 5, QStringLiteral("Vendas em dinheiro"), c.cashSales);
    amountLine(t, y + 10, QStringLiteral("Suprimentos"), c.topUps);
    // Withdrawals are shown negative so the four lines read as one sum; with troco 100, cash sales
    // 250, top-ups 50 and withdrawals 80 they add to 320, the cash form's expected amount.
    amountLine(t, y + 15, QStringLiteral("Sangrias"), -c.withdrawals);
    // The bold line takes the cash form's expected value from the lines instead of recomputing it;
    // it stays 0 when no line is the cash form.
    double drawer = 0;
    for (const FormLine& line : c.lines)
        if (line.forma.compare(cashForm, Qt::CaseInsensitive) == 0)
            drawer = line.esperado;
    amountLine(t, y + 20, QStringLiteral("Esperado em dinheiro"), drawer, true);
    // The last amount line sits at y + 20 and is 5 tall, so y + 28 leaves a small gap before the
    // column headers.
    t.setHeight(y + 28);

    r.addColumn(QStringLiteral("Forma de Pagamento"), QStringLiteral("Forma"), 70);
    r.addColumn(QStringLiteral("Esperado"), QStringLiteral("Esperado"), 38, moneyMask, Qt::AlignRight);
    r.addColumn(QStringLiteral("Contado"), QStringLiteral("Contado"), 38, moneyMask, Qt::AlignRight);
    r.addColumn(QStringLiteral("Diferença"), QStringLiteral("Diferenca"), 38, moneyMask, Qt::AlignRight);

    Band& sum = r.summary();
    sum.hline(1, 0, width, 0.3);
    sum.label(QRectF(0, 2.5, 70, 5), QStringLiteral("Totais")).pointSize(9).bold();
    // The three sums start at 71.5, 111 and 150.5: each column is 38 wide plus the 1.5 gap,
    // matching the detail columns.
    double x = 71.5;
    for (const char* field : { "Esperado", "Contado", "Diferenca" }) {
        sum.sum(QRectF(x, 2.5, 38, 5), QLatin1String(field), moneyMask).pointSize(9).bold().align(Qt::AlignRight);
        x += 39.5;
    }
    // Starts below the totals line, which runs from 2.5 to 7.5.
    y = 11;
    if (!c.movements.isEmpty()) {
        sum.label(QRectF(0, y, width, 5), QStringLiteral("Sangrias e suprimentos")).pointSize(10).bold();
        y += 6;
        // Each movement takes one 5-tall row, so the summary band grows with the number of
        // movements.
        for (const MovementRow& m : c.movements) {
            sum.label(QRectF(0, y, 28, 5), when(m.at)).pointSize(8);
            sum.label(QRectF(29, y, 25, 5), m.tipo).pointSize(8);
            sum.label(QRectF(55, y, 80, 5), m.motivo).pointSize(8);
            sum.label(QRectF(136, y, 30, 5), m.operador).pointSize(8);
            sum.label(QRectF(166, y, 24, 5), money(m.valor)).pointSize(8).align(Qt::AlignRight);
            y += 5;
        }
        y += 2;
    }
    if (!s.obs.isEmpty()) {
        // A 5-tall box with up to 3 wrapped lines; y then skips 16 to leave room for that wrapped
        // text.
        sum.memoText(QRectF(0, y, width, 5), QStringLiteral("Observação: ") + s.obs).pointSize(9).wrap(3);
        y += 16;
    }
    // The 14 of free space above the two signature lines is room to sign; the lines span 0–80 and
    // 110–190, leaving a 30 gap between them.
    y += 14;
    sum.hline(y, 0, 80);
    sum.hline(y, 110, width);
    sum.label(QRectF(0, y + 1, 80, 5), QStringLiteral("Operador(a)")).pointSize(8).align(Qt::AlignHCenter);
    sum.label(QRectF(110, y + 1, 80, 5), QStringLiteral("Conferente")).pointSize(8).align(Qt::AlignHCenter);
    sum.setHeight(y + 7);
    return r;
}

// Builds the coupon in print order: company header, session data, cash breakdown, movements,
// per-form table with totals, remark and signature lines. It ends with blank feed lines and the
// model's paper-cut sequence.
QByteArray closingCoupon(
    const coupon::Company& company, const Closing& c, const coupon::Printer& printer, const QDateTime& now)
{
    using namespace coupon;
    const Session& s = c.session;
    QByteArray out;
    // Every text line goes through the printer's code page and ends in CR LF; l50 passes its text
    // through L with 50 first.
    const auto line = [&out, &printer](const QString& text) { out += encode(text, printer.page) + "\r\n"; };
    const auto l50 = [&line](const QString& text) { line(L(text, 50)); };
    // The label goes out in condensed print, then condensed is switched off for the amount line.
    // After a run of totals the printer is left non-condensed, which is why condensedOn is sent
    // again after each run.
    const auto total = [&out, &line, &printer](const QString& label, double amount) {
        out += condensedOn;
        out += encode(T36(label), printer.page);
        out += condensedOff;
        line(M(amount));
    };
    out += condensedOn;
    l50(company.empresa);
    l50(company.end + QStringLiteral(" - ") + company.bairro);
    l50(company.cidade + u'-' + company.uf + QStringLiteral(" - Fone: ") + company.telefone + QStringLiteral(" / ")
        + company.telefone2);
    l50(QStringLiteral("CNPJ:") + company.cnpj + QStringLiteral(" - IE:") + company.ie);
    l50(rule());
    l50(QStringLiteral("----------------FECHAMENTO DE CAIXA------------------"));
    l50(rule());
    l50(QStringLiteral("Caixa No....: ") + number(s.key));
    l50(QStringLiteral("Operador(a).: ") + s.operador);
    l50(QStringLiteral("Computador..: ") + s.computador);
    l50(QStringLiteral("Abertura....: ") + when(s.openedAt));
    l50(QStringLiteral("Fechamento..: ") + when(s.closedAt));
    // Unlike the A4 report this does not test s.closed, so for an open session the empty closer
    // still differs from the operator and prints.
    if (s.closedBy.compare(s.operador, Qt::CaseInsensitive) != 0)
        l50(QStringLiteral("Fechado por.: ") + s.closedBy);
    // Date and time of printing, taken from now, not the closing time.
    line(L(QStringLiteral("Data........: ") + fmt::date(now.date()) + QStringLiteral(" Hora: ") + fmt::time(now.time()),
        30));
    line({});
    l50(QStringLiteral("DINHEIRO NA GAVETA"));
    line(rule());
    total(QStringLiteral("TROCO INICIAL R$...:"), s.troco);
    total(QStringLiteral("VENDAS DINHEIRO R$.:"), c.cashSales);
    total(QStringLiteral("SUPRIMENTOS R$.....:"), c.topUps);
    total(QStringLiteral("SANGRIAS R$........:"), -c.withdrawals);
    out += condensedOn;
    line(rule());
    if (!c.movements.isEmpty()) {
        l50(L(QStringLiteral("HORA"), 6) + L(QStringLiteral("TIPO"), 11) + L(QStringLiteral("MOTIVO"), 28)
            + QStringLiteral("VALOR"));
        line(rule());
        for (const MovementRow& m : c.movements)
            line(L(fmt::time(m.at.time(), false), 6) + L(m.tipo.left(10), 11) + D28(m.motivo) + M(m.valor));
        line(rule());
    }
    l50(L(QStringLiteral("FORMA PAGTO."), 17) + L(QStringLiteral("ESPERADO"), 12) + L(QStringLiteral("CONTADO"), 12)
        + QStringLiteral("DIFERENCA"));
    line(rule());
    // The totals are summed here from the per-form lines, not taken from the session's stored
    // Esperado and Contado, and the difference is counted minus expected.
    double esperado = 0, contado = 0;
    for (const FormLine& f : c.lines) {
        esperado += f.esperado;
        contado += f.contado;
        line(L(f.forma.left(16), 17) + M12(f.esperado) + M12(f.contado) + M(f.diferenca()));
    }
    line(rule());
    total(QStringLiteral("TOTAL ESPERADO R$..:"), esperado);
    total(QStringLiteral("TOTAL CONTADO R$...:"), contado);
    total(QStringLiteral("DIFERENCA R$.......:"), contado - esperado);
    out += condensedOn;
    line(rule());
    if (!s.obs.isEmpty()) {
        const QString obs = QStringLiteral("Obs: ") + s.obs;
        // The remark is cut into pieces of 50 characters: a 120-character text prints as lines of
        // 50, 50 and 20.
        for (int i = 0; i < obs.size(); i += 50)
            line(obs.mid(i, 50));
        line(rule());
    }
    line({});
    line({});
    l50(QStringLiteral("______________________  ______________________"));
    l50(QStringLiteral("     Operador(a)               Conferente"));
    l50(rule());
    l50(decorativeLine());
    // Five blank lines go out before the model's paper-cut sequence.
    for (int i = 0; i < 5; ++i)
        line({});
    out += paperCut(printer.model);
    return out;
}

// Lists the rows of an SQL result as they came, one per closed session. Opening and closing each
// merge a date column and a time column into one cell.
Report closedSessionsReport(const sql::Result& rows, const QDate& from, const QDate& to)
{
    Report r = a4(QStringLiteral("Fechamentos de Caixa"), QStringLiteral("Fechamentos de Caixa"));
    r.setData(RowsDataSource(rows.columns, rows.rows));
    r.headerFont().pointSize = 8;
    r.detailFont().pointSize = 8;
    Band& t = r.titleBand();
    t.label(QRectF(0, 0, width, 8), QStringLiteral("Fechamentos de Caixa"))
        .pointSize(14)
        .bold()
        .align(Qt::AlignHCenter);
    t.label(QRectF(0, 9, width, 5),
         QStringLiteral("Período de: ") + fmt::date(from) + QStringLiteral(" a ") + fmt::date(to))
        .pointSize(9)
        .align(Qt::AlignHCenter);
    t.setHeight(16);
    // Reads the ISO date, reformats it, and appends the first five characters of the time, so
    // "14:30:15" shows as 14:30.
    const auto stamp = [](const char* day, const char* time) {
        return [day, time](const RowAccess& row) {
            const QDate d = QDate::fromString(row.value(QLatin1String(day)).toString(), Qt::ISODate);
            return QVariant(fmt::date(d) + u' ' + row.value(QLatin1String(time)).toString().left(5));
        };
    };
    r.addColumn(QStringLiteral("Abertura"), stamp("DataAbertura", "HoraAbertura"), 24);
    r.addColumn(QStringLiteral("Fechamento"), stamp("DataFechamento", "HoraFechamento"), 24);
    r.addColumn(QStringLiteral("Operador"), QStringLiteral("Operador"), 29);
    r.addColumn(QStringLiteral("Computador"), QStringLiteral("Computador"), 23);
    r.addColumn(QStringLiteral("Troco"), QStringLiteral("Troco"), 18, moneyMask, Qt::AlignRight);
    r.addColumn(QStringLiteral("Esperado"), QStringLiteral("Esperado"), 20, moneyMask, Qt::AlignRight);
    r.addColumn(QStringLiteral("Contado"), QStringLiteral("Contado"), 20, moneyMask, Qt::AlignRight);
    r.addColumn(QStringLiteral("Diferença"), QStringLiteral("Diferenca"), 20, moneyMask, Qt::AlignRight);
    Band& s = r.summary();
    s.hline(1, 0, width, 0.3);
    // The summary counts the detail rows and sums the Diferenca field over all of them.
    s.label(QRectF(0, 3, 48, 5), QStringLiteral("Total Registro Encontrados:")).pointSize(8).bold();
    s.system(QRectF(48, 3, 20, 5), SystemField::DetailCount).pointSize(8);
    s.label(QRectF(100, 3, 40, 5), QStringLiteral("Total das Diferenças:")).pointSize(8).bold();
    s.sum(QRectF(140, 3, width - 140, 5), QStringLiteral("Diferenca"), QStringLiteral("R$ ###,##0.00"))
        .pointSize(8)
        .bold()
        .align(Qt::AlignRight);
    s.setHeight(9);
    return r;
}

} // namespace till
