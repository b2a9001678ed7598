#pragma once

#include "data/Dialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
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
    static constexpr int schemaVersion = 6;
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

    // Transactions nest: the outermost begins and commits, inner ones are savepoints.
    bool begin();
    bool commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    void setError(const QString& text) { m_error = text; }

Q_SIGNALS:
    void aboutToClose();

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

    QString m_connection;
    DatabaseLocation m_location;
    Dialect m_dialect;
    QString m_error;
    bool m_tablePasswordOk = false;
    QString m_tablePassword; // kept in memory only, as the old engine kept it for the session
    int m_depth = 0;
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
