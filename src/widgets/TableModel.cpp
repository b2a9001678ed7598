#include "widgets/TableModel.h"

#include "platform/Formats.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

TableModel::TableModel(Table& table, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_columns(std::move(columns))
{
    for (const Column& c : m_columns)
        m_fieldIndex << (c.field.isEmpty() ? -1 : table.def().fieldIndex(c.field));
    // The moves to the ends of the view bring the page the grid shows in the same statement, while
    // the grid is in sight (a grid without a view is read for someone who will look at it).
    table.addPageHint(this, [this] { return m_view.isNull() || m_view->isVisible() ? pageSize : 0; });
    if (table.isActive()) {
        // A table opened before the grid came read less than a page.
        setRows(table.window(), table.windowAtStart(), table.windowAtEnd());
        if (!m_tail && !m_rows.empty() && int(m_rows.size()) < pageSize) {
            const QList<Table::Row> more = table.rowsAfter(m_rows.back(), pageSize - int(m_rows.size()));
            m_tail = more.size() < pageSize - int(m_rows.size());
            append(more);
        }
    }
    connect(&table, &Table::rowsChanged, this, &TableModel::reset);
    connect(&table, &Table::recordChanged, this, &TableModel::currentChanged);
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

int TableModel::rowOf(qint64 id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

int TableModel::currentRow() const
{
    const int pos = m_table.windowPos();
    return pos < 0 ? -1 : rowOf(m_table.window()[size_t(pos)].id);
}

void TableModel::setRows(std::vector<Table::Row> rows, bool head, bool tail)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_head = head;
    m_tail = tail;
    m_generation = m_table.viewGeneration();
    endResetModel();
}

void TableModel::reset()
{
    if (!m_table.isActive()) {
        setRows({}, true, true);
        return;
    }
    const std::vector<Table::Row>& window = m_table.window();
    bool shown = false;
    if (m_generation == m_table.viewGeneration() && !m_rows.empty())
        for (const Table::Row& r : window)
            shown = shown || rowOf(r.id) >= 0;
    if (!shown) {
        // Another view, or a record far from the rows shown: the grid starts again around it.
        restart();
        currentChanged();
        return;
    }
    // The same view with rows saved, added or removed near the ones shown: the stretch on screen is
    // read again, so the grid stays where it was.
    const int wanted = int(m_rows.size()) + pageSize;
    const QList<Table::Row> rows = m_table.rowsFrom(m_head ? Table::Row() : m_rows.front(), wanted);
    const int pos = m_table.windowPos();
    bool holdsCurrent = false;
    for (const Table::Row& r : rows)
        holdsCurrent = holdsCurrent || (pos >= 0 && r.id == window[size_t(pos)].id);
    if (holdsCurrent)
        setRows(std::vector<Table::Row>(rows.begin(), rows.end()), m_head, rows.size() < wanted);
    else
        restart();
    currentChanged();
}

const QVariantList* TableModel::rowValues(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)].values : nullptr;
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

bool TableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_tail && !m_rows.empty() && m_table.isActive();
}

void TableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const QList<Table::Row> rows = m_table.rowsAfter(m_rows.back(), pageSize);
    m_tail = rows.size() < pageSize;
    append(rows);
}

void TableModel::fetchEarlier()
{
    if (m_head || m_rows.empty() || !m_table.isActive())
        return;
    const QList<Table::Row> rows = m_table.rowsBefore(m_rows.front(), pageSize);
    m_head = rows.size() < pageSize;
    prepend(rows);
}

void TableModel::append(const QList<Table::Row>& rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
}

void TableModel::prepend(const QList<Table::Row>& rows)
{
    if (rows.isEmpty())
        return;
    const int n = int(rows.size());
    beginInsertRows({}, 0, n - 1);
    m_rows.insert(m_rows.begin(), rows.begin(), rows.end());
    endInsertRows();
    if (m_view.isNull())
        return;
    // The rows on screen stay where they were; the new ones wait above them.
    m_view->doItemsLayout();
    QScrollBar* bar = m_view->verticalScrollBar();
    const int step = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : m_view->rowHeight(0);
    m_syncing = true;
    bar->setValue(bar->value() + n * step);
    m_syncing = false;
}

