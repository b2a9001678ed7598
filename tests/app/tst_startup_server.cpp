/*
 * Starts the program twice against one PostgreSQL database named in the ini file, each time from a
 * fresh work folder. The first start must create the database after asking once for the owner's
 * password, and the second must open it without asking. Another case points the ini file at a
 * server that cannot be reached and expects a reported error with nothing left behind. Each case
 * writes the [Database] lines with pointSettingsAt before it calls startup::openMainDatabase,
 * whose callback stands in for the password question.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "platform/Folders.h"

#include <QSettings>
#include <QTest>

// The start of the program when Kelvora.ini puts the database on a PostgreSQL server: two computers
// (two work folders) on one server database. Runs on the test cluster only (tst_startup_server_pg).
class TestStartupServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Skipped unless the test engine is PostgreSQL, since both cases need a live server.
        if (!testengine::postgres())
            QSKIP("runs on the PostgreSQL test cluster only (KELVORA_TEST_ENGINE=postgresql; ctest's _pg test)");
        KV_REQUIRE_TEST_ENGINE();
    }
    // Cleared before every case, so each one starts without that variable set.
    void init() { qunsetenv("KELVORA_ADMIN_PASSWORD"); }
    void firstComputerCreatesSecondJoins();
    void unreachableServerIsReported();
};

namespace {

// Writes the driver and the location's host, port, name and user under [Database]; the location's
// engine field is not written, the driver key is always postgresql.
void pointSettingsAt(const DatabaseLocation& l)
{
    QSettings ini(folders::iniFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("postgresql"));
    ini.setValue(QStringLiteral("Database/Host"), l.host);
    ini.setValue(QStringLiteral("Database/Port"), l.port);
    ini.setValue(QStringLiteral("Database/Name"), l.name);
    ini.setValue(QStringLiteral("Database/User"), l.user);
}

} // namespace

void TestStartupServer::firstComputerCreatesSecondJoins()
{
    TempWorkFolder scratchHome;
    ScratchLocation server(scratchHome.file(QStringLiteral("nao-usada")));
    QString tablePassword;
    {
        TempWorkFolder counter;
        pointSettingsAt(server.location());
        Database db;
        int asked = 0;
        // The prompt counts its calls: creating the database must call it exactly once.
        const auto r = startup::openMainDatabase(db, [&] {
            ++asked;
            return std::optional<QString>(QStringLiteral("Senha-Do-Dono"));
        });
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.created);
        QCOMPARE(asked, 1);
        QCOMPARE(db.engine(), Engine::PostgreSQL);
        // Nothing went into the computer's data folder: the database is on the server.
        QVERIFY(!Database::existsIn(settings::aliasPath(QLatin1String(settings::dataAlias))));
        tablePassword = startup::tablePassword();
        QVERIFY(db.setTablePassword(tablePassword));
        const QString hash
            = sql::select(db, QStringLiteral("SELECT SENHA FROM USUARIOS WHERE LOGIN = 'QZW'")).scalar().toString();
        // The owner's row must hold a hash that accepts the password typed at creation written in
        // lowercase.
        QVERIFY(passwords::verify(hash, QStringLiteral("senha-do-dono")));
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'DO BALCAO')")).ok());
    }
    {
        // The second computer has the same [Database] lines and the installation's table password;
        // it opens what the first made, asks nothing and creates nothing.
        TempWorkFolder desk;
        pointSettingsAt(server.location());
        // The table password made on the first computer goes into this computer's settings, so
        // both open the tables with the same one.
        settings::setValue(QLatin1String(settings::tablePassword), tablePassword);
        Database db;
        const auto r = startup::openMainDatabase(db, [] {
            // Any call to the prompt records a failure, because a database that already exists
            // must open without questions.
            QTest::qFail("must not ask", __FILE__, __LINE__);
            return std::optional<QString>();
        });
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(!r.created);
        QCOMPARE(sql::select(db, QStringLiteral("SELECT Nome FROM tbCliente")).scalar().toString(),
            QStringLiteral("DO BALCAO"));
        QVERIFY(db.setTablePassword(tablePassword));
    }
}

void TestStartupServer::unreachableServerIsReported()
{
    TempWorkFolder work;
    DatabaseLocation nowhere;
    nowhere.engine = Engine::PostgreSQL;
    // libpq takes a host that is a path as a socket folder; nothing listens in this new folder, so
    // the connection fails without touching the network.
    nowhere.host = work.file(QStringLiteral("servidor-desligado"));
    nowhere.port = 5432;
    nowhere.name = QStringLiteral("loja");
    pointSettingsAt(nowhere);
    Database db;
    const auto r = startup::openMainDatabase(db, [] {
        QTest::qFail("must not ask", __FILE__, __LINE__);
        return std::optional<QString>();
    });
    QVERIFY(!r.ok);
    QVERIFY(!r.created);
    QVERIFY2(r.error.contains(QStringLiteral("Não foi possível conectar")) && r.error.contains(nowhere.host),
        qPrintable(r.error));
    // Nothing was made on this computer either.
    QVERIFY(!Database::existsIn(settings::aliasPath(QLatin1String(settings::dataAlias))));
    // A failed start must not store a table password either.
    QVERIFY(!settings::contains(QLatin1String(settings::tablePassword)));
}

QTEST_GUILESS_MAIN(TestStartupServer)
#include "tst_startup_server.moc"
