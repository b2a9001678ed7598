// A tabular report of 10,000 detail lines (6 columns, sums, page footer) through the engine, against
// the same lines painted straight onto a QPdfWriter by hand. The engine should cost at most twice
// the hand-written painting.
#include "platform/Formats.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/Report.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace printing;

namespace {

constexpr int rowCount = 10000;

std::shared_ptr<RowsDataSource> makeRows()
{
    auto rows
        = std::make_shared<RowsDataSource>(QStringList { "Codigo", "Descricao", "Unidade", "Qtd", "ValorUni", "Data" });
    rows->reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        rows->append({ qlonglong(7891000000000LL + i), QStringLiteral("PRODUTO DE TESTE NÚMERO %1").arg(i),
            QStringLiteral("UN"), double(i % 9 + 1), 0.37 * (i % 101) + 1, QDate(2024, 1, 1).addDays(i % 365) });
    return rows;
}

const std::shared_ptr<RowsDataSource>& rows()
{
    // The static builds the rows on the first call and keeps them for the process, so later
    // iterations and benchmarks reuse one set instead of rebuilding it.
    static const auto data = makeRows();
    return data;
}

Report makeReport()
{
    Report report;
    report.setTitle(QStringLiteral("Relatório Estoque"));
    // The report holds the same shared rows as rows() returns, so both sides format identical
    // values.
    report.setData(std::shared_ptr<const ReportDataSource>(rows()));
    report.titleBand()
        .label(QRectF(0, 0, 190, 8), QStringLiteral("Relatório Estoque"))
        .pointSize(14)
        .bold()
        .align(Qt::AlignHCenter);
    report.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 28, QStringLiteral("0000000000000"));
    report.addColumn(QStringLiteral("Descrição"), QStringLiteral("Descricao"), 62);
    report.addColumn(QStringLiteral("Unidade"), QStringLiteral("Unidade"), 14, {}, Qt::AlignHCenter);
    report.addColumn(QStringLiteral("Qtd"), QStringLiteral("Qtd"), 16, QStringLiteral("0.00"), Qt::AlignRight);
    report.addColumn(
        QStringLiteral("Valor Un."), QStringLiteral("ValorUni"), 24, QStringLiteral("###,##0.00"), Qt::AlignRight);
    report.addColumn(QStringLiteral("Data"), QStringLiteral("Data"), 20, {}, Qt::AlignHCenter);
    report.summary().system(
        QRectF(0, 1, 80, 5), SystemField::DetailCount, QStringLiteral("Total Registro Encontrados: "));
    // The grand total sums Qtd times ValorUni over every row, the same product that paintByHand
    // adds into total.
    report.summary()
        .sum(
            QRectF(100, 1, 90, 5), [](const RowAccess& r) { return r.number("Qtd") * r.number("ValorUni"); },
            QStringLiteral("R$ #####0.00"))
        .withPrefix(QStringLiteral("Total Geral: "))
        .align(Qt::AlignRight);
    report.pageFooter()
        .system(QRectF(150, 1, 40, 5), SystemField::PageNumber, QStringLiteral("Pagina "))
        .align(Qt::AlignRight);
    return report;
}

