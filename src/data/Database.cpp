#include "data/Database.h"

#include "data/Passwords.h"
#include "data/ProductCodes.h"
#include "data/Schema.h"
#include "data/StockLedger.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"

#include <QDir>
#include <atomic>
#include <iterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSettings>

namespace {

// Marks the file as ours ("KLVR"), so that another program's database is never taken for one.
constexpr int applicationId = 0x4B4C5652;

Database* g_current = nullptr;
std::atomic<int> g_counter = 0; // connections may be made on other threads (one per thread)

QString nativePath(const QString& p) { return QDir::toNativeSeparators(p); }

// Serialises two computers making the first database on one empty server database at once.
constexpr qint64 creationLock = 0x4B4C565201;

const QString postgresDriver = QStringLiteral("QPSQL");
const QString sqliteDriver = QStringLiteral("QSQLITE");

// Statements without values run as they are: PostgreSQL prepares only queries, not BEGIN, SAVEPOINT
// or CREATE.
bool execute(QSqlQuery& q, const QString& statement, const QVariantList& binds)
{
    if (binds.isEmpty())
        return q.exec(statement);
    if (!q.prepare(statement))
        return false;
    for (const QVariant& v : binds)
        q.addBindValue(v);
    return q.exec();
}

// The mode goes into the client library's connection string as it is: only its own words may.
QString badSslMode(const DatabaseLocation& where)
{
    static const QStringList sslModes { QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
        QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full") };
    if (where.sslMode.isEmpty() || sslModes.contains(where.sslMode))
        return {};
    return QStringLiteral("SslMode=%1 não é válido em [Database] de Kelvora.ini; use um de: %2.")
        .arg(where.sslMode, sslModes.join(QStringLiteral(", ")));
}

// A connection to the server of a location, under a given connection name.
QSqlDatabase serverConnection(const DatabaseLocation& where, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(postgresDriver, name);
    if (!where.host.isEmpty())
        db.setHostName(where.host);
    if (where.port > 0)
        db.setPort(where.port);
    if (!where.name.isEmpty())
        db.setDatabaseName(where.name);
    if (!where.user.isEmpty())
        db.setUserName(where.user);
    // Otherwise libpq finds the password itself (~/.pgpass, PGPASSFILE, PGSERVICE).
    const QString password = qEnvironmentVariable("KELVORA_DB_PASSWORD");
    if (!password.isEmpty())
        db.setPassword(password);
    QStringList options { QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=Kelvora") };
    if (!where.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + where.sslMode;
    db.setConnectOptions(options.join(u';'));
    return db;
}

QString unreachable(const DatabaseLocation& where, const QString& detail)
{
    return QStringLiteral("Não foi possível conectar ao banco de dados %1. Verifique se o servidor está "
                          "ligado e se este computador alcança a rede da loja; nenhum dado foi alterado.\n\n%2")
        .arg(where.describe(), detail.trimmed());
}

// Relations in the connection's schema (tables, views, sequences...): none means an empty database.
std::optional<qint64> relationCount(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                               "ON n.oid = c.relnamespace WHERE n.nspname = current_schema()"))
        || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The table password is handed over at every start. Its Argon2id hash stays the proof kept in the
// database; beside it this installation keeps, in its own settings (never in the database or an
// archive of it), a random key and a keyed digest of the last password it verified against that
// hash, which confirms the same password again in microseconds (see passwords::proof). The settings
// already hold the table password itself, so nothing there tells more than before.
constexpr const char* proofKeySetting = "TablePasswordKey";
constexpr const char* proofSetting = "TablePasswordProof";

bool confirmedBefore(const QString& storedHash, const QString& password)
{
    const QByteArray key = QByteArray::fromBase64(settings::value(QLatin1String(proofKeySetting)).toByteArray());
    const QByteArray proof = QByteArray::fromBase64(settings::value(QLatin1String(proofSetting)).toByteArray());
    return passwords::proofMatches(key, storedHash, password, proof);
}

void rememberConfirmed(const QString& storedHash, const QString& password)
{
    QByteArray key = QByteArray::fromBase64(settings::value(QLatin1String(proofKeySetting)).toByteArray());
    QByteArray proof = passwords::proof(key, storedHash, password);
    if (proof.isEmpty()) {
        key = passwords::newProofKey();
        settings::setValue(QLatin1String(proofKeySetting), QString::fromLatin1(key.toBase64()));
        proof = passwords::proof(key, storedHash, password);
    }
    const QString text = QString::fromLatin1(proof.toBase64());
    if (settings::value(QLatin1String(proofSetting)).toString() != text)
        settings::setValue(QLatin1String(proofSetting), text);
}

} // namespace

DatabaseLocation DatabaseLocation::sqlite(const QString& folder)
{
    DatabaseLocation l;
    l.engine = Engine::SQLite;
    l.folder = folder;
    return l;
}

DatabaseLocation DatabaseLocation::fromSettings()
{
    QSettings ini(folders::iniFile(), QSettings::IniFormat);
    const QString driver = ini.value(QStringLiteral("Database/Driver")).toString().trimmed().toLower();
    if (driver != QLatin1String("postgresql") && driver != QLatin1String("postgres") && driver != QLatin1String("pgsql"))
        return sqlite(settings::aliasPath(QLatin1String(settings::dataAlias)));
    DatabaseLocation l;
    l.engine = Engine::PostgreSQL;
    l.host = ini.value(QStringLiteral("Database/Host")).toString().trimmed();
    l.port = ini.value(QStringLiteral("Database/Port")).toInt();
    l.name = ini.value(QStringLiteral("Database/Name")).toString().trimmed();
    l.user = ini.value(QStringLiteral("Database/User")).toString().trimmed();
    l.sslMode = ini.value(QStringLiteral("Database/SslMode")).toString().trimmed();
    return l;
}

QString DatabaseLocation::describe() const
{
    if (engine == Engine::SQLite)
        return u'"' + nativePath(folder) + u'"';
    QString server = host.isEmpty() ? QStringLiteral("local") : host;
    if (port > 0)
        server += u':' + QString::number(port);
    return name.isEmpty() ? QStringLiteral("no servidor \"%1\"").arg(server)
                          : QStringLiteral("\"%1\" no servidor \"%2\"").arg(name, server);
}

std::optional<bool> Database::exists(const DatabaseLocation& where, QString* error)
{
    if (where.engine == Engine::SQLite)
        return existsIn(where.folder);
    if (const QString bad = badSslMode(where); !bad.isEmpty()) {
        if (error)
            *error = bad;
        return std::nullopt;
    }
    static std::atomic<int> probes = 0;
    const QString name = QStringLiteral("kelvora-probe-%1").arg(++probes);
    std::optional<bool> out;
    {
        QSqlDatabase db = serverConnection(where, name);
        if (!db.open()) {
            if (error)
                *error = unreachable(where, db.lastError().text());
        } else if (const auto n = relationCount(db)) {
            out = *n > 0;
        } else if (error) {
            *error = unreachable(where, db.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

Database::Database(QObject* parent)
    : QObject(parent)
    , m_connection(QStringLiteral("kelvora-%1").arg(++g_counter))
{
}

Database::~Database()
{
    close();
    if (g_current == this)
        g_current = nullptr;
    QSqlDatabase::removeDatabase(m_connection);
}

Database* Database::current() { return g_current; }

void Database::makeCurrent() { g_current = this; }

QString Database::filePath() const
{
    return m_location.engine == Engine::SQLite ? m_location.folder + u'/' + QLatin1String(fileName) : QString();
}

QString Database::metaTableName() const
{
    return m_location.engine == Engine::PostgreSQL ? QString::fromLatin1(metaTable) : QStringLiteral("kv_meta");
}

bool Database::existsIn(const QString& folder) { return QFileInfo::exists(folder + u'/' + QLatin1String(fileName)); }

QSqlDatabase Database::sql() const { return QSqlDatabase::database(m_connection, false); }

bool Database::isOpen() const { return sql().isOpen(); }

void Database::fail(const QString& text) { m_error = text; }

bool Database::run(QSqlDatabase& db, const QString& statement, const QVariantList& binds)
{
    QSqlQuery q(db);
    if (!execute(q, statement, binds)) {
        noteFailure(q.lastError());
        fail(q.lastError().text());
        return false;
    }
    return true;
}

bool Database::open(const DatabaseLocation& location, const Provisioning* provisioning)
{
    close();
    m_error.clear();
    m_tablePasswordOk = false;
    m_tablePassword.clear();
    m_location = location;
    m_dialect = Dialect(location.engine);
    const QString driver = location.engine == Engine::PostgreSQL ? postgresDriver : sqliteDriver;
    if (QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).driverName() != driver)
        QSqlDatabase::removeDatabase(m_connection);
    if (location.engine == Engine::PostgreSQL) {
        if (const QString bad = badSslMode(location); !bad.isEmpty()) {
            fail(bad);
            return false;
        }
        if (!openServer(provisioning))
            return false;
        g_current = this;
        return true;
    }
    m_location.folder = QDir::cleanPath(QDir(location.folder).absolutePath());
    const QString& dataDir = m_location.folder;

    if (!QFileInfo(dataDir).isDir()) {
        if (!provisioning) {
            fail(QStringLiteral("A pasta de dados \"%1\" não existe.").arg(nativePath(dataDir)));
            return false;
        }
        if (!QDir().mkpath(dataDir)) {
            fail(QStringLiteral("Não foi possível criar a pasta de dados \"%1\".").arg(nativePath(dataDir)));
            return false;
        }
        QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!existsIn(dataDir)) {
        if (!provisioning) {
            fail(QStringLiteral("Nenhum banco de dados encontrado em \"%1\".").arg(nativePath(dataDir)));
            return false;
        }
        if (!create(*provisioning))
            return false;
    }
    if (!openExisting())
        return false;
    g_current = this;
    return true;
}

bool Database::reopen()
{
    if (m_location.engine == Engine::SQLite && m_location.folder.isEmpty())
        return false;
    // The table password was handed over for the whole session: hand it again to what may now be
    // a restored database.
    const QString password = m_tablePassword;
    const DatabaseLocation where = m_location;
    if (!open(where))
        return false;
    if (!password.isEmpty())
        setTablePassword(password);
    return true;
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    Q_EMIT aboutToClose();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            while (m_depth > 0)
                rollback();
            // Refreshes the statistics of the tables this session's queries found out of date
            // (cheap when none is); the server keeps its own through autovacuum.
            if (m_location.engine == Engine::SQLite) {
                QSqlQuery(db).exec(QStringLiteral("PRAGMA optimize"));
                // Everything the log holds goes into the file now, and the log is emptied: should
                // another program still have the database open, the file alone is whole anyway. The
                // last connection to close removes the log and its index.
                QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
            db.close();
        }
    }
    m_depth = 0;
}

bool Database::openExisting()
{
    const QString path = filePath();
    QFileInfo info(path);
    if (!info.isFile()) {
        fail(QStringLiteral("\"%1\" não é um arquivo de banco de dados.").arg(nativePath(path)));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                            : QSqlDatabase::addDatabase(sqliteDriver, m_connection);
    db.setDatabaseName(path);
    // Another program writing the file makes this one wait a moment rather than fail at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_lockWait));
    if (!db.open()) {
        fail(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(nativePath(path), db.lastError().text()));
        return false;
    }
    auto refuse = [&](const QString& why) {
        db.close();
        fail(why);
        return false;
    };
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next())
        return refuse(QStringLiteral("O arquivo \"%1\" está danificado ou não é um banco de dados: %2")
                          .arg(nativePath(path), q.lastError().text()));
    if (q.value(0).toInt() != applicationId)
        return refuse(QStringLiteral("O arquivo \"%1\" não é um banco de dados deste programa. Ele não foi alterado.")
                          .arg(nativePath(path)));
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return refuse(QStringLiteral("O banco de dados \"%1\" está danificado: %2").arg(nativePath(path), q.lastError().text()));
    const int version = q.value(0).toInt();
    if (version > schemaVersion)
        return refuse(QStringLiteral("O banco de dados \"%1\" foi gravado por uma versão mais nova do programa. "
                                     "Atualize o programa para abri-lo.")
                          .arg(nativePath(path)));
    q.finish();
    // Write-ahead log: readers (another program, a backup's copy) never wait for a writer, and a
    // commit is one append to the log instead of a journal written and deleted. Full sync keeps
    // every commit on the disk when it returns, as the user's action expects.
    run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    run(db, QStringLiteral("PRAGMA synchronous=FULL"));
    run(db, QStringLiteral("PRAGMA case_sensitive_like=OFF"));
    // Bounds the rows that ANALYZE and "PRAGMA optimize" read per index, whatever the file's size.
    run(db, QStringLiteral("PRAGMA analysis_limit=1000"));
    if (version < schemaVersion && !migrate(version))
        return refuse(QStringLiteral("Não foi possível atualizar o banco de dados \"%1\": %2").arg(nativePath(path), m_error));
    if (!verifyCatalogue()) {
        const QString why = m_error;
        return refuse(why);
    }
    return true;
}

bool Database::openServer(const Provisioning* provisioning)
{
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                            : serverConnection(m_location, m_connection);
    if (!db.open()) {
        fail(unreachable(m_location, db.lastError().text()));
        return false;
    }
    applyLockWait(db);
    auto refuse = [&](const QString& why) {
        db.close();
        fail(why);
        return false;
    };
    const QString where = m_location.describe();
    auto count = relationCount(db);
    if (!count)
        return refuse(QStringLiteral("Não foi possível ler o banco de dados %1: %2").arg(where, db.lastError().text()));
    if (*count == 0) {
        if (!provisioning)
            return refuse(QStringLiteral("Nenhum banco de dados deste programa encontrado em %1.").arg(where));
        if (!createOnServer(*provisioning)) {
            const QString why = m_error;
            return refuse(why);
        }
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(metaTable))) || !q.next())
        return refuse(QStringLiteral("Não foi possível ler o banco de dados %1: %2").arg(where, q.lastError().text()));
    if (!q.value(0).toBool())
        return refuse(QStringLiteral("O banco de dados %1 não é um banco de dados deste programa. Ele não foi alterado.").arg(where));
    if (!q.exec(QStringLiteral("SELECT chave, valor FROM %1").arg(QLatin1String(metaTable))))
        return refuse(QStringLiteral("O banco de dados %1 está danificado: %2").arg(where, q.lastError().text()));
    QString mark;
    int version = -1;
    while (q.next()) {
        if (q.value(0).toString() == QLatin1String("application_id"))
            mark = q.value(1).toString();
        else if (q.value(0).toString() == QLatin1String("schema_version"))
            version = q.value(1).toInt();
    }
    q.finish();
    if (mark != QString::number(applicationId))
        return refuse(QStringLiteral("O banco de dados %1 não é um banco de dados deste programa. Ele não foi alterado.").arg(where));
    if (version < 1)
        return refuse(QStringLiteral("O banco de dados %1 está danificado: versão desconhecida.").arg(where));
    if (version > schemaVersion)
        return refuse(QStringLiteral("O banco de dados %1 foi gravado por uma versão mais nova do programa. "
                                     "Atualize o programa para abri-lo.")
                          .arg(where));
    if (version < schemaVersion && !migrate(version))
        return refuse(QStringLiteral("Não foi possível atualizar o banco de dados %1: %2").arg(where, m_error));
    if (!verifyCatalogue()) {
        const QString why = m_error;
        return refuse(why);
    }
    return true;
}

bool Database::createOnServer(const Provisioning& p)
{
    // One transaction: an interrupted first start leaves the server database as empty as it was.
    QSqlDatabase db = sql();
    bool ok = run(db, QStringLiteral("BEGIN"));
    ok = ok && run(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(creationLock));
    if (ok) {
        // Another computer may have made it while this one waited for the lock.
        const auto count = relationCount(db);
        if (!count) {
            fail(db.lastError().text());
            ok = false;
        } else if (*count > 0) {
            run(db, QStringLiteral("ROLLBACK"));
            return true;
        }
    }
    for (const QString& s : m_dialect.createStatements() + stockledger::createTriggers(m_dialect))
        ok = ok && run(db, s);
    ok = ok && run(db, QStringLiteral("CREATE TABLE %1 (chave text PRIMARY KEY, valor text)").arg(QLatin1String(metaTable)));
    ok = ok
        && run(db, QStringLiteral("INSERT INTO %1 VALUES ('application_id', ?), ('schema_version', ?)").arg(QLatin1String(metaTable)),
            { QString::number(applicationId), QString::number(schemaVersion) });
    ok = ok && insertDeliveredContents(db, p);
    ok = ok && run(db, QStringLiteral("COMMIT"));
    if (!ok) {
        const QString why = m_error;
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        fail(QStringLiteral("Não foi possível criar o banco de dados %1: %2").arg(m_location.describe(), why));
    }
    return ok;
}

bool Database::verifyCatalogue()
{
    QSqlDatabase db = sql();
    for (const schema::TableDef& t : schema::tables()) {
        const QSqlRecord rec = db.record(t.name.toLower());
        if (rec.isEmpty()) {
            fail(QStringLiteral("O banco de dados está danificado: a tabela \"%1\" não foi encontrada.").arg(t.fileName));
            return false;
        }
        for (const schema::Field& f : t.fields) {
            if (!rec.contains(f.name)) {
                fail(QStringLiteral("O banco de dados está danificado: o campo \"%1\" da tabela \"%2\" não foi encontrado.")
                         .arg(f.name, t.fileName));
                return false;
            }
        }
    }
    return true;
}

namespace {

// Version 2: the electronic invoices taken into stock (their access keys, so that none enters
// twice) and the suppliers' own item codes with the units their packages hold.
QStringList invoiceImportTables(const Dialect& d)
{
    return d.createStatements(*schema::table(QStringLiteral("tbNFeImportada")))
        + d.createStatements(*schema::table(QStringLiteral("tbFornecedorProduto")));
}

// Version 3: the product code unique in the database. A database already holding repeated codes
// is not refused: the codes are reported and the index is made once they are resolved.
QStringList noStatements(const Dialect&) { return {}; }

// Version 4: the till sessions, their withdrawals and top-ups, the sales they took and the
// closing count.
QStringList tillTables(const Dialect& d)
{
    QStringList out;
    for (const char* name : { "tbCaixaSessao", "tbCaixaMovimento", "tbCaixaVenda", "tbCaixaContagem" })
        out += d.createStatements(*schema::table(QLatin1String(name)));
    return out;
}

// Version 5: the running stock of every product, kept by the database from then on and started
// from the sums over every movement so far; and indexes for the dates the reports and the due-bill
// alert pick their rows by (the receipt date of service orders; the open bills by due date).
QStringList runningStockAndDateIndexes(const Dialect& d)
{
    QStringList out = d.createStatements(*schema::table(QLatin1String(stockledger::tableName)));
    auto index = [&](const char* table, const char* name) {
        const schema::TableDef* t = schema::table(QLatin1String(table));
        out << d.createIndex(*t, *t->index(QLatin1String(name)));
    };
    index("TOrdemServico", "byDtOs");
    index("tbreceber", "byVencimentoAberto");
    index("tbpagar", "byVencimentoAberto");
    return out + stockledger::createTriggers(d) + stockledger::rebuild(d);
}

// Version 6: the warranty of each delivered or finished service order.
QStringList warrantyTable(const Dialect& d)
{
    return d.createStatements(*schema::table(QStringLiteral("tbGarantiaOS")));
}

// Version 7: the computer each unfinished counter sale belongs to. Sales left open before it have
// no owner; the first counter that opens on such a sale takes it over.
QStringList openSaleOwners(const Dialect& d)
{
    return d.createStatements(*schema::table(QStringLiteral("tbVendaAberta")));
}

// What turns each version into the next one. A step only adds; it never needs the data of a
// later step. A step that must look at the data first does so in `check`, inside the step's
// transaction after its statements; what it has to tell the user goes in report.
struct MigrationStep {
    int version;
    QStringList (*statements)(const Dialect&);
    bool (*check)(Database& db, QString* report, QString* error) = nullptr;
};
const MigrationStep migrationSteps[] = {
    { 2, invoiceImportTables },
    { 3, noStatements, productcodes::migrate },
    { 4, tillTables },
    { 5, runningStockAndDateIndexes },
    { 6, warrantyTable },
    { 7, openSaleOwners },
};
static_assert(std::size(migrationSteps) == Database::schemaVersion - 1, "one step per version after the first");

} // namespace

int Database::storedVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    const bool read = m_location.engine == Engine::PostgreSQL
        ? q.exec(QStringLiteral("SELECT valor FROM %1 WHERE chave = 'schema_version'").arg(QLatin1String(metaTable)))
        : q.exec(QStringLiteral("PRAGMA user_version"));
    return read && q.next() ? q.value(0).toInt() : -1;
}

bool Database::migrate(int from)
{
    QSqlDatabase db = sql();
    const bool server = m_location.engine == Engine::PostgreSQL;
    for (const MigrationStep& step : migrationSteps) {
        if (step.version <= from)
            continue;
        // One transaction per version: an update cut short leaves the database at the version
        // before, whole, and the next start takes the step again.
        bool ok = run(db, m_dialect.beginTransaction());
        if (ok && server)
            ok = run(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(creationLock));
        if (ok) {
            // Another computer (or program) may have taken this step while this one waited.
            const int now = storedVersion(db);
            if (now < 0) {
                fail(QStringLiteral("versão desconhecida"));
                ok = false;
            } else if (now >= step.version) {
                run(db, QStringLiteral("ROLLBACK"));
                continue;
            }
        }
        for (const QString& s : step.statements(m_dialect))
            ok = ok && run(db, s);
        QString report;
        if (ok && step.check) {
            QString why;
            ok = step.check(*this, &report, &why);
            if (!ok)
                fail(why);
        }
        if (server)
            ok = ok
                && run(db,
                    QStringLiteral("UPDATE %1 SET valor = ? WHERE chave = 'schema_version'")
                        .arg(QLatin1String(metaTable)),
                    { QString::number(step.version) });
        else
            ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(step.version));
        ok = ok && run(db, QStringLiteral("COMMIT"));
        if (!ok) {
            const QString why = m_error;
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            fail(why);
            return false;
        }
        if (!report.isEmpty())
            Prompt::instance().warning(report, QStringLiteral("Atualização do banco de dados"));
    }
    // A migration adds tables and indexes the planner knows nothing about, and shops' files never
    // had statistics at all: take them now, once. On SQLite each index is sampled (a bounded read,
    // not a walk over the years of sales); the database stays usable if this fails.
    QSqlQuery stats(db);
    if (stats.exec(QStringLiteral("ANALYZE")) && !server)
        stats.exec(QStringLiteral("PRAGMA optimize"));
    return true;
}

