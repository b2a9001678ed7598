// The computed stock and the product picker on a large shop: the stock of one product whose code
// appears in 1,000,000 sale and service-order items, the stock of 20,000 products at once, and
// one keystroke of the picker's prefix filter over 100,000 products. Each is set against bare
// statements through Qt Sql in the same run (the keystroke against the cheapest one for what the
// picker shows: the first page of products beginning with the text); the query plans of the
// per-product sums are printed so that a sum which stopped using its index shows.
#include "../BenchSupport.h"
#include "data/Database.h"
#include "data/Table.h"
#include "registries/ProductPicker.h"
#include "registries/ProductStock.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

using bench::compare;

// Fills the picker's prefix search and the product list that allBare reads in full.
constexpr int productCount = 100'000;
// Half go to tbItems and half to tbitemsordem, one row of each per loop pass.
constexpr int itemRows = 1'000'000;
// Generated codes are 7891000000000 + i * 10 + 3, so they end in 3. This one ends in 7, so it
// matches no generated product, and product 0 takes it instead of its own.
constexpr double hotCode = 7891000000017.0; // the product in every tenth item
// Other movements draw their codes from the first this many products, so the other 80,000 have
// none and the grouped sums return about this many rows.
constexpr int stockedProducts = 20'000; // products that have entries and movements

// Builds the shop once in a temporary folder that goes with the fixture. The benchmarks only read
// it, so each run finds the same tables.
struct Fixture {
    QTemporaryDir dir;
    Database db;

    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        // A fixed seed gives the same descriptions, prices and codes on every run.
        std::mt19937 rng(11);
        static const char* words[] = { "CABO", "FONTE", "BATERIA", "TELA", "CARREGADOR", "PLACA", "CONECTOR",
            "PARAFUSO", "FONE", "CAPA", "PELICULA", "ADAPTADOR", "MEMORIA", "TECLADO", "MOUSE", "LAMPADA" };
        Transaction tx(db);
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                                 "VALUES (?, ?, ?, 'S', 'S')"));
        for (int i = 0; i < productCount; ++i) {
            q.addBindValue(i == 0 ? hotCode : 7891000000000.0 + i * 10 + 3);
            // Two of the sixteen words and a number below 10,000, e.g. CABO FONTE 42, so short
            // prefixes match many products.
            q.addBindValue(QStringLiteral("%1 %2 %3")
                               .arg(QLatin1String(words[rng() % 16]), QLatin1String(words[rng() % 16]))
                               .arg(rng() % 10000));
            q.addBindValue(double(rng() % 10000) / 100.0);
            q.exec();
        }
        // Row i goes to hotCode when i is divisible by 10. Otherwise the rng picks one of the
        // first 20,000 codes, so the rng is drawn only on those rows.
        auto code = [&](int i) { return i % 10 == 0 ? hotCode : 7891000000000.0 + double(rng() % stockedProducts) * 10 + 3; };
        QSqlQuery entry(db.sql());
        entry.prepare(QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"));
        // 60,000 finished entries, 6,000 of them on hotCode.
        for (int i = 0; i < 60'000; ++i) {
            entry.addBindValue(code(i));
            entry.addBindValue(double(rng() % 50 + 1));
            entry.exec();
        }
        // Half the items belong to counter sales, half to service orders; one sale or order per ten items.
        QSqlQuery sale(db.sql()), saleItem(db.sql()), order(db.sql()), orderItem(db.sql());
        sale.prepare(QStringLiteral("INSERT INTO tbVendas (Chave, CodVenda, VenOs, Finalizada) VALUES (?, ?, ?, 'S')"));
        saleItem.prepare(QStringLiteral("INSERT INTO tbItems (CodBarra, Qtd, Link, Monitorar) VALUES (?, ?, ?, ?)"));
        order.prepare(QStringLiteral("INSERT INTO TOrdemServico (Chave, Codigo, OsOc) VALUES (?, ?, ?)"));
        orderItem.prepare(QStringLiteral("INSERT INTO tbitemsordem (CodBarra, Qtd, CodVenda, Monitorar) VALUES (?, ?, ?, ?)"));
        // 500,000 passes of two inserts give the million items, 100,000 of them on hotCode.
        for (int i = 0; i < itemRows / 2; ++i) {
            // Items 0 to 9 belong to sale and order 1, and items 10 to 19 to sale and order 2. So
            // 50,000 of each are written, on the first item of every ten.
            const int parent = i / 10 + 1;
            if (i % 10 == 0) {
                sale.addBindValue(parent);
                sale.addBindValue(parent);
                // About one sale in twenty and one order in five are OC, and about one item in
                // eight has Monitorar N. The stock sums leave all of these out.
                sale.addBindValue(rng() % 20 == 0 ? QStringLiteral("OC") : QStringLiteral("PV"));
                sale.exec();
                order.addBindValue(parent);
                order.addBindValue(parent);
                order.addBindValue(rng() % 5 == 0 ? QStringLiteral("OC") : QStringLiteral("PV"));
                order.exec();
            }
            for (auto* item : { &saleItem, &orderItem }) {
                item->addBindValue(code(i));
                item->addBindValue(double(rng() % 3 + 1));
                item->addBindValue(parent);
                item->addBindValue(rng() % 8 == 0 ? QStringLiteral("N") : QStringLiteral("S"));
                item->exec();
            }
        }
        tx.commit();
        QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));
    }

    double oneBare(double code)
    {
        double total = 0;
        for (const char* s :
            { "SELECT SUM(Qtd) FROM tbReposicao WHERE Codigo = ?",
                "SELECT SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link WHERE i.CodBarra = ? AND "
                "i.Monitorar = 'S' AND v.VenOs = 'PV'",
                "SELECT SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda WHERE "
                "i.CodBarra = ? AND i.Monitorar = 'S' AND o.OsOc = 'PV'" }) {
            QSqlQuery q(db.sql());
            q.prepare(QLatin1String(s));
            q.addBindValue(code);
            q.exec();
            q.next();
            total += q.value(0).toDouble();
        }
        return total;
    }

    // Reads the product codes and the three grouped sums row by row, only counting them, as the
    // floor for stock::ofAll.
    size_t allBare()
    {
        size_t rows = 0;
        for (const char* s : { "SELECT Codigo FROM tbProdutos", "SELECT Codigo, SUM(Qtd) FROM tbReposicao GROUP BY Codigo",
                 "SELECT i.CodBarra, SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link WHERE "
                 "i.Monitorar = 'S' AND v.VenOs = 'PV' GROUP BY i.CodBarra",
                 "SELECT i.CodBarra, SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                 "WHERE i.Monitorar = 'S' AND o.OsOc = 'PV' GROUP BY i.CodBarra" }) {
            QSqlQuery q(db.sql());
            q.setForwardOnly(true);
            q.exec(QLatin1String(s));
            while (q.next())
                ++rows;
        }
        return rows;
    }

    // What a keystroke of the picker shows: the first page of the descriptions beginning with the
    // text (the first of them also in the boxes above the grid).
    size_t prefixBare(const QString& text)
    {
        // Prepared on the first call, with the page size in its text. Later keystrokes only rebind
        // and rerun it.
        if (!prefixReady) {
            prefixReady = true;
            prefix = QSqlQuery(db.sql());
            prefix.setForwardOnly(true);
            prefix.prepare(QStringLiteral("SELECT rowid, * FROM tbProdutos WHERE Descricao LIKE ? ESCAPE '\\' "
                                          "ORDER BY Descricao, rowid LIMIT %1")
                               .arg(TableModel::pageSize));
        }
        prefix.bindValue(0, text + u'%');
        prefix.exec();
        size_t n = 0;
        const int columns = prefix.record().count();
        while (prefix.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(prefix.value(c));
            ++n;
        }
        // Releasing the result lets the next keystroke rerun the statement.
        prefix.finish();
        return n;
    }
    QSqlQuery prefix;
    bool prefixReady = false;

    void printPlans()
    {
        for (const char* s :
            { "SELECT SUM(Qtd) FROM tbReposicao WHERE Codigo = ?",
                "SELECT SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link WHERE i.CodBarra = ? AND "
                "i.Monitorar = ? AND v.VenOs = ?",
                "SELECT SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda WHERE "
                "i.CodBarra = ? AND i.Monitorar = ? AND o.OsOc = ?",
                "SELECT rowid FROM tbProdutos WHERE Descricao LIKE ? ESCAPE '\\' ORDER BY Descricao, rowid" }) {
            QSqlQuery q(db.sql());
            q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(s));
            // Binds one value per question mark: the code first, then S. The S values only give
            // the planner the statement's shape.
            const int binds = int(QByteArray(s).count('?'));
            for (int i = 0; i < binds; ++i)
                q.addBindValue(i == 0 ? QVariant(hotCode) : QVariant(QStringLiteral("S")));
            q.exec();
            std::printf("plan: %s\n", s);
            while (q.next())
                std::printf("      %s\n", qPrintable(q.value(3).toString()));
        }
    }
};

