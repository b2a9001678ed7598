/*
 * Resolves the work, program and private folders and the ini file path from the environment and
 * the running executable, creates folders and gives what lies in the work folder owner-only modes.
 * The settings functions open the ini file afresh on each call, so the path is computed again
 * every time, and every write is synced and then made private. prepareDataFolder creates only the
 * default data folder, never one named in the ini file.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace folders {

QString work()
{
    // The home variable wins over everything; a relative value is made absolute against the
    // current directory.
    const QString home = qEnvironmentVariable("KELVORA_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, ~/.local/share is the base.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Kelvora"));
}

QString programs()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // The current directory stands in when Qt gives no executable folder.
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

QString priv() { return work() + QStringLiteral("/Priv"); }

QString iniFile() { return work() + QStringLiteral("/Kelvora.ini"); }

QString executable(const QString& baseName)
{
#ifdef Q_OS_WIN
    return programs() + u'/' + baseName + QStringLiteral(".exe");
#else
    return programs() + u'/' + baseName;
#endif
}

bool ensure(const QString& path, QString* error)
{
    // mkpath also succeeds for an existing folder; isDir refuses a file lying at that path.
    if (QDir().mkpath(path) && QFileInfo(path).isDir()) {
        // The work folder and what the programs make inside it are private to the user.
        const QString clean = QDir::cleanPath(QDir(path).absolutePath());
        // The trailing '/' keeps a sibling such as <work>Old from counting as inside the work
        // folder.
        if (clean == work() || clean.startsWith(work() + u'/'))
            makePrivate(path);
        return true;
    }
    if (error)
        *error = QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(QDir::toNativeSeparators(path));
    return false;
}

bool makePrivate(const QString& path)
{
    const QFileInfo info(path);
    // Symbolic links are skipped so their targets are never changed; a missing path gives false.
    if (info.isSymLink() || !info.exists())
        return false;
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // Folders keep the execute bit (0700) so they can still be entered; files get 0600.
    return QFile::setPermissions(path, info.isDir() ? owner | QFile::ExeOwner : owner);
}

void tightenInstallation(const QString& dataFolder)
{
    const QString folder = work();
    // Nothing exists yet: nothing to tighten, and nothing is created.
    if (!QFileInfo(folder).isDir())
        return;
    makePrivate(folder);
    makePrivate(iniFile());
    const QDir data(dataFolder);
    // The pattern also takes the files sharing the database's name prefix.
    for (const QString& name : data.entryList({ QStringLiteral("kelvora.db*") }, QDir::Files | QDir::Hidden))
        makePrivate(data.filePath(name));
    const QDir workDir(folder);
    // Archives are *.bck and files with a three-digit extension such as .001.
    for (const QFileInfo& archive : workDir.entryInfoList(
             { QStringLiteral("*.bck"), QStringLiteral("*.[0-9][0-9][0-9]") }, QDir::Files | QDir::Hidden))
        makePrivate(archive.filePath());
}

bool prepareDataFolder(QString* folder, QString* error)
{
    const QString path = settings::aliasPath(QLatin1String(settings::dataAlias));
    if (folder)
        *folder = path;
    // An existing folder is accepted whether or not the ini file names it.
    if (QFileInfo(path).isDir())
        return true;
    // A configured but missing folder is refused and nothing is created.
    if (settings::aliasConfigured(QLatin1String(settings::dataAlias))) {
        if (error)
            *error = QStringLiteral("A pasta de dados \"%1\" configurada em %2 não existe ou não está acessível. "
                                    "Verifique se a unidade de rede está conectada. Nada foi criado.")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(iniFile()));
        return false;
    }
    // Default case: the work folder first, then the data folder inside it; ensure makes both
    // private.
    return ensure(work(), error) && ensure(path, error);
}

} // namespace folders

namespace settings {

namespace {
QSettings open() { return QSettings(folders::iniFile(), QSettings::IniFormat); }

// The file holds the table password: private to its owner after every write.
void written(QSettings& s)
{
    // Synced first so the file holds its final contents when the mode is set.
    s.sync();
    folders::makePrivate(folders::iniFile());
}
}

QString aliasPath(const QString& alias)
{
    const QString key = QStringLiteral("Aliases/") + alias;
    QString path = open().value(key).toString();
    // Only the data alias has a default; alias names compare without regard to case.
    if (path.isEmpty() && alias.compare(QLatin1String(dataAlias), Qt::CaseInsensitive) == 0)
        path = folders::work() + u'/' + QLatin1String(dataAlias);
    if (path.isEmpty())
        return path;
    // A relative path is taken from the work folder, so a moved installation keeps working.
    return QDir::cleanPath(QDir(folders::work()).absoluteFilePath(path));
}

void setAliasPath(const QString& alias, const QString& path)
{
    auto s = open();
    s.setValue(QStringLiteral("Aliases/") + alias, path);
    written(s);
}

bool aliasConfigured(const QString& alias)
{
    // Reads the raw key, so the default folder never counts as configured.
    return !open().value(QStringLiteral("Aliases/") + alias).toString().isEmpty();
}

QVariant value(const QString& key, const QVariant& fallback)
{
    // Keys live in the [Settings] group through the "Settings/" prefix.
    return open().value(QStringLiteral("Settings/") + key, fallback);
}

void setValue(const QString& key, const QVariant& v)
{
    auto s = open();
    s.setValue(QStringLiteral("Settings/") + key, v);
    written(s);
}

bool contains(const QString& key) { return open().contains(QStringLiteral("Settings/") + key); }

} // namespace settings
