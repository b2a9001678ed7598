/*
 * Declares the role registry dialog: its table over tbFuncao, the grid model, the free name box,
 * the hidden edit box and the four buttons. Accessors hand each of these out, so callers can drive
 * the screen the way a user would.
 */
#pragma once

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;
class QTableView;
class Table;
class TableModel;

// "Cadastro Função"
class TFormFuncao : public QDialog {
    Q_OBJECT
public:
    explicit TFormFuncao(Database& db, QWidget* parent = nullptr);

    // What "Cadastro de Função" opens: the screen, modal.
    static int open(Database& db, QWidget* parent = nullptr);

    // Dereferences m_table, which the constructor always sets.
    Table& table() const { return *m_table; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* editBox() const { return m_edit; }
    QTableView* grid() const { return m_grid; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* editButton() const { return m_editButton; }
    QPushButton* saveButton() const { return m_save; }

    void adicionar();
    void remover();
    void editar();
    void salvar();

private:
    void editingEnded();

    Database& m_db;
    // Created in the constructor with the dialog as its parent.
    Table* m_table = nullptr;
    TableModel* m_model = nullptr;
    QLineEdit* m_name = nullptr;
    // Bound to Funcao, and shown only while editar holds a row in Edit.
    QLineEdit* m_edit = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_save = nullptr;
};
