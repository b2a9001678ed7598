/*
 * Exercises the report layout engine end to end. Each test builds a Report, often from priceList
 * or a RowsDataSource, runs layoutReport, and checks the resulting Document's pages, texts,
 * rectangles, lines and pictures in millimetres. Unless a report sets custom paper or a form, the
 * tests expect A4 pages 297 mm high with a 10 mm margin. Some tests go further: they render a page
 * to an image with renderPage, export a PDF, or open the preview while a ScriptedPrompt captures
 * its messages. The helpers in the anonymous namespace pick out row codes and their lowest edge,
 * so tests can follow rows across pages.
 */
#include "PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestSupport.h"

#include "platform/Formats.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/ReportPreview.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace printing;
using printing::test::priceList;

namespace {

// Detail texts of the first column (the code) on each page, to follow the rows across pages.
QList<QStringList> codesPerPage(const Document& doc)
{
    // Holds one list per page, even when a page has no matching text, so the outer index lines up
    // with doc.pages.
    QList<QStringList> out;
    for (const auto& page : doc.pages) {
        QStringList codes;
        for (const auto& t : page.texts)
            if (t.text.startsWith(QStringLiteral("78910")))
                codes << t.text;
        out << codes;
    }
    return out;
}

// A valid EAN-13 code as the product registry stores it: twelve digits and their check digit.
double eanCode(qlonglong first12)
{
    // Left-pads to twelve digits, so a shorter first12 still weights each digit by its position
    // from the left.
    const QString digits = QString::number(first12).rightJustified(12, u'0');
    int sum = 0;
    // Weights alternate 1, 3, 1, … from the leftmost digit. For 789100000000 the sum is 7 + 8·3 +
    // 9 + 1·3 = 43.
    for (int i = 0; i < 12; ++i)
        sum += (digits[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    // The check digit is the distance to the next multiple of ten, or 0 when the sum already is
    // one. A sum of 43 gives 7, so the result is 7891000000007, returned as a double like the
    // stored codes.
    return double(first12 * 10 + (10 - sum % 10) % 10);
}

// Returns the largest bottom edge, in mm, among the page's texts that begin with prefix. It
// returns 0 when none match, so a page without rows passes any upper-bound check.
double lowestBottom(const Page& page, const QString& prefix)
{
    double bottom = 0;
    for (const auto& t : page.texts)
        if (t.text.startsWith(prefix))
            bottom = std::max(bottom, t.rectMm.bottom());
    return bottom;
}

} // namespace

// Each private slot is a Qt Test case, run in declaration order by QTEST_MAIN. Each _data slot
// feeds rows to the slot of the same name without that suffix.
class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    void paginationRepeatsHeadersAndNumbersPages();
    void detailThatDoesNotFitMovesWhole();
    void sumsAndCountsOverPages();
    void groupsSumTheirOwnRows();
    void labelsFlowAcrossThenDown();
    void customPaperWithoutMargins();
    void masks_data();
    void masks();
    void emptyReportPrintsHeadingsAndSummary();
    void pictures_data();
    void pictures();
    void missingPicturePrintsNothing();
    void formCopiesAtOffset();
    void memoGrowsBandAndPushesItemsBelow();
    void ean13FollowsTheRow();
    void overflow_data();
    void overflow();
    void growingTextStretchesTheFramesAroundIt();
    void paintingNeverLeavesTheBox();
    void joinFilledLeavesNoStraySeparator_data();
    void joinFilledLeavesNoStraySeparator();

private:
    // A ScopedClock built from a fixed date and time and held for the life of the test object, so
    // anything read from the clock is the same on every run.
    ScopedClock m_clock { QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)) };
};

void TestReportLayout::paginationRepeatsHeadersAndNumbersPages()
{
    const int rows = 250;
    Report report = priceList(rows);
    // Adds a page count with the prefix "de " to the footer. Each page must then show "de N", with
    // N the final page count, which is only known once every page is laid out.
    report.pageFooter().system(QRectF(0, 2, 60, 5), SystemField::PageCount, QStringLiteral("de "));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const Document& doc = result.document;
    QVERIFY(doc.pages.size() >= 4);

    const double rowHeight = report.detail().heightMm();
    // The top of the footer band is the A4 height less the 10 mm bottom margin and the footer's
    // own height. No row may end below this line.
    const double footerTop = 297 - 10 - report.pageFooter().heightMm();
    const auto codes = codesPerPage(doc);
    // next counts rows across all pages, so each page's first code must continue from the previous
    // page's last one.
    int next = 0;
    for (int p = 0; p < doc.pages.size(); ++p) {
        const Page& page = doc.pages[p];
        // The column heading repeats on every page, while the report title appears only on the
        // first.
        QCOMPARE(page.textList().count(QStringLiteral("Descrição Produto")), 1);
        QCOMPARE(page.textList().count(QStringLiteral("Lista de Preços")), p == 0 ? 1 : 0);
        const TextBox* number = page.findText(QStringLiteral("Pagina %1").arg(p + 1));
        QVERIFY2(number, qPrintable(QStringLiteral("no page number on page %1").arg(p + 1)));
        QVERIFY(number->rectMm.top() >= footerTop);
        QVERIFY(page.findText(QStringLiteral("de %1").arg(doc.pages.size())));
        // Rows continue where the previous page stopped, and no detail runs into the footer.
        for (const auto& code : codes[p])
            QCOMPARE(code, fmt::formatFloat(QStringLiteral("0000000000000"), 7891000000000.0 + next++));
        QVERIFY(lowestBottom(page, QStringLiteral("78910")) <= footerTop + 0.01);
        // A page is only left when the next row would not fit on it.
        if (p + 1 < doc.pages.size())
            QVERIFY(lowestBottom(page, QStringLiteral("78910")) + rowHeight > footerTop - 0.5);
    }
    // Every row was printed exactly once, in order.
    QCOMPARE(next, rows);
    // The column header sits above the first row of every page.
    for (const auto& page : doc.pages)
        QVERIFY(page.findText(QStringLiteral("Codigo Barra"))->rectMm.bottom()
            <= page.findText(codesPerPage(doc)[&page - doc.pages.data()].first())->rectMm.top());
}

