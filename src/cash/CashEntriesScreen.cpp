/*
 * Runs the receivables screen "Entradas do Caixa": a BillsScreen configured by the receivables
 * profile, plus three extras. It adds an instalment booklet panel that checks and stores a run of
 * instalments, and a loan calculator. It also adds a page of finished, unsettled service orders
 * that can be settled one at a time. The BillsScreen hooks (addSearchButtons, addRecordPanels,
 * addPages) put the extra widgets in place and fill the lookup hashes, keyed by caption, that the
 * handlers later read. Focus events on the booklet widgets are filtered to check the date, hide
 * the panel and hide the instalment caption.
 */
#include "cash/CashEntriesScreen.h"

#include "cash/BillReports.h"
#include "cash/LoanCalculator.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "widgets/Captioned.h"
#include "widgets/Screens.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Gathers every caption, object name, index name, list file name and column list that the shared
// BillsScreen needs to act as the receivables book; the constructor hands it straight to the base
// class.
BillsProfile receivables()
{
    BillsProfile p;
    p.book = bills::Book::Receivables;
    p.caption = QStringLiteral("Entradas do Caixa");
    p.objectName = QStringLiteral("Tfreceber");
    p.dueOrder = QStringLiteral("BydataVenc");
    p.newCaption = QStringLiteral("&Novo");
    p.newHint = QStringLiteral("Clique para inserir nova entrada!");
    p.deleteCaption = QStringLiteral("Apagar");
    p.undoQuestion = QStringLiteral("Deseja desfazer esse pagamento? ");
    p.paidCaption = QStringLiteral("Paga");
    p.reminderTitle = QStringLiteral("Contas à Receber Hoje");
    p.reminderHint = QStringLiteral("Mostrar contas a receber hoje!");
    p.memoField = QStringLiteral("Observacoes");
    p.chequeGroup = QStringLiteral("Pagamento com Cheque");
    p.amountCaption = QStringLiteral("Valor");
    p.codeCaption = QStringLiteral("Código");
    p.locateCodeTitle = QStringLiteral("Localizar Código");
    p.codeNotFound = QStringLiteral("Código não localizado !!!");
    p.locateNameTitle = QStringLiteral("Localizar Entrada");
    p.searchPage = QStringLiteral("Pesquisa Contas à Receber");
    p.openCaption = QStringLiteral("Não Pagas");
    p.settledCaption = QStringLiteral("Pagas");
    p.allCaption = QStringLiteral("Todas Cadastradas");
    // These three values are only file names passed on to BillsScreen; this file never reads or
    // writes them itself.
    p.listSwitch = QStringLiteral("receber_credor.txt");
    p.nameList = QStringLiteral("lista_receber.txt");
    p.referenceList = QStringLiteral("ref_entrada.txt");
    p.referenceAlreadyListed = QStringLiteral("Esse credor já está incluso na lista!");
    // Marks the book as one whose instalments are numbered; BillsScreen decides what that changes.
    p.numbersInstalments = true;
    // Each pair is a table field and the caption offered for searching by it. "Fantasia" is shown
    // to the user as "Referência".
    p.searchColumns = { { QStringLiteral("DataEmissao"), QStringLiteral("Data Emissão") },
        { QStringLiteral("DataVencimento"), QStringLiteral("Data Vencimento") },
        { QStringLiteral("Nome"), QStringLiteral("Nome (Credor)") },
        { QStringLiteral("Fantasia"), QStringLiteral("Referência") },
        { QStringLiteral("DataPagamento"), QStringLiteral("Data Recebimento") },
        { QStringLiteral("Valordocumento"), QStringLiteral("Valor") } };
    // Both "Nome" and "Fantasia" carry the caption "Nome" in the side list; the third column is
    // the amount.
    p.sideColumns
        = { { QStringLiteral("Nome"), QStringLiteral("Nome") }, { QStringLiteral("Fantasia"), QStringLiteral("Nome") },
              { QStringLiteral("Valordocumento"), QStringLiteral("Valor") } };
    return p;
}

} // namespace

