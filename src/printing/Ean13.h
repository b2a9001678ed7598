#pragma once

#include "printing/PageModel.h"

#include <QString>

namespace printing {

// Size of an EAN-13 symbol. The screens give sizes as the old drawing component did: bar height and
// width in screen pixels (1/96 inch), the width covering the symbol's 95 modules, and a module
// width in pixels. So height 60, width 95, module 1 is a symbol about 25 mm wide and 15.9 mm high.
struct Ean13Size {
    double moduleMm = 25.4 / 96; // width of the narrowest bar
    double heightMm = 60 * 25.4 / 96; // from the top of the bars to the bottom of the digits
    bool showDigits = true;

    // `ratio` (wide to narrow bar) only means something for two-width symbologies; EAN-13 bars come
    // in four widths fixed by the standard, so it is accepted and has no effect.
    static Ean13Size fromPixels(int barHeight, int width, int module, double ratio = 2.0);

    // The symbol with its quiet zones: 11 modules at the left, 7 at the right.
    double totalWidthMm() const { return 113 * moduleMm; }
};

// The shapes of one symbol placed with its top-left corner (the left quiet zone's) at `originMm`:
// bars as filled rectangles, digits as texts. `code` is up to 13 digits, zero-padded on the left to
// 13. A code whose last digit is not its check digit gets no bars, only the error: a "corrected"
// symbol would scan as another product's code, which is worse than a symbol that does not scan.
struct Ean13Shapes {
    QList<RectShape> bars;
    QList<TextBox> digits; // font left 0: the caller sets it to the index of digitFont
    FontStyle digitFont;
    double heightMm = 0;
    QString error;
};
Ean13Shapes ean13Shapes(const QString& code, const Ean13Size& size, QPointF originMm = {});

// The check digit (0-9) of the first 12 digits of an EAN-13 code: odd positions count once, even
// positions three times, and the digit tops the sum up to a multiple of 10. -1 unless `digits`
// holds exactly 12 decimal digits.
int ean13CheckDigit(QStringView digits);

} // namespace printing
