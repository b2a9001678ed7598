#pragma once

#include <QStringList>

class QTextStream;

// The command-line tool on the backup engine, for backups run from cron or a systemd timer:
//   backup ARCHIVE PATTERN... [--level fastest|none|default|max] [--max-size BYTES] [--title TEXT]
//                          [--no-file-list]
//   restore ARCHIVE [TARGET] [--mode all|no-overwrite|newer|existing|existing-newer] [--full-path]
//   list ARCHIVE
// Continuation volumes are taken from beside the archive; a missing one fails the run. The
// "database" command (the installation's own database) is databasecommand's; usage() names it too.
namespace backupcli {

// args without the program name. Returns the exit status: 0 success, 1 failure, 2 bad usage.
int run(const QStringList& args, QTextStream& out, QTextStream& err, bool showProgress);
QString usage();

} // namespace backupcli
