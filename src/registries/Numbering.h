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
int nextCode(Database& db, const QString& tableName);

// Before a new record is saved: when its number is missing or was taken (by another computer) since
// it was handed out, the record takes the next free number. False when that cannot be written.
bool claimFreeCode(Table& table);

// Saves the table's pending record. A new record is saved in one transaction with a last check of
// its number: when another program saved a record with the same number since this one was handed
// out, the new record takes the next free number instead, so no number is given twice.
bool postNumbered(Table& table);

} // namespace registry