Tfreceber::Tfreceber(Database& db, QWidget* parent)
    : BillsScreen(db, receivables(), parent)
{
    // The orders table is created before build() because addPages builds its grid model on
    // *m_orders. If build() ran first, that dereference would hit a null pointer.
    m_orders = new Table(db, QStringLiteral("TOrdemServico"), this);
    m_orders->setIndexName(QStringLiteral("ByChave"));
    // Only orders that are FINALIZADO, of kind PV and with no DtOs settle date are listed.
    // quitarOS writes DtOs, so a settled order falls out of this filter once the table is
    // refreshed.
    m_orders->setFilter(Filter::isNull(QStringLiteral("DtOs"))
        && Filter::eq(QStringLiteral("Andamento"), QStringLiteral("FINALIZADO"))
        && Filter::eq(QStringLiteral("OsOc"), QStringLiteral("PV")));
    build();
    m_orders->open();
    // Keeps the summary labels under the grid in step with the current order; the explicit
    // showOrder() call right after fills them for the first record.
    connect(m_orders, &Table::recordChanged, this, &Tfreceber::showOrder);
    showOrder();
}

// Builds the screen on the stack and runs it modally; the result of screens::execModal is returned
// unchanged, and the screen is destroyed when the call returns.
int Tfreceber::open(Database& db, QWidget* parent)
{
    Tfreceber screen(db, parent);
    return screens::execModal(&screen);
}

// Puts the "Gerar Carnê" button into the base class's search grid at the current cell and advances
// the shared cursor. The grid is four columns wide: at column 3 the button lands in column 3, the
// column then becomes 0 and the row goes up by one.
void Tfreceber::addSearchButtons(QGridLayout* grid, int& row, int& column)
{
    auto* booklet = new QPushButton(QStringLiteral("Gerar Carnê"), grid->parentWidget());
    booklet->setAutoDefault(false);
    // Previews the booklet report of the current bills table, not the data typed into the booklet
    // panel.
    connect(booklet, &QPushButton::clicked, this, [this] { preview(bookletReport()); });
    grid->addWidget(booklet, row, column);
    if (++column == 4) {
        column = 0;
        ++row;
    }
}

