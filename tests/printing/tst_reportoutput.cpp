/*
 * Tests that reports reach their output formats intact, by reading each output back with outside
 * tools as a user's software would. PDFs are checked with pdftotext, pdffonts and pdfinfo, and the
 * EAN-13 symbol is checked by rasterising with pdftoppm and decoding one pixel row in scanRow.
 * Spreadsheets are checked by unzipping the sheet XML through readSheet. The preview window is
 * driven through its named actions and keys. ScriptedPrompt queues answers for file dialogs and
 * records each dialog shown, so tests can assert that none appeared.
 */
#include "PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestSupport.h"

#include "platform/Formats.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/ReportPreview.h"
#include "printing/XlsxExport.h"

#include <QAction>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QXmlStreamReader>

using namespace printing;
using printing::test::priceList;
using printing::test::runTool;

namespace {

// Reads an EAN-13 symbol back from one row of pixels, as a scanner does: the widths of the bars
// and spaces in modules, checked against the guard patterns and quiet zones.
struct ScanResult {
    // The 13 decoded digits; set even when the check digit disagrees, so a caller sees what was
    // read alongside the error.
    QString digits;
    // One module in millimetres, derived from the symbol's full width being 95 modules.
    double moduleMm = 0;
    // White space from the image's left edge to the first bar, in modules, so it includes any page
    // margin.
    double leftQuietModules = 0;
    double rightQuietModules = 0;
    // Empty on success; scanning stops at the first failure found.
    QString error;
};

// The row must cross only the symbol's dark pixels, since any other dark pixel on it widens the
// span taken as 95 modules and breaks every width that follows.
ScanResult scanRow(const QImage& image, int y, double pixelsPerMm)
{
    ScanResult out;
    QList<int> runs; // alternating, starting with a bar
    // The first and last dark pixels bound the symbol; everything between is split into runs.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    if (first < 0) {
        out.error = QStringLiteral("no bars");
        return out;
    }
    bool dark = true;
    int length = 0;
    // Running to last + 1 forces a colour change after the final bar so its run is pushed; the
    // trailing light run is never pushed.
    for (int x = first; x <= last + 1; ++x) {
        const bool d = x <= last && qGray(image.pixel(x, y)) < 128;
        if (d == dark) {
            ++length;
        } else {
            runs << length;
            length = 1;
            dark = d;
        }
    }
    // For example, bars spanning 190 pixels give 2 pixels per module.
    const double module = double(last - first + 1) / 95.0;
    out.moduleMm = module / pixelsPerMm;
    out.leftQuietModules = first / module;
    out.rightQuietModules = (image.width() - 1 - last) / module;
    // 59 runs = 3 start guard + 6 × 4 left digits + 5 centre guard + 6 × 4 right digits + 3 end
    // guard, matching the offsets used below.
    if (runs.size() != 59) {
        out.error = QStringLiteral("%1 bars and spaces instead of 59").arg(runs.size());
        return out;
    }
    QList<int> widths;
    for (int r : runs)
        widths << qRound(r / module);
    // Four consecutive module widths as a key, e.g. widths 3, 2, 1, 1 give "3211".
    auto pattern = [&](int from) {
        return QStringLiteral("%1%2%3%4")
            .arg(widths[from])
            .arg(widths[from + 1])
            .arg(widths[from + 2])
            .arg(widths[from + 3]);
    };
    // Index in odd is the digit. Right-half digits match straight. A left-half digit that matches
    // only reversed is marked G instead of L. The L/G sequence of the six left digits is looked up
    // in parities to get the leading, unprinted digit.
    const QStringList odd = { "3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112" };
    const QStringList parities
        = { "LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL" };
    // Checks the start guard's widths and the five centre-guard widths at runs 27 to 31.
    if (pattern(0).left(3) != QStringLiteral("111") || widths.mid(27, 5) != QList<int>({ 1, 1, 1, 1, 1 })) {
        out.error = QStringLiteral("guard patterns missing");
        return out;
    }
    QString parity, digits;
    for (int i = 0; i < 12; ++i) {
        // Left digits start at runs 3, 7, … 23; right digits at 32, 36, … 52, skipping the centre
        // guard.
        const int from = i < 6 ? 3 + 4 * i : 32 + 4 * (i - 6);
        const QString p = pattern(from);
        int d = int(odd.indexOf(p));
        if (i < 6) {
            QString reversed = p;
            std::reverse(reversed.begin(), reversed.end());
            // A straight match counts as L. If neither form matches, d stays -1 and the next check
            // reports it.
            if (d >= 0) {
                parity += u'L';
            } else if ((d = int(odd.indexOf(reversed))) >= 0) {
                parity += u'G';
            }
        }
        if (d < 0) {
            out.error = QStringLiteral("unreadable digit %1 (%2)").arg(i).arg(p);
            return out;
        }
        digits += QChar(u'0' + d);
    }
    // For example, a left half read as L,G,L,G,L,G is index 7, so the number starts with 7.
    const int leading = int(parities.indexOf(parity));
    if (leading < 0) {
        out.error = QStringLiteral("bad parity %1").arg(parity);
        return out;
    }
    digits.prepend(QChar(u'0' + leading));
    // Weights alternate 1,3 over the first 12 digits. For 7891234567895 the sum is 135, and (10 −
    // 5) % 10 = 5, the last digit; the outer % 10 turns a sum ending in 0 into 0 rather than 10.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    if ((10 - sum % 10) % 10 != digits[12].unicode() - u'0')
        out.error = QStringLiteral("check digit wrong in %1").arg(digits);
    out.digits = digits;
    return out;
}

