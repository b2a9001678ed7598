// A barcode read at the counter on a large shop: the product look-up, the stock over 1,000,000
// sale items, the item written and the sale totalled, as the counter screen does it on Enter. Set
// against the same statements run bare through Qt Sql in the same run; each reports the median and
// the 99th percentile of single reads, and the run ends with their ratio.
#include "counter/CounterScreen.h"
#include "data/Database.h"
#include "platform/Prompt.h"
#include "widgets/TRealEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Builds a throw-away shop database, then times one barcode read two ways on the same data:
// through the counter form's lerProduto, and as a bare sequence of Qt Sql statements. Fixture
// seeds the data once in main before any benchmark runs, and both benchmarks use it through the
// global pointer. Each timed read appends its milliseconds to screenMs or bareMs. These vectors
// outlive the benchmarks, so main can divide the counter's median and 99th percentile by the bare
// ones after the run.
constexpr int itemRows = 1'000'000;
constexpr int productCount = 1000;
constexpr double hotCode = 7891000000017.0; // in every tenth item
// After this many reads the open sale is closed and a new one started, outside the timed part;
// 1000 iterations give ten sales per benchmark.
constexpr int readsPerSale = 100;

// Messages (the "finalized" one between sales) go by; a question would mean the read was refused.
class QuietPrompt final : public Prompt {
public:
    // The counter shows this message when finalizar closes a sale; any other message aborts the
    // run.
    void message(const QString& text, const QString&, PromptIcon) override
    {
        if (text != QStringLiteral("Venda Finalizada com Sucesso!"))
            qFatal("unexpected message: %s", qPrintable(text));
    }
    // No question is expected at all, so any call ends the process.
    PromptAnswer ask(const QString& text, const QString&, PromptIcon, bool) override
    {
        qFatal("unexpected question: %s", qPrintable(text));
    }
    // Every remaining dialog is declined: false, no input, or an empty path.
    bool okCancel(const QString&, const QString&, PromptIcon) override { return false; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

struct Fixture {
    QTemporaryDir dir;
    Database db;

    // All rows go in under one transaction and are committed at the end; ANALYZE then gathers
    // statistics over the full tables.
    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        std::mt19937 rng(7);
        Transaction tx(db);
        QSqlQuery product(db.sql()), entry(db.sql()), sale(db.sql()), item(db.sql());
        product.prepare(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                                       "VALUES (?, ?, ?, 'S', 'N')"));
        entry.prepare(QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"));
        // Product 0 gets hotCode; every other product gets 7891000000000 + i * 10 + 3, so product
        // 1 has 7891000000013, and no code repeats.
        auto code = [](int i) { return i == 0 ? hotCode : 7891000000000.0 + i * 10 + 3; };
        for (int i = 0; i < productCount; ++i) {
            product.addBindValue(code(i));
            product.addBindValue(QStringLiteral("PRODUTO %1").arg(i));
            product.addBindValue(double(rng() % 10000) / 100.0);
            product.exec();
            // Each product is restocked with ten million units, so the stock sums stay positive
            // whatever the runs sell.
            entry.addBindValue(code(i));
            entry.addBindValue(10'000'000.0);
            entry.exec();
        }
        sale.prepare(QStringLiteral(
            "INSERT INTO tbVendas (Chave, CodVenda, VenOs, Finalizada, VLDesconto) VALUES (?, ?, 'PV', 'S', 0)"));
        item.prepare(QStringLiteral(
            "INSERT INTO tbItems (CodBarra, Qtd, Link, CodVenda, ValorUni, Monitorar) VALUES (?, ?, ?, ?, 1, 'S')"));
        // Items come in groups of ten per sale, with Chave and CodVenda both set to i / 10 + 1:
        // items 0 to 9 belong to sale 1 and items 10 to 19 to sale 2. The first item of each group
        // is the hot product.
        for (int i = 0; i < itemRows; ++i) {
            const int parent = i / 10 + 1;
            if (i % 10 == 0) {
                sale.addBindValue(parent);
                sale.addBindValue(parent);
                sale.exec();
            }
            item.addBindValue(i % 10 == 0 ? hotCode : code(int(rng() % productCount)));
            // The quantity is 1, 2 or 3.
            item.addBindValue(double(rng() % 3 + 1));
            item.addBindValue(parent);
            item.addBindValue(parent);
            item.exec();
        }
        tx.commit();
        QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));
    }
};

Fixture* fixture = nullptr;
std::vector<double> screenMs, bareMs;

// Sorts a copy and takes the element at floor(p * size), capped at the last one. With 1000
// samples, p 0.5 picks index 500 and p 0.99 picks index 990. An empty vector gives 0.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void report(benchmark::State& state, const std::vector<double>& ms)
{
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}

