#pragma once

#include "printing/Report.h"

#include <QString>
#include <QVariantMap>

class Database;

// What the employees screen decides without a window.
namespace employees {

// How many service orders name an employee as their technician or attendant. The orders keep the
// name they were written with, so renaming the employee leaves them under the old name.
int ordersNaming(Database& db, const QString& name);

// The question asked before an employee named on service orders is saved under a new name.
QString renameQuestion(const QString& oldName, const QString& newName, int orders);

// The employee's CPF is checked on every post of the employees table.
void installRules();

// The employee sheet of one employee (its fields by name).
printing::Report employeeSheet(const QVariantMap& employee);

} // namespace employees
