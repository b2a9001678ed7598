#pragma once

#include "data/Filter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Database;
class Table;

// What the bills to receive (tbreceber) and the bills to pay (tbpagar) have in common: which bills
// a filter or a search button shows, the numbers of new bills, the instalment booklet, the copy of
// a settled bill for the next month, the reminder of the day and the totals. Nothing here needs a
// window, so every rule is reached by tests as it is.
namespace bills {

enum class Book { Receivables, Payables };
QString tableName(Book book);

// A bill is open while its payment date is empty. The filters have always written this as a
// comparison with a fixed date, which an empty date is earlier than; some search buttons use older
// dates than the usual 01/01/1990, so a bill paid before them counts as open there.
inline QDate usualThreshold() { return QDate(1990, 1, 1); }
Filter paidAfter(const QDate& threshold = usualThreshold());
Filter paidBefore(const QDate& threshold = usualThreshold());
// Due from `from` to `to`, both included; no condition unless both dates are given.
Filter dueBetween(const QDate& from, const QDate& to);
// Open and due on that day: the reminder of the screens.
Filter dueOn(const QDate& day);
// Open and due before that day.
Filter overdue(const QDate& today);
// The first and last day of the month of a date.
QDate firstOfMonth(const QDate& d);
QDate lastOfMonth(const QDate& d);

// The filters of the first page.
enum class ListFilter { Open, Settled, All, Overdue, Range };
Filter listFilter(ListFilter which, const QDate& from, const QDate& to, const QDate& today);

// One button of the search page: what it asks for and which bills it then shows.
struct SearchButton {
    enum Kind { Settled, Open, Reference, ReferenceSettled, ReferenceOpen, Creditor, Overdue, All };
    Kind kind;
    QString caption;
    QString prompt; // the question of the name box; empty for the buttons that ask nothing
};
QList<SearchButton> searchButtons(Book book);
// The filter of a button; name is what the user typed (compared in upper case, exactly).
Filter searchFilter(
    Book book, SearchButton::Kind kind, const QString& name, const QDate& from, const QDate& to, const QDate& today);

// The number a new bill gets: the highest of the whole table + 1, or 1 in an empty table. A filter
// on the screen never matters, so the same number is never handed out twice.
qint64 nextDocument(Database& db, Book book);

// What a bill needs, on every save of either book: its amount ("Valor da Entrada em branco.
// Preencha!"), its reference, and an amount, a document number and an instalment within range.
QString blankAmountMessage(Book book);
QString blankReferenceMessage(Book book);
// Installs those rules for both books (see recordrules).
void installRules();

// Makes a cursor over either book settle (or undo the settling of) a bill only as it was shown: when
// another computer settled it first, the save is refused with "Esta conta já foi quitada em outro
// computador." (and the screen offers no copy for the next month, since this settle never took
// place); when another undid its payment, with "O pagamento desta conta foi desfeito em outro
// computador.".
void watchSettling(Table& bills);

// The instalment booklet (carnê) as the user typed it.
struct BookletForm {
    QString baseDate;
    QString document;
    QString name;
    QString reference;
    QString notes;
    int firstInstalment = 0; // 0 with a down payment (or no choice), 1 without
    QString instalments;
    QString amount;
};

struct Booklet {
    qint64 codigo = 0;
    QString nome;
    QString fantasia;
    QString observacoes;
    double valor = 0;
    QDate issued;
    QDate base;
    int firstInstalment = 0;
    int lastInstalment = 0;
    QDate dueOf(int instalment) const;
    // What each instalment stores: the typed amount to the cent, and the last one takes what the
    // rounding left over, so that the instalments add up to the typed amount times their number
    // (12 × 33,333: eleven of 33,33 and one of 33,37, together 400,00).
    double amountOf(int instalment) const;
    double total() const;
};

// The booklet the form describes, or the message that refuses it.
struct BookletCheck {
    QString refusal;
    Booklet booklet;
    bool ok() const { return refusal.isEmpty(); }
};
BookletCheck checkBooklet(const BookletForm& form, const QDate& today);
// Stores every instalment in one transaction: a booklet is stored whole or not at all.
bool storeBooklet(Database& db, Book book, const Booklet& booklet, QString* error);

// What the save of a settled bill remembers for its copy in the next month.
struct Remembered {
    QString nome;
    QString fantasia;
    QString valor; // as the amount box showed it
    QString vencimento; // as the due-date box showed it
};
struct CopyResult {
    QString error; // empty when stored
    qint64 codigo = 0;
    QDate due;
};
// Stores the copy due one month after the remembered due date, with the next free number.
CopyResult storeNextMonthCopy(Database& db, Book book, const Remembered& remembered, const QDate& today);

// Sum of Valordocumento over the view of a table; the cursor does not move.
double total(const Table& table);
// "Total: 1.234,56".
QString totalCaption(double amount);

} // namespace bills
