// From the end of the splash to the login dialog on screen: the main program opens its database,
// builds its main window (with the tables it keeps open and the due-bill panel) and hands the table
// password over before the dialog shows. On a new shop and on one with five years of data, against
// the cheapest way to show the same: a bare connection reading the logins and a page of products,
// and a bare window with a bare dialog. Nothing on that path may grow with the years of data.
#include "../BenchSupport.h"
#include "ShopData.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "platform/Folders.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

const QString tablePassword = QStringLiteral("senha-da-tabela");

// Five years of a busy shop, as far as start-up could ever see it: products, clients, sales, and
// bills to pay and to receive, nearly all of them paid.
bool fillFiveYears(Database& db, QString* error)
{
    shopdata::Clients clients;
    clients.count = 20000;
    if (!shopdata::addClients(db, clients, error))
        return false;
    const QStringList statements {
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                       "INSERT INTO \"tbProdutos\" (\"Codigo\", \"Descricao\", \"Valor\", \"Estoque\") "
                       "SELECT 7890000000000 + i, 'PRODUTO ' || i, 10 + i % 90, 0 FROM n"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                       "INSERT INTO \"tbVendas\" (\"DtVenda\", \"CodVenda\", \"VrVenda\", \"Finalizada\", \"VenOs\") "
                       "SELECT date('2020-01-01', '+' || (i * 1826 / 300000) || ' days'), i, 10 + i % 500, 'S', 'PV' "
                       "FROM n"),
    };
    QSqlQuery q(db.sql());
    if (!db.begin())
        return false;
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            *error = q.lastError().text();
            return false;
        }
    }
    for (const char* table : { "tbreceber", "tbpagar" }) {
        // A bill a working day for five years; the last few hundred still open.
        const QString s = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO \"%1\" (\"Codigo\", \"Nome\", \"Valordocumento\", \"DataVencimento\", \"DataPagamento\") "
            "SELECT i, 'CREDOR ' || (i % 300), 50 + i % 700, date('2020-01-01', '+' || (i * 1826 / 30000) || ' days'), "
            "CASE WHEN i > 29700 THEN NULL ELSE date('2020-01-01', '+' || (i * 1826 / 30000) || ' days') END FROM n")
                              .arg(QLatin1String(table));
        if (!q.exec(s)) {
            *error = q.lastError().text();
            return false;
        }
    }
    return db.commit() && q.exec(QStringLiteral("ANALYZE"));
}

struct Shop {
    std::unique_ptr<QTemporaryDir> home;
    QString data;
};

Shop& shop(bool fiveYears)
{
    static Shop shops[2];
    Shop& s = shops[fiveYears ? 1 : 0];
    if (s.home)
        return s;
    s.home = std::make_unique<QTemporaryDir>();
    qputenv("KELVORA_HOME", s.home->path().toUtf8());
    settings::setValue(QLatin1String(settings::tablePassword), tablePassword);
    s.data = settings::aliasPath(QLatin1String(settings::dataAlias));
    Database db;
    const Database::Provisioning p { QStringLiteral("admin"), tablePassword };
    QString error;
    const auto t0 = std::chrono::steady_clock::now();
    if (!db.open(s.data, &p) || (fiveYears && !fillFiveYears(db, &error))) {
        std::fprintf(stderr, "shop: %s %s\n", qPrintable(db.errorText()), qPrintable(error));
        std::exit(1);
    }
    if (fiveYears)
        std::printf("five years of a shop made in %.1f s\n", bench::seconds(t0));
    // An installation that has started before: its table password was verified slowly once.
    if (!db.setTablePassword(tablePassword))
        std::exit(1);
    return s;
}

// What the user sees when the login dialog comes up, the program's way.
void toTheLoginDialog(const Shop& s)
{
    qputenv("KELVORA_HOME", s.home->path().toUtf8());
    Database db;
    if (!startup::openMainDatabase(db, {}).ok)
        std::abort();
    TFormMenu menu(db);
    menu.show();
    bool dialogShown = false;
    const screens::ScopedInterceptor atLogin([&](QDialog*) {
        dialogShown = true;
        return int(QDialog::Rejected);
    });
    menu.startSession();
    if (!dialogShown || !db.tablePasswordAccepted())
        std::abort();
}

// The same on screen with bare statements and bare widgets.
void bareLoginScreen(const Shop& s)
{
    const QString name = QStringLiteral("bare-startup");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(s.data + QStringLiteral("/kelvora.db"));
        if (!db.open())
            std::abort();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT \"LOGIN\" FROM \"USUARIOS\" ORDER BY \"ID\""));
        while (q.next()) { }
        q.exec(QStringLiteral("SELECT \"Codigo\", \"Descricao\" FROM \"tbProdutos\" ORDER BY \"Codigo\" LIMIT 50"));
        while (q.next()) { }
        q.finish();
        QMainWindow window;
        window.statusBar()->showMessage(QStringLiteral("Usuário: "));
        window.show();
        QDialog login(&window);
        auto* layout = new QVBoxLayout(&login);
        layout->addWidget(new QLineEdit(&login));
        layout->addWidget(new QLineEdit(&login));
        login.show();
        QCoreApplication::processEvents();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_ToTheLoginDialog(benchmark::State& state)
{
    const Shop& s = shop(state.range(0) != 0);
    bench::compare(
        state, [&] { toTheLoginDialog(s); }, [&] { bareLoginScreen(s); });
}

// The table password handed over at start, confirmed by the installation's digest, against its
// Argon2id hash verified every time.
void BM_TablePasswordAtStart(benchmark::State& state)
{
    const Shop& s = shop(false);
    qputenv("KELVORA_HOME", s.home->path().toUtf8());
    Database db;
    if (!db.open(s.data))
        std::abort();
    const QString stored = passwords::hash(tablePassword);
    bench::compare(
        state, [&] { db.setTablePassword(tablePassword); }, [&] { passwords::verify(stored, tablePassword); });
}

} // namespace

BENCHMARK(BM_ToTheLoginDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TablePasswordAtStart)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
