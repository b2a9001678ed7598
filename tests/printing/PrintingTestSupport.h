/*
 * Fixtures shared by the printing tests: priceList builds a complete Report over an in-memory
 * RowsDataSource, and runTool runs an external command and hands back its standard output. Both
 * are inline so several test files can include this header.
 */
#pragma once

#include "printing/Layout.h"
#include "printing/Report.h"

#include <QProcess>
#include <QTest>

namespace printing::test {

// A price list as the shop prints it: code, description, quantity, unit price, Qtd × ValorUni,
// date; sum and count in the summary, page number in the page footer.
inline Report priceList(int rows)
{
    // Column and summary expressions below look values up by these field names, so a rename here
    // must follow there.
    RowsDataSource data({ "Codigo", "Descricao", "Qtd", "ValorUni", "Data" });
    data.reserve(rows);
    // Values cycle so any row count gives varied data: for row i = 8 the quantity is 8 mod 7 + 1 =
    // 2 and the unit price 1.25 · 8 + 0.5 = 10.5, while the date repeats every 28 rows.
    for (int i = 0; i < rows; ++i)
        data.append({ qlonglong(7891000000000LL + i), QStringLiteral("PRODUTO Nº %1 AÇÃO").arg(i + 1),
            double(i % 7 + 1), 1.25 * (i % 13) + 0.5, QDate(2024, 3, 1).addDays(i % 28) });
    Report report;
    report.setTitle(QStringLiteral("Lista de Preços"));
    report.setData(std::move(data));
    report.titleBand()
        .label(QRectF(0, 0, 190, 8), QStringLiteral("Lista de Preços"))
        .pointSize(14)
        .bold()
        .align(Qt::AlignHCenter);
    report.titleBand().setHeight(12);
    report.addColumn(QStringLiteral("Codigo Barra"), QStringLiteral("Codigo"), 30, QStringLiteral("0000000000000"));
    report.addColumn(QStringLiteral("Descrição Produto"), QStringLiteral("Descricao"), 60);
    report.addColumn(QStringLiteral("Qtd"), QStringLiteral("Qtd"), 15, QStringLiteral("0.00"), Qt::AlignRight);
    report.addColumn(
        QStringLiteral("Preço"), QStringLiteral("ValorUni"), 25, QStringLiteral("###,##0.00"), Qt::AlignRight);
    // Total is computed per row, not read from a field; the summary sum repeats the same product
    // so the grand total adds exactly these values.
    report.addColumn(
        QStringLiteral("Total"), [](const RowAccess& r) { return r.number("Qtd") * r.number("ValorUni"); }, 25,
        QStringLiteral("R$ ###,##0.00"), Qt::AlignRight);
    report.addColumn(QStringLiteral("Data"), QStringLiteral("Data"), 25, {}, Qt::AlignHCenter);
    report.summary().system(
        QRectF(0, 2, 80, 5), SystemField::DetailCount, QStringLiteral("Total Registro Encontrados: "));
    report.summary()
        .sum(
            QRectF(120, 2, 70, 5), [](const RowAccess& r) { return r.number("Qtd") * r.number("ValorUni"); },
            QStringLiteral("R$ ###,##0.00"))
        .withPrefix(QStringLiteral("Total Geral: "))
        .align(Qt::AlignRight);
    report.pageFooter()
        .system(QRectF(150, 2, 40, 5), SystemField::PageNumber, QStringLiteral("Pagina "))
        .align(Qt::AlignRight);
    return report;
}

// Runs a command-line tool and returns its standard output; fails the test when it does not run.
inline QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A one-minute timeout, a crash and a nonzero exit code all count as failure, with standard
    // error in the message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QTest::qFail(
            qPrintable(
                QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()))),
            __FILE__, __LINE__);
        // qFail only records the failure; the calling test goes on with this empty result.
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace printing::test