void TestReportLayout::detailThatDoesNotFitMovesWhole()
{
    // Rows of very different heights: every third one a memo of many lines.
    RowsDataSource data({ "Nome", "Obs" });
    // Rows 0, 3, 6, … carry a long memo ending in a unique FIM marker. The other rows have an
    // empty memo, so row heights vary sharply.
    for (int i = 0; i < 60; ++i)
        data.append({ QStringLiteral("ROW%1").arg(i, 2, 10, QChar(u'0')),
            i % 3 == 0 ? QStringLiteral("linha ").repeated(120) + QStringLiteral("FIM%1").arg(i) : QString() });
    Report report;
    report.setData(std::move(data));
    report.detail().field(QRectF(0, 0, 30, 5), QStringLiteral("Nome"));
    report.detail().memo(QRectF(30, 0, 60, 5), QStringLiteral("Obs"));
    // The footer holds only this 5 mm field, and the last check takes 297 − 10 − 5 as the footer's
    // top. The page number starts with a digit, so that check skips it.
    report.pageFooter().system(QRectF(0, 0, 40, 5), SystemField::PageNumber);
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    QVERIFY(result.document.pages.size() > 2);

    for (int i = 0; i < 60; i += 3) {
        // The memo's row name and its last line are on the same page.
        int namePage = -1, endPage = -1;
        // Scans every page for both the row name and its marker, so a row split across pages would
        // show up as two different page indexes.
        for (int p = 0; p < result.document.pages.size(); ++p) {
            const auto texts = result.document.pages[p].textList();
            if (texts.contains(QStringLiteral("ROW%1").arg(i, 2, 10, QChar(u'0'))))
                namePage = p;
            for (const auto& t : texts)
                if (t.endsWith(QStringLiteral("FIM%1").arg(i)))
                    endPage = p;
        }
        QVERIFY(namePage >= 0);
        QCOMPARE(endPage, namePage);
    }
    // Texts never overlap the page footer.
    for (const auto& page : result.document.pages)
        for (const auto& t : page.texts)
            if (!t.text.at(0).isDigit())
                QVERIFY2(t.rectMm.bottom() <= 297 - 10 - 5 + 0.01, qPrintable(t.text));
}

void TestReportLayout::sumsAndCountsOverPages()
{
    const int rows = 333;
    Report report = priceList(rows);
    // Each page footer carries the sum of that page's totals.
    report.pageFooter()
        .sum(
            QRectF(0, 2, 60, 5), [](const RowAccess& r) { return r.number("ValorUni"); }, QStringLiteral("0.00"))
        .withPrefix(QStringLiteral("Pag: "));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const Document& doc = result.document;
    QVERIFY(doc.pages.size() > 3);

    // Recomputes the grand total from the quantities and prices priceList must produce: quantity i
    // % 7 + 1 times price 1.25·(i % 13) + 0.5. Row 14, for instance, adds 1 · 1.75.
    double total = 0;
    for (int i = 0; i < rows; ++i)
        total += double(i % 7 + 1) * (1.25 * (i % 13) + 0.5);
    const Page& last = doc.pages.last();
    QVERIFY(last.findText(QStringLiteral("Total Registro Encontrados: %1").arg(rows)));
    QVERIFY(last.findText(QStringLiteral("Total Geral: ") + fmt::formatFloat(QStringLiteral("R$ ###,##0.00"), total)));

    // Page sums match the unit prices printed on that page.
    int row = 0;
    // Walks the pages in order with a running row index, taking as many rows on each page as codes
    // were printed there.
    for (const auto& page : doc.pages) {
        double pageSum = 0;
        // The page sum adds only the unit price, because the footer's sum reads ValorUni rather
        // than the line total.
        for (int n = int(codesPerPage(doc)[&page - doc.pages.data()].size()); n > 0; --n, ++row)
            pageSum += 1.25 * (row % 13) + 0.5;
        QVERIFY2(page.findText(QStringLiteral("Pag: ") + fmt::formatFloat(QStringLiteral("0.00"), pageSum)),
            qPrintable(page.textList().filter(QStringLiteral("Pag:")).join(u'|')));
    }
    // The page walk must consume every row, no more and no fewer.
    QCOMPARE(row, rows);
}

