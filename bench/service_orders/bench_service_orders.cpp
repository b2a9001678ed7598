// Adding an item by code to a service order when tbitemsordem holds 1,000,000 rows: the whole step
// the operator's Enter (or a barcode scanner's) runs on the order screen — product look-up, the three
// stock sums, writing the row, recomputing and storing the totals, the grid following — set against
// the same statements run bare through Qt Sql in the same run. A scanner sends a code every few
// hundred milliseconds at best, so the step must stay far below that.
#include "data/Database.h"
#include "data/Table.h"
#include "platform/Prompt.h"
#include "service_orders/ServiceOrderScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

// Fills a temporary database with 20,000 products and 1,000,000 service-order items. It then times
// the order screen adding one item by code against addBare doing the same reads and writes through
// plain statements. main builds the fixture before the benchmark library starts, so the fill is
// outside every timing. Each iteration types a code into the screen, calls addByCode and processes
// events under a hand-kept clock; the bare run follows with the library's timer paused, and both
// totals end up as counters. Both sides start a new order every addsPerOrder adds, so the order
// sums they recompute cover at most 20 rows.
constexpr int itemRows = 1'000'000;
constexpr int productCount = 20'000;
constexpr double hotCode = 7891000000017.0; // in every tenth item of the table
constexpr int addsPerOrder = 20; // a long order; then the operator starts another

