/*
 * Tests the EAN-13 generator screen and completeEan13, which pads typed digits and works out the
 * check digit. init gives each test a new TestDatabase and ScriptedPrompt, and cleanup fails the
 * test if a queued answer was never used. Tests drive the screen through its boxes, keys and
 * buttons, then read its boxes, its codeChosen signal and the prompt's messages. Sim mode checks
 * codes against tbProdutos and hands new ones over; Nao mode does neither. The sheet tests lay out
 * 72 symbols, write a PDF and scan it back, cell by cell.
 */
#include "BarcodeTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"

#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/ReportPreview.h"
#include "registries/BarcodeGeneratorScreen.h"
#include "registries/Ean13Code.h"
#include "registries/Ean13View.h"
#include "registries/LabelSheets.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using barcodes::test::addProducts;

namespace {

// Types into the code box as the user does: each key goes through the box's own checks.
void typeDigits(TFGeraCodigoBarra& screen, const QString& text)
{
    // Focus goes to the box first, so the keys reach it as they would from the keyboard and its
    // own filtering applies.
    screen.codeBox()->setFocus();
    QTest::keyClicks(screen.codeBox(), text);
}

} // namespace

class TestBarcodeGenerator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void completeEan13_data();
    void completeEan13();
    void generatingShowsCodeAndPreview();
    void handsOverOnlyNewUnusedCodes_data();
    void handsOverOnlyNewUnusedCodes();
    void editedDigitsDropTheCheckDigit();
    void sheetHoldsSeventyTwoSymbolsThatScan();
    void printNeedsAGeneratedCode();
    void closingClearsTheBoxes();

private:
    // Rebuilt in init for each test, so no test sees another's products or files.
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Valid only between init and cleanup, while m_tdb is set.
    Database& db() { return m_tdb->db(); }
};

void TestBarcodeGenerator::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestBarcodeGenerator::cleanup()
{
    // The prompt is reset before the database, the reverse of the order init created them in.
    QVERIFY2(m_prompt->queueEmpty(), "an answer was left unused");
    m_prompt.reset();
    m_tdb.reset();
}

void TestBarcodeGenerator::completeEan13_data()
{
    // twelve and code are empty for rows that must be refused; completeEan13 tells those rows
    // apart by that.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("twelve");
    QTest::addColumn<QString>("code");
    // Check digits worked out by hand: odd positions once, even positions three times.
    QTest::newRow("7 digits, five zeros in front") << "1234568" << "000001234568" << "0000012345687";
    QTest::newRow("10 digits, two zeros in front") << "9876543210" << "009876543210" << "0098765432105";
    QTest::newRow("12 digits as they are") << "400638133393" << "400638133393" << "4006381333931";
    QTest::newRow("12 digits, another") << "590123412345" << "590123412345" << "5901234123457";
    // For 789000000000, the odd positions give 7+9 = 16 and the even ones 8 × 3 = 24. The total 40
    // ends in 0, so the check digit is 0, not 10.
    QTest::newRow("sum a multiple of 10") << "789000000000" << "789000000000" << "7890000000000";
    QTest::newRow("padded sum a multiple of 10") << "2024123" << "000002024123" << "0000020241230";
    QTest::newRow("one digit") << "1" << "000000000001" << "0000000000017";
    // All four refusals, wrong length, empty or a letter, expect the same text, wrongDigitCount.
    QTest::newRow("11 digits refused") << "12345678901" << "" << "";
    QTest::newRow("nothing typed refused") << "" << "" << "";
    QTest::newRow("13 digits refused") << "1234567890123" << "" << "";
    QTest::newRow("not digits refused") << "12345A" << "" << "";
}

