#include "app/ImportCommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The administrator's password of a database made new by the import, typed on the terminal without
// being shown (or taken from KELVORA_ADMIN_PASSWORD, as the first start of the main program does).
std::optional<QString> askAdminPassword()
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    QTextStream err(stderr);
    err << "Não há banco de dados nesta instalação; ele será criado.\n"
           "Senha do administrador QZW (vale se a base anterior não trouxer o usuário QZW): ";
    err.flush();
    termios before {};
    tcgetattr(STDIN_FILENO, &before);
    termios silent = before;
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    QTextStream in(stdin);
    const QString typed = in.readLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    err << "\n";
    return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
}

} // namespace

int main(int argc, char* argv[])
{
    // What the command writes (the database, the summary) is the user's alone.
    umask(077);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return importcommand::run(app.arguments().mid(1), out, err, askAdminPassword, isatty(STDERR_FILENO) != 0);
}
