#pragma once

#include "printing/Report.h"

#include <memory>

namespace barcodes {

// The barcode generator's sheet: one A4 page with the code 72 times, 12 rows of 6 symbols, each
// with its digits and the symbology's name under the bars.
printing::Report barcodeSheet(const QString& code);
inline constexpr int sheetRows = 12;
inline constexpr int sheetColumns = 6;

// Label sheets over product rows (fields Codigo, Descricao, Valor, Unidade), one label per row,
// each with the EAN-13 symbol of its product's code. A code whose check digit is wrong gets its
// digits without bars, so no label scans as another product.
//
// Standard: 4 labels of 47.4 × 41 mm across an A4 page.
printing::Report standardLabels(std::shared_ptr<const printing::ReportDataSource> products);
// Shelf edge: 2 labels of 95 × 22 mm across an A4 page.
printing::Report shelfLabels(std::shared_ptr<const printing::ReportDataSource> products);

// The cut line at the top of every label.
inline const QString cutLine = QStringLiteral("- - - - - - - - - -");

} // namespace barcodes
