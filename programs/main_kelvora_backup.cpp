/*
 * Entry point of the backup tool. A first argument "database" sends the remaining arguments to
 * databasecommand, which asks its questions on standard input. Anything else goes to backupcli,
 * which is told whether stderr is a terminal.
 */
#include "backup/BackupCli.h"
#include "backup/DatabaseCommand.h"
#include "platform/System.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char* argv[])
{
    sys::keepNewFilesPrivate();
    sys::ignoreBrokenPipe();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"database") {
        return databasecommand::run(
            args.mid(1), [&err](const QString& question) { return databasecommand::readFromStandardInput(question, err); },
            err);
    }
    return backupcli::run(args, out, err, isatty(STDERR_FILENO) != 0);
}
