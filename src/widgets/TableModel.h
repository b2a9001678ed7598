#pragma once

#include "data/Table.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <vector>

class QTableView;

// A grid over a Table's view. The grid never holds the view: it holds a stretch of consecutive rows
// around the cursor and reads more a page at a time, after its last row when it is scrolled to the
// bottom (canFetchMore/fetchMore, as Qt's views ask) and before its first row when it is scrolled to
// the top (fetchEarlier: the scroll bar at its top, the wheel, Up/Page Up on the first row), and a
// page around the cursor when it comes into sight (out of sight it asks the cursor for nothing). So
// rowCount() is the number of rows read so far, not the size of the view, and a row of the grid is
// not a position in the view. Ctrl+Home and Ctrl+End go to the view's first and last records.
//
// The grid follows the cursor and moves it: a move that lands next to the rows held adds the rows
// the cursor read; a jump elsewhere starts the stretch again around the new record; a change of the
// view's rows reads the stretch shown again, so that a saved record does not scroll the grid away.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        QString mask;  // numbers through fmt::formatFloat; dates are always dd/mm/yyyy
        int width = 0; // pixels; 0 leaves it to the view
        // Optional computed text (for example Qtd × ValorUni) from the row's values by field name.
        std::function<QVariant(const std::function<QVariant(const QString&)>&)> compute;
    };

    // Rows read at once: about a screenful and a half of a grid.
    static constexpr int pageSize = 40;

    TableModel(Table& table, QList<Column> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchEarlier() const { return !m_head; }
    // Reads a page before the first row held; the rows shown stay where they are on screen.
    void fetchEarlier();

    Table& table() const { return m_table; }
    // Moves the cursor to the record of a row of the grid.
    bool moveCursorTo(int row);
    // The grid row of the cursor's record; -1 when the grid does not hold it.
    int currentRow() const;
    // Shows the model in a view: selecting a row moves the cursor, and moving the cursor selects
    // its row.
    void attach(QTableView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowOf(qint64 id) const;
    const QVariantList* rowValues(int row) const;
    void reset();
    void currentChanged();
    void setRows(std::vector<Table::Row> rows, bool head, bool tail);
    // The rows of the cursor's window, and a page around them when the grid is in sight.
    void restart();
    void fillPage();
    void append(const QList<Table::Row>& rows);
    void prepend(const QList<Table::Row>& rows);
    // Adds the rows of the cursor's window that continue the stretch held; false when the window
    // does not touch it.
    bool extendFromWindow();

    Table& m_table;
    QList<Column> m_columns;
    QList<int> m_fieldIndex;
    std::vector<Table::Row> m_rows;
    bool m_head = true, m_tail = true; // the rows held begin (end) where the view does
    int m_generation = -1; // of the view the rows were read from
    QPointer<QTableView> m_view;
    bool m_syncing = false;
};
