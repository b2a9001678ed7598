#include "backup/StagedRestore.h"

#include "backup/BackupFile.h"
#include "backup/DatabaseCopies.h"
#include "backup/SafeFiles.h"
#include "backup/Steps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

struct ManifestEntry {
    QString kind; // "replace", "add" or "aside"
    QString name;
};

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// One rename that replaces an existing target in a single step (rename(2), or MoveFileEx with
// replacing on Windows), so the target name never points at nothing.
bool moveOver(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    return !error;
}

bool removeTree(const QString& path)
{
    QDir dir(path);
    return !dir.exists() || dir.removeRecursively();
}

// A process that is killed keeps what it wrote in the page cache, but a power cut does not: the
// staged files and the folder entries are pushed to the disk before the moves that depend on them.
void syncToDisk(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

// Opens the database in folder once and reads it: SQLite rolls a hot journal back into the file and
// deletes it, so the file alone is the whole database again. False when the file is not a sound
// SQLite database.
bool settleDatabase(const QString& folder, bool fullCheck)
{
    const QString connection = QStringLiteral("kelvora-restore-check");
    bool ok = false;
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        sql.setDatabaseName(folder + u'/' + QLatin1String(StagedRestore::databaseFile));
        if (sql.open()) {
            QSqlQuery q(sql);
            if (fullCheck) {
                ok = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
                    && q.value(0).toString() == QLatin1String("ok");
                // An empty or foreign file passes the check too; ours always has its tables.
                ok = ok && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")) && q.next()
                    && q.value(0).toInt() > 0;
            } else {
                ok = q.exec(QStringLiteral("PRAGMA schema_version")) && q.next();
            }
        }
        sql.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// A path below a folder: no root, no backslash, no empty, "." or ".." part.
bool isRelativeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\'))
        return false;
    const QStringList parts = name.split(u'/');
    return !parts.contains(QString()) && !parts.contains(QStringLiteral(".")) && !parts.contains(QStringLiteral(".."));
}

// Every file below the staging folder, as paths relative to it.
QStringList stagedFiles(const QString& staging)
{
    QStringList names;
    const QDir root(staging);
    QDirIterator it(staging, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << root.relativeFilePath(it.next());
    names.sort();
    return names;
}

// Makes the folders of `relativeDir` below root, refusing a link or a file where a folder goes:
// nothing moves in through a link another user may have left in the target.
bool makeFolders(const QString& root, const QString& relativeDir, QString* why)
{
    QString path = root;
    for (const QString& part : relativeDir.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            *why = QStringLiteral("%1: a symbolic link is in the way; nothing is written through it").arg(path);
            return false;
        }
        if (info.exists() && !info.isDir()) {
            *why = QStringLiteral("%1: a file is in the way of a folder").arg(path);
            return false;
        }
        if (!info.exists()) {
            if (!QDir().mkdir(path)) {
                *why = QStringLiteral("%1: cannot be created").arg(path);
                return false;
            }
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    return true;
}

QList<ManifestEntry> readManifest(const QString& path, QString* commit)
{
    QList<ManifestEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        const QString kind = line.left(tab);
        const QString name = line.mid(tab + 1);
        if (!isRelativeName(name))
            continue;
        if (kind == u"commit")
            *commit = name;
        else
            entries.append({ kind, name });
    }
    return entries;
}

// Puts the data folder back as it was before the moves of a swap whose commit was not reached.
// Every step checks where the file is now, so running it again after an interruption is harmless.
void rollBack(const QString& data, const QString& staging, const QString& previous, const QList<ManifestEntry>& entries)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString inData = data + u'/' + it->name;
        if (it->kind == u"add") {
            if (!QFileInfo::exists(staging + u'/' + it->name))
                QFile::remove(inData);
        } else {
            const QString kept = previous + u'/' + it->name;
            if (safefiles::inspect(kept).exists) // a link set aside counts, even one that leads nowhere
                moveOver(kept, inData);
        }
    }
    syncToDisk(data);
}

void removeLeftovers(const QString& staging, const QString& previous)
{
    // The manifest goes first: without it the rest is plain leftovers, whatever happens next.
    QFile::remove(previous + u'/' + QLatin1String(StagedRestore::manifestFile));
    removeTree(previous);
    removeTree(staging);
}

} // namespace

