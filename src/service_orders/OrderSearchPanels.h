#pragma once

#include <QDate>
#include <QGroupBox>
#include <QHash>
#include <QVariantMap>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class Table;
class TableModel;

// "Panel_Localizar": finds an order by its number, its client's name or its serial number in a list
// of every order and quote. The service-order screen follows the list to the order chosen.
class SearchPanel : public QGroupBox {
    Q_OBJECT
public:
    enum class Mode { Number, Name, Serial };

    explicit SearchPanel(Database& db, QWidget* parent = nullptr);

    // Shows the panel with one of its options chosen, the list at its last order.
    void start(Mode mode);
    Table& list() const { return *m_list; }

    QRadioButton* numberOption = nullptr; // "Numéro da OS"
    QRadioButton* nameOption = nullptr; // "Nome Cliente"
    QRadioButton* serialOption = nullptr; // "Nº Serie"
    QLabel* prompt = nullptr; // "Digite Nº da O.S", "Digite Nome Cliente", "Digite Nº Serie"
    QLineEdit* number = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* serial = nullptr;
    QTableView* grid = nullptr;
    QPushButton* leave = nullptr; // "Sair da &Pesquisa"

Q_SIGNALS:
    // The list's current order changed: the screen moves to the order with this Chave.
    void orderChosen(qint64 chave);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void reread(bool clearFilter);
    void numberTyped(const QString& text);
    void nameTyped(const QString& text);
    void serialTyped(const QString& text);

    Database& m_db;
    Table* m_list = nullptr;
    TableModel* m_model = nullptr;
    QHash<qint64, QDate> m_underWarranty; // by Chave, read again with the list
};

// The earlier service orders of a client or of a serial number, one line each: what a previous
// services list shows of an order, newest first. Orders opened on `openedOn` or later are not
// earlier services, and quotes never are.
QList<QVariantMap> previousServices(Database& db, bool bySerial, const QVariant& value, const QDate& openedOn);

// "PanDetalhes": the earlier service orders with what was done on each.
class PreviousServicesPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PreviousServicesPanel(Database& db, QWidget* parent = nullptr);

    // Shows the orders, the first one selected with its items, the focus in the list.
    void showOrders(const QList<QVariantMap>& orders);
    int orderCount() const;
    // The Chave of the selected order, or -1.
    qint64 selectedChave() const;

    QTableView* orders = nullptr; // "Serviços Anteriores: "
    QTableView* items = nullptr; // "Serviços Executados: "
    QLineEdit* date = nullptr; // "Data : "
    QLineEdit* time = nullptr; // "Hora : "
    QLineEdit* serial = nullptr; // "Nº Serie : "
    QLineEdit* model = nullptr; // "Modelo : "
    QLineEdit* number = nullptr; // "Nº OS : "
    QPushButton* close = nullptr; // "Fechar"

Q_SIGNALS:
    // The lists were used: the screen applies its lock rule again.
    void used();

private:
    void selectionChanged();

    Database& m_db;
    QList<QVariantMap> m_rows;
    QStandardItemModel* m_orderModel = nullptr;
    QStandardItemModel* m_itemModel = nullptr;
};
