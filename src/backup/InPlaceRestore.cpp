#include "backup/InPlaceRestore.h"

#include "backup/BackupFile.h"
#include "backup/DatabaseCopies.h"
#include "backup/SafeFiles.h"
#include "backup/Steps.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QScopeGuard>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

const QString journalPattern = QStringLiteral("restauracao-*.diario");
const QByteArray tempLine("temp\t");
const QByteArray moveLine("move\t");
const QByteArray commitLine("commit\n");

// A journal is held locked by the run that writes it, so that another run's recovery passes it by.
bool lockExclusive(int fd, bool wait)
{
#ifdef Q_OS_UNIX
    return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(wait);
    return true;
#endif
}

bool syncFile(QFile& file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

struct Journal {
    QStringList temporaries;
    QList<TBackupStagedFile> moves;
    bool committed = false;
};

Journal parse(const QByteArray& text)
{
    Journal j;
    // Only whole lines count: a line cut by a crash is not one.
    const qsizetype end = text.lastIndexOf('\n');
    for (const QByteArray& line : text.left(end + 1).split('\n')) {
        if (line.startsWith(tempLine)) {
            j.temporaries << QString::fromUtf8(line.mid(tempLine.size()));
        } else if (line.startsWith(moveLine)) {
            const QList<QByteArray> parts = line.mid(moveLine.size()).split('\t');
            if (parts.size() == 2)
                j.moves.append({ QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]) });
        } else if (line + '\n' == commitLine) {
            j.committed = true;
        }
    }
    return j;
}

// A database restored over an old one must not meet the old one's log or journal: SQLite would
// apply their pages, another database's, to the restored file. The old database is being replaced
// whole, so what they held goes with it.
void forgetOldCompanions(const QString& target)
{
    if (!databasefiles::isDatabase(target))
        return;
    for (const QString& companion : databasefiles::companions(target))
        QFile::remove(companion);
}

// Finishes (committed) or undoes (not committed) what one journal describes.
void settle(const Journal& j, QStringList* problems)
{
    if (!j.committed) {
        for (const QString& temporary : j.temporaries) {
            if (QFileInfo(temporary).fileName().startsWith(QLatin1String(".kvr-")))
                QFile::remove(temporary);
        }
        return;
    }
    for (const TBackupStagedFile& move : j.moves) {
        if (!QFileInfo(move.temporary).fileName().startsWith(QLatin1String(".kvr-"))
            || !safefiles::inspect(move.temporary).exists)
            continue; // moved in before the interruption
        QString why;
        forgetOldCompanions(move.target);
        if (!safefiles::moveIntoPlace(move.temporary, move.target, &why)) {
            QFile::remove(move.temporary);
            if (problems)
                problems->append(why);
        }
    }
}

} // namespace

InPlaceRestore::InPlaceRestore(const QString& journalFolder)
    : m_folder(journalFolder)
{
}

QString InPlaceRestore::defaultJournalFolder() { return folders::priv(); }

void InPlaceRestore::recover(const QString& journalFolder, QStringList* problems)
{
    const QDir dir(journalFolder);
    for (const QString& name : dir.entryList({ journalPattern }, QDir::Files | QDir::Hidden)) {
        QFile journal(dir.filePath(name));
        if (!journal.open(QIODevice::ReadWrite) || !lockExclusive(journal.handle(), false))
            continue; // a restore still running, or not ours to read
        settle(parse(journal.readAll()), problems);
        journal.remove();
    }
}

bool InPlaceRestore::restore(TBackupFile& engine, const QString& archive)
{
    m_problem.clear();
    recover(m_folder);
    if (!folders::ensure(m_folder, &m_problem))
        return false;
    // A named file from the start (never an unnamed temporary one): a crash must leave it findable.
    QFile journal;
    for (int attempt = 0; attempt < 100 && !journal.isOpen(); ++attempt) {
        journal.setFileName(m_folder
            + QStringLiteral("/restauracao-%1-%2.diario")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        journal.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!journal.isOpen() || !lockExclusive(journal.handle(), true)) {
        m_problem = QStringLiteral("%1: %2").arg(journal.fileName(), journal.errorString());
        return false;
    }
    // Gone once the run is over, whichever way: only a crash leaves it for recover().
    const auto removeJournal = qScopeGuard([&] { journal.remove(); });
    bool journalOk = true;
    auto append = [&](const QByteArray& line) { journalOk = journalOk && journal.write(line) == line.size() && journal.flush(); };

    // Each temporary file is in the journal before it exists, so a crash never leaves one unknown.
    const bool defer = engine.DeferRestoredFiles();
    const auto ownerHears = engine.OnStaging;
    engine.setDeferRestoredFiles(true);
    engine.OnStaging = [&](TBackupFile& sender, const QString& temporary) {
        append(tempLine + temporary.toUtf8() + '\n');
        if (ownerHears)
            ownerHears(sender, temporary);
    };
    const bool read = engine.Restore(archive, QString());
    engine.setDeferRestoredFiles(defer);
    engine.OnStaging = ownerHears;
    const QList<TBackupStagedFile> staged = engine.StagedFiles();
    auto discardAll = [&] {
        for (const TBackupStagedFile& file : staged)
            QFile::remove(file.temporary);
    };
    if (!read)
        return false; // the engine removed what it staged
    if (!journalOk) {
        discardAll();
        m_problem = QStringLiteral("%1: %2; nothing was changed").arg(journal.fileName(), journal.errorString());
        return false;
    }

    // Whatever stands in a target's way now stops the restore before anything moves in.
    for (const TBackupStagedFile& file : staged) {
        QString why;
        if (!safefiles::checkTarget(file.target, &why)) {
            discardAll();
            m_problem = why + QStringLiteral("; nothing was changed");
            return false;
        }
    }
    for (const TBackupStagedFile& file : staged)
        append(moveLine + file.temporary.toUtf8() + '\t' + file.target.toUtf8() + '\n');
    journalOk = journalOk && syncFile(journal);
    append(commitLine);
    journalOk = journalOk && syncFile(journal);
    if (!journalOk) {
        discardAll();
        m_problem = QStringLiteral("%1: %2; nothing was changed").arg(journal.fileName(), journal.errorString());
        return false;
    }
    steps::reached(QStringLiteral("commit"));

    QStringList problems;
    for (const TBackupStagedFile& file : staged) {
        QString why;
        forgetOldCompanions(file.target);
        if (!safefiles::moveIntoPlace(file.temporary, file.target, &why)) {
            QFile::remove(file.temporary);
            problems << why;
        }
        steps::reached(QStringLiteral("in:") + file.target);
    }
    if (!problems.isEmpty())
        m_problem = QStringLiteral("not every restored file could be put in place: ") + problems.join(QStringLiteral("; "));
    return problems.isEmpty();
}
