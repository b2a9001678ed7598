// The clients screen over 100,000 clients: opening it at its last client, one keystroke of the
// name search (a common text and one that matches nobody, which reads the whole name index) and a
// search by code. Each is set against the cheapest bare statements that get what the screen shows,
// through Qt Sql in the same run: the last client and the first page of names; that page for the
// text typed; the client with the code.
#include "../BenchSupport.h"
#include "ShopData.h"
#include "data/Database.h"
#include "data/Table.h"
#include "registries/ClientsScreen.h"
#include "registries/NameListModel.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <random>

namespace {

using bench::compare;

constexpr int clientCount = 100'000;

struct Fixture {
    QTemporaryDir dir;
    Database db;
    QHash<QString, QSqlQuery> statements; // the references' statements, prepared once

    explicit Fixture(int clients = clientCount)
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        QString error;
        if (!shopdata::addClients(db, { clients, 7, true }, &error))
            qFatal("bench: %s", qPrintable(error));
    }

    QSqlQuery& statement(const QString& text)
    {
        auto it = statements.find(text);
        if (it == statements.end()) {
            QSqlQuery q(db.sql());
            q.setForwardOnly(true);
            q.prepare(text);
            it = statements.insert(text, q);
        }
        return *it;
    }

    // What opening the screen shows: the last client in code order, the first page of names.
    void openBare()
    {
        QSqlQuery row(db.sql());
        row.setForwardOnly(true);
        row.exec(QStringLiteral("SELECT * FROM tbCliente ORDER BY Codigo DESC, Chave DESC LIMIT 1"));
        row.next();
        for (int c = 0; c < row.record().count(); ++c)
            benchmark::DoNotOptimize(row.value(c));
        namesBare(QString(), false);
    }

    // The first page of names containing a text.
    void namesBare(const QString& text, bool kept = true)
    {
        const QString select = QStringLiteral("SELECT Nome, Chave FROM tbCliente WHERE Nome LIKE ? ESCAPE '\\' "
                                              "ORDER BY Nome, Chave LIMIT 200");
        QSqlQuery fresh(db.sql());
        if (!kept) {
            fresh.setForwardOnly(true);
            fresh.prepare(select);
        }
        QSqlQuery& q = kept ? statement(select) : fresh;
        q.bindValue(0, u'%' + text + u'%');
        q.exec();
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        q.finish();
        benchmark::DoNotOptimize(names);
    }

    void codeBare(int code)
    {
        QSqlQuery& q = statement(QStringLiteral("SELECT * FROM tbCliente WHERE Codigo = ?"));
        q.bindValue(0, code);
        q.exec();
        q.next();
        for (int c = 0; c < q.record().count(); ++c)
            benchmark::DoNotOptimize(q.value(c));
        q.finish();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenScreenAtLastClient(benchmark::State& state)
{
    Fixture& f = fixture();
    compare(
        state,
        [&] {
            TFormCliente form(f.db, QStringLiteral("S"));
            benchmark::DoNotOptimize(form.table().rowId());
        },
        [&] { f.openBare(); });
}

// Most of opening the screen is building its window, which the bare statements leave out: the same
// open on a database without clients shows what the 100,000 clients add to it.
void BM_OpenScreenAgainstEmptyDatabase(benchmark::State& state)
{
    Fixture& f = fixture();
    static Fixture empty(0);
    auto open = [](Fixture& on) {
        TFormCliente form(on.db, QStringLiteral("S"));
        benchmark::DoNotOptimize(form.table().rowId());
    };
    open(empty);
    double full = 0, none = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        open(f);
        full += bench::seconds(t0);
        state.PauseTiming();
        t0 = std::chrono::steady_clock::now();
        open(empty);
        none += bench::seconds(t0);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ms"] = full / n * 1000;
    state.counters["empty_db_ms"] = none / n * 1000;
    state.counters["vs_empty_db"] = full / none;
}

void BM_NameSearchKeystroke(benchmark::State& state, const QStringList& texts)
{
    Fixture& f = fixture();
    TFormCliente form(f.db, QStringLiteral("S"));
    int i = 0;
    compare(
        state,
        [&] {
            form.searchBox()->setText(texts[i % texts.size()]);
            benchmark::DoNotOptimize(form.names()->rowCount());
        },
        [&] { f.namesBare(texts[i++ % texts.size()]); });
}

void BM_CodeSearch(benchmark::State& state)
{
    Fixture& f = fixture();
    TFormCliente form(f.db, QStringLiteral("S"));
    std::mt19937 rng(3);
    int code = 1;
    compare(
        state,
        [&] {
            code = int(rng() % clientCount) + 1;
            form.table().findKey({ code });
            benchmark::DoNotOptimize(form.table().rowId());
        },
        [&] { f.codeBare(code); });
}

} // namespace

BENCHMARK(BM_OpenScreenAtLastClient)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenScreenAgainstEmptyDatabase)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(
    BM_NameSearchKeystroke, typing_silva, QStringList { "S", "SI", "SIL", "SILV", "SILVA", "SILVA 1", "SILVA 12" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(70);
BENCHMARK_CAPTURE(BM_NameSearchKeystroke, no_match, QStringList { "ZZQ", "QQW" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_CodeSearch)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
