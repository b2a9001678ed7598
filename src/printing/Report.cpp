/*
 * Builder for report definitions. Band stores ReportItems through add; each factory sets the kind,
 * the box and the content, then returns the item so that callers chain the ReportItem setters to
 * style it. Field, sum and group helpers wrap a field name in an Expression that reads the row
 * when layout evaluates it. Report places columns left to right and adds a header label and a
 * detail expression for each. formatValue and joinFilled turn values into printed text.
 */
#include "printing/Report.h"

#include "platform/Formats.h"

namespace printing {

ReportItem& ReportItem::font(const FontStyle& f)
{
    fontStyle = f;
    return *this;
}
ReportItem& ReportItem::pointSize(double pt)
{
    fontStyle.pointSize = pt;
    return *this;
}
ReportItem& ReportItem::bold(bool on)
{
    fontStyle.bold = on;
    return *this;
}
ReportItem& ReportItem::italic(bool on)
{
    fontStyle.italic = on;
    return *this;
}
ReportItem& ReportItem::underline(bool on)
{
    fontStyle.underline = on;
    return *this;
}
ReportItem& ReportItem::align(Qt::Alignment a)
{
    alignment = a;
    return *this;
}
ReportItem& ReportItem::withMask(const QString& m)
{
    mask = m;
    return *this;
}
ReportItem& ReportItem::withPrefix(const QString& t)
{
    prefix = t;
    return *this;
}
ReportItem& ReportItem::withSuffix(const QString& t)
{
    suffix = t;
    return *this;
}
ReportItem& ReportItem::wrap(int lines)
{
    // wrap() and fit() each set the overflow mode, so whichever is called last wins.
    overflow = Overflow::Wrap;
    maxLines = lines;
    return *this;
}
ReportItem& ReportItem::fit(double smallest)
{
    overflow = Overflow::Fit;
    minPointSize = smallest;
    return *this;
}
ReportItem& ReportItem::pen(double widthMm)
{
    penMm = widthMm;
    return *this;
}
ReportItem& ReportItem::stretch()
{
    keepAspect = false;
    return *this;
}

double Band::heightMm() const
{
    double h = m_heightMm;
    for (const auto& item : m_items)
        h = std::max(h,
            item.kind == ReportItem::Kind::Line ? std::max(item.rectMm.top(), item.rectMm.bottom())
                                                : item.rectMm.bottom());
    return h;
}

Band& Band::setHeight(double heightMm)
{
    m_heightMm = heightMm;
    return *this;
}

ReportItem& Band::add(ReportItem::Kind kind, const QRectF& rectMm)
{
    // The returned reference is the item just stored, so chained setters change it in place.
    auto& item = m_items.emplace_back();
    item.kind = kind;
    item.rectMm = rectMm;
    return item;
}

static Expression fieldValue(const QString& fieldName)
{
    // The field name is captured by value, and the lookup waits until a row is evaluated.
    return [fieldName](const RowAccess& row) { return row.value(fieldName); };
}

ReportItem& Band::label(const QRectF& rectMm, const QString& text)
{
    auto& item = add(ReportItem::Kind::Label, rectMm);
    item.text = text;
    return item;
}

ReportItem& Band::field(const QRectF& rectMm, const QString& fieldName, const QString& mask)
{
    return expression(rectMm, fieldValue(fieldName), mask);
}

ReportItem& Band::expression(const QRectF& rectMm, Expression value, const QString& mask)
{
    auto& item = add(ReportItem::Kind::Value, rectMm);
    item.value = std::move(value);
    item.mask = mask;
    return item;
}

ReportItem& Band::sum(const QRectF& rectMm, const QString& fieldName, const QString& mask)
{
    return sum(rectMm, fieldValue(fieldName), mask);
}

ReportItem& Band::sum(const QRectF& rectMm, Expression value, const QString& mask)
{
    auto& item = add(ReportItem::Kind::Sum, rectMm);
    item.value = std::move(value);
    item.mask = mask;
    return item;
}

ReportItem& Band::system(const QRectF& rectMm, SystemField what, const QString& prefix)
{
    auto& item = add(ReportItem::Kind::System, rectMm);
    item.system = what;
    item.prefix = prefix;
    return item;
}

// A memo is a field with Wrap overflow, at wrap()'s default line limit.
ReportItem& Band::memo(const QRectF& rectMm, const QString& fieldName) { return field(rectMm, fieldName).wrap(); }

ReportItem& Band::memoText(const QRectF& rectMm, const QString& text) { return label(rectMm, text).wrap(); }

ReportItem& Band::picture(const QRectF& rectMm, const QString& file)
{
    auto& item = add(ReportItem::Kind::Picture, rectMm);
    item.text = file;
    return item;
}

ReportItem& Band::picture(const QRectF& rectMm, const QImage& image)
{
    auto& item = add(ReportItem::Kind::Picture, rectMm);
    item.image = image;
    return item;
}

ReportItem& Band::line(QPointF fromMm, QPointF toMm, double widthMm)
{
    auto& item = add(ReportItem::Kind::Line, QRectF(fromMm, toMm));
    item.penMm = widthMm;
    return item;
}

ReportItem& Band::hline(double yMm, double x1Mm, double x2Mm, double widthMm)
{
    return line(QPointF(x1Mm, yMm), QPointF(x2Mm, yMm), widthMm);
}

ReportItem& Band::rectangle(const QRectF& rectMm, double penMm)
{
    auto& item = add(ReportItem::Kind::Rectangle, rectMm);
    item.penMm = penMm;
    return item;
}

ReportItem& Band::ean13(QPointF topLeftMm, const QString& fieldName, const Ean13Size& size)
{
    // The box takes its size from Ean13Size, so heightMm() counts the whole barcode.
    auto& item = add(ReportItem::Kind::Ean13, QRectF(topLeftMm, QSizeF(size.totalWidthMm(), size.heightMm)));
    item.value = fieldValue(fieldName);
    item.ean13 = size;
    return item;
}

ReportItem& Band::ean13Code(QPointF topLeftMm, const QString& digits, const Ean13Size& size)
{
    auto& item = add(ReportItem::Kind::Ean13, QRectF(topLeftMm, QSizeF(size.totalWidthMm(), size.heightMm)));
    // Fixed digits ignore the row, giving the same code on every row.
    item.value = [digits](const RowAccess&) { return QVariant(digits); };
    item.ean13 = size;
    return item;
}

Band& Band::setColumns(int count, double widthMm, double gapMm)
{
    // There is always at least one column; widths and gaps are taken as given.
    m_columns = std::max(1, count);
    m_columnWidthMm = widthMm;
    m_columnGapMm = gapMm;
    return *this;
}

// Column headers are bold by default; every other font setting comes from the FontStyle defaults.
Report::Report() { m_headerFont.bold = true; }

Group& Report::addGroup(const QString& keyField) { return addGroup(fieldValue(keyField)); }

Group& Report::addGroup(Expression key)
{
    auto& group = m_groups.emplace_back();
    group.key = std::move(key);
    return group;
}

void Report::setCopies(int count, QPointF offsetMm)
{
    // There is always at least one copy, each shifted by offsetMm.
    m_copies = std::max(1, count);
    m_copyOffsetMm = offsetMm;
}

ReportItem& Report::addColumn(
    const QString& header, const QString& field, double widthMm, const QString& mask, Qt::Alignment align)
{
    return addColumn(header, fieldValue(field), widthMm, mask, align);
}

ReportItem& Report::addColumn(
    const QString& header, Expression value, double widthMm, const QString& mask, Qt::Alignment align)
{
    // Each column starts where the previous one ended plus the gap at the time of the call, so a
    // later change of gap moves only later columns.
    const double x = m_nextColumnMm;
    m_nextColumnMm += widthMm + m_columnGapMm;
    // Line height for the font, with a little air: 8 pt rows come out 4.5 mm apart.
    const double headerHeight = std::max(5.0, m_headerFont.pointSize * 0.5 + 1);
    const double rowHeight = std::max(4.5, m_detailFont.pointSize * 0.45 + 0.9);
    // The header text is inset 0.5 mm from the top and the detail text 0.4 mm, with the heights
    // trimmed by twice that, so each sits centred in its strip.
    m_columnHeader.label(QRectF(x, 0.5, widthMm, headerHeight - 1), header).font(m_headerFont).align(align);
    auto& item = m_detail.expression(QRectF(x, 0.4, widthMm, rowHeight - 0.8), value, mask);
    item.font(m_detailFont).align(align);
    // The Expression is moved only here, after the detail item was given its own copy.
    m_columns.append({ header, std::move(value), mask, x, widthMm, align });
    return item;
}

QString formatValue(const QVariant& value, const QString& mask)
{
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return fmt::date(value.toDate());
    case QMetaType::QTime:
        return fmt::time(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // An invalid QDateTime prints as nothing rather than as an empty date and time.
        return at.isValid() ? fmt::date(at.date()) + u' ' + fmt::time(at.time()) : QString();
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Doubles always go through formatFloat, with a fixed pattern when no mask is given.
        return fmt::formatFloat(mask.isEmpty() ? QStringLiteral("0.##########") : mask, value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integers print plainly unless a mask is given, in which case they are formatted as
        // doubles.
        return mask.isEmpty() ? value.toString() : fmt::formatFloat(mask, value.toDouble());
    case QMetaType::Nullptr:
        return {};
    default:
        return value.toString();
    }
}

QString joinFilled(const QStringList& parts, const QString& separator)
{
    QStringList filled;
    // Whitespace-only parts are skipped and the rest trimmed: {"Rua A", " ", " 12 "} joined by ",
    // " gives "Rua A, 12".
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            filled << part.trimmed();
    return filled.join(separator);
}

} // namespace printing
