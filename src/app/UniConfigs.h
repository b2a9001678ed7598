#pragma once

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;
class Table;

// "Configurações": the highest discount allowed on a sale or service order.
class TFormConfigs : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfigs(Database& db, QWidget* parent = nullptr);
    QLineEdit* discountBox() const { return m_discount; }
    QPushButton* saveButton() const { return m_save; }
    Table& table() const { return *m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Table* m_table;
    QLineEdit* m_discount;
    QPushButton* m_save;
};

// "Mensagems OS": the footers of the service order document and of the delivery receipt.
class QPlainTextEdit;
class QTabWidget;

class TFormMensagem : public QDialog {
    Q_OBJECT
public:
    TFormMensagem(Database& db, int page, QWidget* parent = nullptr);
    QPlainTextEdit* orderBox() const { return m_order; }
    QPlainTextEdit* receiptBox() const { return m_receipt; }
    QPushButton* orderSave() const { return m_saveOrder; }
    QPushButton* receiptSave() const { return m_saveReceipt; }
    QTabWidget* pages() const { return m_pages; }

private:
    Table* m_table;
    QTabWidget* m_pages;
    QPlainTextEdit *m_order, *m_receipt;
    QPushButton *m_saveOrder, *m_saveReceipt;
};
