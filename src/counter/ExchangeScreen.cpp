/*
 * A dialog that opens tbVendas and tbItems, shows the last sale, and keeps the items grid
 * restricted by Link to the current sale's key through showSale, which runs on each recordChanged.
 * Each command first posts what was typed into the sale (postPending). It then calls the exchange
 * or counter functions that change the database in one unit, and refreshes both tables so the
 * screen shows stored rows again. The sale's total is written only through totalizar and
 * exchange::retotal. The voucher is a hidden frame laid over the dialog: gerarVale fills it,
 * imprimirVale turns it into texts and a report for m_previewer or the report preview.
 */
#include "counter/ExchangeScreen.h"

#include "counter/ExchangeRules.h"
#include "counter/SaleRules.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/Company.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"
#include "widgets/TableModel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The captions are also the keys of m_shown; a second box beside a caption is kept under the
// caption plus '2', which shown() joins to the first.
const QString saleNumberCaption = QStringLiteral("Nº da Venda ");
const QString sellerCaption = QStringLiteral("Vendedor: ");
const QString dateCaption = QStringLiteral("Data \\ Hora: ");
const QString clientCaption = QStringLiteral("Dados Cliente: ");
const QString totalCaption = QStringLiteral("Total da Venda: ");
const QString discountCaption = QStringLiteral("Total Desconto: ");
const QString paymentCaption = QStringLiteral("Forma De Pagamento: ");

// A width of 0 leaves the maximum width unlimited, which pair() reads as "this box may stretch".
QLineEdit* box(QWidget* parent, const QString& name, int width = 0)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    if (width > 0)
        b->setMaximumWidth(width);
    return b;
}

} // namespace

