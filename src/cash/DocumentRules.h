#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// What a receipt (cadastro) and a promissory note (BD_NP) must be before they are stored, however
// they get stored: an amount that can be written in words and the words of that very amount, and
// for a note a due date that exists with its words.
namespace receipts {

// "Preencha data corretamente!"
QString incompleteDateMessage();

// The due date a note keeps in three fields (day, month as text, year); invalid when any is
// missing or they name no day of the calendar (31/02).
QDate noteDueDate(const QVariant& day, const QVariant& month, const QVariant& year);

// Installs the rules of both tables (see recordrules).
void installRules();

} // namespace receipts
