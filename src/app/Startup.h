#pragma once

#include <QString>
#include <functional>
#include <optional>

class Database;

// Opening the main database at start: the work folder and its private folder, the data folder the
// alias names, and on a new installation the delivered database with the administrator's password
// (asked for, never built in) and the installation's table password.
namespace startup {

// Asks the person installing for the administrator's password; nullopt when they give up.
using AskPassword = std::function<std::optional<QString>()>;

struct Result {
    bool ok = false;
    bool created = false;
    QString error; // in Portuguese, for the message box
};

Result openMainDatabase(Database& db, const AskPassword& askAdminPassword);

// The private folder for temporary files; false when it can neither be found nor made.
bool ensurePrivateFolder();
// The remembered-entry lists: when "lista_saida.txt" is missing, all eight are made anew, empty.
void ensureListFiles();
inline const char* const listFiles[] = { "emitente_cpf.txt", "emitente_end.txt", "emitente_nome.txt", "emitente_rg.txt",
    "lista_credor.txt", "lista_receber.txt", "lista_saida.txt", "receber_credor.txt" };

// The table password the installation uses; made up and saved in the settings when absent.
QString tablePassword();

} // namespace startup
