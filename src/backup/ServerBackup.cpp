/*
 * Backs up and restores a server database through a private temporary folder. Backup opens the
 * server named in the settings, writes a snapshot into that folder's "dados" subfolder and hands
 * the archiver the database file's path there. Restore unpacks the archive into the same kind of
 * folder, checks it holds a database and lets this installation in, then loads it into the server.
 * Each function keeps the folder until it returns, so archiving and loading run while the files
 * exist.
 */
#include "backup/ServerBackup.h"

#include "backup/BackupFile.h"
#include "backup/BackupMessages.h"
#include "data/Database.h"
#include "data/Snapshot.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace serverbackup {

namespace {

    // Private temporary folders in the work folder's Priv, as the program's other temporary files.
    std::unique_ptr<QTemporaryDir> temporaryFolder(QString* error)
    {
        folders::ensure(folders::priv());
        // QTemporaryDir replaces the trailing X's with a unique name and, by default, deletes the
        // folder with everything in it when the object is destroyed.
        auto dir = std::make_unique<QTemporaryDir>(folders::priv() + QStringLiteral("/servidor-XXXXXX"));
        if (!dir->isValid()) {
            if (error)
                *error = QStringLiteral("Não foi possível criar uma pasta temporária em \"%1\".").arg(folders::priv());
            return nullptr;
        }
        return dir;
    }

    bool openServer(Database& db, QString* error)
    {
        if (db.open(DatabaseLocation::fromSettings()))
            return true;
        if (error)
            *error = db.errorText();
        return false;
    }

} // namespace

bool configured() { return DatabaseLocation::fromSettings().engine == Engine::PostgreSQL; }

bool backup(const std::function<bool(const QStringList& patterns)>& archiveFiles, QString* error)
{
    const auto dir = temporaryFolder(error);
    if (!dir)
        return false;
    const QString folder = dir->filePath(QStringLiteral("dados"));
    {
        // The inner scope closes the server connection once the snapshot is written, before
        // archiving starts.
        Database server;
        // If the server cannot be opened, no snapshot is attempted; either failure fills error
        // itself.
        if (!openServer(server, error) || !snapshot::write(server, folder, error))
            return false;
    }
    // The archiver says itself why it failed.
    return archiveFiles({ folder + QStringLiteral("/") + QLatin1String(Database::fileName) });
}

bool restore(TBackupFile& engine, const QString& archive, QString* error, const restoreaccess::AskPassword& askPassword)
{
    if (!QFileInfo::exists(archive)) {
        if (error)
            *error = QStringLiteral("O arquivo \"%1\" não existe.").arg(archive);
        return false;
    }
    const auto dir = temporaryFolder(error);
    if (!dir)
        return false;
    const QString folder = dir->filePath(QStringLiteral("dados"));
    engine.setRestoreFullPath(false);
    // An unpacked archive that lacks the database file fails just like an unreadable one.
    if (!engine.Restore(archive, folder) || !Database::existsIn(folder)) {
        if (error)
            *error = QStringLiteral("O arquivo de Back-up não pôde ser lido por inteiro ou não contém o banco de dados.")
                + backupmessages::appended(backupmessages::engineReason(engine, true));
        return false;
    }
    // The server's contents are only replaced after the archive's database admits this
    // installation.
    if (!restoreaccess::admit(folder, askPassword, error))
        return false;
    Database server;
    // If the server cannot be opened, nothing is loaded and the server's current contents stay as
    // they were.
    return openServer(server, error) && snapshot::load(server, folder, error);
}

} // namespace serverbackup
