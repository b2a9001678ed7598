#pragma once

#include <QString>
#include <QStringList>

class TBackupFile;

// A backup that never destroys the last good archive of its name: the engine writes under a
// temporary name beside it (volumes included), and only a completed archive that stored at least one
// file takes the old one's place. A failed or cancelled run removes what it wrote.
//
// One volume replaces one volume with a single rename. A split archive (or one replacing a split
// archive) cannot change all its names in one step, so the swap keeps a journal beside the archive:
//   1. every new volume is written and synced under its temporary name;
//   2. the journal names how many new and old volumes there are;
//   3. the old continuation volumes (.002, ...) move aside, the new ones take their names;
//   4. the new first volume is renamed over the old one: the commit;
//   5. the old volumes set aside and the journal are removed.
// recover() (run before the next backup or restore of that archive) puts the old volumes back when
// the commit was not reached and finishes the clean-up when it was: the archive is one whole archive
// again, the old or the new.
namespace replacingbackup {

// The temporary name a backup into `archive` writes first.
QString temporaryName(const QString& archive);
// The journal of a split swap in progress.
QString journalName(const QString& archive);

// Settles what an interrupted backup into `archive` left beside it. Cheap when nothing was left.
void recover(const QString& archive);

// True when the archive was completed and put in place. On false, `problem` gets what went wrong
// when the engine did not already record it (nothing stored, a rename that failed).
bool run(TBackupFile& engine, const QStringList& patterns, const QString& archive, QString* problem = nullptr);

} // namespace replacingbackup
