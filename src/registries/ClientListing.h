#pragma once

#include "widgets/EditMask.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class Table;
class TableModel;

// The "Listagem" page of the clients screen: a period of registration dates, the grid of the
// clients the screen shows, and the printed list. It shares the screen's cursor.
class ClientListing : public QWidget {
    Q_OBJECT
public:
    explicit ClientListing(Table& table, QWidget* parent = nullptr);

    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* printButton() const { return m_print; }
    QTableView* grid() const { return m_grid; }

    // "&OK": with both dates typed, the clients registered from the first to the second, in date
    // order; with a box empty nothing happens.
    void applyPeriod();
    // Leaving the page drops the period.
    void clearPeriod();
    // Enter on this page: from the first date box to the second, and from the second it runs
    // "&OK". True when the key was used.
    bool handleEnter(QWidget* focus);

Q_SIGNALS:
    void printRequested();

private:
    Table& m_table;
    EditMask m_dateMask;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_print = nullptr;
    QTableView* m_grid = nullptr;
    TableModel* m_model = nullptr;
    bool m_hasPeriod = false;
};
