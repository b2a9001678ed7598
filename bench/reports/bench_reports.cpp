// The reports over a year of a busy shop: 500,000 counter sales with 2,000,000 items, 100,000
// service orders with 300,000 items, 20,000 products and 50,000 bills. Each report's query for a
// month (the cash flow, the lists, the commissions) and the recompute of every product's stock are
// set against the same statements run bare through Qt Sql in the same run; the layout of a month's
// counter-sales report shows what opening its preview costs.
#include "../BenchSupport.h"
#include "data/Database.h"
#include "printing/Layout.h"
#include "registries/ProductStock.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportQueries.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

using bench::compare;
using reports::Period;

// Builds one temporary database holding a year of generated shop data, then times each report
// query, the stock recompute and a month's report layout against plain Qt Sql statements that read
// the same rows. The fixture is a function-local static, so the first benchmark to call fixture()
// pays for filling it, and every later benchmark reuses the same rows. Each benchmark passes
// bench::compare two lambdas: the application's call first, the bare statements second. The report
// benchmarks get their statement and binds through BENCHMARK_CAPTURE. The stock recompute writes
// Estoque in tbProdutos, so it shares that column with any report that reads it.
constexpr int productCount = 20'000;
constexpr int saleCount = 500'000;
constexpr int itemsPerSale = 4;
constexpr int orderCount = 100'000;
constexpr int itemsPerOrder = 3;
constexpr int billCount = 50'000;
const QDate yearStart(2024, 1, 1);
// June of the leap year 2024, inclusive at both ends, because every statement takes the two dates
// through BETWEEN.
const Period month { QDate(2024, 6, 1), QDate(2024, 6, 30) };

