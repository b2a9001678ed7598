#pragma once

#include "printing/Report.h"

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class Table;
class TableModel;

// "Emissão de Etiquetas": the products in code order, a restriction by the start of the
// description, and the standard or shelf-edge label sheet of the products shown.
class TForEtiquetas : public QDialog {
    Q_OBJECT
public:
    explicit TForEtiquetas(Database& db, QWidget* parent = nullptr);

    // What the menu entry does: the screen, modal.
    static int open(Database& db, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* nameBox() const { return m_name; }
    QRadioButton* shelfOption() const { return m_shelf; }
    QRadioButton* standardOption() const { return m_standard; }
    QPushButton* standardPrintButton() const { return m_printStandard; }
    QPushButton* shelfPrintButton() const { return m_printShelf; }
    QPushButton* exitButton() const { return m_exit; }

    // The sheets the print buttons preview, over the products the grid shows.
    printing::Report standardReport() const;
    printing::Report shelfReport() const;

private:
    void restrictTo(const QString& text);
    void modelChosen();

    Table* m_table = nullptr;
    TableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    QRadioButton* m_shelf = nullptr;
    QRadioButton* m_standard = nullptr;
    QPushButton* m_printStandard = nullptr;
    QPushButton* m_printShelf = nullptr;
    QPushButton* m_exit = nullptr;
};