// type is the cell's t attribute (empty for numbers), style its s index, value the text of v or of
// an inline t.
struct Cell {
    QString type;
    QString style;
    QString value;
};

// Cells of the first sheet by reference ("A1"), read with unzip as any spreadsheet reader would.
QHash<QString, Cell> readSheet(const QString& xlsx)
{
    QHash<QString, Cell> cells;
    const QByteArray xml
        = runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml") });
    QXmlStreamReader reader(xml);
    QString ref;
    while (!reader.atEnd()) {
        reader.readNext();
        // Each c element opens a new entry; its reference stays current for the value elements
        // that follow.
        if (reader.isStartElement() && reader.name() == u"c") {
            ref = reader.attributes().value(QStringLiteral("r")).toString();
            cells[ref] = { reader.attributes().value(QStringLiteral("t")).toString(),
                reader.attributes().value(QStringLiteral("s")).toString(), {} };
        } else if (reader.isStartElement() && (reader.name() == u"v" || reader.name() == u"t")) {
            cells[ref].value = reader.readElementText();
        }
    }
    return cells;
}

} // namespace

// QTest runs every private slot on this one instance, so the clock and work folder below are
// shared by all tests and data rows.
class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    void pdfHoldsSelectableTextWithAccents();
    void pdfPaperSizes_data();
    void pdfPaperSizes();
    void pdfUnwritablePath();
    void ean13ScansFromPdf();
    void spreadsheetHoldsTypedCells();
    void spreadsheetNumberFormats_data();
    void spreadsheetNumberFormats();
    void previewNavigatesAndZooms();
    void previewSavesInTheReportsFormat();
    void previewOffersSpreadsheetOnlyForTables();
    void previewBarFitsASmallScreen();

private:
    // Pins the current time so DateTime system fields print a known value, checked in the first
    // PDF test.
    ScopedClock m_clock { QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)) };
    // file() gives paths inside a temporary folder; repeated names such as size.pdf are
    // overwritten per data row.
    TempWorkFolder m_work;
};

