/*
 * Turns numbers into Portuguese words, using fixed word tables indexed by a single digit: a
 * capitalised set for receipt amounts and a lower-case set with scale words for plain integers.
 * amountInWords rounds the amount to cents and splits it into a thousands group, a units group and
 * a cents group of up to three digits each. It joins capitalisedGroup's words for those groups
 * with Mil, Real/Reais and Centavo(s). integerInWords pads the number to 15 digits and runs its
 * five groups through lowerGroup with the matching scale. The two date functions put the month
 * name from fmt next to the day and year, written in words or in figures.
 */
#include "cash/Words.h"

#include "platform/Formats.h"

#include <QStringList>
#include <cmath>

namespace words {

namespace {

    // Index 0 is never used: a zero digit has no word.
    const char* const capUnits[] = { "", "Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove" };
    // Indexed by the units digit of a number from 11 to 19. Index 0 stays empty because 10 is
    // written with the tens table.
    const char* const capTeens[]
        = { "", "Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove" };
    const char* const capTens[]
        = { "", "Dez", "Vinte", "Trinta", "Quarenta", "Cinqüenta", "Sessenta", "Setenta", "Oitenta", "Noventa" };
    const char* const capHundreds[] = { "", "Cento", "Duzentos", "Trezentos", "Quatrocentos", "Quinhentos",
        "Seiscentos", "Setecentos", "Oitocentos", "Novecentos" };

