#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;

// `kelvora-backup database backup ARCHIVE` and `kelvora-backup database restore ARCHIVE`: the
// installation's own database, wherever Kelvora.ini puts it (the data folder, or the shop's
// server), with the backup screens' rules: the last good archive is only replaced by a whole one,
// a restore puts a whole, checked database in place or changes nothing, and a database made by
// another installation is let in only with the password of one of its administrators.
namespace databasecommand {

// Reads a password for the question shown; nullopt when none is given.
using ReadPassword = std::function<std::optional<QString>(const QString& question)>;

// args after "database". Returns the exit status: 0 success, 1 failure, 2 bad usage.
int run(const QStringList& args, const ReadPassword& readPassword, QTextStream& err);

// The program's way of reading a password: from the terminal without showing it when standard input
// is one, otherwise the first line of standard input (so that a script can pipe it in).
std::optional<QString> readFromStandardInput(const QString& question, QTextStream& err);

} // namespace databasecommand
