#pragma once

#include <QList>
#include <QString>

// The entry masks of the shop's screens ("!\(99\)0000-0000;1;_", "00000\-999;1;_",
// "000.000.000\-99;1;_", "!99/99/0000;1;_", "!90:00;1;_"): '0' a digit that must be typed, '9' a
// digit that may be left blank, 'L'/'l' letters, 'A'/'a' letters or digits, 'C'/'c' any character,
// '#' a digit or sign, '\' makes the next character a literal, '>' '<' change case, '!' is a
// display hint. After the first ';' comes 1 (store the literals with the value) or 0, and the
// character shown for blanks.
class EditMask {
public:
    EditMask() = default;
    static EditMask parse(const QString& mask);

    bool isNull() const { return m_positions.isEmpty(); }
    // The same mask for QLineEdit::setInputMask.
    QString qtInputMask() const { return m_qtMask; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }

    struct Result {
        QString value;  // what the field stores; empty when nothing was typed
        bool complete;  // every required position filled
    };
    // Reads what a masked box shows (one character per position, blanks as blank()).
    Result read(const QString& displayText) const;

private:
    struct Position {
        bool literal;
        bool required;
        QChar ch; // the literal
    };
    QList<Position> m_positions;
    QString m_qtMask;
    bool m_saveLiterals = true;
    QChar m_blank = u'_';
};
