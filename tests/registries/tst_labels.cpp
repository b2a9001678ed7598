/*
 * Drives the label-printing screen against a fresh test database holding six products. It checks
 * the screen's grid, its name filter, its print-option buttons and the two label sheets it builds.
 * Each sheet is checked three ways: as text read back out of an exported PDF, as barcodes scanned
 * from a written PDF, and as laid-out boxes whose positions are measured against the label grid.
 * init creates a new database and scripted prompt for every test, and cleanup requires that every
 * scripted answer was used. The sheet-parameterised tests run once per sheet, through shared data
 * functions.
 */
#include "BarcodeTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"

#include "data/Table.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/ReportPreview.h"
#include "registries/LabelSheets.h"
#include "registries/LabelsScreen.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using barcodes::test::addProducts;
using barcodes::test::Product;

namespace {

// A small shop's shelf: long and short codes, one with a check digit typed wrong.
const QList<Product> shop = {
    { 7891234567895, QStringLiteral("CABO USB 1M"), 12.5, QStringLiteral("UN") },
    { 12345670, QStringLiteral("CABO HDMI 2M"), 25.9, QStringLiteral("UN") },
    { 4006381333931, QStringLiteral("CAPA CELULAR SILICONE"), 19.9, QStringLiteral("PC") },
    { 5901234123457, QStringLiteral("FONE DE OUVIDO"), 1049, QStringLiteral("UN") },
    { 7890000000000, QStringLiteral("CARREGADOR TURBO"), 59.99, QStringLiteral("CX") },
    { 7891234567890, QStringLiteral("PELICULA DE VIDRO"), 9.5, QStringLiteral("UN") }, // check digit should be 5
};
// Kept as the 13-digit text that digits13 produces, so it can be compared directly with padded
// codes and searched for in a laid-out page.
const QString wrongCheckDigit = QStringLiteral("7891234567890");

// Product codes are held as doubles; the value is truncated to an integer and left-padded with
// zeros, so 12345670 becomes 0000012345670.
QString digits13(double code) { return QString::number(qlonglong(code)).rightJustified(13, u'0'); }

// Selects which of the screen's two reports a data-driven test works on.
enum class Sheet { Standard, Shelf };

// Builds the report from the screen at each call, so it reflects whatever rows the screen's table
// holds at that moment, filter included.
printing::Report sheetOf(const TForEtiquetas& screen, Sheet sheet)
{
    return sheet == Sheet::Standard ? screen.standardReport() : screen.shelfReport();
}

// Collects the Descricao column of every record in the table's own order, so one comparison checks
// both contents and ordering.
QStringList descriptions(const Table& table)
{
    QStringList out;
    for (const QVariantList& row : table.readRows(0, table.recordCount()))
        out << row.value(table.def().fieldIndex(QStringLiteral("Descricao"))).toString();
    return out;
}

} // namespace

// QTest::addColumn and QFETCH need the enum registered with the meta-type system to carry it as
// test data.
Q_DECLARE_METATYPE(Sheet)

class TestLabels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void gridInCodeOrderAndNameRestriction();
    void modelChoosesThePrintButton();
    void sheetReadsBackFromPdf_data();
    void sheetReadsBackFromPdf();
    void symbolsScanAsTheirCodes_data();
    void symbolsScanAsTheirCodes();
    void labelsKeepTheirSize_data();
    void labelsKeepTheirSize();
    void printButtonOpensPreviewAtActualSize();

private:
    // Both members are recreated in init for each test function, so no test sees rows or queued
    // answers left by another.
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    Database& db() { return m_tdb->db(); }
};

void TestLabels::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    addProducts(db(), shop);
}

void TestLabels::cleanup()
{
    // A queued answer that no prompt consumed means the screen asked fewer questions than
    // scripted.
    QVERIFY2(m_prompt->queueEmpty(), "an answer was left unused");
    m_prompt.reset();
    m_tdb.reset();
}

