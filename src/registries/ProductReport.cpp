/*
 * Builds the printable product list. A SELECT over tbProdutos is put together from fixed pieces
 * according to the ReportFilter, and each row is joined in memory with the running stock of every
 * product. The result is laid out as a Report with a title, five printed columns, a summary and a
 * page footer. If either query fails the function returns nullopt, after copying the error text
 * when the caller passed a pointer for it. The caller receives the finished Report by value.
 */
#include "registries/ProductReport.h"

#include "data/Query.h"
#include "registries/ProductStock.h"

using namespace printing;

namespace products {

std::optional<Report> productReport(Database& db, const ReportFilter& filter, QString* error)
{
    // The statement is one of a few constants; what the user chose goes in as bound values.
    QString statement = QStringLiteral("SELECT Codigo, Descricao, Marca, Categoria, Valor FROM tbProdutos WHERE 1 = 1");
    QVariantList binds;
    // Kind picks products by the first letter of MonitorarEstq: "N" for Services and "S" for
    // Goods. All adds no condition.
    if (filter.kind == ReportFilter::Kind::Services) {
        statement += QStringLiteral(" AND MonitorarEstq LIKE ?");
        binds << QStringLiteral("N%");
    } else if (filter.kind == ReportFilter::Kind::Goods) {
        statement += QStringLiteral(" AND MonitorarEstq LIKE ?");
        binds << QStringLiteral("S%");
    }
    // For example, a brand typed as 50%_A is bound as 50\%\_A%, so it matches only brands that
    // begin with that literal text.
    auto beginsWith = [&](const char* field, const QString& text) {
        if (text.isEmpty())
            return;
        // LIKE's own wildcards in a typed name are taken literally.
        QString escaped = text;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
        escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
        // field is always one of the two literals passed below, so no typed text enters the
        // statement itself.
        statement += QStringLiteral(" AND %1 LIKE ? ESCAPE '\\'").arg(QLatin1String(field));
        binds << escaped + QLatin1Char('%');
    };
    beginsWith("Categoria", filter.category);
    beginsWith("Marca", filter.brand);
    // Codigo breaks ties between equal descriptions, so their order stays the same from one print
    // to the next.
    statement += filter.byDescription ? QStringLiteral(" ORDER BY Descricao, Codigo") : QStringLiteral(" ORDER BY Codigo");

    const sql::Result rows = sql::select(db, statement, binds);
    if (!rows.ok()) {
        if (error)
            *error = rows.error;
        return std::nullopt;
    }
    // Stock is read once for all products rather than once per row. The error pointer is passed on
    // so a failure here also reports its own message.
    const auto stocks = stock::ofAll(db, stock::Uses::SalesAndOrders, error);
    if (!stocks)
        return std::nullopt;

    RowsDataSource data({ QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Marca"),
        QStringLiteral("Categoria"), QStringLiteral("Valor"), QStringLiteral("Estoque") });
    data.reserve(rows.size());
    for (const QVariantList& r : rows.rows) {
        // Codes are looked up by their rounded value, as ofAll stores them. A code missing from
        // the hash gives QHash's default of 0.
        const double onHand = stocks->value(stock::codeKey(r[0].toDouble()));
        data.append({ r[0], r[1], r[2], r[3], r[4], onHand });
    }

    Report report;
    report.setTitle(QStringLiteral("Relatório"));
    report.setFileName(QStringLiteral("Relatório de Produtos"));
    report.setPage(PageSetup::a4().margins(10));
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    report.setPreviewZoom(PreviewZoom::PageWidth);
    report.setData(std::move(data));

    const double width = report.page().printableWidthMm();
    Band& title = report.titleBand();
    title.system(QRectF(0, 0, 60, 5), SystemField::DateTime).pointSize(8);
    title.label(QRectF(0, 6, width, 9), QStringLiteral("Relatório")).pointSize(16).bold().align(Qt::AlignHCenter);
    title.setHeight(17);
    report.headerFont().bold = true;
    report.headerFont().pointSize = 9;
    report.detailFont().pointSize = 9;
    // The five columns take 186 of the printable width. The "Estoque" data column is not printed,
    // but the summary total reads it.
    report.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 30, QStringLiteral("0000000000000"));
    report.addColumn(QStringLiteral("Descrição"), QStringLiteral("Descricao"), 78);
    report.addColumn(QStringLiteral("Marca"), QStringLiteral("Marca"), 26);
    report.addColumn(QStringLiteral("Categoria"), QStringLiteral("Categoria"), 26);
    report.addColumn(QStringLiteral("Valor Un."), QStringLiteral("Valor"), 26, QStringLiteral("###,##0.00"))
        .align(Qt::AlignRight);

    Band& summary = report.summary();
    summary.hline(1, 0, width, 0.3);
    summary.label(QRectF(0, 3, 55, 5), QStringLiteral("Total Registro Encontrados:")).pointSize(9).bold();
    summary.system(QRectF(55, 3, 25, 5), SystemField::DetailCount).pointSize(9);
    summary.label(QRectF(110, 3, 25, 5), QStringLiteral("Total Geral:")).pointSize(9).bold();
    summary
        .sum(QRectF(135, 3, width - 135, 5),
            [](const RowAccess& row) {
                // Each row adds its price times its stock, not the price alone. For example, 12.50
                // with 4 on hand adds 50.00, and negative stock subtracts.
                return QVariant(row.number(QStringLiteral("Valor")) * row.number(QStringLiteral("Estoque")));
            },
            QStringLiteral("R$ #####0.00"))
        .pointSize(9)
        .align(Qt::AlignRight);
    summary.setHeight(9);

    Band& footer = report.pageFooter();
    footer.system(QRectF(width - 40, 0, 40, 5), SystemField::PageNumber, QStringLiteral("Pagina ")).align(Qt::AlignRight);
    footer.setHeight(6);
    return report;
}

} // namespace products
