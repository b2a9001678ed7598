/*
 * Builds the four floating frames of the sale counter. Each constructor creates, names and lays
 * out its controls and leaves the frame hidden, exposing the controls as public members for the
 * counter screen to wire. Shared helpers make buttons that never take the focus, styled frames
 * that fill their background, and digit-only boxes. PaymentPanel's radio buttons get ids 0 to 12
 * in the same order as storedValues, so one id indexes both the caption and the stored text. Only
 * AdminPasswordPanel connects a signal of its own, to keep its box in capitals.
 */
#include "counter/CounterPanels.h"

#include "widgets/Captioned.h"
#include "widgets/TRealEdit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace counter {

namespace {

    // Auto-default is off, so Enter in a box of the dialog does not press this button. The hint,
    // when given, becomes the tooltip.
    QPushButton* button(const QString& text, QWidget* parent, const QString& hint = {})
    {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(false);
        // The counter is worked from the keyboard: a click must not take the focus off the code box.
        b->setFocusPolicy(Qt::NoFocus);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        return b;
    }

    // Every panel starts hidden and paints its own background, so once shown it covers the counter
    // body beneath it.
    void framed(QFrame* f, const QString& name)
    {
        f->setObjectName(name);
        f->setFrameShape(QFrame::StyledPanel);
        f->setAutoFillBackground(true);
        f->hide();
    }

    // Accepts from none up to the given number of digits: an empty box is valid, while signs,
    // spaces and decimal points are refused. The client and seller codes allow 9 digits.
    QLineEdit* numberBox(QWidget* parent, const QString& name, int digits)
    {
        auto* box = new QLineEdit(parent);
        box->setObjectName(name);
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), box));
        return box;
    }

} // namespace

