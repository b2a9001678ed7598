/*
 * Validates Brazilian CPF and CNPJ numbers and builds the messages an entry box shows for them.
 * bare strips the typed punctuation, the form and check-digit tests run on that bare text, and the
 * two message builders call them in turn. The check digits of both numbers come from one weighted
 * sum taken modulo 11.
 */
#include "platform/TaxId.h"

#include <algorithm>

namespace taxid {

namespace {

    bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    bool isCapital(QChar c) { return c >= u'A' && c <= u'Z'; }

    // Rejects one repeated character, e.g. "11111111111", whose check digits would otherwise pass:
    // 1×(10+9+…+2) = 54 leaves 10, so the digit is 1.
    bool allSame(QStringView s) { return !s.isEmpty() && s.count(s.front()) == s.size(); }

    // The remainder rule shared by both check digits.
    int checkDigit(QStringView chars, const int* weights)
    {
        int sum = 0;
        for (qsizetype i = 0; i < chars.size(); ++i)
            sum += (chars[i].unicode() - u'0') * weights[i];
        const int rest = sum % 11;
        // For the first twelve of 11.222.333/0001-81 the sum is 102, which leaves 3, so the digit
        // is 11 − 3 = 8. Remainders 0 and 1 both give 0.
        return rest < 2 ? 0 : 11 - rest;
    }

} // namespace

QString bare(const QString& typed)
{
    QString out;
    out.reserve(typed.size());
    // Any other character, letters included, stays and is upper-cased.
    for (const QChar c : typed)
        if (c != u'.' && c != u'/' && c != u'-' && !c.isSpace())
            out += c.toUpper();
    return out;
}

bool hasCnpjForm(QStringView bare)
{
    if (bare.size() != 14)
        return false;
    for (qsizetype i = 0; i < 12; ++i)
        if (!isDigit(bare[i]) && !isCapital(bare[i]))
            return false;
    return isDigit(bare[12]) && isDigit(bare[13]);
}

QString cnpjCheckDigits(QStringView first12)
{
    if (first12.size() != 12)
        return {};
    for (const QChar c : first12)
        if (!isDigit(c) && !isCapital(c))
            return {};
    static const int first[] = { 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 };
    static const int second[] = { 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 };
    QString chars = first12.toString();
    // The second digit's 13 weights also cover the first check digit, so that digit is appended
    // before the second is computed.
    chars += QChar(u'0' + checkDigit(chars, first));
    chars += QChar(u'0' + checkDigit(chars, second));
    return chars.right(2);
}

bool validCnpj(QStringView bare)
{
    return hasCnpjForm(bare) && !allSame(bare) && cnpjCheckDigits(bare.left(12)) == bare.right(2);
}

bool validCpf(QStringView bare)
{
    if (bare.size() != 11 || allSame(bare))
        return false;
    for (const QChar c : bare)
        if (!isDigit(c))
            return false;
    static const int weights[] = { 11, 10, 9, 8, 7, 6, 5, 4, 3, 2 };
    // The first digit's weights are the second's without the leading 11.
    return checkDigit(bare.left(9), weights + 1) == bare[9].unicode() - u'0'
        && checkDigit(bare.left(10), weights) == bare[10].unicode() - u'0';
}

QString comparable(const QString& text)
{
    QString digits;
    QString characters;
    for (const QChar c : text) {
        if (isDigit(c)) {
            digits += c;
            characters += c;
        } else if (c.unicode() < 128 && c.isLetter()) {
            characters += c.toUpper();
        }
    }
    // "CNPJ 11.222.333/0001-81" yields 18 characters, which is not a CNPJ's form, so its 14 digits
    // are returned.
    return hasCnpjForm(characters) ? characters : digits;
}

std::optional<QString> letteredCnpjProblem(const QString& typed)
{
    const QString b = bare(typed);
    // std::none_of with isCapital leaves CNPJs made only of digits to checkDigitQuestion.
    if (!hasCnpjForm(b) || std::none_of(b.cbegin(), b.cend(), isCapital) || validCnpj(b))
        return std::nullopt;
    return QStringLiteral("CNPJ inválido: os dígitos verificadores de %1 não conferem.").arg(typed.trimmed());
}

std::optional<QString> checkDigitQuestion(const QString& typed)
{
    const QString b = bare(typed);
    // Any letter left after bare, as in "ISENTO", means there is nothing to ask.
    if (b.isEmpty() || !std::all_of(b.cbegin(), b.cend(), isDigit))
        return std::nullopt;
    QString named;
    if (b.size() == 11) {
        if (validCpf(b))
            return std::nullopt;
        named = QStringLiteral("CPF ") + b.left(3) + u'.' + b.mid(3, 3) + u'.' + b.mid(6, 3) + u'-' + b.mid(9);
    } else if (b.size() == 14) {
        if (validCnpj(b))
            return std::nullopt;
        named = QStringLiteral("CNPJ ") + b.left(2) + u'.' + b.mid(2, 3) + u'.' + b.mid(5, 3) + u'/' + b.mid(8, 4)
            + u'-' + b.mid(12);
    } else {
        // "123" asks "CPF/CNPJ 123 inválido. Gravar assim mesmo?".
        named = QStringLiteral("CPF/CNPJ ") + typed.trimmed();
    }
    return named + QStringLiteral(" inválido. Gravar assim mesmo?");
}

} // namespace taxid
