/*
 * The command-line entry for the import. It checks the arguments and the folder, opens the
 * installation's database, hands over the table password, and then runs the folder import. The
 * summary is printed and also saved to a file. Every failure before the import writes one
 * "kelvora-import: " line to the error stream and returns 1.
 */
#include "app/ImportCommand.h"

#include "data/Database.h"
#include "registries/ShopImport.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace importcommand {

QString usage()
{
    return QStringLiteral("uso: kelvora-import PASTA\n"
                          "Importa todas as tabelas da edição anterior encontradas em PASTA para o banco de dados "
                          "desta instalação (o de Kelvora.ini), que ainda não pode ter dados da loja.\n");
}

int run(const QStringList& args, QTextStream& out, QTextStream& err, const startup::AskPassword& askAdminPassword,
    bool showProgress)
{
    // Help is given only when it is the sole argument. A "-h" next to a folder name falls through
    // to the usage error below.
    if (args.size() == 1 && (args[0] == u"-h" || args[0] == u"--help")) {
        out << usage();
        return 0;
    }
    // No argument, several arguments, or any other argument starting with a dash is bad usage,
    // with status 2.
    if (args.size() != 1 || args[0].startsWith(u'-')) {
        err << usage();
        return 2;
    }
    const QString folder = QDir(args[0]).absolutePath();
    // Checked before the database is opened: a mistyped folder makes no new database.
    if (!QFileInfo(folder).isDir()) {
        err << "kelvora-import: " << QStringLiteral("a pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(folder))
            << "\n";
        return 1;
    }
    Database db;
    const startup::Result opened = startup::openMainDatabase(db, askAdminPassword);
    if (!opened.ok) {
        err << "kelvora-import: " << opened.error << "\n";
        return 1;
    }
    // The users come too: the command hands over the table password the installation keeps, as the
    // login does.
    if (!db.setTablePassword(startup::tablePassword())) {
        err << "kelvora-import: " << db.errorText() << "\n";
        return 1;
    }
    const shopimport::Summary summary = shopimport::importFolder(db, folder, [&](const shopimport::Step& step) {
        if (showProgress) {
            // "\r" goes back to the start of the line and the ANSI "\x1b[K" clears the rest of it.
            // Each step therefore overwrites the previous one on a single line, even when the new
            // text is shorter.
            err << "\r" << QStringLiteral("%1: %2 de %3").arg(step.table).arg(step.tableDone).arg(step.tableTotal)
                << "\x1b[K";
            err.flush();
        }
        return true;
    });
    if (showProgress)
        err << "\r\x1b[K";
    out << summary.text();
    QString error;
    const QString saved = shopimport::saveSummary(summary, &error);
    // An empty path means the summary could not be saved. This is reported but does not change the
    // exit status, which depends only on the summary.
    if (saved.isEmpty())
        err << "kelvora-import: " << error << "\n";
    else
        out << QStringLiteral("\nResumo salvo em %1\n").arg(QDir::toNativeSeparators(saved));
    out.flush();
    return summary.ok() ? 0 : 1;
}

} // namespace importcommand