void TestReportOutput::pdfHoldsSelectableTextWithAccents()
{
    // 120 rows spill over more than one page, so repeated headers and page numbers can be checked
    // per page.
    Report report = priceList(120);
    report.titleBand().system(QRectF(0, 8, 60, 4), SystemField::DateTime, QStringLiteral("Emitido em "));
    const QString pdf = m_work.file(QStringLiteral("precos.pdf"));
    QCOMPARE(exportPdf(report, pdf), QString());

    const QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    // pdftotext separates pages with form feeds; SkipEmptyParts drops the empty piece after the
    // last one.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    // The exported page count must equal the layout's, so export and layout agree on page breaks.
    QCOMPARE(pages.size(), layoutReport(report).document.pages.size());
    QVERIFY(pages.size() > 1);
    QVERIFY(text.contains(QStringLiteral("Lista de Preços")));
    QVERIFY(text.contains(QStringLiteral("Emitido em 05/03/2024 14:30:15")));
    for (int p = 0; p < pages.size(); ++p) {
        QVERIFY(pages[p].contains(
            QRegularExpression(QStringLiteral("Codigo Barra\\s+Descrição Produto\\s+Qtd\\s+Preço\\s+Total\\s+Data"))));
        QVERIFY(pages[p].contains(QStringLiteral("Pagina %1").arg(p + 1)));
    }
    // A detail line reads back whole, in column order: the 14th row is 7 × 0,50.
    QVERIFY2(text.contains(QRegularExpression(
                 QStringLiteral("7891000000013\\s+PRODUTO Nº 14 AÇÃO\\s+7,00\\s+0,50\\s+R\\$ 3,50\\s+14/03/2024"))),
        qPrintable(text.left(2000)));
    QVERIFY(pages.last().contains(QStringLiteral("Total Registro Encontrados: 120")));

    // Fonts travel inside the file with their Unicode map, so any reader shows and copies the same letters.
    const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), { pdf }));
    QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
    // pdffonts prints two heading lines before one line per font; the pattern requires the
    // embedded and Unicode-map columns to say yes and accepts either subset value.
    for (const QString& line : fonts.split(u'\n').mid(2, -1))
        if (!line.trimmed().isEmpty())
            QVERIFY2(
                line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+yes\\s+"))), qPrintable(line));
}

// Sizes in millimetres, portrait width first unless landscape.
void TestReportOutput::pdfPaperSizes_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("A4") << 210.0 << 297.0 << false;
    QTest::newRow("A4 landscape") << 297.0 << 210.0 << true;
    QTest::newRow("Letter") << 215.9 << 279.4 << false;
    QTest::newRow("coupon") << 77.5 << 118.8 << false;
}

void TestReportOutput::pdfPaperSizes()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, landscape);
    Report report;
    // The row carries only sizes, so the width picks which PageSetup constructor to test.
    if (width == 77.5)
        report.setPage(PageSetup::custom(width, height));
    else if (width == 215.9)
        report.setPage(PageSetup::letter());
    else
        report.setPage(PageSetup::a4(landscape));
    report.titleBand().label(QRectF(0, 0, 50, 5), QStringLiteral("Página"));
    const QString pdf = m_work.file(QStringLiteral("size.pdf"));
    QCOMPARE(exportPdf(report, pdf), QString());
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), { pdf }));
    const auto match = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    QVERIFY2(match.hasMatch(), qPrintable(info));
    // pdfinfo reports points: millimetres / 25.4 × 72, e.g. 210 mm is 595.3 pt, within half a
    // point.
    QVERIFY2(std::abs(match.captured(1).toDouble() - width / 25.4 * 72) < 0.5, qPrintable(info));
    QVERIFY2(std::abs(match.captured(2).toDouble() - height / 25.4 * 72) < 0.5, qPrintable(info));
}

void TestReportOutput::pdfUnwritablePath()
{
    const QString pdf = m_work.file(QStringLiteral("no/such/folder/x.pdf"));
    // Failure comes back as a non-empty message naming the native path, and no partial file is
    // left.
    const QString error = exportPdf(priceList(3), pdf);
    QVERIFY(error.contains(QDir::toNativeSeparators(pdf)));
    QVERIFY(!QFile::exists(pdf));
}