// Adds the "Gerar Parcelas" and calculator buttons, then the booklet panel and the calculator
// group, both hidden at first. Every input is stored in a hash under its caption, and the handlers
// look inputs up by that same string, so a caption change must be made in both places.
void Tfreceber::addRecordPanels(QVBoxLayout* side)
{
    QWidget* page = recordPage();
    auto* buttons = new QHBoxLayout;
    auto* generate = new QPushButton(QStringLiteral("Gerar Parcelas"), page);
    generate->setToolTip(QStringLiteral("Gerar Contas Parceladas"));
    generate->setAutoDefault(false);
    connect(generate, &QPushButton::clicked, this, &Tfreceber::gerarParcelas);
    m_calculatorButton = new QPushButton(QStringLiteral("Calculadora de Juros"), page);
    m_calculatorButton->setFlat(true);
    m_calculatorButton->setAutoDefault(false);
    buttons->addWidget(generate);
    buttons->addWidget(m_calculatorButton);
    side->addLayout(buttons);

    // The booklet panel.
    auto* panel = new QGroupBox(QStringLiteral("Gerar Parcelas - Carnê"), page);
    panel->setObjectName(QStringLiteral("bookletPanel"));
    m_bookletPanel = panel;
    auto* grid = new QGridLayout(panel);
    // Each line edit gets the caption as its object name and as its hash key, so bookletBox(name)
    // and the handlers find it by that text.
    auto line = [this, panel](const QString& name) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(name);
        m_bookletBoxes.insert(name, e);
        return e;
    };
    QLineEdit* base = line(QStringLiteral("Data Emissão"));
    // With the mask, displayText() of an empty box reads "__/__/____", which is what the date
    // check in eventFilter and the form in gerarParcelaAgora receive.
    base->setInputMask(QStringLiteral("99/99/9999;_"));
    QLineEdit* document = line(QStringLiteral("Nº Documento"));
    // Allows at most nine digits, none required, so an empty document number passes the widget and
    // is left to checkBooklet.
    document->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), document));
    auto* client = new QComboBox(panel);
    client->setObjectName(QStringLiteral("Cliente (Credor)"));
    client->setEditable(true);
    client->setInsertPolicy(QComboBox::NoInsert);
    m_bookletBoxes.insert(QStringLiteral("Cliente (Credor)"), client);
    QLineEdit* reference = line(QStringLiteral("Referência"));
    reference->setMaxLength(30);
    keepUpperCase(reference);
    keepUpperCase(client->lineEdit());
    auto* notes = new QPlainTextEdit(panel);
    notes->setObjectName(QStringLiteral("Observações"));
    notes->setMaximumHeight(50);
    m_bookletBoxes.insert(QStringLiteral("Observações"), notes);
    QLineEdit* count = line(QStringLiteral("Nº Parcelas"));
    count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), count));
    count->setMaxLength(3);
    count->setText(QStringLiteral("1"));
    QLineEdit* amount = line(QStringLiteral("Valor Parcela R$"));
    // Only digits and commas are accepted; a dot cannot be typed, so the amount uses the comma as
    // its decimal mark, as in the "0,00" default.
    amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), amount));
    amount->setText(QStringLiteral("0,00"));
    auto* choice = new QGroupBox(QStringLiteral("Com Entrada "), panel);
    auto* choiceLayout = new QHBoxLayout(choice);
    // Button ids double as the stored choice: 0 for "Sim" (with down payment) and 1 for "Não".
    // m_firstInstalment starts at 0, so a form sent with neither radio clicked counts as "with
    // down payment".
    m_downPayment = new QButtonGroup(choice);
    m_yes = new QRadioButton(QStringLiteral("Sim"), choice);
    m_no = new QRadioButton(QStringLiteral("Não"), choice);
    m_downPayment->addButton(m_yes, 0);
    m_downPayment->addButton(m_no, 1);
    choiceLayout->addWidget(m_yes);
    choiceLayout->addWidget(m_no);
    m_bookletCaption = new QLabel(panel);
    m_bookletCaption->setObjectName(QStringLiteral("bookletCaption"));
    m_bookletCaption->hide();
    connect(m_downPayment, &QButtonGroup::idClicked, this, [this](int id) {
        m_firstInstalment = id;
        updateBookletCaption();
    });
    // Changing the instalment count only refreshes the caption once a radio has shown it; the
    // caption never appears from typing alone.
    connect(count, &QLineEdit::textChanged, this, [this] {
        if (m_bookletCaption->isVisible())
            updateBookletCaption();
    });
    auto* close = new QPushButton(QStringLiteral("X"), panel);
    close->setToolTip(QStringLiteral("Fechar"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, panel, &QWidget::hide);
    auto* now = new QPushButton(QStringLiteral("Gerar Parcela Agora"), panel);
    now->setAutoDefault(false);
    connect(now, &QPushButton::clicked, this, &Tfreceber::gerarParcelaAgora);
    grid->addWidget(captioned(QStringLiteral("Data Emissão"), base, panel), 0, 0);
    grid->addWidget(captioned(QStringLiteral("Nº Documento"), document, panel), 0, 1);
    grid->addWidget(close, 0, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(captioned(QStringLiteral("Cliente (Credor)"), client, panel), 1, 0, 1, 3);
    grid->addWidget(captioned(QStringLiteral("Referência"), reference, panel), 2, 0, 1, 3);
    grid->addWidget(captioned(QStringLiteral("Observações"), notes, panel), 3, 0, 1, 3);
    grid->addWidget(choice, 4, 0);
    grid->addWidget(captioned(QStringLiteral("Nº Parcelas"), count, panel), 4, 1);
    grid->addWidget(captioned(QStringLiteral("Valor Parcela R$"), amount, panel), 4, 2);
    grid->addWidget(m_bookletCaption, 5, 0, 1, 2);
    grid->addWidget(now, 5, 2);
    panel->hide();
    side->addWidget(panel);
    // These three widgets sit inside the panel, so their FocusIn never hides it. Their FocusOut
    // drives the date check and the caption hiding in eventFilter.
    base->installEventFilter(this);
    m_yes->installEventFilter(this);
    m_no->installEventFilter(this);

    // The loan calculator.
    auto* calc = new QGroupBox(QStringLiteral("Calculadora"), page);
    calc->setObjectName(QStringLiteral("calculator"));
    m_calculator = calc;
    auto* calcLayout = new QGridLayout(calc);
    int column = 0;
    // The four calculator boxes are laid out in one row in this order. Their captions are also
    // their hash keys, used by calcular to read the inputs and to write the result.
    for (const char* name : { "Nº Meses", "Taxa de Juros", "Valor Emprestimo", "Vr. Prestação" }) {
        auto* e = new QLineEdit(calc);
        e->setObjectName(QString::fromUtf8(name));
        e->setAlignment(Qt::AlignRight);
        m_calculatorBoxes.insert(QString::fromUtf8(name), e);
        calcLayout->addWidget(captioned(QString::fromUtf8(name), e, calc), 0, column++);
    }
    // The instalment box only shows what calcular computes.
    static_cast<QLineEdit*>(m_calculatorBoxes[QStringLiteral("Vr. Prestação")])->setReadOnly(true);
    auto* compute = new QPushButton(QStringLiteral("Calcular"), calc);
    compute->setAutoDefault(false);
    connect(compute, &QPushButton::clicked, this, &Tfreceber::calcular);
    auto* leave = new QPushButton(QStringLiteral("Sair da Calculadora!"), calc);
    leave->setAutoDefault(false);
    calcLayout->addWidget(compute, 1, 2);
    calcLayout->addWidget(leave, 1, 3);
    calc->hide();
    side->addWidget(calc);
    // The calculator button and the calculator group replace each other: opening hides the button,
    // and "Sair da Calculadora!" brings it back.
    connect(m_calculatorButton, &QPushButton::clicked, this, [this] {
        m_calculatorButton->hide();
        m_calculator->show();
    });
    connect(leave, &QPushButton::clicked, this, [this] {
        m_calculator->hide();
        m_calculatorButton->show();
    });
}

// Adds the orders tab: a read-only grid over m_orders and a summary strip with the settle button.
void Tfreceber::addPages()
{
    auto* page = new QWidget;
    m_ordersPage = page;
    m_ordersGrid = new QTableView(page);
    m_ordersGrid->setObjectName(QStringLiteral("ordersGrid"));
    // Each column is given as field, caption, display format and width; the last element is left
    // empty for every column.
    auto* model = new TableModel(*m_orders,
        { { QStringLiteral("Data"), QStringLiteral("Data"), {}, 80, {} },
            { QStringLiteral("Codigo"), QStringLiteral("Nº OS"), QStringLiteral("000000"), 60, {} },
            { QStringLiteral("CodVendedor"), QStringLiteral("CodVendedor"), QStringLiteral("00000"), 95, {} },
            { QStringLiteral("CodCliente"), QStringLiteral("CodCliente"), QStringLiteral("0000"), 85, {} },
            { QStringLiteral("NomeCliente"), QStringLiteral("NomeCliente"), {}, 220, {} },
            { QStringLiteral("ForPagamento"), QStringLiteral("Forma Pagamento"), {}, 130, {} },
            { QStringLiteral("Desconto"), QStringLiteral("Desconto"), QStringLiteral("######0.00"), 70, {} },
            { QStringLiteral("VrTotal"), QStringLiteral("VrTotal"), QStringLiteral("###,##0.00"), 80, {} } },
        this);
    model->attach(m_ordersGrid);
    m_ordersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ordersGrid->horizontalHeader()->setStretchLastSection(true);
    auto* group = new QGroupBox(QStringLiteral("Ordem Serviço Selecionada: "), page);
    auto* groupLayout = new QHBoxLayout(group);
    // The label captions, including their trailing ": ", are the keys of m_orderLabels, so
    // showOrder and orderSummary must use exactly these strings.
    for (const char* caption : { "OS Nº", "Nome Cliente: ", "Valor Total a Receber: " }) {
        groupLayout->addWidget(new QLabel(QString::fromUtf8(caption), group));
        auto* value = new QLabel(group);
        value->setStyleSheet(QStringLiteral("font-weight: bold;"));
        m_orderLabels.insert(QString::fromUtf8(caption), value);
        groupLayout->addWidget(value);
        groupLayout->addSpacing(16);
    }
    groupLayout->addStretch();
    auto* settle = new QPushButton(QStringLiteral("Quitar OS"), group);
    settle->setAutoDefault(false);
    connect(settle, &QPushButton::clicked, this, &Tfreceber::quitarOS);
    groupLayout->addWidget(settle);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_ordersGrid, 1);
    layout->addWidget(group);
    pages()->addTab(page, QStringLiteral("Ordem de Serviços a Receber"));
}

