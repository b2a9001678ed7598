/*
 * Accepts 1 to 10 or exactly 12 ASCII digits, pads them with leading zeros to twelve and appends
 * the check digit computed by printing::ean13CheckDigit.
 */
#include "registries/Ean13Code.h"

#include "printing/Ean13.h"

#include <algorithm>

namespace barcodes {

Ean13Completion completeEan13(const QString& digits)
{
    Ean13Completion out;
    const qsizetype n = digits.size();
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (n == 0 || n == 11 || n > 12 || !allDigits) {
        out.error = wrongDigitCount;
        return out;
    }
    // Example: "12345" becomes "000000012345" before its check digit is added.
    out.twelveDigits = digits.rightJustified(12, u'0');
    out.checkDigit = QString::number(printing::ean13CheckDigit(out.twelveDigits));
    out.code = out.twelveDigits + out.checkDigit;
    return out;
}

} // namespace barcodes
