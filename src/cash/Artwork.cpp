/*
 * Draws the receipt and note grounds and the fallback logo as images at 200 dots per inch, each
 * sized in millimetres. canvas makes a white image of the right pixel size and records that
 * resolution in it. ground tints the image and lays the guilloche waves over it. The note adds a
 * dark strip with rotated text, and the logo is drawn on a canvas made transparent first.
 */
#include "cash/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace artwork {

namespace {

    // 200 dots per inch expressed per millimetre, about 7.874; every size below is millimetres
    // times this.
    constexpr double dotsPerMm = 200 / 25.4;

    QImage canvas(double widthMm, double heightMm)
    {
        // A 178 mm width gives lround(178 × 7.874) = 1402 pixels; 102 mm gives 803.
        QImage image(int(std::lround(widthMm * dotsPerMm)), int(std::lround(heightMm * dotsPerMm)),
            QImage::Format_ARGB32_Premultiplied);
        // Dots per metre is dots per millimetre times 1000, about 7874, so the image carries its
        // 200 dpi.
        image.setDotsPerMeterX(int(std::lround(dotsPerMm * 1000)));
        image.setDotsPerMeterY(int(std::lround(dotsPerMm * 1000)));
        image.fill(Qt::white);
        return image;
    }

    // The fine interlaced waves of security paper: light enough that typing over them stays
    // readable, dense enough that the sheet looks printed rather than blank.
    void guilloche(QPainter& p, const QRectF& area, const QColor& colour)
    {
        p.save();
        p.setClipRect(area);
        QPen pen(colour);
        pen.setWidthF(0.12 * dotsPerMm);
        p.setPen(pen);
        const double step = 2.2 * dotsPerMm;
        const double amplitude = 1.6 * dotsPerMm;
        const double wavelength = 14 * dotsPerMm;
        // Rows start one amplitude above the top and end one amplitude past the bottom, so crests
        // and troughs reach the edges; the clip trims the excess.
        for (double y = area.top() - amplitude; y < area.bottom() + amplitude; y += step) {
            // Two paths per row, half a wavelength apart (phase π), cross each other to give the
            // interlaced look.
            for (int phase = 0; phase < 2; ++phase) {
                QPainterPath path;
                // Sampled every 4 pixels, running up to 4 pixels past the right edge so the last
                // segment reaches it.
                for (double x = area.left(); x <= area.right() + 4; x += 4) {
                    const double angle = 2 * M_PI * x / wavelength + phase * M_PI;
                    const QPointF pt(x, y + amplitude * std::sin(angle));
                    // x starts exactly at area.left(), so the first sample opens the path.
                    if (x == area.left())
                        path.moveTo(pt);
                    else
                        path.lineTo(pt);
                }
                p.drawPath(path);
            }
        }
        p.restore();
    }

    // Its painter ends when ground returns, so the caller can open its own painter on the same
    // image afterwards.
    void ground(QImage& image, const QColor& tint, const QColor& waves)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF all(0, 0, image.width(), image.height());
        p.fillRect(all, tint);
        guilloche(p, all, waves);
    }

} // namespace

QImage receiptGround()
{
    QImage image = canvas(178, 102);
    ground(image, QColor(0xf4, 0xf8, 0xf1), QColor(0xd6, 0xe6, 0xcf));
    return image;
}

QImage noteGround()
{
    QImage image = canvas(187, 91);
    ground(image, QColor(0xf2, 0xf6, 0xfb), QColor(0xd3, 0xe0, 0xee));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // 9 mm is about 70.9 pixels, filled over the full height of the sheet.
    const double strip = noteStripMm * dotsPerMm;
    p.fillRect(QRectF(0, 0, strip, image.height()), QColor(0x1f, 0x4e, 0x79));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(int(3.0 * dotsPerMm));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25 * dotsPerMm);
    p.setFont(font);
    p.setPen(Qt::white);
    // Read from the foot of the sheet upwards, as the name runs on the printed forms.
    p.translate(strip / 2, image.height() / 2.0);
    p.rotate(-90);
    const QRectF text(-image.height() / 2.0, -strip / 2, image.height(), strip);
    p.drawText(text, Qt::AlignCenter, QStringLiteral("REPÚBLICA FEDERATIVA DO BRASIL"));
    return image;
}

QImage builtInLogo()
{
    QImage image = canvas(32, 21);
    // Replaces the canvas's white fill so the logo has no background box.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double mm = dotsPerMm;
    const QColor ink(0x1f, 0x4e, 0x79);

    // A rubber-stamp seal: a ring with the amount sign, and the word beside it.
    QPen pen(ink);
    pen.setWidthF(0.7 * mm);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // An outer and an inner rounded frame, 1.1 mm apart, make the stamp's double border.
    p.drawRoundedRect(QRectF(0.5 * mm, 0.5 * mm, 31 * mm, 20 * mm), 3 * mm, 3 * mm);
    pen.setWidthF(0.25 * mm);
    p.setPen(pen);
    p.drawRoundedRect(QRectF(1.6 * mm, 1.6 * mm, 28.8 * mm, 17.8 * mm), 2.2 * mm, 2.2 * mm);

    // A 13 mm disc filled with a diagonal gradient from the first colour at its top-left to the
    // ink colour at its bottom-right.
    const QRectF ring(3.5 * mm, 4 * mm, 13 * mm, 13 * mm);
    QLinearGradient fill(ring.topLeft(), ring.bottomRight());
    fill.setColorAt(0, QColor(0x2e, 0x75, 0xb6));
    fill.setColorAt(1, ink);
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawEllipse(ring);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(int(5.5 * mm));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(ring, Qt::AlignCenter, QStringLiteral("R$"));

    // To the right of the disc: the bold word, a rule under it, and a smaller regular word below.
    p.setPen(ink);
    font.setPixelSize(int(3.1 * mm));
    p.setFont(font);
    p.drawText(QRectF(17.5 * mm, 5 * mm, 13 * mm, 5 * mm), Qt::AlignCenter, QStringLiteral("PAGO"));
    pen.setWidthF(0.3 * mm);
    p.setPen(pen);
    p.drawLine(QPointF(18.5 * mm, 10.5 * mm), QPointF(29.5 * mm, 10.5 * mm));
    font.setBold(false);
    font.setPixelSize(int(2.2 * mm));
    p.setFont(font);
    p.drawText(QRectF(17.5 * mm, 11 * mm, 13 * mm, 5 * mm), Qt::AlignCenter, QStringLiteral("RECEBIDO"));
    return image;
}

} // namespace artwork
