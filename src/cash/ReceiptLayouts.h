#pragma once

#include "printing/Report.h"

#include <QVariantMap>

// The three printed documents of the receipts screen, each from one record given as field name →
// value (a receipt of cadastro, a note of BD_NP). Every text is put together here, at print time.
namespace receipts {

// Two identical copies on one A4 sheet, separated by a cut line; no frame.
printing::Report personalisedReceipt(const QVariantMap& receipt);

// One copy, or two one below the other, over the receipt frame. logoFile is the shop's picture;
// when it is blank or cannot be read the built-in logo is printed instead.
printing::Report standardReceipt(const QVariantMap& receipt, int copies, const QString& logoFile);

// The note in the upper part of an A4 sheet, over its frame.
printing::Report promissoryNote(const QVariantMap& note);

} // namespace receipts
