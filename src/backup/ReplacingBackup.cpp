#include "backup/ReplacingBackup.h"

#include "backup/BackupFile.h"
#include "backup/SafeFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace replacingbackup {

namespace {

    // The archive's volumes on disk: the first, then .002, .003, ... as long as they follow.
    QStringList volumes(const QString& first)
    {
        QStringList out;
        for (int n = 1; n <= 999; ++n) {
            const QString name = n == 1 ? first : TBackupFile::volumeName(first, n);
            if (!QFileInfo::exists(name))
                break;
            out << name;
        }
        return out;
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

} // namespace

QString temporaryName(const QString& archive)
{
    const QFileInfo info(archive);
    return info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() + QStringLiteral(".gravando.")
        + (info.suffix().isEmpty() ? QStringLiteral("bck") : info.suffix());
}

bool run(TBackupFile& engine, const QStringList& patterns, const QString& archive, QString* problem)
{
    const QString temp = temporaryName(archive);
    for (const QString& stale : volumes(temp))
        QFile::remove(stale);
    const bool ok = engine.Backup(patterns, temp);
    const QStringList written = volumes(temp);
    if (!ok) {
        for (const QString& part : written)
            QFile::remove(part);
        return false;
    }
    // One rename per volume, the first volume last. A single-volume archive is replaced in one
    // step; a split one killed between two renames is a mix that the reader's checks refuse.
    for (qsizetype n = written.size() - 1; n >= 0; --n) {
        const QString target = n == 0 ? archive : TBackupFile::volumeName(archive, int(n + 1));
        if (!moveOver(written[n], target, problem)) {
            for (const QString& part : volumes(temp))
                QFile::remove(part);
            return false;
        }
    }
    // Old continuation volumes beyond the new count would be taken for part of the new archive.
    const QStringList old = volumes(archive);
    for (qsizetype n = written.size(); n < old.size(); ++n)
        QFile::remove(old[n]);
    return true;
}

} // namespace replacingbackup
