#pragma once

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;

// "Pagamento PIX": the QR code of the amount to pay, large enough to scan from a phone held at
// arm's length, with its "copia e cola" text and a button that copies it.
class PixWindow : public QDialog {
    Q_OBJECT
public:
    PixWindow(const QString& payload, double amount, QWidget* parent = nullptr);

    // Shows the code of the shop's receiver for the amount; a message instead when the receiver is
    // not set up or the code cannot be made. False when no code was shown.
    static bool offer(Database& db, double amount, const QString& reference, QWidget* parent);

    QString payload() const { return m_payload; }
    QLabel* codeView() const { return m_code; }
    QLineEdit* textBox() const { return m_text; }
    QPushButton* copyButton() const { return m_copy; }

private:
    QString m_payload;
    QLabel* m_code;
    QLineEdit* m_text;
    QPushButton* m_copy;
};
