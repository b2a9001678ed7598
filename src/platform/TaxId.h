#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// CPF and CNPJ numbers as the tax authority checks them. A CNPJ is 12 characters, digits or (from
// July 2026) capital letters, followed by two check digits, which are always digits. Each character
// counts as its ASCII code minus 48, so a CNPJ of digits only is checked exactly as it always was
// and 'A' counts 17.
namespace taxid {

// What was typed without its dots, slash, hyphen and spaces, letters in capitals.
QString bare(const QString& typed);

// Whether a bare text has a CNPJ's form: 12 digits or capital letters, then two digits. The
// check digits are not looked at.
bool hasCnpjForm(QStringView bare);
// The two check digits of the first 12 characters of a CNPJ; empty when one of them is neither a
// digit nor a capital letter.
QString cnpjCheckDigits(QStringView first12);
// A bare CNPJ whose check digits match; fourteen times the same digit is not one.
bool validCnpj(QStringView bare);
// A bare CPF (11 digits) whose check digits match; eleven times the same digit is not one.
bool validCpf(QStringView bare);

// The form in which two tax ids written in different ways are compared: a CNPJ with letters by its
// digits and capital letters, anything else by its digits alone, as punctuated or annotated numbers
// ("CNPJ 11.222.333/0001-81") always were.
QString comparable(const QString& text);

// Why a CPF / CNPJ box may not keep what was typed: a CNPJ with letters (12 digits and letters, at
// least one a letter, then two digits) whose check digits do not match. Digits alone, a CPF,
// "ISENTO" and other texts are kept as they always were.
std::optional<QString> letteredCnpjProblem(const QString& typed);

// The question asked before a CPF / CNPJ box keeps a number whose check digits do not match, naming
// the number ("CPF 111.111.111-11 inválido. Gravar assim mesmo?"): a CPF of 11 digits, a CNPJ of 14,
// and a number of any other count of digits (one typed short or long). Numbers from old paper are
// still stored after a Yes, so this asks rather than refuses. Nothing to ask for an empty box, a
// valid number, a text with letters ("ISENTO") or a CNPJ with letters (letteredCnpjProblem's).
std::optional<QString> checkDigitQuestion(const QString& typed);

} // namespace taxid
