/*
 * Runs the sale counter: a modal dialog that shows one sale, a row of tbVendas, with its items,
 * rows of tbItems restricted to that sale's key, and is worked almost entirely from the keyboard.
 * An application-wide event filter sends function keys and Ctrl/Alt shortcuts to handleKey, and
 * each box's Enter to its own step. Scanning a code runs readOnce, which checks the stored state,
 * product, quantity and stock, then stores the item and the new total in one transaction.
 * totalizar is the shared step: it posts pending rows, sets VrVenda to the stored items less the
 * discount and stores the sale, and most commands call it before acting. Before changing anything,
 * commands compare the state shown with the state stored, so a sale finalized or changed on
 * another computer is reloaded rather than overwritten.
 */
#include "counter/CounterScreen.h"

#include "counter/CounterPanels.h"
#include "counter/OpenSales.h"
#include "counter/PixWindow.h"
#include "counter/SaleCoupon.h"
#include "counter/SaleDocument.h"
#include "counter/SaleRules.h"
#include "counter/TillCommands.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"
#include "devices/CouponPrinter.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/ClientsScreen.h"
#include "registries/Company.h"
#include "registries/CounterClientPicker.h"
#include "registries/PixSettings.h"
#include "registries/ValueRanges.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace counter;

namespace {

// The refusal to change a finalized sale and the refusal of a discount over the limit, both shown
// by more than one command.
const QString finalizedRefusal = QStringLiteral("Venda Ja finalizada não é Possivel Modificações!");
const QString discountRefusal = QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !");
// Revealed one letter per tick by welcomeTick.
const QString welcomeLine = QStringLiteral("SEJA BEM VINDO!!!");
// The client name stored, with client code 0, for a sale nobody identified.
const QString consumer = QStringLiteral("CONSUMIDOR");

// A bold label of the given point size, used for every read-only figure and title of the body.
QLabel* display(const QString& name, QWidget* parent, int pointSize = 12)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFormFrenteCaixa::TFormFrenteCaixa(
    Database& db, const QString& operatorName, const QString& accessLevel, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_operator(operatorName)
    , m_accessLevel(accessLevel)
    , m_installation(thisInstallation())
{
    setWindowTitle(QStringLiteral("Caixa"));
    setObjectName(QStringLiteral("TFormFrenteCaixa"));

    installRules();
    m_sales = new Table(db, QStringLiteral("tbVendas"), this);
    // A new sale's number is checked again under the table's numbering lock when it is stored.
    m_sales->setNumberedField(QStringLiteral("CodVenda"));
    m_items = new Table(db, QStringLiteral("tbItems"), this);
    // The items are read through their Link and start restricted to key -1, so none show until
    // saleChanged sets the current sale's key.
    m_items->setIndexName(QStringLiteral("ByLink"));
    m_items->setMasterRestriction(QStringLiteral("Link"), -1);

    m_till = new TillCommands(db, m_operator, accessLevel == QLatin1String("S"), this);
    // Opening the till where a sale had been refused for the lack of it starts the sale at once.
    connect(m_till, &TillCommands::sellingAllowed, this, &TFormFrenteCaixa::abrir);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildBody(), 1);
    layout->addWidget(buildButtons());

    // The panels are children of the dialog but belong to no layout, so each is placed by
    // setGeometry over the body when it opens.
    m_clientPanel = new ClientSellerPanel(this);
    m_discountPanel = new DiscountPanel(this);
    m_paymentPanel = new PaymentPanel(this);
    m_passwordPanel = new AdminPasswordPanel(this);
    m_clientPanel->operatorName->setText(m_operator);
    m_operatorLabel->setText(m_operator);

    // Runs after the panels are built, since it binds their boxes to the sale.
    bindFields();
    // Every move or change of the current sale refreshes the item restriction, the header figures
    // and the buttons.
    connect(m_sales, &Table::recordChanged, this, &TFormFrenteCaixa::saleChanged);
    // A save that finds the sale finalized or changed on another computer says so in the counter's
    // words, and the counter shows the sale as it is now.
    const int state = m_sales->def().fieldIndex(QStringLiteral("Finalizada"));
    // The field index is captured by value. An empty result means the stored Finalizada equals the
    // one shown and the save goes on; otherwise the result is the message changedElsewhere builds
    // from the two states.
    m_sales->setStaleMessage([state](const QVariantList& shown, const QVariantList& stored) {
        const QString now = stored.value(state).toString();
        return now == shown.value(state).toString() ? QString() : changedElsewhere(shown.value(state).toString(), now);
    });
    connect(m_sales, &Table::saveRefused, this, &TFormFrenteCaixa::showSaleState);
    // Boxes that are not bound to the sale, or sit on a panel that may be closed, take the focus
    // from a refused store themselves.
    connect(m_sales, &Table::postRefused, this, [this](const QString& field) {
        // The field name is matched without regard to case.
        if (field.compare(QLatin1String("VrRecebido"), Qt::CaseInsensitive) == 0)
            focusAndSelect(m_received);
        else if (field.compare(QLatin1String("Obs"), Qt::CaseInsensitive) == 0)
            mostrarPainelCliente(m_clientPanel->notes);
    });
    connect(m_clientPanel->searchButton, &QPushButton::clicked, this, &TFormFrenteCaixa::buscarCliente);
    connect(m_clientPanel->confirmButton, &QPushButton::clicked, this, [this] { confirmarPainel(); });
    connect(m_clientPanel->closeButton, &QPushButton::clicked, m_clientPanel, &QWidget::hide);
    connect(m_discountPanel->confirmButton, &QPushButton::clicked, this, &TFormFrenteCaixa::confirmarDesconto);
    connect(m_discountPanel->closeButton, &QPushButton::clicked, this, &TFormFrenteCaixa::fecharDesconto);
    connect(m_paymentPanel->finalizeButton, &QPushButton::clicked, this, &TFormFrenteCaixa::finalizar);
    // idClicked comes from a click, not from a programmatic check. So only the cashier choosing
    // PIX on an unfinished sale opens the code window; any other choice sends the cashier to Valor
    // Recebido.
    connect(m_paymentPanel->forms, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == PaymentPanel::pix && !isFinalized()) {
            mostrarPix();
            return;
        }
        m_received->setFocus(Qt::OtherFocusReason);
        m_received->selectAll();
    });
    connect(m_passwordPanel->okButton, &QPushButton::clicked, this, &TFormFrenteCaixa::confirmarSenha);
    connect(m_passwordPanel->cancelButton, &QPushButton::clicked, this, &TFormFrenteCaixa::cancelarSenha);
    // The change follows every keystroke, except on a finalized sale, whose Valor Recebido shows
    // the stored amount. isFinalized reads the stored state for each keystroke.
    connect(m_received, &QLineEdit::textEdited, this, [this] {
        if (!isFinalized())
            calcularTroco();
    });

    // Drives the welcome line; abrir starts it and sair stops it.
    m_welcomeTimer = new QTimer(this);
    m_welcomeTimer->setInterval(1000);
    connect(m_welcomeTimer, &QTimer::timeout, this, &TFormFrenteCaixa::welcomeTick);

    m_sales->open();
    m_items->open();
    // Filters key and mouse events of every window; eventFilter hands back those that do not
    // belong to this dialog.
    qApp->installEventFilter(this);
    resize(1000, 680);
}

TFormFrenteCaixa::~TFormFrenteCaixa() { qApp->removeEventFilter(this); }

int TFormFrenteCaixa::open(Database& db, const QString& operatorName, const QString& accessLevel, QWidget* parent)
{
    // Built on the stack and run modally. Its first non-spontaneous show runs abrir through
    // showEvent.
    TFormFrenteCaixa form(db, operatorName, accessLevel, parent);
    return screens::execModal(&form);
}

