/*
 * Turns a shop entry mask into a list of literal and typed positions plus an equivalent Qt input
 * mask, then reads a masked box's text back into the value to store, with a flag saying whether it
 * is complete. The phone mask gets no Qt mask. It is read by readPhone first and falls back to the
 * positional reading when the text is not a whole phone.
 */
#include "widgets/EditMask.h"

#include <algorithm>

EditMask EditMask::parse(const QString& mask)
{
    EditMask m;
    // The mask part ends at the first ';' that is not escaped.
    int end = 0;
    // A backslash skips the character after it, so an escaped ';' stays in the mask body.
    for (; end < mask.size(); ++end) {
        if (mask[end] == u'\\') {
            ++end;
            continue;
        }
        if (mask[end] == u';')
            break;
    }
    const QString body = mask.left(end);
    const QStringList rest = mask.mid(end + 1).split(u';');
    // The flags change only when a ';' was found: any second field other than "0" keeps literals,
    // and an empty third field keeps '_' as the blank.
    if (end < mask.size()) {
        m.m_saveLiterals = rest.value(0).trimmed() != QLatin1String("0");
        if (rest.size() > 1 && !rest[1].isEmpty())
            m.m_blank = rest[1].at(0);
    }

    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    auto literal = [&](QChar c) {
        m.m_positions.append({ true, false, c });
        // A literal that Qt would read as a mask character is escaped so that it stays literal in
        // the Qt mask.
        if (qtSpecial.contains(c))
            m.m_qtMask += u'\\';
        m.m_qtMask += c;
    };
    auto slot = [&](bool required, QChar qt) {
        m.m_positions.append({ false, required, QChar() });
        m.m_qtMask += qt;
    };
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
        case '\\':
            if (i + 1 < body.size())
                literal(body[++i]);
            break;
        case '!':
            break;
        case '>':
        case '<':
            m.m_qtMask += c;
            break;
        case '0':
            // The two conventions swap the digit letters: a required digit here is Qt's '9', and
            // an optional one is Qt's '0'.
            slot(true, u'9');
            break;
        case '9':
            slot(false, u'0');
            break;
        case '#':
            slot(false, u'#');
            break;
        case 'L':
            slot(true, u'A');
            break;
        case 'l':
            slot(false, u'a');
            break;
        case 'A':
            slot(true, u'N');
            break;
        case 'a':
            slot(false, u'n');
            break;
        case 'C':
            slot(true, u'X');
            break;
        case 'c':
            slot(false, u'x');
            break;
        default:
            literal(c);
        }
    }
    m.m_qtMask += u';' + QString(m.m_blank);
    // Every '!' is dropped before comparing, so the phone mask is recognised with or without its
    // display hint.
    if (QString(body).remove(u'!') == QLatin1String("\\(99\\)0000-0000")) {
        m.m_phone = true;
        m.m_qtMask.clear();
    }
    return m;
}

EditMask::Result EditMask::readPhone(const QString& typed, bool saveLiterals)
{
    // The area code is what stands in the parentheses; without them, ten or eleven digits begin
    // with it and eight or nine have none.
    auto digitsOf = [](const QString& s) {
        QString d;
        for (const QChar c : s)
            if (c.isDigit())
                d += c;
        return d;
    };
    QString area, number;
    const int open = typed.indexOf(u'('), close = typed.indexOf(u')');
    if (open >= 0 && close > open) {
        area = digitsOf(typed.mid(open + 1, close - open - 1));
        number = digitsOf(typed.mid(close + 1));
    } else {
        number = digitsOf(typed);
        // Without parentheses, 10 or 11 digits split into a two-digit area code: "81999887766"
        // gives area "81" and number "999887766".
        if (number.size() > 9) {
            area = number.left(2);
            number = number.mid(2);
        }
    }
    if (area.isEmpty() && number.isEmpty())
        return { QString(), true };
    const bool complete = (area.isEmpty() || area.size() == 2) && (number.size() == 8 || number.size() == 9);
    // The hyphen goes before the last four digits, so area "81" and number "999887766" store
    // "(81)99988-7766"; a missing area shows as two blanks.
    const int cut = std::max<int>(0, number.size() - 4);
    const QString shownArea = area.isEmpty() ? QStringLiteral("  ") : area;
    const QString value
        = saveLiterals ? u'(' + shownArea + u')' + number.left(cut) + u'-' + number.mid(cut) : shownArea + number;
    return { value, complete };
}

EditMask::Result EditMask::read(const QString& displayText) const
{
    if (m_phone) {
        const Result phone = readPhone(displayText, m_saveLiterals);
        if (phone.complete)
            return phone;
        // Not a phone yet: what was typed, read by the positions of the older form.
    }
    Result r { QString(), true };
    bool anyTyped = false;
    QString out;
    for (int i = 0; i < m_positions.size(); ++i) {
        const Position& p = m_positions[i];
        // Text shorter than the positions reads as blanks for the rest.
        const QChar c = i < displayText.size() ? displayText[i] : m_blank;
        if (p.literal) {
            if (m_saveLiterals)
                out += p.ch;
            continue;
        }
        const bool blank = c == m_blank || c == u' ';
        if (blank) {
            if (p.required)
                r.complete = false;
            out += u' ';
        } else {
            anyTyped = true;
            out += c;
        }
    }
    // On the phone path this is reached only when readPhone found no whole phone, so the result
    // here is always incomplete.
    if (m_phone) // digits that make no phone are never taken for an empty box
        return { anyTyped ? out : displayText, false };
    if (!anyTyped)
        return { QString(), true };
    r.value = out;
    return r;
}
