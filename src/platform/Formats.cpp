/*
 * Formats and reads numbers, money, dates and times in Brazilian style whatever the locale.
 * formatFloat splits a mask into sections and applySection scans a section twice, first counting
 * placeholders and then writing, with digits from roundedDigits, which rounds on the value's
 * shortest decimal text rather than on its binary value. The parsers return a value with an empty
 * error, or a Portuguese message; an empty input gives zero or a null date or time where allowed.
 */
#include "platform/Formats.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace fmt {

namespace {

// Decimal digits of |value| rounded half away from zero to `decimals` places, as an integer part
// and a fraction of exactly `decimals` digits. Works on the shortest text that reads back as value,
// which is the number the user typed or saw.
void roundedDigits(double value, int decimals, QString& intPart, QString& fracPart)
{
    char buf[512];
    // Fixed notation with no precision gives the shortest text that reads back, so 2.675 becomes
    // "2.675", not its binary expansion.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string text(buf, res.ptr);
    const auto dot = text.find('.');
    std::string ip = dot == std::string::npos ? text : text.substr(0, dot);
    std::string fp = dot == std::string::npos ? std::string() : text.substr(dot + 1);

    bool roundUp = false;
    if (static_cast<int>(fp.size()) > decimals) {
        // The first dropped digit decides: "2.675" at 2 decimals keeps "67" and sees '5', so it
        // rounds up; on |value| this is half away from zero.
        roundUp = fp[decimals] >= '5';
        fp.resize(decimals);
    }
    // Pads short fractions: 2.5 at 2 decimals gives "50".
    fp.append(decimals - fp.size(), '0');

    if (roundUp) {
        // The carry runs across both parts: 9.995 at 2 decimals gives "999", all nines, which
        // becomes "1000", so ip "10" and fp "00".
        std::string all = ip + fp;
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[i] == '9') {
            all[i] = '0';
            --i;
        }
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[i];
        ip = all.substr(0, all.size() - decimals);
        fp = all.substr(all.size() - decimals);
    }
    // Strips leading zeros but keeps the last digit: "007" becomes "7" and "0" stays "0".
    ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size() ? ip.size() - 1 : 0));
    intPart = QString::fromLatin1(ip);
    fracPart = QString::fromLatin1(fp);
}

