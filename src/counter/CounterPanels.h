#pragma once

#include <QFrame>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TRealEdit;

// The panels of the sale counter that show over its body. Each only holds its controls; the counter
// decides what they do.
namespace counter {

// "PanTipoLan": who buys, who sells and the notes of the sale.
class ClientSellerPanel : public QFrame {
    Q_OBJECT
public:
    explicit ClientSellerPanel(QWidget* parent = nullptr);
    QLineEdit* clientCode;
    QLineEdit* clientName;
    QPushButton* searchButton; // "Buscar (F8)"
    QLabel* operatorName; // "LOperador"
    QLineEdit* sellerCode;
    QPlainTextEdit* notes;
    QPushButton* confirmButton; // "Comfirmar (F9)"
    QPushButton* closeButton; // "x"
};

// "PanelDesconto": the discount in reais.
class DiscountPanel : public QFrame {
    Q_OBJECT
public:
    explicit DiscountPanel(QWidget* parent = nullptr);
    TRealEdit* amount;
    QPushButton* confirmButton; // "Comfirmar (F1)"
    QPushButton* closeButton; // "Fechar (x)"
};

// "P_Recebimento": the payment form and the button that finalizes.
class PaymentPanel : public QFrame {
    Q_OBJECT
public:
    explicit PaymentPanel(QWidget* parent = nullptr);
    // The stored value of each form, by the id of its button.
    static const QStringList& storedValues();
    static constexpr int pix = 12; // the id of "PIX"
    QButtonGroup* forms;
    QPushButton* finalizeButton; // "Comfirmar Finalização (F11)"
};

// "PanAltera": the built-in administrator's password, asked before a sale is deleted.
class AdminPasswordPanel : public QFrame {
    Q_OBJECT
public:
    explicit AdminPasswordPanel(QWidget* parent = nullptr);
    QLineEdit* password;
    QPushButton* okButton; // "&Ok (F7)"
    QPushButton* cancelButton; // "Cancela&r"
};

} // namespace counter
