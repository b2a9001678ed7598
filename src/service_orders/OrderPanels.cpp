/*
 * Builds the panels that the service-order screen shows over its form. Each constructor creates
 * its boxes and buttons as children, gives them object names, lays them out and stores them in
 * public members. Apart from the password case and the quote option toggling, nothing here
 * connects to the order; the screen wires the stored pointers. ReceivingPanel's static captions()
 * and values() are parallel lists, and each list's index is also the id of its radio button in
 * kinds.
 */
#include "service_orders/OrderPanels.h"

#include "widgets/Captioned.h"
#include "widgets/TRealEdit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, QWidget* parent)
{
    // Auto-default is off so these buttons never become a dialog's default button, and Enter does
    // not press whichever button last held focus.
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

QStringList ReceivingPanel::captions()
{
    // Same order and length as values(): index i is the caption of the value stored at
    // values()[i], and index 12 is "PIX", matching ReceivingPanel::pix.
    return { QStringLiteral("Dinheiro"), QStringLiteral("Cheque À vista"), QStringLiteral("Cheque Pré"),
        QStringLiteral("Depósito"), QStringLiteral("Cartão Crédito"), QStringLiteral("Cartão de Débito"),
        QStringLiteral("Parcelado"), QStringLiteral("Boleto"), QStringLiteral("Promissória"), QStringLiteral("Ticket"),
        QStringLiteral("À prazo"), QStringLiteral("Outros"), QStringLiteral("PIX") };
}

QStringList ReceivingPanel::values()
{
    // Stored values are upper case; all but "PROMISSÓRIA" have their accents dropped.
    return { QStringLiteral("DINHEIRO"), QStringLiteral("CHEQUE A VISTA"), QStringLiteral("CHEQUE PRE"),
        QStringLiteral("DEPOSITO"), QStringLiteral("CARTAO CREDITO"), QStringLiteral("CARTAO DEBITO"),
        QStringLiteral("PARCELADO"), QStringLiteral("BOLETO"), QStringLiteral("PROMISSÓRIA"), QStringLiteral("TICKET"),
        QStringLiteral("A PRAZO"), QStringLiteral("OUTROS"), QStringLiteral("PIX") };
}

ReceivingPanel::ReceivingPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Recebimento"), parent)
{
    setObjectName(QStringLiteral("P_Recebimento"));
    auto* kindBox = new QGroupBox(QStringLiteral("Selecione o Tipo Recebimento"), this);
    auto* kindGrid = new QGridLayout(kindBox);
    kinds = new QButtonGroup(this);
    const QStringList names = captions();
    // The button id is the list index, so kinds->checkedId() indexes values() directly, and -1
    // means nothing is checked.
    for (int i = 0; i < names.size(); ++i) {
        auto* r = new QRadioButton(names[i], kindBox);
        kinds->addButton(r, i);
        // Four kinds per row: "Boleto", at index 7, lands in row 1, column 3, and the 13th kind,
        // "PIX", sits alone in row 3.
        kindGrid->addWidget(r, i / 4, i % 4);
    }

    amountDue = new QLabel(this);
    amountDue->setObjectName(QStringLiteral("amountDue"));
    QFont big = amountDue->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    amountDue->setFont(big);
    received = new TRealEdit(this);
    received->setObjectName(QStringLiteral("received"));
    change = new TRealEdit(this);
    change->setObjectName(QStringLiteral("change"));
    // The change is only shown; the screen fills it, and NoFocus below keeps Tab from stopping in
    // it.
    change->setReadOnly(true);
    // Amounts as the shop reads them off the panel: "1250,00", no thousands points.
    received->setFormatReal(TRealEdit::fFixo);
    change->setFormatReal(TRealEdit::fFixo);
    change->setFocusPolicy(Qt::NoFocus);

    auto* status = new QGroupBox(QStringLiteral("Status de Recebimento"), this);
    paid = new QRadioButton(QStringLiteral("Pago"), status);
    notPaid = new QRadioButton(QStringLiteral("Não Pago"), status);
    receivedOn = new QLineEdit(status);
    receivedOn->setObjectName(QStringLiteral("receivedOn"));
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->addWidget(paid);
    statusLayout->addWidget(notPaid);
    // The receipt date is a plain line edit with no mask, so its text is whatever the screen or
    // the user puts there.
    statusLayout->addWidget(captioned(QStringLiteral("Data Recebimento: "), receivedOn, status));

    confirm = button(QStringLiteral("Comfirmar (F12)"), this);
    leave = button(QStringLiteral("Sair"), this);

    auto* amounts = new QHBoxLayout;
    amounts->addWidget(new QLabel(QStringLiteral("Valor à Pagar ="), this));
    amounts->addWidget(amountDue);
    amounts->addStretch();
    amounts->addWidget(captioned(QStringLiteral("Valor Recebido"), received, this));
    amounts->addWidget(captioned(QStringLiteral("Troco ="), change, this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(leave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kindBox);
    layout->addLayout(amounts);
    layout->addWidget(status);
    layout->addLayout(buttons);
}

DiscountPanel::DiscountPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Desconto"), parent)
{
    setObjectName(QStringLiteral("PanelDesconto"));
    discount = new QLineEdit(this);
    discount->setObjectName(QStringLiteral("discount"));
    // The discount is a plain line edit, right-aligned like a number; reading it as reais is left
    // to the screen.
    discount->setAlignment(Qt::AlignRight);
    confirm = button(QStringLiteral("Comfirmar (F1)"), this);
    close = button(QStringLiteral("Fechar (x)"), this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(captioned(QStringLiteral("Valor Desconto R$ :"), discount, this));
    layout->addWidget(confirm, 0, Qt::AlignBottom);
    layout->addWidget(close, 0, Qt::AlignBottom);
}

ReopenPanel::ReopenPanel(QWidget* parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("PanAlteraOs"));
    password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    ok = button(QStringLiteral("Ok"), this);
    cancel = button(QStringLiteral("Cancelar"), this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(
        captioned(QStringLiteral("Digite A senha do Usuário (QZW) para Continuar..."), password, this), 1);
    layout->addWidget(ok, 0, Qt::AlignBottom);
    layout->addWidget(cancel, 0, Qt::AlignBottom);
    // The password box types in upper case, as the shop is used to; the check folds it back.
    connect(password, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toUpper()) {
            // setText moves the cursor to the end, so the position is saved and restored to let
            // the user keep typing in the middle of the password.
            const int at = password->cursorPosition();
            password->setText(text.toUpper());
            password->setCursorPosition(at);
        }
    });
    // Enter in the password box only moves focus to "Ok"; pressing "Ok" is a separate step.
    connect(password, &QLineEdit::returnPressed, this, [this] { ok->setFocus(Qt::TabFocusReason); });
}

NumberPanel::NumberPanel(QWidget* parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("Panel5"));
    number = new QLineEdit(this);
    number->setObjectName(QStringLiteral("number"));
    saveAndLeave = button(QStringLiteral("Gravar e Sair"), this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(captioned(QStringLiteral("Digite aqui o numero da O.S  Inicial:"), number, this), 1);
    layout->addWidget(saveAndLeave, 0, Qt::AlignBottom);
}

CaptionPanel::CaptionPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Altere aqui a Descrição dos campos e Personalize sua OS "), parent)
{
    setObjectName(QStringLiteral("PanPersonalize"));
    // Each edit's object name is the field name of its caption (the same names as in
    // orderdocs::Captions).
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    equipment = edit("Equipamento");
    serial = edit("NSerie");
    services = edit("Previsao");
    data = edit("DadosOS");
    remarks = edit("Obs");
    change = button(QStringLiteral("Alterar"), this);
    leave = button(QStringLiteral("Sair"), this);
    auto* grid = new QGridLayout(this);
    // The fourth argument receives the caption label, so the screen can retitle it with the shop's
    // own caption.
    grid->addWidget(captioned(QStringLiteral("Equipamento"), equipment, this, &equipmentLabel), 0, 0);
    grid->addWidget(captioned(QStringLiteral("Nº Serie"), serial, this, &serialLabel), 0, 1);
    grid->addWidget(captioned(QStringLiteral("SERVIÇOS / PEÇAS"), services, this, &servicesLabel), 0, 2);
    grid->addWidget(captioned(QStringLiteral("Defeito Reclamado"), data, this, &dataLabel), 1, 0);
    grid->addWidget(captioned(QStringLiteral("Obs:"), remarks, this, &remarksLabel), 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(change);
    buttons->addWidget(leave);
    // Row 0 holds three boxes and row 1 holds two; the buttons fill the third cell of row 1,
    // aligned to its bottom.
    grid->addLayout(buttons, 1, 2, Qt::AlignBottom);
}

HelpPanel::HelpPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Atalhos Comando"), parent)
{
    setObjectName(QStringLiteral("Panel3"));
    list = new QListWidget(this);
    // The entries are text only: selecting one runs nothing, and the keys listed are handled by
    // the screen.
    list->addItems(
        { QStringLiteral("IMPRIMIR CUPOM NÃO FISCAL \t(F6)"), QStringLiteral("IMPRIMIR CUPOM RECIBO ENTREGA \t(F4)"),
            QStringLiteral("IMPRIMIR OS PAPEL A4 C\\ VALOR\t(Ctrl+A)"),
            QStringLiteral("IMPRIMIR OS PAPEL A4 S\\ VALOR\t(Ctrl+B)"),
            QStringLiteral("PERSONALIZAR ORDEM DE SERVIÇO\t(Ctrl+D)") });
    leave = button(QStringLiteral("Sair"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(leave, 0, Qt::AlignRight);
}

QuotePanel::QuotePanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Imprimir Orçamento"), parent)
{
    setObjectName(QStringLiteral("ImpreOrcamento"));
    auto* options = new QGroupBox(QStringLiteral("Selecione Opção: "), this);
    withPrices = new QRadioButton(QStringLiteral("Impressão c\\ Valores"), options);
    withoutPrices = new QRadioButton(QStringLiteral("Impressão Sem Valores"), options);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(withPrices);
    optionsLayout->addWidget(withoutPrices);
    printWith = button(QStringLiteral("  Imprimir (Ctrl+A)"), this);
    printWith->setObjectName(QStringLiteral("printWith"));
    printWithout = button(QStringLiteral("  Imprimir (Ctrl+B)"), this);
    printWithout->setObjectName(QStringLiteral("printWithout"));
    leave = button(QStringLiteral("Sair"), this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(printWith);
    layout->addWidget(printWithout);
    layout->addStretch();
    layout->addWidget(leave);
    // clicked fires only on user clicks, so the setChecked calls inside choose() do not re-enter
    // it.
    connect(withPrices, &QRadioButton::clicked, this, [this] { choose(true); });
    connect(withoutPrices, &QRadioButton::clicked, this, [this] { choose(false); });
    // Starts on "with prices", so exactly one print button is visible from the start.
    choose(true);
}

void QuotePanel::choose(bool prices)
{
    // Both buttons are set explicitly so the pair stays consistent whichever one was checked
    // before.
    withPrices->setChecked(prices);
    withoutPrices->setChecked(!prices);
    printWith->setVisible(prices);
    printWithout->setVisible(!prices);
}
