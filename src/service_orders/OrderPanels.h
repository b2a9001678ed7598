#pragma once

#include <QGroupBox>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TRealEdit;

// The panels the service-order screen shows over its form. Each is only its boxes and buttons;
// what they do is the screen's, which owns the order they work on.

// "P_Recebimento": how and whether the order was paid, with the change of the amount handed over.
class ReceivingPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ReceivingPanel(QWidget* parent = nullptr);

    // The payment kinds: captions shown and values stored, in the order of the radio buttons.
    static QStringList captions();
    static QStringList values();
    static constexpr int pix = 12; // the id of "PIX"

    QButtonGroup* kinds = nullptr;
    QLabel* amountDue = nullptr;
    TRealEdit* received = nullptr;
    TRealEdit* change = nullptr;
    QRadioButton* paid = nullptr;
    QRadioButton* notPaid = nullptr;
    QLineEdit* receivedOn = nullptr; // "Data Recebimento: " (DtOs)
    QPushButton* confirm = nullptr; // "Comfirmar (F12)"
    QPushButton* leave = nullptr; // "Sair"
};

// "PanelDesconto": the discount in reais.
class DiscountPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit DiscountPanel(QWidget* parent = nullptr);

    QLineEdit* discount = nullptr;
    QPushButton* confirm = nullptr; // "Comfirmar (F1)"
    QPushButton* close = nullptr; // "Fechar (x)"
};

// "PanAlteraOs": the administrator's password that reopens a finished order.
class ReopenPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ReopenPanel(QWidget* parent = nullptr);

    QLineEdit* password = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// "Panel5": the number the numbering continues from.
class NumberPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit NumberPanel(QWidget* parent = nullptr);

    QLineEdit* number = nullptr;
    QPushButton* saveAndLeave = nullptr; // "Gravar e Sair"
};

// "PanPersonalize": the shop's own captions of five boxes of the order.
class CaptionPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit CaptionPanel(QWidget* parent = nullptr);

    QLineEdit* equipment = nullptr;
    QLineEdit* serial = nullptr;
    QLineEdit* services = nullptr; // Previsao, the box "SERVIÇOS / PEÇAS"
    QLineEdit* data = nullptr; // DadosOS
    QLineEdit* remarks = nullptr; // Obs
    QLabel* serialLabel = nullptr;
    QLabel* dataLabel = nullptr;
    QLabel* remarksLabel = nullptr;
    QLabel* equipmentLabel = nullptr;
    QLabel* servicesLabel = nullptr;
    QPushButton* change = nullptr; // "Alterar"
    QPushButton* leave = nullptr; // "Sair"
};

// "Panel3", "Atalhos Comando": the screen's shortcuts.
class HelpPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit HelpPanel(QWidget* parent = nullptr);

    QListWidget* list = nullptr;
    QPushButton* leave = nullptr;
};

// "ImpreOrcamento": the quote printed with or without its prices.
class QuotePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit QuotePanel(QWidget* parent = nullptr);

    // Chooses an option: its print button shows, the other one hides.
    void choose(bool withPrices);

    QRadioButton* withPrices = nullptr; // "Impressão c\ Valores"
    QRadioButton* withoutPrices = nullptr; // "Impressão Sem Valores"
    QPushButton* printWith = nullptr; // "  Imprimir (Ctrl+A)"
    QPushButton* printWithout = nullptr; // "  Imprimir (Ctrl+B)"
    QPushButton* leave = nullptr; // "Sair"
};
