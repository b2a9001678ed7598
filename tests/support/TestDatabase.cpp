/*
 * Picks the engine from environment variables and makes scratch databases on it. On PostgreSQL,
 * administrative statements go through onCluster, which registers a connection under a name used
 * once, runs one statement and unregisters it again. ScratchLocation creates a database named per
 * process on construction and drops it on destruction. TestDatabase declares its work folder
 * first, so that folder exists before settleEngine computes the data folder. The scratch location
 * follows, and then the Database that opens it.
 */
#include "TestDatabase.h"

#include "platform/Folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace {

// Host, port and user are read fresh on each call. The port is 0 when the variable is unset or not
// a number, and no password is set.
DatabaseLocation cluster(const QString& name)
{
    DatabaseLocation l;
    l.engine = Engine::PostgreSQL;
    l.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
    l.port = qEnvironmentVariableIntValue("KELVORA_TEST_PGPORT");
    l.user = qEnvironmentVariable("KELVORA_TEST_PGUSER");
    l.name = name;
    return l;
}

// Runs one statement on a database of the cluster through a short-lived connection of its own.
bool onCluster(const QString& database, const QString& statement, QString* error = nullptr)
{
    // The counter gives every call its own connection name, e.g. the third call uses
    // "kelvora-test-admin-3", so no name is reused.
    static int counter = 0;
    const QString name = QStringLiteral("kelvora-test-admin-%1").arg(++counter);
    bool ok = false;
    {
        const DatabaseLocation l = cluster(database);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(l.host);
        // A positive port only, so an unset variable leaves the driver's default.
        if (l.port > 0)
            db.setPort(l.port);
        db.setUserName(l.user);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(statement);
            if (!ok && error)
                *error = q.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

namespace testengine {

Engine engine()
{
    // Only "postgresql", in any letter case, selects PostgreSQL; an unset variable or any other
    // value gives SQLite.
    return qEnvironmentVariable("KELVORA_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
        ? Engine::PostgreSQL
        : Engine::SQLite;
}

bool required() { return qEnvironmentVariableIsSet("KELVORA_TEST_PG_REQUIRED"); }

QString unavailable()
{
    // The checks run from cheapest to costliest: driver, host variable, then a live query. SQLite
    // always yields an empty reason.
    if (engine() != Engine::PostgreSQL)
        return {};
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("PostgreSQL run: Qt's PostgreSQL driver is not installed (scripts/install-deps)");
    if (qEnvironmentVariable("KELVORA_TEST_PGHOST").isEmpty())
        return QStringLiteral(
            "PostgreSQL run: no test cluster (KELVORA_TEST_PGHOST is not set; scripts/test starts one)");
    QString error;
    if (!onCluster(QStringLiteral("postgres"), QStringLiteral("SELECT 1"), &error))
        return QStringLiteral("PostgreSQL run: the test cluster cannot be reached: ") + error;
    return {};
}

} // namespace testengine

ScratchLocation::ScratchLocation(const QString& folder)
{
    if (testengine::engine() == Engine::SQLite) {
        m_location = DatabaseLocation::sqlite(folder);
        return;
    }
    static int counter = 0;
    // Process id plus counter keeps parallel test processes and several scratch databases apart,
    // e.g. kv_test_4242_2. The name is digits and underscores only, so it is spliced unquoted into
    // the statement.
    const QString name = QStringLiteral("kv_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    QString error;
    if (!onCluster(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name), &error))
        qFatal("test database: cannot create %s on the test cluster: %s", qPrintable(name), qPrintable(error));
    m_location = cluster(name);
}

ScratchLocation::~ScratchLocation()
{
    // WITH (FORCE) lets the drop go through even if connections remain open. The result is
    // ignored.
    if (m_location.engine == Engine::PostgreSQL)
        onCluster(
            QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_location.name));
}

QByteArray ScratchLocation::fingerprint() const
{
    if (m_location.engine == Engine::SQLite) {
        QFile f(m_location.folder + u'/' + QLatin1String(Database::fileName));
        // An absent or unreadable file gives an empty array, so those two cases compare equal.
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
    // Tables, columns, types and extensions: what opening a database could have added or changed.
    QByteArray out;
    // A counter and prefix of its own keep these names apart from onCluster's.
    static int counter = 0;
    const QString name = QStringLiteral("kelvora-test-print-%1").arg(++counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(m_location.host);
        if (m_location.port > 0)
            db.setPort(m_location.port);
        db.setUserName(m_location.user);
        db.setDatabaseName(m_location.name);
        if (db.open()) {
            QSqlQuery q(db);
            // ORDER BY 1 makes the bytes deterministic, so an unchanged schema gives an identical
            // fingerprint. If the connection fails, the result is empty.
            q.exec(QStringLiteral(
                "SELECT table_name || '.' || column_name || ':' || data_type FROM information_schema.columns "
                "WHERE table_schema = current_schema() UNION ALL SELECT 'ext:' || extname FROM pg_extension "
                "ORDER BY 1"));
            while (q.next())
                out += q.value(0).toString().toUtf8() + '\n';
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

bool ScratchLocation::execRaw(const QString& statement) const
{
    // Errors from the cluster are discarded here; only the boolean comes back.
    if (m_location.engine == Engine::PostgreSQL)
        return onCluster(m_location.name, statement);
    // The folder may not exist yet, and SQLite creates the file but not the folders above it.
    QDir().mkpath(m_location.folder);
    static int counter = 0;
    const QString name = QStringLiteral("kelvora-test-raw-%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_location.folder + u'/' + QLatin1String(Database::fileName));
        ok = db.open() && QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

namespace {
// A screen test that meets no cluster in its PostgreSQL run ends as skipped (ctest's return code
// 77) with the reason, unless scripts/test asked for the cluster.
QString settleEngine()
{
    // Static, so the cluster is probed once per process. Exit code 77 marks the test as skipped.
    static const QString why = testengine::unavailable();
    if (!why.isEmpty()) {
        if (testengine::required())
            qFatal("%s", qPrintable(why));
        fprintf(stderr, "SKIP: %s\n", qPrintable(why));
        std::exit(77);
    }
    return settings::aliasPath(QLatin1String(settings::dataAlias));
}
}

TestDatabase::TestDatabase()
    : m_scratch(std::make_unique<ScratchLocation>(settleEngine()))
    , m_db(std::make_unique<Database>())
{
    // Handing over both passwords makes this open create the delivered database with them.
    const Database::Provisioning p { adminPassword, tablePassword };
    if (!m_db->open(m_scratch->location(), &p))
        qFatal("test database: %s", qPrintable(m_db->errorText()));
    // As in an installation, Kelvora.ini holds the table password the database was made with.
    settings::setValue(QLatin1String(settings::tablePassword), tablePassword);
}

TestDatabase::~TestDatabase()
{
    m_db.reset(); // the connection goes before its database
    m_scratch.reset();
}

QString TestDatabase::dataFolder() const { return settings::aliasPath(QLatin1String(settings::dataAlias)); }

void TestDatabase::unlockUsers()
{
    if (!m_db->setTablePassword(tablePassword))
        qFatal("test database: table password refused");
}

std::unique_ptr<Database> TestDatabase::openAnother()
{
    auto other = std::make_unique<Database>();
    // Whatever the other open changes, the remembered database is made current again. When none
    // was current, nothing is restored.
    Database* keep = Database::current();
    if (!other->open(location()))
        qFatal("test database: second connection: %s", qPrintable(other->errorText()));
    // The test's own database stays the one the screens use.
    if (keep && keep != other.get())
        keep->makeCurrent();
    return other;
}
