/*
 * Makes a new backup replace the archive of the same name, so that the name always holds either
 * the whole old archive or the whole new one. run first settles any earlier interruption with
 * recover. It then has the engine write under temporaryName. A single volume is renamed over the
 * archive. A split archive instead records its volume counts in a journal, moves the old
 * continuation volumes aside, moves the new ones in, and renames the first volume last. After an
 * interruption, recover uses that journal: a surviving temporary first volume means the commit
 * never happened, so undo runs; otherwise finish runs.
 */
#include "backup/ReplacingBackup.h"

#include "backup/BackupFile.h"
#include "backup/SafeFiles.h"
#include "backup/Steps.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace replacingbackup {

namespace {

    // Volume counts above this are out of range for both volumeCount and readJournal.
    constexpr int lastVolume = 999;

    // Volume 1 is the given name itself; only later volumes get TBackupFile's volume name.
    QString volume(const QString& first, int n) { return n == 1 ? first : TBackupFile::volumeName(first, n); }

    // The archive's volumes on disk: the first, then .002, .003, ... as long as they follow.
    int volumeCount(const QString& first)
    {
        // A gap ends the count: with .002 and .004 present but .003 missing, the count is 2.
        int n = 0;
        while (n < lastVolume && safefiles::inspect(volume(first, n + 1)).exists)
            ++n;
        return n;
    }

    QString siblingName(const QString& archive, const QString& tag)
    {
        const QFileInfo info(archive);
        // For /d/copia.zip and tag gravando this gives /d/.copia.gravando.zip; a name without a
        // suffix gets .bck.
        return info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() + u'.' + tag + u'.'
            + (info.suffix().isEmpty() ? QStringLiteral("bck") : info.suffix());
    }

    // Where an old continuation volume waits while the new ones take the names.
    QString asideName(const QString& archive, int n)
    {
        return TBackupFile::volumeName(siblingName(archive, QStringLiteral("anterior")), n);
    }

    // rename(2) replaces the target in one step, so the name never points at nothing.
    bool moveOver(const QString& from, const QString& to, QString* problem)
    {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        if (problem)
            *problem = QStringLiteral("%1: %2").arg(to, safefiles::systemError(errno));
        return false;
    }

