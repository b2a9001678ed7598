#pragma once

#include "printing/DataSource.h"
#include "printing/Ean13.h"
#include "printing/PageModel.h"

#include <QPointF>
#include <QRectF>
#include <deque>
#include <functional>
#include <memory>

namespace printing {

// A value computed from the current row, such as Qtd × ValorUni.
using Expression = std::function<QVariant(const RowAccess&)>;

enum class SystemField { Date, Time, DateTime, PageNumber, PageCount, DetailCount };

// One thing printed in a band. Positions are millimetres from the band's top-left corner (for the
// form band, from the sheet's top-left corner). The setters return the item so a caller can write
// band.field(...).bold().align(Qt::AlignRight).
struct ReportItem {
    enum class Kind { Label, Value, Sum, System, Picture, Line, Rectangle, Ean13 };

    Kind kind = Kind::Label;
    QRectF rectMm; // for a line, from topLeft to bottomRight
    QString text; // label text, or picture file
    QImage image; // a picture drawn by the program itself, when no file is named
    Expression value; // Value and Ean13: what is shown; Sum: what is added up per detail row
    QString mask; // display mask for numbers (dates always show as dd/mm/yyyy)
    QString prefix;
    QString suffix;
    FontStyle fontStyle;
    Qt::Alignment alignment = Qt::AlignLeft;
    // What happens to a text too long for its box; nothing is ever printed outside it.
    enum class Overflow {
        Cut, // one line, cut short with "…"
        Wrap, // broken into lines within the box's width that grow the band downwards
        Fit, // broken into lines within the box, in smaller type when they need more room, then cut with "…"
    };
    Overflow overflow = Overflow::Cut;
    int maxLines = 0; // Wrap: 0 for as many as the text needs; the last one kept is cut with "…"
    double minPointSize = 6; // Fit: the smallest type it goes down to
    double penMm = 0.2;
    bool keepAspect = true;
    SystemField system = SystemField::PageNumber;
    Ean13Size ean13;

    ReportItem& font(const FontStyle& f);
    ReportItem& pointSize(double pt);
    ReportItem& bold(bool on = true);
    ReportItem& italic(bool on = true);
    ReportItem& underline(bool on = true);
    ReportItem& align(Qt::Alignment a);
    ReportItem& withMask(const QString& m);
    ReportItem& withPrefix(const QString& t);
    ReportItem& withSuffix(const QString& t);
    // Breaks the text into lines within the item's width; at most `lines` when not 0. Items below
    // move down and frames around it stretch as the lines need more room than the box has; in a
    // band of fixed size (labels, page footers) the box's height is all there is.
    ReportItem& wrap(int lines = 0);
    // Keeps the text within the box, width and height: lines as the box holds, and type down to
    // `smallest` points when they need more. For forms printed over a fixed frame.
    ReportItem& fit(double smallest = 6);
    ReportItem& pen(double widthMm);
    ReportItem& stretch(); // a picture fills its box instead of keeping its proportions
};

class Band {
public:
    explicit Band(double heightMm = 0)
        : m_heightMm(heightMm)
    {
    }

    // The band is at least this tall, and always tall enough for its items.
    double heightMm() const;
    Band& setHeight(double heightMm);

    ReportItem& label(const QRectF& rectMm, const QString& text);
    ReportItem& field(const QRectF& rectMm, const QString& fieldName, const QString& mask = {});
    ReportItem& expression(const QRectF& rectMm, Expression value, const QString& mask = {});
    // Adds a field (or expression) over the detail rows: in a group footer the rows of that group,
    // in the page footer the rows of that page, elsewhere the rows printed so far.
    ReportItem& sum(const QRectF& rectMm, const QString& fieldName, const QString& mask = {});
    ReportItem& sum(const QRectF& rectMm, Expression value, const QString& mask = {});
    // Date, time, page number, page count or detail count (counted like sums).
    ReportItem& system(const QRectF& rectMm, SystemField what, const QString& prefix = {});
    ReportItem& memo(const QRectF& rectMm, const QString& fieldName);
    ReportItem& memoText(const QRectF& rectMm, const QString& text);
    ReportItem& picture(const QRectF& rectMm, const QString& file);
    // A picture the program draws itself (a form's frame, a built-in logo).
    ReportItem& picture(const QRectF& rectMm, const QImage& image);
    ReportItem& line(QPointF fromMm, QPointF toMm, double widthMm = 0.2);
    ReportItem& hline(double yMm, double x1Mm, double x2Mm, double widthMm = 0.2);
    ReportItem& rectangle(const QRectF& rectMm, double penMm = 0.2);
    ReportItem& ean13(QPointF topLeftMm, const QString& fieldName, const Ean13Size& size = {});
    ReportItem& ean13Code(QPointF topLeftMm, const QString& digits, const Ean13Size& size = {});

    // Label sheets: rows are printed in `count` columns of `widthMm`, filling a line of labels
    // from left to right before going down. Labels keep their size; a memo never grows them.
    Band& setColumns(int count, double widthMm, double gapMm = 0);
    int columns() const { return m_columns; }
    double columnWidthMm() const { return m_columnWidthMm; }
    double columnGapMm() const { return m_columnGapMm; }