bool Database::create(const Provisioning& p)
{
    // Built under a temporary name and renamed at the end, so that an interrupted first start never
    // leaves a half-made database behind.
    const QString& dataDir = m_location.folder;
    const QString temp = dataDir + QStringLiteral("/kelvora.db.new");
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    const QString conn = m_connection + QStringLiteral("-create");
    bool ok = true;
    // The file (and so the journal SQLite makes beside it with its mode) is private before the
    // first hash is written into it, whatever the umask.
    {
        QFile empty(temp);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            fail(QStringLiteral("Não foi possível criar o banco de dados em \"%1\": %2")
                     .arg(nativePath(dataDir), empty.errorString()));
            return false;
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(sqliteDriver, conn);
        db.setDatabaseName(temp);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_lockWait));
        if (!db.open()) {
            fail(QStringLiteral("Não foi possível criar o banco de dados em \"%1\": %2").arg(nativePath(dataDir), db.lastError().text()));
            ok = false;
        }
        ok = ok && run(db, QStringLiteral("PRAGMA application_id = %1").arg(applicationId));
        ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
        ok = ok && db.transaction();
        const QStringList statements = m_dialect.createStatements() + stockledger::createTriggers(m_dialect);
        for (const QString& s : statements)
            ok = ok && run(db, s);
        ok = ok && run(db, QStringLiteral("CREATE TABLE kv_meta (chave TEXT PRIMARY KEY, valor TEXT)"));
        ok = ok && insertDeliveredContents(db, p);
        // The commit is where a full disk shows: say so, rather than fail with nothing to tell.
        if (ok && !db.commit()) {
            fail(QStringLiteral("Não foi possível gravar o banco de dados em \"%1\": %2")
                     .arg(nativePath(dataDir), db.lastError().text()));
            ok = false;
        }
        if (!ok && db.isOpen())
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    // The database holds the users' password hashes: readable by its owner only, whatever the umask.
    if (ok)
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    if (ok) {
        // A log or journal without its database (the file was deleted, say) belongs to no database:
        // SQLite would apply it to the new one.
        for (const char* companion : { "-wal", "-shm", "-journal" })
            QFile::remove(filePath() + QLatin1String(companion));
        QFile file(temp);
        if (!file.rename(filePath())) {
            fail(QStringLiteral("Não foi possível gravar o banco de dados em \"%1\": %2")
                     .arg(nativePath(dataDir), file.errorString()));
            ok = false;
        }
    }
    if (!ok)
        QFile::remove(temp);
    return ok;
}

