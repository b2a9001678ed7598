#pragma once

#include "printing/Report.h"

#include <QVariantMap>

class Table;

namespace clients {

// The rows of a table's current view (its order, range and filter) as a report walks them, read
// in blocks on demand so a long list is never held whole. The table must outlive the report.
class TableRows final : public printing::ReportDataSource {
public:
    explicit TableRows(const Table& table);
    int rowCount() const override { return m_count; }
    QVariant value(int row, const QString& field) const override;
    QStringList fieldNames() const override;

private:
    const Table& m_table;
    int m_count = 0;
    mutable int m_blockStart = -1;
    mutable QList<QVariantList> m_block;
    static constexpr int blockSize = 256;
};

// The client card of one client (its fields by name), A4 portrait, saved as PDF by default.
printing::Report clientCard(const QVariantMap& client);

// The list of the clients a table shows, in its order and period, A4 landscape, saved as a
// spreadsheet by default. The column titles head the first page only.
printing::Report clientList(const Table& table);

} // namespace clients
