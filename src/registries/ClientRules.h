#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// What the clients screen decides without a window: numbering, the e-mail address, which buttons
// a record screen offers in each state, the period of the listing.
namespace clients {

// The number a new client gets: the highest Codigo + 1, or 1 when no client has a number. It is
// the highest in the whole table, whatever order or restriction a screen shows.
qint64 nextCode(Database& db);

// The "mailto:" address of the "email" button. Every part is percent-encoded, so a name with "&"
// or "?" stays inside the body instead of starting another field of the message.
QString mailto(const QString& email, const QString& name);

// The rules of a client record, run on every post: a CNPJ with letters must match its check digits.
void installRules();

// Access level of an administrator, the only one that may delete clients.
inline bool mayDelete(const QString& accessLevel) { return accessLevel == QLatin1String("S"); }

// The period typed on the listing page. Nothing to do (nullopt, empty error) while either box is
// empty; a date that does not exist gives the error to show.
struct Period {
    QDate from;
    QDate to;
};
struct PeriodResult {
    std::optional<Period> period;
    QString error;
};
PeriodResult readPeriod(const QString& fromText, const QString& toText);

} // namespace clients
