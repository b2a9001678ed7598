#include "widgets/EditMask.h"

EditMask EditMask::parse(const QString& mask)
{
    EditMask m;
    // The mask part ends at the first ';' that is not escaped.
    int end = 0;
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
    if (end < mask.size()) {
        m.m_saveLiterals = rest.value(0).trimmed() != QLatin1String("0");
        if (rest.size() > 1 && !rest[1].isEmpty())
            m.m_blank = rest[1].at(0);
    }

    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    auto literal = [&](QChar c) {
        m.m_positions.append({ true, false, c });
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
    return m;
}

EditMask::Result EditMask::read(const QString& displayText) const
{
    Result r { QString(), true };
    bool anyTyped = false;
    QString out;
    for (int i = 0; i < m_positions.size(); ++i) {
        const Position& p = m_positions[i];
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
    if (!anyTyped)
        return { QString(), true };
    r.value = out;
    return r;
}
