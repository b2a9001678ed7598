/*
 * Turns one table row into a one-page A4 report. currentRecord copies every field of the table's
 * definition into a map; recordSheet makes a single-row data source from that map, puts the title
 * in a band and lays each caption and value pair out in the detail band.
 */
#include "registries/RecordSheet.h"

#include "data/Table.h"

using namespace printing;

namespace registry {

QVariantMap currentRecord(const Table& table)
{
    QVariantMap record;
    for (const schema::Field& f : table.def().fields)
        record.insert(f.name, table.value(f.name));
    return record;
}

Report recordSheet(const QString& title, const QVariantMap& record, const QList<SheetLine>& lines)
{
    QStringList fields;
    QVariantList values;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        fields << it.key();
        values << it.value();
    }
    Report report;
    report.setTitle(title);
    report.setPage(PageSetup::a4());
    report.setDefaultSaveFormat(SaveFormat::Pdf);
    report.setData(RowsDataSource(fields, { values }));

    report.titleBand().label(QRectF(0, 0, 190, 10), title).pointSize(18).bold().italic();
    report.titleBand().hline(12, 0, 190, 0.4);
    report.titleBand().setHeight(16);

    Band& body = report.detail();
    const double lineHeight = 9;
    double y = 0;
    // Each SheetLine is 9 units below the last; its entries run left to right, each taking
    // captionMm, then valueMm, then a gap of 2: entries of 30+40 and 25+50 put the second caption
    // at 72.
    for (const SheetLine& line : lines) {
        double x = 0;
        for (const SheetEntry& e : line) {
            body.label(QRectF(x, y, e.captionMm, 5), e.caption).pointSize(10).bold();
            body.field(QRectF(x + e.captionMm, y, e.valueMm, 5), e.field, e.mask).pointSize(10);
            x += e.captionMm + e.valueMm + 2;
        }
        y += lineHeight;
    }
    return report;
}

} // namespace registry