// A ';' inside quotes does not split; quote characters stay in the section for applySection to
// handle.
QStringList splitSections(const QString& mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

QString applySection(const QString& section, double absValue, bool& nonZeroOut)
{
    // First pass: where the placeholders are.
    int intPlaceholders = 0, firstIntZero = -1, decPlaceholders = 0, lastDecZero = -1;
    bool thousands = false, seenPoint = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'.') {
            seenPoint = true;
        } else if (c == u',') {
            thousands = true; // anywhere in the mask, as the shop's old masks write it ("#.#,")
        } else if (c == u'0' || c == u'#') {
            if (seenPoint) {
                ++decPlaceholders;
                if (c == u'0')
                    lastDecZero = decPlaceholders;
            } else {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = intPlaceholders;
                ++intPlaceholders;
            }
        }
    }
    // minInt counts integer placeholders from the first '0': "#,##0.00" has 4, first zero at 3, so
    // 1. minDec is the last '0' after the point: "0.0#" gives 1, so 1.50 prints "1,5" and 1.25
    // "1,25".
    const int minInt = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;
    const int minDec = lastDecZero < 0 ? 0 : lastDecZero;

    QString ip, fp;
    roundedDigits(absValue, decPlaceholders, ip, fp);
    // Zero is judged on the rounded digits before trimming: 0.004 under "0.00" is zero, so it
    // takes the zero section and no sign.
    nonZeroOut = ip != u"0" || std::any_of(fp.begin(), fp.end(), [](QChar c) { return c != u'0'; });
    while (fp.size() > minDec && fp.endsWith(u'0'))
        fp.chop(1);
    // "#.##" with 0.5 clears the integer part and prints ",5".
    if (ip == u"0" && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');

    // Second pass: write it out.
    QString out;
    int intSeen = 0, decSeen = 0;
    seenPoint = false;
    quote = QChar();
    // Extra may be negative: with "0.00" and 1234.5 it is 3 and the first placeholder writes all
    // four digits; when ip is shorter, leading placeholders write nothing until index reaches 0.
    const int extra = ip.size() - intPlaceholders; // digits beyond the placeholders go to the first
    auto putDigit = [&](int index) {
        out += ip[index];
        const int remaining = ip.size() - 1 - index;
        // A separator follows each digit with a multiple of three digits after it: "1234" under
        // "#,##0.00" gives "1.234,50".
        if (thousands && remaining > 0 && remaining % 3 == 0)
            out += thousandSeparator;
    };
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'.') {
            // Only the first '.' is the point; later ones print nothing.
            if (!seenPoint) {
                seenPoint = true;
                // With no fraction digits left there is no comma: "#.##" with 3 gives "3".
                if (!fp.isEmpty())
                    out += decimalSeparator;
            }
        } else if (c == u',') {
            // thousands marker: placement comes from the digits
        } else if (c == u'0' || c == u'#') {
            if (seenPoint) {
                if (decSeen < fp.size())
                    out += fp[decSeen];
                ++decSeen;
            } else {
                if (intSeen == 0)
                    for (int i = 0; i < extra; ++i)
                        putDigit(i);
                const int index = extra + intSeen;
                if (index >= 0)
                    putDigit(index);
                ++intSeen;
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString formatFloat(const QString& mask, double value)
{
    // NaN and infinities give an empty text.
    if (std::isnan(value) || std::isinf(value))
        return QString();
    const QStringList sections = splitSections(mask);
    bool nonZero = false;
    // splitSections always returns at least one section.
    QString out = applySection(sections[0], std::fabs(value), nonZero);
    // The zero section takes over only when the value rounds to zero and the mask has three
    // sections.
    if (!nonZero && sections.size() >= 3)
        return applySection(sections[2], 0, nonZero);
    // The negative section prints |value| with no sign added; an empty one falls back to the first
    // section with '-'.
    if (value < 0 && nonZero && sections.size() >= 2 && !sections[1].isEmpty())
        return applySection(sections[1], std::fabs(value), nonZero);
    // A negative amount that rounds to zero prints without a sign.
    if (value < 0 && nonZero)
        out.prepend(u'-');
    return out;
}

QString currency(double value)
{
    const QString body = formatFloat(QStringLiteral("#,##0.00"), std::fabs(value));
    // -0.001 formats as "0,00" and so gets no minus sign.
    bool negative = value < 0 && body != u"0,00";
    return (negative ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + body;
}

QString date(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QString time(const QTime& t, bool withSeconds)
{
    return t.isValid() ? t.toString(withSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")) : QString();
}

double roundTo(double value, int decimals)
{
    QString ip, fp;
    roundedDigits(value, decimals, ip, fp);
    const double r = (ip + u'.' + fp).toDouble();
    return value < 0 ? -r : r;
}

NumberResult parseNumber(const QString& text, bool emptyIsZero)
{
    NumberResult r;
    QString t = text.trimmed();
    // "R$" is removed wherever it appears.
    t.remove(QStringLiteral("R$"));
    t = t.trimmed();
    if (t.isEmpty()) {
        if (!emptyIsZero)
            r.error = QStringLiteral("Informe um valor numérico.");
        return r;
    }
    // Thousands points need groups of exactly three digits: "1.234,56" and "1234,5" pass, "12.34"
    // fails.
    static const QRegularExpression valid(QStringLiteral(R"(^[-+]?(\d{1,3}(\.\d{3})+|\d*)(,\d*)?$)"));
    // The pattern's \d* also matches a bare sign or comma, so these are refused by name; ",5"
    // passes as 0.5.
    if (!valid.match(t).hasMatch() || t == u"-" || t == u"+" || t == u"," || t == u"-," || t == u"+,") {
        r.error = QStringLiteral("'%1' não é um valor numérico válido.").arg(text.trimmed());
        return r;
    }
    t.remove(thousandSeparator);
    t.replace(decimalSeparator, u'.');
    bool ok = false;
    r.value = t.toDouble(&ok);
    if (!ok)
        r.error = QStringLiteral("'%1' não é um valor numérico válido.").arg(text.trimmed());
    return r;
}

DateResult parseDate(const QString& text)
{
    DateResult r;
    QString t = text;
    t.replace(u'_', u' ');
    t = t.trimmed();
    // remove() changes t itself, so the match below sees no blanks; an untouched mask "__/__/____"
    // ends as "//" and gives a null date without error.
    if (t.isEmpty() || t.remove(u' ') == u"//")
        return r;
    static const QRegularExpression shape(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})$)"));
    const auto m = shape.match(t);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900; // two-digit years as the shop means them
        // An impossible date such as 31/02 makes QDate invalid and falls through to the error.
        const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid()) {
            r.value = d;
            return r;
        }
    }
    r.error = QStringLiteral("'%1' não é uma data válida. Digite a data como dd/mm/aaaa.").arg(text.trimmed());
    return r;
}

TimeResult parseTime(const QString& text)
{
    TimeResult r;
    QString t = text;
    t.replace(u'_', u' ');
    t.remove(u' ');
    if (t.isEmpty() || t == u":" || t == u"::")
        return r;
    static const QRegularExpression shape(QStringLiteral(R"(^(\d{1,2}):(\d{2})(:(\d{2}))?$)"));
    const auto m = shape.match(t);
    if (m.hasMatch()) {
        // Seconds default to 0 when absent; 24:00 makes QTime invalid and ends in the error.
        const QTime v(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
        if (v.isValid()) {
            r.value = v;
            return r;
        }
    }
    r.error = QStringLiteral("'%1' não é uma hora válida. Digite a hora como hh:mm.").arg(text.trimmed());
    return r;
}

QDate addMonths(const QDate& d, int months) { return d.addMonths(months); }

QString weekdayName(const QDate& d)
{
    static const char* names[] = { "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira",
        "sábado", "domingo" };
    // dayOfWeek runs 1 (Monday) to 7 (Sunday), so index 0 is "segunda-feira".
    return d.isValid() ? QString::fromUtf8(names[d.dayOfWeek() - 1]) : QString();
}

QString monthName(int month)
{
    static const char* names[] = { "janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto",
        "setembro", "outubro", "novembro", "dezembro" };
    // Months outside 1..12 give an empty text.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

} // namespace fmt
