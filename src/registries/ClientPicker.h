#pragma once

#include <QDialog>

class Database;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Table;
class TableModel;

// What a client picker needs from the screen that opens it: the record the chosen client is
// written into (the current sale of the counter, the current service order) and the boxes the
// focus goes to afterwards. A screen that lacks a box answers nullptr and keeps its focus.
class ClientPickerCaller {
public:
    enum class Box {
        ClientCode, // the counter's client code box
        ClientName, // the counter's client name box
        SellerCode, // the counter's seller code box
        Equipment, // the service order's equipment box (Equopamento)
    };
    virtual ~ClientPickerCaller() = default;
    virtual Table& pickerTarget() = 0;
    virtual QLineEdit* pickerBox(Box box) = 0;
};

// The window both pickers share: a search box that positions the grid on the first name equal to
// or after what is typed, "Inserir (F3)", the client selected, and the grid of all clients. F3
// anywhere, the button or a click in the grid writes the client into the caller's record (put
// into editing first; saving it is the caller's business) and closes the window. Closing it any
// other way writes nothing.
class ClientPicker : public QDialog {
    Q_OBJECT
public:
    enum class Method { Insert, Click };

    QLineEdit* searchBox() const { return m_search; }
    QPushButton* insertButton() const { return m_insert; }
    QTableView* grid() const { return m_grid; }
    Table& clients() const { return *m_clients; }
    QLabel* selectedCode() const { return m_code; }
    QLabel* selectedName() const { return m_name; }

    // Writes the current client into the caller and closes; false (and the window stays) when the
    // caller's record refused a value.
    bool pick(Method method);

protected:
    // orderByName: the counter's picker starts in name order, the service order's in table order.
    ClientPicker(Database& db, ClientPickerCaller& caller, const QString& title, bool orderByName, QWidget* parent);

    // The fields of the caller's record and the client's fields they receive.
    virtual QList<std::pair<QString, QString>> fieldsWritten() const = 0;
    // Where the focus goes once the client is written.
    virtual void placeFocus(Method method) = 0;

    ClientPickerCaller& caller() const { return m_caller; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void searchChanged(const QString& text);
    void showSelected();

    ClientPickerCaller& m_caller;
    Table* m_clients = nullptr;
    TableModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_insert = nullptr;
    QLabel* m_code = nullptr;
    QLabel* m_name = nullptr;
    QTableView* m_grid = nullptr;
    bool m_orderByName = false;
};

// Focus into a caller's box with its text selected, as a picker leaves it.
void focusAndSelect(QLineEdit* box);