StagedRestore::StagedRestore(const QString& dataFolder)
    : m_dataFolder(QDir::cleanPath(QDir(dataFolder).absolutePath()))
{
}

QString StagedRestore::stagingFolder(const QString& dataFolder)
{
    return QDir::cleanPath(QDir(dataFolder).absolutePath()) + QStringLiteral(".restore");
}

QString StagedRestore::previousFolder(const QString& dataFolder)
{
    return QDir::cleanPath(QDir(dataFolder).absolutePath()) + QStringLiteral(".previous");
}

void StagedRestore::step(const QString& label)
{
    if (OnStep)
        OnStep(label);
    steps::reached(label);
}

void StagedRestore::recover(const QString& dataFolder)
{
    const QString data = QDir::cleanPath(QDir(dataFolder).absolutePath());
    const QString staging = stagingFolder(data);
    const QString previous = previousFolder(data);
    if (!QFileInfo::exists(staging) && !QFileInfo::exists(previous))
        return;
    QString commit;
    const QList<ManifestEntry> entries = readManifest(previous + u'/' + QLatin1String(manifestFile), &commit);
    // The commit is the last move: while its file still waits in the staging folder, nothing after
    // the previous database took effect.
    if (!commit.isEmpty() && QFileInfo::exists(staging + u'/' + commit))
        rollBack(data, staging, previous, entries);
    removeLeftovers(staging, previous);
}

StagedRestore::Outcome StagedRestore::restore(TBackupFile& engine, const QString& archive)
{
    recover(m_dataFolder);
    if (!QFileInfo(archive).isFile())
        return Outcome::MissingArchive;

    const QString staging = stagingFolder(m_dataFolder);
    const QString previous = previousFolder(m_dataFolder);
    m_problem.clear();

    // The engine unpacks into an empty staging folder, so the restore mode is decided against what
    // the data folder holds now; a file the mode leaves alone is not staged and so not touched.
    const TBackupFile::TRestoreMode mode = engine.RestoreMode();
    const auto ownerDecides = engine.OnRestoreFile;
    engine.setRestoreMode(TBackupFile::rmAll);
    engine.OnRestoreFile = [&](TBackupFile& sender, QString& target, quint32 date, bool& restore) {
        restore = TBackupFile::restoreWanted(mode, m_dataFolder + u'/' + QDir(staging).relativeFilePath(target), date);
        if (ownerDecides)
            ownerDecides(sender, target, date, restore);
    };

    Outcome outcome = Outcome::Restored;
    if (!QDir().mkpath(staging)) {
        m_problem = QStringLiteral("%1: cannot be created").arg(staging);
        outcome = Outcome::ArchiveFailed;
    } else {
        QFile::setPermissions(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!engine.Restore(archive, staging))
            outcome = Outcome::ArchiveFailed;
        else if (!checkStagedDatabase(staging)) {
            m_problem = QStringLiteral("%1: the restored database does not pass its integrity check")
                            .arg(m_dataFolder + u'/' + QLatin1String(databaseFile));
            outcome = Outcome::DatabaseDamaged;
        } else if (OnStaged && !OnStaged(staging, &m_problem)) {
            outcome = Outcome::Refused;
        } else if (!swapIn(staging, previous)) {
            if (m_problem.isEmpty())
                m_problem
                    = QStringLiteral("%1: the restored files could not be moved in; the previous ones were put back")
                          .arg(m_dataFolder);
            outcome = Outcome::SwapFailed;
        }
    }
    engine.setRestoreMode(mode);
    engine.OnRestoreFile = ownerDecides;
    removeLeftovers(staging, previous);
    return outcome;
}

bool StagedRestore::checkStagedDatabase(const QString& staging)
{
    // An archive without a database file restores the other files only, as it always did. One
    // restored with its stored path may hold it in a folder of its own.
    bool ok = true;
    for (const QString& name : stagedFiles(staging)) {
        if (QFileInfo(name).fileName() != QLatin1String(databaseFile))
            continue;
        const QString folder = QFileInfo(staging + u'/' + name).absolutePath();
        ok = settleDatabase(folder, true) && ok;
        // Closing the check's connection checkpointed any log the archive carried into the file; a
        // journal or log SQLite left in place is not one it would use, and must not travel with the
        // restored database, nor meet the one in the data folder.
        for (const QString& companion : databasefiles::companions(folder + u'/' + QLatin1String(databaseFile)))
            QFile::remove(companion);
    }
    return ok;
}

