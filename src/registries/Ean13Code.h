#pragma once

#include <QString>

namespace barcodes {

// The answer to "Gerar": the twelve digits as the entry box shows them afterwards, the check digit
// and the whole code; or, when the count of digits is refused, only the message.
struct Ean13Completion {
    QString twelveDigits;
    QString checkDigit;
    QString code; // twelveDigits followed by checkDigit
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The message for a count of digits that cannot become a code.
inline const QString wrongDigitCount = QStringLiteral("Entre com digitos Menor ou Igual a 10 caracteres ou Igual 12");

// Completes up to 12 typed digits into an EAN-13 code: up to 10 digits are padded with leading
// zeros to 12, exactly 12 are taken as they are. None, 11 (most likely a 12-digit code short of
// one digit, which padding would turn into another code) or anything but digits is refused with
// wrongDigitCount.
Ean13Completion completeEan13(const QString& digits);

} // namespace barcodes
