/*
 * A tabbed report centre: a shared date range at the top, pages of buttons that each run one query
 * over it and open the result in a report preview, and a stock panel and a service-order receipts
 * panel shown below the tabs when asked for. Every period-based command goes through period(),
 * which refuses a badly typed date at its box and returns nothing, and each query result goes
 * through failed(), which shows the error and stops the command. F1 to F6 run fixed reports from
 * anywhere in the dialog, because the constructor installs it as an application-wide event filter.
 * Switching tabs and choosing the month or today recompute the general cash totals.
 */
#include "reports/ReportCentreScreen.h"

#include "counter/TillReports.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "reports/ReportLayouts.h"
#include "service_orders/OrderProgressScreen.h"
#include "widgets/Captioned.h"
#include "widgets/PopupComboBox.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace reports;

namespace {

// The parent is also the connection's context, so the action stops being called once the parent is
// destroyed; auto-default is off so Enter never presses the button through the dialog.
QPushButton* button(const QString& text, QWidget* parent, const std::function<void()>& action)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, parent, action);
    return b;
}

QTableWidget* grid(const QStringList& heads, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(heads.size()), parent);
    g->setHorizontalHeaderLabels(heads);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setWordWrap(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Unlike the cash-flow screen's fillGrid, this leaves columns and headers as grid set them; fields
// are read from rows by name and masks go by position, and a field with no mask stays
// left-aligned.
void fill(QTableWidget* g, const sql::Result& rows, const QStringList& fields, const QStringList& masks)
{
    g->setUpdatesEnabled(false);
    g->clearContents();
    g->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < fields.size(); ++c) {
            auto* item = new QTableWidgetItem(printing::formatValue(rows.value(r, fields[c]), masks.value(c)));
            if (!masks.value(c).isEmpty())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    g->resizeColumnsToContents();
    g->setUpdatesEnabled(true);
}

// A drop-down filled afresh each time it opens (categories and employees are added elsewhere),
// keeping the choice shown when it is still there.
PopupComboBox* refillingBox(std::function<QStringList()> items, QWidget* parent)
{
    auto* box = new PopupComboBox(parent);
    // The lambda owns the item source and runs box->refill with a fresh items() list from the
    // box's beforePopup hook.
    box->beforePopup = [box, items = std::move(items)] { box->refill(items()); };
    return box;
}

} // namespace

TFormRelatorios::TFormRelatorios(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("TFormRelatorios"));
    setWindowTitle(QStringLiteral("Relatórios Geral"));
    // Sees the key presses of every object in the application; eventFilter itself narrows them to
    // this window's widgets.
    qApp->installEventFilter(this);
    resize(900, 620);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* periodCaption = new QLabel(QStringLiteral("Entre o Período  "), this);
    top->addWidget(periodCaption);
    m_from = new QLineEdit(this);
    m_to = new QLineEdit(this);
    const QString today = fmt::date(Clock::instance().today());
    for (QLineEdit* box : { m_from, m_to }) {
        box->setInputMask(QStringLiteral("99/99/9999"));
        box->setFixedWidth(100);
        // Both boxes start on today's date.
        box->setText(today);
        // textEdited fires only on the user's typing, not on setText, so currentMonth and
        // todayOnly keep their tick while typing clears it.
        connect(box, &QLineEdit::textEdited, this, &TFormRelatorios::clearRadios);
    }
    periodCaption->setBuddy(m_from);
    top->addWidget(m_from);
    top->addWidget(new QLabel(QStringLiteral("a"), this));
    top->addWidget(m_to);
    m_month = new QRadioButton(QStringLiteral("Mês Atual"), this);
    m_today = new QRadioButton(QStringLiteral("Hoje"), this);
    connect(m_month, &QRadioButton::clicked, this, &TFormRelatorios::currentMonth);
    connect(m_today, &QRadioButton::clicked, this, &TFormRelatorios::todayOnly);
    top->addWidget(m_month);
    top->addWidget(m_today);
    top->addWidget(button(QStringLiteral("Limpar"), this, [this] { clearPeriod(); }));
    top->addStretch();
    top->addWidget(button(QStringLiteral("&Sair"), this, [this] { reject(); }));
    root->addLayout(top);

    m_pages = new QTabWidget(this);
    m_pages->addTab(generalPage(), QStringLiteral("Geral"));
    m_pages->addTab(productsPage(), QStringLiteral("Produtos"));
    m_pages->addTab(commissionPage(), QStringLiteral("Comissão"));
    m_pages->addTab(ordersPage(), QStringLiteral("Ordem De Serviços"));
    m_pages->addTab(cashPage(), QStringLiteral("Caixa Geral"));
    m_pages->addTab(profitPage(), QStringLiteral("Ganhos %"));
    // Every tab change recomputes the general cash over the typed dates through period(), so a
    // badly typed date is refused at each change.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { recomputeGeneralCash(); });
    root->addWidget(m_pages, 1);
    buildStockPanel();
    buildReceiptsPanel();
    root->addWidget(m_stockPanel, 1);
    root->addWidget(m_receiptsPanel);
}