// --- Booklet ----------------------------------------------------------------------------------

void Tfreceber::gerarParcelas()
{
    // Opening the panel always resets the issue date to today.
    static_cast<QLineEdit*>(m_bookletBoxes[QStringLiteral("Data Emissão")])
        ->setText(fmt::date(Clock::instance().today()));
    auto* client = static_cast<QComboBox*>(m_bookletBoxes[QStringLiteral("Cliente (Credor)")]);
    // The client list is reloaded from tbcliente on each opening. Index -1 and the saved text keep
    // whatever was typed before, instead of letting the reload select the first name.
    const QString typed = client->currentText();
    client->clear();
    const sql::Result r = sql::select(m_db, QStringLiteral("SELECT nome FROM tbcliente ORDER BY nome"));
    for (const QVariantList& row : r.rows)
        client->addItem(row.value(0).toString());
    client->setCurrentIndex(-1);
    client->setEditText(typed);
    m_bookletPanel->show();
    m_bookletBoxes[QStringLiteral("Nº Documento")]->setFocus(Qt::OtherFocusReason);
}

// Example: with "Sim" chosen and "3" in Nº Parcelas the caption reads "Entrada + 3 Parcela(s)";
// with "Não" it reads "Sem Entrada + 3 Parcela(s)". The count is shown as typed and is not checked
// here.
void Tfreceber::updateBookletCaption()
{
    const QString n = static_cast<QLineEdit*>(m_bookletBoxes[QStringLiteral("Nº Parcelas")])->text();
    m_bookletCaption->setText(m_firstInstalment == 0
            ? QStringLiteral("Entrada + ") + n + QStringLiteral(" Parcela(s)")
            : QStringLiteral("Sem Entrada + ") + n + QStringLiteral(" Parcela(s)"));
    m_bookletCaption->show();
}