bool Database::insertDeliveredContents(QSqlDatabase& db, const Provisioning& p)
{
    // The delivered contents: the settings records, two job roles and the administrator.
    auto table = [](const char* name) { return schema::quote(QLatin1String(name)); };
    bool ok = run(db, QStringLiteral("INSERT INTO %1 VALUES ('table_password', ?)").arg(metaTableName()),
        { passwords::hash(p.tablePassword) });
    const QString today = Clock::instance().today().toString(Qt::ISODate);
    QStringList trues;
    QVariantList trueValues;
    QStringList flagFields;
    for (const schema::Field& f : schema::table(QStringLiteral("Checkbox"))->fields) {
        flagFields << schema::quote(f.name);
        trues << QStringLiteral("?");
        trueValues << QStringLiteral("True");
    }
    ok = ok
        && run(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table("Checkbox"), flagFields.join(u','), trues.join(u',')),
            trueValues);
    ok = ok && run(db, QStringLiteral("INSERT INTO %1 (\"desconto\") VALUES (0)").arg(table("configExt")));
    ok = ok && run(db, QStringLiteral("INSERT INTO %1 (\"mensagem1\", \"mensagem2\") VALUES (NULL, NULL)").arg(table("tb_mensagems")));
    ok = ok && run(db, QStringLiteral("INSERT INTO %1 (\"logocaminho\") VALUES (NULL)").arg(table("logo")));
    ok = ok && run(db, QStringLiteral("INSERT INTO %1 (\"imprimir\", \"daruma\") VALUES ('N', 'N')").arg(table("tbPortaImpressora")));
    ok = ok
        && run(db,
            QStringLiteral("INSERT INTO %1 (\"equipamento\", \"nserie\", \"dadosos\", \"obs\", \"previsao\") "
                           "VALUES (?, ?, ?, ?, ?)")
                .arg(table("tbCamposRef")),
            { QStringLiteral("Equipamento"), QStringLiteral("Nº Serie"), QStringLiteral("Defeito Reclamado"),
                QStringLiteral("Obs:"), QStringLiteral("SERVIÇOS / PEÇAS") });
    ok = ok && run(db, QStringLiteral("INSERT INTO %1 (\"empresa\") VALUES (NULL)").arg(table("empresa")));
    ok = ok && run(db, QStringLiteral("INSERT INTO %1 (\"funcao\") VALUES (?)").arg(table("tbFuncao")), { QStringLiteral("TÉCNICO") });
    ok = ok && run(db, QStringLiteral("INSERT INTO %1 (\"funcao\") VALUES (?)").arg(table("tbFuncao")), { QStringLiteral("ATENDENTE") });
    ok = ok
        && run(db,
            QStringLiteral("INSERT INTO %1 (\"dt_inc\", \"status\", \"nome\", \"login\", \"senha\", \"admin\") "
                           "VALUES (?, 'S', 'ADMINISTRADOR', 'QZW', ?, 'S')")
                .arg(table("USUARIOS")),
            { today, passwords::hash(p.adminPassword) });
    return ok;
}

