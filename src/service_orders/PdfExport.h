#pragma once

#include "printing/Report.h"

#include <QObject>
#include <QString>

// Saves a filled report straight to a PDF file: the save dialog (with the name the caller
// proposes), then the export and a word that it went well. The service-order screen keeps one for
// the order and one for the quote with prices.
class TPDFEx : public QObject {
    Q_OBJECT
public:
    explicit TPDFEx(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The save dialog: the file name it proposes (without folder or extension), its extension and
    // its filter.
    QString fileName;
    QString defaultExt = QStringLiteral(".pdf");
    QString filter = QStringLiteral(".pdf (*.pdf)");

    // The report that is saved, filled by the caller before Salvar.
    printing::Report report;

    // Asks where, exports and says "PDF Gerado com Sucesso!". False when the dialog was cancelled
    // (nothing is written or said) or the export failed (the reason is shown).
    bool Salvar();

    // The path the dialog proposes: the documents folder and the file name with its extension.
    QString proposedPath() const;
};
