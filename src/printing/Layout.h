#pragma once

#include "printing/PageModel.h"
#include "printing/Report.h"

namespace printing {

struct LayoutResult {
    Document document;
    QString error; // why nothing can be printed, e.g. a picture file that cannot be read
    bool ok() const { return error.isEmpty(); }
};

// Walks the report's rows and places its bands on pages. Needs a QGuiApplication (text is measured
// with the report fonts) but no window. Print date and time come from Clock.
LayoutResult layoutReport(const Report& report);

// Text measurement at the resolution layout works in, shared with callers that need to know how a
// text will break before laying it out.
class TextMeasure {
public:
    TextMeasure();
    // Breaks text into lines no wider than widthMm; explicit line breaks are kept.
    QStringList breakLines(const QString& text, const FontStyle& font, double widthMm) const;
    double lineHeightMm(const FontStyle& font) const;
    double textWidthMm(const QString& text, const FontStyle& font) const;

private:
    QImage m_device;
};

} // namespace printing
