#pragma once

#include "app/Startup.h"

#include <QStringList>

class QTextStream;

// kelvora-import FOLDER: the earlier edition's data folder into the installation's database (the
// one Kelvora.ini names; a new one is made, asking for the administrator's password, when there is
// none yet), as "Importar Base Anterior" does. The summary goes to the standard output and into the
// work folder; progress, when asked for, to the error output.
namespace importcommand {

// args without the program name. Returns the exit status: 0 imported, 1 not imported, 2 bad usage.
int run(const QStringList& args, QTextStream& out, QTextStream& err, const startup::AskPassword& askAdminPassword,
    bool showProgress);
QString usage();

} // namespace importcommand
