#pragma once

#include "data/Query.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Database;

// The till: an operator opens the drawer of a computer with a float, takes money out (a withdrawal,
// "Sangria") or puts change in (a top-up, "Suprimento") during the day, and closes it by counting
// what each payment form brought against what the sales, the float and the movements say it should
// be. Sales finalized while the session is open belong to it.
//
// A computer has one open session at a time, and so has an operator. Every step is one
// transaction; closing acts only on a session that is still open, so two computers closing the
// same session close it once.
namespace till {

inline const QString cashForm = QStringLiteral("DINHEIRO");
inline const QString withdrawalKind = QStringLiteral("SANGRIA");
inline const QString topUpKind = QStringLiteral("SUPRIMENTO");
// The largest amount a till box takes: R$ 9.999.999,99.
inline constexpr double maxAmount = 9999999.99;

enum class Movement { Withdrawal, TopUp };

// An amount of money as typed in a till box ("1.234,56"): a number of at most two decimals,
// not negative, not above maxAmount, and above zero unless zero is allowed (a float may be none).
struct Amount {
    double value = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
Amount readAmount(const QString& typed, bool zeroAllowed);

struct Session {
    qint64 key = 0;
    QString operador;
    QString computador;
    QDateTime openedAt;
    double troco = 0; // the float
    bool closed = false;
    QDateTime closedAt;
    QString closedBy;
    double esperado = 0;
    double contado = 0;
    double diferenca = 0;
    QString obs;
};

std::optional<Session> session(Database& db, qint64 key);
// The open session of an operator at a computer.
std::optional<Session> openSessionOf(Database& db, const QString& operador, const QString& computador);
// Every open session, the oldest first.
QList<Session> openSessions(Database& db);

// What a step did: done, or the message that says why not (a refusal or the database's error).
struct Outcome {
    bool done = false;
    QString message;
    qint64 key = 0; // the session opened
};

// Opens a session with its float. Refused while the computer or the operator has one open.
Outcome openSession(
    Database& db, const QString& operador, const QString& computador, double troco, const QDateTime& now);

// Records a withdrawal or a top-up in an open session. A withdrawal cannot take more money than the
// drawer should hold.
Outcome addMovement(Database& db, qint64 sessionKey, Movement kind, double amount, const QString& reason,
    const QString& operador, const QDateTime& now);

// Ties a sale just finalized to the open session of its operator at this computer. Meant to run in
// the transaction that finalizes the sale, so the sale and its session agree.
enum class Tie { Tied, NoSession, Failed };
Tie tieSale(Database& db, const QString& operador, const QString& computador, qint64 saleKey, QString* error = nullptr);

// One payment form at the closing.
struct FormLine {
    QString forma;
    double esperado = 0;
    double contado = 0;
    double diferenca() const { return contado - esperado; }
};

// What the drawer and each payment form should hold. The money in the drawer is the float, the
// session's cash sales and its top-ups less its withdrawals; every other form is what its sales
// came to. Sales count as they stand now: a sale cancelled or an item taken back at the exchanges
// gives its money back.
struct Expected {
    double troco = 0;
    double cashSales = 0;
    double topUps = 0;
    double withdrawals = 0;
    QList<FormLine> lines; // money first, then the other forms that had sales, by name
    QString error;
    bool ok() const { return error.isEmpty(); }
    double drawer() const { return troco + cashSales + topUps - withdrawals; }
};
Expected expected(Database& db, qint64 sessionKey);

enum class CloseStatus { Closed, AlreadyClosed, Changed, Failed };
struct CloseResult {
    CloseStatus status = CloseStatus::Failed;
    QString message;
};

// Closes an open session with what was counted per form. `counted` carries the expected figures
// the operator saw: when the session took a sale or a movement since (from another computer, say),
// nothing is stored and the result is Changed, so the count is checked against the new figures.
CloseResult closeSession(Database& db, qint64 sessionKey, const QList<FormLine>& counted, const QString& closedBy,
    const QString& remark, const QDateTime& now);

struct MovementRow {
    QDateTime at;
    QString tipo;
    double valor = 0;
    QString motivo;
    QString operador;
};

// A closed session as its report prints it: the stored count per form, and the drawer's parts.
struct Closing {
    Session session;
    QList<FormLine> lines;
    QList<MovementRow> movements;
    double cashSales = 0;
    double topUps = 0;
    double withdrawals = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
Closing closing(Database& db, qint64 sessionKey);

// Whether the counter sells only with an open session (a setting of the shop; off when never set).
bool required(Database& db);
bool setRequired(Database& db, bool on);

// Chave, DataAbertura, HoraAbertura, DataFechamento, HoraFechamento, Operador, Computador, Troco,
// Esperado, Contado, Diferenca, Obs: the sessions opened in the period and closed, in opening
// order; with onlyDifferences, those whose count missed by a cent or more.
sql::Result closedSessions(Database& db, const QDate& from, const QDate& to, bool onlyDifferences);

} // namespace till
