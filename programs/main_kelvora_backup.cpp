#include "backup/BackupCli.h"
#include "backup/BackupFile.h"
#include "backup/ServerBackup.h"
#include "backup/StagedRestore.h"
#include "platform/Folders.h"
#include "platform/System.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

// "database backup ARCHIVE" and "database restore ARCHIVE": the installation's own database, wherever
// Kelvora.ini puts it. On a server the archive holds a consistent snapshot taken while the shop
// keeps working; restores never leave half a database.
int database(const QStringList& args, QTextStream& err)
{
    if (args.size() != 2 || (args[0] != u"backup" && args[0] != u"restore")) {
        err << "usage: kelvora-backup database backup|restore ARCHIVE\n";
        return 2;
    }
    TBackupFile engine;
    engine.setBackupTitle(QStringLiteral("Back-up"));
    engine.setCompressionLevel(TBackupFile::clFastest);
    engine.OnNeedDisk = [](TBackupFile&, int, bool&) {}; // volumes go beside the archive
    QString error;
    bool ok = false;
    const QString dataFolder = settings::aliasPath(QLatin1String(settings::dataAlias));
    if (args[0] == u"backup") {
        ok = serverbackup::configured()
            ? serverbackup::backup([&](const QStringList& patterns) { return engine.Backup(patterns, args[1]); }, &error)
            : engine.Backup({ dataFolder + QStringLiteral("/*.*") }, args[1]);
    } else if (serverbackup::configured()) {
        ok = serverbackup::restore(engine, args[1], &error);
    } else {
        StagedRestore::recover(dataFolder);
        ok = StagedRestore(dataFolder).restore(engine, args[1]) == StagedRestore::Outcome::Restored;
    }
    if (!ok)
        err << "kelvora-backup: " << (error.isEmpty() ? engine.ErrorText() : error) << "\n";
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    sys::ignoreBrokenPipe();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"database")
        return database(args.mid(1), err);
    return backupcli::run(args, out, err, isatty(STDERR_FILENO) != 0);
}
