#include "widgets/PopupComboBox.h"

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
    setCurrentIndex(findText(chosen));
}
