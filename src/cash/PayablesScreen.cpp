/*
 * Tfpagar is the payables version of BillsScreen. payablesProfile supplies the captions, list
 * files, due-date index and columns the shared screen works from. The overridden hooks add the
 * overdue, current-month and range buttons, the thermal-printer button with the sort choice, and a
 * calendar panel beside the record. The page hooks pick the list filter or search as the user
 * moves between the search and record pages. Thermal printing turns every row of the table into a
 * CouponBill, and couponprinter::print sends the bytes that couponReport builds from them.
 */
#include "cash/PayablesScreen.h"

#include "cash/BillReports.h"
#include "cash/PayablesCoupon.h"
#include "data/Table.h"
#include "devices/CouponPrinter.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "widgets/Screens.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// listSwitch and nameList both name lista_saida.txt. dueOrder "Bydataven" is also the index the
// sort radio restores when "Vencimento" is checked again.
BillsProfile payablesProfile()
{
    BillsProfile p;
    p.book = bills::Book::Payables;
    p.caption = QStringLiteral("Saídas do Caixa");
    p.objectName = QStringLiteral("Tfpagar");
    p.dueOrder = QStringLiteral("Bydataven");
    p.newCaption = QStringLiteral("&Nova Saída");
    p.newHint = QStringLiteral("Clique para adcionar ");
    p.deleteCaption = QStringLiteral("&Deletar");
    p.undoQuestion = QStringLiteral("Deseja Colocar essa conta como Não Paga? ");
    p.paidCaption = QStringLiteral("Paga em");
    p.paidShowsDate = true;
    p.reminderTitle = QStringLiteral("Contas à vencer Hoje");
    p.reminderHint = QStringLiteral("Mostrar Lembrete de Contas!");
    p.memoField = QStringLiteral("Intrucao");
    p.chequeGroup = QStringLiteral("Dados do Cheque / Observações / Dados Comprovante Pagamento: ");
    p.amountCaption = QStringLiteral("Valor");
    p.codeCaption = QStringLiteral("Documento");
    p.locateCodeTitle = QStringLiteral("Localizar Documento");
    p.codeNotFound = QStringLiteral("Documento não localizado !!!");
    p.locateNameTitle = QStringLiteral("Localizar Saída");
    p.searchPage = QStringLiteral("Pesquisa");
    p.openCaption = QStringLiteral("Todas Não Pagas");
    p.settledCaption = QStringLiteral("Todas Pagas");
    p.allCaption = QStringLiteral("Todas cadastrada");
    p.rangeCaption = QStringLiteral("Todas");
    p.listSwitch = QStringLiteral("lista_saida.txt");
    p.nameList = QStringLiteral("lista_saida.txt");
    p.referenceList = QStringLiteral("lista_credor.txt");
    p.nameListSaved = true;
    p.nameAlreadyListed = QStringLiteral("Saída já está incluso na lista!");
    p.referenceAlreadyListed = QStringLiteral("Credor já está incluso na lista!");
    // Each pair gives a field name and the heading it shows under in the search grid.
    p.searchColumns = { { QStringLiteral("DataEmissao"), QStringLiteral("Data Emissão") },
        { QStringLiteral("DataVencimento"), QStringLiteral("Data Vencimento") },
        { QStringLiteral("Fantasia"), QStringLiteral("Saída Nome") },
        { QStringLiteral("Nome"), QStringLiteral("Credor") },
        { QStringLiteral("DataPagamento"), QStringLiteral("Data Pagamento") },
        { QStringLiteral("Valordocumento"), QStringLiteral("Valor") } };
    // The side columns show the creditor, the reference and the amount of the current bill.
    p.sideColumns = { { QStringLiteral("Nome"), QStringLiteral("Nome(Credor)") },
        { QStringLiteral("Fantasia"), QStringLiteral("Referente") },
        { QStringLiteral("Valordocumento"), QStringLiteral("Valor") } };
    return p;
}

} // namespace

