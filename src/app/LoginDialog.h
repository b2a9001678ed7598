#pragma once

#include "app/Access.h"

#include <QDialog>

class Database;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Login do Sistema": the user's login and password. Closes only on a successful login or on
// "Cancelar", which ends the program.
class TFLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFLogin(Database& db, QWidget* parent = nullptr);

    // Each time the dialog is shown: hand over the table password, make sure the login list can
    // be read, empty both boxes and put the focus in the user box.
    void prepare();
    const permissions::LoginResult& loginResult() const { return m_result; }
    // The user name typed at the last successful login.
    QString currentLogin() const { return m_currentLogin; }

    QComboBox* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void reject() override; // Esc and the title bar do not close it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void login();
    bool handOverTablePassword();
    void fillLogins();

    Database& m_db;
    QComboBox* m_user;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    permissions::LoginResult m_result;
    QString m_currentLogin;
    bool m_loginsFilled = false;
};
