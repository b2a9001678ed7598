// Bringing a shop over from the earlier edition: its whole data folder (Paradox tables and memo
// files) for one year and for five years of a busy shop, into a new database. The import is set
// against the plainest copy that gives the same tables: every record read with the same reader and
// inserted as it is, keys and all, one prepared statement of one row per table through Qt Sql, the
// passwords hashed and the stock summed, in one transaction.
#include "../../tests/registries/ParadoxFixture.h"
#include "../BenchSupport.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Schema.h"
#include "registries/ParadoxTable.h"
#include "registries/ShopImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

using paradox_fixture::fieldsOf;
using paradox_fixture::Record;

// A year of the shop.
constexpr int clientsPerYear = 2'000;
// Products stay at 3,000 whatever the years. The other counts are per year, and makeShop
// multiplies them by the years.
constexpr int productCount = 3'000;
constexpr int entriesPerYear = 4'000;
constexpr int salesPerYear = 10'000;
// Sale items are written three per sale and order items two per order, so one year gives 30,000
// and 6,000.
constexpr int itemsPerSale = 3;
constexpr int ordersPerYear = 3'000;
constexpr int itemsPerOrder = 2;
// Split evenly between receivables and payables, 2,000 each for one year.
constexpr int billsPerYear = 4'000;

// Writes one earlier-edition table under the file name and fields the schema gives it. Any failure
// ends the run.
void write(const QString& folder, const QString& table, const QList<Record>& records)
{
    QString error;
    if (!paradox_fixture::write(folder + u'/' + schema::table(table)->fileName, fieldsOf(table), records, &error))
        qFatal("%s: %s", qPrintable(table), qPrintable(error));
}

