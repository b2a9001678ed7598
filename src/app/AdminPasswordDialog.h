#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asked once, when a new installation creates its database: the password of the administrator
// "QZW", typed twice.
class AdminPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminPasswordDialog(const QString& dataFolder, QWidget* parent = nullptr);
    QString password() const;

    void accept() override;

private:
    QLineEdit* m_first;
    QLineEdit* m_second;
    QLabel* m_error;
};