// Rows follow product code order rather than insertion order, which is why the 8-digit code
// 12345670 comes first in the expected list.
void TestLabels::gridInCodeOrderAndNameRestriction()
{
    TForEtiquetas screen(db());
    screen.show();
    QCOMPARE(screen.windowTitle(), QStringLiteral("Emissão de Etiquetas"));
    const QStringList all = { "CABO HDMI 2M", "CAPA CELULAR SILICONE", "FONE DE OUVIDO", "CARREGADOR TURBO",
        "PELICULA DE VIDRO", "CABO USB 1M" };
    QCOMPARE(descriptions(screen.table()), all);
    QAbstractItemModel* grid = screen.grid()->model();
    QCOMPARE(grid->rowCount(), 6);
    QCOMPARE(grid->columnCount(), 6);
    // Row 0 holds the shortest code padded to 13 digits; row 3, column 2 is the price of
    // 7890000000000, shown with a comma as decimal separator.
    QCOMPARE(grid->index(0, 0).data().toString(), QStringLiteral("0000012345670"));
    QCOMPARE(grid->index(3, 2).data().toString(), QStringLiteral("59,99"));

    // Typed in lower case, looked for in upper case; grid and labels keep to the match.
    screen.nameBox()->setFocus();
    QTest::keyClicks(screen.nameBox(), QStringLiteral("cab"));
    QCOMPARE(screen.nameBox()->text(), QStringLiteral("CAB"));
    QCOMPARE(descriptions(screen.table()), QStringList({ "CABO HDMI 2M", "CABO USB 1M" }));
    QCOMPARE(grid->rowCount(), 2);
    // After filtering, the table's current record is the first match.
    QCOMPARE(screen.table().text(QStringLiteral("Descricao")), QStringLiteral("CABO HDMI 2M"));
    // Both reports are built from the filtered table, so they shrink along with the grid.
    QCOMPARE(screen.standardReport().rowCount(), 2);
    QCOMPARE(screen.shelfReport().rowCount(), 2);
    // The box now reads CABO U, which only the USB cable matches.
    QTest::keyClicks(screen.nameBox(), QStringLiteral("O U"));
    QCOMPARE(descriptions(screen.table()), QStringList({ "CABO USB 1M" }));
    // CABO UX matches nothing, so the standard sheet has no labels left.
    QTest::keyClicks(screen.nameBox(), QStringLiteral("X"));
    QCOMPARE(screen.standardReport().rowCount(), 0);

    // Emptied, the box lists every product again.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(screen.nameBox(), Qt::Key_Backspace);
    // Seven backspaces clear CABO UX, which is exactly seven characters long.
    QVERIFY(screen.nameBox()->text().isEmpty());
    QCOMPARE(descriptions(screen.table()), all);
    QCOMPARE(screen.standardReport().rowCount(), 6);
}

// Neither option starts checked, yet the standard print button is the visible one; each option
// then shows only its own button, and both buttons share one tooltip.
void TestLabels::modelChoosesThePrintButton()
{
    TForEtiquetas screen(db());
    screen.show();
    QVERIFY(!screen.shelfOption()->isChecked() && !screen.standardOption()->isChecked());
    QVERIFY(screen.standardPrintButton()->isVisible());
    QVERIFY(!screen.shelfPrintButton()->isVisible());
    QCOMPARE(
        screen.standardPrintButton()->toolTip(), QStringLiteral("Imprimir Papel A4 Impressora jato tinta, Laser!"));
    QCOMPARE(screen.shelfPrintButton()->toolTip(), QStringLiteral("Imprimir Papel A4 Impressora jato tinta, Laser!"));
    QCOMPARE(screen.exitButton()->toolTip(), QStringLiteral("Clique para Sair!"));

    QTest::mouseClick(screen.shelfOption(), Qt::LeftButton);
    QVERIFY(screen.shelfPrintButton()->isVisible());
    QVERIFY(!screen.standardPrintButton()->isVisible());
    QTest::mouseClick(screen.standardOption(), Qt::LeftButton);
    QVERIFY(screen.standardPrintButton()->isVisible());
    QVERIFY(!screen.shelfPrintButton()->isVisible());
    // The exit button hides the screen.
    screen.exitButton()->click();
    QVERIFY(!screen.isVisible());
}

