#pragma once

#include <QDialog>

class Database;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class Table;

// "Mensagems OS": the footers of the service order document and of the delivery receipt.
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
