/*
 * Builds the two client reports. clientCard lays out one client, given as a name-to-value map, as
 * a single-row data source on A4 portrait. clientList feeds a Table's current view through
 * TableRows into an A4 landscape column report. TableRows reads rows in blocks of 256 and keeps
 * only the latest block. In clientList the column titles are moved into the title band.
 */
#include "registries/ClientReports.h"

#include "data/Table.h"

using namespace printing;

namespace clients {

TableRows::TableRows(const Table& table)
    : m_table(table)
    , m_count(table.recordCount())
{
}

QVariant TableRows::value(int row, const QString& field) const
{
    // An unknown field gives column −1 and therefore an empty value, the same as a row outside the
    // range.
    const int column = m_table.def().fieldIndex(field);
    if (column < 0 || row < 0 || row >= m_count)
        return {};
    // Start of the block holding the row: row 600 gives start 512 and offset 88.
    const int start = row - row % blockSize;
    // Only one block is kept. Walking the rows in order reads each block once, but alternating
    // between two blocks reads both again each time.
    if (start != m_blockStart) {
        m_block = m_table.readRows(start, blockSize);
        m_blockStart = start;
    }
    const int offset = row - start;
    // readRows can return fewer than blockSize rows near the end of the table, so the offset is
    // checked against what actually came back.
    return offset < m_block.size() ? m_block[offset].value(column) : QVariant();
}

QStringList TableRows::fieldNames() const
{
    QStringList names;
    // Names are in the order of the table definition.
    for (const schema::Field& f : m_table.def().fields)
        names << f.name;
    return names;
}

Report clientCard(const QVariantMap& client)
{
    QStringList fields;
    QVariantList values;
    // QVariantMap iterates in key order, so fields are sorted by name, and values[i] always
    // belongs to fields[i].
    for (auto it = client.cbegin(); it != client.cend(); ++it) {
        fields << it.key();
        values << it.value();
    }
    Report report;
    report.setTitle(QStringLiteral("Cadastro Cliente"));
    report.setPage(PageSetup::a4());
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    // One data row: the field names plus a single list of values.
    report.setData(RowsDataSource(fields, { values }));

    report.titleBand().label(QRectF(0, 0, 190, 10), QStringLiteral("Cadastro Cliente")).pointSize(18).bold();
    // A rule at 12 under the 10-tall title; a band height of 16 leaves space below it.
    report.titleBand().hline(12, 0, 190, 0.4);
    report.titleBand().setHeight(16);

    Band& body = report.detail();
    // Rows of pairs are 9 apart, and each pair is 5 tall.
    const double line = 9;
    // The value starts where its label ends: for Codigo, the label spans 0 to 16 and the value 16
    // to 40.
    auto pair = [&body](double x, double y, double labelWidth, double valueWidth, const QString& label,
                    const QString& field, const QString& mask = {}) {
        body.label(QRectF(x, y, labelWidth, 5), label).pointSize(10).bold();
        body.field(QRectF(x + labelWidth, y, valueWidth, 5), field, mask).pointSize(10);
    };
    pair(0, 0, 16, 24, QStringLiteral("Codigo"), QStringLiteral("Codigo"), QStringLiteral("000000"));
    pair(45, 0, 14, 131, QStringLiteral("Nome"), QStringLiteral("Nome"));
    pair(0, line, 22, 60, QStringLiteral("CPF/CNPJ"), QStringLiteral("CIC"));
    pair(95, line, 16, 79, QStringLiteral("RG/IE"), QStringLiteral("RG"));
    pair(0, 2 * line, 12, 25, QStringLiteral("CEP"), QStringLiteral("CEP"));
    pair(40, 2 * line, 22, 78, QStringLiteral("Endereço"), QStringLiteral("Endereco"));
    // The Bairro caption prints field CARRO, the same field the record screen's Bairro box holds.
    pair(142, 2 * line, 15, 33, QStringLiteral("Bairro"), QStringLiteral("CARRO"));
    pair(0, 3 * line, 16, 44, QStringLiteral("Cidade"), QStringLiteral("Cidade"));
    pair(62, 3 * line, 9, 10, QStringLiteral("UF"), QStringLiteral("UF"));
    pair(83, 3 * line, 19, 33, QStringLiteral("Contato"), QStringLiteral("Apelido"));
    pair(137, 3 * line, 14, 39, QStringLiteral("Email"), QStringLiteral("Email"));
    body.label(QRectF(0, 4 * line + 2, 190, 5), QStringLiteral("Observações:")).pointSize(10).bold();
    body.memo(QRectF(0, 4 * line + 8, 190, 5), QStringLiteral("Obs")).pointSize(10);
    return report;
}

Report clientList(const Table& table)
{
    Report report;
    report.setTitle(QStringLiteral("Lista Clientes"));
    report.setPage(PageSetup::a4(true));
    report.setDefaultSaveFormat(SaveFormat::Spreadsheet);
    report.setData(std::make_shared<TableRows>(table));
    report.headerFont().bold = true;
    report.headerFont().pointSize = 9;
    report.detailFont().pointSize = 8;
    report.addColumn(QStringLiteral("Codigo"), QStringLiteral("Codigo"), 14, QStringLiteral("000000"));
    report.addColumn(QStringLiteral("Nome"), QStringLiteral("Nome"), 55);
    report.addColumn(QStringLiteral("CNPJ/ CPF"), QStringLiteral("CIC"), 30);
    report.addColumn(QStringLiteral("RG/ IE"), QStringLiteral("RG"), 25);
    report.addColumn(QStringLiteral("CEP"), QStringLiteral("CEP"), 17);
    report.addColumn(QStringLiteral("Endereço"), QStringLiteral("Endereco"), 55);
    report.addColumn(QStringLiteral("Bairro"), QStringLiteral("CARRO"), 32);
    report.addColumn(QStringLiteral("Cidade"), QStringLiteral("Cidade"), 32);
    report.addColumn(QStringLiteral("UF"), QStringLiteral("UF"), 8);

    // The column titles head the first page only: they move from the column header, which every
    // page repeats, into the title band. The columns themselves stay for the spreadsheet.
    Band heading;
    // Each column title is copied into the new band at the same place, with the same font and
    // alignment.
    for (const ReportItem& item : report.columnHeader().items())
        heading.label(item.rectMm, item.text).font(item.fontStyle).align(item.alignment);
    const double width = report.page().printableWidthMm();
    // A rule 0.5 below the copied titles across the printable width; the band grows by 1.5 so the
    // rule fits inside it.
    heading.hline(heading.heightMm() + 0.5, 0, width, 0.3);
    heading.setHeight(heading.heightMm() + 1.5);
    report.titleBand() = heading;
    // With the column header emptied, pages after the first print no titles, while the columns
    // stay defined for the spreadsheet export.
    report.columnHeader() = Band();
    return report;
}

} // namespace clients