// Resets the kernel's high-water mark of resident memory, so the next reading is this phase's peak.
void resetPeakMemory()
{
    // Writing 5 to this Linux file resets VmHWM. If the file can't be opened, as on other systems,
    // the call does nothing and the peak covers the whole process so far.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Reads VmHWM, given in kB, and returns MB. A line "VmHWM:   123456 kB" yields 123456 / 1024 ≈
// 120.6. It returns 0 when the file or the line is missing.
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

QString outputPath(const char* name)
{
    // One temporary directory serves the whole run and is removed at exit. Both engine benchmarks
    // write to the same engine.pdf.
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

// What a programmer writes without the engine: the same fonts, columns, header on every page, page
// number at the foot, count and total at the end, each value through the same masks.
void paintByHand(const QString& path)
{
    const auto& data = *rows();
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(pageLayout(PageSetup::a4()));
    QPainter p(&writer);
    // At 1200 dots per inch, one millimetre is 1200 / 25.4 ≈ 47.24 device units; mm() scales every
    // coordinate by this.
    const double k = 1200 / 25.4;
    auto mm = [k](double x, double y, double w, double h) { return QRectF(x * k, y * k, w * k, h * k); };
    FontStyle titleStyle;
    titleStyle.pointSize = 14;
    titleStyle.bold = true;
    FontStyle headStyle;
    headStyle.bold = true;
    const QFont title = titleStyle.toFont(), head = headStyle.toFont(), body = FontStyle().toFont();
    // Each column starts 1 mm after the previous one ends. For example, 10 + 28 + 1 = 39, and the
    // widths match those given to addColumn.
    const double xs[] = { 10, 39, 102, 117, 134, 159 };
    const double ws[] = { 28, 62, 14, 16, 24, 20 };
    const int aligns[]
        = { Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter };
    const char* heads[] = { "Codigo", "Descrição", "Unidade", "Qtd", "Valor Un.", "Data" };
    // A 297 mm page less a 10 mm margin and a 6 mm footer band leaves rows up to 281 mm. The
    // footer is drawn from 282.
    const double bottom = 297 - 10 - 6;
    int page = 1;
    double y = 10;
    auto header = [&] {
        p.setFont(head);
        for (int c = 0; c < 6; ++c)
            p.drawText(mm(xs[c], y + 0.5, ws[c], 4), aligns[c] | Qt::AlignTop, QString::fromUtf8(heads[c]));
        y += 5;
        p.setFont(body);
    };
    auto footer = [&] {
        p.setFont(body);
        p.drawText(mm(160, bottom + 1, 40, 5), Qt::AlignRight | Qt::AlignTop, QStringLiteral("Pagina %1").arg(page));
    };
    p.setFont(title);
    p.drawText(mm(10, y, 190, 8), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Relatório Estoque"));
    y += 8;
    header();
    double total = 0;
    for (int r = 0; r < data.rowCount(); ++r) {
        // Breaks the page when the next 4.5 mm row would pass bottom. The first page starts rows
        // at 10 + 8 + 5 = 23 and fits 57 of them. Later pages start at 15 and fit 59.
        if (y + 4.5 > bottom) {
            footer();
            writer.newPage();
            ++page;
            y = 10;
            header();
        }
        const double qtd = data.value(r, QStringLiteral("Qtd")).toDouble();
        const double valor = data.value(r, QStringLiteral("ValorUni")).toDouble();
        total += qtd * valor;
        // The 13-digit code goes through a double. Every code here is below 2^53, so no digit is
        // lost.
        const QString texts[] = { fmt::formatFloat(QStringLiteral("0000000000000"),
                                      data.value(r, QStringLiteral("Codigo")).toDouble()),
            data.value(r, QStringLiteral("Descricao")).toString(), data.value(r, QStringLiteral("Unidade")).toString(),
            fmt::formatFloat(QStringLiteral("0.00"), qtd), fmt::formatFloat(QStringLiteral("###,##0.00"), valor),
            fmt::date(data.value(r, QStringLiteral("Data")).toDate()) };
        for (int c = 0; c < 6; ++c)
            p.drawText(mm(xs[c], y + 0.4, ws[c], 3.7), aligns[c] | Qt::AlignTop, texts[c]);
        y += 4.5;
    }
    // The totals need 7 mm. If they don't fit, they move to a fresh page that gets its own header,
    // and the old page gets its footer first.
    if (y + 7 > bottom) {
        footer();
        writer.newPage();
        ++page;
        y = 10;
        header();
    }
    p.drawText(mm(10, y + 1, 80, 5), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("Total Registro Encontrados: %1").arg(data.rowCount()));
    p.drawText(mm(110, y + 1, 90, 5), Qt::AlignRight | Qt::AlignTop,
        QStringLiteral("Total Geral: ") + fmt::formatFloat(QStringLiteral("R$ #####0.00"), total));
    // The last page's footer is drawn only here, after the totals.
    footer();
    p.end();
}

void BM_Reference_PaintByHand(benchmark::State& state)
{
    const QString path = outputPath("reference.pdf");
    resetPeakMemory();
    for (auto _ : state)
        paintByHand(path);
    // Items are detail lines, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * rowCount);
    state.counters["peak_MB"] = peakMemoryMb();
    // Shows the size of the file written by the last iteration.
    state.counters["pdf_KB"] = QFileInfo(path).size() / 1024.0;
}

// Times layout alone, with no file written. The pages counter comes from the last iteration.
void BM_Engine_Layout(benchmark::State& state)
{
    const Report report = makeReport();
    int pages = 0;
    resetPeakMemory();
    for (auto _ : state) {
        LayoutResult result = layoutReport(report);
        pages = int(result.document.pages.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMemoryMb();
}

void BM_Engine_WritePdf(benchmark::State& state)
{
    // Layout runs once outside the loop, so only PDF writing is timed.
    const LayoutResult layout = layoutReport(makeReport());
    const QString path = outputPath("engine.pdf");
    resetPeakMemory();
    for (auto _ : state)
        writePdf(layout.document, path);
    state.SetItemsProcessed(state.iterations() * rowCount);
    state.counters["peak_MB"] = peakMemoryMb();
}

void BM_Engine_LayoutAndPdf(benchmark::State& state)
{
    const Report report = makeReport();
    const QString path = outputPath("engine.pdf");
    resetPeakMemory();
    // The full path of layout plus PDF. main compares this time with the hand painting.
    for (auto _ : state)
        exportPdf(report, path);
    state.SetItemsProcessed(state.iterations() * rowCount);
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["pdf_KB"] = QFileInfo(path).size() / 1024.0;
}

// Each benchmark keeps iterating for at least 3 seconds.
BENCHMARK(BM_Reference_PaintByHand)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Engine_Layout)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Engine_WritePdf)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Engine_LayoutAndPdf)->Unit(benchmark::kMillisecond)->MinTime(3);

// Prints the usual table and remembers each benchmark's time for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Records only per-iteration runs without errors, skipping aggregate rows such as mean or
    // median. A repeated function name overwrites the earlier entry. Times come in the benchmark's
    // unit, milliseconds here.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
    }
    std::map<std::string, std::pair<double, double>> times; // real, CPU (ms)
};

} // namespace

int main(int argc, char** argv)
{
    // Keeps a platform the caller chose and otherwise renders offscreen. The QGuiApplication is
    // needed for fonts and QPdfWriter.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    const auto reference = t.find("BM_Reference_PaintByHand");
    const auto engine = t.find("BM_Engine_LayoutAndPdf");
    // Prints ratios only when both benchmarks ran, which a filter can prevent, and the reference
    // times are positive, so the divisions are defined.
    if (reference != t.end() && engine != t.end() && reference->second.first > 0 && reference->second.second > 0) {
        const auto [engineReal, engineCpu] = engine->second;
        const auto [referenceReal, referenceCpu] = reference->second;
        std::printf("\nengine (layout + PDF) / painting by hand: %.2f real time, %.2f CPU time (at most 2.00 wanted)\n",
            engineReal / referenceReal, engineCpu / referenceCpu);
        // Milliseconds become seconds per run of 10,000 lines. For example, 500 ms gives 10000 /
        // 0.5 = 20,000 lines per second.
        std::printf("lines per second (real time): engine %.0f, by hand %.0f\n", rowCount / (engineReal / 1000.0),
            rowCount / (referenceReal / 1000.0));
    }
    // Flushes printf output so it appears before the library shuts down.
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
