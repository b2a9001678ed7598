#pragma once

#include "registries/NfeImport.h"
#include "registries/ProductPicker.h"

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Importar NF-e (XML)": the items of one supplier invoice, each beside the product it enters the
// stock as. Items found by barcode or by the supplier's code remembered from an earlier invoice
// come matched; the others are chosen with the product picker (F3) or created from the item (F4).
// The units per package of a line can be changed; confirming writes every entry at once.
class TFormImportarNFe : public QDialog, public ProductPickerCaller {
    Q_OBJECT
public:
    enum Column {
        ItemColumn,
        SupplierCodeColumn,
        ItemDescriptionColumn,
        InvoiceQuantityColumn,
        UnitColumn,
        InvoicePriceColumn,
        FactorColumn,
        QuantityColumn,
        CostColumn,
        ProductColumn,
        ProductDescriptionColumn,
        SalePriceColumn,
        OriginColumn,
        ColumnCount
    };

    TFormImportarNFe(Database& db, const nfeimport::Plan& plan, QWidget* parent = nullptr);

    const nfeimport::Plan& plan() const { return m_plan; }
    const nfeimport::Outcome& outcome() const { return m_outcome; }
    QTableWidget* grid() const { return m_grid; }
    QLineEdit* marginBox() const { return m_margin; }
    QLabel* headerLabel() const { return m_header; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* confirmButton() const { return m_confirm; }

    // The commands, on the line of the current row.
    void escolherProduto();
    void cadastrarProduto();
    void confirmar();

    QLineEdit* productCodeBox() override { return m_pickedCode; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillRow(int row);
    void cellEdited(int row, int column);
    void updateSummary();
    QSet<qint64> codesCreatedElsewhere(int exceptRow) const;
    double margin() const;

    Database& m_db;
    nfeimport::Plan m_plan;
    nfeimport::Outcome m_outcome;
    QTableWidget* m_grid;
    QLineEdit* m_margin;
    QLineEdit* m_pickedCode; // where the product picker writes its answer; never shown
    QLabel *m_header, *m_summary;
    QPushButton *m_choose, *m_create, *m_confirm, *m_cancel;
    bool m_filling = false;
};