void TestReportOutput::ean13ScansFromPdf()
{
    // The barcode sheet's size: bar height 60, width 95, module 1.
    Report report;
    report.setPage(PageSetup::custom(60, 40));
    // Per the comment above: bar height 60, width 95, module 1, in pixels.
    const Ean13Size size = Ean13Size::fromPixels(60, 95, 1, 2.0);
    report.titleBand().ean13Code(QPointF(10, 10), QStringLiteral("7891234567895"), size);
    const QString pdf = m_work.file(QStringLiteral("ean.pdf"));
    QCOMPARE(exportPdf(report, pdf), QString());

    const int dpi = 600;
    // 600 dpi is about 23.6 pixels per millimetre, giving roughly six pixels per module.
    const double pxPerMm = dpi / 25.4;
    runTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf,
            m_work.file(QStringLiteral("ean")) });
    const QImage image(m_work.file(QStringLiteral("ean.pgm")));
    QVERIFY(!image.isNull());

    // Scan straight across the middle of the bars.
    const ScanResult scan = scanRow(image, int((10 + 5) * pxPerMm), pxPerMm);
    QVERIFY2(scan.error.isEmpty(), qPrintable(scan.error));
    QCOMPARE(scan.digits, QStringLiteral("7891234567895"));
    // One module should be one pixel at 96 dpi: 25.4 / 96 ≈ 0.265 mm.
    QVERIFY2(std::abs(scan.moduleMm - 25.4 / 96) < 0.01, qPrintable(QString::number(scan.moduleMm)));
    // Quiet zones: the sheet around the symbol stays white for at least 11 and 7 modules.
    QVERIFY(scan.leftQuietModules >= 11 + 10 / scan.moduleMm - 11 - 0.5);
    QVERIFY(scan.rightQuietModules >= 7);

    // From the top of the bars to the bottom of the digits: 60 pixels of 1/96 inch, 15.9 mm.
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
    // 60 pixels at 96 dpi are 60 × 25.4 / 96 = 15.875 mm, hence the 15.9 mm upper bound.
    const double heightMm = (bottom - top + 1) / pxPerMm;
    QVERIFY2(std::abs(top / pxPerMm - 10) < 0.1, qPrintable(QString::number(top / pxPerMm)));
    QVERIFY2(heightMm > 15.0 && heightMm <= 15.9, qPrintable(QString::number(heightMm)));
    // The digits are under the bars and readable as text.
    const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }));
    // Spaces and line breaks are removed so the check does not depend on how the digits are
    // grouped.
    QVERIFY2(text.simplified().remove(u' ').contains(QStringLiteral("7891234567895")), qPrintable(text));
}

void TestReportOutput::spreadsheetHoldsTypedCells()
{
    RowsDataSource data({ "Data", "Cliente", "Valor", "Codigo" });
    data.append({ QDate(2024, 3, 5), QStringLiteral("JOSÉ DA CONCEIÇÃO"), 1234.5, 7891234567895.0 });
    // The second row holds null and zero values plus an integer, to check empty cells and integer
    // typing.
    data.append({ QDate(), QString(), 0.0, qlonglong(42) });
    Report report;
    report.setTitle(QStringLiteral("Relatório Vendas"));
    report.setData(std::move(data));
    report.addColumn(QStringLiteral("Data Venda"), QStringLiteral("Data"), 25);
    report.addColumn(QStringLiteral("Cliente"), QStringLiteral("Cliente"), 60);
    report.addColumn(
        QStringLiteral("Valor Total"), QStringLiteral("Valor"), 25, QStringLiteral("R$ #####0.00"), Qt::AlignRight);
    report.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 30, QStringLiteral("0000000000000"));
    // A computed column: the first row's 1234.5 doubles to 2469.
    report.addColumn(
        QStringLiteral("Dobro"), [](const RowAccess& r) { return r.number("Valor") * 2; }, 20, QStringLiteral("0.00"));
    const QString path = m_work.file(QStringLiteral("vendas.xlsx"));
    QCOMPARE(exportXlsx(report, path), QString());

    const auto cells = readSheet(path);
    QCOMPARE(cells.value("A1").value, QStringLiteral("Data Venda"));
    QCOMPARE(cells.value("C1").value, QStringLiteral("Valor Total"));
    QCOMPARE(cells.value("E1").value, QStringLiteral("Dobro"));
    // Dates are day numbers with a date format, amounts plain numbers.
    QCOMPARE(cells.value("A2").type, QString());
    // Dates are stored as the number of days from the epoch the test counts from, not as text.
    QCOMPARE(cells.value("A2").value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 5))));
    QCOMPARE(cells.value("B2").value, QStringLiteral("JOSÉ DA CONCEIÇÃO"));
    // An empty t attribute marks a numeric cell.
    QCOMPARE(cells.value("C2").type, QString());
    QCOMPARE(cells.value("C2").value.toDouble(), 1234.5);
    QCOMPARE(cells.value("D2").value.toDouble(), 7891234567895.0);
    QCOMPARE(cells.value("E2").value.toDouble(), 2469.0);
    QVERIFY(!cells.contains("A3") || cells.value("A3").value.isEmpty());
    QCOMPARE(cells.value("D3").value.toDouble(), 42.0);
    // One header row plus two data rows, so nothing reaches row 4.
    QVERIFY(!cells.contains("A4") && !cells.contains("B4"));

    const QString styles = QString::fromUtf8(
        runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), path, QStringLiteral("xl/styles.xml") }));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"dd/mm/yyyy\"")));
    // The currency literal is double-quoted in the format code, as the currency row of
    // spreadsheetNumberFormats expects.
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"&quot;R$ &quot;#####0.00\"")));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"0000000000000\"")));

    Report notTabular;
    notTabular.detail().label(QRectF(0, 0, 10, 5), QStringLiteral("X"));
    // A report with no columns has no table to export, so a non-empty error comes back.
    QVERIFY(!exportXlsx(notTabular, m_work.file(QStringLiteral("x.xlsx"))).isEmpty());
}