QWidget* TFormFrenteCaixa::buildBody()
{
    auto* body = new QWidget(this);
    m_title = display(QStringLiteral("fldTitulo"), body, 22);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumHeight(48);
    m_title->setStyleSheet(QStringLiteral("background: #16324f; color: white;"));

    m_saleNumber = display(QStringLiteral("CodVenda"), body, 12);
    // The sale number acts as a button: eventFilter turns a mouse press on it into localizarVenda.
    m_saleNumber->setCursor(Qt::PointingHandCursor);
    m_saleDate = display(QStringLiteral("DtVenda"), body, 10);
    m_seller = display(QStringLiteral("CodVendedor"), body, 10);
    auto* header = new QHBoxLayout;
    header->addWidget(m_saleNumber);
    header->addStretch();
    header->addWidget(m_saleDate);
    header->addStretch();
    header->addWidget(m_seller);

    m_code = new QLineEdit(body);
    m_code->setObjectName(QStringLiteral("mskCodigo"));
    // Up to 13 digits or spaces, the width of the codes the grid shows with the 0000000000000
    // pattern.
    m_code->setMaxLength(13);
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,13}")), m_code));
    QFont big = m_code->font();
    big.setPointSize(16);
    m_code->setFont(big);
    // Starts at 01; every reset puts it back, so a bare scan counts one unit.
    m_quantity = new QLineEdit(QStringLiteral("01"), body);
    m_quantity->setObjectName(QStringLiteral("mskQuantidade"));
    m_quantity->setAlignment(Qt::AlignRight);
    m_quantity->setFont(big);
    m_unitPrice = display(QStringLiteral("fldPrecoUnitario"), body, 16);
    m_itemTotal = display(QStringLiteral("fldTotalSem"), body, 16);
    m_subTotal = display(QStringLiteral("VrVenda"), body, 24);
    m_subTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_received = new TRealEdit(body);
    m_received->setObjectName(QStringLiteral("edtValorRecebido"));
    m_received->setFormatReal(TRealEdit::fNumero);
    m_received->setToolTip(QStringLiteral("Entre com valor recebido e tecle enter para calculo do troco!"));
    m_received->setFont(big);
    m_change = display(QStringLiteral("fldTotalRecibido"), body, 16);
    m_change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* entry = new QGridLayout;
    auto caption = [body](const QString& t) { return new QLabel(t, body); };
    entry->addWidget(caption(QStringLiteral("Código:")), 0, 0);
    entry->addWidget(m_code, 1, 0);
    entry->addWidget(caption(QStringLiteral("Quantidade")), 0, 1);
    entry->addWidget(m_quantity, 1, 1);
    entry->addWidget(caption(QStringLiteral("Preço Unitário")), 2, 0);
    entry->addWidget(m_unitPrice, 3, 0);
    entry->addWidget(caption(QStringLiteral("Total do Item")), 2, 1);
    entry->addWidget(m_itemTotal, 3, 1);
    entry->addWidget(caption(QStringLiteral("SubTotal")), 4, 0, 1, 2);
    entry->addWidget(m_subTotal, 5, 0, 1, 2);
    entry->addWidget(caption(QStringLiteral("Valor Recebido")), 6, 0);
    entry->addWidget(m_received, 7, 0);
    entry->addWidget(caption(QStringLiteral("Troco")), 6, 1);
    entry->addWidget(m_change, 7, 1);
    entry->setRowStretch(8, 1);

    m_grid = new QTableView(body);
    m_grid->setObjectName(QStringLiteral("grdItens"));
    // Each entry gives a field, a caption, a display pattern, a width and an optional function.
    // Only the last column computes its value, from the row's own fields.
    const QList<TableModel::Column> columns = {
        { QStringLiteral("CodBarra"), QStringLiteral("Código"), QStringLiteral("0000000000000"), 120, {} },
        { QStringLiteral("Descricao"), QStringLiteral("Descrição"), {}, 230, {} },
        { QStringLiteral("Qtd"), QStringLiteral("QT"), QStringLiteral("0.00"), 60, {} },
        { QStringLiteral("ValorUni"), QStringLiteral("Unitário"), QStringLiteral("#,##0.00"), 90, {} },
        { QStringLiteral("SubTotal"), QStringLiteral("Total"), QStringLiteral("#,##0.00"), 90,
            [](const std::function<QVariant(const QString&)>& v) -> QVariant {
                // The blank row that an empty sale keeps has no CodBarra, so it shows no total.
                if (v(QStringLiteral("CodBarra")).isNull())
                    return {};
                return v(QStringLiteral("Qtd")).toDouble() * v(QStringLiteral("ValorUni")).toDouble();
            } },
    };
    m_model = new TableModel(*m_items, columns, this);
    m_model->attach(m_grid);

    auto* middle = new QHBoxLayout;
    middle->addLayout(entry, 2);
    middle->addWidget(m_grid, 3);

    m_operatorLabel = display(QStringLiteral("Label10"), body, 10);
    m_welcome = display(QStringLiteral("welcome"), body, 12);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("Operador:"), body));
    footer->addWidget(m_operatorLabel);
    footer->addStretch();
    footer->addWidget(new QLabel(QStringLiteral("Clique com o botão direito na tela p/ opção dos menus"), body));
    footer->addStretch();
    footer->addWidget(m_till->statusLabel(body));
    footer->addStretch();
    footer->addWidget(m_welcome);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addLayout(header);
    layout->addLayout(middle, 1);
    layout->addLayout(footer);
    return body;
}

QWidget* TFormFrenteCaixa::buildButtons()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("buttonBar"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each button stays out of the focus chain and is wired to a member slot. Buttons that change
    // the sale are collected in m_saleButtons for showButtons to disable.
    auto add = [this, bar, layout](const QString& text, const QString& hint, void (TFormFrenteCaixa::*slot)(),
                   bool changesTheSale = false) {
        auto* b = new QPushButton(text, bar);
        if (changesTheSale)
            m_saleButtons.append(b);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, slot);
        layout->addWidget(b);
    };
    // Discount, payment form, cancel, finalize and item removal change the sale. Product search,
    // new sale, both prints and Sair stay enabled on a finalized sale.
    add(QStringLiteral("Desconto (F1)"), QStringLiteral("Desconto "), &TFormFrenteCaixa::abrirDesconto, true);
    add(QStringLiteral("Forma Pg (F2)"), QStringLiteral("Outras Formas de Pagamento"),
        &TFormFrenteCaixa::alternarPagamento, true);
    add(QStringLiteral("F3 - Busca Produto "), {}, &TFormFrenteCaixa::buscarProduto);
    add(QStringLiteral("Cancelar (F4)"), QStringLiteral("Cancelar a Compra"), &TFormFrenteCaixa::cancelar, true);
    add(QStringLiteral("Nova Venda (F5)"), QStringLiteral("Nova Venda!"), &TFormFrenteCaixa::novaVenda);
    add(QStringLiteral("Finalizar (F6)"), {}, &TFormFrenteCaixa::prepararPagamento, true);
    add(QStringLiteral("Excluir Item (Ctrl+E)"), QStringLiteral("Excluir Produtos"), &TFormFrenteCaixa::excluirItem,
        true);
    add(QStringLiteral("Cupom Ñ Fiscal"), QStringLiteral("Imprimir cupom Impressora Não fiscal! Atalho Ctrl+P"),
        &TFormFrenteCaixa::imprimirCupom);
    add(QStringLiteral("Imprimir A4"), QStringLiteral("Imprimir Papel A4 Impressora jato tinta, Laser! Ctrl+A"),
        &TFormFrenteCaixa::imprimirA4);
    add(QStringLiteral("Sair (F12)"), QStringLiteral("Sair Tela de Venda!"), &TFormFrenteCaixa::sair);
    return bar;
}

void TFormFrenteCaixa::bindFields()
{
    using Opt = FieldLink::Options;
    // The codes use the 000 pattern that saleChanged also uses for the seller, so code 7 shows as
    // 007.
    FieldLink::bind(m_clientPanel->clientCode, *m_sales, QStringLiteral("CodCliente"),
        Opt { {}, {}, QStringLiteral("000"), false });
    FieldLink::bind(m_clientPanel->clientName, *m_sales, QStringLiteral("NomeCliente"), Opt { {}, {}, {}, true });
    FieldLink::bind(m_clientPanel->sellerCode, *m_sales, QStringLiteral("CodVendedor"),
        Opt { {}, {}, QStringLiteral("000"), false });
    FieldLink::bind(m_clientPanel->notes, *m_sales, QStringLiteral("Obs"), FieldLink::Case::Upper);
    // The payment form is stored as the storedValues entry at the checked button's id; id 12
    // stores PIX.
    FieldLink::bind(m_paymentPanel->forms, *m_sales, QStringLiteral("ForPagamento"), PaymentPanel::storedValues());
}

// --- What is shown ------------------------------------------------------------------------------

QString TFormFrenteCaixa::titleText() const { return m_title->text(); }
QString TFormFrenteCaixa::changeText() const { return m_change->text(); }
QString TFormFrenteCaixa::unitPriceText() const { return m_unitPrice->text(); }
QString TFormFrenteCaixa::itemTotalText() const { return m_itemTotal->text(); }
QString TFormFrenteCaixa::subTotalText() const { return m_subTotal->text(); }
QString TFormFrenteCaixa::welcomeText() const { return m_welcome->text(); }

void TFormFrenteCaixa::setTitle(const QString& text) { m_title->setText(text); }

