#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace printing {

// The rows a report walks through. Tables and query results are adapted to this, so the engine
// knows nothing of where rows come from.
class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    // The value of a field in a row; an invalid QVariant for an unknown field.
    virtual QVariant value(int row, const QString& field) const = 0;
    // Field names in their natural order, when the source knows them.
    virtual QStringList fieldNames() const { return {}; }
};

// Rows kept in memory: field names plus one list of values per row.
class RowsDataSource final : public ReportDataSource {
public:
    RowsDataSource() = default;
    explicit RowsDataSource(QStringList fields, QList<QVariantList> rows = {});
    // Field names are the maps' keys (a map keeps its keys sorted), each taken once.
    static RowsDataSource fromMaps(const QList<QVariantMap>& rows);

    void append(QVariantList row) { m_rows.append(std::move(row)); }
    void reserve(qsizetype rows) { m_rows.reserve(rows); }

    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString& field) const override;
    QStringList fieldNames() const override { return m_fields; }
    // Field names match without regard to case, as table fields do; -1 when there is no such field.
    int fieldIndex(const QString& field) const;

private:
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case name -> column
    QList<QVariantList> m_rows;
};

// The current row as expressions see it.
class RowAccess {
public:
    RowAccess() = default;
    RowAccess(const ReportDataSource* source, int row)
        : m_source(source)
        , m_row(row)
    {
    }
    bool isValid() const { return m_source && m_row >= 0 && m_row < m_source->rowCount(); }
    int row() const { return m_row; }
    QVariant value(const QString& field) const { return isValid() ? m_source->value(m_row, field) : QVariant(); }
    double number(const QString& field) const { return value(field).toDouble(); }
    QString text(const QString& field) const { return value(field).toString(); }

private:
    const ReportDataSource* m_source = nullptr;
    int m_row = -1;
};

} // namespace printing