// The earlier edition's folder of a shop that worked for some years.
QString makeShop(const QString& folder, int years)
{
    QDir().mkpath(folder);
    // A fixed seed writes the same folder each time for the same years.
    std::mt19937 rng(7);
    const QDate start(2019, 1, 1);
    const int days = years * 365;
    // Spreads record i of n evenly over the days from the start. With one year, record 1,000 of
    // 2,000 falls 182 days in. The product is taken in 64 bits.
    auto day = [&](int i, int n) { return start.addDays(int(qint64(i) * days / n)); };
    auto code = [](int p) { return 7890000000000.0 + p; };
    QList<Record> rows;

    // Two users with plain passwords. The bare copy hashes them as it inserts.
    rows = { { { "ID", 1 }, { "LOGIN", "QZW" }, { "NOME", "ADMINISTRADOR" }, { "SENHA", "antiga" }, { "STATUS", "S" },
                 { "ADMIN", "S" } },
        { { "ID", 2 }, { "LOGIN", "CAIXA" }, { "NOME", "CAIXA" }, { "SENHA", "caixa" }, { "STATUS", "S" },
            { "ADMIN", "V" } } };
    write(folder, QStringLiteral("USUARIOS"), rows);
    write(folder, QStringLiteral("empresa"), { { { "Chave", 1 }, { "Empresa", "LOJA DE TESTE" } } });

    rows.clear();
    // One client in four (c divisible by 4) has a note, and the others store none.
    for (int c = 1; c <= clientsPerYear * years; ++c)
        rows.append({ { "Chave", c }, { "Data", day(c, clientsPerYear * years) }, { "Codigo", c },
            { "Nome", QStringLiteral("CLIENTE NÚMERO %1").arg(c) }, { "Fone", "(81)3333-4444" },
            { "Endereco", QStringLiteral("RUA %1, %2").arg(c % 300).arg(c) }, { "Cidade", "RECIFE" }, { "UF", "PE" },
            { "Obs", c % 4 ? QVariant() : QVariant(QStringLiteral("Cliente antigo, prefere ser chamado à tarde.")) },
            { "MODELO", "A" } });
    write(folder, QStringLiteral("tbCliente"), rows);

    rows.clear();
    // One product in five (p divisible by 5) has stock monitoring off. The items below copy that
    // flag into Monitorar.
    for (int p = 0; p < productCount; ++p)
        rows.append({ { "Codigo", code(p) }, { "Descricao", QStringLiteral("PRODUTO %1").arg(p) },
            { "Valor", double(rng() % 10000) / 100 + 1 }, { "Unidade", "UN" },
            { "MonitorarEstq", p % 5 ? "S" : "N" } });
    write(folder, QStringLiteral("tbProdutos"), rows);

    rows.clear();
    for (int e = 1; e <= entriesPerYear * years; ++e)
        rows.append(
            { { "Chave", e }, { "Data", day(e, entriesPerYear * years) }, { "Codigo", code(int(rng() % productCount)) },
                { "Qtd", double(rng() % 50 + 1) }, { "PrecoCompra", double(rng() % 5000) / 100 } });
    write(folder, QStringLiteral("tbReposicao"), rows);

    QList<Record> items;
    rows.clear();
    const int sales = salesPerYear * years;
    for (int s = 1; s <= sales; ++s) {
        // Sale keys start at 101, and the items' Link carries that key while CodVenda holds the
        // plain number. So sale 1 has Chave 101 and items with Link 101.
        rows.append({ { "Chave", s + 100 }, { "DtVenda", day(s, sales) }, { "CodVenda", double(s) },
            { "NomeCliente", "CONSUMIDOR" }, { "ForPagamento", "DINHEIRO" }, { "VrVenda", double(rng() % 50000) / 100 },
            { "Finalizada", "S" }, { "VenOs", "PV" }, { "HrVenda", QTime(10, 0) } });
        for (int k = 0; k < itemsPerSale; ++k) {
            const int p = int(rng() % productCount);
            // Item keys run on from 1 across all sales, taken from the list's size before the
            // append.
            items.append({ { "Chave", qlonglong(items.size() + 1) }, { "CodBarra", code(p) }, { "CodVenda", double(s) },
                { "Qtd", double(rng() % 3 + 1) }, { "Link", s + 100 }, { "ValorUni", double(rng() % 10000) / 100 },
                { "Descricao", QStringLiteral("PRODUTO %1").arg(p) }, { "Monitorar", p % 5 ? "S" : "N" } });
        }
    }
    write(folder, QStringLiteral("tbVendas"), rows);
    write(folder, QStringLiteral("tbItems"), items);

    items.clear();
    rows.clear();
    const int orders = ordersPerYear * years;
    for (int o = 1; o <= orders; ++o) {
        // Order keys start at 51, and each order item's CodVenda holds that key, which is the
        // column the stock sums join on.
        rows.append({ { "Chave", o + 50 }, { "Data", day(o, orders) }, { "Codigo", double(o) }, { "OsOc", "PV" },
            { "Andamento", "FINALIZADO" }, { "NomeCliente", QStringLiteral("CLIENTE NÚMERO %1").arg(o) },
            { "Equopamento", "CELULAR" }, { "DefeitoReclama", "NÃO LIGA" }, { "VrTotal", double(rng() % 80000) / 100 },
            { "DtOs", day(o, orders) }, { "ForPagamento", "DINHEIRO" } });
        for (int k = 0; k < itemsPerOrder; ++k) {
            const int p = int(rng() % productCount);
            items.append({ { "Chave", qlonglong(items.size() + 1) }, { "Qtd", 1.0 }, { "ValorUni", 50.0 },
                { "CodVenda", double(o + 50) }, { "CodBarra", code(p) },
                { "Descricao", QStringLiteral("PEÇA %1").arg(p) }, { "Monitorar", p % 5 ? "S" : "N" } });
        }
    }
    write(folder, QStringLiteral("TOrdemServico"), rows);
    write(folder, QStringLiteral("tbitemsordem"), items);

    // Receivables and payables are built alike, each with half the bills: 2,000 each for one year,
    // 10,000 for five.
    for (const char* table : { "tbreceber", "tbpagar" }) {
        rows.clear();
        const int bills = billsPerYear * years / 2;
        for (int b = 1; b <= bills; ++b) {
            const QDate due = day(b, bills);
            // Every fourth bill (b divisible by 4) is left unpaid, with no payment date.
            rows.append({ { "Chave", b }, { "Codigo", double(b) }, { "Fantasia", QStringLiteral("CONTA %1").arg(b) },
                { "DataVencimento", due }, { "DataPagamento", b % 4 ? QVariant(due) : QVariant() },
                { "Valordocumento", double(rng() % 100000) / 100 } });
        }
        write(folder, QLatin1String(table), rows);
    }
    return folder;
}

// Holds the generated earlier folders and the new databases in one temporary folder that goes with
// the fixture.
struct Fixture {
    QTemporaryDir dir;
    std::map<int, QString> shops; // by years

    // Writes the folder for a given number of years on the first request and reuses it after that,
    // printing how long the writing took.
    const QString& shop(int years)
    {
        auto it = shops.find(years);
        if (it == shops.end()) {
            const auto t0 = std::chrono::steady_clock::now();
            it = shops.emplace(years, makeShop(dir.filePath(QStringLiteral("anos%1").arg(years)), years)).first;
            std::printf("earlier folder of %d year(s) written in %.1f s\n", years, bench::seconds(t0));
        }
        return it->second;
    }

