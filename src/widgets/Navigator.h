#pragma once

#include <QWidget>

class QToolButton;
class Table;

// The record navigator: first, prior, next, last, new, delete, edit, save, cancel and refresh,
// enabled by the table's state. Deleting asks first.
class Navigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    explicit Navigator(Table& table, QWidget* parent = nullptr);
    QToolButton* button(Button b) const { return m_buttons[b]; }
    void setVisibleButtons(const QList<Button>& buttons);

private:
    void updateButtons();
    Table& m_table;
    QToolButton* m_buttons[ButtonCount] {};
};
