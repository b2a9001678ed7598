/*
 * Keeps the bar and digit shapes for the current code at one fixed size and recomputes them only
 * in setCode. It paints them on a white background through the same page painter the printing code
 * uses.
 */
#include "registries/Ean13View.h"

#include "printing/Painting.h"

#include <QPainter>
#include <cmath>

Ean13View::Ean13View(const printing::Ean13Size& size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Ean13View::setCode(const QString& code)
{
    m_code = code;
    // An empty code skips ean13Shapes and leaves no bars, so hasSymbol turns false and painting
    // stops after the white fill.
    m_shapes = code.isEmpty() ? printing::Ean13Shapes {} : printing::ean13Shapes(code, m_size);
    update();
}

QSize Ean13View::sizeHint() const
{
    // Logical dpi divided by 25.4 mm per inch gives pixels per millimetre; at 96 dpi that is about
    // 3.78.
    const double pxPerMm = logicalDpiX() / 25.4;
    return QSize(int(std::ceil(m_size.totalWidthMm() * pxPerMm)), int(std::ceil(m_size.heightMm * pxPerMm)) + 2);
}

void Ean13View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!hasSymbol())
        return;
    // One page as big as the symbol, painted as the printer would paint it.
    printing::Document doc;
    doc.setup = printing::PageSetup::custom(m_size.totalWidthMm(), m_size.heightMm);
    printing::Page& page = doc.pages.emplace_back();
    page.rects = m_shapes.bars;
    // The digit font is registered with the document, and each text box then refers to it by that
    // index.
    const int font = doc.fontIndex(m_shapes.digitFont);
    for (printing::TextBox digits : m_shapes.digits) {
        digits.font = font;
        page.texts.append(digits);
    }
    printing::paintPage(painter, doc, 0);
}
