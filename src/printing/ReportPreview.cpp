/*
 * Shows a laid-out report page by page in a window of its own, with a toolbar for printing, saving
 * as PDF or spreadsheet, paging and zoom. open lays the report out first and builds the window
 * only when that succeeds; exec then waits in a local event loop until the window is destroyed.
 * Every change of page, zoom or size goes through refresh, which renders the current page into
 * PageView and then brings the page box, the page actions, the zoom box and the status line into
 * step with it. Printing and PDF work from the laid-out document, while the spreadsheet export is
 * given the report itself.
 */
#include "printing/ReportPreview.h"

#include "platform/Prompt.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/XlsxExport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace printing {

namespace {

    // Used both for PageView's size and for the room refresh leaves when fitting the page width,
    // so the two stay in agreement.
    constexpr int paperMargin = 16; // grey around the sheet, in pixels
    // Zoom in and zoom out rely on these being ascending: zoom in takes the first step above the
    // current zoom, and zoom out scans from the end for the first step below it.
    constexpr double zoomSteps[] = { 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0 };

} // namespace

// The sheet on a grey desk, with a shadow under it.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent)
        : QWidget(parent)
    {
        // paintEvent fills the whole widget itself, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The image is in device pixels; dividing by its pixel ratio gives the logical size. For
    // example, a 1588-pixel-wide image at ratio 2 is 794 logical pixels, so the widget becomes 794
    // + 32 = 826 wide. The fixed size is what lets the scroll area show scroll bars.
    void setImage(QImage image)
    {
        m_image = std::move(image);
        const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        setFixedSize(int(logical.width()) + 2 * paperMargin, int(logical.height()) + 2 * paperMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x6d, 0x72, 0x78));
        const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        const QRectF sheet(QPointF((width() - logical.width()) / 2, paperMargin), logical);
        // The shadow is drawn before the sheet and offset 4 pixels, so the sheet covers all of it
        // except a strip along the right and bottom edges.
        p.fillRect(sheet.translated(4, 4), QColor(0, 0, 0, 90));
        p.drawImage(sheet.topLeft(), m_image);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawRect(sheet.adjusted(-0.5, -0.5, 0, 0));
    }

private:
    QImage m_image;
};

