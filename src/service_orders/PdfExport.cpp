/*
 * Proposes a save path and runs the PDF save: the dialog, then the extension, the export and a
 * message about the outcome. Salvar needs fileName and report to be set before it is called.
 */
#include "service_orders/PdfExport.h"

#include "platform/Prompt.h"
#include "printing/Painting.h"

#include <QDir>
#include <QStandardPaths>

QString TPDFEx::proposedPath() const
{
    QString name = fileName;
    // A name is a file name, never a way into another folder.
    for (QChar bad : QStringLiteral("/\\:*?\"<>|"))
        name.replace(bad, u'_');
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Documento");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name + defaultExt);
}

bool TPDFEx::Salvar()
{
    QString path = Prompt::instance().saveFile(QStringLiteral("Salvar PDF"), proposedPath(), filter);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(defaultExt, Qt::CaseInsensitive))
        path += defaultExt;
    const QString error = printing::exportPdf(report, path);
    if (!error.isEmpty()) {
        Prompt::instance().error(error);
        return false;
    }
    Prompt::instance().information(QStringLiteral("PDF Gerado com Sucesso!"));
    return true;
}
