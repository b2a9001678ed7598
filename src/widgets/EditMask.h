#pragma once

#include <QList>
#include <QString>

// The entry masks of the shop's screens ("!\(99\)0000-0000;1;_", "00000\-999;1;_",
// "000.000.000\-99;1;_", "!99/99/0000;1;_", "!90:00;1;_"): '0' a digit that must be typed, '9' a
// digit that may be left blank, 'L'/'l' letters, 'A'/'a' letters or digits, 'C'/'c' any character,
// '#' a digit or sign, '\' makes the next character a literal, '>' '<' change case, '!' is a
// display hint. After the first ';' comes 1 (store the literals with the value) or 0, and the
// character shown for blanks.
//
// The phone mask "!\(99\)0000-0000" takes a mobile's nine digits as well: a phone box takes
// (99)9999-9999 and (99)99999-9999, typed with or without the punctuation, and stores either form
// with its literals; a number kept in the older form reads back as it is.
class EditMask {
public:
    EditMask() = default;
    static EditMask parse(const QString& mask);

    bool isNull() const { return m_positions.isEmpty(); }
    bool isPhone() const { return m_phone; }
    // The same mask for QLineEdit::setInputMask; empty for the phone mask, whose two lengths no
    // fixed mask holds.
    QString qtInputMask() const { return m_qtMask; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }

    struct Result {
        QString value;  // what the field stores; empty when nothing was typed
        bool complete;  // every required position filled
    };
    // Reads what a masked box shows (one character per position, blanks as blank()).
    Result read(const QString& displayText) const;
    // A phone typed any way ("81999887766", "(81) 99988-7766") in the stored form.
    static Result readPhone(const QString& typed, bool saveLiterals = true);

private:
    struct Position {
        bool literal;
        bool required;
        QChar ch; // the literal
    };
    QList<Position> m_positions;
    QString m_qtMask;
    bool m_saveLiterals = true;
    bool m_phone = false;
    QChar m_blank = u'_';
};
