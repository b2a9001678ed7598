/*
 * Declares the password-change dialog: the accessors hand out its boxes and OK button, and the
 * Database it is given is held by reference, so that Database must outlive the dialog.
 */
#pragma once

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;

// "Alteração de Senha": the logged-in user changes his own password.
class TFormAlteraSenha : public QDialog {
    Q_OBJECT
public:
    TFormAlteraSenha(Database& db, const QString& currentLogin, QWidget* parent = nullptr);

    QLineEdit* currentBox() const { return m_current; }
    QLineEdit* newBox() const { return m_new; }
    QLineEdit* repeatBox() const { return m_repeat; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void change();

    Database& m_db;
    QString m_login;
    QLineEdit *m_current, *m_new, *m_repeat;
    QPushButton *m_ok, *m_cancel;
};