void TFormFrenteCaixa::saleChanged()
{
    // With no current sale the items are restricted to -1 and the grid shows nothing.
    const bool has = !m_sales->isEmpty() && m_sales->hasCurrent();
    m_items->setMasterRestriction(QStringLiteral("Link"), has ? m_sales->value(QStringLiteral("Chave")) : QVariant(-1));
    // Sale 7 shows as "Venda Nº: 0007"; with no current sale the number is left blank.
    m_saleNumber->setText(QStringLiteral("Venda Nº: ")
        + (has ? fmt::formatFloat(QStringLiteral("0000"), m_sales->number(QStringLiteral("CodVenda"))) : QString()));
    m_saleDate->setText(QStringLiteral("Data: ") + fmt::date(m_sales->value(QStringLiteral("DtVenda")).toDate()));
    const QVariant seller = m_sales->value(QStringLiteral("CodVendedor"));
    m_seller->setText(QStringLiteral("Cod. Vendedor: ")
        + (seller.isNull() ? QString() : fmt::formatFloat(QStringLiteral("000"), seller.toDouble())));
    // The subtotal is the stored VrVenda, which totalizar keeps net of the discount.
    m_subTotal->setText(fmt::formatFloat(QStringLiteral("######0.00"), m_sales->number(QStringLiteral("VrVenda"))));
    showButtons();
}

void TFormFrenteCaixa::showButtons()
{
    // A finalized sale takes no discount, payment, item removal or cancelling: its buttons say so
    // before the refusal does.
    const bool open = !m_sales->isEmpty() && m_sales->hasCurrent()
        && m_sales->text(QStringLiteral("Finalizada")) != QLatin1String("S");
    for (QPushButton* b : std::as_const(m_saleButtons))
        b->setEnabled(open);
}

// Brings the item entry back to its starting look. The received amount and the change are left as
// they are.
void TFormFrenteCaixa::resetInput()
{
    m_code->clear();
    m_quantity->setText(QStringLiteral("01"));
    setTitle(QString());
    m_unitPrice->clear();
    m_itemTotal->setText(QStringLiteral("0,00"));
}

void TFormFrenteCaixa::welcomeTick()
{
    // One more letter a second, the whole line, one tick of pause, and again.
    m_welcomeStep = (m_welcomeStep + 1) % (welcomeLine.size() + 2);
    m_welcome->setText(welcomeLine.left(m_welcomeStep));
}

// Reads Finalizada from the database rather than from the row shown, so a sale finalized on
// another computer counts as finalized here.
bool TFormFrenteCaixa::isFinalized()
{
    if (m_sales->isEmpty() || !m_sales->hasCurrent())
        return false;
    const sql::Result r = sql::select(m_db, QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?"),
        { m_sales->value(QStringLiteral("Chave")) });
    return r.scalar().toString() == QLatin1String("S");
}

// Returns true, after warning and reloading, when the stored state differs from the state shown.
// With no sale, or a sale still being inserted, it never refuses.
bool TFormFrenteCaixa::refuseIfChangedElsewhere()
{
    if (!showsStoredSale())
        return false;
    const QString message = changedElsewhere(m_sales->text(QStringLiteral("Finalizada")),
        storedState(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong()));
    if (message.isEmpty())
        return false;
    showChangedElsewhere(message);
    return true;
}

void TFormFrenteCaixa::showChangedElsewhere(const QString& message)
{
    // What another computer did stands; this counter drops what was pending and shows the sale as
    // it is now (or, when it is gone, the sale the view lands on).
    Prompt::instance().warning(message, QStringLiteral("Caixa"));
    // The pending edit is dropped before the stored rows are reloaded.
    if (m_sales->state() != Table::State::Browse)
        m_sales->cancel();
    m_sales->refresh();
    m_items->refresh();
    showSaleState();
}

bool TFormFrenteCaixa::showsStoredSale() const
{
    // A sale being inserted has nothing stored to compare with yet.
    return !m_sales->isEmpty() && m_sales->hasCurrent() && m_sales->state() != Table::State::Insert;
}

// Checks in order: first a change made elsewhere, which reloads and refuses; then a stored "S",
// which shows finalizedRefusal and drops the pending edit. A stored unfinished sale lets the
// caller go on.
bool TFormFrenteCaixa::refuseIfFinalized()
{
    if (!showsStoredSale())
        return false;
    const QVariant stored = storedState(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong());
    const QString elsewhere = changedElsewhere(m_sales->text(QStringLiteral("Finalizada")), stored);
    if (!elsewhere.isEmpty()) {
        showChangedElsewhere(elsewhere);
        return true;
    }
    if (stored.toString() != QLatin1String("S"))
        return false;
    Prompt::instance().show(finalizedRefusal);
    if (m_sales->state() != Table::State::Browse)
        m_sales->cancel();
    return true;
}

// Nothing is stored when the row is browsing and unmodified. During finalizar the refusal check is
// skipped, because finalizar ran refuseIfFinalized itself just before storing.
bool TFormFrenteCaixa::postSale()
{
    if (m_sales->state() == Table::State::Browse && !m_sales->isModified())
        return true;
    if (!m_finalizing && refuseIfFinalized())
        return false;
    // Every store stamps DtModifica with today's date.
    m_sales->setValue(QStringLiteral("DtModifica"), Clock::instance().today());
    return m_sales->post();
}

// --- Opening, new sale, locating ------------------------------------------------------------------

void TFormFrenteCaixa::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as the window being restored by the system, does not restart the
    // sale; only the show from exec does.
    if (!event->spontaneous())
        abrir();
}

