#pragma once

#include <QImage>

// The pictures printed under the receipt and the promissory note, and the logo a receipt carries
// when the shop has not chosen one of its own. Drawn by the program, so they print the same on
// every machine and need no file beside it.
namespace artwork {

// 178 × 102 mm: the tinted, lightly patterned ground of the standard receipt.
QImage receiptGround();
// 187 × 91 mm: the ground of the promissory note, with the country's official name running up
// its left edge.
QImage noteGround();
// 32 × 21 mm.
QImage builtInLogo();

// Width of the band at the note's left edge that holds the country's name.
inline constexpr double noteStripMm = 9;

} // namespace artwork
