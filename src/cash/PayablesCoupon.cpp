/*
 * Builds the byte stream the coupon printer gets for the payables list: the company header, the
 * period and the moment of printing, one record per bill, the sum, a closing message and blank
 * lines. Each text line is encoded for the chosen code page and ends in CR LF. The condensed on
 * and off sequences are appended as raw bytes between lines.
 */
#include "cash/PayablesCoupon.h"

#include "platform/Formats.h"
#include "printing/Report.h"

namespace payables {

using namespace coupon;

QByteArray couponReport(const Company& company, const QList<CouponBill>& bills, const QString& from, const QString& to,
    const QDateTime& now, CodePage page)
{
    QByteArray out;
    // Only the text is encoded for the code page. The CR LF is added after encoding, so those two
    // bytes stay the same on every code page.
    const auto line = [&out, page](const QString& text) { out += encode(text, page) + "\r\n"; };
    out += condensedOn;
    line(L(company.empresa, 50));
    line(L(company.end + QStringLiteral(" - ") + company.bairro, 50));
    line(L(company.cidade + u'-' + company.uf + QStringLiteral(" - Fone: ")
            + printing::joinFilled({ company.telefone, company.telefone2 }, QStringLiteral(" / ")),
        50));
    line(L(QStringLiteral("CNPJ:") + company.cnpj + QStringLiteral(" - IE:") + company.ie, 50));
    line(rule());
    line(QStringLiteral("--------------------- Relatorio ----------------------"));
    line(rule());
    line(L(QStringLiteral("Periodo de ....: ") + from + QStringLiteral("a ") + to, 50));
    line(L(QStringLiteral("Data........: ") + fmt::date(now.date()) + QStringLiteral(" Hora: ") + fmt::time(now.time()),
        30));
    line({});
    line(QStringLiteral("DATA.        DESCRICAO                     VALOR TOTAL"));
    line(rule());
    // The total adds up exactly the bills printed above it. An empty list still prints the header,
    // the column titles and a total built from 0.
    double sum = 0;
    for (const CouponBill& bill : bills) {
        sum += bill.valor;
        // The widths 12, 32 and 18 add up to the 62-character record per bill. The name is cut to
        // 28 characters before it is given its 32.
        line(L(fmt::date(bill.dataPagamento), 12) + L(bill.fantasia.left(28), 32) + L(M(bill.valor), 18));
    }
    line(rule());
    out += condensedOn;
    // The caption is appended without line(), so no CR LF follows it. Condensed mode is switched
    // off and the sum is then printed on the same line as the caption.
    out += encode(T36(QStringLiteral("VALOR TOTAL R$.:")), page);
    out += condensedOff;
    line(M(sum));
    out += condensedOn;
    line(rule());
    line(QStringLiteral("O SEGREDO DE GASTAR MENOS E PESQUISAR! !"));
    line(rule());
    line(decorativeLine());
    // Five empty lines end the report.
    for (int i = 0; i < 5; ++i)
        line({});
    return out;
}

} // namespace payables
