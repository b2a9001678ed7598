#pragma once

#include "app/LoginDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Answers the login dialog when a test's interceptor is handed it: types the user and the password
// and presses OK, as the user would.
struct LoginAs {
    QString user, password;
    int operator()(QDialog* d) const
    {
        auto* login = qobject_cast<TFLogin*>(d);
        if (!login)
            return QDialog::Rejected;
        QTest::keyClicks(login->userBox()->lineEdit(), user);
        QTest::keyClicks(login->passwordBox(), password);
        login->okButton()->click();
        return login->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    }
};