void TestReportLayout::groupsSumTheirOwnRows()
{
    RowsDataSource data({ "Forma", "Valor" });
    // Rows are already ordered by Forma, so each group's rows are contiguous.
    const QList<QPair<QString, double>> rows = { { "CARTAO", 10 }, { "CARTAO", 5.5 }, { "CHEQUE", 7 },
        { "DINHEIRO", 1 }, { "DINHEIRO", 2 }, { "DINHEIRO", 3.25 } };
    for (const auto& [forma, valor] : rows)
        data.append({ forma, valor });
    Report report;
    report.setData(std::move(data));
    auto& group = report.addGroup(QStringLiteral("Forma"));
    group.header.field(QRectF(0, 0, 60, 5), QStringLiteral("Forma")).withPrefix(QStringLiteral("Grupo "));
    group.footer.sum(QRectF(0, 0, 60, 5), QStringLiteral("Valor"), QStringLiteral("0.00"))
        .withPrefix(QStringLiteral("Soma "));
    // DetailCount in a group footer counts only that group's rows, as the expected Qtd 2, 1 and 3
    // show.
    group.footer.system(QRectF(60, 0, 60, 5), SystemField::DetailCount, QStringLiteral("Qtd "));
    report.detail().field(QRectF(10, 0, 40, 5), QStringLiteral("Valor"), QStringLiteral("0.00"));
    report.summary()
        .sum(QRectF(0, 0, 60, 5), QStringLiteral("Valor"), QStringLiteral("0.00"))
        .withPrefix(QStringLiteral("Geral "));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    QCOMPARE(result.document.pages.size(), 1);
    // Decimals print with a comma. The summary sum covers all rows: 15.50 + 7.00 + 6.25 = 28.75.
    const QStringList expected = { "Grupo CARTAO", "10,00", "5,50", "Soma 15,50", "Qtd 2", "Grupo CHEQUE", "7,00",
        "Soma 7,00", "Qtd 1", "Grupo DINHEIRO", "1,00", "2,00", "3,25", "Soma 6,25", "Qtd 3", "Geral 28,75" };
    QCOMPARE(result.document.pages[0].textList(), expected);
}

void TestReportLayout::labelsFlowAcrossThenDown()
{
    const int labels = 30;
    RowsDataSource data({ "Codigo", "Descricao" });
    // Builds each code with eanCode, so every label gets a code with a correct check digit.
    for (int i = 0; i < labels; ++i)
        data.append({ eanCode(789100000000LL + i), QStringLiteral("ETIQUETA %1").arg(i) });
    Report report;
    report.setData(std::move(data));
    Band& label = report.detail();
    // Four detail columns of 47.4 mm turn the detail into a label sheet, where labels fill a row
    // from left to right before moving down.
    label.setColumns(4, 47.4);
    label.setHeight(41);
    label.field(QRectF(0, 4, 47.4, 8), QStringLiteral("Descricao")).bold().align(Qt::AlignHCenter).wrap(2);
    // The symbol sits 8 mm right and 14 mm down from each label's corner, below the two-line
    // description.
    label.ean13(QPointF(8, 14), QStringLiteral("Codigo"), Ean13Size::fromPixels(50, 95, 1, 2.0));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const Document& doc = result.document;
    // (297 - 20) / 41 leaves room for 6 rows of 4 labels.
    QCOMPARE(doc.pages.size(), 2);
    for (int i = 0; i < labels; ++i) {
        // Label i goes to page i / 24, row (i % 24) / 4 and column i % 4. Label 25, for example,
        // is on page 1, row 0, column 1.
        const int page = i / 24, row = (i % 24) / 4, column = i % 4;
        const TextBox* t = doc.pages[page].findText(QStringLiteral("ETIQUETA %1").arg(i));
        QVERIFY2(t, qPrintable(QString::number(i)));
        // A label's origin is the 10 mm margin plus whole label widths and heights, and the
        // description sits 4 mm below the label's top.
        QCOMPARE(t->rectMm.left(), 10 + 47.4 * column);
        QCOMPARE(t->rectMm.top(), 10 + 41.0 * row + 4);
    }
    // Each label carries its own symbol: 30 bars per symbol, inside its label.
    QCOMPARE(doc.pages[0].rects.size(), 24 * 30);
    QCOMPARE(doc.pages[1].rects.size(), 6 * 30);
    for (const auto& bar : doc.pages[1].rects) {
        QVERIFY(bar.filled);
        // Works out which label owns a bar from the bar's position, then checks that the bar stays
        // inside that label and past the symbol's offset.
        const int column = int((bar.rectMm.left() - 10) / 47.4);
        const int row = int((bar.rectMm.top() - 10) / 41);
        QVERIFY(bar.rectMm.left() >= 10 + 47.4 * column + 8 && bar.rectMm.right() <= 10 + 47.4 * (column + 1));
        QVERIFY(bar.rectMm.top() >= 10 + 41 * row + 14 && bar.rectMm.bottom() <= 10 + 41 * (row + 1));
        // Only six labels reach page two, so the owning label's index must stay below 6.
        QVERIFY(row * 4 + column < 6);
    }
}

