#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class Table;

// What a receipt or note keeps of the amount typed into its value box: the figures as the box
// shows them again ("1.555,23") and the words. The box takes what it shows, so "1555,23" and
// "1.555,23" are the same amount.
namespace receipts {

struct AmountEntry {
    QString figures; // "1.555,23"
    QString words; // never empty when error is
    QString error; // what to tell the user; the box keeps the focus and nothing is filled in
    bool ok() const { return error.isEmpty(); }
};

AmountEntry readAmount(const QString& typed);

// "Valor Não pode ser nulo!"
QString blankValueMessage();

// The fields of a document that the value box fills: the figures, the words and the issue date.
struct AmountFields {
    QString figures;
    QString words;
    QString issueDate;
};

// Reads the value box into the document's record: figures and words written (when they changed),
// the issue date filled when empty. A value that cannot be taken is reported, the box keeps the
// focus and nothing is written; false then.
bool applyAmount(Table& record, QLineEdit* valueBox, const AmountFields& fields);

// Runs check once the user has left the value box for another control (not when a message box
// takes the window's turn) and the focus has settled. A box the check itself sent the focus back
// to is left alone, and a check never starts while one is running.
void checkWhenLeft(QLineEdit* valueBox, std::function<void()> check);

} // namespace receipts
