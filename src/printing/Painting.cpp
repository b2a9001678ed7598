/*
 * Turns the laid-out page model into output on a device. paintPage scales millimetres by the
 * device's logical DPI and draws pictures, rectangles, lines and then texts. renderPage, writePdf
 * and printDocument each set up their own device and call paintPage once per page. pageLayout
 * hands devices a page with zero margins so that model coordinates start at the paper corner.
 * Failures come back as message text, and an empty string means success.
 */
#include "printing/Painting.h"

#include "printing/Layout.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace printing {

namespace {

    constexpr double mmPerInch = 25.4;

    QString cannotWrite(const QString& path)
    {
        return QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(path));
    }

} // namespace

void paintPage(QPainter& painter, const Document& document, int pageIndex)
{
    // An index out of range paints nothing, so a page range past the end leaves the sheet blank.
    if (pageIndex < 0 || pageIndex >= document.pages.size())
        return;
    const Page& page = document.pages[pageIndex];
    // Device units per millimetre: the 1200 dpi PDF writer gives 1200 / 25.4 ≈ 47.24.
    const double kx = painter.device()->logicalDpiX() / mmPerInch;
    const double ky = painter.device()->logicalDpiY() / mmPerInch;
    auto toDevice
        = [kx, ky](const QRectF& r) { return QRectF(r.x() * kx, r.y() * ky, r.width() * kx, r.height() * ky); };

    painter.save();
    for (const auto& p : page.pictures) {
        QRectF target = toDevice(p.rectMm);
        // keepAspect shrinks the target to fit inside the box, keeping its top-left corner. A null
        // image keeps the whole box.
        if (p.keepAspect && !p.image.isNull()) {
            const QSizeF fitted = QSizeF(p.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
            target.setSize(fitted);
        }
        painter.drawImage(target, p.image);
    }

    painter.setBrush(Qt::NoBrush);
    for (const auto& r : page.rects) {
        const QRectF target = toDevice(r.rectMm);
        if (r.filled) {
            painter.fillRect(target, Qt::black);
        } else {
            // The pen is at least one device unit wide, so a 0.2 mm frame still shows at screen
            // resolution. Width is scaled by kx only.
            painter.setPen(QPen(Qt::black, std::max(1.0, r.penMm * kx), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawRect(target);
        }
    }
    for (const auto& l : page.lines) {
        painter.setPen(QPen(Qt::black, std::max(1.0, l.widthMm * kx), Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(l.fromMm.x() * kx, l.fromMm.y() * ky), QPointF(l.toMm.x() * kx, l.toMm.y() * ky));
    }

    // Fonts and metrics are built once per page, in the same order as document.fonts, and the
    // metrics are measured on this painter's device.
    QList<QFont> fonts;
    QList<QFontMetricsF> metrics;
    fonts.reserve(document.fonts.size());
    for (const auto& f : document.fonts) {
        fonts << f.toFont();
        metrics << QFontMetricsF(fonts.last(), painter.device());
    }
    painter.setPen(Qt::black);
    // The font changes only when the index changes. An out-of-range index keeps the previous font,
    // and before any valid font, current stays -1 and the overflow test is skipped.
    int current = -1;
    for (const auto& t : page.texts) {
        if (t.font != current && t.font >= 0 && t.font < fonts.size()) {
            current = t.font;
            painter.setFont(fonts[current]);
        }
        Qt::Alignment align = t.align;
        // Text with no vertical alignment sits at the top of its box.
        if (!(align & Qt::AlignVertical_Mask))
            align |= Qt::AlignTop;
        const QRectF box = toDevice(t.rectMm);
        // Layout has made every text fit its box; one that still does not (measured on another
        // device, or put on the page by hand) is clipped at the box's sides, never drawn over its
        // neighbours. Only then, since every clip is written into a PDF.
        if (current >= 0 && metrics[current].horizontalAdvance(t.text) > box.width() + 1) {
            // The clip reaches one line height above and below the box, so only the sides cut the
            // text. The one-unit slack in the test keeps rounding from clipping texts that fit.
            const double height = metrics[current].height();
            painter.save();
            painter.setClipRect(box.adjusted(0, -height, 0, height), Qt::IntersectClip);
            painter.drawText(box, int(align) | Qt::TextSingleLine | Qt::TextDontClip, t.text);
            painter.restore();
            continue;
        }
        painter.drawText(box, int(align) | Qt::TextSingleLine | Qt::TextDontClip, t.text);
    }
    painter.restore();
}

QImage renderPage(const Document& document, int pageIndex, double dpi)
{
    // Size is rounded to the nearest pixel: A4 at 96 dpi is 210 × 3.78 ≈ 793.7, so 794 px wide.
    const double k = dpi / mmPerInch;
    QImage image(std::max(1, int(document.setup.widthMm * k + 0.5)),
        std::max(1, int(document.setup.heightMm * k + 0.5)), QImage::Format_RGB32);
    // Setting the image's dots per metre makes paintPage read the same dpi back through
    // logicalDpiX/Y; 96 dpi is about 3780 dots per metre.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintPage(painter, document, pageIndex);
    return image;
}

QPageLayout pageLayout(const PageSetup& setup)
{
    // QPageSize takes the portrait size and the orientation restores landscape. ExactMatch keeps a
    // roll or custom size from being snapped to a standard paper.
    const QSizeF portrait(std::min(setup.widthMm, setup.heightMm), std::max(setup.widthMm, setup.heightMm));
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, setup.isLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString writePdf(const Document& document, const QString& path)
{
    const QFileInfo info(path);
    // The check runs before QPdfWriter touches the file, so a missing directory is reported with
    // its path.
    if (!info.absoluteDir().exists() || (info.exists() && !info.isWritable()))
        return cannotWrite(path);
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Kelvora"));
    writer.setTitle(document.title);
    writer.setResolution(1200);
    writer.setPageLayout(pageLayout(document.setup));
    QPainter painter;
    if (!painter.begin(&writer))
        return cannotWrite(path);
    for (int i = 0; i < document.pages.size(); ++i) {
        // newPage comes before every page but the first, so no blank sheet follows the last one.
        if (i > 0)
            writer.newPage();
        paintPage(painter, document, i);
    }
    if (!painter.end())
        return cannotWrite(path);
    return {};
}

QString exportPdf(const Report& report, const QString& path)
{
    const LayoutResult result = layoutReport(report);
    if (!result.ok())
        return result.error;
    return writePdf(result.document, path);
}

QString printDocument(const Document& document, QPrinter& printer, int fromPage, int toPage)
{
    const int count = int(document.pages.size());
    // With 5 pages, a range of 0..9 becomes 1..5. With no pages, first is 1 and last is 0, so
    // nothing is painted.
    const int first = std::clamp(fromPage, 1, std::max(1, count));
    const int last = toPage <= 0 ? count : std::min(toPage, count);
    printer.setDocName(document.title);
    // Full page puts (0, 0) at the paper corner instead of at the printable area, matching the
    // model.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(document.setup));
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("Não foi possível iniciar a impressão.");
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        paintPage(painter, document, page - 1);
    }
    // The result of end() is not checked, so an empty string is returned once begin() has
    // succeeded.
    painter.end();
    return {};
}

} // namespace printing
