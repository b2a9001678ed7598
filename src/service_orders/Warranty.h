#pragma once

#include <QDate>
#include <QHash>
#include <QString>

class Database;

// The warranty a shop gives on a service order: its terms and how many days its services (labour)
// and its products (parts) are guaranteed, set in the settings; an order's own warranty starts on
// the day it is delivered or finished and is kept in tbGarantiaOS.
namespace warranty {

struct Settings {
    QString terms;
    int serviceDays = 90;
    int productDays = 90;
};

// The terms shops start with: what the consumer law gives anyway, in plain words.
QString defaultTerms();
// The shop's settings (the defaults until saved).
Settings read(Database& db);
// Stores the settings; an empty text if stored, otherwise why not (nothing was changed).
QString save(Database& db, const Settings& settings);

// The last day of a warranty of this many days that starts on `start` (the day of delivery does not
// count, as the consumer law counts its terms); null for no days.
QDate endOf(const QDate& start, int days);

// One order's warranty.
struct OrderWarranty {
    bool found = false;
    QDate start;
    QDate serviceEnd; // null: no services on the order, or no days for them
    QDate productEnd; // null: no parts on the order, or no days for them
    QString terms;
    // The day the last of the two ends.
    QDate end() const;
};

// The warranty stored for an order (its Chave).
OrderWarranty forOrder(Database& db, qint64 chave);
// What the order's warranty would be if it started on `start` with the settings of now: for the
// client's copy printed at the counter before the order is marked delivered.
OrderWarranty proposed(Database& db, qint64 chave, const QDate& start);
// Writes or removes an order's warranty after its state changed: written on the first day it is
// delivered ("ENTREGUE") or finished ("FINALIZADO"), a service order and not a quote; removed when it
// goes back to "EM ABERTO" (reopened), so the next finishing starts it again. False on a database
// error (the text is the database's).
bool follow(Database& db, qint64 chave, const QDate& today);

// "Garantia até 16/03/2027", or with services and parts ending apart "Garantia até 16/03/2027
// (serviços) e 14/06/2027 (peças)"; empty when there is no warranty.
QString untilText(const OrderWarranty& w);
// What the earlier-services list and the order search show of an order's warranty on `today`:
// "até 16/03/2027" while it runs, "vencida em 16/03/2027" after; empty when it has none.
QString stateText(const QDate& end, const QDate& today);

// The orders whose warranty still runs on `today`, with the day it ends, by Chave.
QHash<qint64, QDate> running(Database& db, const QDate& today);

} // namespace warranty