// Builds the toolbar, the scroll area and the status bar from top to bottom, and ends with
// refresh. m_fitWidth has to be set before that call because refresh reads it.
ReportPreview::ReportPreview(const Report& report, Document document, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_report(report)
    , m_document(std::move(document))
{
    setWindowTitle(m_report.title().isEmpty() ? QStringLiteral("Visualização de Impressão")
                                              : QStringLiteral("Visualização de Impressão - %1").arg(m_report.title()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setIconSize(QSize(22, 22));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    auto* st = style();
    auto themed = [st](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(name), st->standardIcon(fallback));
    };

    QAction* print = makeAction(QStringLiteral("print"), QStringLiteral("Imprimir"),
        themed("document-print", QStyle::SP_FileIcon), QKeySequence::Print);
    connect(print, &QAction::triggered, this, &ReportPreview::print);
    QAction* pdf = makeAction(
        QStringLiteral("savePdf"), QStringLiteral("Salvar PDF"), themed("document-save", QStyle::SP_DialogSaveButton));
    connect(pdf, &QAction::triggered, this, &ReportPreview::savePdf);
    QAction* sheet = makeAction(QStringLiteral("saveSpreadsheet"), QStringLiteral("Salvar Planilha"),
        themed("x-office-spreadsheet", QStyle::SP_FileDialogDetailedView));
    connect(sheet, &QAction::triggered, this, &ReportPreview::saveSpreadsheet);
    // Only a report with columns can be exported, so for any other report the action stays hidden,
    // and saveSpreadsheet refuses as well.
    sheet->setVisible(m_report.isTabular());
    QAction* save = makeAction(QStringLiteral("saveDefault"), QStringLiteral("Salvar"), QIcon(), QKeySequence::Save);
    connect(save, &QAction::triggered, this, &ReportPreview::saveDefault);
    // This action is not on the toolbar; adding it to the window is what keeps its shortcut
    // working.
    QWidget::addAction(save); // keyboard only: Ctrl+S saves in the report's own format

    // The default save format comes first, so it is the one the eye meets.
    bar->addAction(print);
    bar->addSeparator();
    if (m_report.defaultSaveFormat() == SaveFormat::Spreadsheet && m_report.isTabular()) {
        bar->addAction(sheet);
        bar->addAction(pdf);
    } else {
        bar->addAction(pdf);
        bar->addAction(sheet);
    }
    bar->addSeparator();

    // Kept as members because refresh enables and disables them on every page change.
    m_first = makeAction(QStringLiteral("firstPage"), QStringLiteral("Primeira"),
        st->standardIcon(QStyle::SP_MediaSkipBackward), QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_prior = makeAction(QStringLiteral("priorPage"), QStringLiteral("Anterior"),
        st->standardIcon(QStyle::SP_MediaSeekBackward), QKeySequence(Qt::Key_PageUp));
    m_next = makeAction(QStringLiteral("nextPage"), QStringLiteral("Próxima"),
        st->standardIcon(QStyle::SP_MediaSeekForward), QKeySequence(Qt::Key_PageDown));
    m_last = makeAction(QStringLiteral("lastPage"), QStringLiteral("Última"),
        st->standardIcon(QStyle::SP_MediaSkipForward), QKeySequence(Qt::CTRL | Qt::Key_End));
    // setCurrentPage clamps its argument, so "previous" on the first page or "next" on the last
    // page does nothing.
    connect(m_first, &QAction::triggered, this, [this] { setCurrentPage(0); });
    connect(m_prior, &QAction::triggered, this, [this] { setCurrentPage(m_page - 1); });
    connect(m_next, &QAction::triggered, this, [this] { setCurrentPage(m_page + 1); });
    connect(m_last, &QAction::triggered, this, [this] { setCurrentPage(pageCount() - 1); });
    bar->addAction(m_first);
    bar->addAction(m_prior);
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    // The minimum of 1 keeps the range valid when the document has no pages.
    m_pageBox->setRange(1, std::max(1, pageCount()));
    m_pageBox->setAccelerated(true);
    // Page keys belong to the preview, not to whichever box last had the focus.
    m_pageBox->setFocusPolicy(Qt::ClickFocus);
    m_pageBox->setToolTip(QStringLiteral("Página"));
    // The box counts from 1 and pages from 0. refresh blocks this signal while it sets the box, so
    // showing a page does not call setCurrentPage again.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    bar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(QStringLiteral(" de %1 ").arg(pageCount()), bar);
    bar->addWidget(m_pageTotal);
    bar->addAction(m_next);
    bar->addAction(m_last);
    bar->addSeparator();

    QAction* zoomOut = makeAction(QStringLiteral("zoomOut"), QStringLiteral("Diminuir"),
        themed("zoom-out", QStyle::SP_ArrowDown), QKeySequence(Qt::Key_Minus));
    QAction* zoomIn = makeAction(QStringLiteral("zoomIn"), QStringLiteral("Aumentar"),
        themed("zoom-in", QStyle::SP_ArrowUp), QKeySequence(Qt::Key_Plus));
    // The 0.001 tolerance stops a zoom that already equals a step from picking that same step.
    // From a fitted zoom of 1.19, zoom in goes to 1.25 and zoom out to 1.0; at 4.0, zoom in finds
    // no step and does nothing.
    connect(zoomIn, &QAction::triggered, this, [this] {
        for (double z : zoomSteps)
            if (z > m_zoom + 0.001)
                return setZoom(z);
    });
    connect(zoomOut, &QAction::triggered, this, [this] {
        for (auto it = std::rbegin(zoomSteps); it != std::rend(zoomSteps); ++it)
            if (*it < m_zoom - 0.001)
                return setZoom(*it);
    });
    bar->addAction(zoomOut);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // Item data 0 marks the page-width entry; every other entry carries its zoom factor, which the
    // activated handler tests.
    m_zoomBox->addItem(QStringLiteral("Largura da página"), 0.0);
    for (double z : zoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(int(z * 100)), z);
    m_zoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_zoomBox->setFocusPolicy(Qt::ClickFocus);
    // activated fires only on a user's choice, so refresh setting the current index does not loop
    // back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const double z = m_zoomBox->itemData(index).toDouble();
        if (z <= 0)
            fitPageWidth();
        else
            setZoom(z);
    });
    bar->addWidget(m_zoomBox);
    bar->addAction(zoomIn);
    QAction* actual = makeAction(QStringLiteral("actualSize"), QStringLiteral("100 %"),
        themed("zoom-original", QStyle::SP_DesktopIcon), QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actual, &QAction::triggered, this, [this] { setZoom(1.0); });
    bar->addAction(actual);
    QAction* width = makeAction(QStringLiteral("fitWidth"), QStringLiteral("Largura"),
        themed("zoom-fit-width", QStyle::SP_TitleBarMaxButton), QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(width, &QAction::triggered, this, &ReportPreview::fitPageWidth);
    bar->addAction(width);

    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    QAction* close = makeAction(
        QStringLiteral("close"), QStringLiteral("Fechar"), themed("window-close", QStyle::SP_DialogCloseButton));
    connect(close, &QAction::triggered, this, &QWidget::close);
    bar->addAction(close);
    // Page moves and zoom steps show their icons only (their names are in the tool tips), so the
    // whole bar fits a 1366-pixel screen and no command hides behind the overflow arrow.
    for (QAction* a : { m_first, m_prior, m_next, m_last, zoomOut, zoomIn })
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The area around a page narrower than the window gets the same grey as PageView's fill, so
    // the desk looks continuous.
    m_scroll->setBackgroundRole(QPalette::Dark);
    QPalette desk = m_scroll->palette();
    desk.setColor(QPalette::Dark, QColor(0x6d, 0x72, 0x78));
    m_scroll->setPalette(desk);
    m_view = new PageView(m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    // The window hands its focus to the scroll area, so the arrow keys scroll the page; keys it
    // leaves unused go on to keyPressEvent.
    setFocusProxy(m_scroll);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status = new QLabel(status);
    m_status->setObjectName(QStringLiteral("statusText"));
    status->addWidget(m_status, 1);
    layout->addWidget(status);

    m_fitWidth = m_report.previewZoom() == PreviewZoom::PageWidth;
    // At this point the window is not yet shown, so the width and screen may still change;
    // showEvent renders again.
    refresh();
}

ReportPreview::~ReportPreview() = default;

// A shortcut also goes into the tool tip in the platform's own notation, such as "Imprimir
// (Ctrl+P)". Actions without a key keep their text as the tip.
QAction* ReportPreview::makeAction(const QString& name, const QString& text, const QIcon& icon, const QKeySequence& key)
{
    auto* action = new QAction(icon, text, this);
    action->setObjectName(name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
    }
    return action;
}

// When layout fails, the error is shown and no window is created. The window deletes itself on
// close, so a caller that keeps the returned pointer must guard it, as exec does with QPointer.
ReportPreview* ReportPreview::open(const Report& report, QWidget* parent)
{
    LayoutResult result = layoutReport(report);
    if (!result.ok()) {
        Prompt::instance().error(result.error);
        return nullptr;
    }
    auto* preview = new ReportPreview(report, std::move(result.document), parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->showMaximized();
    return preview;
}

// Returns false only when layout failed. Otherwise it blocks, while other windows of the
// application take no input, until the preview is destroyed on close.
bool ReportPreview::exec(const Report& report, QWidget* parent)
{
    QPointer<ReportPreview> preview = open(report, parent);
    if (!preview)
        return false;
    preview->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

// Falls back to 96 DPI while the widget has no screen.
double ReportPreview::screenDpi() const
{
    const QScreen* s = screen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

// With no pages the clamp gives page 0. Asking for the page already shown returns without
// rendering or scrolling; any other page is shown from its top.
void ReportPreview::setCurrentPage(int page)
{
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
}

// Any explicit zoom ends page-width fitting, so a later resize keeps this factor. The factor is
// held between 0.1 and 8.
void ReportPreview::setZoom(double zoom)
{
    m_fitWidth = false;
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    refresh();
}

void ReportPreview::fitPageWidth()
{
    m_fitWidth = true;
    refresh();
}

// When fitting, the page width in pixels is mm / 25.4 × DPI. For example, A4 at 96 DPI is 210 /
// 25.4 × 96 ≈ 794 pixels; with a 1000-pixel area, 1000 − 32 − 15 − 8 = 945, so the zoom is about
// 1.19. An area of 50 pixels or less (not yet laid out) keeps the previous zoom.
void ReportPreview::refresh()
{
    if (m_fitWidth) {
        // The vertical scroll bar may come and go with the zoom; leave room for it either way.
        const int available
            = m_scroll->width() - 2 * paperMargin - m_scroll->verticalScrollBar()->sizeHint().width() - 8;
        const double pagePixels = m_document.setup.widthMm / 25.4 * screenDpi();
        if (available > 50 && pagePixels > 0)
            m_zoom = available / pagePixels;
    }
    const double ratio = devicePixelRatioF();
    // Rendering at the device pixel ratio and then tagging the image with it keeps text sharp on
    // high-density screens, while PageView sizes itself in logical pixels.
    QImage image = renderPage(m_document, m_page, m_zoom * screenDpi() * ratio);
    image.setDevicePixelRatio(ratio);
    m_view->setImage(std::move(image));

    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page + 1);
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
    m_last->setEnabled(m_page + 1 < pageCount());
    // findData needs an exact match. A fitted or clamped zoom seldom equals a step, so the box
    // then shows no item and the rounded percentage as placeholder, for example "119 %".
    const int zoomIndex = m_fitWidth ? 0 : m_zoomBox->findData(m_zoom);
    if (zoomIndex >= 0) {
        m_zoomBox->setCurrentIndex(zoomIndex);
    } else {
        m_zoomBox->setCurrentIndex(-1);
        m_zoomBox->setPlaceholderText(QStringLiteral("%1 %").arg(qRound(m_zoom * 100)));
    }
    // The Brazilian locale gives a decimal comma, and 'g' with 4 keeps up to four significant
    // digits: 297 shows as "297" and 215.9 as "215,9".
    m_status->setText(
        QStringLiteral("Página %1 de %2    Zoom %3 %    Papel %4 × %5 mm")
            .arg(m_page + 1)
            .arg(pageCount())
            .arg(qRound(m_zoom * 100))
            .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(m_document.setup.widthMm, 'g', 4),
                QLocale(QLocale::Portuguese, QLocale::Brazil).toString(m_document.setup.heightMm, 'g', 4)));
}

// Characters that file systems reject are turned into '_'. A name left blank becomes "Relatorio",
// and the file goes in the documents folder, or the home folder when there is none.
QString ReportPreview::proposedPath(const QString& extension) const
{
    QString name = m_report.fileName();
    for (QChar bad : QStringLiteral("/\\:*?\"<>|"))
        name.replace(bad, u'_');
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Relatorio");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name + extension);
}

// Returns false on cancel or on failure, in which case the error has already been shown. The
// extension is added only when the chosen name lacks it in any letter case.
bool ReportPreview::savePdf()
{
    QString path = Prompt::instance().saveFile(
        QStringLiteral("Salvar PDF"), proposedPath(QStringLiteral(".pdf")), QStringLiteral("Arquivo PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const QString error = writePdf(m_document, path);
    if (!error.isEmpty()) {
        Prompt::instance().error(error);
        return false;
    }
    return true;
}

bool ReportPreview::saveSpreadsheet()
{
    if (!m_report.isTabular())
        return false;
    QString path = Prompt::instance().saveFile(
        QStringLiteral("Salvar Planilha"), proposedPath(QStringLiteral(".xlsx")), QStringLiteral("Planilha (*.xlsx)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // Takes the report rather than the laid-out pages.
    const QString error = exportXlsx(m_report, path);
    if (!error.isEmpty()) {
        Prompt::instance().error(error);
        return false;
    }
    return true;
}

// Uses the same condition that puts the spreadsheet action first on the toolbar, so Ctrl+S saves
// in the format shown first.
bool ReportPreview::saveDefault()
{
    return m_report.defaultSaveFormat() == SaveFormat::Spreadsheet && m_report.isTabular() ? saveSpreadsheet()
                                                                                           : savePdf();
}

// Both the dialog and the default range cover every page. A page range from the dialog is used as
// given; "current page" means the page shown, counted from 1; any other choice prints everything.
void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document.title);
    printer.setPageLayout(pageLayout(m_document.setup));
    printer.setFromTo(1, pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    int from = 1, to = pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page + 1;
    }
    const QString error = printDocument(m_document, printer, from, to);
    if (!error.isEmpty())
        Prompt::instance().error(error);
}

// Home and End without Ctrl jump to the first and last page, like the Ctrl shortcuts on the
// actions. Other keys go to the base class.
void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Home:
        setCurrentPage(0);
        return;
    case Qt::Key_End:
        setCurrentPage(pageCount() - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only page-width fitting depends on the window's width, so a fixed zoom is not rendered again
    // on resize.
    if (m_fitWidth)
        refresh();
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Renders again now that the window's size and screen are known, since the rendering in the
    // constructor happened before the window was shown.
    refresh();
}

} // namespace printing
