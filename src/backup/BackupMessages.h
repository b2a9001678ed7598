#pragma once

#include <QString>

class TBackupFile;

// What the backup screens and `kelvora-backup database` tell the user when a run fails: the fixed
// texts stay, and a line in Portuguese says why, followed by the engine's own detail (the file
// concerned and the system's reason).
namespace backupmessages {

// Why the engine's last run failed; empty when it recorded no error (a cancelled run).
QString engineReason(const TBackupFile& engine, bool restoring);
// "\n\n" + reason, or nothing when there is no reason: ready to append to a fixed text.
QString appended(const QString& reason);

} // namespace backupmessages
