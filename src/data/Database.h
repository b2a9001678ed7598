#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class Table;

// The main database: one SQLite file in the folder the data alias names. Opening checks that the
// file is ours and whole, creates a new one with the delivered contents when the folder has none,
// and migrates older schema versions forward.
class Database : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 1;
    static constexpr const char* fileName = "kelvora.db";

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
    bool open(const QString& folder, const Provisioning* provisioning = nullptr);
    // Closes every table opened on this database, then the connection (before a backup).
    void close();
    // Opens the same folder again after close(), handing over the table password accepted before;
    // tables that were open are not reopened.
    bool reopen();
    bool isOpen() const;

    QString errorText() const { return m_error; }
    QString folder() const { return m_folder; }
    QString filePath() const;
    static bool existsIn(const QString& folder);

    QSqlDatabase sql() const;

    // Hands the table password to the database; it is kept for later openings of the protected
    // table. False (and nothing kept) when it is not the right one.
    bool setTablePassword(const QString& password);
    bool tablePasswordAccepted() const { return m_tablePasswordOk; }
    // Whether a table (by name) may be opened now; sets errorText() when not.
    bool mayOpen(const QString& tableName);
    // Changes the stored table password (the current one must have been accepted).
    bool changeTablePassword(const QString& newPassword);

    // The database the program works on: the last one opened (programs have exactly one).
    static Database* current();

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
    bool create(const Provisioning& p);
    bool verifyCatalogue();
    bool migrate(int from);
    bool run(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
    void fail(const QString& text);

    QString m_connection;
    QString m_folder;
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
