// The cursor's other work on a million clients in the SQLite file: a step back, a prefix locate, a
// count and a position asked for, and a report reading the view block by block. Each is timed in
// turns with the cheapest bare statement that gets the same through Qt Sql.
#include "../BenchSupport.h"
#include "ShopData.h"
#include "data/Database.h"
#include "data/Table.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::compare;

constexpr int rows = 1'000'000;

struct Fixture {
    QTemporaryDir dir;
    Database db;
    Table cursor { db, QStringLiteral("tbCliente") };

    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        QString error;
        if (!shopdata::addClients(db, { rows, 42, true }, &error))
            qFatal("bench: filling the table failed: %s", qPrintable(error));
        QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));
        cursor.setIndexName(QStringLiteral("byNome"));
        cursor.open();
    }

    int bare(const QString& statement, const QVariantList& binds = {})
    {
        QSqlQuery q(db.sql());
        q.setForwardOnly(true);
        q.prepare(statement);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        q.exec();
        int n = 0;
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        return n;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PriorRecord(benchmark::State& state)
{
    Fixture& f = fixture();
    f.cursor.findNearest({ QStringLiteral("PAULO") });
    compare(
        state,
        [&] {
            if (!f.cursor.prior())
                f.cursor.findNearest({ QStringLiteral("PAULO") });
            benchmark::DoNotOptimize(f.cursor.text(QStringLiteral("Nome")));
        },
        [&] {
            f.bare(QStringLiteral(
                       "SELECT * FROM tbCliente WHERE (Nome, Chave) < (?, ?) ORDER BY Nome DESC, Chave DESC LIMIT 1"),
                { f.cursor.value(QStringLiteral("Nome")), f.cursor.rowId() });
        });
}

void BM_LocatePrefix(benchmark::State& state)
{
    Fixture& f = fixture();
    const QStringList names
        = { QStringLiteral("MARIA SOUZA 5"), QStringLiteral("TATIANA"), QStringLiteral("ana lima 9") };
    int i = 0, j = 0;
    compare(
        state,
        [&] {
            f.cursor.locate(QStringLiteral("Nome"), names[i++ % names.size()], { true, true });
            benchmark::DoNotOptimize(f.cursor.text(QStringLiteral("Nome")));
        },
        [&] {
            const QString text = names[j++ % names.size()];
            f.bare(QStringLiteral("SELECT * FROM tbCliente WHERE Nome >= ? AND Nome < ? ORDER BY Nome, Chave LIMIT 1"),
                { text, text + QChar(0xFFFF) });
        });
}

// A screen that shows how many records its view has asks; the count is the database's.
void BM_CountWhenAsked(benchmark::State& state)
{
    Fixture& f = fixture();
    compare(
        state,
        [&] {
            f.cursor.refresh(); // forgets the count
            benchmark::DoNotOptimize(f.cursor.recordCount());
        },
        [&] { f.bare(QStringLiteral("SELECT COUNT(*) FROM tbCliente")); });
}

// A report over the first 20,000 clients in name order, read 256 at a time as the report pages do.
void BM_ReportBlocks(benchmark::State& state)
{
    Fixture& f = fixture();
    constexpr int total = 20'000, block = 256;
    compare(
        state,
        [&] {
            int n = 0;
            for (int first = 0; first < total; first += block)
                n += int(f.cursor.readRows(first, std::min(block, total - first)).size());
            benchmark::DoNotOptimize(n);
        },
        [&] { f.bare(QStringLiteral("SELECT Chave, * FROM tbCliente ORDER BY Nome, Chave LIMIT %1").arg(total)); });
}

} // namespace

BENCHMARK(BM_PriorRecord)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(BM_LocatePrefix)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_CountWhenAsked)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReportBlocks)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