// Also the slot for the till's sellingAllowed. It resets the entry and the welcome line, then
// lands on the sale to resume or starts a new one.
void TFormFrenteCaixa::abrir()
{
    resetInput();
    m_welcomeStep = 0;
    m_welcome->clear();
    m_welcomeTimer->start();
    m_sales->refresh();
    if (!goToResumableSale()) {
        novaVenda();
        return;
    }
    const QString state = m_sales->text(QStringLiteral("Finalizada"));
    // An unfinished sale is resumed with received and change at zero and its total worked out
    // again. Any other state found gets the finalized title.
    if (state == QLatin1String("N")) {
        setTitle(QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
        m_received->setText(QStringLiteral("0,00"));
        m_change->setText(QStringLiteral("0,00"));
        m_clientPanel->hide();
        // The discount limit is measured against the total of the sale being resumed.
        totalizar();
        return;
    }
    setTitle(QStringLiteral("VENDA JÁ FINALIZADA"));
}

// Returns the key of the sale to resume, or 0 for none. This computer's own unfinished sale comes
// first. Otherwise the last sale is returned only if its state is neither empty nor "S" and it has
// no owner; when it is "N" it is taken over first. Example: a finalized last sale gives 0, and
// abrir starts a new sale.
qint64 TFormFrenteCaixa::resumableSale()
{
    if (const qint64 own = ownUnfinishedSale(m_db, m_installation))
        return own;
    // A sale nobody owns was left by a counter from before sales had owners: as the last sale it
    // is this computer's to resume, as it always was, and it is taken over when still unfinished.
    m_sales->last();
    if (m_sales->isEmpty() || !m_sales->hasCurrent())
        return 0;
    const qint64 last = m_sales->value(QStringLiteral("Chave")).toLongLong();
    const QString state = m_sales->text(QStringLiteral("Finalizada"));
    if (state.isEmpty() || state == QLatin1String("S") || hasOwner(m_db, last))
        return 0;
    // A failed takeover returns 0, so that sale is not resumed.
    if (state == QLatin1String("N") && !adoptSale(m_db, last, m_installation, m_operator))
        return 0;
    return last;
}

bool TFormFrenteCaixa::goToResumableSale()
{
    const qint64 sale = resumableSale();
    if (sale == 0)
        return false;
    // resumableSale may already have left the table on that sale through last(); otherwise locate
    // moves there, and its result is the answer.
    if (m_sales->value(QStringLiteral("Chave")).toLongLong() == sale)
        return true;
    return m_sales->locate(QStringLiteral("Chave"), sale);
}

void TFormFrenteCaixa::novaVenda()
{
    // With the till closed no sale starts; opening the till later runs abrir through
    // sellingAllowed.
    if (!m_till->maySell()) {
        setTitle(QStringLiteral("CAIXA FECHADO"));
        return;
    }
    m_sales->refresh();
    // Only this computer's own unfinished sale holds a new one back; another counter's never does.
    if (goToResumableSale() && m_sales->text(QStringLiteral("Finalizada")) == QLatin1String("N")) {
        Prompt::instance().show(QStringLiteral("Finalize a venda iniciada para inciar outra!"));
        showSaleState();
        return;
    }
    {
        // The number and the record are one transaction, and the number is locked while it is
        // read, so two counters never share a number.
        Transaction t(m_db);
        // A lock that cannot be taken ends the command without committing anything.
        if (!sql::lockNumbering(m_db, QStringLiteral("tbVendas")))
            return;
        const qint64 number = nextSaleNumber(m_db);
        const QDateTime now = Clock::instance().now();
        if (!m_sales->append())
            return;
        // The chain stops at the first failing step. ownSale ties the new key to this computer and
        // operator, which is what lets resumableSale find the sale later.
        const bool ok = m_sales->setValue(QStringLiteral("CodVenda"), number)
            && m_sales->setValue(QStringLiteral("Finalizada"), QStringLiteral("N"))
            && m_sales->setValue(QStringLiteral("VrVenda"), 0.0) && m_sales->setValue(QStringLiteral("VLDesconto"), 0.0)
            && m_sales->setValue(QStringLiteral("ForPagamento"), QStringLiteral("DINHEIRO"))
            && m_sales->setValue(QStringLiteral("VenOs"), QStringLiteral("PV"))
            && m_sales->setValue(QStringLiteral("DtVenda"), now.date())
            && m_sales->setValue(QStringLiteral("HrVenda"), now.time()) && m_sales->post()
            && ownSale(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong(), m_installation, m_operator);
        if (!ok || !t.commit()) {
            // In Browse the row had already been posted inside the failed transaction, so the view
            // holds it until refresh.
            const bool posted = m_sales->state() == Table::State::Browse;
            m_sales->cancel();
            if (posted)
                m_sales->refresh(); // the row the rollback took back
            return;
        }
    }
    m_received->setText(QStringLiteral("0,00"));
    m_change->setText(QStringLiteral("0,00"));
    m_quantity->setText(QStringLiteral("01"));
    setTitle(QStringLiteral("CAIXA LIVRE"));
    m_discountPanel->hide();
    m_paymentPanel->hide();
    // The next customer's first scan goes straight in; the client and seller panel waits for Ctrl+C.
    m_clientPanel->hide();
    focusAndSelect(m_code);
    // For the new, empty sale, totalizar stores the blank item row and a zero total.
    totalizar();
    showButtons();
}

// Resets the screen to what the stored state calls for. "S" shows the stored received amount and
// its change; "N" clears both; an empty state, with no sale, shows the counter as free. m_netTotal
// is then taken from VrVenda for the discount limit.
void TFormFrenteCaixa::showSaleState()
{
    const QString state = m_sales->isEmpty() ? QString() : m_sales->text(QStringLiteral("Finalizada"));
    m_quantity->setText(QStringLiteral("01"));
    m_clientPanel->hide();
    if (state == QLatin1String("S")) {
        setTitle(QStringLiteral("VENDA JÁ FINALIZADA"));
        m_received->setValue(m_sales->number(QStringLiteral("VrRecebido")));
        calcularTroco();
    } else if (state == QLatin1String("N")) {
        m_received->setText(QStringLiteral("0,00"));
        m_change->setText(QStringLiteral("0,00"));
        setTitle(QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    } else {
        m_change->setText(QStringLiteral("0,00"));
        setTitle(QStringLiteral("CAIXA LIVRE"));
        calcularTroco();
    }
    m_netTotal = m_sales->number(QStringLiteral("VrVenda"));
    showButtons();
}

void TFormFrenteCaixa::localizarVenda()
{
    const auto typed = Prompt::instance().input(
        QStringLiteral("Localizar "), QStringLiteral("Digite aqui, o numéro da venda a ser localizado:"), QString());
    if (typed && !typed->trimmed().isEmpty()) {
        // Text that is not a number, or a number with no sale, says "Não localizado"; empty or
        // cancelled input does nothing. Either way the screen is reset to the current sale's
        // state.
        const fmt::NumberResult n = fmt::parseNumber(*typed);
        if (!n.ok() || !m_sales->locate(QStringLiteral("CodVenda"), n.value))
            Prompt::instance().show(QStringLiteral("Não localizado !!!"));
    }
    showSaleState();
}

// --- Client and seller -------------------------------------------------------------------------

void TFormFrenteCaixa::mostrarPainelCliente(QWidget* focus)
{
    m_clientPanel->raise();
    // 600 by 300 pixels, centred horizontally and 90 pixels from the top, cut to the dialog's
    // rectangle on a narrow window.
    m_clientPanel->setGeometry(QRect(width() / 2 - 300, 90, 600, 300).intersected(rect()));
    m_clientPanel->show();
    if (!focus)
        focus = m_clientPanel->clientCode;
    focus->setFocus(Qt::OtherFocusReason);
    // Only line edits get their text selected; the notes box keeps its cursor.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->selectAll();
}

void TFormFrenteCaixa::alternarObservacoes()
{
    if (m_clientPanel->isVisible())
        m_clientPanel->hide();
    else
        mostrarPainelCliente(m_clientPanel->notes);
}

void TFormFrenteCaixa::clienteEnter()
{
    const QString typed = m_clientPanel->clientCode->text().trimmed();
    // Text that is not a number gives 0 from toLongLong, which is why a match also needs the typed
    // text to be non-empty.
    const sql::Result r = sql::select(
        m_db, QStringLiteral("SELECT Codigo, Nome FROM tbCliente WHERE Codigo = ? LIMIT 1"), { typed.toLongLong() });
    if (!typed.isEmpty() && r.ok() && r.size() > 0) {
        // Both client fields come from the stored client row, and the focus moves on to the seller
        // code.
        m_sales->setValue(QStringLiteral("CodCliente"), r.rows[0][0]);
        m_sales->setValue(QStringLiteral("NomeCliente"), r.rows[0][1]);
        focusAndSelect(m_clientPanel->sellerCode);
        return;
    }
    // An unknown code offers the client registry, opened at its last record. The typed code stays
    // in the box for another Enter.
    if (Prompt::instance().ask(QStringLiteral("Este código de cliente não foi cadastrado, cadastrar agora?"),
            QStringLiteral("Erro"), PromptIcon::Question, false)
        == PromptAnswer::Yes)
        TFormCliente::openAtLast(m_db, m_accessLevel, this);
}

// Returns true only when it filled in the consumer; cancelar relies on that to stop after the
// first F4.
bool TFormFrenteCaixa::confirmarPainel()
{
    if (refuseIfFinalized())
        return false;
    if (m_sales->isEmpty())
        return false;
    // Keeps eventFilter from confirming a second time when hiding the panel takes the focus off
    // the seller code.
    m_confirmingPanel = true;
    // Brings what is typed in the bound boxes into the sale before NomeCliente is read.
    m_sales->flushEditors();
    bool setConsumer = false;
    if (m_sales->text(QStringLiteral("NomeCliente")).trimmed().isEmpty()) {
        m_sales->setValue(QStringLiteral("NomeCliente"), consumer);
        m_sales->setValue(QStringLiteral("CodCliente"), 0);
        setConsumer = true;
    }
    m_clientPanel->hide();
    m_confirmingPanel = false;
    totalizar();
    focusAndSelect(m_code);
    return setConsumer;
}

void TFormFrenteCaixa::buscarCliente()
{
    if (refuseIfFinalized() || m_sales->isEmpty())
        return;
    // The picker receives the counter itself; pickerTarget and pickerBox give it the sale table
    // and the panel's boxes.
    TFormPesquisaClienteCaixa::choose(m_db, *this, this);
}

Table& TFormFrenteCaixa::pickerTarget() { return *m_sales; }

// Any other box gives nullptr.
QLineEdit* TFormFrenteCaixa::pickerBox(Box box)
{
    switch (box) {
    case Box::ClientCode:
        return m_clientPanel->clientCode;
    case Box::ClientName:
        return m_clientPanel->clientName;
    case Box::SellerCode:
        return m_clientPanel->sellerCode;
    default:
        return nullptr;
    }
}

QLineEdit* TFormFrenteCaixa::productCodeBox() { return m_code; }

void TFormFrenteCaixa::buscarProduto()
{
    // The product search receives the counter, whose productCodeBox is the code box.
    TFConsulta picker(m_db, *this, QStringLiteral("F3"), this);
    screens::execModal(&picker);
}

// --- Items ------------------------------------------------------------------------------------

void TFormFrenteCaixa::lerProduto()
{
    readOnce();
    // A code scanned while a refusal was shown is read once that message closes, as if it had been
    // scanned into the code box.
    while (m_heldEnter) {
        m_heldEnter = false;
        readOnce();
    }
}

void TFormFrenteCaixa::readyForNextScan()
{
    // After any refusal the next scan must land as a code of one unit, never in the quantity and
    // never after the refused digits.
    m_code->clear();
    m_quantity->setText(QStringLiteral("01"));
    focusAndSelect(m_code);
}

// While the message is open, m_holdingScan makes eventFilter collect typed digits in m_heldScan
// and note a scan's Enter in m_heldEnter. Once it closes, the collected digits go into the code
// box, where lerProduto's loop reads them.
void TFormFrenteCaixa::refuseRead(const QString& text, PromptIcon icon)
{
    // Ready before the message opens: closing it gives the focus back to the emptied code box.
    readyForNextScan();
    m_heldScan.clear();
    m_heldEnter = false;
    m_holdingScan = true;
    Prompt::instance().message(text, {}, icon);
    m_holdingScan = false;
    if (m_heldScan.isEmpty())
        m_heldEnter = false; // an Enter of its own only closed the message
    m_code->setText(m_heldScan);
    m_heldScan.clear();
    m_code->setFocus(Qt::OtherFocusReason);
}

void TFormFrenteCaixa::quantidadeEnter()
{
    // A scanner fired at the quantity box brings a code, never a quantity: the code box reads it as
    // one unit instead of ringing up millions of them.
    const QString typed = m_quantity->text().trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Only a whole number above ranges::maxQuantity is taken for a code, as a barcode would be.
    // Values such as 5 or 2,5 stay quantities.
    if (digits.match(typed).hasMatch() && typed.toDouble() > ranges::maxQuantity) {
        m_quantity->setText(QStringLiteral("01"));
        m_code->setText(typed);
        m_code->setFocus(Qt::OtherFocusReason);
        // Goes through lerProduto rather than readOnce, so a code held during a refusal is read
        // too.
        lerProduto();
        return;
    }
    focusAndSelect(m_code);
}

void TFormFrenteCaixa::readOnce()
{
    const QString typed = m_code->text();
    // Only a stored sale is compared with the database; for a sale being inserted the state stays
    // null.
    const bool hasSale = showsStoredSale();
    const QVariant state
        = hasSale ? storedState(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong()) : QVariant();
    if (hasSale) {
        const QString elsewhere = changedElsewhere(m_sales->text(QStringLiteral("Finalizada")), state);
        if (!elsewhere.isEmpty()) {
            refuseRead(elsewhere, PromptIcon::Warning);
            m_sales->refresh();
            m_items->refresh();
            showSaleState();
            return;
        }
    }
    // With no sale, or a stored "S", the read is refused and the message points to F5.
    if (m_sales->isEmpty() || state.toString() == QLatin1String("S")) {
        refuseRead(QStringLiteral("Prezado Operador:\r\nVenda ja finalizada Não Possivel mais Alteração!\r\n"
                                  "     Para Inserir Nova Venda Tecle (F5)!"),
            PromptIcon::None);
        return;
    }
    // A closed till ends the read by clearing the entry; this screen shows no message for it.
    if (!m_till->maySell()) {
        readyForNextScan();
        return;
    }
    const std::optional<Product> product = findProduct(m_db, typed);
    if (!product) {
        setTitle(QStringLiteral("Codigo Não Cadastrado"));
        m_unitPrice->setText(QStringLiteral("0,00"));
        m_itemTotal->setText(QStringLiteral("0,00"));
        refuseRead(
            QStringLiteral("Codigo ") + typed + QStringLiteral(" não cadastrado digite novamente!"), PromptIcon::None);
        return;
    }
    setTitle(product->description);
    m_unitPrice->setText(fmt::formatFloat(QStringLiteral("###,###,##0.00"), product->price));
    // Spaces are dropped from the kept code: "789 123" becomes "789123".
    m_lastCode = typed.simplified().remove(u' ');

    // readQuantity returns an error text for a quantity it does not accept, and the value
    // otherwise.
    const Quantity quantity = readQuantity(m_quantity->text());
    if (!quantity.error.isEmpty()) {
        // Named like any refused box; the focus still goes to the emptied code box, where a
        // scanner's next code must land.
        refuseRead(QStringLiteral("%1: %2").arg(captionOf(m_quantity, QStringLiteral("Quantidade")), quantity.error),
            PromptIcon::Error);
        return;
    }
    // Stock that cannot be read ends the read without a message from this screen.
    const std::optional<double> stock = counterStock(m_db, product->code);
    if (!stock) {
        readyForNextScan();
        return;
    }
    // Kept, and lowered below once the item is stored.
    m_lastStock = *stock;
    switch (stockVerdict(*product, *stock, quantity.value)) {
    case StockVerdict::AboveStock:
        refuseRead(QStringLiteral("Quantidade que deseja vender Maior que estoque atual Corrija!"), PromptIcon::None);
        return;
    case StockVerdict::NoStock:
        refuseRead(QStringLiteral("Produto Sem Estoque!E o mesmo não permite venda nesta condição!"), PromptIcon::None);
        return;
    case StockVerdict::Accepted:
        break;
    }

    // Rounded to the cent once; that same price is stored, shown and multiplied for the item
    // total.
    const double price = fmt::roundTo(product->price, 2);
    bool stored = false;
    {
        // The item and the sale's new total are stored together or not at all: an item never stays
        // in a sale whose total does not count it.
        Transaction t(m_db);
        // The blank row is filled only when it is the current item row, recognised by its null
        // CodBarra.
        const bool fillBlank = !m_items->isEmpty() && m_items->value(QStringLiteral("CodBarra")).isNull();
        // Each step runs only if the one before succeeded. The last step moves the sale's date to
        // today, and totalizar stores that change with the new total.
        const bool ok = (fillBlank ? m_items->edit() : m_items->append())
            && m_items->setValue(QStringLiteral("Link"), m_sales->value(QStringLiteral("Chave")))
            && m_items->setValue(QStringLiteral("CodVenda"), m_sales->value(QStringLiteral("CodVenda")))
            && m_items->setValue(QStringLiteral("CodBarra"), product->code)
            && m_items->setValue(QStringLiteral("Descricao"), product->description)
            && m_items->setValue(QStringLiteral("ValorUni"), price)
            && m_items->setValue(QStringLiteral("Qtd"), quantity.value)
            && m_items->setValue(QStringLiteral("Monitorar"), product->monitor) && m_items->post()
            && m_sales->setValue(QStringLiteral("DtVenda"), Clock::instance().today());
        if (!ok) {
            m_items->cancel();
            readyForNextScan();
            return;
        }
        // totalizar stores the sale with its new VrVenda inside this same transaction. If it
        // fails, commit is never called.
        stored = totalizar() && t.commit();
    }
    if (!stored) {
        m_items->refresh(); // the row the rollback took back
        readyForNextScan();
        return;
    }
    m_items->last(); // the grid shows the item just read, which "Excluir Item" would remove
    // Example: 3 units at 2.5 show a unit price of 2.50 and an item total of 7.50.
    m_unitPrice->setText(fmt::formatFloat(QStringLiteral("########0.00"), price));
    m_itemTotal->setText(fmt::formatFloat(QStringLiteral("#######0.00"), quantity.value * price));
    m_code->clear();
    m_code->setFocus(Qt::OtherFocusReason);
    m_quantity->setText(QStringLiteral("01"));
    // The item just written is the only change since the stock was read: no second sum over the items.
    if (product->monitor == QLatin1String("S"))
        m_lastStock -= quantity.value;
}

// Returns false when there is no sale, when a pending item, the blank row or the sale cannot be
// stored. Callers inside a transaction use that to skip the commit.
bool TFormFrenteCaixa::totalizar()
{
    if (m_sales->isEmpty() || !m_sales->hasCurrent())
        return false;
    // A row being typed in the grid is posted first, so the sum read from the database includes
    // it.
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return false;
    const qint64 key = m_sales->value(QStringLiteral("Chave")).toLongLong();
    // A sale totalled before its first product keeps one blank row, which the first product fills.
    if (m_items->isEmpty() && !isFinalized()) {
        if (!m_items->append() || !m_items->setValue(QStringLiteral("Link"), key)
            || !m_items->setValue(QStringLiteral("CodVenda"), m_sales->value(QStringLiteral("CodVenda")))
            || !m_items->post()) {
            m_items->cancel();
            return false;
        }
    }
    // Example: items worth 30,00 with a discount of 5,00 store VrVenda 25,00.
    const double sum = itemsTotal(m_db, key);
    // A null discount is stored as 0, so the subtraction and the later checks read a number.
    if (m_sales->value(QStringLiteral("VLDesconto")).isNull())
        m_sales->setValue(QStringLiteral("VLDesconto"), 0.0);
    const double net = sum - m_sales->number(QStringLiteral("VLDesconto"));
    // VrVenda is set only when it differs, so a sale whose total is already right stays unmodified
    // and postSale has nothing to store.
    if (m_sales->value(QStringLiteral("VrVenda")).isNull()
        || std::fabs(m_sales->number(QStringLiteral("VrVenda")) - net) > 1e-9)
        m_sales->setValue(QStringLiteral("VrVenda"), net);
    if (!postSale())
        return false;
    m_netTotal = net;
    m_subTotal->setText(fmt::formatFloat(QStringLiteral("######0.00"), net));
    // A PIX is paid to the cent of its code, so what is received follows the total, never the
    // amount of a code shown before an item was added or removed.
    if (paidByPix() && !m_finalizing && m_sales->text(QStringLiteral("Finalizada")) != QLatin1String("S")) {
        m_received->setValue(net);
        calcularTroco();
    }
    return true;
}

void TFormFrenteCaixa::excluirItem()
{
    if (refuseIfFinalized() || m_items->isEmpty())
        return;
    // The amount shown is the current item row's quantity times its unit price.
    const double total = m_items->number(QStringLiteral("Qtd")) * m_items->number(QStringLiteral("ValorUni"));
    Prompt::instance().show(QStringLiteral("Remover Item: ") + m_items->text(QStringLiteral("Descricao"))
        + QStringLiteral(" Total de R$ ") + fmt::formatFloat(QStringLiteral("#,##0.00"), total) + QStringLiteral(" ?"));
    if (Prompt::instance().askRemoval(
            QStringLiteral("Comfirme a remoção do item!"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    if (!m_items->remove())
        return;
    m_unitPrice->clear();
    m_itemTotal->clear();
    m_quantity->setText(QStringLiteral("01"));
    // totalizar takes the removed item out of the sale's total; once the last item is gone it adds
    // the blank row again.
    totalizar();
}

// --- Discount -----------------------------------------------------------------------------------

void TFormFrenteCaixa::abrirDesconto()
{
    if (refuseIfFinalized() || m_sales->isEmpty())
        return;
    // The panel opens with the stored discount, not with what was typed last time.
    m_discountPanel->amount->setValue(m_sales->number(QStringLiteral("VLDesconto")));
    m_discountPanel->setGeometry(QRect(width() / 2 - 250, 120, 500, 60).intersected(rect()));
    m_discountPanel->raise();
    m_discountPanel->show();
    focusAndSelect(m_discountPanel->amount);
}

void TFormFrenteCaixa::confirmarDesconto()
{
    if (refuseIfFinalized() || m_sales->isEmpty())
        return;
    const double discount = m_discountPanel->amount->value();
    // The limit is reckoned from m_netTotal, the last total shown (already net of the current
    // discount), and the shop's maximum percentage.
    if (!discountAllowed(discount, discountLimit(m_netTotal, maxDiscountPercent(m_db)))) {
        Prompt::instance().show(discountRefusal);
        focusAndSelect(m_discountPanel->amount);
        return;
    }
    m_sales->setValue(QStringLiteral("VLDesconto"), discount);
    m_discountPanel->hide();
    // Stores the discount together with the new VrVenda.
    totalizar();
    focusAndSelect(m_code);
}

void TFormFrenteCaixa::fecharDesconto()
{
    // What was typed and not confirmed goes: the sale keeps the discount accepted last.
    m_discountPanel->amount->setValue(m_sales->number(QStringLiteral("VLDesconto")));
    m_discountPanel->hide();
    focusAndSelect(m_code);
}

// --- Payment and finalizing ------------------------------------------------------------------

void TFormFrenteCaixa::alternarPagamento()
{
    if (m_paymentPanel->isVisible()) {
        m_paymentPanel->hide();
        return;
    }
    placePaymentPanel();
    m_paymentPanel->raise();
    m_paymentPanel->show();
}

void TFormFrenteCaixa::placePaymentPanel()
{
    // Over the items, never over "Valor Recebido" and "Troco": the cashier reads the change while
    // typing what the customer handed over.
    const QRect items(m_grid->mapTo(this, QPoint(0, 0)), m_grid->size());
    // Takes the grid's left edge and width, with a height of at most 200 pixels.
    m_paymentPanel->setGeometry(QRect(items.topLeft(), QSize(items.width(), qMin(200, items.height()))));
}

void TFormFrenteCaixa::prepararPagamento()
{
    // The panel is shown before the refusal check, so on a finalized sale it stays open after the
    // refusal.
    if (!m_paymentPanel->isVisible())
        alternarPagamento();
    m_discountPanel->hide();
    if (refuseIfFinalized() || m_sales->isEmpty())
        return;
    // Valor Recebido starts at the subtotal, so the change starts at zero and the cashier types
    // over the selected text.
    m_received->setText(m_subTotal->text());
    calcularTroco();
    focusAndSelect(m_received);
}

void TFormFrenteCaixa::calcularTroco()
{
    // The subtotal is parsed back from its text, so the change always follows the figure on
    // screen.
    const fmt::NumberResult total = fmt::parseNumber(m_subTotal->text(), true);
    m_change->setText(fmt::formatFloat(QStringLiteral("########0.00"), change(m_received->text(), total.value)));
}

void TFormFrenteCaixa::valorRecebidoEnter()
{
    if (const auto problem = receivedProblem(m_received->value())) {
        Prompt::instance().warning(*problem);
        focusAndSelect(m_received);
        return;
    }
    focusAndSelect(m_code);
    // The sale is stored again before the change is worked out from the subtotal.
    totalizar();
    calcularTroco();
}

void TFormFrenteCaixa::finalizar()
{
    if (m_sales->isEmpty())
        return;
    // With PIX the sale is finalized only once the code shown matches the current total; otherwise
    // pixCodeIsCurrent shows a new code and this command stops.
    if (paidByPix() && !isFinalized() && !pixCodeIsCurrent())
        return;
    // The amount, not its text: an empty box or "0" is as good as "0,00".
    if (m_received->value() == 0) {
        Prompt::instance().show(QStringLiteral("É necessario digitar o valor recebido!"));
        focusAndSelect(m_received);
        return;
    }
    if (const auto problem = receivedProblem(m_received->value())) {
        Prompt::instance().warning(*problem);
        focusAndSelect(m_received);
        return;
    }
    m_paymentPanel->hide();
    // Only an unfinished sale on an open till goes on.
    if (refuseIfFinalized() || !m_till->maySell())
        return;
    // The discount was checked against the items of its time; items removed since must not leave it
    // above the limit of what the sale now holds.
    m_sales->flushEditors();
    const double items = itemsTotal(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong());
    if (!discountAllowed(
            m_sales->number(QStringLiteral("VLDesconto")), discountLimit(items, maxDiscountPercent(m_db)))) {
        Prompt::instance().show(discountRefusal);
        abrirDesconto();
        return;
    }
    // What was typed and the total are stored first, as every other command stores them; then the
    // state changes in one unit, and only from the unfinished sale this screen shows.
    m_finalizing = true;
    const bool saved = totalizar();
    m_finalizing = false;
    // A sale still being edited after totalizar could not be stored, so its pending change is
    // dropped.
    if (!saved || m_sales->state() != Table::State::Browse) {
        m_sales->cancel();
        return;
    }
    const qint64 key = m_sales->value(QStringLiteral("Chave")).toLongLong();
    Finalization f;
    f.received = m_received->value();
    // The client panel no longer opens by itself: a sale nobody identified goes as the consumer's,
    // as confirming the empty panel would have made it.
    const bool anonymous = m_sales->text(QStringLiteral("NomeCliente")).trimmed().isEmpty();
    f.clientName = anonymous ? consumer : m_sales->text(QStringLiteral("NomeCliente"));
    f.clientCode = anonymous ? QVariant(0) : m_sales->value(QStringLiteral("CodCliente"));
    f.day = Clock::instance().today();
    f.shownState = m_sales->text(QStringLiteral("Finalizada"));
    // finalizeSale receives the till's tieSale for this key as a step of its own. A false Outcome
    // carries a message, and changedElsewhere tells a sale changed by another computer apart from
    // any other failure.
    const Outcome finalized = finalizeSale(m_db, key, f, [this, key] { return m_till->tieSale(key); });
    if (!finalized) {
        if (finalized.changedElsewhere())
            showChangedElsewhere(finalized.message);
        else {
            // A failure without a message shows nothing, but the sale is reloaded either way.
            if (!finalized.message.isEmpty())
                Prompt::instance().error(finalized.message);
            m_sales->refresh();
        }
        return;
    }
    m_sales->refresh();
    // Passed to lastFinalizedSale by Alt+U when reprinting.
    m_lastFinalized = m_sales->value(QStringLiteral("Chave")).toLongLong();
    Prompt::instance().show(QStringLiteral("Venda Finalizada com Sucesso!"));
    setTitle(QStringLiteral("VENDA FINALIZADA"));
    showButtons();
    focusAndSelect(m_code);
    // The coupon prints at once only when the coupon printer's settings ask for it.
    if (couponprinter::read(m_db).imprimir)
        imprimirCupom();
}

QString TFormFrenteCaixa::pixCode()
{
    // The payload depends on the stored payment form, the total and the sale number padded to four
    // digits. Both printed documents carry it.
    return pixsettings::printedCode(m_db, m_sales->text(QStringLiteral("ForPagamento")),
        m_sales->number(QStringLiteral("VrVenda")),
        fmt::formatFloat(QStringLiteral("0000"), m_sales->number(QStringLiteral("CodVenda"))));
}

void TFormFrenteCaixa::mostrarPix()
{
    if (m_sales->isEmpty())
        return;
    // The code carries what the sale comes to now, with its discount and the row being typed.
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return;
    m_sales->flushEditors();
    totalizar();
    const QString reference = fmt::formatFloat(QStringLiteral("0000"), m_sales->number(QStringLiteral("CodVenda")));
    // When the window is not confirmed, nothing is recorded and the received amount stays as it
    // was.
    if (!PixWindow::offer(m_db, m_netTotal, reference, this))
        return;
    // Remembers which sale and which amount the customer was shown, for pixCodeIsCurrent.
    m_shownPix = { m_sales->value(QStringLiteral("Chave")).toLongLong(), m_netTotal };
    // Paid to the cent by the code: nothing to give back.
    m_received->setValue(m_netTotal);
    calcularTroco();
    m_paymentPanel->finalizeButton->setFocus(Qt::OtherFocusReason);
}

bool TFormFrenteCaixa::paidByPix() const { return m_paymentPanel->forms->checkedId() == PaymentPanel::pix; }

bool TFormFrenteCaixa::pixCodeIsCurrent()
{
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return false;
    m_sales->flushEditors();
    if (!totalizar())
        return false;
    // Without a receiver set up the shop takes PIX its own way; the amount still follows the total.
    if (!pixsettings::configured(m_db))
        return true;
    const qint64 sale = m_sales->value(QStringLiteral("Chave")).toLongLong();
    const bool shownForThisSale = m_shownPix.sale == sale;
    // Amounts are compared in whole cents, so 25.1 and 25.099999999 count as the same code.
    if (shownForThisSale && std::llround(m_shownPix.amount * 100) == std::llround(m_netTotal * 100))
        return true;
    // The customer pays what the scanned code says: a total that changed since needs the new code.
    if (shownForThisSale)
        Prompt::instance().warning(
            QStringLiteral("O total da venda mudou para R$ %1 depois que o código PIX foi mostrado.\n"
                           "Mostre o novo código ao cliente antes de finalizar.")
                .arg(fmt::formatFloat(QStringLiteral("#,##0.00"), m_netTotal)),
            QStringLiteral("PIX"));
    // Shows the code for the current total. Finalizing stops here, and the cashier finalizes again
    // once the customer has paid with it.
    mostrarPix();
    return false;
}

// --- Printing -----------------------------------------------------------------------------------

void TFormFrenteCaixa::imprimirCupom()
{
    if (m_sales->isEmpty() || !m_sales->hasCurrent())
        return;
    // The row being typed belongs on the coupon: commit it and total the sale from its stored items.
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return;
    totalizar();
    // A sale that totalizar could not store is not printed.
    if (m_sales->state() != Table::State::Browse)
        return;
    // Totalled and stored: the coupon is made from the stored sale.
    const coupon::Sale sale = saleCoupon(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong(), m_operator);
    const coupon::Company header = couponprinter::companyHeader(m_db);
    couponprinter::print(m_db, this,
        [&](const coupon::Printer& printer) { return coupon::sale(header, sale, printer, Clock::instance().now()); });
}

void TFormFrenteCaixa::reprintLastCoupon()
{
    // Passes this screen's last finalized sale, which is 0 before the first. A result of 0 means
    // there is nothing to reprint.
    const qint64 key = lastFinalizedSale(m_db, m_lastFinalized);
    if (key == 0) {
        Prompt::instance().show(QStringLiteral("Nenhuma venda finalizada para reimprimir."));
        return;
    }
    coupon::Sale sale = saleCoupon(m_db, key, m_operator);
    sale.secondCopy = true;
    const coupon::Company header = couponprinter::companyHeader(m_db);
    couponprinter::print(m_db, this,
        [&](const coupon::Printer& printer) { return coupon::sale(header, sale, printer, Clock::instance().now()); });
}

void TFormFrenteCaixa::visualizarCupom()
{
    if (m_sales->isEmpty() || !m_sales->hasCurrent())
        return;
    SaleDocumentData d;
    // Copied by position, pairing each value with the field at the same index of the table
    // definition.
    const QVariantList record = m_sales->record();
    for (int i = 0; i < record.size(); ++i)
        d.sale.insert(m_sales->def().fields[i].name, record[i]);
    d.items = saleItems(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong());
    d.company = company::read(m_db);
    d.operatorName = m_operator;
    d.printedAt = Clock::instance().now();
    d.pixPayload = pixCode();
    printing::ReportPreview::exec(smallPaperCoupon(d), this);
}

void TFormFrenteCaixa::imprimirA4()
{
    // The A4 document needs a client code, since clientFor reads the client by it.
    if (m_sales->isEmpty() || m_sales->value(QStringLiteral("CodCliente")).isNull()) {
        Prompt::instance().show(QStringLiteral("Nenhum dado para impresão! "));
        return;
    }
    SaleDocumentData d;
    const QVariantList record = m_sales->record();
    for (int i = 0; i < record.size(); ++i)
        d.sale.insert(m_sales->def().fields[i].name, record[i]);
    d.client = clientFor(m_db, m_sales->number(QStringLiteral("CodCliente")));
    d.items = saleItems(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong());
    d.company = company::read(m_db);
    d.operatorName = m_operator;
    d.discountText = fmt::formatFloat(QStringLiteral("#,##0.00"), m_sales->number(QStringLiteral("VLDesconto")));
    // The subtotal's shown text, already net of the discount.
    d.totalText = m_subTotal->text();
    d.logoFile = sql::select(m_db, QStringLiteral("SELECT LogoCaminho FROM logo LIMIT 1")).scalar().toString();
    d.printedAt = Clock::instance().now();
    d.pixPayload = pixCode();
    printing::ReportPreview::exec(saleDocument(d), this);
}

// --- Cancelling, deleting, leaving --------------------------------------------------------------

void TFormFrenteCaixa::cancelar()
{
    // With no sale, F4 just leaves.
    if (m_sales->isEmpty()) {
        sair();
        return;
    }
    if (refuseIfChangedElsewhere())
        return;
    if (isFinalized()) {
        Prompt::instance().show(finalizedRefusal);
        return;
    }
    if (confirmarPainel())
        return; // the sale just became "CONSUMIDOR": F4 again cancels it
    const QString state = m_sales->text(QStringLiteral("Finalizada"));
    // An empty state means there is nothing to cancel, so F4 leaves. Any state other than "N" is
    // left untouched.
    if (state.isEmpty()) {
        sair();
        return;
    }
    if (state != QLatin1String("N"))
        return;
    m_discountPanel->hide();
    // Removes the sale as the unfinished sale shown here.
    if (!removeOrTell(QStringLiteral("N")))
        return;
    m_sales->refresh();
    m_items->refresh();
    // After a cancel the counter closes, going through mayLeave.
    sair();
}

void TFormFrenteCaixa::alternarSenha()
{
    if (m_passwordPanel->isVisible()) {
        m_passwordPanel->hide();
        return;
    }
    m_passwordPanel->setGeometry(QRect(width() / 2 - 220, 160, 440, 120).intersected(rect()));
    m_passwordPanel->raise();
    m_passwordPanel->show();
    m_passwordPanel->password->clear();
    m_passwordPanel->password->setFocus(Qt::OtherFocusReason);
}

// F7 does nothing unless the password panel is open.
void TFormFrenteCaixa::confirmarSenha()
{
    if (!m_passwordPanel->isVisible())
        return;
    const QString typed = m_passwordPanel->password->text();
    // The box is cleared before the check, so a wrong password has to be typed again in full.
    m_passwordPanel->password->clear();
    if (!administratorPasswordMatches(m_db, typed)) {
        Prompt::instance().show(QStringLiteral(
            "Senha Do Administrador Errada! Digite a Senha do Usuário QZW Corretamente para continuar!"));
        m_passwordPanel->password->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_passwordPanel->hide();
    if (m_sales->isEmpty())
        return;
    if (m_sales->state() != Table::State::Browse)
        m_sales->cancel();
    // The sale goes as it was shown here: finalized or not, but not after another computer changed it.
    if (!removeOrTell(m_sales->text(QStringLiteral("Finalizada"))))
        return;
    m_sales->refresh();
    m_items->refresh();
    showSaleState();
    focusAndSelect(m_code);
}

bool TFormFrenteCaixa::removeOrTell(const QString& shownState)
{
    const Outcome removed = removeSale(m_db, m_sales->value(QStringLiteral("Chave")).toLongLong(), shownState);
    if (removed)
        return true;
    if (removed.changedElsewhere())
        showChangedElsewhere(removed.message);
    else
        Prompt::instance().error(removed.message);
    return false;
}

void TFormFrenteCaixa::cancelarSenha()
{
    m_passwordPanel->password->clear();
    m_passwordPanel->hide();
}

// Every way out runs this check: sair, and through reject also Esc and the window's close button.
// It drops pending edits and reloads before deciding.
bool TFormFrenteCaixa::mayLeave()
{
    if (m_sales->state() != Table::State::Browse)
        m_sales->cancel();
    m_sales->refresh();
    // This computer's own unfinished sale keeps the counter open; without one the last sale is in
    // sight, and another counter's unfinished sale is no reason to stay.
    const bool own = goToResumableSale();
    // With no sale at all, nothing holds the counter open.
    if (m_sales->isEmpty())
        return true;
    const QString state = m_sales->text(QStringLiteral("Finalizada"));
    if (own && state == QLatin1String("N")) {
        Prompt::instance().show(QStringLiteral("Prezado Operador:\r\nPara fechar o modulo Caixa terá que Comfirmar a "
                                               "venda(F11) ou Cancelar (F4) a venda já iniciada!"));
        calcularTroco();
        return false;
    }
    // Leaving over a finalized sale or another counter's unfinished sale needs a confirmation; any
    // other state leaves without asking.
    if (state == QLatin1String("S") || state == QLatin1String("N")) {
        // A scanner's Enter landing here must not close the counter in the middle of the day.
        if (Prompt::instance().askRemoval(
                QStringLiteral("Deseja Sair da tela de Venda?"), QStringLiteral("Sair"), PromptIcon::Question, false)
            == PromptAnswer::Yes)
            return true;
        calcularTroco();
        return false;
    }
    return true;
}

void TFormFrenteCaixa::sair()
{
    if (!mayLeave())
        return;
    // Set before QDialog::reject, so the overriding reject lets the close through instead of
    // asking again.
    m_leaveApproved = true;
    m_welcomeTimer->stop();
    QDialog::reject();
}

// Esc and the window's close button arrive here. Until sair has approved leaving, they go through
// its check.
void TFormFrenteCaixa::reject()
{
    if (m_leaveApproved) {
        QDialog::reject();
        return;
    }
    sair();
}

// --- Keys -----------------------------------------------------------------------------------------

bool TFormFrenteCaixa::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The till's own keys are tried before every key below.
    if (m_till->handleKey(key, modifiers))
        return true;
    if (modifiers & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_T:
            calcularTroco();
            return true;
        case Qt::Key_P:
            imprimirCupom();
            return true;
        case Qt::Key_A:
            imprimirA4();
            return true;
        case Qt::Key_D:
            visualizarCupom();
            return true;
        case Qt::Key_X:
            alternarSenha();
            return true;
        case Qt::Key_C:
            mostrarPainelCliente(m_clientPanel->clientCode);
            return true;
        case Qt::Key_V:
            mostrarPainelCliente(m_clientPanel->sellerCode);
            return true;
        case Qt::Key_O:
            alternarObservacoes();
            return true;
        case Qt::Key_Q:
            localizarVenda();
            return true;
        case Qt::Key_E:
            excluirItem();
            return true;
        default:
            return false;
        }
    }
    // Esc with Alt or Shift does not close a panel and falls through to the keys below.
    if (key == Qt::Key_Escape && !(modifiers & (Qt::AltModifier | Qt::ShiftModifier)))
        return closePanel();
    if ((modifiers & Qt::AltModifier) && key == Qt::Key_U) {
        reprintLastCoupon();
        return true;
    }
    switch (key) {
    case Qt::Key_F1:
        if (m_discountPanel->isVisible())
            confirmarDesconto();
        else
            abrirDesconto();
        return true;
    case Qt::Key_F2:
        alternarPagamento();
        return true;
    case Qt::Key_F3:
        buscarProduto();
        return true;
    case Qt::Key_F4:
        cancelar();
        return true;
    case Qt::Key_F5:
        novaVenda();
        return true;
    case Qt::Key_F6:
        prepararPagamento();
        return true;
    case Qt::Key_F7:
        confirmarSenha();
        return true;
    case Qt::Key_F8:
        buscarCliente();
        return true;
    case Qt::Key_F9:
        confirmarPainel();
        return true;
    case Qt::Key_F10:
        return true; // no function, and no menu bar to open either
    case Qt::Key_F11:
        finalizar();
        return true;
    case Qt::Key_F12:
        sair();
        return true;
    default:
        return false;
    }
}

bool TFormFrenteCaixa::closePanel()
{
    // Esc closes the panel on top and leaves the counter open; without a panel it is leaving.
    if (m_passwordPanel->isVisible())
        cancelarSenha();
    else if (m_discountPanel->isVisible())
        fecharDesconto();
    else if (m_paymentPanel->isVisible())
        m_paymentPanel->hide();
    else if (m_clientPanel->isVisible())
        m_clientPanel->hide();
    else
        return false;
    focusAndSelect(m_code);
    return true;
}

void TFormFrenteCaixa::gridKey(int key)
{
    const QModelIndex at = m_grid->currentIndex();
    const int columns = m_model->columnCount();
    // Column 3 is the unit price (ValorUni); leaving it with Enter, Up or Down totals the sale
    // again.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) && at.column() == 3)
        totalizar();
    // Enter moves one column right and Esc one column left, stopping at the last and first
    // columns.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        m_grid->setCurrentIndex(m_model->index(at.row(), qMin(at.column() + 1, columns - 1)));
    else if (key == Qt::Key_Escape)
        m_grid->setCurrentIndex(m_model->index(at.row(), qMax(at.column() - 1, 0)));
}

bool TFormFrenteCaixa::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse press on the sale number opens the sale search.
    if (watched == m_saleNumber && event->type() == QEvent::MouseButtonPress) {
        localizarVenda();
        return true;
    }
    // Leaving the seller code for anywhere outside the panel confirms the panel.
    if (watched == m_clientPanel->sellerCode && event->type() == QEvent::FocusOut && m_clientPanel->isVisible()
        && !m_confirmingPanel) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* next = QApplication::focusWidget();
        // Only Tab, Shift+Tab or a click counts. The confirmation waits for the event loop, by
        // when the focus has settled and the panel may already be closed.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
            && !(next && m_clientPanel->isAncestorOf(next)))
            QTimer::singleShot(0, this, [this] {
                if (m_clientPanel->isVisible())
                    confirmarPainel();
            });
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (m_holdingScan && w) {
        // The message of a refused read is open (or closing): a scan's digits are kept for the code
        // box, wherever they land, and its Enter closes the message as its OK and, once closed,
        // reads them; the counter reads nothing else until the message is gone.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool ours = w->window() == this;
        // Only single digits without Ctrl or Alt are held, up to the code box's 13 characters;
        // further digits are swallowed.
        if (text.size() == 1 && text.at(0).isDigit() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (m_heldScan.size() < m_code->maxLength())
                m_heldScan += text;
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // An Enter ends a scan only when digits were held before it. It is swallowed only in
            // this dialog; in the message window it goes on and acts as the OK.
            m_heldEnter = m_heldEnter || !m_heldScan.isEmpty();
            return ours;
        }
        // Other keys in the message window reach it as usual; in this dialog they go on to the
        // handling below.
        if (!ours)
            return QDialog::eventFilter(watched, event);
    }
    // Keys of other windows, such as messages and pickers, are left to them.
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Runs first, so function keys and shortcuts work whichever box has the focus.
    if (handleKey(key->key(), key->modifiers()))
        return true;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (w == m_grid) {
        if (enter || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            gridKey(key->key());
            // Up and Down still move the grid's row after gridKey; Enter and Esc are consumed.
            return enter || key->key() == Qt::Key_Escape;
        }
        return false;
    }
    // Apart from Enter, keys reach their boxes as usual.
    if (!enter)
        return QDialog::eventFilter(watched, event);
    // Each box's Enter runs its own step. Enter in any other widget of the dialog is left to that
    // widget.
    if (w == m_code)
        lerProduto();
    else if (w == m_quantity)
        quantidadeEnter();
    else if (w == m_clientPanel->clientCode)
        clienteEnter();
    else if (w == m_clientPanel->sellerCode)
        confirmarPainel(); // leaving the seller code confirms the panel
    else if (w == m_discountPanel->amount)
        confirmarDesconto();
    else if (w == m_received)
        valorRecebidoEnter();
    else if (w == m_passwordPanel->password)
        confirmarSenha();
    else
        return false;
    return true;
}

// The right-click menu repeats the shortcuts and adds the till's entries; each action runs the
// same member as its key.
void TFormFrenteCaixa::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Cancela Cupom\tCtrl+X"), this, &TFormFrenteCaixa::alternarSenha);
    menu.addAction(QStringLiteral("Identificar Cliente\tCtrl+C"), this,
        [this] { mostrarPainelCliente(m_clientPanel->clientCode); });
    menu.addAction(QStringLiteral("Identificar Vendedor\tCtrl+V"), this,
        [this] { mostrarPainelCliente(m_clientPanel->sellerCode); });
    menu.addAction(QStringLiteral("Observações\tCtrl+O"), this, &TFormFrenteCaixa::alternarObservacoes);
    menu.addAction(QStringLiteral("Localizar Vendas\tCtrl+Q"), this, &TFormFrenteCaixa::localizarVenda);
    menu.addAction(QStringLiteral("Reimprimir último cupom\tAlt+U"), this, &TFormFrenteCaixa::reprintLastCoupon);
    m_till->addMenuEntries(menu);
    // Runs modally at the click point, and the menu is destroyed when this returns.
    menu.exec(event->globalPos());
}
