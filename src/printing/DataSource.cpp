/*
 * Serves report fields from rows stored as value lists in the order of a field-name list, looked
 * up by exact name or, failing that, ignoring case. fromMaps builds such a source from maps,
 * collecting every key in the order it is first seen.
 */
#include "printing/DataSource.h"

namespace printing {

RowsDataSource::RowsDataSource(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields))
    , m_rows(std::move(rows))
{
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields[i].toLower(), i);
}

RowsDataSource RowsDataSource::fromMaps(const QList<QVariantMap>& rows)
{
    QStringList fields;
    for (const auto& row : rows)
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (!fields.contains(it.key()))
                fields << it.key();
    RowsDataSource source(fields);
    source.reserve(rows.size());
    for (const auto& row : rows) {
        QVariantList values;
        values.reserve(fields.size());
        // A row without a field gets an invalid QVariant in that column, so every row is as long
        // as the field list.
        for (const auto& f : fields)
            values << row.value(f);
        source.append(std::move(values));
    }
    return source;
}

int RowsDataSource::fieldIndex(const QString& field) const
{
    // Exact spelling is the common case; lower-casing only when it misses keeps lookups cheap.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == field)
            return i;
    return m_index.value(field.toLower(), -1);
}

QVariant RowsDataSource::value(int row, const QString& field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const int column = fieldIndex(field);
    const auto& values = m_rows[row];
    // Rows shorter than the field list also give an invalid QVariant.
    return column >= 0 && column < values.size() ? values[column] : QVariant();
}

} // namespace printing
