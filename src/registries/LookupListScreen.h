#pragma once

#include <QDialog>

class Database;
class Navigator;
class QLineEdit;
class QPushButton;
class QTableView;
class Table;
class TableModel;

// A short list of names that a product picks from (brands, units, categories): a box to type a
// new name, the list of those already registered, and adding, editing and removing entries. The
// three lists differ only in their table, field and captions.
class LookupListScreen : public QDialog {
    Q_OBJECT
public:
    struct Kind {
        QString table;   // "tbMarcas"
        QString field;   // "Marca"
        QString caption; // the window's caption
        QString group;   // the caption of the frame around the list
        int maxLength;   // the field's width
    };

    LookupListScreen(Database& db, const Kind& kind, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* editBox() const { return m_edit; }
    QTableView* grid() const { return m_grid; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* editButton() const { return m_editButton; }
    QPushButton* removeButton() const { return m_remove; }
    Navigator* navigator() const { return m_navigator; }

    void adicionar();
    void editar();
    void remover();

private:
    void updateButtons();

    Kind m_kind;
    Table* m_table;
    TableModel* m_model;
    QTableView* m_grid;
    Navigator* m_navigator;
    QLineEdit* m_name;
    QLineEdit* m_edit;
    QPushButton* m_add;
    QPushButton* m_editButton;
    QPushButton* m_remove;
};

// "Cadastro Marcas": the brands a product may have.
class TFormMarcas : public LookupListScreen {
    Q_OBJECT
public:
    explicit TFormMarcas(Database& db, QWidget* parent = nullptr);
};

// "Cadastro Medidas": the units of measure.
class TFormMedidas : public LookupListScreen {
    Q_OBJECT
public:
    explicit TFormMedidas(Database& db, QWidget* parent = nullptr);
};

// "Cadastro Categorias": the product categories.
class TFormCategoria : public LookupListScreen {
    Q_OBJECT
public:
    explicit TFormCategoria(Database& db, QWidget* parent = nullptr);
};
