// Opening a large client table in name order, going to its last record and locating a name by
// prefix, against reading the same rows with a plain Qt Sql SELECT in the same run.
#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int rows = 1'000'000;

long rssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct Fixture {
    QTemporaryDir dir;
    Database db;
    double referenceSeconds = 0;

    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        std::mt19937 rng(42);
        static const char* first[] = { "ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FERNANDA", "GABRIEL", "HELENA",
            "IGOR", "JULIA", "LUCAS", "MARIA", "NATALIA", "OTAVIO", "PAULO", "RAFAELA", "SERGIO", "TATIANA" };
        static const char* last[] = { "SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "LIMA", "PEREIRA", "COSTA", "ALMEIDA" };
        Transaction tx(db);
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral("INSERT INTO tbCliente (Data, Codigo, Nome, CIC, Fone, Endereco, Cidade, UF, CEP, Obs) "
                                 "VALUES ('2024-01-01', ?, ?, '123.456.789-09', '(81)3333-4444', 'RUA DAS FLORES 100', "
                                 "'RECIFE', 'PE', '50000-123', 'CLIENTE DESDE 2010, PREFERE CONTATO POR TELEFONE')"));
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("%1 %2 %3").arg(QLatin1String(first[rng() % 18]), QLatin1String(last[rng() % 8])).arg(rng() % 100000));
            q.exec();
        }
        tx.commit();
        referenceSeconds = plainSelect();
    }

    // The reference: every row of the table in name order through Qt Sql, as a plain report would.
    double plainSelect()
    {
        const auto t0 = std::chrono::steady_clock::now();
        QSqlQuery q(db.sql());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM tbCliente ORDER BY Nome"));
        qint64 n = 0;
        while (q.next())
            n += q.value(2).toLongLong();
        benchmark::DoNotOptimize(n);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

template <typename Work> void timed(benchmark::State& state, Work work)
{
    Fixture& f = fixture();
    double total = 0;
    long rssDelta = 0;
    for (auto _ : state) {
        const long before = rssKb();
        const auto t0 = std::chrono::steady_clock::now();
        work(f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rssDelta = std::max(rssDelta, rssKb() - before);
    }
    state.counters["vs_plain_select"] = (total / double(state.iterations())) / f.referenceSeconds;
    state.counters["rss_growth_MB"] = double(rssDelta) / 1024.0;
}

void BM_PlainSelectReference(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.plainSelect();
    state.counters["seconds"] = f.referenceSeconds;
}

void BM_OpenByName(benchmark::State& state)
{
    timed(state, [](Fixture& f) {
        Table t(f.db, QStringLiteral("tbCliente"));
        t.setIndexName(QStringLiteral("byNome"));
        t.open();
        benchmark::DoNotOptimize(t.recordCount());
    });
}

void BM_OpenByNameAndLast(benchmark::State& state)
{
    timed(state, [](Fixture& f) {
        Table t(f.db, QStringLiteral("tbCliente"));
        t.setIndexName(QStringLiteral("byNome"));
        t.open();
        t.last();
        benchmark::DoNotOptimize(t.text(QStringLiteral("Nome")));
    });
}

void BM_LocatePrefixOnOpenTable(benchmark::State& state)
{
    Fixture& f = fixture();
    Table t(f.db, QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    t.open();
    const QStringList names = { QStringLiteral("MARIA SOUZA 5"), QStringLiteral("TATIANA"), QStringLiteral("ana lima 9") };
    int i = 0;
    timed(state, [&](Fixture&) {
        t.locate(QStringLiteral("Nome"), names[i++ % names.size()], { true, true });
        benchmark::DoNotOptimize(t.recNo());
    });
}

} // namespace

BENCHMARK(BM_PlainSelectReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenByName)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenByNameAndLast)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LocatePrefixOnOpenTable)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
