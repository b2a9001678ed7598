#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

// A drop-down that runs `beforePopup` each time it is about to open, so that it lists what is
// there now (staff, clients, categories added on another screen since this one opened).
class PopupComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;

    void showPopup() override;

    // Puts items in place of the list, keeping the choice shown when it is still among them.
    void refill(const QStringList& items);
};

// Puts items in place of an editable box's list, keeping the text typed in it (no item is chosen,
// no signal is sent).
void setItemsKeepingText(QComboBox* box, const QStringList& items);
