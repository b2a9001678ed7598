#pragma once

#include "printing/PageModel.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;

namespace printing {

class Report;

// Paints one page of the model with (0, 0) at the paper's top-left corner. The painter's device
// decides the resolution, so the same call serves the printer, the PDF writer and the preview.
void paintPage(QPainter& painter, const Document& document, int pageIndex);

// The page as an image at `dpi` dots per inch, for the preview.
QImage renderPage(const Document& document, int pageIndex, double dpi);

// The paper of a document as printers and PDF writers take it, without margins of their own.
QPageLayout pageLayout(const PageSetup& setup);

// Writes every page into a PDF file. Returns an error text, empty on success.
QString writePdf(const Document& document, const QString& path);

// Lays the report out and writes it as a PDF file, without a preview. Returns an error text (a
// picture that cannot be read, a file that cannot be written), empty on success.
QString exportPdf(const Report& report, const QString& path);

// Sends pages fromPage..toPage (1-based, 0 for the last) to a printer already chosen by the user.
QString printDocument(const Document& document, QPrinter& printer, int fromPage = 1, int toPage = 0);

} // namespace printing
