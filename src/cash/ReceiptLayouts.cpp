/*
 * Lays out printable A4 reports for receipts and promissory notes from a record map keyed by field
 * name. Each public builder starts from a4(), which sets the title, the A4 page and margins of 10,
 * then draws on the report's form band with fixed rectangles in millimetres. A second copy is the
 * same layout drawn again with a vertical offset dy. Texts that may run long are fitted down to
 * smallestType, so the frames keep their place.
 */
#include "cash/ReceiptLayouts.h"

#include "cash/Artwork.h"

#include <QImageReader>
#include <cmath>

namespace receipts {

using printing::Band;
using printing::PageSetup;
using printing::Report;
using printing::SystemField;

namespace {

    // A missing field gives an empty string, because the default QVariant converts to an empty
    // string.
    QString text(const QVariantMap& record, const char* field)
    {
        return record.value(QLatin1String(field)).toString().trimmed();
    }

    // Numbers show with the six digits the screen shows them with.
    QString number(const QVariantMap& record, const char* field)
    {
        const QVariant v = record.value(QLatin1String(field));
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return {};
        return QStringLiteral("%1").arg(qlonglong(std::llround(v.toDouble())), 6, 10, QLatin1Char('0'));
    }

    QString stars(const QString& value) { return QStringLiteral("***") + value + QStringLiteral("***"); }

    // The field names for the state and the date differ: receipts use "UF" and "Dia mes", the note
    // uses "Uf" and "Data extenso".
    QString placeAndDate(const QVariantMap& r, const char* uf, const char* date)
    {
        return printing::joinFilled(
            { printing::joinFilled({ text(r, "Cidade"), text(r, uf) }, QStringLiteral(" - ")), text(r, date) },
            QStringLiteral(", "));
    }

    // The smallest type a receipt or note goes down to for a text longer than its place on the
    // form: the frame never moves, and the text is cut short only when even this is not enough.
    constexpr double smallestType = 6;

    Report a4(const QString& title)
    {
        Report report;
        report.setTitle(title);
        report.setPage(PageSetup::a4().margins(10));
        return report;
    }

    // A cut line as on a pad of forms: dashes across the sheet.
    void cutLine(Band& band, double y)
    {
        // Dashes 2.2 long start every 4 from x = 10: at 10, 14, up to 198. The last one would end
        // at 200.2 and is clamped to 200 at the right edge.
        for (double x = 10; x < 200; x += 4)
            band.hline(y, x, std::min(x + 2.2, 200.0), 0.2);
    }

    // Every position is offset by dy. personalisedReceipt draws this copy at 0 and at 140, with
    // the cut line at 140 between them.
    void personalisedCopy(Band& band, const QVariantMap& r, double dy)
    {
        band.label(QRectF(12, 10 + dy, 30, 5), QStringLiteral("Nº ") + number(r, "Codigo")).pointSize(10).bold();
        band.system(QRectF(42, 10 + dy, 50, 5), SystemField::DateTime).pointSize(7);
        band.label(QRectF(10, 14 + dy, 190, 12), QStringLiteral("RECIBO"))
            .pointSize(22)
            .bold()
            .underline()
            .align(Qt::AlignHCenter);
        band.label(QRectF(129, 34 + dy, 20, 6), QStringLiteral("Valor R$")).pointSize(11).bold();
        band.label(QRectF(149, 34 + dy, 50, 6), stars(text(r, "Valor2"))).pointSize(11).bold().fit(smallestType);
        // The CPF/CNPJ part is added to the paragraph only when the payer's field is filled.
        const QString payer = text(r, "Cpfpagador");
        const QString paragraph = QStringLiteral("Recebi(emos) de: ") + text(r, "Reci")
            + (payer.isEmpty() ? QString() : QStringLiteral(" - CPF/CNPJ n° ") + payer)
            + QStringLiteral(", A importância supra de: ") + stars(text(r, "Importancia")) + QStringLiteral(" - ")
            + QStringLiteral("Referente a: ") + text(r, "Referente") + QStringLiteral(".");
        // The paragraph has the room down to the place and date; the copy below never moves.
        band.memoText(QRectF(25, 57 + dy, 161, 42), paragraph).pointSize(11).fit(smallestType);
        band.label(QRectF(100, 100 + dy, 100, 6), placeAndDate(r, "UF", "Dia mes"))
            .pointSize(10)
            .align(Qt::AlignHCenter)
            .fit(smallestType);
        // The signature line sits just above the issuer's name, with the RG/IE and CPF/CNPJ lines
        // below it.
        band.hline(114 + dy, 112, 190, 0.25);
        band.label(QRectF(100, 114.5 + dy, 100, 5), text(r, "Emitente"))
            .pointSize(10)
            .bold()
            .align(Qt::AlignHCenter)
            .fit(smallestType);
        band.label(QRectF(100, 121 + dy, 100, 5), QStringLiteral("RG/IE Nº ") + text(r, "Rgemitente"))
            .pointSize(9)
            .align(Qt::AlignHCenter)
            .fit(smallestType);
        band.label(QRectF(100, 127 + dy, 100, 5), QStringLiteral("CPF/CNPJ Nº ") + text(r, "Cpf"))
            .pointSize(9)
            .align(Qt::AlignHCenter)
            .fit(smallestType);
    }