void Tfreceber::gerarParcelaAgora()
{
    // Switches the bills list to every bill before storing. If the check or the store fails, the
    // list stays on "All".
    applyListFilter(bills::ListFilter::All);
    // Reads a booklet input by its kind. Line edits give displayText(), so the masked date keeps
    // its "_" placeholders. Combos give the typed text, and any other widget is taken to be the
    // notes box.
    auto text = [this](const char* name) {
        QWidget* w = m_bookletBoxes.value(QString::fromUtf8(name));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->displayText();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        return static_cast<QPlainTextEdit*>(w)->toPlainText();
    };
    bills::BookletForm form;
    form.baseDate = text("Data Emissão");
    form.document = text("Nº Documento");
    // Name and reference are upper-cased here as well; keepUpperCase on the boxes does not
    // guarantee what a pasted or older value holds.
    form.name = text("Cliente (Credor)").toUpper();
    form.reference = text("Referência").toUpper();
    form.notes = text("Observações");
    form.firstInstalment = m_firstInstalment;
    form.instalments = text("Nº Parcelas");
    form.amount = text("Valor Parcela R$");
    // All checking of the typed form, against today's date, is left to bills::checkBooklet. On
    // refusal its message is shown and nothing is stored.
    const bills::BookletCheck check = bills::checkBooklet(form, Clock::instance().today());
    if (!check.ok()) {
        Prompt::instance().show(check.refusal);
        return;
    }
    QString error;
    // storeBooklet writes the instalments into the receivables book. On failure the message tells
    // the user that no instalment was saved, followed by the error it returned.
    if (!bills::storeBooklet(m_db, profile().book, check.booklet, &error)) {
        Prompt::instance().error(
            QStringLiteral("As parcelas não foram geradas; nenhuma parcela foi gravada.\n") + error);
        return;
    }
    Prompt::instance().show(QStringLiteral("Parcelas Geradas Com Sucesso!"));
    // After a successful store the reminder is refreshed, the list goes back to unpaid bills where
    // the new instalments appear, and the panel is closed.
    refreshReminder();
    applyListFilter(bills::ListFilter::Open);
    m_bookletPanel->hide();
}

// --- Calculator -------------------------------------------------------------------------------

void Tfreceber::calcular()
{
    // Reads the three input boxes as plain text; number parsing and checking are left to
    // loan::calculate.
    auto text = [this](const char* name) {
        return static_cast<QLineEdit*>(m_calculatorBoxes.value(QString::fromUtf8(name)))->text();
    };
    QString error;
    const QString result = loan::calculate(text("Nº Meses"), text("Taxa de Juros"), text("Valor Emprestimo"), &error);
    // The result is written even when empty, so a failed calculation clears the previous
    // instalment instead of leaving a stale one.
    static_cast<QLineEdit*>(m_calculatorBoxes[QStringLiteral("Vr. Prestação")])->setText(result);
    if (!error.isEmpty())
        Prompt::instance().error(error);
}