void TableModel::restart()
{
    setRows(m_table.window(), m_table.windowAtStart(), m_table.windowAtEnd());
    if (!m_view.isNull() && m_view->isVisible())
        fillPage();
}

void TableModel::fillPage()
{
    // Out of sight the grid read only what the cursor needed; in sight it shows a page around the
    // cursor's record.
    if (!m_table.isActive() || m_rows.empty())
        return;
    const int row = std::max(0, currentRow());
    if (!m_tail && int(m_rows.size()) - row < pageSize)
        fetchMore({});
    if (!m_head && row < pageSize / 2)
        fetchEarlier();
}

bool TableModel::extendFromWindow()
{
    const std::vector<Table::Row>& window = m_table.window();
    const int pos = m_table.windowPos();
    if (m_rows.empty() || pos < 0)
        return false;
    auto indexIn = [&](qint64 id) {
        for (size_t i = 0; i < window.size(); ++i)
            if (window[i].id == id)
                return int(i);
        return -1;
    };
    const int back = indexIn(m_rows.back().id);
    if (back >= 0 && pos > back) {
        append(QList<Table::Row>(window.begin() + back + 1, window.end()));
        m_tail = m_table.windowAtEnd();
        return true;
    }
    const int front = indexIn(m_rows.front().id);
    if (front >= 0 && pos < front) {
        prepend(QList<Table::Row>(window.begin(), window.begin() + front));
        m_head = m_table.windowAtStart();
        return true;
    }
    return false;
}

bool TableModel::moveCursorTo(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    return m_table.moveToRow(m_rows[size_t(row)]);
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
        if (!moveCursorTo(current.row()))
            currentChanged(); // the cursor could not move (a pending edit was refused): show where it is
        m_syncing = false;
    });
    // Scrolled to the top of the rows held: the page before them comes in (after this scroll).
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncing && !m_view.isNull() && value == m_view->verticalScrollBar()->minimum() && canFetchEarlier())
            QMetaObject::invokeMethod(this, &TableModel::fetchEarlier, Qt::QueuedConnection);
    });
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    currentChanged();
}

bool TableModel::eventFilter(QObject* watched, QEvent* event)
{
    // Only keys, the wheel and showing matter here (the view may be on its way out for others).
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::Wheel && type != QEvent::Show) || m_view.isNull()
        || (watched != m_view.data() && watched != m_view->viewport()))
        return QAbstractTableModel::eventFilter(watched, event);
    if (type == QEvent::Show && watched == m_view.data())
        fillPage();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            // The ends of the view, not of the rows read so far.
            if (key->key() == Qt::Key_Home) {
                m_table.first();
                return true;
            }
            if (key->key() == Qt::Key_End) {
                m_table.last();
                return true;
            }
        }
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_PageUp) && m_view->currentIndex().row() <= 0
            && canFetchEarlier())
            fetchEarlier(); // the view then moves into the rows read
    } else if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() > 0
            && m_view->verticalScrollBar()->value() == m_view->verticalScrollBar()->minimum() && canFetchEarlier())
            fetchEarlier();
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

void TableModel::currentChanged()
{
    if (!m_table.isActive())
        return;
    int row = currentRow();
    if (row < 0 && m_table.windowPos() >= 0) {
        if (extendFromWindow())
            row = currentRow();
        if (row < 0) {
            // A jump away from the rows held: the grid starts again around the record, with a page
            // of them when it is in sight.
            restart();
            row = currentRow();
        }
    }
    if (row < 0)
        return;
    // The cursor read its record afresh (moved to it, saved it): the grid shows it as read.
    const QVariantList& values = m_table.window()[size_t(m_table.windowPos())].values;
    if (m_rows[size_t(row)].values != values) {
        m_rows[size_t(row)].values = values;
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    if (m_view.isNull() || m_syncing)
        return;
    m_syncing = true;
    m_view->selectionModel()->setCurrentIndex(index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index(row, 0));
    m_syncing = false;
}
