#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;
class TBackupFile;

// A database in use is never archived as its files lie on disk. SQLite keeps the newest commits in
// the write-ahead log ("kelvora.db-wal") until a checkpoint moves them into the file, so the file
// alone misses them, and the file and its log read one after the other while another program
// writes can disagree. Each of our databases that a backup's patterns name is read through SQLite
// instead, with "VACUUM INTO" into a private folder: that is one read transaction, so the copy holds
// exactly what was committed when it began, whatever other connections commit or keep uncommitted
// meanwhile, as one self-contained file in rollback-journal mode (the file archives always held).
// The archive stores the copy under the database's own name and leaves the log, the shared-memory
// index and any journal out: an archive restores to one database file, as it always did.
//
// Copying the file after a checkpoint would not do: a checkpoint cannot finish while another
// connection reads, and unless a read lock is held across the whole copy a later checkpoint may
// rewrite pages under it. The online backup API would serve as well, but needs SQLite's own handle
// from under the SQL driver; VACUUM INTO is plain SQL and also leaves the copy compact.
namespace databasefiles {

// Whether a path names one of our database files (by its name).
bool isDatabase(const QString& path);
// The files SQLite keeps beside a database while it is in use or after a crash: the write-ahead
// log, its shared-memory index and the rollback journal.
QStringList companions(const QString& databasePath);

// The consistent copies for one backup run; they are removed with this object.
class ConsistentCopies {
public:
    // The copies go into a new private folder inside scratchFolder (made when missing).
    explicit ConsistentCopies(const QString& scratchFolder);
    ~ConsistentCopies();
    ConsistentCopies(const ConsistentCopies&) = delete;
    ConsistentCopies& operator=(const ConsistentCopies&) = delete;

    // Copies every database the patterns name (as the engine will list them) and tells the engine
    // to store the copies in their place. False, with the file and SQLite's reason in problem, when
    // one could not be copied: a backup without it must not be made.
    bool prepare(TBackupFile& engine, const QStringList& patterns, QString* problem);

private:
    QString m_scratch;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace databasefiles
