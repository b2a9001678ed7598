#pragma once

#include <QString>

// The "changed since the last backup" mark that incremental backups select files by.
//
// Windows keeps it in the file's archive attribute, which the system sets on every write. Other
// systems have no such bit, so there the mark is kept the other way round: clearing it records the
// file's modification time and size in the extended attribute "user.kelvora.archive", and the mark
// counts as set whenever the file no longer matches that record (or has none). Any later write
// changes the modification time, so the mark behaves like the attribute and travels with the file.
// On file systems without extended attributes the record goes to a small list in the work folder
// (archive-marks.txt: modification time, size and path on each line).
namespace archiveflag {

bool isSet(const QString& path);
// False when the mark could be stored nowhere.
bool clear(const QString& path);

// The fallback list; tests point it elsewhere or force its use to cover file systems without
// extended attributes.
void setFallbackFile(const QString& path); // empty: <work folder>/archive-marks.txt
void setForceFallback(bool force);

} // namespace archiveflag