    // Renames are only as durable as the folder that holds them.
    void syncFolder(const QString& archive)
    {
#ifdef Q_OS_UNIX
        // The folder is opened read-only only to fsync it, which flushes its entries; a failure to
        // open or sync is not reported.
        const int fd = ::open(QFile::encodeName(QFileInfo(archive).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
#else
        Q_UNUSED(archive);
#endif
    }

    void removeVolumes(const QString& first, int count)
    {
        for (int n = 1; n <= count; ++n)
            QFile::remove(volume(first, n));
    }

    struct Swap {
        int newVolumes = 0;
        int oldVolumes = 0;
    };

    bool readJournal(const QString& path, Swap* swap)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // simplified() drops the newline and collapses runs of blanks, so "novos 3 antigos 1\n"
        // splits into exactly four parts.
        const QList<QByteArray> parts = file.readAll().simplified().split(' ');
        bool okNew = false, okOld = false;
        if (parts.size() != 4 || parts[0] != "novos" || parts[2] != "antigos")
            return false;
        swap->newVolumes = parts[1].toInt(&okNew);
        swap->oldVolumes = parts[3].toInt(&okOld);
        // A swap always has a new first volume, so newVolumes is at least 1; oldVolumes is 0 when
        // no archive existed before.
        return okNew && okOld && swap->newVolumes >= 1 && swap->newVolumes <= lastVolume && swap->oldVolumes >= 0
            && swap->oldVolumes <= lastVolume;
    }

    // Puts the old continuation volumes back and takes the new ones away: before the commit the
    // old first volume still holds the archive's name.
    void undo(const QString& archive, const Swap& swap)
    {
        const QString temp = temporaryName(archive);
        // Covers every continuation number either side used. An aside copy goes back over its
        // name. A name with no aside copy that lies beyond the old count but within the new one,
        // and whose temporary twin is gone, was moved in by this swap and is removed.
        for (int n = 2; n <= std::max(swap.newVolumes, swap.oldVolumes); ++n) {
            const QString aside = asideName(archive, n);
            const QString name = TBackupFile::volumeName(archive, n);
            if (safefiles::inspect(aside).exists)
                moveOver(aside, name, nullptr);
            else if (n > swap.oldVolumes && n <= swap.newVolumes && !safefiles::inspect(volume(temp, n)).exists)
                QFile::remove(name); // a new volume where the old archive had none
        }
        // Then every temporary volume still present is deleted, the first one included.
        removeVolumes(temp, swap.newVolumes);
    }

    void finish(const QString& archive, const Swap& swap)
    {
        // Starts at 2 because the old first volume was never set aside: the commit rename replaced
        // it.
        for (int n = 2; n <= swap.oldVolumes; ++n)
            QFile::remove(asideName(archive, n));
    }

} // namespace

QString temporaryName(const QString& archive) { return siblingName(archive, QStringLiteral("gravando")); }

QString journalName(const QString& archive)
{
    const QFileInfo info(archive);
    // Unlike siblingName this keeps the whole file name: /d/copia.zip gives /d/.copia.zip.troca.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".troca");
}

void recover(const QString& archive)
{
    const QString journal = journalName(archive);
    const QString temp = temporaryName(archive);
    Swap swap;
    if (!QFileInfo::exists(journal)) {
        // A run killed while writing: its volumes so far, never part of the archive.
        removeVolumes(temp, volumeCount(temp));
        return;
    }
    // A journal that cannot be read or parsed is only removed, leaving the volumes as they stand.
    if (readJournal(journal, &swap)) {
        // The commit is the rename of the new first volume: while it waits, nothing took effect.
        if (safefiles::inspect(temp).exists)
            undo(archive, swap);
        else
            finish(archive, swap);
        syncFolder(archive);
    }
    QFile::remove(journal);
    syncFolder(archive);
}

bool run(TBackupFile& engine, const QStringList& patterns, const QString& archive, QString* problem)
{
    // Leftover temporary or set-aside volumes from an earlier run are settled first, so they
    // cannot be mistaken for this run's.
    recover(archive);
    const QString temp = temporaryName(archive);
    const bool ok = engine.Backup(patterns, temp);
    // Counted before the result is checked, so a split write that failed part-way is removed
    // volume by volume.
    const int written = volumeCount(temp);
    if (!ok) {
        removeVolumes(temp, written);
        return false;
    }
    // An archive that holds nothing (every file vanished during the run) is no backup of them.
    if (engine.FilesDone() == 0) {
        removeVolumes(temp, written);
        if (problem)
            *problem = QStringLiteral("%1: no file was stored; the previous archive was kept").arg(archive);
        return false;
    }
    // The written volumes' entries are made durable before any of them replaces the archive.
    syncFolder(archive);
    steps::reached(QStringLiteral("written"));

    const int old = volumeCount(archive);
    // Here old is 0 (no archive yet) or 1, so one rename replaces it with no journal.
    if (written == 1 && old <= 1) {
        if (!moveOver(temp, archive, problem)) {
            QFile::remove(temp);
            return false;
        }
        syncFolder(archive);
        steps::reached(QStringLiteral("commit"));
        return true;
    }

    const Swap swap { written, old };
    {
        // QSaveFile writes elsewhere and renames on commit, so the journal is either whole or
        // absent.
        QSaveFile journal(journalName(archive));
        // Three new volumes over two old ones give "novos 3 antigos 2\n".
        const QByteArray text = QStringLiteral("novos %1 antigos %2\n").arg(written).arg(old).toLatin1();
        if (!journal.open(QIODevice::WriteOnly) || journal.write(text) != text.size() || !journal.commit()) {
            if (problem)
                *problem = QStringLiteral("%1: %2").arg(journalName(archive), journal.errorString());
            removeVolumes(temp, written);
            return false;
        }
    }
    syncFolder(archive);
    steps::reached(QStringLiteral("journal"));

    // Any rename failing before the commit brings back the old archive and drops the journal;
    // problem already holds the failed rename's message.
    auto giveUp = [&] {
        undo(archive, swap);
        QFile::remove(journalName(archive));
        syncFolder(archive);
        return false;
    };
    // Old continuation volumes move aside before any new one takes a name, so none of them is
    // overwritten.
    for (int n = 2; n <= old; ++n) {
        if (!moveOver(TBackupFile::volumeName(archive, n), asideName(archive, n), problem))
            return giveUp();
        steps::reached(QStringLiteral("aside:%1").arg(n));
    }
    syncFolder(archive);
    for (int n = 2; n <= written; ++n) {
        if (!moveOver(volume(temp, n), TBackupFile::volumeName(archive, n), problem))
            return giveUp();
        steps::reached(QStringLiteral("in:%1").arg(n));
    }
    syncFolder(archive);
    // The commit: afterwards the temporary first name is gone, which is what tells recover to
    // finish rather than undo.
    if (!moveOver(temp, archive, problem))
        return giveUp();
    syncFolder(archive);
    steps::reached(QStringLiteral("commit"));
    // Clean-up follows the commit, so a crash here leaves only work that recover completes with
    // finish.
    finish(archive, swap);
    QFile::remove(journalName(archive));
    syncFolder(archive);
    steps::reached(QStringLiteral("done"));
    return true;
}

} // namespace replacingbackup