TFTrocaDev::TFTrocaDev(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
{
    setWindowTitle(QStringLiteral("Troca & Devoluções"));
    setObjectName(QStringLiteral("TFTrocaDev"));

    // Both tables exist before buildSale, because the field bindings and the grid model need them.
    m_sales = new Table(db, QStringLiteral("tbVendas"), this);
    m_items = new Table(db, QStringLiteral("tbItems"), this);
    m_items->setIndexName(QStringLiteral("ByLink"));
    // Link -1 holds the items to that key until showSale sets the current sale's key.
    m_items->setMasterRestriction(QStringLiteral("Link"), -1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildSale(), 1);
    layout->addWidget(buildButtons());
    auto* status
        = new QLabel(QStringLiteral("Ao cancelar uma venda ou excluir um Item faça atualização do estoque!"), this);
    status->setObjectName(QStringLiteral("statusLine"));
    status->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(status);
    m_voucher = buildVoucher();
    m_voucher->hide();

    // Connected before positioning; showSale is also called directly so the items match the sale
    // even if last() emits no change.
    connect(m_sales, &Table::recordChanged, this, &TFTrocaDev::showSale);
    m_sales->open();
    m_items->open();
    m_sales->last();
    showSale();
    resize(820, 600);
}

// The dialog lives on the stack for the modal run; the return value is what screens::execModal
// gives back.
int TFTrocaDev::open(Database& db, QWidget* parent)
{
    TFTrocaDev screen(db, parent);
    return screens::execModal(&screen);
}

QWidget* TFTrocaDev::buildSale()
{
    auto* body = new QWidget(this);
    m_saleCode = box(body, QStringLiteral("edtCodVenda"), 120);
    // At most nine digits, so localizar's toLongLong always fits; an empty box is allowed and
    // ignored there.
    m_saleCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_saleCode));
    // eventFilter turns Enter in this box into localizar.
    m_saleCode->installEventFilter(this);
    auto* ok = new QPushButton(QStringLiteral("ok"), body);
    // With autoDefault off, Enter in any box clicks no button; only the sale number box reacts to
    // it, through eventFilter.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFTrocaDev::localizar);
    // m_buttons maps each caption to its button, which button() returns.
    m_buttons.insert(QStringLiteral("ok"), ok);
    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("Digite Codigo da Venda: "), body));
    find->addWidget(m_saleCode);
    find->addWidget(ok);
    find->addStretch();

    using Opt = FieldLink::Options;
    auto* number = box(body, QStringLiteral("CodVenda"), 90);
    FieldLink::bind(number, *m_sales, QStringLiteral("CodVenda"), Opt { {}, {}, QStringLiteral("0000"), true });
    auto* seller = box(body, QStringLiteral("CodVendedor"), 90);
    FieldLink::bind(seller, *m_sales, QStringLiteral("CodVendedor"), Opt { {}, {}, QStringLiteral("000"), false });
    auto* date = box(body, QStringLiteral("DtVenda"), 110);
    FieldLink::bind(date, *m_sales, QStringLiteral("DtVenda"));
    auto* hour = box(body, QStringLiteral("HrVenda"), 90);
    FieldLink::bind(hour, *m_sales, QStringLiteral("HrVenda"));
    auto* clientCode = box(body, QStringLiteral("CodCliente"), 70);
    FieldLink::bind(clientCode, *m_sales, QStringLiteral("CodCliente"), Opt { {}, {}, QStringLiteral("000"), true });
    auto* clientName = box(body, QStringLiteral("NomeCliente"));
    FieldLink::bind(clientName, *m_sales, QStringLiteral("NomeCliente"), Opt { {}, {}, {}, true });
    // The total is what the items and the discount make it; it is written only by totalling.
    auto* total = box(body, QStringLiteral("VrVenda"), 120);
    FieldLink::bind(total, *m_sales, QStringLiteral("VrVenda"), Opt { {}, {}, QStringLiteral("######0.00"), true });
    total->setAlignment(Qt::AlignRight);
    auto* discount = new TRealEdit(body);
    discount->setObjectName(QStringLiteral("VLDesconto"));
    discount->setMaximumWidth(120);
    FieldLink::bind(discount, *m_sales, QStringLiteral("VLDesconto"));
    auto* payment = box(body, QStringLiteral("ForPagamento"), 200);
    FieldLink::bind(payment, *m_sales, QStringLiteral("ForPagamento"), Opt { FieldLink::Case::Upper, {}, {}, false });
    m_shown.insert(saleNumberCaption, number);
    m_shown.insert(sellerCaption, seller);
    m_shown.insert(dateCaption, date);
    // The hour sits under dateCaption plus '2', so shown(dateCaption) gives the date, a space,
    // then the hour.
    m_shown.insert(dateCaption + u'2', hour);
    m_shown.insert(clientCaption, clientCode);
    m_shown.insert(clientCaption + u'2', clientName);
    m_shown.insert(totalCaption, total);
    m_shown.insert(discountCaption, discount);
    m_shown.insert(paymentCaption, payment);

    auto* sale = new QGridLayout;
    auto caption = [body](const QString& t) { return new QLabel(t, body); };
    // The second widget stretches only when it has no maximum width. clientName, made with width
    // 0, takes the rest of the row. The hour box, capped at 90, stays fixed and a trailing stretch
    // takes the space instead.
    auto pair = [body](QWidget* a, QWidget* b) {
        auto* w = new QWidget(body);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a);
        l->addWidget(b, b->maximumWidth() < QWIDGETSIZE_MAX ? 0 : 1);
        if (b->maximumWidth() < QWIDGETSIZE_MAX)
            l->addStretch();
        return w;
    };
    sale->addWidget(caption(saleNumberCaption), 0, 0);
    sale->addWidget(number, 0, 1);
    sale->addWidget(caption(sellerCaption), 0, 2);
    sale->addWidget(seller, 0, 3);
    sale->addWidget(caption(dateCaption), 1, 0);
    sale->addWidget(pair(date, hour), 1, 1);
    sale->addWidget(caption(clientCaption), 2, 0);
    sale->addWidget(pair(clientCode, clientName), 2, 1, 1, 3);
    sale->setColumnStretch(3, 1);

    m_grid = new QTableView(body);
    m_grid->setObjectName(QStringLiteral("grdItens"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QList<TableModel::Column> columns = {
        { QStringLiteral("CodBarra"), QStringLiteral("Código"), QStringLiteral("0000000000000"), 120, {} },
        { QStringLiteral("Descricao"), QStringLiteral("Descrição"), {}, 260, {} },
        { QStringLiteral("Qtd"), QStringLiteral("QT"), QStringLiteral("0.00"), 60, {} },
        { QStringLiteral("ValorUni"), QStringLiteral("Unitário"), QStringLiteral("#,##0.00"), 90, {} },
        { QStringLiteral("SubTotal"), QStringLiteral("Total"), QStringLiteral("#,##0.00"), 90,
            [](const std::function<QVariant(const QString&)>& v) -> QVariant {
                // A row without CodBarra shows no subtotal; otherwise Qtd × ValorUni, e.g. 2 ×
                // 7.50 gives 15, shown with the #,##0.00 mask.
                if (v(QStringLiteral("CodBarra")).isNull())
                    return {};
                return v(QStringLiteral("Qtd")).toDouble() * v(QStringLiteral("ValorUni")).toDouble();
            } },
    };
    // The model reads m_items directly, so the grid follows each refresh and change of restriction
    // of the items table.
    m_model = new TableModel(*m_items, columns, this);
    m_model->attach(m_grid);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* totals = new QGridLayout;
    totals->addWidget(caption(totalCaption), 0, 0);
    totals->addWidget(total, 0, 1);
    totals->addWidget(caption(discountCaption), 1, 0);
    totals->addWidget(discount, 1, 1);
    totals->addWidget(caption(paymentCaption), 2, 0);
    totals->addWidget(payment, 2, 1);
    totals->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(find);
    layout->addLayout(sale);
    layout->addWidget(m_grid, 1);
    layout->addLayout(totals);
    return body;
}

QWidget* TFTrocaDev::buildButtons()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each button is kept under its caption with the '&' included, so "&Cancelar Cupom" is the
    // key, not "Cancelar Cupom".
    auto add = [&](const QString& text, void (TFTrocaDev::*slot)()) {
        auto* b = new QPushButton(text, bar);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        layout->addWidget(b);
        m_buttons.insert(text, b);
    };
    add(QStringLiteral("Cancelar Item Selecionado"), &TFTrocaDev::cancelarItem);
    // The caption stays as the shop knows it; the key sits on the button and is told in its tip.
    m_buttons.value(QStringLiteral("Cancelar Item Selecionado"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    m_buttons.value(QStringLiteral("Cancelar Item Selecionado"))
        ->setToolTip(QStringLiteral("Cancelar o item selecionado na lista (Alt+I)"));
    add(QStringLiteral("&Cancelar Cupom"), &TFTrocaDev::cancelarCupom);
    add(QStringLiteral("&Gerar Vale Compra"), &TFTrocaDev::gerarVale);
    add(QStringLiteral("Sal&var"), &TFTrocaDev::salvar);
    layout->addStretch();
    auto* leave = new QPushButton(QStringLiteral("&Sair"), bar);
    leave->setAutoDefault(false);
    // Sair only rejects the dialog; a pending change in the sale boxes is not posted by it.
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(leave);
    m_buttons.insert(QStringLiteral("&Sair"), leave);
    return bar;
}

QFrame* TFTrocaDev::buildVoucher()
{
    // The panel is a child of the dialog but in no layout, so it floats wherever gerarVale places
    // it and stays hidden until then.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelVale"));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);

    auto* heading = new QLabel(QStringLiteral("BÔNUS E TROCA E DEVOLUÇÕES"), panel);
    QFont f = heading->font();
    f.setPointSize(13);
    f.setBold(true);
    heading->setFont(f);

    m_value = box(panel, QStringLiteral("edtValorVale"), 140);
    // Only figures and the decimal comma: the amount goes into words as typed.
    m_value->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), m_value));
    m_mirror = new TRealEdit(panel);
    m_mirror->setObjectName(QStringLiteral("RealValorVale"));
    m_mirror->setFormatReal(TRealEdit::fDinheiro);
    m_mirror->setFormatSize(QStringLiteral("10.2"));
    m_mirror->setReadOnly(true);
    m_mirror->setFocusPolicy(Qt::NoFocus);
    m_mirror->setMaximumWidth(160);
    // The read-only mirror shows the typed amount as money; text that does not parse shows 0.
    connect(m_value, &QLineEdit::textChanged, this, [this](const QString& text) {
        const fmt::NumberResult n = fmt::parseNumber(text, true);
        m_mirror->setValue(n.ok() ? n.value : 0);
    });
    m_client = box(panel, QStringLiteral("edtNomeCliente"));
    m_placeDate = box(panel, QStringLiteral("edtLocalData"));
    m_purchases = new QRadioButton(QStringLiteral("Compras"), panel);
    m_cash = new QRadioButton(QStringLiteral("Dinheiro"), panel);
    // The group makes the two choices exclusive; Compras is the default, and gerarVale sets it
    // again each time.
    auto* group = new QButtonGroup(panel);
    group->addButton(m_purchases);
    group->addButton(m_cash);
    m_purchases->setChecked(true);
    m_notes = box(panel, QStringLiteral("edtObs"));
    m_notes->setMaxLength(255);
    auto* make = new QPushButton(QStringLiteral("Gerar"), panel);
    auto* close = new QPushButton(QStringLiteral("Fechar"), panel);
    for (QPushButton* b : { make, close })
        b->setAutoDefault(false);
    connect(make, &QPushButton::clicked, this, &TFTrocaDev::imprimirVale);
    connect(close, &QPushButton::clicked, this, &TFTrocaDev::fecharVale);
    m_buttons.insert(QStringLiteral("Gerar"), make);
    m_buttons.insert(QStringLiteral("Fechar"), close);

    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(m_value);
    valueRow->addWidget(m_mirror);
    valueRow->addStretch();
    auto* inRow = new QHBoxLayout;
    inRow->addWidget(m_purchases);
    inRow->addWidget(m_cash);
    inRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(make);
    buttons->addWidget(close);

    auto* grid = new QGridLayout(panel);
    grid->addWidget(heading, 0, 0, 1, 2, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Valor do Vale: "), panel), 1, 0);
    grid->addLayout(valueRow, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nome do Cliente: "), panel), 2, 0);
    grid->addWidget(m_client, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Local e Data: "), panel), 3, 0);
    grid->addWidget(m_placeDate, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor em: "), panel), 4, 0);
    grid->addLayout(inRow, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Observações: "), panel), 5, 0);
    grid->addWidget(m_notes, 5, 1);
    grid->addLayout(buttons, 6, 0, 1, 2);
    return panel;
}

// An unknown caption gives a null pointer, the default QHash::value returns.
QPushButton* TFTrocaDev::button(const QString& caption) const { return m_buttons.value(caption); }

QString TFTrocaDev::shown(const QString& caption) const
{
    QStringList parts;
    // Only QLineEdit boxes contribute; a caption without a second box gives just its first box's
    // text.
    for (const QString& key : { caption, caption + u'2' })
        if (auto* line = qobject_cast<QLineEdit*>(m_shown.value(key)))
            parts << line->text();
    return parts.join(u' ');
}

// Both checks are needed: an empty table or one with no current row has no sale to act on.
bool TFTrocaDev::hasSale() const { return !m_sales->isEmpty() && m_sales->hasCurrent(); }

// -1 without a sale, the same key the items restriction uses for "no sale".
qint64 TFTrocaDev::saleKey() const { return hasSale() ? m_sales->value(QStringLiteral("Chave")).toLongLong() : -1; }

void TFTrocaDev::showSale()
{
    m_items->setMasterRestriction(QStringLiteral("Link"), hasSale() ? QVariant(saleKey()) : QVariant(-1));
}

// --- Commands ---------------------------------------------------------------------------------

void TFTrocaDev::localizar()
{
    // A blank box does nothing, not even posting the shown sale.
    const QString typed = m_saleCode->text().trimmed();
    if (typed.isEmpty())
        return;
    // The sale shown keeps a pending change when another is looked for only if it can be saved.
    if (!postPending())
        return;
    // typed holds only digits (at most nine), so it converts without overflow.
    if (!m_sales->locate(QStringLiteral("CodVenda"), typed.toLongLong()))
        Prompt::instance().show(QStringLiteral("Venda não Encontrada !"));
}

// True with no sale. In Browse, flushEditors writes the boxes into the record. If that left the
// table in Browse nothing was typed and nothing is posted; otherwise the edit is posted. A table
// already editing is posted directly. Any refusal returns false and the caller stops.
bool TFTrocaDev::postPending()
{
    if (!hasSale())
        return true;
    // Posting writes what was typed into the boxes first; a value that does not fit stops it.
    return m_sales->state() == Table::State::Browse
        ? m_sales->flushEditors() && (m_sales->state() == Table::State::Browse || m_sales->post())
        : m_sales->post();
}

void TFTrocaDev::totalizar()
{
    // Posting first makes retotal read the discount the operator just typed, not the stored one.
    if (!hasSale() || !postPending())
        return;
    QString error;
    // On failure the error is shown and the table is not refreshed, so the boxes keep what was on
    // screen.
    if (!exchange::retotal(m_db, saleKey(), &error)) {
        Prompt::instance().error(error);
        return;
    }
    // Refreshing shows the VrVenda that retotal just wrote.
    m_sales->refresh();
}

void TFTrocaDev::cancelarItem()
{
    // Nothing happens without a sale and a current item row.
    if (!hasSale() || m_items->isEmpty() || !m_items->hasCurrent())
        return;
    // This sum is only for the question, e.g. Qtd 2 × ValorUni 7.50 shows "Total de R$" with 15 in
    // the #,##0.00 mask.
    const double total = m_items->number(QStringLiteral("Qtd")) * m_items->number(QStringLiteral("ValorUni"));
    Prompt::instance().show(QStringLiteral("Remover Item: ") + m_items->text(QStringLiteral("Descricao"))
        + QStringLiteral(" Total de R$ ") + fmt::formatFloat(QStringLiteral("#,##0.00"), total) + QStringLiteral(" ?"));
    const bool yes = Prompt::instance().askRemoval(QStringLiteral("Comfirme o cancelamento do item?"),
                         QStringLiteral("Exclusão"), PromptIcon::Question, false)
        == PromptAnswer::Yes;
    // Answering no still totals the sale, then returns without removing anything.
    if (!yes) {
        totalizar();
        return;
    }
    // Pending sale edits are posted before the removal so the refreshes below do not drop them.
    if (!postPending())
        return;
    // Passing the sale key lets removeItem notice a sale cancelled elsewhere, not just an item
    // already gone.
    const counter::Outcome removed
        = exchange::removeItem(m_db, m_items->value(QStringLiteral("Chave")).toLongLong(), saleKey());
    if (!removed)
        tell(removed);
    // Both tables refresh whatever the outcome, so a refused removal still shows what is stored
    // now.
    m_items->refresh();
    m_sales->refresh();
}

void TFTrocaDev::tell(const counter::Outcome& outcome)
{
    // A change made elsewhere is a warning under the screen's title; a failure with a message is
    // an error; an outcome without a message shows nothing.
    if (outcome.changedElsewhere())
        Prompt::instance().warning(outcome.message, QStringLiteral("Troca & Devoluções"));
    else if (!outcome.message.isEmpty())
        Prompt::instance().error(outcome.message);
}

void TFTrocaDev::cancelarCupom()
{
    if (!hasSale())
        return;
    if (Prompt::instance().askRemoval(QStringLiteral("Comfirme o cancelamento do cupom?"), QStringLiteral("Exclusão"),
            PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    // Pending edits of the sale are dropped, since the sale is about to go.
    if (m_sales->state() != Table::State::Browse)
        m_sales->cancel();
    // The items go with the sale: rows left behind would still be counted as sold.
    // No state check here (open and finalized sales alike go), but a sale cancelled elsewhere since
    // it was shown is not cancelled twice: the operator is told and sees what there is now.
    const counter::Outcome removed = counter::removeSale(m_db, saleKey());
    // A plain failure stops here and leaves the screen as it was; a change made elsewhere goes on
    // to refresh, so the operator sees the current state.
    if (!removed) {
        tell(removed);
        if (!removed.changedElsewhere())
            return;
    }
    // Order matters: the sales refresh moves the current row, showSale restricts the items to it,
    // the items refresh, then totalizar works on whichever sale is current, or does nothing if
    // none is left.
    m_sales->refresh();
    showSale();
    m_items->refresh();
    totalizar();
}

void TFTrocaDev::salvar()
{
    if (!hasSale())
        return;
    // When posting fails nothing is totalled and no success message appears.
    if (!postPending())
        return;
    // A discount changed here must show in the sale's total, which every report reads.
    totalizar();
    Prompt::instance().show(QStringLiteral("Modificações salva com sucesso!"));
}

void TFTrocaDev::gerarVale()
{
    // Each opening resets the choice to Compras and refills client, place and date; the typed
    // value and notes keep what they held last time.
    m_purchases->setChecked(true);
    m_client->setText(hasSale() ? m_sales->text(QStringLiteral("NomeCliente")) : QString());
    // The client name comes from the shown sale; with no sale it is left empty.
    m_placeDate->setText(exchange::placeAndDate(company::read(m_db), Clock::instance().today()));
    // A 600×330 panel centred across the dialog, 60 pixels from the top, clipped to the dialog; at
    // width 820 its left edge is 820 / 2 − 300 = 110.
    m_voucher->setGeometry(QRect(width() / 2 - 300, 60, 600, 330).intersected(rect()));
    m_voucher->raise();
    m_voucher->show();
    // Focus and selection go to the value, so typing replaces the old amount.
    m_value->setFocus(Qt::OtherFocusReason);
    m_value->selectAll();
}

void TFTrocaDev::fecharVale() { m_voucher->hide(); }

void TFTrocaDev::imprimirVale()
{
    // The voucher is built from the panel's boxes as they stand; whether it may be printed is
    // decided by exchange::voucherTexts.
    exchange::Voucher v;
    v.typedValue = m_value->text();
    v.clientName = m_client->text();
    v.placeAndDate = m_placeDate->text();
    v.valueIn = m_cash->isChecked() ? exchange::ValueIn::Cash : exchange::ValueIn::Purchases;
    v.notes = m_notes->text();
    const exchange::VoucherTexts texts = exchange::voucherTexts(v);
    // A refused voucher shows its message and puts focus back on the value, the field every
    // refusal is about.
    if (!texts.ok()) {
        Prompt::instance().show(texts.error);
        m_value->setFocus(Qt::OtherFocusReason);
        return;
    }
    QStringList companies;
    // All company names in alphabetical order; voucherReport makes one voucher per name, or one
    // without a name when the list is empty.
    const sql::Result r = sql::select(m_db, QStringLiteral("SELECT Empresa FROM empresa ORDER BY Empresa"));
    for (const QVariantList& row : r.rows)
        companies << row.value(0).toString();
    const printing::Report report = exchange::voucherReport(v, texts, companies);
    // A previewer set through setPreviewer gets the report instead of the modal preview.
    if (m_previewer)
        m_previewer(report);
    else
        printing::ReportPreview::exec(report, this);
}

bool TFTrocaDev::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter in the sale number box are consumed after localizar; every other key and
    // object goes to QDialog's filter.
    if (watched == m_saleCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            localizar();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
