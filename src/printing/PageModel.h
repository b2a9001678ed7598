#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace printing {

// Paper size and margins, all in millimetres. Positions on a page are measured from the paper's
// top-left corner, so what a report places at 10 mm lands 10 mm from the edge on every device.
struct PageSetup {
    double widthMm = 210;
    double heightMm = 297;
    double leftMm = 10;
    double topMm = 10;
    double rightMm = 10;
    double bottomMm = 10;

    static PageSetup a4(bool landscape = false);
    static PageSetup letter(bool landscape = false);
    // Any paper, with no margins until margins() sets them (the roll-paper coupon uses none).
    static PageSetup custom(double widthMm, double heightMm);

    PageSetup& margins(double allMm);
    PageSetup& margins(double leftMm, double topMm, double rightMm, double bottomMm);

    bool isLandscape() const { return widthMm > heightMm; }
    double printableWidthMm() const { return widthMm - leftMm - rightMm; }
    double printableHeightMm() const { return heightMm - topMm - bottomMm; }
};

struct FontStyle {
    QString family = QStringLiteral("Liberation Sans");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontStyle&) const = default;
    QFont toFont() const;
};

// One line of text; it never wraps at paint time, because layout has already broken long text into
// lines and painting must not break it differently on another device.
struct TextBox {
    QRectF rectMm;
    QString text;
    int font = 0; // index into Document::fonts
    Qt::Alignment align = Qt::AlignLeft;
    bool cut = false; // the text did not fit its box and ends in "…" where it was cut
};

struct LineShape {
    QPointF fromMm;
    QPointF toMm;
    double widthMm = 0.2;
};

// A frame, or a filled black box when filled (barcode bars are these).
struct RectShape {
    QRectF rectMm;
    double penMm = 0.2;
    bool filled = false;
};

struct PictureBox {
    QRectF rectMm;
    QImage image;
    bool keepAspect = true;
};

// What one sheet shows. Painting draws pictures first, then rectangles, lines and texts, so a frame
// picture stays under the texts written into it.
struct Page {
    QList<PictureBox> pictures;
    QList<RectShape> rects;
    QList<LineShape> lines;
    QList<TextBox> texts;

    // The texts in the order they were placed.
    QStringList textList() const;
    // The first text equal to `text`, or nullptr.
    const TextBox* findText(const QString& text) const;
};

struct Document {
    PageSetup setup;
    QString title;
    QList<FontStyle> fonts;
    QList<Page> pages;

    int fontIndex(const FontStyle& font);
};

} // namespace printing
