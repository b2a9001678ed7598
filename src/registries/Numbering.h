#pragma once

#include <QString>

class Database;
class Table;

// The user-visible numbers of clients, suppliers and employees: a new record gets the highest
// Codigo of its table + 1, or 1 when no record has a number.
namespace registry {

// The number the next record of a catalogue table gets. It is the highest in the whole table,
// whatever order, range or record a screen happens to show, so a record whose number was blanked
// never makes the table look empty.
qint64 nextCode(Database& db, const QString& tableName);

// Saves the table's pending record. A new record keeps the number it was shown with unless another
// program saved a record with that number meanwhile; then it takes the next free one, so no number
// is given twice (the cursor's own numbering, see Table::setNumberedField).
bool postNumbered(Table& table);

} // namespace registry