void TestReportLayout::customPaperWithoutMargins()
{
    Report report;
    // This custom paper has no margins: bands start at the sheet's corner, as the title at (0, 0)
    // shows.
    report.setPage(PageSetup::custom(77.5, 118.8));
    RowsDataSource data({ "Descricao" });
    for (int i = 0; i < 40; ++i)
        data.append({ QStringLiteral("ITEM %1").arg(i) });
    report.setData(std::move(data));
    report.titleBand().label(QRectF(0, 0, 77.5, 5), QStringLiteral("Cupom Não Fiscal")).bold().align(Qt::AlignHCenter);
    report.detail().field(QRectF(0, 0, 77.5, 4), QStringLiteral("Descricao")).pointSize(7);
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const Document& doc = result.document;
    QCOMPARE(doc.setup.widthMm, 77.5);
    QCOMPARE(doc.setup.heightMm, 118.8);
    QCOMPARE(doc.pages[0].findText(QStringLiteral("Cupom Não Fiscal"))->rectMm.topLeft(), QPointF(0, 0));
    // The first row starts directly under the 5 mm title.
    QCOMPARE(doc.pages[0].findText(QStringLiteral("ITEM 0"))->rectMm.top(), 5.0);
    // 40 rows of 4 mm do not fit in 118.8 mm: (118.8 - 5) / 4 = 28 on the first page.
    QCOMPARE(doc.pages.size(), 2);
    // The first page holds the title plus 28 rows. The title does not repeat, so page two puts its
    // first row at 0.
    QCOMPARE(doc.pages[0].texts.size(), 1 + 28);
    QCOMPARE(doc.pages[1].findText(QStringLiteral("ITEM 28"))->rectMm.top(), 0.0);

    // pageLayout turns a setup into a QPageLayout. Custom paper taller than it is wide stays
    // portrait, and landscape A4 swaps to 297 × 210.
    const QPageLayout layout = pageLayout(doc.setup);
    QCOMPARE(layout.orientation(), QPageLayout::Portrait);
    QCOMPARE(layout.fullRect(QPageLayout::Millimeter).size(), QSizeF(77.5, 118.8));
    const QPageLayout landscape = pageLayout(PageSetup::a4(true));
    QCOMPARE(landscape.orientation(), QPageLayout::Landscape);
    QCOMPARE(landscape.fullRect(QPageLayout::Millimeter).size(), QSizeF(297, 210));
}

void TestReportLayout::masks_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    // Output uses comma decimals and dot thousands separators. A '#' prints a digit only when
    // needed, while a '0' always prints one, as 42 → 0000000000042 shows.
    QTest::newRow("amount") << QVariant(1234.5) << "######0.00"
                            << "1234,50";
    QTest::newRow("rounding") << QVariant(2.675) << "###,##0.00"
                              << "2,68";
    QTest::newRow("currency") << QVariant(1234567.891) << "R$ ###,##0.00"
                              << "R$ 1.234.567,89";
    QTest::newRow("negative") << QVariant(-12.5) << "###,##0.00"
                              << "-12,50";
    // A code held as a double prints as a whole number padded with leading zeros.
    QTest::newRow("code from double") << QVariant(789123456789.0) << "0000000000000"
                                      << "0789123456789";
    QTest::newRow("code from integer") << QVariant(qlonglong(42)) << "0000000000000"
                                       << "0000000000042";
    // Without a mask, numbers print as they are, still with a comma decimal.
    QTest::newRow("integer no mask") << QVariant(17) << ""
                                     << "17";
    QTest::newRow("double no mask") << QVariant(2.5) << ""
                                    << "2,5";
    QTest::newRow("date") << QVariant(QDate(2024, 2, 9)) << ""
                          << "09/02/2024";
    // Dates and text ignore a numeric mask and print in their own form.
    QTest::newRow("date with number mask") << QVariant(QDate(2024, 12, 31)) << "###,##0.00"
                                           << "31/12/2024";
    QTest::newRow("text") << QVariant(QStringLiteral("JOÃO")) << "###,##0.00"
                          << "JOÃO";
    QTest::newRow("null") << QVariant() << "###,##0.00"
                          << "";
}

void TestReportLayout::masks()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    Report report;
    report.setData(RowsDataSource({ "V" }, { { value } }));
    report.detail().field(QRectF(0, 0, 50, 5), QStringLiteral("V"), mask);
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    // An empty expected value means the page must hold no text box at all, not an empty one.
    QCOMPARE(result.document.pages[0].textList(), expected.isEmpty() ? QStringList() : QStringList { expected });
}

void TestReportLayout::emptyReportPrintsHeadingsAndSummary()
{
    Report report = priceList(0);
    auto& group = report.addGroup(QStringLiteral("Data"));
    group.header.label(QRectF(0, 0, 50, 5), QStringLiteral("GRUPO"));
    group.footer.label(QRectF(0, 0, 50, 5), QStringLiteral("FIM GRUPO"));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    QCOMPARE(result.document.pages.size(), 1);
    // The report has no rows, so neither the GRUPO header nor the FIM GRUPO footer appears. The
    // title, column heads, summary and page footer still print.
    const QStringList expected = { "Lista de Preços", "Codigo Barra", "Descrição Produto", "Qtd", "Preço", "Total",
        "Data", "Total Registro Encontrados: 0", "Total Geral: R$ 0,00", "Pagina 1" };
    QCOMPARE(result.document.pages[0].textList(), expected);
}

void TestReportLayout::pictures_data()
{
    QTest::addColumn<QString>("format");
    // Three file formats, each written by QImage and read back during layout.
    QTest::newRow("bitmap") << "BMP";
    QTest::newRow("jpeg") << "JPG";
    QTest::newRow("icon") << "ICO";
}

void TestReportLayout::pictures()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    QImage logo(64, 32, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const QString path = dir.filePath(QStringLiteral("logo.") + format.toLower());
    // The image is saved in the row's format, and the file suffix is that format in lower case.
    QVERIFY(logo.save(path, qPrintable(format)));

    Report report;
    report.titleBand().picture(QRectF(0, 0, 40, 40), path);
    const LayoutResult result = layoutReport(report);
    QVERIFY2(result.ok(), qPrintable(result.error));
    const auto& pictures = result.document.pages[0].pictures;
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures[0].image.size(), QSize(64, 32));
    // The picture's rect is the box it was given, offset by the 10 mm margins, while the image
    // keeps its own pixel size.
    QCOMPARE(pictures[0].rectMm, QRectF(10, 10, 40, 40));
    // Painted keeping its proportions: 40 mm wide, 20 mm high, dark blue where the logo is.
    const QImage page = renderPage(result.document, 0, 25.4); // one pixel per millimetre
    // At one pixel per mm, the 64 × 32 image scaled into the 40 mm box covers 10–50 by 10–30, so
    // (30, 20) lies inside it.
    const QColor inside = page.pixelColor(30, 20); // JPEG may be off by a shade
    QVERIFY2(inside.blue() > 110 && inside.red() < 16 && inside.green() < 16, qPrintable(inside.name()));
    // (30, 40) is still inside the 40 mm box but below the scaled image, so it must stay white.
    QCOMPARE(page.pixelColor(30, 40), QColor(Qt::white));
}