// Built on the first call, which main makes before any benchmark, so the load is never timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// hotCode is the product with the most rows to sum.
void BM_StockOfOneProduct(benchmark::State& state)
{
    Fixture& f = fixture();
    compare(
        state, [&] { benchmark::DoNotOptimize(stock::of(f.db, hotCode)); }, [&] { benchmark::DoNotOptimize(f.oneBare(hotCode)); });
}

void BM_StockOfEveryProduct(benchmark::State& state)
{
    Fixture& f = fixture();
    compare(
        state, [&] { benchmark::DoNotOptimize(stock::ofAll(f.db)); }, [&] { benchmark::DoNotOptimize(f.allBare()); });
}

// The picker needs a caller with a code box. This one owns a line edit that nothing shows.
class NoCaller : public ProductPickerCaller {
public:
    QLineEdit* productCodeBox() override { return &box; }
    QLineEdit box;
};

void BM_PickerKeystroke(benchmark::State& state)
{
    Fixture& f = fixture();
    NoCaller caller;
    TFConsulta picker(f.db, caller, QStringLiteral("F3"));
    const QStringList typing = { "C", "CA", "CAB", "CABO", "CABO ", "CABO F", "CABO FO", "CABO FON" };
    int i = 0;
    // Only the bare side advances i, so both sides walk the same eight texts.
    compare(
        state,
        [&] {
            picker.descriptionBox()->setText(typing[i % typing.size()]);
            // setText does not emit textEdited, so the signal is sent by hand to run the picker's
            // filter as typing would.
            Q_EMIT picker.descriptionBox()->textEdited(picker.descriptionBox()->text());
            benchmark::DoNotOptimize(picker.products().rowId());
        },
        [&] { benchmark::DoNotOptimize(f.prefixBare(typing[i++ % typing.size()])); });
}

} // namespace

BENCHMARK(BM_StockOfOneProduct)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_StockOfEveryProduct)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char** argv)
{
    // Lets the widgets be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // This call also builds the fixture before any timing starts.
    fixture().printPlans();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