// Dates are stored as ISO text (yyyy-MM-dd), whose string order matches date order, so BETWEEN on
// two such strings selects a range of days.
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// dir is declared before db, so the directory exists when db opens in it, and db is destroyed
// before the directory goes.
struct Fixture {
    QTemporaryDir dir;
    Database db;

    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        // The fill is timed as a whole and printed once it commits.
        const auto t0 = std::chrono::steady_clock::now();
        // A fixed seed makes every run build the same rows, so timings from different runs read
        // the same data.
        std::mt19937 rng(11);
        // Product codes are doubles 7890000000000 + i, so product i, its replenishments and the
        // items that name it all carry the same code.
        auto code = [&](int i) { return 7890000000000.0 + i; };
        // All inserts share one transaction that is committed once at the end of the constructor.
        Transaction tx(db);
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Unidade, Valor, PrecoCusto, Marca, "
                                 "Categoria, MonitorarEstq) VALUES (?, ?, 'UN', ?, ?, 'MARCA', ?, ?)"));
        for (int i = 0; i < productCount; ++i) {
            q.addBindValue(code(i));
            q.addBindValue(QStringLiteral("PRODUTO %1").arg(i));
            q.addBindValue(double(rng() % 10000) / 100 + 1);
            q.addBindValue(double(rng() % 5000) / 100);
            q.addBindValue(QStringLiteral("CAT%1").arg(i % 40));
            // Every product whose index is divisible by 5 is not stock-monitored; the items below
            // apply the same rule through p % 5, so an item's Monitorar always matches its
            // product.
            q.addBindValue(i % 5 ? QStringLiteral("S") : QStringLiteral("N"));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Data) VALUES (?, ?, ?)"));
        // 40,000 replenishments, two per product (i % productCount), on random days 0 to 365 of
        // the leap year.
        for (int i = 0; i < productCount * 2; ++i) {
            q.addBindValue(code(i % productCount));
            q.addBindValue(double(rng() % 100 + 1));
            q.addBindValue(iso(yearStart.addDays(int(rng() % 366))));
            q.exec();
        }
        QSqlQuery item(db.sql());
        q.prepare(QStringLiteral("INSERT INTO tbVendas (DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, "
                                 "ForPagamento, VrVenda, VLDesconto, Finalizada, VenOs) "
                                 "VALUES (?, '10:00:00', ?, ?, 'CONSUMIDOR', ?, ?, 0, ?, 'PV')"));
        item.prepare(QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Descricao, Qtd, ValorUni, "
                                    "Monitorar) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        static const char* payments[] = { "DINHEIRO", "CARTAO", "PIX", "CHEQUE" };
        for (int s = 1; s <= saleCount; ++s) {
            // Sale dates rise evenly with s, on day s*366/500001 computed in 64 bits. Sale 1 falls
            // on day 0 and sale 500000 on day 365, about 1,366 sales a day.
            q.addBindValue(iso(yearStart.addDays(int(qint64(s) * 366 / (saleCount + 1)))));
            q.addBindValue(s);
            // Seller codes run from 1 to 12, the same codes the twelve employees get below.
            q.addBindValue(int(rng() % 12) + 1);
            q.addBindValue(QLatin1String(payments[rng() % 4]));
            q.addBindValue(double(rng() % 50000) / 100);
            // About one sale in 50 is unfinished ('N') and drops out of every statement that needs
            // Finalizada = 'S'.
            q.addBindValue(rng() % 50 ? QStringLiteral("S") : QStringLiteral("N"));
            q.exec();
            // The new sale's row key goes into each item's Link, which the statements join to
            // tbVendas.Chave; the sale number s also goes into CodVenda.
            const qint64 link = q.lastInsertId().toLongLong();
            for (int k = 0; k < itemsPerSale; ++k) {
                const int p = int(rng() % productCount);
                item.addBindValue(link);
                item.addBindValue(s);
                item.addBindValue(code(p));
                item.addBindValue(QStringLiteral("PRODUTO %1").arg(p));
                item.addBindValue(double(rng() % 3 + 1));
                item.addBindValue(double(rng() % 10000) / 100);
                item.addBindValue(p % 5 ? QStringLiteral("S") : QStringLiteral("N"));
                item.exec();
            }
        }
        q.prepare(QStringLiteral("INSERT INTO TOrdemServico (Data, DtOs, HrOs, Codigo, OsOc, Andamento, NomeCliente, "
                                 "ForPagamento, VrTotal, Desconto, CodVendedor, Tecnico) "
                                 "VALUES (?, ?, '11:00:00', ?, ?, ?, 'CLIENTE', ?, ?, 0, ?, ?)"));
        item.prepare(
            QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Descricao, Qtd, ValorUni, Monitorar) "
                           "VALUES (?, ?, ?, ?, ?, ?)"));
        for (int o = 1; o <= orderCount; ++o) {
            const QDate opened = yearStart.addDays(int(qint64(o) * 366 / (orderCount + 1)));
            // About three orders in four are finished.
            const bool finished = rng() % 4 != 0;
            q.addBindValue(iso(opened));
            // Only finished orders can get a DtOs, and four in five of them do, 0 to 9 days after
            // opening; the rest keep NULL, which no DtOs range matches. Because of &&, rng() is
            // drawn here only for finished orders.
            q.addBindValue(finished && rng() % 5 ? QVariant(iso(opened.addDays(int(rng() % 10)))) : QVariant());
            q.addBindValue(o);
            // Nine orders in ten are PV, the kind every order statement filters on.
            q.addBindValue(rng() % 10 ? QStringLiteral("PV") : QStringLiteral("OC"));
            q.addBindValue(finished ? QStringLiteral("FINALIZADO") : QStringLiteral("EM ABERTO"));
            q.addBindValue(QLatin1String(payments[rng() % 4]));
            q.addBindValue(double(rng() % 80000) / 100);
            q.addBindValue(int(rng() % 12) + 1);
            // The names TECNICO 0 to TECNICO 5 match the six technician employees, whom the
            // commission statement joins by name.
            q.addBindValue(QStringLiteral("TECNICO %1").arg(rng() % 6));
            q.exec();
            // The order's row key becomes each item's CodVenda, which the statements join to
            // TOrdemServico.Chave.
            const qint64 key = q.lastInsertId().toLongLong();
            for (int k = 0; k < itemsPerOrder; ++k) {
                const int p = int(rng() % productCount);
                item.addBindValue(key);
                item.addBindValue(code(p));
                item.addBindValue(QStringLiteral("PRODUTO %1").arg(p));
                item.addBindValue(double(rng() % 3 + 1));
                item.addBindValue(double(rng() % 10000) / 100);
                item.addBindValue(p % 5 ? QStringLiteral("S") : QStringLiteral("N"));
                item.exec();
            }
        }
        q.prepare(QStringLiteral("INSERT INTO tbFunciocario (Codigo, Nome, Comissao, Comissionario, Funcao) "
                                 "VALUES (?, ?, 5, 'S', ?)"));
        // Employees 1 to 6 are technicians named TECNICO 0 to 5, with Funcao 'TÉCNICO'; 7 to 12
        // are attendants. All have commission 5, and codes 1 to 12 cover every CodVendedor drawn
        // above.
        for (int e = 1; e <= 12; ++e) {
            q.addBindValue(e);
            q.addBindValue(e <= 6 ? QStringLiteral("TECNICO %1").arg(e - 1) : QStringLiteral("VENDEDOR %1").arg(e));
            q.addBindValue(e <= 6 ? QStringLiteral("TÉCNICO") : QStringLiteral("ATENDENTE"));
            q.exec();
        }
        // Receivables and payables get billCount/2 = 25,000 bills each.
        for (const char* table : { "tbreceber", "tbpagar" }) {
            q.prepare(QStringLiteral("INSERT INTO %1 (Fantasia, DataVencimento, DataPagamento, Valordocumento) "
                                     "VALUES (?, ?, ?, ?)")
                          .arg(QLatin1String(table)));
            for (int b = 0; b < billCount / 2; ++b) {
                const QDate due = yearStart.addDays(int(rng() % 366));
                q.addBindValue(QStringLiteral("CONTA %1").arg(b));
                q.addBindValue(iso(due));
                // One bill in four stays unpaid; its NULL DataPagamento never falls in a cash-flow
                // month.
                q.addBindValue(rng() % 4 ? QVariant(iso(due.addDays(int(rng() % 20)))) : QVariant());
                q.addBindValue(double(rng() % 100000) / 100);
                q.exec();
            }
        }
        tx.commit();
        std::printf("database of a busy year made in %.1f s\n", bench::seconds(t0));
    }

    // A bare statement with the month's bounds and extra values, every row read.
    int bare(const QString& statement, QVariantList binds)
    {
        QSqlQuery q(db.sql());
        // Forward-only lets the driver drop rows already passed.
        q.setForwardOnly(true);
        q.prepare(statement);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        q.exec();
        int rows = 0;
        // Every column of each row is fetched and kept from being optimized away, so the bare side
        // pays for reading values and not only for stepping through rows.
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        return rows;
    }
};

