#include "backup/DatabaseCopies.h"

#include "backup/BackupFile.h"
#include "backup/StagedRestore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>

namespace databasefiles {

namespace {

    // Another program's commit in progress is waited for as the programs wait for each other.
    constexpr int lockWait = 5000;

    bool copyDatabase(const QString& live, const QString& copy, QString* why, bool* notDatabase)
    {
        // SQLITE_NOTADB: the file does not start as a database file does.
        constexpr int notADatabase = 26;
        static std::atomic<int> counter = 0;
        const QString connection = QStringLiteral("kelvora-backup-copy-%1").arg(++counter);
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(live);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWait));
            if (!db.open()) {
                *why = db.lastError().text();
            } else {
                QSqlQuery q(db);
                // The target is a bound value: a folder name never becomes SQL.
                ok = q.prepare(QStringLiteral("VACUUM INTO ?"));
                q.addBindValue(copy);
                ok = ok && q.exec();
                if (!ok) {
                    *why = q.lastError().text();
                    *notDatabase = (q.lastError().nativeErrorCode().toInt() & 0xff) == notADatabase;
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    // The copy is dated as the database was last written: its log counts, as it holds the newest
    // commits (a restore that keeps newer files compares this date).
    void dateAsLive(const QString& live, const QString& copy)
    {
        QDateTime last = QFileInfo(live).lastModified();
        const QFileInfo log(live + QStringLiteral("-wal"));
        if (log.exists() && log.size() > 0 && log.lastModified() > last)
            last = log.lastModified();
        QFile file(copy);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(last, QFileDevice::FileModificationTime);
    }

} // namespace

bool isDatabase(const QString& path)
{
    return QFileInfo(path).fileName() == QLatin1String(StagedRestore::databaseFile);
}

QStringList companions(const QString& databasePath)
{
    return { databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm"),
        databasePath + QStringLiteral("-journal") };
}

ConsistentCopies::ConsistentCopies(const QString& scratchFolder)
    : m_scratch(scratchFolder)
{
}

ConsistentCopies::~ConsistentCopies() = default;

bool ConsistentCopies::prepare(TBackupFile& engine, const QStringList& patterns, QString* problem)
{
    QHash<QString, QString> sources = engine.ContentsFrom();
    QStringList excluded = engine.ExcludedFiles();
    const bool incremental = engine.BackupMode() == TBackupFile::bmIncremental;
    for (const QString& pattern : patterns) {
        for (const QString& path : TBackupFile::listFiles(pattern, incremental, engine.FollowLinks())) {
            if (!isDatabase(path) || sources.contains(path) || excluded.contains(path))
                continue;
            if (!m_dir) {
                QDir().mkpath(m_scratch);
                m_dir = std::make_unique<QTemporaryDir>(m_scratch + QStringLiteral("/copia-XXXXXX"));
                if (!m_dir->isValid()) {
                    *problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_scratch), m_dir->errorString());
                    m_dir.reset();
                    return false;
                }
            }
            // One folder per database, each copy under the database's own name.
            const QString folder = m_dir->filePath(QString::number(sources.size() + 1));
            const QString copy = folder + u'/' + QFileInfo(path).fileName();
            QString why;
            bool notDatabase = false;
            if (!QDir().mkpath(folder) || !copyDatabase(path, copy, &why, &notDatabase)) {
                // A file of that name that SQLite does not take for a database at all is in use by
                // no one as a database: it is stored as it is (a restore refuses it).
                if (notDatabase)
                    continue;
                *problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
                return false;
            }
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            dateAsLive(path, copy);
            sources.insert(path, copy);
            excluded << companions(path) << QDir::cleanPath(QFileInfo(copy).absoluteFilePath());
        }
    }
    engine.setContentsFrom(sources);
    engine.setExcludedFiles(excluded);
    return true;
}

} // namespace databasefiles
