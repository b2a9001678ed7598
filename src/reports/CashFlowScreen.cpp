/*
 * Shows the cash flow of a typed period in a modal dialog: the entries and exits lists, the totals
 * of service orders and counter sales, a foot with the in, out and balance texts, and a chart of
 * the days. computePeriod is the hub. It reads the two date boxes through typedPeriod and queries
 * cashFlow, and only on success does it store m_flow and m_period, which every later details panel
 * and print command reads. showOrderDetails and showSaleDetails fill the details panel and set
 * m_detailsAreSales, so that showItemsOf and printDetails pick the matching query and layout. The
 * radio choices and the print commands share clearRadios, so a ticked choice marks only the period
 * it set.
 */
#include "reports/CashFlowScreen.h"

#include "devices/CouponPrinter.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/Company.h"
#include "reports/CashFlowChart.h"
#include "reports/ReportLayouts.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace reports;

namespace {

// Read-only table that selects one whole row at a time; the row height is the font height plus 6
// pixels, and the last column stretches over the spare width.
QTableWidget* grid(const QStringList& heads, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(heads.size()), parent);
    g->setHorizontalHeaderLabels(heads);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setWordWrap(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Text of one cell as printing::formatValue renders the value under the mask; fillGrid passes an
// empty mask for columns it gives none.
QString cell(const QVariant& v, const QString& mask) { return printing::formatValue(v, mask); }

// A caption the user clicks to put today's date in its box.
class TodayCaption : public QLabel {
public:
    // The box is a sibling child of the same dialog, so the stored pointer lives as long as the
    // caption.
    TodayCaption(const QString& text, QLineEdit* box, QWidget* parent)
        : QLabel(text, parent)
        , m_box(box)
    {
        setToolTip(QStringLiteral("Clique para inserir a data Atual!"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A press with any mouse button overwrites the box with Clock's today; it does not recompute
    // the period, so the lists change only on Ok or Enter.
    void mousePressEvent(QMouseEvent*) override { m_box->setText(fmt::date(Clock::instance().today())); }

private:
    QLineEdit* m_box;
};

} // namespace

TFormFluxo::TFormFluxo(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("TFormFluxo"));
    setWindowTitle(QStringLiteral("FLUXO DE CAIXA"));
    // Whole on a laptop's 1366×768 with its window bar and a task bar.
    resize(1100, 680);
    auto* root = new QVBoxLayout(this);

    // Period.
    auto* top = new QHBoxLayout;
    m_from = new QLineEdit(this);
    m_to = new QLineEdit(this);
    for (QLineEdit* box : { m_from, m_to }) {
        // The mask fixes only where the digits go; whether they form a real date is left to
        // fmt::parseDate in typedPeriod.
        box->setInputMask(QStringLiteral("99/99/9999"));
        box->setFixedWidth(100);
        // Both boxes send their key presses to eventFilter, which turns Enter into a step to the
        // next box or into computePeriod.
        box->installEventFilter(this);
    }
    m_from->setObjectName(QStringLiteral("De"));
    m_to->setObjectName(QStringLiteral("a"));
    top->addWidget(new QLabel(QStringLiteral("Entre com um período"), this));
    top->addWidget(new TodayCaption(QStringLiteral("De"), m_from, this));
    top->addWidget(m_from);
    top->addWidget(new TodayCaption(QStringLiteral("a"), m_to, this));
    top->addWidget(m_to);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &TFormFluxo::computePeriod);
    top->addWidget(ok);
    auto* group = new QGroupBox(QStringLiteral("Por Periodo: "), this);
    auto* groupLayout = new QHBoxLayout(group);
    m_month = new QRadioButton(QStringLiteral("Mês Atual"), group);
    m_today = new QRadioButton(QStringLiteral("Hoje"), group);
    groupLayout->addWidget(m_month);
    groupLayout->addWidget(m_today);
    connect(m_month, &QRadioButton::clicked, this, &TFormFluxo::currentMonth);
    connect(m_today, &QRadioButton::clicked, this, &TFormFluxo::todayOnly);
    // The choice only says how the period now shown was set: leaving the group clears it, as the
    // print buttons do, so a changed date never sits under a ticked "Hoje".
    connect(qApp, &QApplication::focusChanged, this, [this, group](QWidget* old, QWidget* now) {
        // Runs on every focus change in the application, but clears only when the focus leaves the
        // group for a widget outside it, so moving between the two radios keeps the tick.
        if (old && group->isAncestorOf(old) && !(now && group->isAncestorOf(now)))
            clearRadios();
    });
    top->addWidget(group);
    top->addStretch();
    root->addLayout(top);

    // Lists side by side, chart beside them.
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("ENTRADAS"), this));
    m_entries = grid({ QStringLiteral("Cliente"), QStringLiteral("Entrada"), QStringLiteral("Valor") }, this);
    left->addWidget(m_entries);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("SAÍDAS"), this));
    m_exits = grid({ QStringLiteral("Cliente"), QStringLiteral("saida"), QStringLiteral("Valor") }, this);
    right->addWidget(m_exits);
    // The lists keep room for their value columns; the chart has what is left.
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    m_chart = new QChartView(this);
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumWidth(300);
    lists->addWidget(m_chart, 1);
    root->addLayout(lists, 1);

    // Totals of service orders and sales, each opening its details.
    auto* totals = new QGridLayout;
    // A flat button shows the total as plain text and still takes a click, which opens the details
    // panel for service orders.
    m_ordersAmount = new QPushButton(this);
    m_ordersAmount->setToolTip(QStringLiteral("Clique aqui para ver detalhes das Entrada da Ordem de Serviços !"));
    m_ordersAmount->setFlat(true);
    connect(m_ordersAmount, &QPushButton::clicked, this, &TFormFluxo::showOrderDetails);
    m_salesAmount = new QPushButton(this);
    m_salesAmount->setFlat(true);
    connect(m_salesAmount, &QPushButton::clicked, this, &TFormFluxo::showSaleDetails);
    m_grandTotal = new QLabel(this);
    totals->addWidget(new QLabel(QStringLiteral("Total Entradas O.S:.............. "), this), 0, 0);
    totals->addWidget(m_ordersAmount, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("Total Entradas Vendas:........."), this), 1, 0);
    totals->addWidget(m_salesAmount, 1, 1);
    totals->addWidget(new QLabel(QStringLiteral("Total Geral:................................"), this), 2, 0);
    totals->addWidget(m_grandTotal, 2, 1);
    // Column 2 holds no widget and takes all the spare width, so captions and amounts stay packed
    // at the left.
    totals->setColumnStretch(2, 1);
    root->addLayout(totals);

    // Details and items panels, hidden until asked for.
    m_details = new QGroupBox(this);
    auto* detailsLayout = new QVBoxLayout(m_details);
    m_detailsGrid = grid({}, m_details);
    m_detailsGrid->setToolTip(QStringLiteral("Dê duplo clique na venda desejada para detalhes da venda!"));
    // The double-clicked row index goes to showItemsOf, which reads the same row of m_detailRows;
    // the column is ignored.
    connect(m_detailsGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { showItemsOf(row); });
    detailsLayout->addWidget(m_detailsGrid);
    auto* detailButtons = new QHBoxLayout;
    auto* printDetails = new QPushButton(QStringLiteral("Vizualizar / Imprimir"), m_details);
    connect(printDetails, &QPushButton::clicked, this, &TFormFluxo::printDetails);
    auto* closeDetails = new QPushButton(QStringLiteral("Fechar"), m_details);
    // Closing the details also closes the items, since those items belong to one of its rows;
    // panelsChanged then brings the chart back.
    connect(closeDetails, &QPushButton::clicked, this, [this] {
        m_details->hide();
        m_items->hide();
        panelsChanged();
    });
    detailButtons->addWidget(printDetails);
    detailButtons->addWidget(closeDetails);
    detailButtons->addStretch();
    detailsLayout->addLayout(detailButtons);
    m_details->hide();
    // Stretch 1 lets an open details panel share the height with the lists rather than stay at its
    // minimum.
    root->addWidget(m_details, 1);

    m_items = new QGroupBox(QStringLiteral("Detalhes Items Vendidos : "), this);
    auto* itemsLayout = new QVBoxLayout(m_items);
    m_itemsGrid = grid(
        { QStringLiteral("Descricao"), QStringLiteral("Qtd"), QStringLiteral("ValorUni"), QStringLiteral("SubTotal") },
        m_items);
    itemsLayout->addWidget(m_itemsGrid);
    auto* closeItems = new QPushButton(QStringLiteral("Fechar (x)"), m_items);
    connect(closeItems, &QPushButton::clicked, this, [this] {
        m_items->hide();
        panelsChanged();
    });
    itemsLayout->addWidget(closeItems, 0, Qt::AlignLeft);
    m_items->hide();
    root->addWidget(m_items);

    // Foot: totals, balance and the print buttons.
    auto* foot = new QHBoxLayout;
    m_footIn = new QLabel(this);
    m_footOut = new QLabel(this);
    m_footBalance = new QLabel(this);
    for (QLabel* l : { m_footIn, m_footOut, m_footBalance }) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        foot->addWidget(l);
    }
    foot->addStretch();
    auto* print = new QPushButton(QStringLiteral("Imprimir"), this);
    auto* entries = new QPushButton(QStringLiteral("Entradas"), this);
    auto* exits = new QPushButton(QStringLiteral("Saídas"), this);
    m_thermal = new QPushButton(QStringLiteral("Impressão Termica"), this);
    m_thermal->setToolTip(
        QStringLiteral("Imprimir relatorio em sua impressora Termica (Impressora Não Fiscal) do fluxo de caixa!"));
    connect(print, &QPushButton::clicked, this, &TFormFluxo::printSummary);
    connect(entries, &QPushButton::clicked, this, &TFormFluxo::printEntries);
    connect(exits, &QPushButton::clicked, this, &TFormFluxo::printExits);
    connect(m_thermal, &QPushButton::clicked, this, &TFormFluxo::printThermal);
    // With auto-default off, Enter elsewhere in the dialog does not press a print button through
    // the dialog's default-button handling.
    for (QPushButton* b : { print, entries, exits, m_thermal }) {
        b->setAutoDefault(false);
        foot->addWidget(b);
    }
    root->addLayout(foot);
    ok->setAutoDefault(false);

    // The thermal button shows only when the coupon printer settings name a port; Shift+F1 in
    // keyPressEvent still reaches printThermal when it is hidden.
    m_thermal->setVisible(!couponprinter::read(m_db).porta.isEmpty());
}