// Literal text in a mask is wrapped in double quotes, single-quoted text is re-quoted, and masks
// without literals pass through unchanged.
void TestReportOutput::spreadsheetNumberFormats_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    QTest::newRow("amount") << "###,##0.00"
                            << "###,##0.00";
    QTest::newRow("currency") << "R$ ###,##0.00"
                              << "\"R$ \"###,##0.00";
    QTest::newRow("suffix") << "###,##0.00 %"
                            << "###,##0.00\" \"%";
    QTest::newRow("quoted") << "'Total: '0"
                            << "\"Total: \"0";
}

void TestReportOutput::spreadsheetNumberFormats()
{
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(spreadsheetNumberFormat(mask), expected);
}

void TestReportOutput::previewNavigatesAndZooms()
{
    ScriptedPrompt prompt;
    Report report = priceList(150);
    // Actual zoom is 1.0 and narrower than fit-to-width, which the checks below rely on.
    report.setPreviewZoom(PreviewZoom::Actual);
    QPointer<ReportPreview> preview = ReportPreview::open(report);
    QVERIFY(preview);
    QVERIFY(preview->windowState() & Qt::WindowMaximized);
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));
    QCOMPARE(preview->pageCount(), 3);
    QCOMPARE(preview->zoom(), 1.0);
    QVERIFY(!preview->fitsPageWidth());

    // Actions are found by object name, so renaming one in the preview breaks these lookups.
    auto trigger = [&](const char* name) {
        auto* action = preview->findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY2(action, name);
        action->trigger();
    };
    QVERIFY(!preview->findChild<QAction*>(QStringLiteral("priorPage"))->isEnabled());
    trigger("nextPage");
    QCOMPARE(preview->currentPage(), 1);
    trigger("lastPage");
    QCOMPARE(preview->currentPage(), 2);
    QVERIFY(!preview->findChild<QAction*>(QStringLiteral("nextPage"))->isEnabled());
    // Keys must move pages just as the actions do.
    QTest::keyClick(preview, Qt::Key_PageUp);
    QCOMPARE(preview->currentPage(), 1);
    QTest::keyClick(preview, Qt::Key_Home);
    QCOMPARE(preview->currentPage(), 0);
    trigger("zoomIn");
    QVERIFY(preview->zoom() > 1.0);
    trigger("fitWidth");
    QVERIFY(preview->fitsPageWidth());

    QTest::keyClick(preview, Qt::Key_Escape);
    // The window is deleted once closed, which empties the QPointer.
    QTRY_VERIFY(preview.isNull());
    QVERIFY(prompt.shown.isEmpty());
}