// build() has to run before the last line, because m_couponButton is dereferenced there and is
// created in addSearchButtons. If the port is set only after the screen has opened, the button
// stays hidden until the next opening.
Tfpagar::Tfpagar(Database& db, QWidget* parent)
    : BillsScreen(db, payablesProfile(), parent)
{
    build();
    // The lists follow the view into browse, edit and insert, as files may change meanwhile.
    connect(&table(), &Table::stateChanged, this, [this] { loadLists(); });
    // The printer's button shows only when a port is set when the screen opens.
    m_couponButton->setVisible(!couponprinter::read(db).porta.isEmpty());
}

// The screen lives on the stack for as long as the modal run lasts. The return value is whatever
// execModal returns.
int Tfpagar::open(Database& db, QWidget* parent)
{
    Tfpagar screen(db, parent);
    return screens::execModal(&screen);
}

void Tfpagar::addFilterButtons(QGridLayout* filterBox)
{
    QWidget* parent = filterBox->parentWidget();
    // The object name follows the column: 0 gives listOverdue, 1 gives listCurrentMonth and any
    // other gives listRange. Every button goes into row 2 of the filter grid.
    // setAutoDefault(false) keeps a focused button from becoming the dialog's default one, so
    // Enter in a field does not press it.
    auto add = [this, parent, filterBox](const QString& caption, int column, auto run) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(column == 0 ? QStringLiteral("listOverdue")
                : column == 1        ? QStringLiteral("listCurrentMonth")
                                     : QStringLiteral("listRange"));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        filterBox->addWidget(b, 2, column);
    };
    add(QStringLiteral("Vencidas"), 0, [this] { applyListFilter(bills::ListFilter::Overdue); });
    add(QStringLiteral("Mês Atual"), 1, [this] { mesAtual(); });
    add(QStringLiteral("O&k"), 2, [this] { applyListFilter(bills::ListFilter::Range); });
}

// The coupon button goes at the row and column the caller passes. The sort group spans four
// columns on the next row. row then moves on by two and column returns to 0, and since both are
// references, the caller places its next widgets below these.
void Tfpagar::addSearchButtons(QGridLayout* grid, int& row, int& column)
{
    QWidget* parent = grid->parentWidget();
    m_couponButton = new QPushButton(QStringLiteral("Imprimir Termica"), parent);
    m_couponButton->setToolTip(
        QStringLiteral("Imprimir relatorio em sua impressora Termica (Impressora Não Fiscal) !"));
    m_couponButton->setAutoDefault(false);
    connect(m_couponButton, &QPushButton::clicked, this, &Tfpagar::imprimirTermica);
    grid->addWidget(m_couponButton, row, column);
    auto* sort = new QGroupBox(QStringLiteral("Ordenar: "), parent);
    auto* sortLayout = new QHBoxLayout(sort);
    m_byDue = new QRadioButton(QStringLiteral("Vencimento"), sort);
    m_byName = new QRadioButton(QStringLiteral("Saída Nome"), sort);
    m_byDue->setChecked(true);
    sortLayout->addWidget(m_byDue);
    sortLayout->addWidget(m_byName);
    // Only m_byDue is connected. The two radios share a group box and so exclude each other:
    // checking "Saída Nome" unchecks "Vencimento", which emits toggled(false) and selects the
    // byfantasia index.
    connect(m_byDue, &QRadioButton::toggled, this,
        [this](bool on) { table().setIndexName(on ? profile().dueOrder : QStringLiteral("byfantasia")); });
    grid->addWidget(sort, row + 1, 0, 1, 4);
    row += 2;
    column = 0;
}

// The calendar's parent is the box that holds the X button. toggleCalendar and both page hooks
// show or hide the whole panel through m_calendar->parentWidget(), so the calendar must stay a
// direct child of that box. The panel starts hidden.
void Tfpagar::addRecordPanels(QVBoxLayout* side)
{
    QWidget* page = recordPage();
    m_calendarButton = new QPushButton(QStringLiteral("Calendário"), page);
    m_calendarButton->setToolTip(QStringLiteral("Calendário Ativar!"));
    m_calendarButton->setAutoDefault(false);
    connect(m_calendarButton, &QPushButton::clicked, this, &Tfpagar::toggleCalendar);
    side->addWidget(m_calendarButton, 0, Qt::AlignLeft);
    auto* box = new QWidget(page);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* close = new QPushButton(QStringLiteral("X"), box);
    close->setToolTip(QStringLiteral("Fechar Calendário!"));
    close->setAutoDefault(false);
    m_calendar = new QCalendarWidget(box);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    // Month and day names in Portuguese whatever language the computer's session is in.
    m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    layout->addWidget(close, 0, Qt::AlignRight);
    layout->addWidget(m_calendar);
    side->addWidget(box);
    box->hide();
    connect(close, &QPushButton::clicked, box, &QWidget::hide);
}

