/*
 * Runs a modal search window over TOrdemServico. Each filter control builds a Filter, and apply()
 * stores it, sets it on the table and recounts; the grid shows the filtered rows through
 * TableModel. recount() and report() both turn the stored m_filter into a SQL WHERE clause, one
 * for the total and count and one for the printed list, so both follow the last filter applied.
 * Every showing resets both dates to today and starts on the open orders. m_filling keeps the
 * refill of the technician list from running a filter.
 */
#include "service_orders/OrderProgressScreen.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/JobRoles.h"
#include "service_orders/OrderDocuments.h"
#include "service_orders/OrderRules.h"
#include "widgets/Captioned.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/PopupComboBox.h"
#include "widgets/Screens.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using printing::RowAccess;

namespace {

// A '9' lets a digit be left out, so the box can be cleared, and '_' marks the blanks.
const QString dateMask = QStringLiteral("99/99/9999;_");

QPushButton* button(const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    // The tooltip is set only when a hint is given.
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

TFormPesquisa::TFormPesquisa(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_table(new Table(db, QStringLiteral("TOrdemServico"), this))
{
    setObjectName(QStringLiteral("TFormPesquisa"));
    setWindowTitle(QStringLiteral("Pesquisa Andamento das O.S"));
    // Rows come in Chave order; the table is opened later, in showEvent or apply, not here.
    m_table->setIndexName(QStringLiteral("ByChave"));

    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("stateList"));
    m_state->addItems(orders::states());
    auto* technician = new PopupComboBox(this);
    technician->setObjectName(QStringLiteral("technicianList"));
    technician->setEditable(true);
    technician->setInsertPolicy(QComboBox::NoInsert);
    keepUpperCase(technician->lineEdit());
    // The technicians are read again each time the list drops down, so staff added elsewhere
    // appear without reopening the window.
    technician->beforePopup = [this] { fillTechnicians(); };
    m_technician = technician;
    m_client = new QLineEdit(this);
    m_client->setObjectName(QStringLiteral("clientBox"));
    m_client->setToolTip(QStringLiteral("Digite o nome do cliente!"));
    keepUpperCase(m_client);

    auto* period = new QGroupBox(QStringLiteral("Filtro Por Período:"), this);
    m_fromLabel = new QLabel(QStringLiteral("De:"), period);
    m_toLabel = new QLabel(QStringLiteral("a"), period);
    m_from = new QLineEdit(period);
    m_from->setObjectName(QStringLiteral("fromBox"));
    m_to = new QLineEdit(period);
    m_to->setObjectName(QStringLiteral("toBox"));
    for (QLineEdit* e : { m_from, m_to }) {
        e->setInputMask(dateMask);
        e->setMaximumWidth(110);
    }
    // Clicking "De:" or "a" fills its box with today's date (see eventFilter).
    for (QLabel* l : { m_fromLabel, m_toLabel }) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    auto* ok = button(QStringLiteral("OK"), period);
    auto* periodLayout = new QHBoxLayout(period);
    periodLayout->addWidget(m_fromLabel);
    periodLayout->addWidget(m_from);
    periodLayout->addWidget(m_toLabel);
    periodLayout->addWidget(m_to);
    periodLayout->addWidget(ok);

    auto* all
        = button(QStringLiteral("Mostrar Tudo"), this, QStringLiteral("Mostra Todas Ordem de Serviços e Orçamentos!"));
    auto* print = button(QStringLiteral("Imprimir"), this);
    auto* leave = button(QStringLiteral("&Sair"), this);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    // Each column is field, header, format and width: the format "000000" shows Codigo with six
    // digits, so 123 reads 000123.
    m_model = new TableModel(*m_table,
        { { QStringLiteral("Data"), QStringLiteral("Data OS"), {}, 85, {} },
            { QStringLiteral("Codigo"), QStringLiteral("Nº OS"), QStringLiteral("000000"), 65, {} },
            { QStringLiteral("DataEntrega"), QStringLiteral("Previsão Entrega"), {}, 125, {} },
            { QStringLiteral("NomeCliente"), QStringLiteral("Nome do Cliente"), {}, 230, {} },
            { QStringLiteral("Andamento"), QStringLiteral("Situação"), {}, 140, {} },
            { QStringLiteral("Tecnico"), QStringLiteral("Técnico"), {}, 140, {} },
            { QStringLiteral("VrTotal"), QStringLiteral("Valor Total"), QStringLiteral("###,##0.00"), 90, {} },
            { QStringLiteral("DefeitoReclama"), QStringLiteral("Defeito Reclamado"), {}, 240, {} } },
        this);
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("total"));
    QFont big = m_total->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    m_total->setFont(big);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setCursor(Qt::PointingHandCursor);
    // Clicking the count label recounts, through eventFilter.
    m_count->installEventFilter(this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(captioned(QStringLiteral("Filtrar Por Andamento:"), m_state, this));
    filters->addWidget(captioned(QStringLiteral("Filtrar Por Técnico:"), m_technician, this), 1);
    filters->addWidget(captioned(QStringLiteral("Localizar Cliente:"), m_client, this), 2);
    filters->addWidget(period);
    auto* commands = new QHBoxLayout;
    commands->addWidget(all);
    commands->addStretch();
    commands->addWidget(print);
    commands->addWidget(leave);
    auto* totals = new QHBoxLayout;
    totals->addWidget(m_count);
    totals->addStretch();
    totals->addWidget(m_total);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(commands);
    layout->addWidget(m_grid, 1);
    layout->addLayout(totals);
    resize(1150, 640);

    connect(m_state, &QComboBox::currentTextChanged, this, [this](const QString& s) {
        if (!m_filling)
            filterByState(s);
    });
    // fillTechnicians clears and refills this combo, which emits currentTextChanged; without the
    // m_filling check each refill would run filterByTechnician.
    connect(m_technician, &QComboBox::currentTextChanged, this, [this](const QString& s) {
        if (!m_filling)
            filterByTechnician(s);
    });
    // This runs on every keystroke, so the client filter narrows as the name is typed.
    connect(m_client, &QLineEdit::textChanged, this, &TFormPesquisa::filterByClient);
    connect(ok, &QPushButton::clicked, this, &TFormPesquisa::filterByPeriod);
    connect(all, &QPushButton::clicked, this, &TFormPesquisa::showAll);
    connect(print, &QPushButton::clicked, this, &TFormPesquisa::imprimir);
    connect(leave, &QPushButton::clicked, this, &TFormPesquisa::sair);
    // The second date box is singled out to EnterMovesFocus, and the event filter on m_to turns
    // Enter there into filterByPeriod.
    new EnterMovesFocus(this, [this](QWidget* w, QKeyEvent*) { return w == m_to; });
    m_to->installEventFilter(this);
}

TFormPesquisa::~TFormPesquisa() = default;

void TFormPesquisa::open(Database& db, QWidget* parent)
{
    // The window lives on the stack; execModal returns once it is closed, and the window is then
    // destroyed.
    TFormPesquisa window(db, parent);
    screens::execModal(&window);
}

void TFormPesquisa::showEvent(QShowEvent* event)
{
    // Every showing resets both dates to today and goes back to the open state.
    const QString today = fmt::date(Clock::instance().today());
    m_from->setText(today);
    m_to->setText(today);
    if (!m_table->isActive())
        m_table->open();
    {
        // The blocker keeps the state lambda from filtering, so the call below filters exactly
        // once, even when the combo already shows the open state and no signal would fire.
        const QSignalBlocker block(m_state);
        m_state->setCurrentText(orders::open);
    }
    filterByState(orders::open);
    QDialog::showEvent(event);
}

void TFormPesquisa::changeEvent(QEvent* event)
{
    // The totals are refreshed whenever the window becomes active again, picking up orders changed
    // elsewhere meanwhile. The check on the table skips this before the first showing opens it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_table->isActive())
        recount();
    QDialog::changeEvent(event);
}

void TFormPesquisa::keyPressEvent(QKeyEvent* event)
{
    // Esc steps back a control, as Enter steps forward; the window closes through "&Sair".
    if (event->key() == Qt::Key_Escape) {
        // This replaces QDialog's handling of Esc, which would otherwise reject and close the
        // window.
        focusPreviousChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormPesquisa::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_fromLabel || watched == m_toLabel) {
            (watched == m_fromLabel ? m_from : m_to)->setText(fmt::date(Clock::instance().today()));
            return true;
        }
        if (watched == m_count) {
            recount();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == m_to) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the second date box applies the period and is consumed, so it does not also
        // move focus.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            filterByPeriod();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPesquisa::fillTechnicians()
{
    m_filling = true;
    const QString typed = m_technician->currentText();
    // clear() also wipes the edit text, so the typed name is saved first and restored after the
    // list is filled with no entry selected.
    m_technician->clear();
    m_technician->addItems(roles::staffNames(m_db, roles::technician));
    m_technician->setCurrentIndex(-1);
    m_technician->setEditText(typed);
    m_filling = false;
}

void TFormPesquisa::apply(const Filter& filter)
{
    // m_filter is stored before recount() because recount() builds its SQL from it. The table is
    // opened here because a filter can run before the first showing.
    m_filter = filter;
    if (!m_table->isActive())
        m_table->open();
    m_table->setFilter(filter);
    m_table->first();
    recount();
}

void TFormPesquisa::filterByState(const QString& state)
{
    // Only service orders (OsOc) are included, and Andamento is matched by prefix, not equality.
    apply(Filter::eq(QStringLiteral("OsOc"), orders::kindOrder)
        && Filter::beginsWith(QStringLiteral("Andamento"), state));
}

void TFormPesquisa::filterByTechnician(const QString& name)
{
    apply(Filter::beginsWith(QStringLiteral("Tecnico"), name));
}

void TFormPesquisa::filterByClient(const QString& name)
{
    apply(Filter::beginsWith(QStringLiteral("NomeCliente"), name));
}

bool TFormPesquisa::filterByPeriod()
{
    const fmt::DateResult from = fmt::parseDate(m_from->text());
    const fmt::DateResult to = fmt::parseDate(m_to->text());
    // Both dates are checked before anything changes; on the first bad one its error is shown and
    // the previous filter stays.
    for (const fmt::DateResult* d : { &from, &to })
        if (!d->ok()) {
            Prompt::instance().error(d->error);
            return false;
        }
    Filter filter = Filter::eq(QStringLiteral("OsOc"), orders::kindOrder);
    // The date bounds apply only when both dates are valid, and both bounds are inclusive. With
    // only one date filled, every service order is shown, whatever its date.
    if (from.value.isValid() && to.value.isValid())
        filter
            = filter && Filter::ge(QStringLiteral("Data"), from.value) && Filter::le(QStringLiteral("Data"), to.value);
    apply(filter);
    return true;
}

void TFormPesquisa::showAll() { apply(Filter()); }

void TFormPesquisa::recount()
{
    QVariantList binds;
    QString error;
    // The error text from toSql is not looked at; the binds it fills go with the WHERE clause.
    const QString where = m_filter.toSql(m_table->def(), binds, &error, m_db.dialect());
    const sql::Result r = sql::select(m_db,
        QStringLiteral("SELECT SUM(VrTotal), COUNT(*) FROM %1 WHERE %2").arg(schema::quote(m_table->def().name), where),
        binds);
    // With no matching rows, SUM yields NULL, which reads as 0; a failed query also shows 0 and a
    // count of 0.
    const double total = r.ok() && r.size() > 0 ? r.rows[0].value(0).toDouble() : 0;
    const int count = r.ok() && r.size() > 0 ? r.rows[0].value(1).toInt() : 0;
    m_total->setText(fmt::formatFloat(QStringLiteral("R$ ###,###,##0.00"), total));
    m_count->setText(QStringLiteral("Total de Registro: %1").arg(count));
}

printing::Report TFormPesquisa::report() const
{
    // The positions matter below: 0 and 6 are the dates (Data, DataEntrega), and 1 and 4 are the
    // numbers (Codigo, VrTotal).
    static const QStringList fields = { QStringLiteral("Data"), QStringLiteral("Codigo"), QStringLiteral("NomeCliente"),
        QStringLiteral("Andamento"), QStringLiteral("VrTotal"), QStringLiteral("Equopamento"),
        QStringLiteral("DataEntrega"), QStringLiteral("Tecnico") };
    QVariantList binds;
    QString error;
    const QString where = m_filter.toSql(m_table->def(), binds, &error, m_db.dialect());
    // ORDER BY Chave matches the grid's ByChave index, so the printed list follows the grid's
    // order.
    const sql::Result r = sql::select(m_db,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY Chave")
            .arg(fields.join(QStringLiteral(", ")), schema::quote(m_table->def().name), where),
        binds);
    printing::RowsDataSource rows(fields);
    for (QVariantList row : r.rows) {
        // Dates arrive as stored text; the report shows them as dates.
        for (int i : { 0, 6 })
            row[i]
                = row[i].isNull() ? QVariant() : QVariant(QDate::fromString(row[i].toString().left(10), Qt::ISODate));
        for (int i : { 1, 4 })
            row[i] = row[i].isNull() ? QVariant() : QVariant(row[i].toDouble());
        rows.append(std::move(row));
    }
    // The period boxes are printed as typed, even when the last filter applied was not the period.
    return orderdocs::stateReport(std::move(rows), m_from->text(), m_to->text());
}

void TFormPesquisa::imprimir() { printing::ReportPreview::exec(report(), this); }

void TFormPesquisa::sair()
{
    // The window closes only on Yes; any other answer leaves it open.
    if (Prompt::instance().ask(
            QStringLiteral("Deseja sair da tela de pesquisa?"), QStringLiteral("SAIR"), PromptIcon::Question, false)
        == PromptAnswer::Yes)
        accept();
}
