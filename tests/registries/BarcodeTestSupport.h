#pragma once

#include "../printing/PrintingTestSupport.h"
#include "data/Query.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

namespace barcodes::test {

struct Product {
    double code;
    QString description;
    double price;
    QString unit;
};

inline void addProducts(Database& db, const QList<Product>& products)
{
    for (const Product& p : products)
        QVERIFY(sql::exec(db,
            QStringLiteral(
                "INSERT INTO tbProdutos (Codigo, Descricao, Valor, Unidade, Marca, Categoria, MonitorarEstq, "
                "PermiteVenda) VALUES (?, ?, ?, ?, 'MARCA', 'CATEGORIA', 'S', 'S')"),
            { p.code, p.description, p.price, p.unit })
                    .ok());
}

// What a real barcode reader finds in picture files: one "TYPE:digits" line per symbol. The
// reader reports a code once per picture, however often it appears there.
inline QStringList readSymbols(const QStringList& files)
{
    QProcess reader;
    reader.start(QStringLiteral("zbarimg"), QStringList { QStringLiteral("--quiet") } + files);
    // Exit status 4 means no symbol was found.
    if (!reader.waitForFinished(120000) || reader.exitStatus() != QProcess::NormalExit
        || (reader.exitCode() != 0 && reader.exitCode() != 4)) {
        QTest::qFail(
            qPrintable(QStringLiteral("zbarimg failed: %1").arg(QString::fromLocal8Bit(reader.readAllStandardError()))),
            __FILE__, __LINE__);
        return {};
    }
    QStringList found;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            found << QString::fromLatin1(line);
    return found;
}

// The pages of a PDF as pictures at a plain office scanner's resolution.
inline constexpr int scanDpi = 300;
inline QStringList rasterise(const QString& pdf)
{
    const QString prefix = pdf + QStringLiteral("-page");
    printing::test::runTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(scanDpi), QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
            prefix });
    const QDir folder = QFileInfo(pdf).absoluteDir();
    QStringList pages;
    for (const QString& name :
        folder.entryList({ QFileInfo(prefix).fileName() + QStringLiteral("*.png") }, QDir::Files, QDir::Name))
        pages << folder.filePath(name);
    if (pages.isEmpty())
        QTest::qFail("pdftoppm wrote no page", __FILE__, __LINE__);
    return pages;
}

// Every symbol on the pages of a PDF, page by page.
inline QStringList scanPdf(const QString& pdf) { return readSymbols(rasterise(pdf)); }

// Every cell of a grid on the first page of a PDF scanned on its own, so that equal codes count
// once per cell: cells of sizeMm, the first at firstMm, `columns` across and `rows` down.
inline QStringList scanCells(const QString& pdf, QPointF firstMm, QSizeF sizeMm, int columns, int rows)
{
    const QStringList pages = rasterise(pdf);
    const QImage page(pages.value(0));
    if (page.isNull())
        return {};
    const double k = scanDpi / 25.4;
    QStringList cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QRect cell(int((firstMm.x() + c * sizeMm.width()) * k), int((firstMm.y() + r * sizeMm.height()) * k),
                int(sizeMm.width() * k), int(sizeMm.height() * k));
            const QString file = pdf + QStringLiteral("-cell%1-%2.png").arg(r).arg(c);
            if (!page.copy(cell).save(file))
                QTest::qFail("cannot save a cell", __FILE__, __LINE__);
            cells << file;
        }
    return readSymbols(cells);
}

} // namespace barcodes::test