// Each opening moves the selection back to today from Clock, so a date picked earlier does not
// carry over. Only the tooltip changes with the state, not the caption.
void Tfpagar::toggleCalendar()
{
    auto* box = m_calendar->parentWidget();
    if (box->isHidden()) {
        m_calendar->setSelectedDate(Clock::instance().today());
        box->show();
        m_calendarButton->setToolTip(QStringLiteral("Desativar Calendário"));
    } else {
        box->hide();
        m_calendarButton->setToolTip(QStringLiteral("Ativar Calendário"));
    }
}

// On any day in March, for example, the boxes get the first and last day of March. The list filter
// applied is Open, not Range.
void Tfpagar::mesAtual()
{
    const QDate today = Clock::instance().today();
    fromBox()->setText(fmt::date(bills::firstOfMonth(today)));
    toBox()->setText(fmt::date(bills::lastOfMonth(today)));
    applyListFilter(bills::ListFilter::Open);
}

void Tfpagar::afterTotal(double sum)
{
    // The reminder stays out of the way on a day with nothing due.
    showReminder(bills::totalCaption(sum) != QLatin1String("Total: 0,00"));
}

// When the magnifier opened the screen, every record is searched and the calendar and focus keys
// are left as they were. Otherwise the calendar closes, the focus keys are switched off and only
// the open bills are searched.
void Tfpagar::searchPageEntered()
{
    if (openedByMagnifier()) {
        applySearch(bills::SearchButton::All);
        return;
    }
    m_calendar->parentWidget()->hide();
    setFocusKeys(false);
    applySearch(bills::SearchButton::Open);
}

// Coming back to the record page closes the calendar, switches the focus keys on and lists all
// bills.
void Tfpagar::recordPageEntered()
{
    m_calendar->parentWidget()->hide();
    setFocusKeys(true);
    applyListFilter(bills::ListFilter::All);
}

// The field positions are looked up once by name and reused for every row. QList::value returns an
// empty QVariant for a position outside a row, so such a field comes out as a null date, an empty
// name or 0.
QByteArray Tfpagar::couponBytes(coupon::CodePage page) const
{
    const Table& t = table();
    const int paid = t.def().fieldIndex(QStringLiteral("DataPagamento"));
    const int name = t.def().fieldIndex(QStringLiteral("Fantasia"));
    const int amount = t.def().fieldIndex(QStringLiteral("Valordocumento"));
    QList<payables::CouponBill> rows;
    for (const QVariantList& r : t.readRows(0, t.recordCount()))
        rows.append({ r.value(paid).toDate(), r.value(name).toString(), r.value(amount).toDouble() });
    // The period printed is the date typed in each search box, put through fmt::date again. The
    // time printed is Clock's current moment.
    return payables::couponReport(couponprinter::companyHeader(m_db), rows, fmt::date(typedDate(searchFrom())),
        fmt::date(typedDate(searchTo())), Clock::instance().now(), page);
}

// A record being inserted or edited is saved first, and if gravar() fails nothing is printed. The
// byte builder runs with the selected printer's code page. The success text is the same for every
// model.
void Tfpagar::imprimirTermica()
{
    if (table().state() != Table::State::Browse && !gravar())
        return;
    couponprinter::print(
        m_db, this, [this](const coupon::Printer& printer) { return couponBytes(printer.page); },
        [](coupon::Model) { return QStringLiteral("Impressão Enviada com Sucesso!!!"); });
}

// The list report is built from the table's current rows by bills::payablesList.
printing::Report Tfpagar::listReport() const { return bills::payablesList(table()); }

// The modifiers are tested with a mask, so Shift+F1 with other keys held down also prints.
// Returning true marks the key as handled, and any other key is left to the caller.
bool Tfpagar::screenKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && (event->modifiers() & Qt::ShiftModifier)) {
        imprimirTermica();
        return true;
    }
    return false;
}