    const std::deque<ReportItem>& items() const { return m_items; }
    bool isEmpty() const { return m_items.empty() && m_heightMm <= 0; }

private:
    ReportItem& add(ReportItem::Kind kind, const QRectF& rectMm);

    double m_heightMm = 0;
    int m_columns = 1;
    double m_columnWidthMm = 0;
    double m_columnGapMm = 0;
    std::deque<ReportItem> m_items; // a deque keeps the references handed out valid
};

struct Group {
    Expression key;
    Band header;
    Band footer;
};

// A column of a tabular report: its heading, its detail value, and how the spreadsheet export sees it.
struct ReportColumn {
    QString header;
    Expression value;
    QString mask;
    double xMm = 0;
    double widthMm = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

enum class SaveFormat { Pdf, Spreadsheet };
enum class PreviewZoom { PageWidth, Actual };

// A report definition: page, bands, groups and data. Laying it out (layoutReport) gives the pages.
//
// Bands, top to bottom: the title band once on the first page, the column header at the top of
// every page, per row the group headers on a key change and the detail band, then the group
// footers, the summary after the last row, and the page footer at the foot of every page. A form
// band holds absolutely placed items printed on the first sheet, once per copy.
class Report {
public:
    Report();

    PageSetup& page() { return m_page; }
    const PageSetup& page() const { return m_page; }
    void setPage(const PageSetup& page) { m_page = page; }

    // The name the preview window and the print job show.
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // File name proposed when saving, without extension; the title when empty.
    QString fileName() const { return m_fileName.isEmpty() ? m_title : m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    SaveFormat defaultSaveFormat() const { return m_saveFormat; }
    void setDefaultSaveFormat(SaveFormat format) { m_saveFormat = format; }
    PreviewZoom previewZoom() const { return m_zoom; }
    void setPreviewZoom(PreviewZoom zoom) { m_zoom = zoom; }

    void setData(std::shared_ptr<const ReportDataSource> data) { m_data = std::move(data); }
    void setData(RowsDataSource rows) { m_data = std::make_shared<RowsDataSource>(std::move(rows)); }
    const ReportDataSource* data() const { return m_data.get(); }
    int rowCount() const { return m_data ? m_data->rowCount() : 0; }

    Band& titleBand() { return m_titleBand; }
    Band& columnHeader() { return m_columnHeader; }
    Band& detail() { return m_detail; }
    Band& summary() { return m_summary; }
    Band& pageFooter() { return m_pageFooter; }
    Band& form() { return m_form; }
    const Band& titleBand() const { return m_titleBand; }
    const Band& columnHeader() const { return m_columnHeader; }
    const Band& detail() const { return m_detail; }
    const Band& summary() const { return m_summary; }
    const Band& pageFooter() const { return m_pageFooter; }
    const Band& form() const { return m_form; }

    // Groups nest in the order they are added, the first outermost.
    Group& addGroup(const QString& keyField);
    Group& addGroup(Expression key);
    const std::deque<Group>& groups() const { return m_groups; }

    // Several copies of the form band on one sheet, each `offsetMm` further than the one before.
    void setCopies(int count, QPointF offsetMm);
    int copies() const { return m_copies; }
    QPointF copyOffsetMm() const { return m_copyOffsetMm; }

    // Tabular reports: adds a heading to the column header and a field to the detail band, at the
    // right of the previous column. Returns the detail item for further settings.
    ReportItem& addColumn(const QString& header, const QString& field, double widthMm, const QString& mask = {},
        Qt::Alignment align = Qt::AlignLeft);
    ReportItem& addColumn(const QString& header, Expression value, double widthMm, const QString& mask = {},
        Qt::Alignment align = Qt::AlignLeft);
    void setColumnStart(double xMm) { m_nextColumnMm = xMm; }
    void setColumnGap(double gapMm) { m_columnGapMm = gapMm; }
    FontStyle& headerFont() { return m_headerFont; }
    FontStyle& detailFont() { return m_detailFont; }
    const QList<ReportColumn>& columns() const { return m_columns; }
    // Tabular reports can also be saved as a spreadsheet.
    bool isTabular() const { return !m_columns.isEmpty(); }

private:
    PageSetup m_page = PageSetup::a4();
    QString m_title;
    QString m_fileName;
    SaveFormat m_saveFormat = SaveFormat::Pdf;
    PreviewZoom m_zoom = PreviewZoom::PageWidth;
    std::shared_ptr<const ReportDataSource> m_data;
    Band m_titleBand, m_columnHeader, m_detail, m_summary, m_pageFooter, m_form;
    std::deque<Group> m_groups;
    int m_copies = 1;
    QPointF m_copyOffsetMm;
    QList<ReportColumn> m_columns;
    double m_nextColumnMm = 0;
    double m_columnGapMm = 1;
    FontStyle m_headerFont;
    FontStyle m_detailFont;
};

// Shows a value as the report prints it: numbers through the mask (plain when there is none),
// dates as dd/mm/yyyy, empty for a null value.
QString formatValue(const QVariant& value, const QString& mask);

// The parts that have something in them, joined by the separator: a text put together from
// several fields keeps no separator for an empty one ("(81)3030-4040", not "(81)3030-4040 /  /").
QString joinFilled(const QStringList& parts, const QString& separator);

} // namespace printing