void TestBarcodeGenerator::completeEan13()
{
    QFETCH(QString, typed);
    QFETCH(QString, twelve);
    QFETCH(QString, code);
    const barcodes::Ean13Completion done = barcodes::completeEan13(typed);
    // A refusal must carry the error and leave code empty, so no caller can use a half-built code.
    if (code.isEmpty()) {
        QVERIFY(!done.ok());
        QCOMPARE(done.error, barcodes::wrongDigitCount);
        QVERIFY(done.code.isEmpty());
        return;
    }
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(done.twelveDigits, twelve);
    // checkDigit is compared with the last character of the full code, so the two fields must
    // agree.
    QCOMPARE(done.checkDigit, code.right(1));
    QCOMPARE(done.code, code);
}

void TestBarcodeGenerator::generatingShowsCodeAndPreview()
{
    // The screen is shown so that the isVisible checks tell the hidden result line and preview
    // apart from an unshown window.
    TFGeraCodigoBarra screen(db(), TFGeraCodigoBarra::Mode::Nao);
    screen.show();
    QCOMPARE(screen.windowTitle(), QStringLiteral("Geração de Codigo Barra EAN13"));
    QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("verifica"))->text(), QStringLiteral("NAO"));
    QVERIFY(!screen.resultLine()->isVisible());
    QVERIFY(!screen.preview()->isVisible());

    // Only digits get in, and no more than 12 of them.
    typeDigits(screen, QStringLiteral("12a3-45 68"));
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("1234568"));
    screen.generateButton()->click();
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("000001234568"));
    QCOMPARE(screen.digitBox()->text(), QStringLiteral("7"));
    QVERIFY(screen.resultLine()->isVisible());
    QCOMPARE(screen.resultCode()->text(), QStringLiteral("0000012345687"));
    QVERIFY(screen.preview()->isVisible());
    QVERIFY(screen.preview()->hasSymbol());
    QCOMPARE(screen.preview()->code(), QStringLiteral("0000012345687"));
    // A successful generation in Nao mode shows no message.
    QVERIFY(m_prompt->shown.isEmpty());

    // Enter generates too; 11 digits are refused and nothing is computed.
    screen.clearButton()->click();
    QVERIFY(screen.codeBox()->text().isEmpty() && screen.digitBox()->text().isEmpty());
    QVERIFY(!screen.resultLine()->isVisible());
    // The box stops at 12 of the 13 digits. Backspace leaves 11, and Enter triggers generation,
    // which is refused.
    typeDigits(screen, QStringLiteral("1234567890123"));
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("123456789012"));
    QTest::keyClick(screen.codeBox(), Qt::Key_Backspace);
    QTest::keyClick(screen.codeBox(), Qt::Key_Return);
    QCOMPARE(m_prompt->lastMessage(), barcodes::wrongDigitCount);
    // A refused generation leaves the 11 typed digits as they were, with no padding.
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("12345678901"));
    QVERIFY(screen.digitBox()->text().isEmpty());
    QVERIFY(!screen.resultLine()->isVisible());
    QVERIFY(!screen.preview()->isVisible());
}

void TestBarcodeGenerator::handsOverOnlyNewUnusedCodes_data()
{
    // handed is the code codeChosen must carry, or empty for none. message is the one prompt
    // expected, or empty for none.
    QTest::addColumn<bool>("sim");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("message");
    // Compared character for character with what the screen shows.
    const QString taken = QStringLiteral("Esse Codigo de Produto Já foi Cadastrado!");
    // 789123456788 has odd-position sum 36 and even-position sum 32 × 3 = 96. The total 132 gives
    // check digit 8.
    QTest::newRow("Sim, new code") << true << "789123456788" << "7891234567888" << "";
    QTest::newRow("Sim, short new code") << true << "1234568" << "0000012345687" << "";
    // 789123456789 completes to 7891234567895, the first product. 1234567 completes to
    // 0000012345670, which is the second product's 12345670 once the leading zeros are dropped, so
    // padding does not hide the match.
    QTest::newRow("Sim, code of a product") << true << "789123456789" << "" << taken;
    QTest::newRow("Sim, short code of a product") << true << "1234567" << "" << taken;
    // Nao mode neither checks the products nor hands a code over, so an existing code brings no
    // message either.
    QTest::newRow("Nao, new code") << false << "789123456788" << "" << "";
    QTest::newRow("Nao, code of a product") << false << "789123456789" << "" << "";
}