void TestLabels::sheetReadsBackFromPdf_data()
{
    QTest::addColumn<Sheet>("sheet");
    QTest::newRow("standard") << Sheet::Standard;
    QTest::newRow("shelf") << Sheet::Shelf;
}

void TestLabels::sheetReadsBackFromPdf()
{
    QFETCH(Sheet, sheet);
    TForEtiquetas screen(db());
    const QString pdf = m_tdb->work().file(QStringLiteral("etiquetas.pdf"));
    // exportPdf returns an error message, which is empty on success.
    QCOMPARE(printing::exportPdf(sheetOf(screen, sheet), pdf), QString());
    const QString text
        = QString::fromUtf8(printing::test::runTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }));

    // The cut line's dashes come back close together.
    QCOMPARE(int(text.count(QString(barcodes::cutLine).remove(u' '))), int(shop.size()));
    // Prices are in the same order as shop, in Brazilian format: 1049 shows a dot as thousands
    // separator and always two decimals.
    const QStringList prices = { "R$ 12,50", "R$ 25,90", "R$ 19,90", "R$ 1.049,00", "R$ 59,99", "R$ 9,50" };
    for (int i = 0; i < shop.size(); ++i) {
        QVERIFY2(text.contains(shop[i].description), qPrintable(shop[i].description));
        QVERIFY2(text.contains(prices[i]), qPrintable(prices[i]));
        // The code as 13 digits, leading zeros restored; on the shelf label after "EAN > ".
        const QString code = digits13(shop[i].code);
        QVERIFY2(text.contains(sheet == Sheet::Shelf ? QStringLiteral("EAN > ") + code : code), qPrintable(code));
    }
    // The units PC and CX each belong to exactly one product and occur in no description, so each
    // must appear exactly once.
    QCOMPARE(int(text.count(QStringLiteral("PC"))), 1);
    QCOMPARE(int(text.count(QStringLiteral("CX"))), 1);
}

void TestLabels::symbolsScanAsTheirCodes_data() { sheetReadsBackFromPdf_data(); }

void TestLabels::symbolsScanAsTheirCodes()
{
    QFETCH(Sheet, sheet);
    TForEtiquetas screen(db());
    const QString pdf = m_tdb->work().file(QStringLiteral("etiquetas.pdf"));
    // The report is laid out once, so the same document is both written to PDF and searched for
    // text below.
    const printing::LayoutResult laid = printing::layoutReport(sheetOf(screen, sheet));
    QVERIFY(laid.ok());
    QCOMPARE(printing::writePdf(laid.document, pdf), QString());

    // Every product except the one with the wrong check digit must scan; the 8-digit code is
    // expected as its zero-padded EAN-13.
    QStringList expected;
    for (const Product& p : shop)
        if (digits13(p.code) != wrongCheckDigit)
            expected << QStringLiteral("EAN-13:") + digits13(p.code);
    QStringList scanned = barcodes::test::scanPdf(pdf);
    // Sorting both lists makes the comparison independent of the order in which the scanner
    // reports symbols.
    scanned.sort();
    expected.sort();
    // Every good code scans as itself; the mistyped one scans as nothing at all.
    QCOMPARE(scanned, expected);
    // It still carries its digits, to be read and typed by hand.
    QVERIFY(laid.document.pages.first().findText(wrongCheckDigit));
}

void TestLabels::labelsKeepTheirSize_data()
{
    QTest::addColumn<Sheet>("sheet");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // The side margins leave 190 mm of width: 4 × 47.4 = 189.6 fits it, and 2 × 95 = 190 fills it
    // exactly.
    QTest::newRow("standard") << Sheet::Standard << 4 << 47.4 << 41.0;
    QTest::newRow("shelf") << Sheet::Shelf << 2 << 95.0 << 22.0;
}

