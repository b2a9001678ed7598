#pragma once

#include "data/Dialect.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class Table;

// Where the main database is: one SQLite file in a folder (one computer), or a database on a
// PostgreSQL server of the shop (several computers). Never holds a password read from a file of
// ours: the server's password comes from the PostgreSQL client's own conventions (~/.pgpass,
// PGPASSFILE, PGSERVICE) or from KELVORA_DB_PASSWORD in the environment.
struct DatabaseLocation {
    Engine engine = Engine::SQLite;
    QString folder; // SQLite: the data folder
    // PostgreSQL: empty values are left to the client library's defaults and environment.
    QString host;
    int port = 0;
    QString name;
    QString user;
    QString sslMode;

    static DatabaseLocation sqlite(const QString& folder);
    // The [Database] section of Kelvora.ini: Driver=sqlite (the default; the data alias's folder)
    // or Driver=postgresql with Host, Port, Name, User and SslMode.
    static DatabaseLocation fromSettings();
    // How messages name it: the folder, or the database and its server.
    QString describe() const;
};

// The main database. Opening checks that it is ours and whole, creates it with the delivered
// contents when there is none yet (an empty folder or an empty PostgreSQL database), and migrates
// older schema versions forward.
class Database : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 7;
    static constexpr const char* fileName = "kelvora.db";
    // Our own bookkeeping on PostgreSQL (the mark, the schema version, the table password).
    static constexpr const char* metaTable = "_kelvora";

    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    // What a new database starts with. The administrator's password is the one typed at the first
    // start; the table password comes from the settings (one is made up and saved when missing).
    struct Provisioning {
        QString adminPassword;
        QString tablePassword;
    };

    // Opens the database in folder. When the folder holds no database and provisioning is given,
    // creates it; without provisioning a missing database is an error. On failure errorText() says
    // why, in Portuguese, and nothing on disk was changed.
    bool open(const QString& folder, const Provisioning* provisioning = nullptr)
    {
        return open(DatabaseLocation::sqlite(folder), provisioning);
    }
    bool open(const DatabaseLocation& location, const Provisioning* provisioning = nullptr);
    // Closes every table opened on this database, then the connection (before a backup).
    void close();
    // Opens the same folder again after close(), handing over the table password accepted before;
    // tables that were open are not reopened.
    bool reopen();
    bool isOpen() const;

    QString errorText() const { return m_error; }
    QString folder() const { return m_location.folder; }
    const DatabaseLocation& location() const { return m_location; }
    Engine engine() const { return m_location.engine; }
    const Dialect& dialect() const { return m_dialect; }
    QString filePath() const;
    static bool existsIn(const QString& folder);
    // Whether the location already holds a database (ours or not). A server that cannot be reached
    // gives nullopt and the message in error.
    static std::optional<bool> exists(const DatabaseLocation& location, QString* error);
    // The table of our own bookkeeping (table password; on PostgreSQL also the mark and version).
    QString metaTableName() const;

    QSqlDatabase sql() const;

    // Hands the table password to the database; it is kept for later openings of the protected
    // table. False (and nothing kept) when it is not the right one.
    bool setTablePassword(const QString& password);
    bool tablePasswordAccepted() const { return m_tablePasswordOk; }
    // Whether a table (by name) may be opened now; sets errorText() when not.
    bool mayOpen(const QString& tableName);
    // Changes the stored table password (the current one must have been accepted).
    bool changeTablePassword(const QString& newPassword);

    // Settings that belong to the shop rather than to one computer (the PIX receiver, say): kept in
    // the database, so every computer of the shop sees them and every backup carries them. An
    // empty text when not set.
    static constexpr const char* shopSettingPrefix = "loja.";
    QString shopSetting(const QString& key);
    bool setShopSetting(const QString& key, const QString& value);

    // The database the program works on: the last one opened (programs have exactly one).
    static Database* current();
    void makeCurrent();

    // Runs work as one unit: begins a transaction, calls work, commits. When the unit fails because
    // another computer held a lock longer than the wait allows (or the engine gave up a deadlock),
    // or because the connection to the server was lost, all of it is rolled back, the connection
    // is opened again if it was lost, and the unit runs once more. When it still fails, errorText()
    // says in Portuguese what could not be done: operation is that, as an infinitive phrase
    // ("gravar o registro em CONTAS.DB"). Work reports its own failures through setError() and
    // the statements' errors through noteFailure(); a refusal of its own (no statement failed) is
    // not repeated. Inside a transaction already begun, work runs in a savepoint and is repeated,
    // if need be, by the outer unit.
    bool atomically(const QString& operation, const std::function<bool()>& work);

    // What a failed statement says about repeating it.
    enum class Failure { None, Busy, ConnectionLost, Other };
    Failure classify(const QSqlError& error) const;
    // Records the failure of a statement run on this database, for atomically() to judge.
    void noteFailure(const QSqlError& error);
    Failure lastFailure() const { return m_failure; }
    // Whether the failure just seen came from a connection to the server that is gone: a server
    // restarted or a network blip. Asks the server itself when the error does not say.
    bool connectionLost(const QSqlError& error);
    // Opens the connection to the server again after it was lost; tables stay open and read their
    // rows afresh on their next move. False (errorText() set) when the server is still unreachable.
    bool reconnect();

    // How long a statement waits for a lock another connection holds before it gives up (busy
    // timeout on the file, lock timeout on the server); applied at once and to later openings.
    void setLockWait(int milliseconds);
    int lockWait() const { return m_lockWait; }
    static constexpr int defaultLockWait = 5000;

    // Transactions nest: the outermost begins and commits, inner ones are savepoints.
    bool begin();
    bool commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    void setError(const QString& text) { m_error = text; }

Q_SIGNALS:
    void aboutToClose();
    // The connection is about to be dropped and opened again: statements prepared on it are void.
    void connectionReset();

private:
    bool openExisting();
    bool openServer(const Provisioning* provisioning);
    bool create(const Provisioning& p);
    bool createOnServer(const Provisioning& p);
    bool insertDeliveredContents(QSqlDatabase& db, const Provisioning& p);
    bool verifyCatalogue();
    bool migrate(int from);
    int storedVersion(QSqlDatabase& db);
    bool run(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
    void fail(const QString& text);
    void applyLockWait(QSqlDatabase& db);

    QString m_connection;
    DatabaseLocation m_location;
    Dialect m_dialect;
    QString m_error;
    bool m_tablePasswordOk = false;
    QString m_tablePassword; // kept in memory only, as the old engine kept it for the session
    int m_depth = 0;
    int m_lockWait = defaultLockWait;
    Failure m_failure = Failure::None;
};

// Puts back the program's current database when it goes out of scope: opening a second database
// (a backup's, a copy being written) makes that one current.
class KeepCurrentDatabase {
public:
    KeepCurrentDatabase()
        : m_db(Database::current())
    {
    }
    ~KeepCurrentDatabase()
    {
        if (m_db)
            m_db->makeCurrent();
    }
    KeepCurrentDatabase(const KeepCurrentDatabase&) = delete;
    KeepCurrentDatabase& operator=(const KeepCurrentDatabase&) = delete;

private:
    QPointer<Database> m_db;
};

// Commits when told to; rolls back when it goes out of scope otherwise.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return m_active; }
    bool commit();

private:
    Database& m_db;
    bool m_active = false;
};
