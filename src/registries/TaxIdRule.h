#pragma once

#include <QString>

namespace registry {

// The CPF / CNPJ of a client, supplier or employee, on every post of its table: a CNPJ with letters
// whose check digits do not match is refused; any other number whose check digits do not match is
// stored only after the user says so (taxid::checkDigitQuestion), so data typed from old paper
// still goes in and a slip of the finger is noticed.
void installTaxIdRules(const QString& table, const QString& field);

} // namespace registry
