#include "widgets/TableModel.h"

#include "data/Table.h"
#include "platform/Formats.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

TableModel::TableModel(Table& table, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_columns(std::move(columns))
{
    for (const Column& c : m_columns)
        m_fieldIndex << (c.field.isEmpty() ? -1 : table.def().fieldIndex(c.field));
    connect(&table, &Table::rowsChanged, this, &TableModel::reset);
    connect(&table, &Table::recordChanged, this, &TableModel::currentChanged);
}

void TableModel::reset()
{
    beginResetModel();
    m_cache.clear();
    endResetModel();
    currentChanged();
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_table.recordCount(); }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

const QVariantList* TableModel::rowValues(int row) const
{
    const int start = row - row % blockSize;
    auto it = m_cache.find(start);
    if (it == m_cache.end()) {
        if (m_cache.size() > 64)
            m_cache.clear(); // a grid shows a page or two; keep memory flat when it is scrolled far
        it = m_cache.insert(start, m_table.readRows(start, blockSize));
    }
    const int offset = row - start;
    if (offset >= it->size())
        return nullptr;
    return &(*it)[offset];
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole && role != Qt::EditRole))
        return {};
    const Column& c = m_columns[index.column()];
    const int fi = m_fieldIndex[index.column()];
    const schema::Field* f = fi >= 0 ? &m_table.def().fields[fi] : nullptr;
    if (role == Qt::TextAlignmentRole) {
        const bool numeric = (f && f->isNumeric()) || c.compute;
        return int((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    const QVariantList* row = rowValues(index.row());
    if (!row)
        return {};
    QVariant v;
    if (c.compute) {
        v = c.compute([&](const QString& name) {
            const int i = m_table.def().fieldIndex(name);
            return i >= 0 ? row->value(i) : QVariant();
        });
    } else if (fi >= 0)
        v = row->value(fi);
    if (role == Qt::EditRole || v.isNull())
        return v;
    if (v.typeId() == QMetaType::QDate)
        return fmt::date(v.toDate());
    if (v.typeId() == QMetaType::QTime)
        return fmt::time(v.toTime());
    if (!c.mask.isEmpty() && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int))
        return fmt::formatFloat(c.mask, v.toDouble());
    if (v.typeId() == QMetaType::Double)
        return fmt::formatFloat(QStringLiteral("0.###############"), v.toDouble());
    return v.toString();
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_columns.size() ? m_columns[section].title : QString();
    return {};
}

void TableModel::attach(QTableView* view)
{
    m_view = view;
    view->setModel(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide();
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].width > 0)
            view->setColumnWidth(i, m_columns[i].width);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_syncing || !current.isValid())
            return;
        m_syncing = true;
        if (!m_table.moveTo(current.row()))
            currentChanged(); // the cursor could not move (a pending edit was refused): show where it is
        m_syncing = false;
    });
    currentChanged();
}

void TableModel::currentChanged()
{
    // The current record's values may have changed (posted); forget its cached block.
    const int row = m_table.recNo();
    if (row >= 0) {
        m_cache.remove(row - row % blockSize);
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    if (!m_view || m_syncing || row < 0)
        return;
    m_syncing = true;
    m_view->selectionModel()->setCurrentIndex(index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index(row, 0));
    m_syncing = false;
}
