#pragma once

#include <QString>
#include <QStringList>

class Database;

// The job roles of tbFuncao and the two the service orders depend on: their technicians are the
// employees whose role is "TÉCNICO", their attendants those whose role is "ATENDENTE".
namespace roles {

inline const QString technician = QStringLiteral("TÉCNICO");
inline const QString attendant = QStringLiteral("ATENDENTE");

// A role name as it is compared: upper case and without accents, so "Tecnico" and "TÉCNICO" are
// the same role.
QString comparable(const QString& role);

// Whether a role is one of the two the service orders depend on (typed with or without accents).
bool isProtected(const QString& role);

// Whether a stored role begins with the typed name (so the name is already registered).
bool isRegistered(Database& db, const QString& typed);

// Whether a short list of names (the roles, the products' brands, units and categories) holds this
// name already in another row than exceptRow, compared as roles are (case and accents aside).
bool nameTaken(Database& db, const QString& table, const QString& field, const QString& name, qint64 exceptRow);

// The rules of every store of a role (see recordrules): a name, and none already registered.
void installRules();

// The names of the employees holding a role, in name order, as the service order's technician and
// attendant lists show them. Employees whose role was typed without its accent are included.
QStringList staffNames(Database& db, const QString& role);

// The roles of tbFuncao, in the order they were registered, for the employee screen's drop-down.
QStringList all(Database& db);

} // namespace roles
