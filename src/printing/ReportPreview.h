#pragma once

#include "printing/PageModel.h"
#include "printing/Report.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace printing {

class PageView;

// The print preview: one page at a time, zoom, print, save as PDF and, for tabular reports, save as
// spreadsheet. It keeps its own copy of the report, so the caller's may go away.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(const Report& report, Document document, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Lays the report out and shows the preview maximized, deleted when closed. When the report
    // cannot be laid out (a picture that cannot be read) it says why and returns nullptr.
    static ReportPreview* open(const Report& report, QWidget* parent = nullptr);
    // As open(), modal, returning when the preview is closed; false when nothing was shown.
    static bool exec(const Report& report, QWidget* parent = nullptr);

    const Document& document() const { return m_document; }
    int pageCount() const { return int(m_document.pages.size()); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    // 1.0 is 100 %, the paper's real size on the screen.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitPageWidth();
    bool fitsPageWidth() const { return m_fitWidth; }

    // Ask where (through Prompt) and save; false when cancelled or failed (failures are reported).
    bool savePdf();
    bool saveSpreadsheet();
    bool saveDefault();
    void print();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* makeAction(const QString& name, const QString& text, const QIcon& icon, const QKeySequence& key = {});
    void refresh();
    double screenDpi() const;
    QString proposedPath(const QString& extension) const;

    Report m_report;
    Document m_document;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_fitWidth = false;

    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
};

} // namespace printing
