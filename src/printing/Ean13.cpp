/*
 * Checks an EAN-13 code, then has the zint library draw it as vector shapes and converts those
 * shapes to millimetres. The code must be 1 to 13 decimal digits, and its last digit must equal
 * the check digit computed from the first twelve. The symbol is encoded twice. The first pass
 * measures how tall the library makes the digit line. The second pass gets bars sized so that bars
 * plus digits fill the requested height. Rectangles become filled bar shapes and strings become
 * digit text boxes, all offset by the origin.
 */
#include "printing/Ean13.h"

#include <zint.h>

#include <memory>

namespace printing {

namespace {

    // Lets every return path release the symbol made by ZBarcode_Create through ZBarcode_Delete.
    struct SymbolDeleter {
        void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
    };
    using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

    // Returns null when the library reports an error or builds no vector output. Scale 1 keeps the
    // height in modules.
    SymbolPtr encode(const QByteArray& digits, float barModules, bool showDigits)
    {
        SymbolPtr s(ZBarcode_Create());
        // Given 13 digits the library checks the check digit instead of computing one.
        s->symbology = BARCODE_EANX_CHK;
        s->height = barModules;
        s->scale = 1;
        s->show_hrt = showDigits ? 1 : 0;
        const int rc = ZBarcode_Encode_and_Buffer_Vector(
            s.get(), reinterpret_cast<const unsigned char*>(digits.constData()), int(digits.size()), 0);
        // Results below ZINT_ERROR are warnings, and the symbol is still used.
        if (rc >= ZINT_ERROR || !s->vector)
            return nullptr;
        return s;
    }

} // namespace

// Pixels are 1/96 inch. For example, module 1 and width 190 give 0.2646 × 2 = 0.529 mm per module,
// while any width up to 95 leaves the module at 0.2646 mm. A module of 0 or less counts as 1. A
// barHeight of 60 gives 15.875 mm.
Ean13Size Ean13Size::fromPixels(int barHeight, int width, int module, double /*ratio*/)
{
    constexpr double pixelMm = 25.4 / 96;
    Ean13Size size;
    // A width wider than 95 modules stretches every module alike.
    size.moduleMm = std::max(1, module) * pixelMm * std::max(1.0, width / 95.0);
    size.heightMm = barHeight * pixelMm;
    return size;
}

// Weights run 1, 3, 1, 3… from the first digit. For "000000000001", the last digit has weight 3,
// so the sum is 3 and the result is (10 − 3) % 10 = 7. The outer % 10 turns a sum that is already
// a multiple of 10 into 0 rather than 10.
int ean13CheckDigit(QStringView digits)
{
    if (digits.size() != 12)
        return -1;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = digits[i];
        if (c < u'0' || c > u'9')
            return -1;
        sum += (c.unicode() - u'0') * (i % 2 ? 3 : 1);
    }
    return (10 - sum % 10) % 10;
}

Ean13Shapes ean13Shapes(const QString& code, const Ean13Size& size, QPointF originMm)
{
    Ean13Shapes out;
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 13
        || !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        out.error = QStringLiteral("Código de barras inválido: \"%1\"").arg(code);
        return out;
    }
    // A short code is padded on the left, so "12345" becomes "0000000012345" before its check
    // digit is compared.
    const QByteArray digits = trimmed.rightJustified(13, u'0').toLatin1();
    if (ean13CheckDigit(QString::fromLatin1(digits.left(12))) != digits[12] - '0') {
        out.error
            = QStringLiteral("Dígito verificador inválido no código de barras \"%1\"").arg(QString::fromLatin1(digits));
        return out;
    }

    // First pass finds how tall the digit line is, so that bars plus digits make the asked height.
    auto probe = encode(digits, 50, size.showDigits);
    if (!probe) {
        out.error = QStringLiteral("Código de barras inválido: \"%1\"").arg(code);
        return out;
    }
    // The whole symbol spans 113 modules, so the vector width divided by 113 gives library units
    // per module. The vector height in modules, minus the 50 asked for the bars, is the digit
    // line. With heightMm 15.875 and moduleMm 0.2646 the symbol is 60 modules tall, so the bars
    // get 60 minus that line, and never fewer than 5.
    const double unitsPerModule = probe->vector->width / 113.0;
    const double digitModules = probe->vector->height / unitsPerModule - probe->height;
    const double barModules = std::max(5.0, size.heightMm / size.moduleMm - digitModules);
    auto symbol = encode(digits, float(barModules), size.showDigits);
    if (!symbol) {
        out.error = QStringLiteral("Código de barras inválido: \"%1\"").arg(code);
        return out;
    }

    const double mmPerUnit = size.moduleMm / unitsPerModule;
    out.heightMm = symbol->vector->height * mmPerUnit;
    for (auto* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) // anything but foreground or black is background
            continue;
        out.bars.append({ QRectF(originMm.x() + r->x * mmPerUnit, originMm.y() + r->y * mmPerUnit, r->width * mmPerUnit,
                              r->height * mmPerUnit),
            0, true });
    }
    for (auto* s = symbol->vector->strings; s; s = s->next) {
        const double em = s->fsize * mmPerUnit;
        // Each string sets the size, so the last one's size is what stays. em mm × 72 / 25.4 is
        // points, rounded to tenths.
        out.digitFont.pointSize = std::round(em / 25.4 * 72 * 10) / 10;
        // Falls back to one em per character when the library gives no width.
        const double width = s->width > 0 ? s->width * mmPerUnit : em * s->length;
        double left = originMm.x() + s->x * mmPerUnit;
        Qt::Alignment align = Qt::AlignHCenter;
        // halign 0 is centred on x and 2 is right-aligned at x. Any other value is left-aligned.
        if (s->halign == 0) {
            left -= width / 2;
        } else if (s->halign == 2) {
            left -= width;
            align = Qt::AlignRight;
        } else {
            align = Qt::AlignLeft;
        }
        // The library gives the baseline; the box starts one ascent (0.905 em in this font) above it.
        const double top = originMm.y() + s->y * mmPerUnit - 0.905 * em;
        out.digits.append({ QRectF(left, top, width, 1.15 * em),
            QString::fromLatin1(reinterpret_cast<const char*>(s->text), s->length), 0, align });
    }
    return out;
}

} // namespace printing