    const char* const units[] = { "", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove" };
    const char* const teens[]
        = { "", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove" };
    const char* const tens[]
        = { "", "dez", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa" };
    const char* const hundreds[] = { "", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
        "setecentos", "oitocentos", "novecentos" };

    struct Scale {
        const char* singular;
        const char* plural;
    };
    // Ordered like the five three-digit groups of integerInWords, highest first. The last, empty,
    // scale leaves the units group with no scale word.
    const Scale scales[]
        = { { "trilhão", "trilhões" }, { "bilhão", "bilhões" }, { "milhão", "milhões" }, { "mil", "mil" }, { "", "" } };

    QString w(const char* text) { return QString::fromUtf8(text); }

    // 0..999 in capitalised words, as the amount is written.
    QString capitalisedGroup(int group)
    {
        // For 345 this gives h = 3, t = 4, u = 5.
        const int h = group / 100, t = group / 10 % 10, u = group % 10;
        QString tensPart, unitsPart;
        // A tens digit of 1 with a non-zero units digit takes one teen word. 10 itself goes to the
        // else branch and is written with the tens table.
        if (t == 1 && u != 0) {
            unitsPart = w(capTeens[u]);
        } else {
            tensPart = w(capTens[t]);
            unitsPart = w(capUnits[u]);
        }
        QString hundredsPart;
        // Exactly 100 is "Cem"; 101 to 199 start with "Cento".
        if (h == 1 && tensPart.isEmpty() && unitsPart.isEmpty())
            hundredsPart = QStringLiteral("Cem");
        else
            hundredsPart = w(capHundreds[h]);

        QString out = hundredsPart;
        // Example: 305 gives "Trezentos e Cinco" and 345 gives "Trezentos e Quarenta e Cinco". A
        // group of 0 gives an empty string, which the caller reads as an absent group.
        if (!hundredsPart.isEmpty() && (!tensPart.isEmpty() || !unitsPart.isEmpty()))
            out += QLatin1String(" e ");
        out += tensPart;
        if (!tensPart.isEmpty() && !unitsPart.isEmpty())
            out += QLatin1String(" e ");
        out += unitsPart;
        return out;
    }

    // 1..999 in lower-case words followed by the group's scale word.
    QString lowerGroup(int group, const Scale& scale)
    {
        const int h = group / 100, t = group / 10 % 10, u = group % 10;
        QStringList parts;
        // "cento" only when tens or units follow, "cem" for exactly 100.
        if (h != 0)
            parts << ((h == 1 && (t != 0 || u != 0)) ? w(hundreds[1])
                                                     : (h == 1 ? QStringLiteral("cem") : w(hundreds[h])));
        if (t != 0) {
            if (h != 0)
                parts << QStringLiteral("e");
            parts << ((t == 1 && u != 0) ? w(teens[u]) : w(tens[t]));
        }
        // The check t != 1 skips a units digit already spoken inside a teen word.
        if (u != 0 && t != 1) {
            if (h != 0 || t != 0)
                parts << QStringLiteral("e");
            parts << w(units[u]);
        }
        // The singular is used only for a group of exactly 1, e.g. "um milhão". "mil" has one
        // form, so 1000 reads "um mil" and 2000 "dois mil".
        const QString scaleWord = w(group == 1 ? scale.singular : scale.plural);
        if (!scaleWord.isEmpty())
            parts << scaleWord;
        return parts.join(u' ');
    }

} // namespace

AmountWords amountInWords(double reais)
{
    AmountWords out;
    if (!std::isfinite(reais)) {
        out.outOfRange = true;
        return out;
    }
    // Rounding before taking the cent count keeps the words in step with the printed figure.
    // llround then absorbs binary remainders, e.g. 0.1 * 100 becomes 10 cents.
    const double rounded = fmt::roundTo(reais, 2);
    const qint64 cents = std::llround(rounded * 100);
    // 99999999 cents is 999.999,99, the most the thousands and units groups above the cents can
    // hold.
    if (cents < 0 || cents > 99999999) {
        out.outOfRange = true;
        return out;
    }
    if (cents == 0)
        return out;

    // Example: 1001.01 is 100101 cents, giving thousandsGroup 1, unitsGroup 1 and centsGroup 1.
    const int thousandsGroup = int(cents / 100000);
    const int unitsGroup = int(cents / 100 % 1000);
    const int centsGroup = int(cents % 100);
    const QString T = capitalisedGroup(thousandsGroup);
    const QString U = capitalisedGroup(unitsGroup);
    const QString C = capitalisedGroup(centsGroup);

    QString text = T;
    // When units follow, the thousands are joined by " Mil, e "; otherwise the text ends in " Mil
    // Reais". 1001.01 thus reads "Um Mil, e Um Reais, e Um Centavo." and 1000 reads "Um Mil
    // Reais.".
    if (!T.isEmpty())
        text += unitsGroup != 0 ? QStringLiteral(" Mil, e ") : QStringLiteral(" Mil Reais");
    text += U;
    // "Real" in the singular only when the whole part is exactly one real with no thousands. An
    // amount with no whole reais adds nothing here.
    if (!T.isEmpty() || unitsGroup != 1) {
        if (unitsGroup != 0)
            text += QLatin1String(" Reais");
    } else {
        text += QLatin1String(" Real");
    }
    // With no whole reais the cents replace the text, so 0,05 reads "Cinco Centavos.".
    if (!C.isEmpty()) {
        if (!T.isEmpty() || !U.isEmpty())
            text += QLatin1String(", e ") + C;
        else
            text = C;
        text += centsGroup == 1 ? QStringLiteral(" Centavo.") : QStringLiteral(" Centavos.");
    } else {
        text += u'.';
    }
    out.text = text;
    return out;
}

QString outOfRangeMessage()
{
    return QStringLiteral("O valor está fora do intervalo permitido.")
        + QStringLiteral("O número deve ser maior ou igual a zero e menor que 999.999,99.")
        + QStringLiteral(" Se não for corrigido o número não será escrito por extenso.");
}

QString integerInWords(qint64 n)
{
    constexpr qint64 highest = 999'999'999'999'999LL;
    if (n <= 0 || n > highest)
        return {};
    // Padding to 15 digits gives exactly five groups of three, highest first, lining up with
    // scales.
    const QString digits = QString::number(n).rightJustified(15, u'0');
    QString out;
    bool first = true;
    for (int i = 0; i < 5; ++i) {
        const int group = digits.mid(i * 3, 3).toInt();
        if (group == 0)
            continue;
        const int h = group / 100, tu = group % 100;
        // A comma separates groups when the next group has both hundreds and tens or units,
        // otherwise " e". So 4567 reads "quatro mil, quinhentos e sessenta e sete" and 2009 reads
        // "dois mil e nove".
        if (!first)
            out += (h != 0 && tu != 0) ? QStringLiteral(",") : QStringLiteral(" e");
        out += u' ' + lowerGroup(group, scales[i]);
        first = false;
    }
    // Removes the space added before the first group.
    return out.trimmed();
}

QString dateInWords(const QDate& date)
{
    if (!date.isValid())
        return {};
    // A year at or below zero gets no words, since integerInWords returns empty for it.
    return QStringLiteral("Ao(s) ") + integerInWords(date.day()) + QStringLiteral(" dia(s) do mes de ")
        + fmt::monthName(date.month()) + QStringLiteral(" do ano de ") + integerInWords(date.year());
}

QString issueDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    // The day is padded with a zero to two digits; the year is printed in figures.
    return QStringLiteral("%1 de %2 de %3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(fmt::monthName(date.month()))
        .arg(date.year());
}

} // namespace words
