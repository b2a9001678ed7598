#pragma once

#include "printing/Report.h"

#include <QString>
#include <QVariantMap>

// What the suppliers screen decides without a window.
namespace suppliers {

// The "CNPJ / CPF" as it is stored: without its points, hyphens and slashes; 11 characters left
// are written as a CPF (000.000.000-00), 14 as a CNPJ (00.000.000/0000-00), any other length is
// kept without punctuation. Other characters are kept as they are, but for the letters of a CNPJ
// (12.ABC.345/01DE-35), which are written in capitals.
QString normaliseTaxId(const QString& typed);

// The rules of a supplier record, run on every post: a CNPJ with letters must match its check
// digits.
void installRules();

// The payment terms the "Condição de Pagamento" drop-down offers; other text may be typed.
QStringList paymentTerms();

// The supplier sheet of one supplier (its fields by name).
printing::Report supplierSheet(const QVariantMap& supplier);

} // namespace suppliers
