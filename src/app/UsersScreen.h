/*
 * Declares the user-maintenance dialog. It owns a Table over the users file, the widgets bound to
 * it, and a flag recording whether a password was typed since the last post or return to Browse.
 * The dialog opens the table when shown and closes it when done.
 */
#pragma once

#include <QDialog>

class Database;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Table;

// "Cadastro de Usuários...": the administrators' list of users. The password box never shows a
// stored password; a password typed there is stored as its hash when the record is saved.
class TFormUsuarios : public QDialog {
    Q_OBJECT
public:
    explicit TFormUsuarios(Database& db, QWidget* parent = nullptr);
    ~TFormUsuarios() override;

    // The accessors hand out the table and widgets for callers to drive or inspect; ownership
    // stays with the dialog.
    Table& table() const { return *m_table; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* loginBox() const { return m_login; }
    QLineEdit* passwordBox() const { return m_password; }
    QCheckBox* blockedBox() const { return m_blocked; }
    QButtonGroup* levelGroup() const { return m_level; }
    QGroupBox* levelBox() const { return m_levelBox; }
    QGroupBox* statusBox() const { return m_statusBox; }
    QLabel* protectionLabel() const { return m_protection; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* priorButton() const { return m_prior; }
    QPushButton* nextButton() const { return m_next; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void protectionCheck();
    void newRecord();
    void save();
    void remove();

    Table* m_table;
    QLineEdit *m_id, *m_inc, *m_alt, *m_name, *m_login, *m_password;
    QCheckBox* m_blocked;
    QButtonGroup* m_level;
    QGroupBox *m_levelBox, *m_statusBox;
    QLabel* m_protection;
    QPushButton *m_new, *m_save, *m_delete, *m_prior, *m_next, *m_exit;
    // Set only by user typing in the password box. While it is set, the next post writes a new
    // hash. It is cleared after writing or on returning to Browse.
    bool m_passwordTyped = false;
};
