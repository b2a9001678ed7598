/*
 * Lays a Report out into a Document of pages. Sizes are in millimetres, and text is measured on an
 * offscreen 1200 dpi image. The Engine first prepares every band, registering fonts, giving each
 * Sum and detail-count item a total slot, and loading pictures. It then walks the rows, closing
 * and opening groups when group keys change, and placing bands from the top of the page down. A
 * band that does not fit starts a new page. render shapes a band relative to its own corner,
 * letting wrapped texts grow. commit moves the result onto the current page. Page-count texts
 * carry a mark that is replaced once the number of pages is known.
 */
#include "printing/Layout.h"

#include "platform/Clock.h"
#include "platform/Formats.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <numeric>

namespace printing {

namespace {

    // All measuring happens at this resolution and is divided back into millimetres, so results do
    // not depend on any screen.
    constexpr int measureDpi = 1200;
    constexpr double mmPerInch = 25.4;
    // A tolerance for millimetre comparisons, so rounding alone never decides whether a band or
    // line fits.
    constexpr double epsilon = 0.01; // mm
    // Stands for the page count until the last page is known.
    constexpr QChar pageCountMark = QChar(0x1);

} // namespace

// The 1×1 image exists only to give fonts a device of 1200 / 0.0254 ≈ 47244 dots per metre in both
// directions.
TextMeasure::TextMeasure()
    : m_device(1, 1, QImage::Format_RGB32)
{
    const int dotsPerMeter = int(std::lround(measureDpi / 0.0254));
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

QStringList TextMeasure::breakLines(const QString& text, const FontStyle& font, double widthMm) const
{
    return breakLines(text, font, widthMm, nullptr, 0);
}

// Splits the text into paragraphs at any line ending, then wraps each paragraph at the width with
// QTextLayout, breaking inside a word only when the word cannot fit. Trailing spaces are dropped
// from each line. When rest is given, the method stops once limit lines exist and stores the text
// not yet laid out. For example, 50 mm is 50 / 25.4 × 1200 ≈ 2362 px.
QStringList TextMeasure::breakLines(
    const QString& text, const FontStyle& font, double widthMm, QString* rest, int limit) const
{
    const double widthPx = widthMm / mmPerInch * measureDpi;
    const QFont qfont = font.toFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList out;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    qsizetype offset = 0; // of the paragraph in the text
    for (const QString& paragraph : normalized.split(u'\n')) {
        const qsizetype start = offset;
        // The +1 accounts for the newline removed by split, so start stays an index into
        // normalized.
        offset += paragraph.size() + 1;
        if (rest && out.size() == limit) {
            // Where the lines that are not wanted begin: the rest of the text, on one line.
            *rest = normalized.mid(start);
            rest->replace(u'\n', u' ');
            return out;
        }
        // A blank paragraph still takes one empty line, keeping its vertical space.
        if (paragraph.trimmed().isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(paragraph, qfont, &m_device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPx);
            // Checked before the line's text is taken, so rest starts exactly where the first
            // unwanted line would.
            if (rest && out.size() == limit) {
                *rest = normalized.mid(start + line.textStart());
                rest->replace(u'\n', u' ');
                layout.endLayout();
                return out;
            }
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.endsWith(u' '))
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out;
}

double TextMeasure::lineHeightMm(const FontStyle& font) const
{
    return QFontMetricsF(font.toFont(), &m_device).lineSpacing() / measureDpi * mmPerInch;
}

double TextMeasure::textWidthMm(const QString& text, const FontStyle& font) const
{
    return QFontMetricsF(font.toFont(), &m_device).horizontalAdvance(text) / measureDpi * mmPerInch;
}

QFontMetricsF TextMeasure::metrics(const FontStyle& font) const { return QFontMetricsF(font.toFont(), &m_device); }

double TextMeasure::pixelsPerMm() { return measureDpi / mmPerInch; }

// Returns the text unchanged if it fits and no mark is forced. Otherwise it binary-searches for
// the longest prefix that fits together with ellipsisMark. When nothing fits, the result is the
// mark alone. prefix never splits a surrogate pair and drops trailing spaces.
QString TextMeasure::cutShort(const QString& text, const QFontMetricsF& metrics, double widthMm, bool mark)
{
    const double room = widthMm * pixelsPerMm() + 1e-6;
    if (!mark && metrics.horizontalAdvance(text) <= room)
        return text;
    const QString ellipsis(ellipsisMark);
    auto prefix = [&text](qsizetype n) {
        QString p = text.left(n);
        if (!p.isEmpty() && p.back().isHighSurrogate())
            p.chop(1);
        while (p.endsWith(u' '))
            p.chop(1);
        return p;
    };
    // The longest beginning that still leaves room for the mark.
    qsizetype low = 0, high = text.size();
    while (low < high) {
        // Rounding mid up means low = mid always advances. For example, low 3 and high 4 give mid
        // 4, not 3.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(prefix(mid) + ellipsis) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return prefix(low) + ellipsis;
}

namespace {

    // What a band puts on paper, relative to its own top-left corner, before it is known where it goes.
    struct Placed {
        QList<TextBox> texts;
        QList<LineShape> lines;
        QList<RectShape> rects;
        QList<PictureBox> pictures;
        // These indexes are relative to this band's texts. commit adds the page's existing text
        // count to each.
        QList<int> pageCountTexts; // indexes into texts
        double heightMm = 0;

        void clear()
        {
            texts.clear();
            lines.clear();
            rects.clear();
            pictures.clear();
            pageCountTexts.clear();
            heightMm = 0;
        }
    };

    // A text item as it will be printed: its lines (one, unless it wraps or fits), in which type,
    // and how much taller than its box they come out.
    struct TextLines {
        QStringList lines;
        int font = 0;
        double lineHeight = 0;
        // The height the lines need beyond the item's box. It is set only for Wrap items in a band
        // that may grow.
        double growth = 0;
        // True when any characters were dropped. Only the last printed line of the item carries
        // the flag.
        bool cut = false;
        bool pageCount = false;
    };

    // A wrapped text that needs more room than its box: what lies at or below `bottom` moves down
    // by `shift + grow`, where shift is how far the text itself was pushed by those above it.
    struct Growth {
        double top;
        double bottom;
        double grow;
        double shift = 0;
    };

    // Both values are negative, so neither can equal a group level. openGroups resets only slots
    // with scope ≥ its level, so report and page totals survive group changes.
    constexpr int reportScope = -1;
    constexpr int pageScope = -2;

    // total runs from the start of the slot's scope. It counts rows when count is set, and
    // otherwise adds the item's value for each row.
    struct Slot {
        const ReportItem* item;
        int scope; // reportScope, pageScope or a group level
        bool count; // counts rows instead of adding a value
        double total = 0;
    };

    class Engine {
    public:
        // The time is read once, so every date and time field in the report shows the same moment.
        explicit Engine(const Report& report)
            : m_report(report)
            , m_source(report.data())
            , m_rows(report.rowCount())
            , m_now(Clock::instance().now())
        {
            m_doc.setup = report.page();
            m_doc.title = report.title();
        }

        LayoutResult run();

    private:
        void prepareBand(const Band& band, int scope);
        void startPage();
        void finishPage();
        void placeBand(const Band& band, const RowAccess& row);
        void placeDetail(const RowAccess& row);
        void flushColumns();
        void render(const Band& band, const RowAccess& row, bool fixedSize, Placed& out);
        QString itemText(const ReportItem& item, const RowAccess& row, bool& pageCount) const;
        void shapeText(const ReportItem& item, const RowAccess& row, bool fixedSize, TextLines& out);
        const QFontMetricsF& metricsOf(int font);
        double lineHeightOf(int font) { return metricsOf(font).lineSpacing() / TextMeasure::pixelsPerMm(); }
        void commit(const Placed& placed, QPointF originMm);
        void openGroups(int fromLevel, const RowAccess& row);
        void closeGroups(int downToLevel, const RowAccess& row);

        const Report& m_report;
        const ReportDataSource* m_source;
        const int m_rows;
        const QDateTime m_now;
        Document m_doc;
        QString m_error;
        TextMeasure m_measure;

        QHash<const ReportItem*, int> m_fontOf;
        QHash<const ReportItem*, int> m_slotOf;
        // Design heights of the bands. The page footer's height is reserved on every page, and
        // multi-column detail rows advance by this value.
        QHash<const Band*, double> m_heightOf;
        // Keyed by path. A failed read is stored too, as a null image, so the same path is not
        // read again.
        QHash<QString, QImage> m_pictures;
        QList<QFontMetricsF> m_metrics; // per font index, as far as asked for
        std::vector<Slot> m_slots;

        Page* m_page = nullptr;
        int m_pageNumber = 0;
        // The distance from the page top to where the next band goes. m_bodyTop is that position
        // at the start of the page's body, after any repeated column header. m_bodyBottom is where
        // the page footer begins.
        double m_y = 0;
        double m_bodyTop = 0;
        double m_bodyBottom = 0;
        int m_column = 0;
        int m_lastRow = -1;
        // Holds, for each page-count text, its page index and its text index on that page. run
        // fills in the total through these.
        QList<QPair<int, int>> m_pageCountTexts; // page index, text index
        Placed m_scratch;
        std::vector<TextLines> m_lines; // per item of the band being rendered
        std::vector<Growth> m_growths;
    };

    // Registers each text item's font in the document. Sum and DetailCount items get a slot in
    // this band's scope. Each picture file is read once. After the first picture error no more
    // files are read, and run returns that error before laying anything out.
    void Engine::prepareBand(const Band& band, int scope)
    {
        m_heightOf.insert(&band, band.heightMm());
        for (const auto& item : band.items()) {
            switch (item.kind) {
            case ReportItem::Kind::Label:
            case ReportItem::Kind::Value:
            case ReportItem::Kind::System:
                m_fontOf.insert(&item, m_doc.fontIndex(item.fontStyle));
                if (item.kind == ReportItem::Kind::System && item.system == SystemField::DetailCount) {
                    m_slotOf.insert(&item, int(m_slots.size()));
                    m_slots.push_back({ &item, scope, true });
                }
                break;
            case ReportItem::Kind::Sum:
                m_fontOf.insert(&item, m_doc.fontIndex(item.fontStyle));
                m_slotOf.insert(&item, int(m_slots.size()));
                m_slots.push_back({ &item, scope, false });
                break;
            case ReportItem::Kind::Picture:
                if (!item.text.isEmpty() && !m_pictures.contains(item.text) && m_error.isEmpty()) {
                    QImageReader reader(item.text);
                    reader.setAutoTransform(true);
                    const QImage image = reader.read();
                    if (image.isNull()) {
                        m_error = QFileInfo::exists(item.text)
                            ? QStringLiteral("Não foi possível ler a imagem \"%1\": formato não reconhecido ou arquivo "
                                             "danificado.")
                                  .arg(QDir::toNativeSeparators(item.text))
                            : QStringLiteral("Arquivo de imagem não encontrado: \"%1\".")
                                  .arg(QDir::toNativeSeparators(item.text));
                    }
                    m_pictures.insert(item.text, image);
                }
                break;
            default:
                break;
            }
        }
    }

    LayoutResult Engine::run()
    {
        // Form, title, detail and summary totals run over the whole report. Column header and page
        // footer totals restart on each page. Group bands use their level.
        const int levels = int(m_report.groups().size());
        prepareBand(m_report.form(), reportScope);
        prepareBand(m_report.titleBand(), reportScope);
        prepareBand(m_report.columnHeader(), pageScope);
        prepareBand(m_report.detail(), reportScope);
        for (int level = 0; level < levels; ++level) {
            prepareBand(m_report.groups()[level].header, level);
            prepareBand(m_report.groups()[level].footer, level);
        }
        prepareBand(m_report.summary(), reportScope);
        prepareBand(m_report.pageFooter(), pageScope);
        if (!m_error.isEmpty())
            return { {}, m_error };

        startPage();
        const RowAccess firstRow(m_source, 0);
        // The form is committed at copyOffsetMm times the copy number and does not move m_y. It
        // never causes a page break, so it can sit under the bands that follow.
        for (int copy = 0; copy < m_report.copies(); ++copy) {
            render(m_report.form(), firstRow, false, m_scratch);
            commit(m_scratch, m_report.copyOffsetMm() * copy);
        }
        placeBand(m_report.titleBand(), firstRow);
        // The body's top stays the page's: a band that does not fit under a tall title (a
        // receipt's summary under its form) goes whole on the next page rather than off this one.
        placeBand(m_report.columnHeader(), firstRow);

        // changed becomes the first level whose key differs from the previous row's. Every deeper
        // level then closes and reopens with it. For example, keys (A, X) then (A, Y) give changed
        // = 1, so only level 1 closes and opens. Row 0 opens all levels.
        QVariantList keys(levels);
        for (int row = 0; row < m_rows; ++row) {
            const RowAccess access(m_source, row);
            int changed = levels;
            for (int level = 0; level < levels; ++level) {
                QVariant key = m_report.groups()[level].key(access);
                if (row == 0 || (changed == levels && key != keys[level]))
                    changed = std::min(changed, level);
                keys[level] = std::move(key);
            }
            // Footers are rendered with the previous row, so they show the values of the group
            // that is ending.
            if (row > 0 && changed < levels)
                closeGroups(changed, RowAccess(m_source, row - 1));
            if (changed < levels)
                openGroups(changed, access);

            // Page sums take the row once it is known which page it lands on.
            for (auto& slot : m_slots)
                if (slot.scope != pageScope)
                    slot.total += slot.count ? 1.0 : slot.item->value(access).toDouble();
            m_lastRow = row;
            placeDetail(access);
            for (auto& slot : m_slots)
                if (slot.scope == pageScope)
                    slot.total += slot.count ? 1.0 : slot.item->value(access).toDouble();
        }
        // With no rows, m_lastRow stays −1, so the summary and footer see an invalid row and get
        // empty values.
        const RowAccess last(m_source, m_lastRow);
        if (m_rows > 0)
            closeGroups(0, last);
        placeBand(m_report.summary(), last);
        finishPage();

        // Every page-count text recorded on any page gets the final number in place of the mark.
        const QString pages = QString::number(m_doc.pages.size());
        for (const auto& [page, text] : m_pageCountTexts)
            m_doc.pages[page].texts[text].text.replace(pageCountMark, pages);
        return { std::move(m_doc), {} };
    }

    // Open detail columns are flushed first, so the header starts below them. Totals of this level
    // and deeper restart. Headers go from the outer level inward.
    void Engine::openGroups(int fromLevel, const RowAccess& row)
    {
        flushColumns();
        for (auto& slot : m_slots)
            if (slot.scope >= fromLevel)
                slot.total = 0;
        for (int level = fromLevel; level < int(m_report.groups().size()); ++level)
            placeBand(m_report.groups()[level].header, row);
    }

    // Footers go from the innermost level out to downToLevel, the reverse of the header order.
    void Engine::closeGroups(int downToLevel, const RowAccess& row)
    {
        flushColumns();
        for (int level = int(m_report.groups().size()) - 1; level >= downToLevel; --level)
            placeBand(m_report.groups()[level].footer, row);
    }

    // The body ends above the bottom margin and the page footer's design height. For example, 297
    // − 10 − 15 = 272 mm. The column header repeats on pages after the first, showing the last row
    // placed, and the body then starts below it.
    void Engine::startPage()
    {
        m_page = &m_doc.pages.emplace_back();
        ++m_pageNumber;
        m_y = m_doc.setup.topMm;
        m_bodyTop = m_y; // a band too tall for any page still goes whole on a fresh one
        m_column = 0;
        m_bodyBottom = m_doc.setup.heightMm - m_doc.setup.bottomMm - m_heightOf.value(&m_report.pageFooter());
        for (auto& slot : m_slots)
            if (slot.scope == pageScope)
                slot.total = 0;
        if (m_pageNumber > 1) {
            placeBand(m_report.columnHeader(), RowAccess(m_source, m_lastRow));
            m_bodyTop = m_y;
        }
    }

    void Engine::finishPage()
    {
        const Band& footer = m_report.pageFooter();
        if (footer.isEmpty())
            return;
        // Rendered at fixed size, so the footer cannot grow past the space reserved for it above
        // the bottom margin.
        render(footer, RowAccess(m_source, m_lastRow), true, m_scratch);
        commit(m_scratch, QPointF(m_doc.setup.leftMm, m_bodyBottom));
    }

    // Breaks the page only when the band would pass the body bottom and something is already in
    // the body. For example, with the bottom at 272 mm, a 15 mm band at m_y 260 moves to a new
    // page. A band taller than any body is placed whole on a fresh page and runs past the bottom.
    void Engine::placeBand(const Band& band, const RowAccess& row)
    {
        if (band.isEmpty())
            return;
        flushColumns();
        render(band, row, false, m_scratch);
        if (m_y + m_scratch.heightMm > m_bodyBottom + epsilon && m_y > m_bodyTop + epsilon) {
            finishPage();
            startPage();
            // Rendered again: page numbers and page sums belong to the new page.
            render(band, row, false, m_scratch);
        }
        commit(m_scratch, QPointF(m_doc.setup.leftMm, m_y));
        m_y += m_scratch.heightMm;
    }

    // In several columns, the fit check is made only in the first column, using the design height.
    // Every cell is rendered at fixed size, so all cells in a row have the same height. For
    // example, column 2 with 60 mm columns and a 5 mm gap starts 130 mm right of the left margin.
    void Engine::placeDetail(const RowAccess& row)
    {
        const Band& band = m_report.detail();
        if (band.isEmpty())
            return;
        if (band.columns() <= 1) {
            placeBand(band, row);
            return;
        }
        const double height = m_heightOf.value(&band);
        if (m_column == 0 && m_y + height > m_bodyBottom + epsilon && m_y > m_bodyTop + epsilon) {
            finishPage();
            startPage();
        }
        render(band, row, true, m_scratch);
        const double x = m_doc.setup.leftMm + m_column * (band.columnWidthMm() + band.columnGapMm());
        commit(m_scratch, QPointF(x, m_y));
        if (++m_column == band.columns())
            flushColumns();
    }

    // Closes a partly filled row of detail columns by moving down one detail height.
    void Engine::flushColumns()
    {
        if (m_column == 0)
            return;
        m_column = 0;
        m_y += m_heightOf.value(&m_report.detail());
    }

    // Label text comes back raw, without prefix or suffix. Every other kind gets the prefix and
    // suffix, even around an empty value. The detail count is rounded to a whole number before
    // formatting.
    QString Engine::itemText(const ReportItem& item, const RowAccess& row, bool& pageCount) const
    {
        QString value;
        switch (item.kind) {
        case ReportItem::Kind::Label:
            return item.text;
        case ReportItem::Kind::Value:
            value = formatValue(item.value ? item.value(row) : QVariant(), item.mask);
            break;
        case ReportItem::Kind::Sum:
            value = formatValue(m_slots[m_slotOf.value(&item)].total, item.mask);
            break;
        case ReportItem::Kind::System:
            switch (item.system) {
            case SystemField::Date:
                value = fmt::date(m_now.date());
                break;
            case SystemField::Time:
                value = fmt::time(m_now.time());
                break;
            case SystemField::DateTime:
                value = fmt::date(m_now.date()) + u' ' + fmt::time(m_now.time());
                break;
            case SystemField::PageNumber:
                value = formatValue(m_pageNumber, item.mask);
                break;
            case SystemField::PageCount:
                value = pageCountMark;
                pageCount = true;
                break;
            case SystemField::DetailCount:
                value = formatValue(qlonglong(std::llround(m_slots[m_slotOf.value(&item)].total)), item.mask);
                break;
            }
            break;
        default:
            break;
        }
        if (item.prefix.isEmpty() && item.suffix.isEmpty())
            return value;
        return item.prefix + value + item.suffix;
    }

    // Metrics are cached by font index and filled in order up to the index asked for. Fonts added
    // later, for example by Fit, are measured when first needed.
    const QFontMetricsF& Engine::metricsOf(int font)
    {
        while (m_metrics.size() <= font)
            m_metrics << m_measure.metrics(m_doc.fonts.value(m_metrics.size()));
        return m_metrics[font];
    }

    // Cut and page-count texts stay on one line; Cut also turns line breaks into spaces. Fit
    // shrinks the type by half a point until the lines fit the box. The floor is minPointSize, or
    // the item's own size if that is smaller. Other texts wrap, and in a fixed-size band they are
    // limited to the lines the box holds. For example, a 10 mm box with 4.2 mm lines holds
    // int(10.01 / 4.2) = 2 lines.
    void Engine::shapeText(const ReportItem& item, const RowAccess& row, bool fixedSize, TextLines& out)
    {
        out = TextLines();
        out.font = m_fontOf.value(&item);
        QString text = itemText(item, row, out.pageCount);
        if (text.isEmpty())
            return;
        const double width = item.rectMm.width();
        const double height = item.rectMm.height();
        // The page count is written in once the last page is known; it is never cut.
        if (out.pageCount || item.overflow == ReportItem::Overflow::Cut) {
            if (!out.pageCount) {
                text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
                const QString shown = TextMeasure::cutShort(text, metricsOf(out.font), width, false);
                out.cut = shown != text;
                text = shown;
            }
            out.lines << text;
            return;
        }

        int limit = item.maxLines > 0 ? item.maxLines : std::numeric_limits<int>::max();
        if (item.overflow == ReportItem::Overflow::Fit) {
            // Smaller type, half a point at a time, until the lines fit the box or the smallest is reached.
            FontStyle style = item.fontStyle;
            for (double size = style.pointSize;; size -= 0.5) {
                style.pointSize = std::max(size, std::min(item.minPointSize, item.fontStyle.pointSize));
                out.font = m_doc.fontIndex(style);
                out.lineHeight = lineHeightOf(out.font);
                out.lines = m_measure.breakLines(text, style, width);
                limit = std::max(1, int((height + epsilon) / out.lineHeight));
                if (out.lines.size() <= limit || style.pointSize <= item.minPointSize + 1e-9)
                    break;
            }
        } else {
            out.lineHeight = lineHeightOf(out.font);
            out.lines = m_measure.breakLines(text, item.fontStyle, width);
            if (fixedSize)
                limit = std::min(limit, std::max(1, int((height + epsilon) / out.lineHeight)));
        }
        const QFontMetricsF& metrics = metricsOf(out.font);
        // With limit 3, the first 2 lines are broken normally. The third takes the rest of the
        // text on one line, shortened with the mark.
        if (out.lines.size() > limit) {
            // The last line allowed takes as much of the rest of the text as it holds.
            QString rest;
            out.lines = m_measure.breakLines(text, m_doc.fonts[out.font], width, &rest, limit - 1);
            out.lines << TextMeasure::cutShort(rest.trimmed(), metrics, width, true);
            out.cut = true;
        }
        // A single character wider than the box is all a line can be too wide by.
        for (QString& line : out.lines) {
            const QString shown = TextMeasure::cutShort(line, metrics, width, false);
            if (shown != line) {
                line = shown;
                out.cut = true;
            }
        }
        // For example, 4 lines of 4.2 mm in a 10 mm box need 6.8 mm more.
        if (item.overflow == ReportItem::Overflow::Wrap && !fixedSize)
            out.growth = std::max(0.0, out.lines.size() * out.lineHeight - height);
    }

    // The first pass shapes every text and collects those that need to grow. The second pass
    // places every item, moved down, or stretched, by the growth above it.
    void Engine::render(const Band& band, const RowAccess& row, bool fixedSize, Placed& out)
    {
        out.clear();
        const auto& items = band.items();

        // Every text first: wrapped ones that need more room than their boxes push down what lies
        // below them and stretch the frames and rules they sit in.
        m_lines.resize(items.size());
        m_growths.clear();
        for (size_t k = 0; k < items.size(); ++k) {
            const ReportItem& item = items[k];
            switch (item.kind) {
            case ReportItem::Kind::Label:
            case ReportItem::Kind::Value:
            case ReportItem::Kind::Sum:
            case ReportItem::Kind::System:
                shapeText(item, row, fixedSize, m_lines[k]);
                if (m_lines[k].growth > 0)
                    m_growths.push_back({ item.rectMm.top(),
                        std::max(item.rectMm.bottom(), item.rectMm.top() + 2 * epsilon), m_lines[k].growth });
                break;
            default:
                break;
            }
        }
        // Sorted by top, a text's shift depends only on those that end above it.
        std::sort(m_growths.begin(), m_growths.end(), [](const Growth& a, const Growth& b) { return a.top < b.top; });
        // For example, A spans 0–10 mm and grows 5, and B starts at 12 mm and grows 3. B is
        // shifted 5, and a point at 20 mm moves by max(5, 5 + 3) = 8.
        for (size_t i = 0; i < m_growths.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (m_growths[j].bottom <= m_growths[i].top + epsilon)
                    m_growths[i].shift = std::max(m_growths[i].shift, m_growths[j].shift + m_growths[j].grow);
        // Where a point of the band lands once the texts above it have grown.
        auto moved = [this](double y) {
            double by = 0;
            for (const Growth& g : m_growths)
                if (g.bottom <= y + epsilon)
                    by = std::max(by, g.shift + g.grow);
            return y + by;
        };
        // Top and bottom move separately, so a frame whose top is above a growing text and whose
        // bottom is below it gets taller.
        auto stretched = [&moved](const QRectF& r) {
            const double top = moved(r.top());
            return QRectF(r.left(), top, r.width(), moved(r.bottom()) - top);
        };
        out.heightMm = moved(m_heightOf.value(&band));

        for (size_t k = 0; k < items.size(); ++k) {
            const ReportItem& item = items[k];
            const QRectF rect = item.rectMm.translated(0, moved(item.rectMm.top()) - item.rectMm.top());
            switch (item.kind) {
            case ReportItem::Kind::Label:
            case ReportItem::Kind::Value:
            case ReportItem::Kind::Sum:
            case ReportItem::Kind::System: {
                const TextLines& t = m_lines[k];
                // A single line keeps the item's whole box, so its alignment applies within the
                // box. Multiple lines each get a strip one line high, stacked from the box's top.
                if (t.lines.size() == 1) {
                    if (t.lines[0].isEmpty())
                        break;
                    if (t.pageCount)
                        out.pageCountTexts << int(out.texts.size());
                    out.texts.append({ rect, t.lines[0], t.font, item.alignment, t.cut });
                    break;
                }
                for (int i = 0; i < t.lines.size(); ++i)
                    if (!t.lines[i].isEmpty())
                        out.texts.append(
                            { QRectF(rect.left(), rect.top() + i * t.lineHeight, rect.width(), t.lineHeight),
                                t.lines[i], t.font, item.alignment, t.cut && i == t.lines.size() - 1 });
                break;
            }
            case ReportItem::Kind::Line: {
                const QPointF from = item.rectMm.topLeft(), to = item.rectMm.bottomRight();
                // Each end of a rule moves on its own, so a vertical rule beside a growing text
                // lengthens.
                out.lines.append({ QPointF(from.x(), moved(from.y())), QPointF(to.x(), moved(to.y())), item.penMm });
                break;
            }
            case ReportItem::Kind::Rectangle:
                out.rects.append({ stretched(item.rectMm), item.penMm, false });
                break;
            case ReportItem::Kind::Picture:
                if (!item.text.isEmpty())
                    out.pictures.append({ stretched(item.rectMm), m_pictures.value(item.text), item.keepAspect });
                else if (!item.image.isNull())
                    out.pictures.append({ stretched(item.rectMm), item.image, item.keepAspect });
                break;
            case ReportItem::Kind::Ean13: {
                const QVariant value = item.value ? item.value(row) : QVariant();
                QString code;
                // Floating-point values are rounded to integers, so a long code is printed as
                // plain digits rather than in QString::number's default double format.
                if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                    code = QString::number(std::llround(value.toDouble()));
                else
                    code = value.toString();
                if (code.trimmed().isEmpty())
                    break;
                Ean13Shapes symbol = ean13Shapes(code, item.ean13, rect.topLeft());
                if (!symbol.error.isEmpty()) {
                    // No symbol for a code that is not a valid EAN-13: its digits alone, where the
                    // symbol's would be, so the label can still be read and typed.
                    const int font = m_doc.fontIndex(FontStyle { QStringLiteral("Liberation Sans"), 8 });
                    out.texts.append({ QRectF(rect.left(), rect.bottom() - 4, rect.width(), 4),
                        code.trimmed().rightJustified(13, u'0'), font, Qt::AlignHCenter });
                    break;
                }
                // The shapes are already placed at the item's corner inside the band, because
                // rect.topLeft was passed as their origin.
                out.rects.append(symbol.bars);
                const int font = m_doc.fontIndex(symbol.digitFont);
                for (auto& digits : symbol.digits) {
                    digits.font = font;
                    out.texts.append(std::move(digits));
                }
                break;
            }
            }
        }
    }

    // Page-count indexes use base, taken before any text is appended, and the index of the last
    // page. That is the page m_page points at.
    void Engine::commit(const Placed& placed, QPointF originMm)
    {
        const int base = int(m_page->texts.size());
        for (int index : placed.pageCountTexts)
            m_pageCountTexts.append({ int(m_doc.pages.size()) - 1, base + index });
        for (const auto& p : placed.pictures)
            m_page->pictures.append({ p.rectMm.translated(originMm), p.image, p.keepAspect });
        for (const auto& r : placed.rects)
            m_page->rects.append({ r.rectMm.translated(originMm), r.penMm, r.filled });
        for (const auto& l : placed.lines)
            m_page->lines.append({ l.fromMm + originMm, l.toMm + originMm, l.widthMm });
        for (const auto& t : placed.texts)
            m_page->texts.append({ t.rectMm.translated(originMm), t.text, t.font, t.align, t.cut });
    }

} // namespace

// Each call uses a fresh Engine, so no pages, totals or picture cache carry over between reports.
LayoutResult layoutReport(const Report& report) { return Engine(report).run(); }

} // namespace printing
