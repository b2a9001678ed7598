#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <functional>

class QTableView;
class Table;

// A grid over a Table's view. Rows are read in blocks as the grid asks for them, so a grid over a
// large table scrolls without reading it whole. The grid follows the cursor and moves it.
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

    TableModel(Table& table, QList<Column> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Table& table() const { return m_table; }
    // Shows the model in a view: selecting a row moves the cursor, and moving the cursor selects
    // its row.
    void attach(QTableView* view);

private:
    const QVariantList* rowValues(int row) const;
    void reset();
    void currentChanged();

    Table& m_table;
    QList<Column> m_columns;
    QList<int> m_fieldIndex;
    mutable QHash<int, QList<QVariantList>> m_cache; // by block start
    QPointer<QTableView> m_view;
    bool m_syncing = false;
    static constexpr int blockSize = 64;
};
