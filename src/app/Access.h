#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// The main window's commands that access levels and permission flags show, hide, enable or
// disable, and the rules that do it.
namespace permissions {

enum class Command {
    ButtonReports,      // "&Relatórios (F5)"
    ButtonSuppliers,    // "&Fornecedores (F6)"
    ButtonServiceOrder, // "&Ordem de Serviço(F4)"
    MenuAdministrative, // "Auxiliar A&dministrativo"
    MenuAccessControl,  // "Contro&le de Acesso"
    MenuSettings,       // "Confi&gurações"
    MenuCompany,        // "&Empresa"
    MenuProducts,       // "&Produtos"
    MenuPassword,       // "Sen&ha de Acesso"
    MenuTools,          // "Ferramen&tas"
    MenuAccounts,       // "Contas"
    MenuReceipts,       // "Recibos e &NP"
    EntryBackup,        // "Backu-Up"
    EntryEmployees,     // "&Cadastros" / "Cadastro de Funcionários"
    EntrySuppliers,     // "&Cadastros" / "Cadastro Fornecedores"
    EntryCategories,    // "&Cadastros" / "Cadastro Cate&gorias"
    EntryJobRoles,      // "&Cadastros" / "Cadastro de Função"
};

struct CommandState {
    bool visible = true;
    bool enabled = true;
};

// What the window shows now. Commands keep their state between applications unless a rule
// names them, so what one user's rules left behind can outlive a log-off.
using States = QHash<Command, CommandState>;

// The eighteen permission flags "01".."18" of the shared record; a flag grants unless it is "False".
struct Flags {
    QStringList values; // index 0 is flag "01"
    bool grants(int flag) const { return values.value(flag - 1) != QLatin1String("False"); }
    static Flags allGranted() { return Flags { QStringList(18, QStringLiteral("True")) }; }
};

// Reads the flags from Checkbox.db (an empty table grants everything).
Flags readFlags(Database& db);

// Applies an access level ("S", "O", "V", anything else custom) to the states.
void apply(const QString& level, const Flags& flags, States& states);

// Applies the flags as for a custom user, whatever the level (the permissions panel's test).
void applyFlags(const Flags& flags, States& states);

// Login: the users whose login is the typed name and whose password matches.
struct LoginResult {
    enum Outcome { Invalid, Blocked, Ok } outcome = Invalid;
    qint64 id = -1;
    QString name;  // NOME
    QString login; // LOGIN
    QString level; // ADMIN
};
// The table password must have been handed to the database. Empty name or password: nullopt
// (the dialog does nothing).
std::optional<LoginResult> checkLogin(Database& db, const QString& user, const QString& password);

// The built-in administrator's password check used to authorise reopening an order and cancelling
// a sale: the first user record's password.
bool checkAdministratorPassword(Database& db, const QString& password);

} // namespace permissions
