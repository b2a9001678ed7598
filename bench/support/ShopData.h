#pragma once

// Shop data for the benchmarks: the records a shop's database holds after years of use, written
// straight into the tables a few hundred rows per statement (one round trip each on a server), in
// one transaction, on either engine. The same seed always gives the same shop.
#include <QDate>

class Database;

namespace shopdata {

struct Clients {
    int count = 0;
    unsigned seed = 42;
    // Codes handed out in random order, as years of typing and importing leave them; otherwise
    // in the order the clients were added.
    bool shuffledCodes = false;
    QDate firstDate { 2015, 1, 1 }; // dates of registration spread over the next eight years
};

// Adds clients (tbCliente) with codes 1..count, names of common first and last names with a number
// ("MARIA SOUZA 4821"), and address, phones and remarks of a usual length. False with the
// database's message on failure.
bool addClients(Database& db, const Clients& clients, QString* error = nullptr);

} // namespace shopdata
