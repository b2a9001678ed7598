/*
 * Declares the port dialog. Its accessors hand out the table and each widget so code outside the
 * dialog can read or drive them, and salvar and testar, which the two buttons call, are public for
 * the same reason. Only updateButtons stays private.
 */
#pragma once

#include <QDialog>

class Database;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class Table;

// "Porta da Impressora"
class TFormPortaImpressora : public QDialog {
    Q_OBJECT
public:
    explicit TFormPortaImpressora(Database& db, QWidget* parent = nullptr);

    // What "Impressora Não Fiscal" and a coupon without a port open: the screen, modal.
    static int open(Database& db, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    QLineEdit* portaBox() const { return m_porta; }
    QButtonGroup* imprimirGroup() const { return m_imprimir; }
    QButtonGroup* modelGroup() const { return m_model; }
    QButtonGroup* codePageGroup() const { return m_codePage; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* testButton() const { return m_test; }

    bool salvar();
    void testar();

private:
    void updateButtons();

    // Referenced, not owned: the Database must outlive the dialog.
    Database& m_db;
    // Created in the constructor with the dialog as parent and never reset, so table() may
    // dereference it.
    Table* m_table = nullptr;
    QLineEdit* m_porta = nullptr;
    QButtonGroup* m_imprimir = nullptr;
    QButtonGroup* m_model = nullptr;
    QButtonGroup* m_codePage = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_test = nullptr;
};