void TestLabels::labelsKeepTheirSize()
{
    QFETCH(Sheet, sheet);
    QFETCH(int, columns);
    QFETCH(double, width);
    QFETCH(double, height);
    // Forty extra products with long descriptions join the six in shop, giving 46 labels, which is
    // enough to spill onto a second page and to test overflow.
    QList<Product> many;
    for (int i = 0; i < 40; ++i)
        many.append({ 200000000000.0 + i, QStringLiteral("ITEM %1 COM UMA DESCRICAO BEM COMPRIDA DEMAIS").arg(i),
            1.0 + i, QStringLiteral("UN") });
    addProducts(db(), many);
    TForEtiquetas screen(db());
    const printing::LayoutResult laid = printing::layoutReport(sheetOf(screen, sheet));
    QVERIFY(laid.ok());

    // 277 is 297 − 2 × 10. Standard: 277 / 41 gives 6 rows of 4, or 24 labels a page. Shelf: 277 /
    // 22 gives 12 rows of 2, also 24. Either way, 46 labels take two pages, holding 24 and then
    // 22.
    const int rows = int(277 / height); // between the 10 mm margins of an A4 page
    const int perPage = rows * columns;
    const int labels = 46;
    // Ceiling division of the label count by labels per page.
    QCOMPARE(int(laid.document.pages.size()), (labels + perPage - 1) / perPage);
    int seen = 0;
    for (int p = 0; p < laid.document.pages.size(); ++p) {
        const printing::Page& page = laid.document.pages[p];
        int onPage = 0;
        for (const printing::TextBox& t : page.texts) {
            // Each label carries exactly one cut-line text, so it serves as the label's marker,
            // and its rectangle gives the label's top-left corner.
            if (t.text != barcodes::cutLine)
                continue;
            // Labels fill a line from the left, then go down, each at its own place.
            const int at = onPage++;
            QCOMPARE(t.rectMm.left(), 10 + width * (at % columns));
            QCOMPARE(t.rectMm.top(), 10 + height * (at / columns));
        }
        // A full page holds perPage labels; the last page holds what is left, 22 here.
        QCOMPARE(onPage, std::min(perPage, labels - seen));
        seen += onPage;
        // Nothing leaves its label: every text and bar lies inside the label it starts in.
        for (const printing::TextBox& t : page.texts) {
            // The label a box belongs to is found from its top-left corner; the 0.01 mm allowance
            // in the bounds absorbs floating-point rounding.
            const int column = int((t.rectMm.left() - 10) / width);
            const int row = int((t.rectMm.top() - 10) / height);
            QVERIFY2(t.rectMm.right() <= 10 + width * (column + 1) + 0.01, qPrintable(t.text));
            QVERIFY2(t.rectMm.bottom() <= 10 + height * (row + 1) + 0.01, qPrintable(t.text));
        }
        for (const printing::RectShape& bar : page.rects) {
            const int column = int((bar.rectMm.left() - 10) / width);
            const int row = int((bar.rectMm.top() - 10) / height);
            QVERIFY(bar.rectMm.right() <= 10 + width * (column + 1) + 0.01);
            QVERIFY(bar.rectMm.bottom() <= 10 + height * (row + 1) + 0.01);
        }
    }
    QCOMPARE(seen, labels);
}

void TestLabels::printButtonOpensPreviewAtActualSize()
{
    TForEtiquetas screen(db());
    screen.show();
    // Choosing the shelf option makes the shelf print button the visible one.
    QTest::mouseClick(screen.shelfOption(), Qt::LeftButton);
    int labels = 0;
    bool maximized = false;
    double zoom = 0;
    // The zero-delay timer is queued before the click, so it fires in the event loop that runs
    // while the preview is open. Closing the preview from inside the lambda is what lets click()
    // return. The locals are captured by reference and read right after.
    QTimer::singleShot(0, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                // The name box is empty, so all six products are on the sheet and the first page
                // holds six cut lines.
                labels = int(preview->document().pages.value(0).textList().count(barcodes::cutLine));
                maximized = preview->isMaximized();
                zoom = preview->zoom();
                preview->close();
            }
    });
    screen.shelfPrintButton()->click();
    QCOMPARE(labels, 6);
    QVERIFY(maximized);
    QCOMPARE(zoom, 1.0);
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
