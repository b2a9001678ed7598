#pragma once

#include "registries/ProductReport.h"

#include <QGroupBox>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class Table;
class TableModel;
class Database;

// "Localizar por:": the products screen's search. Each change of the text orders the products by
// description (or code) and moves to the first one at or after the text; the grid follows.
class ProductSearchPanel : public QGroupBox {
    Q_OBJECT
public:
    ProductSearchPanel(Table& products, QWidget* parent = nullptr);

    QLineEdit* textBox() const { return m_text; }
    QRadioButton* byName() const { return m_byName; }
    QRadioButton* byCode() const { return m_byCode; }
    QTableView* grid() const { return m_grid; }
    QPushButton* closeButton() const { return m_close; }

Q_SIGNALS:
    void closeRequested();

private:
    void search();

    Table& m_products;
    QLineEdit* m_text;
    QRadioButton* m_byName;
    QRadioButton* m_byCode;
    QTableView* m_grid;
    TableModel* m_model;
    QPushButton* m_close;
};

// "Relatórios :": the product list by category or brand, or by kind and in an order.
class ProductReportPanel : public QGroupBox {
    Q_OBJECT
public:
    ProductReportPanel(Database& db, QWidget* parent = nullptr);

    QRadioButton* byCategory() const { return m_byCategory; }
    QRadioButton* byBrand() const { return m_byBrand; }
    QComboBox* categories() const { return m_categories; }
    QComboBox* brands() const { return m_brands; }
    QPushButton* printFiltered() const { return m_printFiltered; }
    QButtonGroup* kind() const { return m_kind; }
    QButtonGroup* order() const { return m_order; }
    QPushButton* printList() const { return m_printList; }
    QPushButton* closeButton() const { return m_close; }

    // What each "&Imprimir" prints.
    products::ReportFilter filteredChoice() const;
    products::ReportFilter listChoice() const;

Q_SIGNALS:
    void printRequested(const products::ReportFilter& filter);
    void closeRequested();

private:
    Database& m_db;
    QRadioButton* m_byCategory;
    QRadioButton* m_byBrand;
    QComboBox* m_categories;
    QComboBox* m_brands;
    QPushButton* m_printFiltered;
    QButtonGroup* m_kind;
    QButtonGroup* m_order;
    QPushButton* m_printList;
    QPushButton* m_close;
};