    // x0 and y0 place only the background and the two frames. Every other position is an absolute
    // x plus dy, so moving the frame means moving those numbers too. The frame runs from 30 + dy
    // to 132 + dy, and the observations line lies under it at 133 + dy.
    void standardCopy(Band& band, const QVariantMap& r, double dy, const QImage& logo)
    {
        const double x0 = 13, y0 = 30 + dy;
        band.label(QRectF(13, 23 + dy, 40, 5), QStringLiteral("Nº ") + number(r, "Codigo")).pointSize(8);
        band.picture(QRectF(x0, y0, 178, 102), artwork::receiptGround()).stretch();
        band.rectangle(QRectF(x0, y0, 178, 102), 0.6);
        band.rectangle(QRectF(x0 + 1.2, y0 + 1.2, 175.6, 99.6), 0.2);

        // Heading: number box, title, value box.
        band.rectangle(QRectF(17, 35 + dy, 42, 12), 0.35);
        band.label(QRectF(18, 36 + dy, 8, 4), QStringLiteral("Nº")).pointSize(7);
        band.label(QRectF(23, 38.5 + dy, 34, 7), number(r, "Codigo")).pointSize(16).bold();
        band.label(QRectF(62, 35 + dy, 66, 12), QStringLiteral("RECIBO")).pointSize(24).bold().align(Qt::AlignHCenter);
        band.rectangle(QRectF(131, 35 + dy, 56, 12), 0.35);
        band.label(QRectF(132, 36 + dy, 8, 4), QStringLiteral("R$")).pointSize(7).bold();
        band.label(QRectF(136, 39.5 + dy, 50, 6), stars(text(r, "Valor2")))
            .pointSize(12)
            .bold()
            .underline()
            .align(Qt::AlignHCenter)
            .fit(smallestType);

        // The payer.
        band.rectangle(QRectF(17, 52 + dy, 170, 32), 0.3);
        band.label(QRectF(19, 56 + dy, 30, 5), QStringLiteral("Recebi(emos) de:")).pointSize(9).bold();
        band.label(QRectF(49, 56 + dy, 136, 5), text(r, "Reci")).pointSize(10).fit(smallestType);
        band.hline(61 + dy, 49, 185, 0.1);
        band.label(QRectF(19, 62 + dy, 30, 5), QStringLiteral("Endereço:")).pointSize(9).bold();
        band.label(QRectF(49, 62 + dy, 136, 5), text(r, "End")).pointSize(10).fit(smallestType);
        band.hline(67 + dy, 49, 185, 0.1);
        // The amount in words gets two lines of height between the address and "Referente:".
        band.memoText(QRectF(19, 68 + dy, 166, 9),
                QStringLiteral("A importância supra de: ***") + text(r, "Importancia") + QStringLiteral("*** "))
            .pointSize(10)
            .fit(smallestType);
        band.label(QRectF(19, 77.5 + dy, 30, 5), QStringLiteral("Referente:")).pointSize(9).bold();
        band.label(QRectF(49, 77.5 + dy, 136, 5), text(r, "Referente")).pointSize(10).fit(smallestType);
        band.hline(82.5 + dy, 49, 185, 0.1);

        band.label(QRectF(17, 85 + dy, 170, 4),
                QStringLiteral("E para maior clareza firmo(amos) o presente, dando plena e geral quitação."))
            .pointSize(8)
            .italic()
            .align(Qt::AlignHCenter);

        // Place and date.
        band.rectangle(QRectF(17, 90 + dy, 170, 9), 0.3);
        band.label(QRectF(19, 92 + dy, 166, 5), placeAndDate(r, "UF", "Dia mes"))
            .pointSize(10)
            .align(Qt::AlignHCenter)
            .fit(smallestType);

        // The issuer, with the logo at the right.
        band.rectangle(QRectF(17, 102 + dy, 170, 28), 0.3);
        band.label(QRectF(19, 106 + dy, 22, 5), QStringLiteral("Emitente:")).pointSize(9).bold();
        band.label(QRectF(41, 106 + dy, 108, 5), text(r, "Emitente")).pointSize(10).fit(smallestType);
        band.label(QRectF(19, 112 + dy, 22, 5), QStringLiteral("Endereço:")).pointSize(9).bold();
        band.label(QRectF(41, 112 + dy, 108, 5), text(r, "End2")).pointSize(9).fit(smallestType);
        // The issuer's CPF/CNPJ value is centred above the signature line at 124, and its caption
        // is printed beneath that line.
        band.label(QRectF(41, 119 + dy, 100, 5), text(r, "Cpf"))
            .pointSize(10)
            .align(Qt::AlignHCenter)
            .fit(smallestType);
        band.hline(124 + dy, 51, 131, 0.25);
        band.label(QRectF(41, 124.5 + dy, 100, 4), QStringLiteral("CPF/CNPJ Nº ")).pointSize(7).align(Qt::AlignHCenter);
        // The logo is drawn into a fixed 32 by 21 box at the right of the issuer block.
        band.picture(QRectF(152, 106 + dy, 32, 21), logo);

        band.label(QRectF(13, 133 + dy, 25, 5), QStringLiteral("Observações:")).pointSize(8).bold();
        band.label(QRectF(38, 133 + dy, 153, 5), text(r, "Obs_recibo")).pointSize(8).fit(smallestType);
    }