Fixture& fixture()
{
    // Built on the first call only; every benchmark after that shares this database.
    static Fixture f;
    return f;
}

// The two bounds as ISO strings, from first, for one BETWEEN.
QVariantList monthBounds() { return { iso(month.from), iso(month.to) }; }

void BM_CashFlowOfAMonth(benchmark::State& state)
{
    Fixture& f = fixture();
    // The bare side runs four reads for the month: paid receivables, paid payables, daily totals
    // of finished PV orders by DtOs, and daily totals of finished PV counter sales by DtVenda.
    compare(
        state, [&] { benchmark::DoNotOptimize(reports::cashFlow(f.db, month).totalIn()); },
        [&] {
            f.bare(QStringLiteral("SELECT Fantasia, DataPagamento, Valordocumento FROM tbreceber "
                                  "WHERE DataPagamento BETWEEN ? AND ? ORDER BY DataPagamento, Chave"),
                monthBounds());
            f.bare(QStringLiteral("SELECT Fantasia, DataPagamento, Valordocumento FROM tbpagar "
                                  "WHERE DataPagamento BETWEEN ? AND ? ORDER BY DataPagamento, Chave"),
                monthBounds());
            f.bare(QStringLiteral("SELECT DtOs, SUM(VrTotal) FROM TOrdemServico WHERE DtOs BETWEEN ? AND ? "
                                  "AND OsOc = 'PV' AND Andamento = 'FINALIZADO' GROUP BY DtOs"),
                monthBounds());
            f.bare(QStringLiteral("SELECT DtVenda, SUM(VrVenda) FROM tbVendas WHERE DtVenda BETWEEN ? AND ? "
                                  "AND VenOs = 'PV' AND Finalizada = 'S' GROUP BY DtVenda"),
                monthBounds());
        });
}

// A report's query against its own statement run bare.
void BM_Report(
    benchmark::State& state, std::function<sql::Result(Database&)> query, QString statement, QVariantList binds)
{
    Fixture& f = fixture();
    int rows = 0;
    // rows keeps the size of the last result the application query returned and is reported as the
    // rows counter.
    compare(
        state, [&] { rows = query(f.db).size(); }, [&] { f.bare(statement, binds); });
    state.counters["rows"] = rows;
}

