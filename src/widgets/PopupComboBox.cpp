/*
 * showPopup runs the beforePopup hook, when one is set, before the list opens, so the hook can
 * refill the items first. refill keeps the chosen item by its text. setItemsKeepingText blocks the
 * box's signals while it swaps the items.
 */
#include "widgets/PopupComboBox.h"

#include <QSignalBlocker>

void PopupComboBox::showPopup()
{
    if (beforePopup)
        beforePopup();
    QComboBox::showPopup();
}

void PopupComboBox::refill(const QStringList& items)
{
    const QString chosen = currentText();
    clear();
    addItems(items);
    // findText returns -1 when the old text is no longer among the items, which leaves nothing
    // chosen.
    setCurrentIndex(findText(chosen));
}

void setItemsKeepingText(QComboBox* box, const QStringList& items)
{
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}