void TestBarcodeGenerator::handsOverOnlyNewUnusedCodes()
{
    QFETCH(bool, sim);
    QFETCH(QString, typed);
    QFETCH(QString, handed);
    QFETCH(QString, message);
    addProducts(db(),
        { { 7891234567895, QStringLiteral("CABO USB"), 12.5, QStringLiteral("UN") },
            { 12345670, QStringLiteral("CABO HDMI"), 25.9, QStringLiteral("UN") } });
    TFGeraCodigoBarra screen(db(), sim ? TFGeraCodigoBarra::Mode::Sim : TFGeraCodigoBarra::Mode::Nao);
    QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("verifica"))->text(),
        sim ? QStringLiteral("SIM") : QStringLiteral("NAO"));
    QSignalSpy chosen(&screen, &TFGeraCodigoBarra::codeChosen);
    typeDigits(screen, typed);
    // The message list is compared after both clicks: exactly one message means the product check
    // ran once, not again on the unchanged second click.
    screen.generateButton()->click();
    // Generating again without a change hands nothing over a second time.
    screen.generateButton()->click();

    QCOMPARE(chosen.size(), handed.isEmpty() ? 0 : 1);
    if (!handed.isEmpty())
        QCOMPARE(chosen.first().first().toString(), handed);
    QCOMPARE(m_prompt->messages(), message.isEmpty() ? QStringList() : QStringList { message });
    // The code is shown in every case: the refusal only keeps it from the product.
    QCOMPARE(screen.code().size(), 13);
}

void TestBarcodeGenerator::editedDigitsDropTheCheckDigit()
{
    TFGeraCodigoBarra screen(db(), TFGeraCodigoBarra::Mode::Sim);
    screen.show();
    QSignalSpy chosen(&screen, &TFGeraCodigoBarra::codeChosen);
    typeDigits(screen, QStringLiteral("789123456788"));
    screen.generateButton()->click();
    QCOMPARE(chosen.size(), 1);

    // One digit changed: the old check digit would make a code of other digits.
    QTest::keyClick(screen.codeBox(), Qt::Key_Backspace);
    QTest::keyClicks(screen.codeBox(), QStringLiteral("9"));
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("789123456789"));
    QVERIFY(screen.digitBox()->text().isEmpty());
    QVERIFY(screen.code().isEmpty());
    QVERIFY(!screen.resultLine()->isVisible());
    QVERIFY(!screen.preview()->isVisible());
    QCOMPARE(chosen.size(), 1);
    // The record is cleared so lastMessage can only come from the print click.
    m_prompt->clear();
    screen.printButton()->click(); // nothing to print until it is generated again
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Não exiSte codigo de barra a ser impresso gere antes!!"));

    // This test adds no products, so 789123456789 → 7891234567895 is new and is handed over as the
    // second signal.
    screen.generateButton()->click();
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.last().first().toString(), QStringLiteral("7891234567895"));

    // The same code generated again after "Limpar" is a new result, checked and handed over again.
    screen.clearButton()->click();
    typeDigits(screen, QStringLiteral("789123456789"));
    screen.generateButton()->click();
    QCOMPARE(chosen.size(), 3);
}

