#pragma once

#include "data/Table.h"

#include <QWidget>

class QAbstractButton;

// Which buttons of a record screen's bar are enabled in one state of its cursor: editing or
// inserting offers save and cancel only; browsing offers the moves that lead somewhere and "new".
// Deleting depends on the user's access level alone.
struct RecordButtons {
    bool first = false;
    bool prior = false;
    bool next = false;
    bool last = false;
    bool insert = false;
    bool post = false;
    bool cancel = false;
    bool remove = false;
    bool operator==(const RecordButtons&) const = default;
};
// Where the cursor stands, as far as the moves care: on a record at all, on the first, on the last.
struct RecordPlace {
    bool onRecord = false;
    bool atFirst = true;
    bool atLast = true;
};
RecordButtons recordButtons(Table::State state, RecordPlace place, bool mayDelete);

// The bar at the top of a record screen: first, previous, next and last record, then "&Novo",
// "&Gravar", "&Deletar", "&Imprimir" and "Cancelar" (each screen may give them its own captions,
// or hide the ones it has no use for). The moves act on the table directly; the
// other commands are the screen's own, so the bar only announces them. Its buttons take no focus,
// so clicking one never makes the box being typed in lose its focus (and run its exit work).
class RecordBar : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Post, Remove, Print, Cancel, ButtonCount };

    explicit RecordBar(Table& table, QWidget* parent = nullptr);

    QAbstractButton* button(Button b) const { return m_buttons[b]; }
    void setCaption(Button b, const QString& caption);
    // Whether the user may delete; the screen sets it each time it becomes active.
    void setMayDelete(bool may);
    bool mayDelete() const { return m_mayDelete; }
    // When a save is refused because another computer changed the record since it was shown, the
    // bar offers to put what was typed back over the record as it is now (screens of plain
    // records; not where a save is a change of state, such as settling a bill).
    void setOffersRefusedEdits(bool on) { m_offersRefusedEdits = on; }
    void updateButtons();

Q_SIGNALS:
    void insertClicked();
    void postClicked();
    void removeClicked();
    void printClicked();
    void cancelClicked();

private:
    Table& m_table;
    QAbstractButton* m_buttons[ButtonCount] {};
    bool m_mayDelete = false;
    bool m_offersRefusedEdits = false;
};