bool StagedRestore::swapIn(const QString& staging, const QString& previous)
{
    QStringList names = stagedFiles(staging);
    if (names.isEmpty())
        return true;
    const QString database = QLatin1String(databaseFile);
    const QString commit = names.contains(database) ? database : names.last();
    names.removeOne(commit);

    const QString data = m_dataFolder;
    auto inData = [&](const QString& name) { return data + u'/' + name; };

    // Only a file or a link gives way to a restored file: a folder (with everything in it) or a
    // special file in its place stops the restore before anything moves.
    for (const QString& name : stagedFiles(staging)) {
        const QString folder = QFileInfo(name).path();
        if (folder != u"." && !makeFolders(data, folder, &m_problem))
            return false;
        const safefiles::Entry there = safefiles::inspect(inData(name));
        if (there.exists && !there.regular && !QFileInfo(inData(name)).isSymLink()) {
            m_problem = QStringLiteral("%1: is not a regular file; it is left as it is").arg(inData(name));
            return false;
        }
    }

    // A hot journal or a log beside the old database is rolled back or checkpointed into it now, so
    // that the old file stays a whole database on its own until the commit replaces it. What is left
    // of them goes aside with the old files: SQLite would apply a log it finds beside the restored
    // file to it, pages of another database.
    const bool replacesDatabase = commit == database;
    QStringList companions;
    if (replacesDatabase) {
        for (const QString& path : databasefiles::companions(inData(database))) {
            if (safefiles::inspect(path).exists)
                companions << QFileInfo(path).fileName();
        }
    }
    if (!companions.isEmpty() && QFileInfo::exists(inData(database))) {
        settleDatabase(data, false);
        companions.removeIf([&](const QString& name) { return !safefiles::inspect(inData(name)).exists; });
    }

    QList<ManifestEntry> entries;
    for (const QString& name : std::as_const(names))
        entries.append(
            { safefiles::inspect(inData(name)).exists ? QStringLiteral("replace") : QStringLiteral("add"), name });
    for (const QString& name : std::as_const(companions))
        entries.append({ QStringLiteral("aside"), name });

    if (!removeTree(previous) || !QDir().mkpath(previous))
        return false;
    for (const ManifestEntry& e : std::as_const(entries)) {
        if (e.name.contains(u'/') && !QDir().mkpath(previous + u'/' + QFileInfo(e.name).path()))
            return false;
    }
    for (const QString& name : std::as_const(names))
        syncToDisk(staging + u'/' + name);
    syncToDisk(staging + u'/' + commit);
    syncToDisk(staging);
    {
        QByteArray text = "commit\t" + commit.toUtf8() + '\n';
        for (const ManifestEntry& e : std::as_const(entries))
            text += e.kind.toUtf8() + '\t' + e.name.toUtf8() + '\n';
        QSaveFile manifest(previous + u'/' + QLatin1String(manifestFile));
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(text) != text.size() || !manifest.commit())
            return false;
        syncToDisk(previous);
    }
    step(QStringLiteral("manifest"));

    bool ok = true;
    for (const ManifestEntry& e : std::as_const(entries)) {
        if (e.kind != u"add") {
            ok = moveOver(inData(e.name), previous + u'/' + e.name);
            if (!ok)
                break;
            step(QStringLiteral("aside:") + e.name);
        }
        if (e.kind != u"aside") {
            ok = moveOver(staging + u'/' + e.name, inData(e.name));
            if (!ok)
                break;
            step(QStringLiteral("in:") + e.name);
        }
    }
    if (ok) {
        syncToDisk(previous);
        ok = moveOver(staging + u'/' + commit, inData(commit));
    }
    if (!ok) {
        rollBack(data, staging, previous, entries);
        return false;
    }
    syncToDisk(data);
    step(QStringLiteral("commit"));
    return true;
}
