// The same record-screen work on the embedded SQLite file and on a PostgreSQL server reached through
// a local socket, in the same run: the million-row open in name order, last, prefix locate; 100,000
// inserts in one transaction; one counter-style read-check-write step; and a bare round trip.
// Each PostgreSQL result carries its ratio to the SQLite one (pg_vs_sqlite).
//
// The server is the one the tests use: KELVORA_TEST_PGHOST, KELVORA_TEST_PGPORT, KELVORA_TEST_PGUSER
// (eval "$(scripts/pg-test-cluster start DIR)"). Without it only the SQLite half runs.
#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <random>

namespace {

constexpr int rows = 1'000'000;
constexpr int inserts = 100'000;

bool serverGiven() { return !qEnvironmentVariable("KELVORA_TEST_PGHOST").isEmpty(); }

DatabaseLocation server(const QString& name)
{
    DatabaseLocation l;
    l.engine = Engine::PostgreSQL;
    l.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
    l.port = qEnvironmentVariableIntValue("KELVORA_TEST_PGPORT");
    l.user = qEnvironmentVariable("KELVORA_TEST_PGUSER");
    l.name = name;
    return l;
}

void onServer(const QString& statement)
{
    {
        const DatabaseLocation l = server(QStringLiteral("postgres"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        db.setHostName(l.host);
        if (l.port > 0)
            db.setPort(l.port);
        db.setUserName(l.user);
        db.setDatabaseName(l.name);
        if (!db.open() || !QSqlQuery(db).exec(statement))
            qFatal("bench: %s failed", qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
}

// One database per engine holding the same million clients.
struct Fixture {
    QTemporaryDir dir;
    QString serverName;
    Database db;

    explicit Fixture(Engine engine)
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        DatabaseLocation where = DatabaseLocation::sqlite(dir.path());
        if (engine == Engine::PostgreSQL) {
            serverName = QStringLiteral("kv_bench_%1").arg(QCoreApplication::applicationPid());
            onServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(serverName));
            onServer(QStringLiteral("CREATE DATABASE %1").arg(serverName));
            where = server(serverName);
        }
        if (!db.open(where, &p))
            qFatal("%s", qPrintable(db.errorText()));
        std::mt19937 rng(42);
        static const char* first[] = { "ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FERNANDA", "GABRIEL", "HELENA",
            "IGOR", "JULIA", "LUCAS", "MARIA", "NATALIA", "OTAVIO", "PAULO", "RAFAELA", "SERGIO", "TATIANA" };
        static const char* last[] = { "SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "LIMA", "PEREIRA", "COSTA", "ALMEIDA" };
        // Batches of rows per statement, so that filling the server does not take a round trip a row.
        constexpr int batch = 500;
        QStringList marks;
        for (int i = 0; i < batch; ++i)
            marks << QStringLiteral(
                "('2024-01-01', ?, ?, '123.456.789-09', '(81)3333-4444', 'RUA DAS FLORES 100', 'RECIFE', "
                "'PE', '50000-123')");
        Transaction tx(db);
        QSqlQuery q(db.sql());
        q.prepare(
            QStringLiteral("INSERT INTO tbCliente (Data, Codigo, Nome, CIC, Fone, Endereco, Cidade, UF, CEP) VALUES ")
            + marks.join(u','));
        for (int i = 1; i <= rows; i += batch) {
            for (int k = 0; k < batch; ++k) {
                q.addBindValue(i + k);
                q.addBindValue(QStringLiteral("%1 %2 %3")
                                   .arg(QLatin1String(first[rng() % 18]), QLatin1String(last[rng() % 8]))
                                   .arg(rng() % 100000));
            }
            if (!q.exec())
                qFatal("bench: filling the table failed");
        }
        tx.commit();
        if (engine == Engine::PostgreSQL)
            QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));
    }
    ~Fixture()
    {
        if (!serverName.isEmpty()) {
            db.close();
            onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverName));
        }
    }
};

std::unique_ptr<Fixture> sqliteFixture, pgFixture;

Fixture& fixture(Engine engine)
{
    auto& f = engine == Engine::SQLite ? sqliteFixture : pgFixture;
    if (!f)
        f = std::make_unique<Fixture>(engine);
    return *f;
}

// Seconds per iteration of each operation on SQLite, for the ratio of the PostgreSQL run.
QHash<QString, double>& sqliteSeconds()
{
    static QHash<QString, double> h;
    return h;
}