// --- Service orders ---------------------------------------------------------------------------

void Tfreceber::showOrder()
{
    // With the table closed or no order left, all three labels are blanked rather than showing the
    // previous order.
    const bool any = m_orders->isActive() && !m_orders->isEmpty();
    m_orderLabels[QStringLiteral("OS Nº")]->setText(
        any ? fmt::formatFloat(QStringLiteral("000000"), m_orders->number(QStringLiteral("Codigo"))) : QString());
    m_orderLabels[QStringLiteral("Nome Cliente: ")]->setText(
        any ? m_orders->text(QStringLiteral("NomeCliente")) : QString());
    // A null VrTotal leaves the total blank instead of formatting it as 0,00.
    m_orderLabels[QStringLiteral("Valor Total a Receber: ")]->setText(
        any && !m_orders->value(QStringLiteral("VrTotal")).isNull()
            ? fmt::formatFloat(QStringLiteral("###,##0.00"), m_orders->number(QStringLiteral("VrTotal")))
            : QString());
}

// Settles the selected service order by writing today's date into DtOs, after a confirmation that
// defaults to "no".
void Tfreceber::quitarOS()
{
    Table& t = *m_orders;
    // An order with no total cannot be settled, the same case in which showOrder leaves the total
    // blank.
    if (t.isEmpty() || t.value(QStringLiteral("VrTotal")).isNull()) {
        Prompt::instance().show(QStringLiteral("Não existe valor a ser quitado!"));
        return;
    }
    if (Prompt::instance().ask(QStringLiteral("Confirme o recebimento desda conta!"), QStringLiteral("Confirmar"),
            PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    // If the date cannot be set or the post fails, the edit is cancelled so the table does not
    // stay in edit state; no message is shown in that case.
    if (!t.setValue(QStringLiteral("DtOs"), Clock::instance().today()) || !t.post()) {
        t.cancel();
        return;
    }
    // The refresh applies the filter again, so the settled order leaves the grid and the labels
    // move on to the next current record.
    t.refresh();
    showOrder();
    Prompt::instance().show(QStringLiteral("Pagamento Contabilizado verique seu fluxo de caixa!"));
}

// --- Reports and keys -------------------------------------------------------------------------

printing::Report Tfreceber::listReport() const { return bills::receivablesList(table()); }

// Uses the current bills table; the booklet search button previews this report.
printing::Report Tfreceber::bookletReport() const { return bills::booklet(table()); }

// Handles focus events for the watched widgets, then always passes the event on to
// BillsScreen::eventFilter, which also gets to see it.
bool Tfreceber::eventFilter(QObject* watched, QEvent* event)
{
    // Going on to any control outside the booklet panel puts the panel away.
    if (event->type() == QEvent::FocusIn && m_bookletPanel->isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that only returns because the window was activated or a popup closed is not a move
        // by the user, so the panel stays open.
        if (widget && widget->window() == this && !m_bookletPanel->isAncestorOf(widget)
            && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_bookletPanel->hide();
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool leftTheWindow = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        // An invalid issue date only produces a warning when the box loses focus inside the
        // window; focus is not kept in the box, and checkBooklet checks the date again when
        // storing.
        if (watched == m_bookletBoxes.value(QStringLiteral("Data Emissão")) && !leftTheWindow
            && m_bookletPanel->isVisible() && !fmt::parseDate(static_cast<QLineEdit*>(watched)->displayText()).ok())
            Prompt::instance().show(QStringLiteral("Data Inválida!"));
        // The caption stays while focus moves between the two radios, and is hidden once focus
        // leaves both of them.
        if ((watched == m_yes || watched == m_no) && QApplication::focusWidget() != m_yes
            && QApplication::focusWidget() != m_no)
            m_bookletCaption->hide();
    }
    return BillsScreen::eventFilter(watched, event);
}

bool Tfreceber::screenKey(QKeyEvent* event)
{
    // F1 starts the code search only when the orders grid has focus. Returning true marks the key
    // as handled; every other key returns false so the base class can handle it.
    if (event->key() == Qt::Key_F1 && QApplication::focusWidget() == m_ordersGrid) {
        searchByCode();
        return true;
    }
    return false;
}