bool Database::setTablePassword(const QString& password)
{
    QSqlQuery q(sql());
    if (!q.exec(QStringLiteral("SELECT valor FROM %1 WHERE chave = 'table_password'").arg(metaTableName())) || !q.next()) {
        fail(QStringLiteral("O banco de dados não tem a senha de tabela registrada."));
        return false;
    }
    const QString stored = q.value(0).toString();
    m_tablePasswordOk = confirmedBefore(stored, password) || passwords::verify(stored, password);
    if (m_tablePasswordOk)
        rememberConfirmed(stored, password);
    m_tablePassword = m_tablePasswordOk ? password : QString();
    if (!m_tablePasswordOk)
        fail(QStringLiteral("Senha de tabela inválida para USUARIOS.DB. Verifique a configuração da instalação."));
    return m_tablePasswordOk;
}

QString Database::shopSetting(const QString& key)
{
    QSqlQuery q(sql());
    q.prepare(QStringLiteral("SELECT valor FROM %1 WHERE chave = ?").arg(metaTableName()));
    q.addBindValue(QLatin1String(shopSettingPrefix) + key);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

bool Database::setShopSetting(const QString& key, const QString& value)
{
    const QString name = QLatin1String(shopSettingPrefix) + key;
    Transaction tx(*this);
    QSqlDatabase db = sql();
    const bool ok = tx.ok() && run(db, QStringLiteral("DELETE FROM %1 WHERE chave = ?").arg(metaTableName()), { name })
        && run(db, QStringLiteral("INSERT INTO %1 (chave, valor) VALUES (?, ?)").arg(metaTableName()), { name, value })
        && tx.commit();
    return ok;
}

bool Database::changeTablePassword(const QString& newPassword)
{
    if (!m_tablePasswordOk) {
        fail(QStringLiteral("Informe a senha de tabela atual antes de trocá-la."));
        return false;
    }
    QSqlDatabase db = sql();
    return run(db, QStringLiteral("UPDATE %1 SET valor = ? WHERE chave = 'table_password'").arg(metaTableName()),
        { passwords::hash(newPassword) });
}

bool Database::mayOpen(const QString& tableName)
{
    const schema::TableDef* t = schema::table(tableName);
    if (!t) {
        fail(QStringLiteral("Tabela \"%1\" não existe.").arg(tableName));
        return false;
    }
    if (t->name == QLatin1String("USUARIOS") && !m_tablePasswordOk) {
        fail(QStringLiteral("A tabela USUARIOS.DB é protegida: a senha de tabela não foi informada ou não confere."));
        return false;
    }
    return true;
}

bool Database::reconnect()
{
    if (m_location.engine != Engine::PostgreSQL || !QSqlDatabase::contains(m_connection))
        return false;
    Q_EMIT connectionReset();
    QSqlDatabase db = sql();
    db.close();
    m_depth = 0; // the server ended whatever transaction the old session had
    if (!db.open()) {
        fail(unreachable(m_location, db.lastError().text()));
        return false;
    }
    applyLockWait(db);
    return true;
}