ClientSellerPanel::ClientSellerPanel(QWidget* parent)
    : QFrame(parent)
{
    framed(this, QStringLiteral("PanTipoLan"));
    auto* clientGroup = new QGroupBox(QStringLiteral("IDENTIFICAR CLIENTE"), this);
    clientCode = numberBox(clientGroup, QStringLiteral("CodCliente"), 9);
    clientCode->setToolTip(QStringLiteral("Digite o Codigo do Cliente e tecle Enter!"));
    clientName = new QLineEdit(clientGroup);
    clientName->setObjectName(QStringLiteral("NomeCliente"));
    // The name only shows what a lookup found, so it is read-only and kept out of the focus chain.
    clientName->setReadOnly(true);
    clientName->setFocusPolicy(Qt::NoFocus);
    searchButton = button(QStringLiteral("Buscar (F8)"), clientGroup, QStringLiteral("Buscar Cliente!"));
    auto* cl = new QHBoxLayout(clientGroup);
    cl->addWidget(clientCode);
    cl->addWidget(clientName, 1);
    cl->addWidget(searchButton);

    auto* operatorGroup = new QGroupBox(QStringLiteral("Operador (a)"), this);
    operatorName = new QLabel(operatorGroup);
    operatorName->setObjectName(QStringLiteral("LOperador"));
    (new QHBoxLayout(operatorGroup))->addWidget(operatorName);

    auto* sellerGroup = new QGroupBox(QStringLiteral("Digite do Codigo do Vendedor: "), this);
    sellerCode = numberBox(sellerGroup, QStringLiteral("CodVendedor"), 9);
    sellerCode->setToolTip(QStringLiteral("Digite o Codigo do Vendedor e tecle enter!"));
    (new QHBoxLayout(sellerGroup))->addWidget(sellerCode);

    auto* notesGroup = new QGroupBox(QStringLiteral("Observações: "), this);
    notes = new QPlainTextEdit(notesGroup);
    notes->setObjectName(QStringLiteral("Obs"));
    // Tab leaves the notes instead of typing a tab character, so the panel can still be crossed
    // from the keyboard.
    notes->setTabChangesFocus(true);
    notes->setMaximumHeight(60);
    (new QHBoxLayout(notesGroup))->addWidget(notes);

    confirmButton = button(QStringLiteral("Comfirmar (F9)"), this);
    closeButton = button(QStringLiteral("x"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(clientGroup);
    auto* row = new QHBoxLayout;
    row->addWidget(operatorGroup, 1);
    row->addWidget(sellerGroup, 1);
    layout->addLayout(row);
    layout->addWidget(notesGroup);
    layout->addLayout(buttons);
}

DiscountPanel::DiscountPanel(QWidget* parent)
    : QFrame(parent)
{
    framed(this, QStringLiteral("PanelDesconto"));
    amount = new TRealEdit(this);
    amount->setObjectName(QStringLiteral("VLDesconto"));
    amount->setFormatReal(TRealEdit::fNumero);
    confirmButton = button(QStringLiteral("Comfirmar (F1)"), this);
    closeButton = button(QStringLiteral("Fechar (x)"), this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Valor Desconto R$ :"), this));
    layout->addWidget(amount);
    layout->addWidget(confirmButton);
    layout->addWidget(closeButton);
}

// A function-local static, built on the first call and shared by every panel. Entry i is the text
// stored for the radio button with id i.
const QStringList& PaymentPanel::storedValues()
{
    static const QStringList values = { QStringLiteral("DINHEIRO"), QStringLiteral("CHEQUE A VISTA"),
        QStringLiteral("CHEQUE PRE"), QStringLiteral("DEPOSITO"), QStringLiteral("CARTAO CREDITO"),
        QStringLiteral("CARTAO DEBITO"), QStringLiteral("PARCELADO"), QStringLiteral("BOLETO"),
        QStringLiteral("PROMISSÓRIA"), QStringLiteral("TICKET"), QStringLiteral("A PRAZO"), QStringLiteral("OUTROS"),
        QStringLiteral("PIX") };
    return values;
}

PaymentPanel::PaymentPanel(QWidget* parent)
    : QFrame(parent)
{
    framed(this, QStringLiteral("P_Recebimento"));
    // Same order and length as storedValues: the loop index below is both the button id and the
    // index into that list, so the two lists have to change together.
    static const char* captions[] = { "Dinheiro (Padrão)", "Cheque À vista", "Cheque Pré", "Depósito", "Cartão Crédito",
        "Cartão de Débito", "Parcelado", "Boleto", "Promissória", "Ticket", "À prazo", "Outros", "PIX" };
    auto* title = new QLabel(QStringLiteral("Forma de Pagamento"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* group = new QGroupBox(QStringLiteral("Selecione o Tipo Recebimento"), this);
    auto* grid = new QGridLayout(group);
    forms = new QButtonGroup(group);
    for (int i = 0; i < int(std::size(captions)); ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(captions[i]), group);
        // Object names forma0 to forma12 follow the id.
        b->setObjectName(QStringLiteral("forma%1").arg(i));
        forms->addButton(b, i);
        // Three buttons per row: id 7 goes to row 2, column 1.
        grid->addWidget(b, i / 3, i % 3);
    }
    finalizeButton = button(QStringLiteral("Comfirmar Finalização (F11)"), this,
        QStringLiteral("Clique aqui para finalizar a venda iniciada!"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(group);
    layout->addWidget(finalizeButton);
}

AdminPasswordPanel::AdminPasswordPanel(QWidget* parent)
    : QFrame(parent)
{
    framed(this, QStringLiteral("PanAltera"));
    password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("senha"));
    password->setEchoMode(QLineEdit::Password);
    // The box takes capitals, as the shop has always typed it; the check folds them back.
    connect(password, &QLineEdit::textEdited, password, [this](const QString& t) {
        // A box already in capitals is left alone, so typing capitals never moves the cursor.
        if (t != t.toUpper()) {
            const int pos = password->cursorPosition();
            password->setText(t.toUpper());
            password->setCursorPosition(pos);
        }
    });
    okButton = button(QStringLiteral("&Ok (F7)"), this);
    cancelButton = button(QStringLiteral("Cancela&r"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Digite A senha do Usuário (QZW) para Cancelar !"), this));
    layout->addWidget(password);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
}

} // namespace counter
