#include "backup/RestoreAccess.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "platform/Folders.h"

#include <QSqlError>
#include <QSqlQuery>

namespace restoreaccess {

namespace {

    const QString unchanged = QStringLiteral(" Nada foi alterado.");

    bool refuse(QString* problem, const QString& why)
    {
        if (problem)
            *problem = why + unchanged;
        return false;
    }

} // namespace

QString questionTitle() { return QStringLiteral("Back-up de outra instalação"); }

QString question(bool previousWrong)
{
    return (previousWrong ? QStringLiteral("Senha incorreta.\n\n") : QString())
        + QStringLiteral("Este Back-up foi feito em outra instalação (outro computador ou outra pasta de trabalho).\n"
                         "Para restaurá-lo aqui, digite a senha de um administrador do Back-up:");
}

bool admit(const QString& folder, const AskPassword& askPassword, QString* problem)
{
    if (!Database::existsIn(folder))
        return true;
    // Opening the staged database makes it the program's current one; the program's own stays so.
    const KeepCurrentDatabase keep;
    Database staged;
    if (!staged.open(folder))
        return refuse(problem, QStringLiteral("O banco de dados do Back-up não pode ser usado: %1").arg(staged.errorText()));

    QString tablePassword = settings::value(QLatin1String(settings::tablePassword)).toString();
    if (!tablePassword.isEmpty() && staged.setTablePassword(tablePassword)) {
        const sql::Result users = sql::select(staged,
            QStringLiteral("SELECT count(*) FROM USUARIOS WHERE STATUS = ? AND SENHA IS NOT NULL AND SENHA <> ''"),
            { QStringLiteral("S") });
        if (!users.ok() || users.scalar().toInt() == 0)
            return refuse(problem,
                QStringLiteral("O banco de dados do Back-up não tem nenhum usuário ativo: ninguém conseguiria entrar "
                               "no sistema depois da restauração."));
        return true;
    }

    // Another installation's archive: one of its own administrators lets it in. Their hashes are
    // read past the table password, which is what is being decided here; nothing else is.
    QStringList admins;
    {
        QSqlQuery q(staged.sql());
        q.prepare(QStringLiteral("SELECT SENHA FROM USUARIOS WHERE ADMIN = ? AND STATUS = ?"));
        q.addBindValue(QStringLiteral("S"));
        q.addBindValue(QStringLiteral("S"));
        if (!q.exec())
            return refuse(
                problem, QStringLiteral("A tabela de usuários do Back-up não pode ser lida: %1").arg(q.lastError().text()));
        while (q.next())
            admins << q.value(0).toString();
    }
    if (admins.isEmpty())
        return refuse(problem,
            QStringLiteral("O Back-up foi feito em outra instalação e não tem nenhum administrador ativo: ninguém "
                           "conseguiria entrar no sistema depois da restauração."));
    bool admitted = false;
    bool wrong = false;
    for (int attempt = 0; attempt < attempts && !admitted; ++attempt) {
        const std::optional<QString> typed = askPassword ? askPassword(wrong) : std::nullopt;
        if (!typed || typed->isEmpty())
            return refuse(problem,
                QStringLiteral("O Back-up foi feito em outra instalação e a senha de um administrador dele não foi "
                               "informada."));
        // Passwords are typed into lower-case boxes, and stored so.
        const QString password = typed->toLower();
        for (const QString& hash : std::as_const(admins))
            admitted = admitted || passwords::verify(hash, password);
        wrong = !admitted;
    }
    if (!admitted)
        return refuse(problem, QStringLiteral("A senha informada não é a de um administrador do Back-up."));

    // The installation's key goes in before anything is put in place; an installation that has none
    // yet gets one now, so that the restored database and the settings agree from the start.
    if (tablePassword.isEmpty()) {
        tablePassword = passwords::random();
        settings::setValue(QLatin1String(settings::tablePassword), tablePassword);
    }
    const sql::Result rekeyed
        = sql::exec(staged, QStringLiteral("UPDATE %1 SET valor = ? WHERE chave = 'table_password'").arg(staged.metaTableName()),
            { passwords::hash(tablePassword) });
    if (!rekeyed.ok() || rekeyed.affected != 1 || !staged.setTablePassword(tablePassword))
        return refuse(problem,
            QStringLiteral("O banco de dados do Back-up não pôde receber a senha de tabela desta instalação: %1")
                .arg(rekeyed.ok() ? staged.errorText() : rekeyed.error));
    staged.close();
    return true;
}

} // namespace restoreaccess