int TFormRelatorios::open(Database& db, int page, QWidget* parent)
{
    TFormRelatorios screen(db, parent);
    // Setting a page other than the first emits currentChanged and so recomputes the general cash
    // before the dialog opens; QTabWidget ignores an index out of range.
    screen.m_pages->setCurrentIndex(page);
    return screens::execModal(&screen);
}


// --- Pages ---------------------------------------------------------------------------------------

QWidget* TFormRelatorios::generalPage()
{
    auto* page = new QWidget(this);
    auto* l = new QHBoxLayout(page);
    // The button is captioned with its key: F5 runs the same priceList as the key does in
    // keyPressEvent.
    auto* price = button(QStringLiteral("F5"), page, [this] { priceList(); });
    price->setToolTip(QStringLiteral("Tabela Preços"));
    l->addWidget(price);
    l->addWidget(new QLabel(QStringLiteral("Tabela Preços"), page));
    l->addWidget(button(QStringLiteral("Relatorios O.S "), page, [this] { openOrderSearch(); }));
    l->addWidget(button(QStringLiteral("Entradas Ordems"), page, [this] { orderEntries(); }));
    l->addWidget(button(QStringLiteral("Recebimentos O.S"), page, [this] { askOrderReceipts(); }));
    l->addWidget(button(QStringLiteral("Comissão Tecnicos\nServiços"), page, [this] { technicianCommission(); }));
    l->addStretch();
    return page;
}

QWidget* TFormRelatorios::productsPage()
{
    auto* page = new QWidget(this);
    auto* l = new QHBoxLayout(page);
    l->addWidget(button(QStringLiteral("Tabela Preços"), page, [this] { priceList(); }));
    l->addWidget(button(QStringLiteral("Mais Vendidos"), page, [this] { bestSellers(); }));
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(QStringLiteral("Categoria Desejada:  "), page));
    // Filled afresh from categories() each time its list opens; the one item added here is what
    // the box shows until then.
    m_category = refillingBox([this] { return categories(m_db); }, page);
    m_category->addItem(QStringLiteral("Filtro Por Categoria"));
    box->addWidget(m_category);
    box->addWidget(button(QStringLiteral("Mais Vendido na Categoria"), page, [this] { bestSellersOfCategory(); }));
    l->addLayout(box);
    l->addStretch();
    return page;
}

