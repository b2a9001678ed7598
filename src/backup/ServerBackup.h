#pragma once

#include <QString>
#include <QStringList>

#include "backup/RestoreAccess.h"

#include <functional>

class TBackupFile;

// Backup and restore when the shop's database lives on a PostgreSQL server ([Database]
// Driver=postgresql). The archive is the same as on a single computer: one database file,
// "kelvora.db", so an archive from either kind of installation restores into the other.
//   - backup: a consistent snapshot of the server database (other computers keep working while it
//     is read) is written to a temporary folder and archived from there;
//   - restore: the archive is unpacked into a temporary folder, its database is checked, and the
//     server database takes its contents in one transaction: the shop sees either the database it
//     had or the whole restored one.
namespace serverbackup {

// Whether the settings put the database on a server.
bool configured();

// archiveFiles archives the given file patterns (the backup engine, through whatever keeps the
// last good archive of that name); it runs while the snapshot's temporary folder exists, and says
// itself why it failed (error is left empty then).
bool backup(const std::function<bool(const QStringList& patterns)>& archiveFiles, QString* error);
// The archive's database must let this installation in (restoreaccess::admit, asking through
// askPassword when it was made elsewhere) before the server's contents are replaced.
bool restore(TBackupFile& engine, const QString& archive, QString* error,
    const restoreaccess::AskPassword& askPassword = {});

} // namespace serverbackup
