#pragma once

#include "printing/Pix.h"

class Database;

// The shop's PIX receiver, kept with the shop's data so that every computer of the shop shows the
// same code and a restored backup brings it back.
namespace pixsettings {

pix::Receiver read(Database& db);
// Stores the receiver in the form the code carries it (the key as the directory keeps it, name and
// city in plain capitals). An empty text when stored; otherwise why not, and nothing was changed.
QString save(Database& db, const pix::Receiver& receiver);
// Whether a receiver has been set up at all.
bool configured(Database& db);

// The code for an amount, or the message to show: the receiver not set up, or a field that does
// not fit.
pix::Payload payloadFor(Database& db, double amount, const QString& reference);

// The code to print on the coupon or document of something paid by PIX: empty when it was paid
// some other way, or when no code can be made (the screen said why when the code was shown).
QString printedCode(Database& db, const QString& paymentForm, double amount, const QString& reference);

} // namespace pixsettings