template <typename Work> void timed(benchmark::State& state, const QString& op, Engine engine, Work work)
{
    if (engine == Engine::PostgreSQL && !serverGiven()) {
        state.SkipWithError("no PostgreSQL server (KELVORA_TEST_PGHOST)");
        return;
    }
    Fixture& f = fixture(engine);
    work(f); // once untimed: tables the operation keeps open are opened, caches are warm
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        work(f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double each = total / double(state.iterations());
    state.counters["ms"] = each * 1000.0;
    if (engine == Engine::SQLite)
        sqliteSeconds()[op] = each;
    else if (sqliteSeconds().contains(op))
        state.counters["pg_vs_sqlite"] = each / sqliteSeconds()[op];
}

void openByName(Fixture& f)
{
    Table t(f.db, QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    t.open();
    benchmark::DoNotOptimize(t.recordCount());
}

void openByNameAndLast(Fixture& f)
{
    Table t(f.db, QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    t.open();
    t.last();
    benchmark::DoNotOptimize(t.text(QStringLiteral("Nome")));
}

void locatePrefix(Fixture& f)
{
    static QHash<Fixture*, Table*> open;
    Table*& t = open[&f];
    if (!t) {
        t = new Table(f.db, QStringLiteral("tbCliente"), &f.db);
        t->setIndexName(QStringLiteral("byNome"));
        t->open();
    }
    static int i = 0;
    const QStringList names
        = { QStringLiteral("MARIA SOUZA 5"), QStringLiteral("TATIANA"), QStringLiteral("ana lima 9") };
    t->locate(QStringLiteral("Nome"), names[i++ % names.size()], { true, true });
    benchmark::DoNotOptimize(t->recNo());
}

void insertMany(Fixture& f)
{
    Transaction tx(f.db);
    QSqlQuery q(f.db.sql());
    q.prepare(QStringLiteral("INSERT INTO tbItems (CodBarra, CodVenda, Qtd, Link, ValorUni, Descricao, SubTotal) "
                             "VALUES (?, ?, 1, ?, 9.9, 'ITEM', 9.9)"));
    for (int i = 0; i < inserts; ++i) {
        q.addBindValue(7890000000000LL + i);
        q.addBindValue(i / 10);
        q.addBindValue(i / 10);
        q.exec();
    }
    // No commit: the next iteration starts from the same table.
}

// What the counter does for one sale: read the product's stock, check it, write the numbered sale.
void counterStep(Fixture& f)
{
    static QHash<Fixture*, Table*> open;
    Table*& t = open[&f];
    if (!t) {
        t = new Table(f.db, QStringLiteral("tbVendas"), &f.db);
        t->setNumberedField(QStringLiteral("CodVenda"));
        t->setReportErrors(false);
        t->open();
    }
    const QVariant stock
        = sql::select(f.db, QStringLiteral("SELECT SUM(Qtd) FROM tbItems WHERE CodBarra = ?"), { 7890000000001LL })
              .scalar();
    benchmark::DoNotOptimize(stock);
    t->insert();
    t->setValue(QStringLiteral("VenOs"), QStringLiteral("PV"));
    t->setValue(QStringLiteral("VrVenda"), 9.9);
    t->post();
    t->setValue(QStringLiteral("Finalizada"), QStringLiteral("S"));
    t->post();
}

void roundTrip(Fixture& f)
{
    QSqlQuery q(f.db.sql());
    q.exec(QStringLiteral("SELECT 1"));
    q.next();
    benchmark::DoNotOptimize(q.value(0));
}

#define KV_BOTH(name, fn, iterations)                                                                                  \
    void name##_SQLite(benchmark::State& s) { timed(s, QStringLiteral(#name), Engine::SQLite, fn); }                   \
    void name##_PostgreSQL(benchmark::State& s) { timed(s, QStringLiteral(#name), Engine::PostgreSQL, fn); }           \
    BENCHMARK(name##_SQLite)->Unit(benchmark::kMillisecond)->Iterations(iterations);                                   \
    BENCHMARK(name##_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(iterations);

KV_BOTH(OpenByName, openByName, 3)
KV_BOTH(OpenByNameAndLast, openByNameAndLast, 3)
KV_BOTH(LocatePrefix, locatePrefix, 30)
KV_BOTH(Insert100kInOneTransaction, insertMany, 2)
KV_BOTH(CounterReadCheckWrite, counterStep, 200)
KV_BOTH(RoundTrip, roundTrip, 2000)

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases go while Qt is still there to close them.
    sqliteFixture.reset();
    pgFixture.reset();
    return 0;
}
