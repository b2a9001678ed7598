#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Database;
class ParadoxTable;

// Copying the clients of the earlier edition into tbCliente.
namespace clients {

// The fields copied, each into the field of the same name. Remarks, status and the fields no
// screen uses stay behind; Chave is given anew.
QStringList importedFields();

// The earlier edition's client table in the folder of the import alias; empty when the alias is
// not set or the folder holds no such table.
QString importSourcePath();

struct ImportResult {
    int copied = 0;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Called after each record with the records done and the total; the screen keeps itself
// responsive from here.
using ImportProgress = std::function<void(int done, int total)>;

// Appends every record of the source, in its table order, to tbCliente in one transaction. A
// record the destination refuses (a value that does not fit) stops the copy, undoes every record
// already appended, and the error names the source record, so a second run cannot double what a
// first, broken run left behind.
ImportResult importClients(ParadoxTable& source, Database& db, const ImportProgress& progress = {});

} // namespace clients