void BM_StockRecompute(benchmark::State& state)
{
    Fixture& f = fixture();
    compare(
        state, [&] { benchmark::DoNotOptimize(reports::recomputeStock(f.db)); },
        [&] {
            // The same sums and writes, by hand.
            QHash<qint64, double> stock;
            // add folds each row (code, summed quantity) into stock under the key stock::codeKey
            // makes, multiplied by sign. For example, a product with 60 replenished, 7 monitored
            // units sold in PV sales and 5 in PV orders ends at 60 − 7 − 5 = 48.
            auto add = [&](const QString& statement, double sign) {
                QSqlQuery q(f.db.sql());
                q.setForwardOnly(true);
                q.exec(statement);
                while (q.next())
                    stock[stock::codeKey(q.value(0).toDouble())] += sign * q.value(1).toDouble();
            };
            add(QStringLiteral("SELECT Codigo, SUM(Qtd) FROM tbReposicao GROUP BY Codigo"), 1);
            add(QStringLiteral("SELECT i.CodBarra, SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link "
                               "WHERE i.Monitorar = 'S' AND v.VenOs = 'PV' GROUP BY i.CodBarra"),
                -1);
            add(QStringLiteral("SELECT i.CodBarra, SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o "
                               "ON o.Chave = i.CodVenda WHERE i.Monitorar = 'S' AND o.OsOc = 'PV' GROUP BY i.CodBarra"),
                -1);
            // The writes share one transaction, so about 20,000 updates commit once.
            Transaction tx(f.db);
            QSqlQuery u(f.db.sql());
            u.prepare(QStringLiteral("UPDATE tbProdutos SET Estoque = ? WHERE Codigo = ?"));
            QSqlQuery codes(f.db.sql());
            codes.setForwardOnly(true);
            // Every distinct product code is written, including codes with no movement, which
            // stock.value turns into 0.
            codes.exec(QStringLiteral("SELECT DISTINCT Codigo FROM tbProdutos ORDER BY Codigo"));
            while (codes.next()) {
                const double c = codes.value(0).toDouble();
                u.bindValue(0, stock.value(stock::codeKey(c)));
                u.bindValue(1, c);
                u.exec();
            }
            tx.commit();
        });
}

void BM_MonthSalesReportLayout(benchmark::State& state)
{
    Fixture& f = fixture();
    // The month's rows and report are built once, outside both lambdas, so the first lambda times
    // only the layout and the second reruns the query as the scale it is set against.
    const sql::Result rows = reports::counterSales(f.db, month);
    const printing::Report report = reports::counterSalesReport(rows, month);
    int pages = 0;
    compare(
        state, [&] { pages = int(printing::layoutReport(report).document.pages.size()); },
        [&] { benchmark::DoNotOptimize(reports::counterSales(f.db, month).size()); });
    // Page count from the last layout, and the number of rows the report was laid out from.
    state.counters["pages"] = pages;
    state.counters["rows"] = rows.size();
}

// m is defined above the registrations because BENCHMARK_CAPTURE evaluates its arguments during
// static initialization, which follows the order of definition within this file.
const QVariantList m = monthBounds();

} // namespace