QWidget* TFormRelatorios::commissionPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* who = new QGroupBox(QStringLiteral("Selecione Nome ou Codigo"), page);
    auto* whoLayout = new QFormLayout(who);
    m_sellerCode = new QLineEdit(who);
    m_sellerName = refillingBox([this] { return employeeNames(m_db); }, who);
    whoLayout->addRow(QStringLiteral("Codigo Vendedor"), m_sellerCode);
    whoLayout->addRow(QStringLiteral("Selcione Vendedor"), m_sellerName);
    connect(m_sellerCode, &QLineEdit::editingFinished, this, &TFormRelatorios::sellerCodeLeft);
    connect(m_sellerName, &QComboBox::textActivated, this, &TFormRelatorios::sellerChosen);
    // Filled once now as well, so the names can be typed or chosen before the first popup; index
    // -1 leaves no name shown, which sellerCommission reads as no name chosen.
    m_sellerName->addItems(employeeNames(m_db));
    m_sellerName->setCurrentIndex(-1);
    l->addWidget(who);
    auto* filter = new QGroupBox(QStringLiteral("Selecione Filtro"), page);
    auto* filterLayout = new QHBoxLayout(filter);
    m_byProducts = new QRadioButton(QStringLiteral("Por Produtos"), filter);
    m_byServices = new QRadioButton(QStringLiteral("Por Serviços  (Mão De Obra)"), filter);
    m_all = new QRadioButton(QStringLiteral("Todos"), filter);
    // No filter is ticked at first, and sellerCommission then counts All.
    for (QRadioButton* r : { m_byProducts, m_byServices, m_all })
        filterLayout->addWidget(r);
    l->addWidget(filter);
    l->addWidget(button(QStringLiteral("Vizualizar Consulta"), page, [this] { sellerCommission(); }), 0, Qt::AlignLeft);
    l->addStretch();
    return page;
}

QWidget* TFormRelatorios::ordersPage()
{
    auto* page = new QWidget(this);
    auto* l = new QHBoxLayout(page);
    l->addWidget(button(QStringLiteral("Entradas Ordems"), page, [this] { orderEntries(); }));
    l->addWidget(button(QStringLiteral("Recebimentos O.S"), page, [this] { askOrderReceipts(); }));
    l->addWidget(button(QStringLiteral("Relatorios O.S "), page, [this] { openOrderSearch(); }));
    l->addWidget(button(QStringLiteral("Mais Vendidos"), page, [this] { bestSellers(); }));
    l->addWidget(button(QStringLiteral("Comissão Tecnicos\nServiços"), page, [this] { technicianCommission(); }));
    l->addStretch();
    return page;
}

QWidget* TFormRelatorios::cashPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("Detalhes Entradas O.S "), page);
    auto* g = new QFormLayout(box);
    m_cashOrders = new QLabel(box);
    m_cashTotal = new QLabel(box);
    g->addRow(QStringLiteral("Total Entradas O.S:.............. "), m_cashOrders);
    g->addRow(QStringLiteral("Total Geral:........................."), m_cashTotal);
    l->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Recalcular"), page, [this] { recomputeGeneralCash(); }));
    buttons->addWidget(button(QStringLiteral("Imprirmir"), page, [this] { printGeneralCash(); }));
    buttons->addStretch();
    l->addLayout(buttons);
    auto* closings = new QGroupBox(QStringLiteral("Fechamentos de Caixa"), page);
    auto* closingsLayout = new QHBoxLayout(closings);
    m_onlyDifferences = new QCheckBox(QStringLiteral("Somente com diferença"), closings);
    closingsLayout->addWidget(m_onlyDifferences);
    closingsLayout->addWidget(button(QStringLiteral("Fechamentos de Caixa (F6)"), closings, [this] { tillSessions(); }));
    closingsLayout->addStretch();
    l->addWidget(closings);
    l->addStretch();
    return page;
}