// The dialog lives on the stack for the length of the modal run and is destroyed when
// screens::execModal returns its result.
int TFormFluxo::open(Database& db, QWidget* parent)
{
    TFormFluxo screen(db, parent);
    return screens::execModal(&screen);
}

QString TFormFluxo::footIn() const { return m_footIn->text(); }
QString TFormFluxo::footOut() const { return m_footOut->text(); }
QString TFormFluxo::footBalance() const { return m_footBalance->text(); }

// The base handler runs first, so the widgets are shown before the first period is computed.
void TFormFluxo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first time: coming back from a preview keeps the period the user typed.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // todayOnly fills both boxes with today and computes at once, so the lists, totals and chart
    // are full on first view.
    todayOnly();
    // Auto-exclusive is switched off around the uncheck for the reason given at clearRadios.
    m_today->setAutoExclusive(false);
    m_today->setChecked(false);
    m_today->setAutoExclusive(true);
    m_from->setFocus();
}

void TFormFluxo::keyPressEvent(QKeyEvent* event)
{
    // Shift+F1 alone prints the coupon; any other key, or F1 with other modifiers, goes to
    // QDialog's handling, where Escape closes the dialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::ShiftModifier) {
        printThermal();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Watches only the two date boxes, which installed this filter in the constructor.
bool TFormFluxo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Returning true keeps the key from the box and from the dialog, so Enter never reaches a
        // default button and Escape in To does not close the dialog.
        if (watched == m_from && enter) {
            m_to->setFocus();
            return true;
        }
        if (watched == m_to && enter) {
            computePeriod();
            return true;
        }
        if (watched == m_to && key == Qt::Key_Escape) {
            m_from->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An auto-exclusive radio refuses to become unchecked by setChecked(false), so exclusivity is
// turned off around the uncheck and restored after it.
void TFormFluxo::clearRadios()
{
    for (QRadioButton* r : { m_month, m_today }) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

// Stops at the first box that fails to parse and shows its error; a date that parses without error
// but is null returns nothing with no message. Nothing here checks that From comes before To.
std::optional<Period> TFormFluxo::typedPeriod()
{
    const fmt::DateResult from = fmt::parseDate(m_from->text());
    const fmt::DateResult to = fmt::parseDate(m_to->text());
    for (const fmt::DateResult* r : { &from, &to })
        if (!r->ok()) {
            Prompt::instance().error(r->error);
            return std::nullopt;
        }
    if (from.value.isNull() || to.value.isNull())
        return std::nullopt;
    return Period { from.value, to.value };
}

// Headers come from columns, and each cell is read from rows by that same column name, while masks
// go by position; a column with no mask, as masks.value(c) then yields an empty string, stays
// left-aligned.
void TFormFluxo::fillGrid(
    QTableWidget* g, const sql::Result& rows, const QStringList& columns, const QStringList& masks)
{
    // Repaints are held off while every cell is replaced, then the columns are sized once to their
    // new contents.
    g->setUpdatesEnabled(false);
    g->clearContents();
    g->setColumnCount(int(columns.size()));
    g->setHorizontalHeaderLabels(columns);
    g->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            auto* item = new QTableWidgetItem(cell(rows.value(r, columns[c]), masks.value(c)));
            if (!masks.value(c).isEmpty())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    g->resizeColumnsToContents();
    g->setUpdatesEnabled(true);
}

// m_flow and m_period are replaced only after the query succeeds, so a failed query leaves the
// screen and every print command on the previous period.
void TFormFluxo::computePeriod()
{
    const std::optional<Period> period = typedPeriod();
    if (!period)
        return;
    CashFlow flow = cashFlow(m_db, *period);
    if (!flow.ok()) {
        Prompt::instance().error(flow.error);
        return;
    }
    m_flow = std::move(flow);
    m_period = *period;
    const QString money = QStringLiteral("###,##0.00");
    fillGrid(m_entries, m_flow.entries,
        { QStringLiteral("Cliente"), QStringLiteral("Entrada"), QStringLiteral("Valor") }, { {}, {}, money });
    fillGrid(m_exits, m_flow.exits, { QStringLiteral("Cliente"), QStringLiteral("saida"), QStringLiteral("Valor") },
        { {}, {}, money });
    // The entries count the period's service orders and counter sales besides the settled bills: the
    // list shows them too, or a day of sales alone would show an empty list under its total.
    const QString when = m_period.from == m_period.to
        ? fmt::date(m_period.from)
        : QStringLiteral("%1 a %2").arg(fmt::date(m_period.from), fmt::date(m_period.to));
    // For example, with orders 0 and sales 150, only a "VENDAS CAIXA" row dated with the period is
    // added below the settled bills, showing 150 under the money mask.
    for (const auto& [caption, amount] : { std::pair { QStringLiteral("ORDENS DE SERVIÇO"), m_flow.orders },
             std::pair { QStringLiteral("VENDAS CAIXA"), m_flow.sales } }) {
        if (amount == 0)
            continue;
        const int row = m_entries->rowCount();
        m_entries->insertRow(row);
        m_entries->setItem(row, 0, new QTableWidgetItem(caption));
        m_entries->setItem(row, 1, new QTableWidgetItem(when));
        auto* value = new QTableWidgetItem(cell(amount, money));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_entries->setItem(row, 2, value);
    }
    m_entries->resizeColumnsToContents();
    m_ordersAmount->setText(fmt::formatFloat(QStringLiteral("R$ ####,##0.00"), m_flow.orders));
    m_salesAmount->setText(fmt::formatFloat(QStringLiteral("R$ ####,##0.00"), m_flow.sales));
    // The grand total is orders plus sales only; the settled bills in the entries list are not
    // part of it.
    m_grandTotal->setText(
        QStringLiteral("R$ ") + fmt::formatFloat(QStringLiteral("###,###,##0.00"), m_flow.orders + m_flow.sales));
    m_footIn->setText(totalInText(m_flow));
    m_footOut->setText(totalOutText(m_flow));
    m_footBalance->setText(balanceText(m_flow));
    // QChartView::setChart releases the previous chart without deleting it, so the old one is
    // deleted here once the new one is in place; on the first call it is the view's own initial
    // chart.
    QChart* old = m_chart->chart();
    m_chart->setChart(makeCashFlowChart(chartDays(m_flow, m_period)));
    delete old;
}

void TFormFluxo::currentMonth()
{
    // The boxes take the period monthOf returns for today, and the lists are computed at once, as
    // a click on "Mês Atual" expects.
    const Period month = monthOf(Clock::instance().today());
    m_from->setText(fmt::date(month.from));
    m_to->setText(fmt::date(month.to));
    computePeriod();
}

void TFormFluxo::todayOnly()
{
    const QString today = fmt::date(Clock::instance().today());
    m_from->setText(today);
    m_to->setText(today);
    computePeriod();
}

void TFormFluxo::showOrderDetails()
{
    // Does nothing while m_period is not valid, which it is once a computePeriod call has
    // succeeded.
    if (!m_period.isValid())
        return;
    m_detailRows = orderDetails(m_db, m_period);
    m_detailsAreSales = false;
    m_details->setTitle(QStringLiteral("Detalhes Registros O.S: "));
    const QString money = QStringLiteral("R$ ###,##0.00");
    fillGrid(
        m_detailsGrid, m_detailRows, m_detailRows.columns, { {}, {}, {}, QStringLiteral("000"), {}, {}, money, money });
    m_detailsGrid->setColumnHidden(0, true);
    m_details->show();
    panelsChanged();
}

void TFormFluxo::showSaleDetails()
{
    if (!m_period.isValid())
        return;
    m_detailRows = saleDetails(m_db, m_period);
    m_detailsAreSales = true;
    m_details->setTitle(QStringLiteral("Detalhe Vendas Caixa: "));
    const QString money = QStringLiteral("R$ ###,##0.00");
    fillGrid(m_detailsGrid, m_detailRows, m_detailRows.columns,
        { {}, {}, {}, QStringLiteral("000"), QStringLiteral("000"), {}, {}, money, money });
    m_detailsGrid->setColumnHidden(0, true);
    m_details->show();
    panelsChanged();
}

void TFormFluxo::showItemsOf(int detailRow)
{
    if (detailRow < 0 || detailRow >= m_detailRows.size())
        return;
    // The grid rows follow m_detailRows in order, since nothing sorts the grid, so the row index
    // picks the same record; its "Chave" value selects the items query.
    const qint64 key = m_detailRows.value(detailRow, QStringLiteral("Chave")).toLongLong();
    // m_detailsAreSales, set by the last showOrderDetails or showSaleDetails, chooses between sale
    // items and order items.
    const sql::Result items = m_detailsAreSales ? saleItems(m_db, key) : orderItems(m_db, key);
    const QString money = QStringLiteral("R$ ###,##0.00");
    fillGrid(m_itemsGrid, items, items.columns, { {}, {}, money, money });
    m_items->show();
    panelsChanged();
}

void TFormFluxo::panelsChanged()
{
    // An open panel takes its room from the chart rather than from the lists: with the chart squeezed
    // its labels turn to "…" and the lists keep three rows, so it steps aside until the panels close.
    m_chart->setVisible(m_details->isHidden() && m_items->isHidden());
}

void TFormFluxo::printSummary()
{
    clearRadios();
    if (!m_period.isValid())
        return;
    // The chart is drawn again from the stored flow at renderCashFlowChart's default size of
    // 1600×800 pixels, so the printout matches the last computed period and not the boxes as typed
    // now.
    printing::ReportPreview::exec(
        cashFlowSummaryReport(m_flow, m_period, renderCashFlowChart(chartDays(m_flow, m_period))), this);
}

void TFormFluxo::printEntries()
{
    clearRadios();
    if (m_period.isValid())
        printing::ReportPreview::exec(cashFlowEntriesReport(m_flow, m_period), this);
}

void TFormFluxo::printExits()
{
    clearRadios();
    if (m_period.isValid())
        printing::ReportPreview::exec(cashFlowExitsReport(m_flow, m_period), this);
}

void TFormFluxo::printDetails()
{
    clearRadios();
    if (!m_period.isValid())
        return;
    // Prints the rows the details panel last showed, with the layout that matches
    // m_detailsAreSales.
    printing::ReportPreview::exec(
        m_detailsAreSales ? saleDetailsReport(m_detailRows, m_period) : orderDetailsReport(m_detailRows, m_period),
        this);
}

void TFormFluxo::printThermal()
{
    // Unlike the other prints this does not check m_period, so the coupon carries whatever m_flow
    // and m_period hold.
    clearRadios();
    const company::Company c = company::read(m_db);
    // The company record supplies the coupon's header lines.
    const CouponHeader header { c.empresa, c.end, c.bairro, c.cidade, c.uf, c.telefone, c.telefone2, c.cnpj, c.ie };
    couponprinter::print(
        m_db, this,
        [&](const coupon::Printer& printer) {
            // Called with the printer couponprinter::print chooses; the coupon is laid out from a
            // flag taken from that printer's model and from its page setting, stamped with Clock's
            // current time.
            return cashFlowCoupon(header, m_flow, m_period, Clock::instance().now(),
                printer.model == coupon::Model::Daruma, printer.page);
        },
        [](coupon::Model) { return QStringLiteral("Impressão Enviada com Sucesso!!!"); });
}