void TestReportLayout::missingPicturePrintsNothing()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("logo.bmp"));
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    // Covers two failing cases: a file that does not exist, and one whose bytes are not an image.
    for (const QString& path : { missing, broken }) {
        Report report = priceList(5);
        report.titleBand().picture(QRectF(0, 0, 40, 20), path);
        const LayoutResult result = layoutReport(report);
        QVERIFY(!result.ok());
        // The error names the path with native separators.
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(path)), qPrintable(result.error));
        QVERIFY(result.document.pages.isEmpty());

        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        // exportPdf reports the same error as layout and leaves no file behind.
        QCOMPARE(exportPdf(report, pdf), result.error);
        QVERIFY(!QFile::exists(pdf));

        // ScriptedPrompt captures what the preview shows, so the failure must appear as one error
        // prompt while open returns false.
        ScriptedPrompt prompt;
        QVERIFY(!ReportPreview::open(report));
        QCOMPARE(prompt.messages(), QStringList { result.error });
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Error);
    }
    // A later report without a picture still lays out after these failures.
    QVERIFY(layoutReport(priceList(1)).ok());
}

void TestReportLayout::formCopiesAtOffset()
{
    Report report;
    report.setData(RowsDataSource({ "Codigo", "Valor" }, { { 12, 150.0 } }));
    Band& form = report.form();
    form.label(QRectF(90, 16, 30, 8), QStringLiteral("RECIBO")).pointSize(16).bold().underline();
    form.field(QRectF(2, 12, 30, 5), QStringLiteral("Codigo"), QStringLiteral("000000"))
        .withPrefix(QStringLiteral("Nº "));
    form.field(QRectF(129, 36, 40, 5), QStringLiteral("Valor"), QStringLiteral("###,##0.00"));
    form.rectangle(QRectF(13, 30, 178, 102));
    // Prints two copies, the second shifted 135.5 mm down, and both land on the same page.
    report.setCopies(2, QPointF(0, 135.5));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    QCOMPARE(result.document.pages.size(), 1);
    const Page& page = result.document.pages[0];
    // Texts come copy by copy, in the order the items were added.
    QCOMPARE(page.textList(), QStringList({ "RECIBO", "Nº 000012", "150,00", "RECIBO", "Nº 000012", "150,00" }));
    // Positions are from the sheet's corner, not the margins.
    QCOMPARE(page.texts[0].rectMm.topLeft(), QPointF(90, 16));
    // texts[5] is the second copy's value, so its position includes the offset.
    QCOMPARE(page.texts[5].rectMm.topLeft(), QPointF(129, 36 + 135.5));
    QCOMPARE(page.rects.size(), 2);
    // rects[1] is the second copy's frame, moved down by the same offset.
    QCOMPARE(page.rects[1].rectMm, QRectF(13, 30 + 135.5, 178, 102));
    // A text's font is an index into the document's shared font list.
    QVERIFY(result.document.fonts[page.texts[0].font].underline);
}

void TestReportLayout::memoGrowsBandAndPushesItemsBelow()
{
    const QString words
        = QStringLiteral("Aparelho não liga após queda; tela trincada e conector de carga oxidado. ").repeated(6);
    Report report;
    report.setData(RowsDataSource({ "Defeito" }, { { words } }));
    Band& band = report.detail();
    band.label(QRectF(0, 0, 60, 4), QStringLiteral("Problema reclamado: ")).bold();
    // The memo starts 4 mm down with a height of 4 mm, far less than the repeated text needs.
    band.memo(QRectF(0, 4, 100, 4), QStringLiteral("Defeito"));
    band.hline(9, 0, 190);
    band.label(QRectF(0, 10, 60, 4), QStringLiteral("Obs:")).bold();
    report.summary().label(QRectF(0, 0, 60, 4), QStringLiteral("FIM"));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const Page& page = result.document.pages[0];

    QStringList lines;
    double lastLineBottom = 0;
    // Selects the memo's lines: left at the 10 mm margin and top at or below 14 mm (10 + 4). This
    // leaves out the bold heading above and the two labels checked later.
    for (const auto& t : page.texts)
        if (t.rectMm.left() == 10 && t.rectMm.top() >= 14 - 0.01 && t.text != QStringLiteral("Obs:")
            && t.text != QStringLiteral("FIM")) {
            QVERIFY(t.rectMm.width() <= 100);
            // Measures each line's actual text, not just its box, against the memo's 100 mm width.
            QVERIFY(TextMeasure().textWidthMm(t.text, result.document.fonts[t.font]) <= 100.01);
            lines << t.text;
            lastLineBottom = std::max(lastLineBottom, t.rectMm.bottom());
        }
    QVERIFY(lines.size() >= 4);
    // The joined lines rebuild the words, so wrapping drops nothing.
    QCOMPARE(lines.join(u' ').simplified(), words.simplified());
    // What was under the memo moved down by the memo's growth, and so did the next band.
    const double growth = lastLineBottom - (10 + 8);
    QVERIFY(growth > 8);
    QCOMPARE(page.lines.size(), 1);
    // The rule at 9 mm and the Obs label at 10 mm both move down by exactly that growth.
    QVERIFY(std::abs(page.lines[0].fromMm.y() - (10 + 9 + growth)) < 0.01);
    QVERIFY(std::abs(page.findText(QStringLiteral("Obs:"))->rectMm.top() - (10 + 10 + growth)) < 0.01);
    // The summary starts no higher than where the band's last item ended before growing (14 mm)
    // plus the growth.
    QVERIFY(page.findText(QStringLiteral("FIM"))->rectMm.top() >= 10 + 14 + growth - 0.01);
}

