#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One computer of the shop in the stress run: a process of its own with its own connection, doing
// a fixed number of chosen operations through the program's data layer and rules, and writing one
// line per operation to its standard output with what it was told.
namespace stress {

// The products every operation moves, with their prices and the stock they start with.
struct Product {
    double code;
    double price;
};
inline const QList<Product> products { { 7891000000011.0, 10.0 }, { 7891000000028.0, 4.5 }, { 7891000000035.0, 2.25 } };
inline constexpr double initialEntry = 1000;
// The client every computer edits at once.
inline constexpr int disputedClient = 1;
// The computer that waits for other computers' locks only a moment.
inline constexpr int impatient = 3;
// The day and time every computer's clock shows.
inline const QDateTime when(QDate(2026, 5, 12), QTime(10, 0, 0));

// The kinds of line a worker writes, first field of each line; fields are separated by tabs.
// SALE ok <chave> <number> <discount> <code>:<qty>...    SALE fail <message>
// ORDER new <chave> | ORDER item <chave> <code> <qty> | ORDER finished <chave> | ORDER fail <step> <message>
// SHARED finished <chave> | SHARED refused <chave> <message> | SHARED already <chave>
// BILL settled <code> | BILL copy <code> <new code> | BILL copyfail <code> <message>
//      | BILL refused <code> <message> | BILL already <code>
// CLIENT ok <token> | CLIENT refused <message>
// ENTRY ok <chave> <code> <qty> | ENTRY fail <message>
// PROMPT <text>: a message box the operation showed, which none of them should.
// READY: connected, waiting for the line "go" on the standard input to begin.

struct Arguments {
    int index = 0;
    int operations = 0;
    quint32 seed = 0;
    QList<qint64> sharedOrders;
    QList<int> sharedBills;
    QStringList location; // "sqlite" folder, or "postgresql" host port user name
};

// The arguments that make a child process a worker; parse() reads them back.
QStringList workerArguments(const Arguments& a);
bool parse(const QStringList& arguments, Arguments& out);

// Runs a worker; the process's exit code.
int run(const Arguments& a);

} // namespace stress
