#pragma once

#include "registries/ProductPicker.h"

#include <QDialog>
#include <QDir>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Table;
class TableModel;

// "Entrada de Estoque": goods received into stock. Each entry names the product, the quantity, the
// purchase price, the invoice and the supplier; the product's stock is the sum of its entries less
// what was sold and used. An entry made by mistake is deleted here. A supplier's NF-e file brings
// all the entries of an invoice at once.
class TFormReposicao : public QDialog, public ProductPickerCaller {
    Q_OBJECT
public:
    TFormReposicao(Database& db, QWidget* parent = nullptr);

    QLineEdit* codeBox() const { return m_code; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* stockLabel() const { return m_stock; }
    QLineEdit* quantityBox() const { return m_quantity; }
    QLineEdit* priceBox() const { return m_price; }
    QLineEdit* invoiceBox() const { return m_invoice; }
    QComboBox* supplierBox() const { return m_supplier; }
    QLineEdit* dateBox() const { return m_date; }
    QLineEdit* timeBox() const { return m_time; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* pickButton() const { return m_pick; }
    QPushButton* importButton() const { return m_import; }
    QTableView* grid() const { return m_grid; }
    Table& entries() const { return *m_entries; }

    // Looks the typed code up and shows the product and its entries; false when there is none.
    bool findProduct();
    void gravar();
    void excluir();
    void consultar();
    // "Importar NF-e (XML)": the supplier's invoice files, each reviewed and confirmed on its own.
    void importarNFe();

    QLineEdit* productCodeBox() override { return m_code; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showProduct();
    void clearEntry();
    void reloadSuppliers();

    Database& m_db;
    Table* m_entries;
    TableModel* m_model;
    double m_product = -1; // the code shown; -1 for none
    QString m_productDescription, m_productBrand, m_productCategory;
    QString m_lastFolder = QDir::homePath();
    QLineEdit *m_code, *m_quantity, *m_price, *m_invoice, *m_date, *m_time;
    QComboBox* m_supplier;
    QLabel *m_description, *m_stock;
    QPushButton *m_pick, *m_save, *m_delete, *m_import, *m_exit;
    QTableView* m_grid;
};
