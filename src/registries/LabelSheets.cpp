#include "registries/LabelSheets.h"

using namespace printing;

namespace barcodes {

namespace {

    const QString codeMask = QStringLiteral("0000000000000");
    const QString priceMask = QStringLiteral("###,##0.00");

    // Sizes as the drawing component took them: bar height, width and module in screen pixels.
    const Ean13Size sheetSymbol = Ean13Size::fromPixels(60, 95, 1, 2.0);
    const Ean13Size labelSymbol = Ean13Size::fromPixels(50, 95, 1, 2.0);

    Report labelSheet(const QString& title, std::shared_ptr<const ReportDataSource> products)
    {
        Report report;
        report.setTitle(title);
        report.setPage(PageSetup::a4());
        report.setDefaultSaveFormat(SaveFormat::Pdf);
        // Labels are checked against the real sheet, so the preview starts at the paper's size.
        report.setPreviewZoom(PreviewZoom::Actual);
        report.setData(std::move(products));
        return report;
    }

} // namespace

Report barcodeSheet(const QString& code)
{
    Report report;
    report.setTitle(QStringLiteral("Codigo de Barra EAN13"));
    report.setFileName(QStringLiteral("Codigo de Barra %1").arg(code));
    report.setPage(PageSetup::a4());
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    RowsDataSource rows({ QStringLiteral("Codigo") });
    for (int i = 0; i < sheetRows * sheetColumns; ++i)
        rows.append({ code });
    report.setData(std::move(rows));

    // 6 × 31.6 mm fill the 190 mm between the margins; 12 × 23 mm fit the 277 mm.
    const double width = 31.6;
    Band& cell = report.detail();
    cell.setColumns(sheetColumns, width);
    cell.setHeight(23);
    const double left = (width - sheetSymbol.totalWidthMm()) / 2;
    cell.ean13(QPointF(left, 1), QStringLiteral("Codigo"), sheetSymbol);
    cell.label(QRectF(0, 1 + sheetSymbol.heightMm + 0.8, width, 3.5), QStringLiteral("EAN-13"))
        .pointSize(6.5)
        .align(Qt::AlignHCenter);
    return report;
}

Report standardLabels(std::shared_ptr<const ReportDataSource> products)
{
    Report report = labelSheet(QStringLiteral("Etiquetas Padrão"), std::move(products));
    const double width = 47.4;
    Band& label = report.detail();
    label.setColumns(4, width);
    label.setHeight(41);
    label.label(QRectF(0, 0, width, 3), cutLine).pointSize(7).align(Qt::AlignHCenter);
    label.field(QRectF(1, 3.5, width - 2, 7), QStringLiteral("Descricao")).bold().align(Qt::AlignHCenter).wrap(2);
    label.field(QRectF(0, 10.8, width, 3.5), QStringLiteral("Codigo"), codeMask).align(Qt::AlignHCenter);
    label.ean13(QPointF((width - labelSymbol.totalWidthMm()) / 2, 14.5), QStringLiteral("Codigo"), labelSymbol);
    // The unit at the left, the price centred on the label between two margins as wide as the
    // unit's place (in smaller type when it is too long for that), so the two never meet.
    const double unitWidth = 10;
    label.field(QRectF(1, 31, unitWidth, 4), QStringLiteral("Unidade"));
    label.field(QRectF(unitWidth + 2, 29.5, width - 2 * (unitWidth + 2), 7), QStringLiteral("Valor"), priceMask)
        .withPrefix(QStringLiteral("R$ "))
        .pointSize(15)
        .bold()
        .align(Qt::AlignHCenter)
        .fit(9);
    return report;
}

Report shelfLabels(std::shared_ptr<const ReportDataSource> products)
{
    Report report = labelSheet(QStringLiteral("Etiquetas Gôndola"), std::move(products));
    const double width = 95;
    Band& label = report.detail();
    label.setColumns(2, width);
    label.setHeight(22);
    label.label(QRectF(0, 0, width, 3), cutLine).pointSize(7).align(Qt::AlignHCenter);
    // The description over the symbol at the left, the code in the middle, unit and price at the right.
    label.field(QRectF(1, 3.3, 62, 3.6), QStringLiteral("Descricao")).bold().wrap(1);
    label.ean13(QPointF(1, 7.6), QStringLiteral("Codigo"), labelSymbol);
    label.field(QRectF(30.5, 14.5, 31, 3.5), QStringLiteral("Codigo"), codeMask)
        .withPrefix(QStringLiteral("EAN > "))
        .pointSize(7);
    label.field(QRectF(64, 3.3, 30, 3.6), QStringLiteral("Unidade")).align(Qt::AlignRight);
    label.field(QRectF(52, 9.5, 42, 7), QStringLiteral("Valor"), priceMask)
        .withPrefix(QStringLiteral("R$ "))
        .pointSize(15)
        .bold()
        .align(Qt::AlignRight);
    return report;
}

} // namespace barcodes