// The counter itself: the code typed and Enter, through the screen's read.
void BM_CounterRead(benchmark::State& state)
{
    QuietPrompt prompt;
    // The prompt is a local, so the instance is cleared again before this function returns.
    Prompt::setInstance(&prompt);
    TFormFrenteCaixa form(fixture->db, QStringLiteral("CAIXA"), QStringLiteral("S"));
    form.show();
    // Only lerProduto sits between the two clock readings. Typing the code and the sale changes
    // every hundred reads fall outside the measured time.
    form.confirmarPainel();
    int reads = 0;
    for (auto _ : state) {
        form.codeBox()->setText(QStringLiteral("7891000000017"));
        const auto start = std::chrono::steady_clock::now();
        form.lerProduto();
        screenMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (++reads % readsPerSale == 0) {
            state.PauseTiming();
            // A received amount of 1000 is entered before finalizar closes the sale.
            form.receivedBox()->setText(QStringLiteral("1000"));
            form.finalizar();
            form.novaVenda();
            form.confirmarPainel();
            state.ResumeTiming();
        }
    }
    form.hide();
    Prompt::setInstance(nullptr);
    report(state, screenMs);
}

// The same work as bare statements: look-up, the three stock sums, the item, the sum, the sale.
void BM_BareStatements(benchmark::State& state)
{
    QSqlDatabase sqlDb = fixture->db.sql();
    // The bare path needs an open sale (Finalizada 'N'). Its key is read back as the largest
    // Chave, because it is the row just inserted.
    QSqlQuery(sqlDb).exec(
        QStringLiteral("INSERT INTO tbVendas (CodVenda, VenOs, Finalizada, VLDesconto) VALUES (999999, 'PV', 'N', 0)"));
    QSqlQuery last(sqlDb);
    last.exec(QStringLiteral("SELECT MAX(Chave) FROM tbVendas"));
    last.next();
    qlonglong saleKey = last.value(0).toLongLong();
    int reads = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Preparing each statement is inside the timed span, on every iteration.
        QSqlQuery q(sqlDb);
        q.prepare(QStringLiteral(
            "SELECT Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda FROM tbProdutos WHERE Codigo = ?"));
        q.addBindValue(hotCode);
        q.exec();
        q.next();
        const double price = q.value(2).toDouble();
        double stock = 0;
        // Three sums are taken for the product: restocked units, units in items of 'PV' sales, and
        // units in service-order items. These are the same three stock queries the header names.
        // They are added together and kept from being optimised away, but nothing checks the
        // total.
        for (const char* s : { "SELECT SUM(Qtd) FROM tbReposicao WHERE Codigo = ?",
                 "SELECT SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link WHERE i.CodBarra = ? AND "
                 "i.Monitorar = 'S' AND v.VenOs = 'PV'",
                 "SELECT SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda WHERE "
                 "i.CodBarra = ? AND i.Monitorar = 'S' AND o.OsOc = 'PV'" }) {
            QSqlQuery s1(sqlDb);
            s1.prepare(QLatin1String(s));
            s1.addBindValue(hotCode);
            s1.exec();
            s1.next();
            stock += s1.value(0).toDouble();
        }
        benchmark::DoNotOptimize(stock);
        // The item insert, the sale total and the sale update are committed together, so each read
        // pays for one commit.
        sqlDb.transaction();
        QSqlQuery ins(sqlDb);
        ins.prepare(
            QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Descricao, ValorUni, Qtd, Monitorar) "
                           "VALUES (?, 999999, ?, 'PRODUTO 0', ?, 1, 'S')"));
        ins.addBindValue(saleKey);
        ins.addBindValue(hotCode);
        ins.addBindValue(price);
        ins.exec();
        QSqlQuery sum(sqlDb);
        sum.prepare(QStringLiteral("SELECT SUM(Qtd * ValorUni) FROM tbItems WHERE Link = ?"));
        sum.addBindValue(saleKey);
        sum.exec();
        sum.next();
        QSqlQuery upd(sqlDb);
        upd.prepare(QStringLiteral("UPDATE tbVendas SET VrVenda = ? WHERE Chave = ?"));
        upd.addBindValue(sum.value(0).toDouble());
        upd.addBindValue(saleKey);
        upd.exec();
        sqlDb.commit();
        bareMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (++reads % readsPerSale == 0) {
            // A new sale every hundred reads, as the counter does.
            state.PauseTiming();
            QSqlQuery(sqlDb).exec(QStringLiteral(
                "INSERT INTO tbVendas (CodVenda, VenOs, Finalizada, VLDesconto) VALUES (999999, 'PV', 'N', 0)"));
            QSqlQuery again(sqlDb);
            again.exec(QStringLiteral("SELECT MAX(Chave) FROM tbVendas"));
            again.next();
            saleKey = again.value(0).toLongLong();
            state.ResumeTiming();
        }
    }
    report(state, bareMs);
}

// Registered in this order, the bare statements run before the counter read. Both add items to
// tbItems.
BENCHMARK(BM_BareStatements)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CounterRead)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept; otherwise the Qt widgets use the offscreen
    // platform.
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    // The fixture is built and timed before benchmark::Initialize, so its minutes of setup never
    // enter either benchmark.
    Fixture f;
    fixture = &f;
    std::printf("fixture: %d sale items in %.1f s\n", itemRows,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A ratio above 1 means the counter read was slower than the bare statements at that
    // percentile.
    const double p50 = percentile(screenMs, 0.5) / percentile(bareMs, 0.5);
    const double p99 = percentile(screenMs, 0.99) / percentile(bareMs, 0.99);
    std::printf("counter read / bare statements: median %.2fx, 99th percentile %.2fx\n", p50, p99);
    benchmark::Shutdown();
    return 0;
}