QWidget* TFormRelatorios::profitPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    m_profitGrid = grid({ QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Qtd"),
                            QStringLiteral("Total Venda"), QStringLiteral("Lucro $$$"), QStringLiteral("Percetual %") },
        page);
    l->addWidget(m_profitGrid, 1);
    auto* foot = new QHBoxLayout;
    m_profitSold = new QLabel(page);
    m_profitGain = new QLabel(page);
    foot->addWidget(new QLabel(QStringLiteral("Total Vendido:"), page));
    foot->addWidget(m_profitSold);
    foot->addWidget(new QLabel(QStringLiteral("Lucro:"), page));
    foot->addWidget(m_profitGain);
    foot->addWidget(button(QStringLiteral("?"), page, [] {
        Prompt::instance().information(
            QStringLiteral("Lucro Obtido no periodo Selecionado Baseado no Preço Custo e no Preço Venda!"));
    }));
    foot->addStretch();
    foot->addWidget(button(QStringLiteral("Ganhos"), page, [this] { computeProfit(); }));
    foot->addWidget(button(QStringLiteral("Imprimir"), page, [this] { printProfit(); }));
    l->addLayout(foot);
    return page;
}

void TFormRelatorios::buildStockPanel()
{
    m_stockPanel = new QGroupBox(QStringLiteral("LISTA ESTOQUE PRODUTOS"), this);
    auto* l = new QVBoxLayout(m_stockPanel);
    m_stockGrid = grid({ QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Marca"),
                           QStringLiteral("Categoria"), QStringLiteral("Valor"), QStringLiteral("Estoque") },
        m_stockPanel);
    l->addWidget(m_stockGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Imprimir"), m_stockPanel, [this] { printStockList(); }));
    buttons->addWidget(button(QStringLiteral("Sair"), m_stockPanel, [this] { m_stockPanel->hide(); }));
    buttons->addStretch();
    l->addLayout(buttons);
    m_stockPanel->hide();
}

void TFormRelatorios::buildReceiptsPanel()
{
    m_receiptsPanel = new QGroupBox(QStringLiteral("Selecione Filtro: "), this);
    auto* l = new QHBoxLayout(m_receiptsPanel);
    m_state = new QComboBox(m_receiptsPanel);
    m_state->addItems(orderStates());
    // "FINALIZADO" is the state the panel offers by default; askOrderReceipts resets to it each
    // time the panel opens.
    m_state->setCurrentText(QStringLiteral("FINALIZADO"));
    l->addWidget(m_state);
    l->addWidget(button(QStringLiteral("Consultar"), m_receiptsPanel, [this] { orderReceipts(); }));
    l->addWidget(button(QStringLiteral("Sair"), m_receiptsPanel, [this] { m_receiptsPanel->hide(); }));
    l->addStretch();
    m_receiptsPanel->hide();
}

// --- Period ---------------------------------------------------------------------------------------

bool TFormRelatorios::eventFilter(QObject* watched, QEvent* event)
{
    // The report keys work wherever the focus is: a drop-down would take F4 to open its list.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // The dialog's own key presses are left out, since they reach keyPressEvent directly and
        // would otherwise run twice; only unmodified F1 to F6 on widgets inside this window are
        // taken.
        if (w && w != this && w->window() == this && key->modifiers() == Qt::NoModifier && key->key() >= Qt::Key_F1
            && key->key() <= Qt::Key_F6) {
            // Handled and swallowed here before the focused widget sees it, so a drop-down with
            // focus does not open its list on F4.
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// F1 to F6 each run one report; other keys go to QDialog, where Escape closes the dialog.
void TFormRelatorios::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        stockList();
        return;
    case Qt::Key_F2:
        counterSales();
        return;
    case Qt::Key_F3:
        saleEntries();
        return;
    case Qt::Key_F4:
        outOfStock();
        return;
    case Qt::Key_F5:
        priceList();
        return;
    case Qt::Key_F6:
        tillSessions();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The From box is checked first, and refuseValue names the box that failed; a date that parses
// without error but is null returns nothing with no message. The order of the two dates is not
// checked.
std::optional<Period> TFormRelatorios::period()
{
    const fmt::DateResult from = fmt::parseDate(m_from->text());
    const fmt::DateResult to = fmt::parseDate(m_to->text());
    if (!from.ok()) {
        refuseValue(m_from, QStringLiteral("Entre o Período"), from.error);
        return std::nullopt;
    }
    if (!to.ok()) {
        refuseValue(m_to, QStringLiteral("Entre o Período (até)"), to.error);
        return std::nullopt;
    }
    if (from.value.isNull() || to.value.isNull())
        return std::nullopt;
    return Period { from.value, to.value };
}

// Auto-exclusive is switched off around setChecked(false), since an auto-exclusive radio refuses
// to become unchecked otherwise.
void TFormRelatorios::clearRadios()
{
    for (QRadioButton* r : { m_month, m_today }) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void TFormRelatorios::currentMonth()
{
    const Period month = monthOf(Clock::instance().today());
    m_from->setText(fmt::date(month.from));
    m_to->setText(fmt::date(month.to));
    // The boxes are set with setText, which does not emit textEdited, so the ticked "Mês Atual"
    // stays ticked.
    recomputeGeneralCash();
}

void TFormRelatorios::todayOnly()
{
    const QString today = fmt::date(Clock::instance().today());
    m_from->setText(today);
    m_to->setText(today);
    recomputeGeneralCash();
}

void TFormRelatorios::clearPeriod()
{
    // Empties both boxes and unticks the choices; the next command that needs a period parses the
    // empty boxes.
    m_from->clear();
    m_to->clear();
    clearRadios();
}

void TFormRelatorios::preview(const printing::Report& report) { printing::ReportPreview::exec(report, this); }

// --- Reports ----------------------------------------------------------------------------------------

namespace {
// Returns false for a result without error; otherwise shows the error and returns true, so callers
// stop before building a report.
bool failed(const sql::Result& r)
{
    if (r.ok())
        return false;
    Prompt::instance().error(r.error);
    return true;
}
} // namespace

void TFormRelatorios::priceList()
{
    const sql::Result rows = reports::priceList(m_db);
    if (!failed(rows))
        preview(priceListReport(rows));
}

void TFormRelatorios::stockList()
{
    // The panel is shown before the question, so it stays open, with its old rows, even when the
    // user cancels.
    m_stockPanel->show();
    if (!Prompt::instance().okCancel(
            QStringLiteral("Estoque Será Atualizado Aguarde todo processo! Clique ok para continuar!"), {},
            PromptIcon::Information))
        return;
    // A null cancel text gives a dialog with no cancel button; it appears only if the work lasts
    // over 300 ms, and its range of 0 to 1 is replaced by the real total at the first step.
    QProgressDialog progress(QStringLiteral("Atualizando o estoque dos produtos..."), QString(), 0, 1, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    QString error;
    const auto written = recomputeStock(
        m_db,
        [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            // processEvents lets the progress dialog repaint between steps; the callback returns
            // true on every step.
            QApplication::processEvents();
            return true;
        },
        &error);
    progress.reset();
    if (!written) {
        Prompt::instance().error(error);
        return;
    }
    Prompt::instance().information(QStringLiteral("Estoque Atualizado com Sucesso!"));
    // The list is read again only after the stock is recomputed, so the grid shows the updated
    // figures.
    const sql::Result rows = reports::stockList(m_db);
    if (failed(rows))
        return;
    fill(m_stockGrid, rows,
        { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Marca"), QStringLiteral("Categoria"),
            QStringLiteral("Valor"), QStringLiteral("Estoque") },
        { QStringLiteral("0000000000000"), {}, {}, {}, QStringLiteral("###,##0.00"), QStringLiteral("0.##") });
}

void TFormRelatorios::printStockList()
{
    // Queries afresh rather than printing the grid, so it prints even when the panel was never
    // filled.
    const sql::Result rows = reports::stockList(m_db);
    if (!failed(rows))
        preview(stockListReport(rows));
}

void TFormRelatorios::outOfStock()
{
    const sql::Result rows = reports::outOfStock(m_db);
    if (!failed(rows))
        preview(outOfStockReport(rows));
}

void TFormRelatorios::counterSales()
{
    const auto p = period();
    if (!p)
        return;
    const sql::Result rows = reports::counterSales(m_db, *p);
    if (!failed(rows))
        preview(counterSalesReport(rows, *p));
}

void TFormRelatorios::saleEntries()
{
    const auto p = period();
    if (!p)
        return;
    const sql::Result rows = reports::saleEntries(m_db, *p);
    if (!failed(rows))
        preview(saleEntriesReport(rows, *p));
}

void TFormRelatorios::orderEntries()
{
    const auto p = period();
    if (!p)
        return;
    const sql::Result rows = reports::orderEntries(m_db, *p);
    if (!failed(rows))
        preview(counterSalesReport(rows, *p));
}

void TFormRelatorios::askOrderReceipts()
{
    // The query runs only on "Consultar"; here the panel just opens with the default state chosen.
    m_state->setCurrentText(QStringLiteral("FINALIZADO"));
    m_receiptsPanel->show();
}

void TFormRelatorios::orderReceipts()
{
    const auto p = period();
    if (!p)
        return;
    const sql::Result rows = reports::orderReceipts(m_db, *p, m_state->currentText());
    if (failed(rows))
        return;
    // The panel closes only after the query succeeds, so on an error the user can pick another
    // state and try again.
    m_receiptsPanel->hide();
    preview(orderReceiptsReport(rows, *p));
}

void TFormRelatorios::bestSellers()
{
    const auto p = period();
    if (!p)
        return;
    const sql::Result rows = reports::bestSellers(m_db, *p);
    if (!failed(rows))
        preview(bestSellersReport(rows, *p));
}

void TFormRelatorios::bestSellersOfCategory()
{
    const auto p = period();
    if (!p)
        return;
    const sql::Result rows = reports::bestSellers(m_db, *p, m_category->currentText());
    if (!failed(rows))
        preview(bestSellersReport(rows, *p));
}

void TFormRelatorios::recomputeGeneralCash()
{
    const auto p = period();
    if (!p)
        return;
    // GeneralCash reports failure through a non-empty error text rather than ok(); on failure the
    // labels keep their last values.
    const GeneralCash cash = generalCash(m_db, *p);
    if (!cash.error.isEmpty()) {
        Prompt::instance().error(cash.error);
        return;
    }
    m_cashOrders->setText(fmt::formatFloat(QStringLiteral("R$ ####,##0.00"), cash.orders));
    m_cashTotal->setText(QStringLiteral("R$ ") + fmt::formatFloat(QStringLiteral("###,###,##0.00"), cash.total()));
}

void TFormRelatorios::printGeneralCash()
{
    // Refreshes the labels first, then queries once more for the report, so both show the same
    // period.
    recomputeGeneralCash();
    const auto p = period();
    if (!p)
        return;
    const GeneralCash cash = generalCash(m_db, *p);
    if (cash.error.isEmpty())
        preview(generalCashReport(cash, *p));
}

void TFormRelatorios::tillSessions()
{
    const auto p = period();
    if (!p)
        return;
    // The closed till sessions take the two dates separately; the check box restricts them to
    // sessions with a difference.
    const sql::Result rows = till::closedSessions(m_db, p->from, p->to, m_onlyDifferences->isChecked());
    if (!failed(rows))
        preview(till::closedSessionsReport(rows, p->from, p->to));
}

void TFormRelatorios::computeProfit()
{
    const auto p = period();
    if (!p)
        return;
    sql::Result rows = profit(m_db, *p);
    if (failed(rows))
        return;
    // Rows and period are kept only on success, so "Imprimir" prints the last shown result even
    // after the boxes change.
    m_profitRows = std::move(rows);
    m_profitPeriod = *p;
    fill(m_profitGrid, m_profitRows,
        { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Qtd"), QStringLiteral("TotalVenda"),
            QStringLiteral("Lucro"), QStringLiteral("Percentual") },
        { QStringLiteral("0000000000000"), {}, QStringLiteral("0.##"), QStringLiteral("###,##0.00"),
            QStringLiteral("###,##0.00"), QStringLiteral("###,##0.00 %") });
    // Sums over the stored rows; for example, rows with TotalVenda 10 and 15.5 and Lucro 2 and 3
    // give sold 25.5 and gain 5, each shown after "R$ " under the money mask.
    double sold = 0, gain = 0;
    for (int r = 0; r < m_profitRows.size(); ++r) {
        sold += m_profitRows.value(r, QStringLiteral("TotalVenda")).toDouble();
        gain += m_profitRows.value(r, QStringLiteral("Lucro")).toDouble();
    }
    m_profitSold->setText(QStringLiteral("R$ ") + fmt::formatFloat(QStringLiteral("###,##0.00"), sold));
    m_profitGain->setText(QStringLiteral("R$ ") + fmt::formatFloat(QStringLiteral("###,##0.00"), gain));
}

void TFormRelatorios::printProfit()
{
    // m_profitPeriod becomes valid only through a successful computeProfit, so nothing prints
    // before the first "Ganhos".
    if (m_profitPeriod.isValid())
        preview(profitReport(m_profitRows, m_profitPeriod));
}

void TFormRelatorios::sellerCodeLeft()
{
    // Runs on editingFinished, that is on Enter or when the box loses focus; an empty box is left
    // alone.
    const QString text = m_sellerCode->text().trimmed();
    if (text.isEmpty())
        return;
    const fmt::NumberResult code = fmt::parseNumber(text);
    // A code that does not parse is looked up as no employee at all, so it falls through to the
    // same message as an unknown code.
    const Employee e = code.ok() ? employeeByCode(m_db, code.value) : Employee {};
    if (e.found) {
        m_sellerName->setCurrentText(e.nome);
        return;
    }
    Prompt::instance().information(QStringLiteral("Vendedor Não Cadastrado"));
    m_sellerCode->clear();
    // Both the code and the name are emptied, so neither keeps pointing at the refused code.
    m_sellerName->setCurrentIndex(-1);
}

void TFormRelatorios::sellerChosen(const QString& name)
{
    const Employee e = employeeByName(m_db, name);
    // An unknown name leaves the code box as it is.
    if (e.found)
        m_sellerCode->setText(QString::number(qint64(e.codigo)));
}

void TFormRelatorios::sellerCommission()
{
    m_sellerName->setFocus();
    // Either a code or a chosen name is enough to pass here, but the report is always asked for by
    // code, which sellerChosen fills from a chosen name.
    if (m_sellerCode->text().trimmed().isEmpty() && m_sellerName->currentText().isEmpty()) {
        Prompt::instance().information(QStringLiteral("Entre com codigo do vendedor ou selecione nome do mesmo!"));
        return;
    }
    const auto p = period();
    if (!p)
        return;
    const fmt::NumberResult code = fmt::parseNumber(m_sellerCode->text().trimmed());
    if (!code.ok()) {
        refuseValue(m_sellerCode, QStringLiteral("Codigo Vendedor"), code.error);
        return;
    }
    // Products wins when ticked, then services; with neither ticked, including when nothing is
    // ticked at all, the kind is All.
    const CommissionKind kind = m_byProducts->isChecked() ? CommissionKind::Products
        : m_byServices->isChecked()                       ? CommissionKind::Services
                                                          : CommissionKind::All;
    const SellerCommission c = reports::sellerCommission(m_db, code.value, *p, kind);
    if (!c.error.isEmpty()) {
        Prompt::instance().error(c.error);
        return;
    }
    preview(sellerCommissionReport(c, kind, *p, m_sellerCode->text().trimmed(), m_sellerName->currentText()));
}

void TFormRelatorios::technicianCommission()
{
    const auto p = period();
    if (!p)
        return;
    const sql::Result rows = reports::technicianCommission(m_db, *p);
    if (!failed(rows))
        preview(technicianCommissionReport(rows, *p));
}

void TFormRelatorios::openOrderSearch()
{
    // Hands off to TFormPesquisa::open with this dialog as its parent.
    TFormPesquisa::open(m_db, this);
}