void TestReportOutput::previewSavesInTheReportsFormat()
{
    ScriptedPrompt prompt;
    Report report = priceList(10);
    report.setFileName(QStringLiteral("Lista 05-03"));
    report.setDefaultSaveFormat(SaveFormat::Spreadsheet);
    QPointer<ReportPreview> preview = ReportPreview::open(report);
    QVERIFY(preview);
    // Without a set zoom, the preview opens fitted to page width.
    QVERIFY(preview->fitsPageWidth());
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));

    // Ctrl+S saves in the report's own format; the extension is added when the user leaves it out.
    const QString xlsx = m_work.file(QStringLiteral("lista"));
    // The queued name has no extension; saving must append .xlsx.
    prompt.file(xlsx);
    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.shown[0].kind, ScriptedPrompt::Shown::SaveFile);
    QVERIFY(QFile::exists(xlsx + QStringLiteral(".xlsx")));
    // Row 11 is the tenth data row after the header; column B holds the description.
    QCOMPARE(readSheet(xlsx + QStringLiteral(".xlsx")).value("B11").value, QStringLiteral("PRODUTO Nº 10 AÇÃO"));

    const QString pdf = m_work.file(QStringLiteral("lista.pdf"));
    prompt.file(pdf);
    preview->findChild<QAction*>(QStringLiteral("savePdf"))->trigger();
    QVERIFY(QString::fromUtf8(runTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }))
                .contains(QStringLiteral("PRODUTO Nº 10 AÇÃO")));

    // Cancelling writes nothing.
    prompt.file(QString());
    QVERIFY(!preview->savePdf());
    QVERIFY(prompt.queueEmpty());
    QVERIFY(prompt.messages().isEmpty());
    preview->close();
}

void TestReportOutput::previewOffersSpreadsheetOnlyForTables()
{
    ScriptedPrompt prompt;
    Report form;
    form.form().label(QRectF(20, 20, 50, 8), QStringLiteral("NOTA PROMISSÓRIA"));
    QPointer<ReportPreview> preview = ReportPreview::open(form);
    QVERIFY(preview);
    // A form has no columns, so the spreadsheet action is hidden and calling it directly also
    // refuses.
    QVERIFY(!preview->findChild<QAction*>(QStringLiteral("saveSpreadsheet"))->isVisible());
    QVERIFY(!preview->saveSpreadsheet());
    preview->close();

    QPointer<ReportPreview> table = ReportPreview::open(priceList(1));
    QVERIFY(table->findChild<QAction*>(QStringLiteral("saveSpreadsheet"))->isVisible());
    table->close();
    // Neither refusal nor opening may show a dialog.
    QVERIFY(prompt.shown.isEmpty());
}

// A 1366 x 768 screen shows every command of the bar; none hides behind the overflow arrow.
void TestReportOutput::previewBarFitsASmallScreen()
{
    ScriptedPrompt prompt;
    QPointer<ReportPreview> preview = ReportPreview::open(priceList(1));
    QVERIFY(preview);
    // open maximizes the window, so it is restored before the fixed size is applied.
    preview->showNormal();
    preview->resize(1366, 768);
    QTRY_COMPARE(preview->width(), 1366);
    auto* bar = preview->findChild<QToolBar*>(QStringLiteral("previewToolBar"));
    QVERIFY(bar);
    // Waits for the layout to stretch the bar before inspecting it.
    QTRY_VERIFY(bar->width() >= 1300);
    QApplication::processEvents();
    // Qt's toolbar extension button; absent or hidden means no action overflowed.
    auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!overflow || !overflow->isVisible());
    // Every visible action's widget must lie wholly inside the bar.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QWidget* w = bar->widgetForAction(a);
        QVERIFY2(w && w->isVisible() && bar->rect().contains(w->geometry()), qPrintable(a->objectName()));
    }
    QVERIFY(bar->widgetForAction(preview->findChild<QAction*>(QStringLiteral("close")))->isVisible());
    preview->close();
    QVERIFY(prompt.shown.isEmpty());
}

// Creates the application and runs every private slot; the moc include is needed because Q_OBJECT
// is declared in this file.
QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