void TestReportLayout::ean13FollowsTheRow()
{
    // Codes stored as numbers lose their leading zeros; the symbol gets them back. A code typed by
    // hand with a wrong check digit gets no bars (they would scan as another code), only its digits.
    Report report;
    report.setData(RowsDataSource(
        { "Codigo" }, { { 7896543215.0 }, { qlonglong(7891234567895LL) }, { QStringLiteral("7891234567890") } }));
    report.detail().setHeight(20);
    report.detail().ean13(QPointF(0, 0), QStringLiteral("Codigo"), Ean13Size::fromPixels(64, 95, 1, 2.0));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const QStringList texts = result.document.pages[0].textList();
    // A symbol prints its digits as three texts: the first digit, then two groups of six. The
    // typed code gets only one plain text.
    QCOMPARE(texts, QStringList({ "0", "007896", "543215", "7", "891234", "567895", "7891234567890" }));
    const auto& bars = result.document.pages[0].rects;
    // Two symbols of 30 bars each; the typed code adds none.
    QCOMPARE(bars.size(), 60);
    // The module width the test expects: 25.4 / 96 mm, one pixel at 96 pixels per inch.
    const double module = 25.4 / 96;
    // The first bar of each symbol follows the 11-module quiet zone.
    QVERIFY(std::abs(bars[0].rectMm.left() - (10 + 11 * module)) < 1e-3);
    // bars[30] opens the second symbol, one 20 mm detail row lower: 10 + 20 = 30.
    QVERIFY(std::abs(bars[30].rectMm.top() - 30) < 1e-3);
}

void TestReportLayout::overflow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rule"); // ReportItem::Overflow
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<bool>("label"); // in a label sheet, whose bands never grow
    QTest::addColumn<QSizeF>("box"); // mm
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("first"); // what the first line begins with
    QTest::addColumn<double>("pointSize");

    // Rules are passed as ints because the data column is declared as int.
    const int cut = int(ReportItem::Overflow::Cut), wrap = int(ReportItem::Overflow::Wrap),
              fit = int(ReportItem::Overflow::Fit);
    const QString name = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA");
    const int manyLines = -1; // more than two
    const double smaller = -1; // smaller than its own 10 points, larger than the smallest 6
    const QString service
        = QStringLiteral("TROCA DE TELA, CONECTOR DE CARGA E BATERIA; LIMPEZA DA PLACA APÓS OXIDAÇÃO");
    QTest::newRow("fits one line") << QStringLiteral("CARLOS") << cut << 0 << false << QSizeF(40, 4) << 1 << false
                                   << "CARLOS" << 8.0;
    // With Cut, only what fits in 30 mm is kept, and the last line ends in an ellipsis.
    QTest::newRow("cut where one line is all")
        << name << cut << 0 << false << QSizeF(30, 4) << 1 << true << "MARIA A" << 8.0;
    // When only one line is allowed, a line break becomes a space rather than a second line.
    QTest::newRow("line breaks kept out of one line") << QStringLiteral("LINHA 1\nLINHA 2") << cut << 0 << false
                                                      << QSizeF(100, 4) << 1 << false << "LINHA 1 LINHA 2" << 8.0;
    // One line allowed: as much of the text as fits, not its first word.
    QTest::newRow("one line of a wrap") << QStringLiteral("CARLOS TECNICO") << wrap << 1 << false << QSizeF(19, 4) << 1
                                        << true << "CARLOS T" << 8.0;
    QTest::newRow("two lines of a wrap") << QStringLiteral("CARLOS TECNICO") << wrap << 2 << false << QSizeF(19, 4) << 2
                                         << false << "CARLOS" << 8.0;
    QTest::newRow("more than two lines") << service << wrap << 2 << false << QSizeF(30, 4) << 2 << true << "TROCA DE"
                                         << 8.0;
    QTest::newRow("wrap grows the band") << service << wrap << 0 << false << QSizeF(30, 4) << manyLines << false
                                         << "TROCA DE" << 8.0;
    // A label band cannot grow, so an unlimited wrap stops at the two lines its 7 mm box holds,
    // and the text is cut.
    QTest::newRow("wrap in a label") << service << wrap << 0 << true << QSizeF(40, 7) << 2 << true << "TROCA DE" << 8.0;
    QTest::newRow("fit at its size") << name << fit << 0 << false << QSizeF(120, 5) << 1 << false << name << 10.0;
    // Fit shrinks the type below 10 points until the name fits on one line of 70 mm.
    QTest::newRow("fit in smaller type") << name << fit << 0 << false << QSizeF(70, 5) << 1 << false << name << smaller;
    // When even 6 points is too small for one line, Fit moves on to two lines.
    QTest::newRow("fit on two lines") << service + QStringLiteral("; TESTE GERAL DO APARELHO") << fit << 0 << false
                                      << QSizeF(110, 5) << 2 << false << "TROCA DE TELA" << 6.0;
    // 255 W's do not fit on two lines even at 6 points, so the text is cut.
    QTest::newRow("fit cut at the smallest")
        << QString(255, u'W') << fit << 0 << false << QSizeF(136, 5) << 2 << true << "WWWWWWWW" << 6.0;
}