    // A new database in a folder of its own, untimed.
    std::unique_ptr<Database> fresh()
    {
        // Counts over the whole process, so each call opens banco1, banco2 and so on, and no
        // database finds another's tables.
        static int n = 0;
        auto db = std::make_unique<Database>();
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        // Sets the table password as well as opening the database. Either failure ends the run.
        if (!db->open(dir.filePath(QStringLiteral("banco%1").arg(++n)), &p) || !db->setTablePassword(p.tablePassword))
            qFatal("%s", qPrintable(db->errorText()));
        return db;
    }

    // The plainest copy: every record as it is, one row per statement.
    static void bare(Database& db, const QString& folder)
    {
        // All tables and the stock update commit together at the end.
        Transaction tx(db);
        // Empties usuarios first, so only the earlier users end up in it, each keeping its own ID.
        QSqlQuery(db.sql()).exec(QStringLiteral("DELETE FROM usuarios"));
        for (const QString& file : shopimport::earlierTables()) {
            const QString path = ParadoxTable::findFile(folder, file);
            // A table missing from the folder is passed over.
            if (path.isEmpty())
                continue;
            const schema::TableDef& def = *schema::table(file);
            ParadoxTable t;
            if (!t.open(path))
                qFatal("%s", qPrintable(t.error()));
            QStringList names, marks;
            QList<const schema::Field*> fields;
            // Columns follow the Paradox file's field order and are looked up by name in the
            // schema, so the i-th value read binds to the i-th mark.
            for (int i = 0; i < t.fieldCount(); ++i) {
                fields << def.field(t.field(i).name);
                names << schema::quote(fields.last()->name);
                marks << QStringLiteral("?");
            }
            QSqlQuery q(db.sql());
            // One insert is prepared per table and run once per record.
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(schema::quote(def.name), names.join(u','), marks.join(u',')));
            QVariantList values;
            for (int n = 0; n < t.recordCount(); ++n) {
                t.read(n, values);
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i,
                        fields[i]->name == QLatin1String("SENHA") ? QVariant(passwords::hash(values[i].toString()))
                                                                  : schema::toStorage(*fields[i], values[i]));
                if (!q.exec())
                    qFatal("%s", qPrintable(q.lastError().text()));
            }
        }
        // Sets each product's stock to its entries less the monitored items of PV sales and PV
        // orders. COALESCE turns a missing sum into 0, so 30 in, 4 sold and 2 used gives 24, and a
        // product with no rows gives 0.
        QSqlQuery(db.sql()).exec(QStringLiteral(
            "UPDATE tbProdutos SET Estoque = COALESCE((SELECT SUM(Qtd) FROM tbReposicao r WHERE r.Codigo = "
            "tbProdutos.Codigo), 0) - COALESCE((SELECT SUM(i.Qtd) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link "
            "WHERE i.CodBarra = tbProdutos.Codigo AND i.Monitorar = 'S' AND v.VenOs = 'PV'), 0) - COALESCE((SELECT "
            "SUM(i.Qtd) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda WHERE i.CodBarra = "
            "tbProdutos.Codigo AND i.Monitorar = 'S' AND o.OsOc = 'PV'), 0)"));
        tx.commit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Times the import of a whole earlier folder of state.range(0) years against the bare copy of the
// same folder.
void BM_ImportEarlierFolder(benchmark::State& state)
{
    Fixture& f = fixture();
    // The folder is written before the loop, so its writing is not timed.
    const QString folder = f.shop(int(state.range(0)));
    double work = 0, reference = 0;
    long rssGrowth = 0;
    qint64 records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Two new databases per run, untimed: one for the import and one for the bare copy, so
        // neither finds the other's rows.
        auto db = f.fresh();
        auto other = f.fresh();
        state.ResumeTiming();
        const long before = bench::rssKb();
        auto t0 = std::chrono::steady_clock::now();
        const shopimport::Summary s = shopimport::importFolder(*db, folder);
        work += bench::seconds(t0);
        // Keeps the largest growth of resident memory over the runs.
        rssGrowth = std::max(rssGrowth, bench::rssKb() - before);
        state.PauseTiming();
        if (!s.ok())
            qFatal("%s", qPrintable(s.error));
        // Reset each run, so the counter reports the records of one import, summed over its
        // tables.
        records = 0;
        for (const shopimport::TableSummary& t : s.tables)
            records += t.written;
        t0 = std::chrono::steady_clock::now();
        // The bare copy runs while the framework's timer is paused and is timed by hand.
        Fixture::bare(*other, folder);
        reference += bench::seconds(t0);
        db.reset();
        other.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["records"] = double(records);
    state.counters["ms"] = work / n * 1000;
    state.counters["bare_ms"] = reference / n * 1000;
    state.counters["vs_bare"] = work / reference;
    state.counters["rss_growth_MB"] = double(rssGrowth) / 1024.0;
}

} // namespace

BENCHMARK(BM_ImportEarlierFolder)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The application object exists before any fixture opens a Qt Sql connection.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
