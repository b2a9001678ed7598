/*
 * Turns the shared Checkbox record and a user's access level into the visible and enabled state of
 * the main window's commands, and checks logins against USUARIOS. Level "S" shows the
 * administrative commands, "O" and "V" hide them, and any other level falls through to applyFlags.
 * The show and enable helpers touch only the commands they list, so the states a caller passes in
 * carry over wherever no rule applies.
 */
#include "app/Access.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "data/Schema.h"

namespace permissions {

Flags readFlags(Database& db)
{
    Flags f;
    // All flag values come from row 0, the first row in row-key order.
    const auto r = sql::select(db,
        QStringLiteral("SELECT * FROM Checkbox ORDER BY %1 LIMIT 1").arg(db.dialect().rowKey(*schema::table(QStringLiteral("Checkbox")))));
    for (int i = 1; i <= 18; ++i) {
        // Zero-padded two-digit column names, so 7 becomes "07".
        const QString name = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        f.values << r.value(0, name).toString();
    }
    return f;
}

namespace {

void show(States& s, std::initializer_list<Command> commands, bool visible)
{
    for (Command c : commands)
        s[c].visible = visible;
}

void enable(States& s, std::initializer_list<Command> commands, bool enabled)
{
    for (Command c : commands)
        s[c].enabled = enabled;
}

constexpr std::initializer_list<Command> cadastros = { Command::EntryEmployees, Command::EntrySuppliers,
    Command::EntryCategories, Command::EntryJobRoles };

} // namespace

void applyFlags(const Flags& flags, States& s)
{
    // Flags 12 and 13 map to no command and never change a state. MenuReceipts has no flag, so a
    // custom user keeps whatever state it already had.
    const std::pair<int, Command> byFlag[] = {
        { 1, Command::ButtonReports },
        { 2, Command::ButtonSuppliers },
        { 3, Command::MenuAdministrative },
        { 4, Command::MenuAccessControl },
        { 5, Command::MenuSettings },
        { 6, Command::MenuCompany },
        { 7, Command::MenuProducts },
        { 8, Command::EntryEmployees },
        { 9, Command::EntrySuppliers },
        { 10, Command::EntryCategories },
        { 11, Command::MenuPassword },
        { 14, Command::EntryJobRoles },
        { 15, Command::MenuTools },
        { 16, Command::EntryBackup },
        { 17, Command::ButtonServiceOrder },
        { 18, Command::MenuAccounts },
    };
    for (const auto& [flag, command] : byFlag)
        s[command].visible = flags.grants(flag);
}

void apply(const QString& level, const Flags& flags, States& s)
{
    // The cadastro entries are only enabled here; their visibility is left untouched.
    if (level == QLatin1String("S")) {
        show(s,
            { Command::ButtonReports, Command::ButtonSuppliers, Command::ButtonServiceOrder, Command::MenuAdministrative,
                Command::MenuAccessControl, Command::MenuSettings, Command::MenuCompany, Command::MenuProducts,
                Command::MenuPassword, Command::MenuTools, Command::MenuAccounts, Command::MenuReceipts,
                Command::EntryBackup },
            true);
        // Only enabled: an entry a custom user's flags hid stays hidden for the administrator.
        enable(s, cadastros, true);
        return;
    }
    // "O" and "V" hide the same list; only "O" keeps the service order button, and both keep the
    // password menu.
    if (level == QLatin1String("O") || level == QLatin1String("V")) {
        show(s,
            { Command::ButtonReports, Command::ButtonSuppliers, Command::MenuAdministrative, Command::MenuAccessControl,
                Command::MenuSettings, Command::MenuCompany, Command::MenuProducts, Command::MenuTools,
                Command::MenuAccounts, Command::MenuReceipts, Command::EntryBackup },
            false);
        enable(s, cadastros, false);
        show(s, { Command::MenuPassword }, true);
        show(s, { Command::ButtonServiceOrder }, level == QLatin1String("O"));
        return;
    }
    // Every other level, including an empty one, is handled as a custom user.
    applyFlags(flags, s);
}

std::optional<LoginResult> checkLogin(Database& db, const QString& user, const QString& password)
{
    // Only here is nullopt returned; a wrong password yields a LoginResult with outcome Invalid.
    if (user.isEmpty() || password.isEmpty())
        return std::nullopt;
    LoginResult result;
    // LOGIN is compared as the value typed; the hash check needs each candidate's own salt.
    const auto r = sql::select(db,
        QStringLiteral("SELECT ID, NOME, LOGIN, SENHA, ADMIN, STATUS FROM USUARIOS WHERE %1 ORDER BY ID")
            .arg(db.dialect().exactEquals(QStringLiteral("LOGIN"))),
        { user });
    // Counts rows whose stored hash accepts the password, and stops at the second match.
    int matches = 0;
    for (int i = 0; i < r.size(); ++i) {
        if (!passwords::verify(r.value(i, QStringLiteral("SENHA")).toString(), password))
            continue;
        if (++matches > 1)
            break;
        result.id = r.value(i, QStringLiteral("ID")).toLongLong();
        result.name = r.value(i, QStringLiteral("NOME")).toString();
        result.login = r.value(i, QStringLiteral("LOGIN")).toString();
        result.level = r.value(i, QStringLiteral("ADMIN")).toString();
        // Only STATUS "S" logs in; any other value, empty included, marks the user Blocked.
        result.outcome = r.value(i, QStringLiteral("STATUS")).toString() == QLatin1String("S") ? LoginResult::Ok
                                                                                                : LoginResult::Blocked;
    }
    // Zero matches, or two users sharing a login and the same password, both give the default
    // result (Invalid, id -1).
    if (matches != 1)
        return LoginResult {};
    return result;
}

bool checkAdministratorPassword(Database& db, const QString& password)
{
    // The built-in administrator is taken to be the user with the lowest ID.
    const auto r = sql::select(db, QStringLiteral("SELECT SENHA FROM USUARIOS ORDER BY ID LIMIT 1"));
    // A failed query or an empty password is rejected before any hash is checked.
    return r.ok() && !password.isEmpty() && passwords::verify(r.scalar().toString(), password);
}

} // namespace permissions