// Iteration counts are fixed instead of left to the library, and times are shown in milliseconds.
BENCHMARK(BM_CashFlowOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(
    BM_Report, price_list, [](Database& db) { return reports::priceList(db); },
    QStringLiteral("SELECT Codigo, Descricao, Unidade, Valor FROM tbProdutos ORDER BY Descricao, Codigo"),
    QVariantList {})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(
    BM_Report, out_of_stock, [](Database& db) { return reports::outOfStock(db); },
    QStringLiteral("SELECT Codigo, Descricao, Estoque FROM tbProdutos WHERE MonitorarEstq = 'S' "
                   "AND COALESCE(Estoque, 0) <= 0 ORDER BY Codigo"),
    QVariantList {})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(
    BM_Report, counter_sales, [](Database& db) { return reports::counterSales(db, month); },
    QStringLiteral(
        "SELECT DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, VLDesconto, SUM(VrVenda) "
        "FROM tbVendas WHERE DtVenda BETWEEN ? AND ? AND VenOs = 'PV' AND Finalizada = 'S' GROUP BY "
        "DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, VLDesconto "
        "ORDER BY DtVenda DESC, CodVenda DESC"),
    m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(
    BM_Report, sale_entries, [](Database& db) { return reports::saleEntries(db, month); },
    QStringLiteral("SELECT DtVenda, ForPagamento, SUM(VrVenda) FROM tbVendas WHERE DtVenda BETWEEN ? AND ? AND "
                   "VenOs = 'PV' AND Finalizada = 'S' GROUP BY DtVenda, ForPagamento ORDER BY DtVenda, ForPagamento"),
    m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(
    BM_Report, order_entries, [](Database& db) { return reports::orderEntries(db, month); },
    QStringLiteral("SELECT Data, HrOs, Codigo, CodVendedor, NomeCliente, ForPagamento, Desconto, SUM(VrTotal) FROM "
                   "TOrdemServico WHERE Andamento = 'FINALIZADO' AND OsOc = 'PV' AND DtOs BETWEEN ? AND ? GROUP BY "
                   "Chave, Data, HrOs, Codigo, CodVendedor, NomeCliente, ForPagamento, Desconto "
                   "ORDER BY Data DESC, Codigo DESC"),
    m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(
    BM_Report, order_receipts,
    [](Database& db) { return reports::orderReceipts(db, month, QStringLiteral("FINALIZADO")); },
    QStringLiteral("SELECT ForPagamento, COUNT(*), SUM(VrTotal) FROM TOrdemServico WHERE Andamento = 'FINALIZADO' "
                   "AND OsOc = 'PV' AND DtOs BETWEEN ? AND ? GROUP BY Andamento, ForPagamento "
                   "ORDER BY COUNT(*) DESC, ForPagamento"),
    m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The bare statement groups by item description, so all items sharing a description count as one
// line.
BENCHMARK_CAPTURE(
    BM_Report, best_sellers, [](Database& db) { return reports::bestSellers(db, month); },
    QStringLiteral("SELECT MAX(i.CodBarra), i.Descricao, SUM(i.Qtd), SUM(i.Qtd * i.ValorUni) FROM tbitemsordem i "
                   "JOIN TOrdemServico o ON o.Chave = i.CodVenda WHERE o.OsOc = 'PV' AND o.DtOs BETWEEN ? AND ? "
                   "GROUP BY i.Descricao ORDER BY SUM(i.Qtd) DESC, i.Descricao"),
    m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(
    BM_Report, profit, [](Database& db) { return reports::profit(db, month); },
    QStringLiteral("SELECT MAX(i.CodBarra), i.Descricao, SUM(i.Qtd), p.Valor, p.PrecoCusto, SUM(p.PrecoCusto * i.Qtd), "
                   "SUM(i.ValorUni * i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                   "JOIN tbProdutos p ON p.Codigo = i.CodBarra WHERE o.OsOc = 'PV' AND o.Data BETWEEN ? AND ? "
                   "GROUP BY i.Descricao, p.PrecoCusto, p.Valor ORDER BY i.Descricao, p.PrecoCusto, p.Valor"),
    m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The join by name together with Funcao = 'TÉCNICO' keeps only the six technicians, and Monitorar
// = 'N' counts only items of products without stock monitoring.
BENCHMARK_CAPTURE(
    BM_Report, technicians, [](Database& db) { return reports::technicianCommission(db, month); },
    QStringLiteral(
        "SELECT f.Codigo, f.Nome, SUM(i.Qtd * i.ValorUni), f.Comissao FROM tbitemsordem i JOIN TOrdemServico "
        "o ON o.Chave = i.CodVenda JOIN tbFunciocario f ON f.Nome = o.Tecnico WHERE f.Funcao = 'TÉCNICO' "
        "AND i.Monitorar = 'N' AND o.OsOc = 'PV' AND o.Data BETWEEN ? AND ? "
        "GROUP BY f.Chave, f.Codigo, f.Nome, f.Comissao ORDER BY f.Nome, f.Codigo"),
    m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The lambda wraps one total in a one-row Result, so the rows counter reads 1. The bare statement
// returns both sums for seller 3 in one row, and m + m supplies four binds: the month for each
// subquery's BETWEEN.
BENCHMARK_CAPTURE(
    BM_Report, seller_products,
    [](Database& db) {
        sql::Result r;
        r.rows << QVariantList { reports::sellerCommission(db, 3, month, reports::CommissionKind::Products).total() };
        return r;
    },
    QStringLiteral("SELECT (SELECT SUM(i.Qtd * i.ValorUni) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link WHERE "
                   "v.CodVendedor = 3 AND v.VenOs = 'PV' AND v.DtVenda BETWEEN ? AND ? AND i.Monitorar = 'S'), "
                   "(SELECT SUM(i.Qtd * i.ValorUni) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                   "WHERE o.CodVendedor = 3 AND o.OsOc = 'PV' AND o.Data BETWEEN ? AND ? AND i.Monitorar = 'S')"),
    m + m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_StockRecompute)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MonthSalesReportLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start without a display; it has to be set before
    // QApplication is constructed, since the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