// Seconds elapsed since the given time point.
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Nothing may ask the operator anything during the measured step.
class NoQuestions final : public Prompt {
public:
    // Each prompting method ends the program through qFatal, so a step that would show a dialog
    // stops the run instead of waiting for an answer; the file and folder choosers return an empty
    // string.
    void message(const QString& text, const QString&, PromptIcon) override
    {
        qFatal("unexpected message: %s", qPrintable(text));
    }
    PromptAnswer ask(const QString& text, const QString&, PromptIcon, bool) override
    {
        qFatal("unexpected question: %s", qPrintable(text));
    }
    bool okCancel(const QString& text, const QString&, PromptIcon) override
    {
        qFatal("unexpected: %s", qPrintable(text));
    }
    std::optional<QString> input(const QString&, const QString& label, const QString&) override
    {
        qFatal("unexpected input: %s", qPrintable(label));
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

struct Fixture {
    QTemporaryDir dir;
    Database db;
    // bareOrder is the order addBare writes into; bareAdds counts addBare's calls and decides when
    // that order is replaced.
    qint64 bareOrder = 0;
    int bareAdds = 0;

    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        // A fixed seed makes every run build the same table.
        std::mt19937 rng(5);
        Transaction tx(db);
        QSqlQuery product(db.sql()), entry(db.sql()), order(db.sql()), item(db.sql());
        product.prepare(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                                       "VALUES (?, ?, ?, 'S', 'S')"));
        entry.prepare(QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"));
        // Product 0 gets hotCode; any other product i gets 7891000000000 + 10i + 3. So product 12
        // is 7891000000123 and product 9999 is 7891000099993, the two ordinary codes the benchmark
        // types.
        auto code = [](int i) { return i == 0 ? hotCode : 7891000000000.0 + i * 10 + 3; };
        for (int i = 0; i < productCount; ++i) {
            product.addBindValue(code(i));
            product.addBindValue(QStringLiteral("PRODUTO %1").arg(i));
            product.addBindValue(double(rng() % 10000) / 100.0);
            product.exec();
            entry.addBindValue(code(i));
            // The hot product's 100,000 item rows average about 2 units. The PV (four in five) and
            // monitored (seven in eight) ones subtract roughly 140,000, so only a replenishment
            // like 1e9 keeps its stock positive. Any other product has about 45 item rows against
            // its 1000.
            entry.addBindValue(i == 0 ? 1e9 : 1000.0);
            entry.exec();
        }
        order.prepare(QStringLiteral(
            "INSERT INTO TOrdemServico (Chave, Codigo, OsOc, Andamento, Desconto) VALUES (?, ?, ?, 'FINALIZADO', 0)"));
        item.prepare(
            QStringLiteral("INSERT INTO tbitemsordem (CodBarra, Qtd, ValorUni, CodVenda, Monitorar, Descricao) "
                           "VALUES (?, ?, ?, ?, ?, 'ITEM')"));
        for (int i = 0; i < itemRows; ++i) {
            // Items go ten to an order: items 0 to 9 belong to order 1, items 10 to 19 to order 2.
            // That gives 100,000 orders whose Chave and Codigo both equal the order number, about
            // one in five of them OC.
            const int parent = i / 10 + 1;
            if (i % 10 == 0) {
                order.addBindValue(parent);
                order.addBindValue(parent);
                order.addBindValue(rng() % 5 == 0 ? QStringLiteral("OC") : QStringLiteral("PV"));
                order.exec();
            }
            // The first item of every order carries the hot code, so it appears in every tenth
            // row.
            item.addBindValue(i % 10 == 0 ? hotCode : code(int(rng() % productCount)));
            item.addBindValue(double(rng() % 3 + 1));
            item.addBindValue(double(rng() % 5000) / 100.0);
            item.addBindValue(parent);
            item.addBindValue(rng() % 8 == 0 ? QStringLiteral("N") : QStringLiteral("S"));
            item.exec();
        }
        tx.commit();
        // ANALYZE runs after the commit, so the planner has statistics on the filled tables for
        // the look-ups and joins both sides run.
        QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));
    }

    // The same work as bare statements: look the product up, its three stock sums, write the row,
    // sum the order and store its total.
    double addBare(double code)
    {
        // On calls 0, 20, 40 and so on, a new open PV order is inserted and its key kept, so the
        // bare order grows to 20 items as the screen's does.
        if (bareAdds++ % addsPerOrder == 0) {
            QSqlQuery o(db.sql());
            o.exec(QStringLiteral(
                "INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Desconto) VALUES (0, 'PV', 'EM ABERTO', 0)"));
            bareOrder = o.lastInsertId().toLongLong();
        }
        auto scalar = [&](const char* s, const QVariantList& binds) {
            QSqlQuery q(db.sql());
            q.prepare(QLatin1String(s));
            for (const QVariant& b : binds)
                q.addBindValue(b);
            q.exec();
            return q.next() ? q.value(0) : QVariant();
        };
        QSqlQuery p(db.sql());
        p.prepare(QStringLiteral(
            "SELECT Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda FROM tbProdutos WHERE Codigo = ?"));
        p.addBindValue(code);
        p.exec();
        // The product row is read by position below; the codes the benchmark passes all exist in
        // tbProdutos.
        p.next();
        double stock = scalar("SELECT SUM(Qtd) FROM tbReposicao WHERE Codigo = ?", { code }).toDouble();
        stock -= scalar("SELECT SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link WHERE i.CodBarra = ? AND "
                        "i.Monitorar = ? AND v.VenOs = ?",
            { code, QStringLiteral("S"), QStringLiteral("PV") })
                     .toDouble();
        stock -= scalar("SELECT SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda WHERE "
                        "i.CodBarra = ? AND i.Monitorar = ? AND o.OsOc = ?",
            { code, QStringLiteral("S"), QStringLiteral("PV") })
                     .toDouble();
        QSqlQuery w(db.sql());
        w.prepare(QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Descricao, Monitorar, ValorUni, Qtd) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"));
        // Bound in the insert's column order: the order key, Codigo, Descricao, MonitorarEstq as
        // Monitorar, Valor as ValorUni, and quantity 1.
        for (const QVariant& v : { QVariant(bareOrder), p.value(0), p.value(1), p.value(3), p.value(2), QVariant(1.0) })
            w.addBindValue(v);
        w.exec();
        // The whole order is summed again after each insert, with COALESCE turning a NULL quantity
        // or price into 0.
        const double sum = scalar(
            "SELECT SUM(COALESCE(Qtd, 0) * COALESCE(ValorUni, 0)) FROM tbitemsordem WHERE CodVenda = ?", { bareOrder })
                               .toDouble();
        QSqlQuery u(db.sql());
        u.prepare(QStringLiteral("UPDATE TOrdemServico SET VrTotal = ? WHERE Chave = ?"));
        u.addBindValue(sum);
        u.addBindValue(bareOrder);
        u.exec();
        // The result only gives DoNotOptimize something to hold.
        return stock + sum;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_AddItemByCode(benchmark::State& state)
{
    Fixture& f = fixture();
    NoQuestions prompt;
    Prompt::setInstance(&prompt);
    TFormOrdem screen(f.db);
    screen.show();
    QApplication::processEvents();
    // Argument 0: the product in every tenth item (100,000 rows to sum); 1: ordinary products.
    const QStringList codes = state.range(0) == 0
        ? QStringList { QStringLiteral("7891000000017") }
        : QStringList { QStringLiteral("7891000000123"), QStringLiteral("7891000099993") };
    double workTotal = 0, referenceTotal = 0;
    int adds = 0;
    for (auto _ : state) {
        // Every 20 adds, with the library's timer paused, the screen starts a new record and
        // clicks kind button 0, matching addBare's new order.
        if (adds % addsPerOrder == 0) {
            state.PauseTiming();
            screen.novoRegistro();
            screen.kindGroup()->button(0)->click();
            state.ResumeTiming();
        }
        // With argument 1, the adds alternate between the two ordinary codes.
        const QString& code = codes[adds % codes.size()];
        // The hand-kept clock covers typing the code, addByCode and the repaint.
        auto t0 = std::chrono::steady_clock::now();
        screen.codeBox()->setText(code);
        screen.addByCode();
        QApplication::processEvents(); // the grid and the total repaint as they would on screen
        workTotal += seconds(t0);
        // The bare run is paused for the library but timed by hand into referenceTotal.
        state.PauseTiming();
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.addBare(code.toDouble()));
        referenceTotal += seconds(t0);
        state.ResumeTiming();
        ++adds;
    }
    screen.hide();
    Prompt::setInstance(nullptr);
    const double n = double(state.iterations());
    state.counters["ms"] = workTotal / n * 1000;
    state.counters["bare_ms"] = referenceTotal / n * 1000;
    // vs_bare is the screen's time over the bare time; for example, 3 ms against 1.5 ms gives 2.
    state.counters["vs_bare"] = workTotal / referenceTotal;
}

} // namespace

// Arg(0) and Arg(1) each run 100 iterations and reach the benchmark as state.range(0).
BENCHMARK(BM_AddItemByCode)->Unit(benchmark::kMillisecond)->Iterations(100)->Arg(0)->Arg(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The million-row fill happens here, before the benchmark library starts, so no benchmark time
    // includes it.
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
