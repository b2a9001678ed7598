#pragma once

#include <QString>
#include <QVariant>

// Where the programs keep their files. The work folder is $KELVORA_HOME when set, otherwise
// $XDG_DATA_HOME/Kelvora (~/.local/share/Kelvora). Executables are looked up beside the running one.
namespace folders {

QString work();
QString programs();          // folder of the running executable
QString priv();              // <work>/Priv, the private folder for temporary files
QString iniFile();           // <work>/Kelvora.ini
QString executable(const QString& baseName); // baseName plus the platform's suffix, beside this one

// Creates the folder (and its parents); false with a message in error when it cannot.
bool ensure(const QString& path, QString* error = nullptr);

// What the programs write holds the users' password hashes and the table password: folders are
// kept 0700 and files 0600, whatever the umask. False when the mode could not be set.
bool makePrivate(const QString& path);
// Tightens an installation made before that rule (or by hand): the work folder, Kelvora.ini, the
// database and the archives in the work folder.
void tightenInstallation(const QString& dataFolder);

// The data folder the alias Orvel_DaVazuvi names, made ready to be written: the default folder is
// created (private) when missing, as at the first start. A folder named in Kelvora.ini is never
// created: when it is missing (a share that did not mount), false with a Portuguese message naming
// it. `folder` gets the path either way.
bool prepareDataFolder(QString* folder, QString* error);

} // namespace folders

// The installation's settings in Kelvora.ini: [Aliases] and [Settings].
namespace settings {

inline constexpr const char* dataAlias = "Orvel_DaVazuvi";
inline constexpr const char* importAlias = "Kelvora";

// Folder an alias names. Orvel_DaVazuvi defaults to <work>/Orvel_DaVazuvi; Kelvora (the earlier
// edition's tables) has no default and gives an empty text when not set.
QString aliasPath(const QString& alias);
void setAliasPath(const QString& alias, const QString& path);
// Whether Kelvora.ini names the alias's folder (rather than leaving it to the default).
bool aliasConfigured(const QString& alias);

QVariant value(const QString& key, const QVariant& fallback = {});
void setValue(const QString& key, const QVariant& value);
bool contains(const QString& key);

// Keys of [Settings] that several parts read.
inline constexpr const char* tablePassword = "TablePassword";

} // namespace settings