// Every text stays in its box: as many lines as the rule allows, each no wider than the box; what
// is left out is marked "…" on the last line and in the page model, and nothing in the middle is lost.
void TestReportLayout::overflow()
{
    QFETCH(QString, text);
    QFETCH(int, rule);
    QFETCH(int, maxLines);
    QFETCH(bool, label);
    QFETCH(QSizeF, box);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QFETCH(QString, first);
    QFETCH(double, pointSize);

    Report report;
    report.setData(RowsDataSource({ "Texto" }, { { text } }));
    Band& band = report.detail();
    if (label)
        band.setColumns(2, 95);
    // The box sits 5 mm right and 1 mm down in the band, which is (15, 11) on the page. Fit starts
    // at 10 points so it has room to shrink; the other rules use 8.
    ReportItem& item = band.field(QRectF(QPointF(5, 1), box), QStringLiteral("Texto"))
                           .pointSize(rule == int(ReportItem::Overflow::Fit) ? 10 : 8);
    if (rule == int(ReportItem::Overflow::Wrap))
        item.wrap(maxLines);
    else if (rule == int(ReportItem::Overflow::Fit))
        item.fit(6);
    // ABAIXO sits 1 mm below the box, so its final position shows whether the band grew.
    band.label(QRectF(5, 1 + box.height() + 1, 40, 4), QStringLiteral("ABAIXO"));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const Page& page = result.document.pages[0];
    QList<TextBox> shown;
    for (const TextBox& t : page.texts)
        if (t.text != QStringLiteral("ABAIXO"))
            shown << t;

    // A negative lines value is the manyLines marker, meaning more than two lines.
    if (lines < 0)
        QVERIFY(shown.size() > 2);
    else
        QCOMPARE(shown.size(), lines);
    QVERIFY2(shown[0].text.startsWith(first), qPrintable(shown[0].text));
    const TextMeasure measure;
    QString joined;
    for (int i = 0; i < shown.size(); ++i) {
        const TextBox& t = shown[i];
        const FontStyle& font = result.document.fonts[t.font];
        // A negative pointSize is the smaller marker: the size must lie strictly between 6 and 10.
        if (pointSize < 0)
            QVERIFY2(font.pointSize < 10 && font.pointSize > 6, qPrintable(QString::number(font.pointSize)));
        else
            QCOMPARE(font.pointSize, pointSize);
        QVERIFY2(measure.textWidthMm(t.text, font) <= box.width() + 0.001, qPrintable(t.text));
        QCOMPARE(t.rectMm.left(), 15.0);
        // Only the last line carries the cut flag, and only when the text was cut.
        QCOMPARE(t.cut, cut && i == shown.size() - 1);
        joined += (i > 0 ? QStringLiteral(" ") : QString()) + t.text;
    }
    QCOMPARE(shown.last().text.endsWith(u'…'), cut);
    if (!label && rule != int(ReportItem::Overflow::Wrap)) // a fit or a cut never leaves its box
        QVERIFY(shown.last().rectMm.top() + measure.lineHeightMm(result.document.fonts[shown.last().font])
            <= 11 + box.height() + 0.01);
    // What is shown is the text as typed, up to where it was cut.
    QString expected = text;
    // Line breaks are compared as spaces, the way a one-line cut shows them.
    expected.replace(u'\n', u' ');
    // A cut text ends in '…'. Dropping that character leaves only text taken from the original.
    if (cut)
        joined.chop(1);
    // Spaces are removed before comparing, because wrapping may break at any space and a fit or
    // cut may end mid-word.
    const auto letters = [](QString s) { return s.remove(u' '); };
    QVERIFY2(letters(expected).startsWith(letters(joined)), qPrintable(joined));
    if (!cut)
        QCOMPARE(letters(joined), letters(expected));
    // Below it, the next text: pushed down by the wrapped lines that need more room than the box
    // has, in place otherwise.
    const double grown = rule == int(ReportItem::Overflow::Wrap) && !label
        ? std::max(0.0, shown.size() * measure.lineHeightMm(result.document.fonts[shown[0].font]) - box.height())
        : 0.0;
    // ABAIXO's expected top is the 10 mm margin, the 1 mm box offset and the 1 mm gap, plus the
    // box height and any growth. For example, three lines of height L in a 4 mm wrap box push it
    // down by 3L − 4 mm.
    QVERIFY(std::abs(page.findText(QStringLiteral("ABAIXO"))->rectMm.top() - (10 + 2 + box.height() + grown)) < 0.01);
}

