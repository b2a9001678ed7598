#include "app/Startup.h"

#include "backup/StagedRestore.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace startup {

QString tablePassword()
{
    QString pw = settings::value(QLatin1String(settings::tablePassword)).toString();
    if (pw.isEmpty()) {
        pw = passwords::random();
        settings::setValue(QLatin1String(settings::tablePassword), pw);
    }
    return pw;
}

Result openMainDatabase(Database& db, const AskPassword& askAdminPassword)
{
    Result r;
    QString error;
    if (!folders::ensure(folders::work(), &error)) {
        r.error = error;
        return r;
    }
    const DatabaseLocation where = DatabaseLocation::fromSettings();
    const QString dataFolder = settings::aliasPath(QLatin1String(settings::dataAlias));
    const bool configured = settings::aliasConfigured(QLatin1String(settings::dataAlias));
    // Only the default data folder is ever made here. A configured one that is missing is most
    // likely a share that did not mount: a new empty database there would hide the real one.
    if (configured && !QFileInfo(dataFolder).isDir()) {
        folders::prepareDataFolder(nullptr, &r.error);
        return r;
    }
    folders::tightenInstallation(dataFolder);
    // A restore that was cut short leaves its staging files beside the data folder: settle them
    // before anything reads that folder.
    if (where.engine == Engine::SQLite)
        StagedRestore::recover(dataFolder);
    const auto exists = Database::exists(where, &error);
    if (!exists) {
        r.error = error; // the server cannot be reached: nothing was changed
        return r;
    }
    // An empty mount point of a share that did not mount is a folder too: only the default folder
    // ever receives a new database.
    if (!*exists && configured && where.engine == Engine::SQLite) {
        r.error = QStringLiteral("A pasta de dados \"%1\" configurada em %2 não tem o banco de dados (%3). Verifique "
                                 "se a unidade de rede está conectada. Só a pasta padrão recebe um banco de dados "
                                 "novo; nada foi criado.")
                      .arg(QDir::toNativeSeparators(dataFolder), QDir::toNativeSeparators(folders::iniFile()),
                          QLatin1String(Database::fileName));
        return r;
    }
    if (*exists) {
        if (!settings::contains(QLatin1String(settings::tablePassword))) {
            r.error = QStringLiteral("A senha de tabela não está nas configurações (%1). Sem ela a tabela de usuários "
                                     "não pode ser aberta.")
                          .arg(folders::iniFile());
            return r;
        }
        r.ok = db.open(where);
        r.error = db.errorText();
    } else {
        QString admin = qEnvironmentVariable("KELVORA_ADMIN_PASSWORD");
        if (admin.isEmpty()) {
            const auto asked = askAdminPassword ? askAdminPassword() : std::nullopt;
            if (!asked || asked->isEmpty()) {
                r.error = QStringLiteral("A senha do administrador não foi definida. O banco de dados não foi criado.");
                return r;
            }
            admin = *asked;
        }
        // Passwords are typed into lower-case boxes, so the one stored is lower case too.
        const Database::Provisioning p { admin.toLower(), tablePassword() };
        r.ok = db.open(where, &p);
        r.created = r.ok;
        r.error = db.errorText();
    }
    if (r.ok)
        r.error.clear();
    return r;
}

bool ensurePrivateFolder() { return folders::ensure(folders::priv()); }

void ensureListFiles()
{
    const QString work = folders::work() + u'/';
    if (QFile::exists(work + QLatin1String("lista_saida.txt")))
        return;
    for (const char* name : listFiles) {
        QFile f(work + QLatin1String(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
}

} // namespace startup
