#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

class Database;

// The names of the clients whose Nome contains a text, in name order, for the list beside the
// clients screen. Rows are read a page at a time as the list scrolls, each page continuing after
// the last name read, so a keystroke costs one short indexed query however many clients match.
class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NameListModel(Database& db, QObject* parent = nullptr);

    // Runs the search again: every name for an empty text, else the names containing it.
    void setSearch(const QString& text);
    QString search() const { return m_search; }
    void reload() { setSearch(m_search); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QString nameAt(int row) const { return m_names.value(row); }

    static constexpr int pageSize = 200;

private:
    // Reads the next page after the last row held; returns the rows read.
    QList<std::pair<QString, qint64>> readPage() const;

    QPointer<Database> m_db;
    QString m_search;
    QStringList m_names;
    qint64 m_lastRowId = -1;
    bool m_complete = true;
};