// A cell of a form: its frame, the rule beside it and the frame of the cell next to it stretch
// with a value that takes more lines than the cell has; the next row moves down as a whole.
void TestReportLayout::growingTextStretchesTheFramesAroundIt()
{
    const QString name = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA DE ALBUQUERQUE");
    Report report;
    report.setData(RowsDataSource({ "Nome", "Cic" }, { { name, QStringLiteral("123.456.789-09") } }));
    Band& band = report.titleBand();
    // The top row has a name cell from 0 to 50 mm, a CPF cell from 50 to 90 mm and a rule at x =
    // 95, all 9 mm high. The second row's frame starts at 9 mm.
    band.rectangle(QRectF(0, 0, 50, 9));
    band.label(QRectF(1, 0.4, 48, 3.8), QStringLiteral("Cliente")).pointSize(7).bold();
    // wrap() has no line limit here, so the long name takes as many lines as it needs.
    band.field(QRectF(1, 4.3, 48, 4.3), QStringLiteral("Nome")).wrap();
    band.rectangle(QRectF(50, 0, 40, 9));
    band.label(QRectF(51, 0.4, 38, 3.8), QStringLiteral("CPF/CNPJ:")).pointSize(7).bold();
    band.field(QRectF(51, 4.3, 38, 4.3), QStringLiteral("Cic")).wrap();
    band.line(QPointF(95, 0), QPointF(95, 9));
    band.rectangle(QRectF(0, 9, 90, 9));
    band.label(QRectF(1, 13.3, 88, 4.3), QStringLiteral("Endereço"));
    const LayoutResult result = layoutReport(report);
    QVERIFY(result.ok());
    const Page& page = result.document.pages[0];

    QStringList nameLines;
    // Name lines sit at x = 11 (margin + 1) from y = 14.3 (10 + 4.3) down; the address label is
    // left out.
    for (const TextBox& t : page.texts)
        if (t.rectMm.left() == 11 && t.rectMm.top() >= 14.3 - 0.01 && t.text != QStringLiteral("Endereço"))
            nameLines << t.text;
    QVERIFY(nameLines.size() >= 2);
    QCOMPARE(nameLines.join(u' '), name);
    // Growth is the height of the wrapped lines at the default font less the field's own 4.3 mm.
    const double growth = nameLines.size() * TextMeasure().lineHeightMm(FontStyle()) - 4.3;
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
    QCOMPARE(page.rects.size(), 3);
    QVERIFY(near(page.rects[0].rectMm.height(), 9 + growth)); // the cell around the name
    QVERIFY(near(page.rects[1].rectMm.height(), 9 + growth)); // and the one beside it: one row
    QVERIFY(near(page.rects[1].rectMm.top(), 10));
    // The vertical rule beside the cells stretches by the same growth.
    QVERIFY(near(page.lines[0].toMm.y() - page.lines[0].fromMm.y(), 9 + growth));
    QVERIFY(near(page.rects[2].rectMm.top(), 10 + 9 + growth)); // the next row, whole
    QVERIFY(near(page.rects[2].rectMm.height(), 9));
    QVERIFY(near(page.findText(QStringLiteral("Endereço"))->rectMm.top(), 10 + 13.3 + growth));
    QVERIFY(near(page.findText(QStringLiteral("123.456.789-09"))->rectMm.top(), 14.3)); // beside, not below
}

// Layout makes texts fit; a text that still does not (put on the page by hand here) is clipped at
// the sides of its box rather than drawn over its neighbour.
void TestReportLayout::paintingNeverLeavesTheBox()
{
    // The document is built by hand, skipping layout, so a text can be wider than its box.
    Document doc;
    doc.setup = PageSetup::custom(80, 20);
    doc.fonts << FontStyle();
    Page& page = doc.pages.emplace_back();
    // Thirty W's in a 20 mm box, far wider than the box.
    page.texts.append({ QRectF(5, 5, 20, 5), QString(30, u'W'), 0, Qt::AlignLeft });
    page.texts.append({ QRectF(5, 12, 70, 5), QStringLiteral("WWW"), 0, Qt::AlignRight });
    const double dpi = 300;
    // Renders at 300 dpi, fine enough to tell ink at the box edge from ink beyond it.
    const QImage image = renderPage(doc, 0, dpi);
    const auto inked = [&](double x1, double y1, double x2, double y2) {
        // k converts mm to pixels: 300 / 25.4 ≈ 11.8 pixels per mm.
        const double k = dpi / 25.4;
        // Any pixel darker than mid-grey in the area counts as ink.
        for (int y = int(y1 * k); y < int(y2 * k); ++y)
            for (int x = int(x1 * k); x < int(x2 * k); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    QVERIFY(inked(5, 5, 25, 10)); // the long text, inside its box
    // The area starts 0.3 mm past the box's right edge at 25 mm and covers the box's height with 1
    // mm to spare on each side.
    QVERIFY(!inked(25.3, 4, 80, 11)); // and nothing of it beyond
    // The right-aligned WWW lies at the right end of its 5–75 mm box.
    QVERIFY(inked(60, 12, 75, 17)); // a text that fits is drawn whole
}

void TestReportLayout::joinFilledLeavesNoStraySeparator_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("joined");
    QTest::newRow("all") << QStringList { "(81)3030-4040", "(81)99999-1234", "(81)3222-1111" }
                         << "(81)3030-4040 / (81)99999-1234 / (81)3222-1111";
    // Parts holding only spaces count as empty, and no separator is left next to them.
    QTest::newRow("two empty") << QStringList { "(81)3030-4040", "", "  " } << "(81)3030-4040";
    QTest::newRow("first empty") << QStringList { "", "(81)99999-1234" } << "(81)99999-1234";
    // When every part is empty, the result is an empty string.
    QTest::newRow("none") << QStringList { "", "" } << "";
}

void TestReportLayout::joinFilledLeavesNoStraySeparator()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, joined);
    QCOMPARE(joinFilled(parts, QStringLiteral(" / ")), joined);
}

// Generates main(), which creates the application object and runs every test slot of
// TestReportLayout.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
