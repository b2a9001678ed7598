#pragma once

#include <QString>
#include <QStringList>

class TBackupFile;

// A backup that never destroys the last good archive of its name: the engine writes under a
// temporary name beside it (volumes included), and only a completed archive is renamed over the
// old one, one rename per volume, the first volume last. A failed or cancelled run
// removes what it wrote; one that was killed leaves its temporary files, which the next run
// removes first.
namespace replacingbackup {

// The temporary name a backup into `archive` writes first.
QString temporaryName(const QString& archive);

// True when the archive was completed and put in place. On false, `problem` gets what went wrong
// when the engine did not already record it (a rename that failed).
bool run(TBackupFile& engine, const QStringList& patterns, const QString& archive, QString* problem = nullptr);

} // namespace replacingbackup