    // The path is trimmed before it is read. setAutoTransform makes QImageReader apply the image's
    // orientation metadata. An empty path or an image that cannot be read gives the built-in logo.
    QImage logoPicture(const QString& file)
    {
        if (!file.trimmed().isEmpty()) {
            QImageReader reader(file.trimmed());
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (!image.isNull())
                return image;
        }
        return artwork::builtInLogo();
    }

} // namespace

// Two identical copies fill the sheet: the first at 0 and the second 140 lower, below the dashed
// cut line at 140. The file name carries the padded code, e.g. Recibo_000043.
Report personalisedReceipt(const QVariantMap& receipt)
{
    Report report = a4(QStringLiteral("Recibo"));
    report.setFileName(QStringLiteral("Recibo_") + number(receipt, "Codigo"));
    Band& band = report.form();
    personalisedCopy(band, receipt, 0);
    cutLine(band, 140);
    personalisedCopy(band, receipt, 140);
    return report;
}

// Any copies value below 2, including 0 and negatives, gives one copy. With 2 or more, the second
// copy is offset by 135.5: its number label lands at 158.5 and its frame at 165.5. The cut line at
// 150 therefore falls between the first copy's observations (133 to 138) and the second copy. The
// date and time are printed at the top and bottom of the page, whatever the number of copies.
Report standardReceipt(const QVariantMap& receipt, int copies, const QString& logoFile)
{
    Report report = a4(QStringLiteral("Recibo"));
    report.setFileName(QStringLiteral("Recibo_") + number(receipt, "Codigo"));
    Band& band = report.form();
    const QImage logo = logoPicture(logoFile);
    band.system(QRectF(120, 12, 77, 4), SystemField::DateTime).pointSize(7).align(Qt::AlignRight);
    standardCopy(band, receipt, 0, logo);
    if (copies >= 2) {
        cutLine(band, 150);
        standardCopy(band, receipt, 135.5, logo);
    }
    band.system(QRectF(120, 281, 77, 4), SystemField::DateTime).pointSize(7).align(Qt::AlignRight);
    return report;
}

// A single note with no offsets. The frame of 187 by 91 starts at (10, 25), and the inner frame is
// drawn clear of the artwork strip on the left.
Report promissoryNote(const QVariantMap& note)
{
    Report report = a4(QStringLiteral("Nota Promissória"));
    report.setFileName(QStringLiteral("Nota_Promissoria_") + number(note, "Codigo"));
    Band& band = report.form();
    const double x0 = 10, y0 = 25, strip = artwork::noteStripMm;
    band.picture(QRectF(x0, y0, 187, 91), artwork::noteGround()).stretch();
    band.rectangle(QRectF(x0, y0, 187, 91), 0.6);
    band.rectangle(QRectF(x0 + strip + 1, y0 + 1.2, 187 - strip - 2.2, 88.6), 0.2);
    const double left = x0 + strip + 4; // where the note's own texts start, clear of the strip

    // The day is rounded and shown with two digits, so a stored 7.0 prints as 07. The year is
    // rounded to a whole number. A null or empty value gives an empty text, but the " de " joiners
    // are still printed.
    const QVariant day = note.value(QStringLiteral("Dia"));
    const QString dayText = day.isNull() || day.toString().isEmpty()
        ? QString()
        : QStringLiteral("%1").arg(qlonglong(std::llround(day.toDouble())), 2, 10, QLatin1Char('0'));
    const QVariant year = note.value(QStringLiteral("Ano"));
    const QString yearText
        = year.isNull() || year.toString().isEmpty() ? QString() : QString::number(std::llround(year.toDouble()));
    band.label(QRectF(left, 29, 90, 5),
            QStringLiteral("Vencimento, ") + dayText + QStringLiteral(" de ") + text(note, "Mes")
                + QStringLiteral(" de ") + yearText)
        .pointSize(10)
        .bold()
        .fit(smallestType);

    band.label(QRectF(left, 37, 55, 7), QStringLiteral("NOTA PROMISSÓRIA")).pointSize(13).bold();
    band.rectangle(QRectF(78, 36, 28, 8), 0.35);
    band.label(QRectF(78, 37.5, 28, 6), QStringLiteral("Nº ") + number(note, "Codigo"))
        .pointSize(11)
        .bold()
        .align(Qt::AlignHCenter);
    band.rectangle(QRectF(112, 36, 80, 8), 0.35);
    band.label(QRectF(113, 37.5, 78, 6), stars(text(note, "Valor")))
        .pointSize(12)
        .bold()
        .align(Qt::AlignHCenter)
        .fit(smallestType);

    // The "Aos" text takes the width from left to x = 192, and the rule under it spans the same
    // width.
    band.label(QRectF(left, 49, 192 - left, 5), text(note, "Aos")).pointSize(10).fit(smallestType);
    band.hline(54.5, left, 192, 0.15);
    band.label(QRectF(left, 55.5, 120, 5), QStringLiteral("pagarei por esta única via de nota promissória"))
        .pointSize(10)
        .bold();
    band.label(QRectF(left, 61, 5, 5), QStringLiteral("à")).pointSize(10).bold();
    // The payee's CNPJ/CPF is added after the name only when the "Cpf" field is filled.
    const QString payee = text(note, "Cpf");
    band.label(QRectF(left + 5, 61, 192 - left - 5, 5),
            printing::joinFilled(
                { text(note, "Pagarei"), payee.isEmpty() ? QString() : QStringLiteral("CNPJ/CPF: ") + payee },
                QStringLiteral(" - ")))
        .pointSize(10)
        .fit(smallestType);
    band.hline(66.5, left + 5, 192, 0.15);
    band.memoText(QRectF(left, 69, 192 - left, 12),
            QStringLiteral("Ou a sua Ordem a quantia de ***** ") + text(note, "Ou") + QStringLiteral(" ***** ")
                + QStringLiteral(" Em moeda corrente deste País "))
        .pointSize(10)
        .fit(smallestType);

    // The value box starts at left + 24 with a width of 110 - left - 24 + 10, so it ends at x =
    // 120, where its underline ends too. Each underline is drawn 5 below the row's top.
    const auto captionRow = [&](double y, const QString& caption, const QString& value) {
        band.label(QRectF(left, y, 24, 5), caption).pointSize(8).bold();
        band.label(QRectF(left + 24, y, 110 - left - 24 + 10, 5), value).pointSize(9).fit(smallestType);
        band.hline(y + 5, left + 24, 120, 0.1);
    };
    // The rows at 82, 88, 95 and 101 stack the place of payment and the issuer's name, document
    // and address on the left half.
    captionRow(82, QStringLiteral("Pagável em"),
        printing::joinFilled({ text(note, "Cidade"), text(note, "Uf") }, QStringLiteral(" - ")));
    captionRow(88, QStringLiteral("EMITENTE"), text(note, "Emitente"));
    captionRow(95, QStringLiteral("CPF / CNPJ"), text(note, "Cpf_emitente"));
    captionRow(101, QStringLiteral("Endereço"), text(note, "End_emitente"));

    // The place and date sit on the right half, at 124 to 192, above the signature line at 106.
    band.label(QRectF(124, 89, 68, 5), placeAndDate(note, "Uf", "Data extenso"))
        .pointSize(9)
        .align(Qt::AlignHCenter)
        .fit(smallestType);
    band.hline(106, 128, 188, 0.3);
    band.label(QRectF(124, 106.5, 68, 4), QStringLiteral("assinatura")).pointSize(7).align(Qt::AlignHCenter);

    // The observations go under the frame, which ends at 116.
    band.label(QRectF(11, 117, 24, 5), QStringLiteral("Observações:")).pointSize(8).bold();
    band.label(QRectF(35, 117, 162, 5), text(note, "Msg")).pointSize(8).fit(smallestType);
    return report;
}

} // namespace receipts
