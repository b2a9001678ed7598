// The record-screen work of the cursor and its grid on a million clients, on the embedded SQLite
// file and on a PostgreSQL server reached through a local socket, in the same run. Each action is
// timed in turns with the cheapest bare statement that gets what the screen shows (vs_bare), and
// each PostgreSQL result carries its ratio to the SQLite one (pg_vs_sqlite). Then 100,000 inserts
// in one transaction, one counter-style read-check-write step and a bare round trip.
//
// The server is the one named by KELVORA_TEST_PGHOST, KELVORA_TEST_PGPORT, KELVORA_TEST_PGUSER;
// for timings that mean something, a cluster that syncs its commits to disk:
//   eval "$(scripts/pg-test-cluster start DIR --durable)"
// Without a server only the SQLite half runs.
#include "ShopData.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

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
    QHash<QString, QSqlQuery> statements; // the references' statements, prepared once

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
        QString error;
        if (!shopdata::addClients(db, { rows, 42, true }, &error))
            qFatal("bench: filling the table failed: %s", qPrintable(error));
        QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));
    }
    ~Fixture()
    {
        statements.clear();
        if (!serverName.isEmpty()) {
            db.close();
            onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverName));
        }
    }

    // Runs a reference statement and reads every value of its rows, as a screen would take them.
    int bare(const QString& statement, const QVariantList& binds = {})
    {
        auto it = statements.find(statement);
        if (it == statements.end()) {
            QSqlQuery q(db.sql());
            q.setForwardOnly(true);
            if (!q.prepare(statement))
                qFatal("bench: %s", qPrintable(statement));
            it = statements.insert(statement, q);
        }
        QSqlQuery& q = *it;
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        if (!q.exec())
            qFatal("bench: %s", qPrintable(statement));
        int n = 0;
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        q.finish();
        return n;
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

// Seconds per iteration of each action on SQLite, for the ratio of the PostgreSQL run.
QHash<QString, double>& sqliteSeconds()
{
    static QHash<QString, double> h;
    return h;
}

void engineRatio(benchmark::State& state, const QString& op, Engine engine, double each)
{
    state.counters["ms"] = each * 1000.0;
    if (engine == Engine::SQLite)
        sqliteSeconds()[op] = each;
    else if (sqliteSeconds().contains(op))
        state.counters["pg_vs_sqlite"] = each / sqliteSeconds()[op];
}

// The action and its reference in turns, so both meet the same caches.
template <typename Work, typename Reference>
void compared(benchmark::State& state, const QString& op, Engine engine, Work work, Reference reference)
{
    if (engine == Engine::PostgreSQL && !serverGiven()) {
        state.SkipWithError("no PostgreSQL server (KELVORA_TEST_PGHOST)");
        return;
    }
    Fixture& f = fixture(engine);
    work(f); // once untimed: tables the action keeps open are opened, caches are warm
    reference(f);
    double workTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        work(f);
        workTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        t0 = std::chrono::steady_clock::now();
        reference(f);
        referenceTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = referenceTotal / n * 1000.0;
    state.counters["vs_bare"] = workTotal / referenceTotal;
    engineRatio(state, op, engine, workTotal / n);
}

template <typename Work> void timed(benchmark::State& state, const QString& op, Engine engine, Work work)
{
    if (engine == Engine::PostgreSQL && !serverGiven()) {
        state.SkipWithError("no PostgreSQL server (KELVORA_TEST_PGHOST)");
        return;
    }
    Fixture& f = fixture(engine);
    work(f);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        work(f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    engineRatio(state, op, engine, total / double(state.iterations()));
}

// --- The cursor and its grid ------------------------------------------------------------------

const QList<TableModel::Column>& gridColumns()
{
    static const QList<TableModel::Column> columns
        = { { QStringLiteral("Codigo"), QStringLiteral("Código"), QStringLiteral("000000"), 70, {} },
              { QStringLiteral("Nome"), QStringLiteral("Nome"), {}, 300, {} },
              { QStringLiteral("Endereco"), QStringLiteral("Endereço"), {}, 300, {} },
              { QStringLiteral("Data"), QStringLiteral("Data"), {}, 90, {} } };
    return columns;
}

// What a grid paints: every value of the page it holds.
void paint(const TableModel& model)
{
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.index(r, c).data(Qt::EditRole));
}

// The name order as the engine's index holds it (PostgreSQL puts empty names last unless told), so
// that the references read the index as the cursor does instead of sorting the whole table.
QString nameOrder(const Fixture& f, bool fromEnd = false)
{
    const Dialect& d = f.db.dialect();
    return fromEnd ? d.descending(QStringLiteral("nome")) + QStringLiteral(", chave DESC")
                   : d.ascending(QStringLiteral("nome")) + QStringLiteral(", chave");
}

// The bare reference of a page in name order: a whole record for the cursor and the grid's rows.
QString namePage(const Fixture& f, bool fromEnd)
{
    return QStringLiteral("SELECT * FROM tbcliente ORDER BY %1 LIMIT %2")
        .arg(nameOrder(f, fromEnd))
        .arg(TableModel::pageSize);
}

void openAtLastWithGrid(Fixture& f)
{
    Table t(f.db, QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    TableModel model(t, gridColumns());
    t.openAtLast();
    paint(model);
    benchmark::DoNotOptimize(t.text(QStringLiteral("Nome")));
}

void openAtFirstWithGrid(Fixture& f)
{
    Table t(f.db, QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    TableModel model(t, gridColumns());
    t.open();
    paint(model);
    benchmark::DoNotOptimize(t.text(QStringLiteral("Nome")));
}

// A cursor kept open on each engine's table, in name order, as a record screen keeps it.
Table& openCursor(Fixture& f)
{
    static QHash<Fixture*, Table*> open;
    Table*& t = open[&f];
    if (!t) {
        t = new Table(f.db, QStringLiteral("tbCliente"), &f.db);
        t->setIndexName(QStringLiteral("byNome"));
        t->open();
        t->findNearest({ QStringLiteral("MARIA") });
    }
    return *t;
}

// One step forward, a record shown; the reference reads the record after the current one.
void nextRecord(Fixture& f)
{
    Table& t = openCursor(f);
    if (!t.next())
        t.findNearest({ QStringLiteral("MARIA") });
    benchmark::DoNotOptimize(t.text(QStringLiteral("Nome")));
}

void nextBare(Fixture& f)
{
    Table& t = openCursor(f);
    f.bare(QStringLiteral("SELECT * FROM tbcliente WHERE (nome, chave) > (?, ?) ORDER BY %1 LIMIT 1").arg(nameOrder(f)),
        { t.value(QStringLiteral("Nome")), t.rowId() });
}

// A name typed into a search box: the cursor goes to the first name at or after it.
const QStringList& typedNames()
{
    static const QStringList names = { QStringLiteral("MARIA SOUZA 5"), QStringLiteral("TATIANA"),
        QStringLiteral("ana lima 9"), QStringLiteral("PAULO S"), QStringLiteral("ZZZ") };
    return names;
}

int typed = 0;

void findName(Fixture& f)
{
    Table& t = openCursor(f);
    t.findNearest({ typedNames()[typed % typedNames().size()] });
    benchmark::DoNotOptimize(t.text(QStringLiteral("Nome")));
}

void findNameBare(Fixture& f)
{
    f.bare(QStringLiteral("SELECT * FROM tbcliente WHERE nome >= ? ORDER BY %1 LIMIT 1").arg(nameOrder(f)),
        { typedNames()[typed++ % typedNames().size()] });
}

// A client code typed: the cursor in code order goes to that client.
Table& codeCursor(Fixture& f)
{
    static QHash<Fixture*, Table*> open;
    Table*& t = open[&f];
    if (!t) {
        t = new Table(f.db, QStringLiteral("tbCliente"), &f.db);
        t->setIndexName(QStringLiteral("byCodigo"));
        t->openAtLast();
    }
    return *t;
}

int code = 1;

void findCode(Fixture& f)
{
    Table& t = codeCursor(f);
    code = int((code * 7919LL + 13) % rows) + 1;
    t.findKey({ code });
    benchmark::DoNotOptimize(t.text(QStringLiteral("Nome")));
}

void findCodeBare(Fixture& f) { f.bare(QStringLiteral("SELECT * FROM tbcliente WHERE codigo = ?"), { code }); }

// --- Writing ----------------------------------------------------------------------------------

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

#define KV_COMPARED(name, fn, reference, iterations)                                                                   \
    void name##_SQLite(benchmark::State& s) { compared(s, QStringLiteral(#name), Engine::SQLite, fn, reference); }     \
    void name##_PostgreSQL(benchmark::State& s)                                                                        \
    {                                                                                                                  \
        compared(s, QStringLiteral(#name), Engine::PostgreSQL, fn, reference);                                         \
    }                                                                                                                  \
    BENCHMARK(name##_SQLite)->Unit(benchmark::kMillisecond)->Iterations(iterations);                                   \
    BENCHMARK(name##_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(iterations);

#define KV_TIMED(name, fn, iterations)                                                                                 \
    void name##_SQLite(benchmark::State& s) { timed(s, QStringLiteral(#name), Engine::SQLite, fn); }                   \
    void name##_PostgreSQL(benchmark::State& s) { timed(s, QStringLiteral(#name), Engine::PostgreSQL, fn); }           \
    BENCHMARK(name##_SQLite)->Unit(benchmark::kMillisecond)->Iterations(iterations);                                   \
    BENCHMARK(name##_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(iterations);

KV_COMPARED(
    OpenAtLastWithGridPage, openAtLastWithGrid, [](Fixture& f) { f.bare(namePage(f, true)); }, 300)
KV_COMPARED(
    OpenAtFirstWithGridPage, openAtFirstWithGrid, [](Fixture& f) { f.bare(namePage(f, false)); }, 300)
KV_COMPARED(NextRecord, nextRecord, nextBare, 1000)
KV_COMPARED(FindName, findName, findNameBare, 500)
KV_COMPARED(FindCode, findCode, findCodeBare, 500)
KV_TIMED(Insert100kInOneTransaction, insertMany, 2)
KV_TIMED(CounterReadCheckWrite, counterStep, 200)
KV_TIMED(RoundTrip, roundTrip, 2000)

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases go while Qt is still there to close them.
    sqliteFixture.reset();
    pgFixture.reset();
    return 0;
}
