// The clients screen over 100,000 clients: opening it at its last client, one keystroke of the
// name search (a common text and one that matches nobody, which reads the whole name index) and a
// search by code. Each is set against the same statements run bare through Qt Sql in the same run.
#include "../BenchSupport.h"
#include "data/Database.h"
#include "data/Table.h"
#include "registries/ClientsScreen.h"
#include "registries/NameListModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <numeric>
#include <random>

namespace {

using bench::compare;

constexpr int clientCount = 100'000;

struct Fixture {
    QTemporaryDir dir;
    Database db;

    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        std::mt19937 rng(7);
        static const char* first[] = { "ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FERNANDA", "GABRIEL", "HELENA",
            "IGOR", "JULIA", "LUCAS", "MARIA", "NATALIA", "OTAVIO", "PAULO", "RAFAELA", "SERGIO", "TATIANA" };
        static const char* last[] = { "SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "LIMA", "PEREIRA", "COSTA", "ALMEIDA" };
        Transaction tx(db);
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral("INSERT INTO tbCliente (Data, Codigo, Nome, CIC, Fone, Endereco, CARRO, Cidade, UF, "
                                 "CEP, MODELO, Obs) VALUES (?, ?, ?, '123.456.789-09', '(81)3333-4444', "
                                 "'RUA DAS FLORES 100', 'BOA VISTA', 'RECIFE', 'PE', '50000-123', 'A', "
                                 "'CLIENTE DESDE 2010, PREFERE CONTATO POR TELEFONE')"));
        // Codes in random order, as years of typing and importing leave them.
        std::vector<int> codes(clientCount);
        std::iota(codes.begin(), codes.end(), 1);
        std::shuffle(codes.begin(), codes.end(), rng);
        for (int i = 0; i < clientCount; ++i) {
            q.addBindValue(QDate(2015, 1, 1).addDays(int(rng() % 3000)).toString(Qt::ISODate));
            q.addBindValue(codes[size_t(i)]);
            q.addBindValue(QStringLiteral("%1 %2 %3")
                               .arg(QLatin1String(first[rng() % 18]), QLatin1String(last[rng() % 8]))
                               .arg(rng() % 100000));
            q.exec();
        }
        tx.commit();
    }

    // What opening the screen asks of the database: the ordered ids, the last client, the first
    // page of names.
    void openBare()
    {
        QSqlQuery ids(db.sql());
        ids.setForwardOnly(true);
        ids.exec(QStringLiteral("SELECT rowid FROM tbCliente WHERE 1 ORDER BY Codigo, rowid"));
        std::vector<qint64> v;
        while (ids.next())
            v.push_back(ids.value(0).toLongLong());
        QSqlQuery row(db.sql());
        row.prepare(QStringLiteral("SELECT * FROM tbCliente WHERE rowid = ?"));
        row.addBindValue(v.back());
        row.exec();
        row.next();
        benchmark::DoNotOptimize(row.value(3));
        namesBare(QString());
    }

    // The first page of names containing a text.
    void namesBare(const QString& text)
    {
        QSqlQuery q(db.sql());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT Nome, rowid FROM tbCliente WHERE Nome LIKE ? ESCAPE '\\' "
                                 "ORDER BY Nome, rowid LIMIT 200"));
        q.addBindValue(u'%' + text + u'%');
        q.exec();
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        benchmark::DoNotOptimize(names);
    }

    void codeBare(int code)
    {
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral("SELECT * FROM tbCliente WHERE Codigo = ?"));
        q.addBindValue(code);
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(3));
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
            benchmark::DoNotOptimize(form.table().recNo());
        },
        [&] { f.openBare(); });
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
            benchmark::DoNotOptimize(form.table().recNo());
        },
        [&] { f.codeBare(code); });
}

} // namespace

BENCHMARK(BM_OpenScreenAtLastClient)->Unit(benchmark::kMillisecond)->Iterations(10);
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
