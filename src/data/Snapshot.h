#pragma once

#include <QString>

class Database;

// A whole database as one SQLite file: what an archive holds, whichever engine the shop runs on.
// Writing takes a consistent snapshot of the source (other computers keep working on a server
// database meanwhile); loading replaces every table of the target in one transaction, so the
// target holds either what it had or the whole snapshot, never a mixture. Numbered keys keep their
// values, and a key given out once is not given out again after a load.
namespace snapshot {

// Writes every table of source into a new database file in folder (which must hold none).
bool write(Database& source, const QString& folder, QString* error);
// Replaces every table of target (and its table password) with the database file in folder.
bool load(Database& target, const QString& folder, QString* error);

} // namespace snapshot