void TestBarcodeGenerator::sheetHoldsSeventyTwoSymbolsThatScan()
{
    TFGeraCodigoBarra screen(db(), TFGeraCodigoBarra::Mode::Nao);
    typeDigits(screen, QStringLiteral("9876543210"));
    screen.generateButton()->click();
    const printing::Report report = screen.sheetReport();
    // An A4 page with 10 mm left and top margins. These are the origin used for the grid below.
    QCOMPARE(report.page().widthMm, 210.0);
    QCOMPARE(report.page().heightMm, 297.0);
    QCOMPARE(report.page().leftMm, 10.0);
    QCOMPARE(report.page().topMm, 10.0);

    const printing::LayoutResult laid = printing::layoutReport(report);
    QVERIFY(laid.ok());
    QCOMPARE(laid.document.pages.size(), 1);
    const printing::Page& page = laid.document.pages.first();
    QCOMPARE(page.textList().count(QStringLiteral("EAN-13")), 72);
    // Bars of 12 rows of 6 symbols: each symbol's bars fall within its cell of the grid.
    QList<int> perCell(72, 0);
    for (const printing::RectShape& bar : page.rects) {
        const int column = int((bar.rectMm.left() - 10) / 31.6);
        const int row = int((bar.rectMm.top() - 10) / 23);
        QVERIFY(column >= 0 && column < 6 && row >= 0 && row < 12);
        // A bar may start inside its cell yet run past its right or bottom edge; these two checks
        // catch that.
        QVERIFY(bar.rectMm.right() <= 10 + 31.6 * (column + 1));
        QVERIFY(bar.rectMm.bottom() <= 10 + 23.0 * (row + 1));
        ++perCell[row * 6 + column];
    }
    QCOMPARE(perCell, QList<int>(72, 30)); // an EAN-13 symbol has 30 bars

    // writePdf returns an empty string on success, so any error text fails the comparison and is
    // shown.
    const QString pdf = m_tdb->work().file(QStringLiteral("folha.pdf"));
    QCOMPARE(printing::writePdf(laid.document, pdf), QString());
    // Each of the 72 cells, cut out of the page, scans as the code.
    QCOMPARE(barcodes::test::scanCells(pdf, QPointF(10, 10), QSizeF(31.6, 23), 6, 12),
        QStringList(72, QStringLiteral("EAN-13:0098765432105")));
}

void TestBarcodeGenerator::printNeedsAGeneratedCode()
{
    TFGeraCodigoBarra screen(db(), TFGeraCodigoBarra::Mode::Nao);
    // Printing before any generation is refused with a message.
    screen.printButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Não exiSte codigo de barra a ser impresso gere antes!!"));

    typeDigits(screen, QStringLiteral("400638133393"));
    screen.generateButton()->click();
    int pages = 0;
    bool maximized = false;
    int symbols = 0;
    // The preview is modal: look at it once it shows, then close it as the user would.
    QTimer::singleShot(0, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                pages = preview->pageCount();
                maximized = preview->isMaximized();
                // value(0) yields an empty page when there are none, so a missing page counts 0
                // symbols instead of failing inside the lambda.
                symbols = int(preview->document().pages.value(0).textList().count(QStringLiteral("EAN-13")));
                preview->close();
            }
    });
    screen.printButton()->click();
    // These are read after the click has returned, which is after the preview was closed.
    QCOMPARE(pages, 1);
    QVERIFY(maximized);
    QCOMPARE(symbols, 72);
}

void TestBarcodeGenerator::closingClearsTheBoxes()
{
    TFGeraCodigoBarra screen(db(), TFGeraCodigoBarra::Mode::Nao);
    screen.show();
    typeDigits(screen, QStringLiteral("12345"));
    screen.generateButton()->click();
    QVERIFY(screen.preview()->isVisible());
    // Exit must hide the screen and also empty both boxes.
    screen.exitButton()->click();
    QVERIFY(!screen.isVisible());
    QVERIFY(screen.codeBox()->text().isEmpty());
    QVERIFY(screen.digitBox()->text().isEmpty());
    // isHidden is used because, with the screen hidden, isVisible would be false for every child
    // whether or not exit hid it. isHidden reads the widget's own flag.
    QVERIFY(screen.preview()->isHidden());
    QVERIFY(screen.resultLine()->isHidden());
}

// QTEST_MAIN builds a QApplication, which the widgets need. The moc include is there because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestBarcodeGenerator)
#include "tst_barcodegenerator.moc"
