#pragma once

#include <QList>
#include <QString>

class Database;

// A product's code is its key and its barcode: no two products may share one, whichever computer
// or program stores them. The database holds a unique index on the code for that. A database that
// already held repeated codes when the index came keeps working without it until the repeats are
// resolved; then the index is made.
namespace productcodes {

// Codes held by more than one product, in code order.
QList<double> repeated(Database& db);
// Whether the unique index is in place.
bool indexed(Database& db);
// Makes the unique index unless codes are repeated; true when it is in place afterwards.
bool ensureIndex(Database& db, QString* error = nullptr);
// Drops the unique index (inside the caller's transaction), for a bulk copy of products that may
// repeat codes; ensureIndex brings it back once they are resolved.
bool dropIndex(Database& db, QString* error = nullptr);
// What to tell the user about repeated codes (each as the products screen shows it).
QString repeatedMessage(const QList<double>& codes);

// For copying one database into another (archives): before the copy the target drops the index
// when the source has repeated codes the index would refuse; after it, the target gets the index
// when the source had it.
bool beforeCopy(Database& from, Database& to, QString* error);
bool afterCopy(Database& from, Database& to, QString* error);

// The step of the schema version that brought the index: made at once on a database without
// repeated codes; otherwise the repeated codes are written to "codigos_repetidos.txt" in the work
// folder and returned in *report, and the index waits. Runs inside the step's transaction.
bool migrate(Database& db, QString* report, QString* error);

} // namespace productcodes
