#pragma once

#include "printing/PageModel.h"
#include "printing/Report.h"

#include <QFontMetricsF>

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
    // The first `limit` lines only, and in `rest` the text left for the lines after them.
    QStringList breakLines(const QString& text, const FontStyle& font, double widthMm, QString* rest, int limit) const;
    double lineHeightMm(const FontStyle& font) const;
    double textWidthMm(const QString& text, const FontStyle& font) const;
    QFontMetricsF metrics(const FontStyle& font) const;
    static double pixelsPerMm();

    // The text cut short so that it and "…" fit widthMm (metrics from metrics()); the text itself
    // when it fits and `mark` is false. With `mark` the "…" goes on whatever happens, for a text
    // whose end was already left out.
    static QString cutShort(const QString& text, const QFontMetricsF& metrics, double widthMm, bool mark);
    static constexpr QChar ellipsisMark = QChar(0x2026);

private:
    QImage m_device;
};

} // namespace printing
