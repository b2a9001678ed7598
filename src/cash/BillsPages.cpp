// The bills screen's two pages, built and bound: the record with its reminder and panels, and the
// search with its filters.
#include "cash/BillsScreen.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/EntryLists.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/PopupComboBox.h"
#include "widgets/RecordBar.h"
#include "widgets/TableModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The record's date boxes get this mask through their FieldLink in bindFields; it is never set on
// a QLineEdit in this file.
const QString dateMask = QStringLiteral("!99/99/0000;1;_");
// The list and search filter boxes set this mask directly on QLineEdit. Every position is a 9,
// which Qt reads as an optional digit, so any of these boxes may be left empty. The header's
// dueBetween adds no condition unless both dates are given.
const QString filterDateMask = QStringLiteral("99/99/9999;_");

// Gives a caption the look of a link: a pointing-hand cursor and a blue underline. The label
// reacts to nothing by itself. Clicks reach the screen only because the callers install the screen
// as an event filter on each label made here. A tooltip is set only when a hint is given.
QLabel* linkLabel(const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* label = new QLabel(text, parent);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    if (!hint.isEmpty())
        label->setToolTip(hint);
    return label;
}

} // namespace

// Creates every box of a bill and registers it in m_boxes under its field name, which is also its
// object name. bindFields finds the boxes there, so it can only bind them after this has run. The
// page is kept in m_recordPage.
QWidget* BillsScreen::buildRecordPage()
{
    auto* page = new QWidget;
    m_recordPage = page;
    // The bar edits and moves through the same *m_table that the side list (m_listModel) shows.
    // Its Print button is hidden, and deleting is allowed on this page.
    m_bar = new RecordBar(*m_table, page);
    m_bar->setCaption(RecordBar::Insert, m_profile.newCaption);
    m_bar->button(RecordBar::Insert)->setToolTip(m_profile.newHint);
    m_bar->setCaption(RecordBar::Post, QStringLiteral("&Gravar"));
    m_bar->setCaption(RecordBar::Cancel, QStringLiteral("&Cancelar"));
    m_bar->setCaption(RecordBar::Remove, m_profile.deleteCaption);
    m_bar->button(RecordBar::First)->setToolTip(QStringLiteral("Primeiro Registro"));
    m_bar->button(RecordBar::Prior)->setToolTip(QStringLiteral("Registro Anterior (PgUp)"));
    m_bar->button(RecordBar::Next)->setToolTip(QStringLiteral("Próximo Registro (PgDn)"));
    m_bar->button(RecordBar::Last)->setToolTip(QStringLiteral("Último Registro"));
    m_bar->button(RecordBar::Print)->hide();
    m_bar->setMayDelete(true);

    auto* magnifier = new QPushButton(QStringLiteral("Pesquisar"), page);
    magnifier->setToolTip(QStringLiteral("Pesquisar Contas!"));
    magnifier->setAutoDefault(false);
    // m_buttons is keyed by caption. Here the key is "Pesquisar"; the list filters and the
    // reminder's close button use their own captions.
    m_buttons.insert(QStringLiteral("Pesquisar"), magnifier);
    // m_byMagnifier is true only while setCurrentIndex runs. Any handler connected directly to the
    // page change sees the flag, so it can tell this switch apart from a click on the tab.
    connect(magnifier, &QPushButton::clicked, this, [this] {
        m_byMagnifier = true;
        m_pages->setCurrentIndex(1);
        m_byMagnifier = false;
    });

    m_locate = new QLineEdit(page);
    m_locate->setObjectName(QStringLiteral("Localizar"));
    // textEdited fires only on the user's typing, not on setText, so clearing or filling Localizar
    // from code does not start a search.
    connect(m_locate, &QLineEdit::textEdited, this, &BillsScreen::locate);
    auto* top = new QHBoxLayout;
    top->addWidget(m_bar);
    top->addWidget(magnifier);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Localizar"), page));
    top->addWidget(m_locate);

    // Creates a plain line box named after its field and registers it in m_boxes. Its place in the
    // layout comes later.
    auto line = [this, page](const QString& field) {
        auto* e = new QLineEdit(page);
        e->setObjectName(field);
        m_boxes.insert(field, e);
        return e;
    };
    line(QStringLiteral("Codigo"));
    // The instalment box exists only when the profile numbers instalments. bindFields tests the
    // same flag, so the two must stay in step.
    if (m_profile.numbersInstalments)
        line(QStringLiteral("DocParcela"));
    auto* name = new PopupComboBox(page);
    name->setObjectName(QStringLiteral("Nome"));
    name->setEditable(true);
    // NoInsert keeps the text typed into an editable combo from being added to its item list when
    // Enter is pressed.
    name->setInsertPolicy(QComboBox::NoInsert);
    m_boxes.insert(QStringLiteral("Nome"), name);
    // For receivables only, the names are read again from tbcliente every time the list is about
    // to open, so clients added meanwhile appear. setItemsKeepingText leaves the typed name in the
    // box.
    if (m_profile.book == bills::Book::Receivables)
        name->beforePopup = [this, name] {
            QStringList names;
            const sql::Result r = sql::select(m_db, QStringLiteral("SELECT nome FROM tbcliente ORDER BY nome"));
            for (const QVariantList& row : r.rows)
                names << row.value(0).toString();
            setItemsKeepingText(name, names);
        };
    auto* reference = new QComboBox(page);
    reference->setObjectName(QStringLiteral("Fantasia"));
    reference->setEditable(true);
    reference->setInsertPolicy(QComboBox::NoInsert);
    m_boxes.insert(QStringLiteral("Fantasia"), reference);
    for (const char* f : { "DataEmissao", "DataVencimento", "DataPagamento", "Valordocumento", "CodBanco", "CodAgencia",
             "NConta", "NTituloBanco", "PrazoProt" })
        line(QLatin1String(f));
    // The memo's column comes from the profile, so its object name and its m_boxes key follow that
    // column too.
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName(m_profile.memoField);
    // Two lines at least; it takes whatever height the reminder leaves.
    memo->setMinimumHeight(33);
    m_boxes.insert(m_profile.memoField, memo);

    m_referenceSave = new QPushButton(QStringLiteral("Salvar"), page);
    m_referenceSave->setToolTip(QStringLiteral("Salva nome saida para adição futuras"));
    // Each Salvar button stays disabled until the user edits its box's text. Programmatic changes
    // do not enable it, because textEdited does not fire for them.
    m_referenceSave->setEnabled(false);
    m_referenceSave->setAutoDefault(false);
    connect(m_referenceSave, &QPushButton::clicked, this, &BillsScreen::saveReference);
    connect(reference->lineEdit(), &QLineEdit::textEdited, this, [this] { m_referenceSave->setEnabled(true); });
    // The name's Salvar button is created only when the profile keeps a list of names. Otherwise
    // withSave places the name box alone.
    if (m_profile.nameListSaved) {
        m_nameSave = new QPushButton(QStringLiteral("Salvar"), page);
        m_nameSave->setToolTip(QStringLiteral("Salva nome saida para adição futuras"));
        m_nameSave->setEnabled(false);
        m_nameSave->setAutoDefault(false);
        connect(m_nameSave, &QPushButton::clicked, this, &BillsScreen::saveName);
        connect(name->lineEdit(), &QLineEdit::textEdited, this, [this] { m_nameSave->setEnabled(true); });
    }

    auto* form = new QGridLayout;
    form->setVerticalSpacing(4);
    // captioned hands back its caption label through the last argument. That is how m_codeLabel
    // and m_nameLabel can be styled as links and given the event filter below.
    auto* code = captioned(m_profile.codeCaption, m_boxes[QStringLiteral("Codigo")], page, &m_codeLabel);
    m_codeLabel->setCursor(Qt::PointingHandCursor);
    m_codeLabel->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    form->addWidget(code, 0, 0);
    if (m_profile.numbersInstalments)
        form->addWidget(captioned(QStringLiteral("Parcela"), m_boxes[QStringLiteral("DocParcela")], page), 0, 1);
    // With no save button, the box is returned as it is. With one, both go in a margin-free row
    // where the box takes all the spare width.
    auto withSave = [page](QWidget* box, QPushButton* save) -> QWidget* {
        if (!save)
            return box;
        auto* row = new QWidget(page);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(box, 1);
        l->addWidget(save);
        return row;
    };
    form->addWidget(
        captioned(QStringLiteral("Nome (Credor)"), withSave(name, m_nameSave), page, &m_nameLabel), 1, 0, 1, 3);
    m_nameLabel->setCursor(Qt::PointingHandCursor);
    m_nameLabel->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    form->addWidget(captioned(QStringLiteral("Referência"), withSave(reference, m_referenceSave), page), 2, 0, 1, 3);

    auto* dates = new QGroupBox(QStringLiteral("Vencimento / Pagamento"), page);
    dates->setObjectName(QStringLiteral("datesGroup"));
    auto* datesLayout = new QGridLayout(dates);
    datesLayout->addWidget(
        captioned(QStringLiteral("Data Emissão"), m_boxes[QStringLiteral("DataEmissao")], dates), 0, 0);
    datesLayout->addWidget(
        captioned(QStringLiteral("Data Vencimento"), m_boxes[QStringLiteral("DataVencimento")], dates), 0, 1);
    datesLayout->addWidget(
        captioned(QStringLiteral("Data Pagamento"), m_boxes[QStringLiteral("DataPagamento")], dates), 0, 2);
    datesLayout->addWidget(captioned(m_profile.amountCaption, m_boxes[QStringLiteral("Valordocumento")], dates), 0, 3);
    // The record form is a three-column grid. Rows 1 to 6 span all three columns, and only row 0
    // splits into code and instalment.
    form->addWidget(dates, 3, 0, 1, 3);

    auto* status = new QGroupBox(QStringLiteral("Status"), page);
    auto* statusLayout = new QHBoxLayout(status);
    m_statusLabel = new QLabel(status);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusButton = new QPushButton(QStringLiteral("Quitar Agora"), status);
    m_statusButton->setToolTip(QStringLiteral("Clique aqui para mudar Status desta conta!"));
    m_statusButton->setAutoDefault(false);
    // The label and the button are filled in elsewhere. "Quitar Agora" is only the caption before
    // any bill is shown.
    connect(m_statusButton, &QPushButton::clicked, this, &BillsScreen::toggleStatus);
    statusLayout->addWidget(m_statusLabel, 1);
    statusLayout->addWidget(m_statusButton);
    form->addWidget(status, 4, 0, 1, 3);

    auto* cheque = new QGroupBox(m_profile.chequeGroup, page);
    cheque->setObjectName(QStringLiteral("chequeGroup"));
    auto* chequeLayout = new QGridLayout(cheque);
    chequeLayout->addWidget(captioned(QStringLiteral("Nº Banco"), m_boxes[QStringLiteral("CodBanco")], cheque), 0, 0);
    chequeLayout->addWidget(
        captioned(QStringLiteral("Cód. Agência"), m_boxes[QStringLiteral("CodAgencia")], cheque), 0, 1);
    chequeLayout->addWidget(
        captioned(QStringLiteral("Número da Conta"), m_boxes[QStringLiteral("NConta")], cheque), 0, 2);
    chequeLayout->addWidget(
        captioned(QStringLiteral("Número do Cheque"), m_boxes[QStringLiteral("NTituloBanco")], cheque), 1, 0);
    chequeLayout->addWidget(captioned(QStringLiteral("Bom Para"), m_boxes[QStringLiteral("PrazoProt")], cheque), 1, 1);
    chequeLayout->addWidget(captioned(QStringLiteral("Obs:"), memo, cheque), 2, 0, 1, 3);
    // The "M" link in the cheque group opens the reminder through the event filter. "Fechar
    // Lembrete" closes it through showReminder(false).
    m_showReminder = linkLabel(QStringLiteral("M"), cheque, m_profile.reminderHint);
    m_showReminder->setObjectName(QStringLiteral("showReminder"));
    chequeLayout->addWidget(m_showReminder, 3, 2, Qt::AlignRight);
    form->addWidget(cheque, 5, 0, 1, 3);
    // Row 5, the cheque group with the memo, gets the spare height. Because the reminder panel
    // sits below it in row 6, the memo grows and shrinks with whatever the panel leaves.
    form->setRowStretch(5, 1);

    // The reminder of the day.
    m_reminderPanel = new QGroupBox(m_profile.reminderTitle, page);
    m_reminderPanel->setObjectName(QStringLiteral("Paviso"));
    auto* reminderLayout = new QVBoxLayout(m_reminderPanel);
    m_reminderDate = new QLabel(m_reminderPanel);
    m_reminderDate->setObjectName(QStringLiteral("Ldata_dia"));
    auto* reminderGrid = new QTableView(m_reminderPanel);
    // The reminder grid reads its own table, *m_reminder, not the bills of the record page.
    // Amounts use the same ###,##0.00 format as the other grids.
    m_reminderModel = new TableModel(*m_reminder,
        { { QStringLiteral("Fantasia"), QStringLiteral("Saída"), {}, 140, {} },
            { QStringLiteral("Nome"), QStringLiteral("Credor"), {}, 140, {} },
            { QStringLiteral("DataVencimento"), QStringLiteral("Vencimento"), {}, 90, {} },
            { QStringLiteral("Valordocumento"), QStringLiteral("Valor"), QStringLiteral("###,##0.00"), 80, {} } },
        this);
    m_reminderModel->attach(reminderGrid);
    m_reminderTotal = new QLabel(m_reminderPanel);
    m_reminderTotal->setObjectName(QStringLiteral("Ltotal_aviso"));
    auto* closeReminder = new QPushButton(QStringLiteral("Fechar Lembrete"), m_reminderPanel);
    closeReminder->setAutoDefault(false);
    // The close button is registered under its own text, "Fechar Lembrete".
    m_buttons.insert(closeReminder->text(), closeReminder);
    connect(closeReminder, &QPushButton::clicked, this, [this] { showReminder(false); });
    reminderLayout->addWidget(m_reminderDate);
    reminderLayout->addWidget(reminderGrid, 1);
    auto* reminderFoot = new QHBoxLayout;
    reminderFoot->addWidget(m_reminderTotal, 1);
    reminderFoot->addWidget(closeReminder);
    reminderLayout->addLayout(reminderFoot);
    form->addWidget(m_reminderPanel, 6, 0, 1, 3);

    // The list with its filter.
    auto* side = new QVBoxLayout;
    auto* filter = new QGroupBox(QStringLiteral("Filtro"), page);
    auto* filterLayout = new QGridLayout(filter);
    m_from = new QLineEdit(filter);
    m_from->setObjectName(QStringLiteral("listFrom"));
    m_from->setInputMask(filterDateMask);
    m_from->setMaximumWidth(110);
    m_to = new QLineEdit(filter);
    m_to->setObjectName(QStringLiteral("listTo"));
    m_to->setInputMask(filterDateMask);
    m_to->setMaximumWidth(110);
    auto* fromLabel = linkLabel(QStringLiteral("De:"), filter);
    auto* toLabel = linkLabel(QStringLiteral("A:"), filter);
    fromLabel->setObjectName(QStringLiteral("listFromLabel"));
    toLabel->setObjectName(QStringLiteral("listToLabel"));
    filterLayout->addWidget(fromLabel, 0, 0);
    filterLayout->addWidget(m_from, 0, 1);
    filterLayout->addWidget(toLabel, 0, 2);
    filterLayout->addWidget(m_to, 0, 3);
    int column = 0;
    // The three list filters fill row 1, columns 0 to 2, of the filter grid. addFilterButtons
    // receives only the layout.
    for (const auto& [caption, which] : { std::pair { QStringLiteral("Não Paga"), bills::ListFilter::Open },
             std::pair { QStringLiteral("Paga"), bills::ListFilter::Settled },
             std::pair { QStringLiteral("Todas"), bills::ListFilter::All } }) {
        auto* b = new QPushButton(caption, filter);
        b->setAutoDefault(false);
        m_buttons.insert(caption, b);
        // The init-capture copies the structured binding. A lambda cannot capture such a binding
        // by name before C++20, and a copy stays valid after the loop ends.
        connect(b, &QPushButton::clicked, this, [this, which = which] { applyListFilter(which); });
        filterLayout->addWidget(b, 1, column++);
    }
    addFilterButtons(filterLayout);
    side->addWidget(filter);
    m_listCaption = new QLabel(page);
    m_listCaption->setObjectName(QStringLiteral("listCaption"));
    side->addWidget(m_listCaption);
    m_list = new QTableView(page);
    m_list->setObjectName(QStringLiteral("list"));
    QList<TableModel::Column> sideColumns;
    // The amount column gets the money format and a width of 90. Every other side column is 135
    // wide and has no format.
    for (const auto& [field, title] : m_profile.sideColumns)
        sideColumns.append(
            { field, title, field == QLatin1String("Valordocumento") ? QStringLiteral("###,##0.00") : QString(),
                field == QLatin1String("Valordocumento") ? 90 : 135, {} });
    m_listModel = new TableModel(*m_table, sideColumns, this);
    m_listModel->attach(m_list);
    // Stretching the last column lets the list fill the panel's width, whatever the profile's
    // columns are.
    m_list->horizontalHeader()->setStretchLastSection(true);
    side->addWidget(m_list, 1);
    m_total = new QLabel(page);
    m_total->setObjectName(QStringLiteral("listTotal"));
    m_count = new QLabel(page);
    m_count->setObjectName(QStringLiteral("TotalRegistros"));
    auto* foot = new QHBoxLayout;
    foot->addWidget(m_count);
    foot->addStretch();
    foot->addWidget(m_total);
    side->addLayout(foot);
    // Further panels from addRecordPanels go under the list's foot in the same side column.
    addRecordPanels(side);

    auto* body = new QHBoxLayout;
    // The form and the list share the width in the ratio 3 to 2. Only the body grows in height, so
    // the top bar keeps its size.
    body->addLayout(form, 3);
    body->addLayout(side, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Clickable captions: the searches of the record page and today's date in the filter boxes.
    for (QLabel* l : { m_codeLabel, m_nameLabel, m_showReminder, fromLabel, toLabel })
        l->installEventFilter(this);
    return page;
}

// Builds the search page and keeps it in m_searchPage. The date boxes sit on row 0, and the
// buttons fill a four-column grid from row 1. The profile's search buttons come first, then
// Imprimir, then whatever addSearchButtons adds, starting at the row and column where Imprimir
// left off.
QWidget* BillsScreen::buildSearchPage()
{
    auto* page = new QWidget;
    m_searchPage = page;
    auto* group = new QGroupBox(QStringLiteral("Filtros (Data Vencimento)"), page);
    auto* grid = new QGridLayout(group);
    m_searchFrom = new QLineEdit(group);
    m_searchFrom->setObjectName(QStringLiteral("searchFrom"));
    m_searchFrom->setInputMask(filterDateMask);
    m_searchFrom->setFixedWidth(110);
    m_searchTo = new QLineEdit(group);
    m_searchTo->setObjectName(QStringLiteral("searchTo"));
    m_searchTo->setInputMask(filterDateMask);
    m_searchTo->setFixedWidth(110);
    auto* fromLabel = linkLabel(QStringLiteral("De:"), group);
    auto* toLabel = linkLabel(QStringLiteral("A:"), group);
    fromLabel->setObjectName(QStringLiteral("searchFromLabel"));
    toLabel->setObjectName(QStringLiteral("searchToLabel"));
    // These labels act through the screen's event filter, like the filter captions on the record
    // page.
    fromLabel->installEventFilter(this);
    toLabel->installEventFilter(this);
    auto* dates = new QHBoxLayout;
    dates->addWidget(fromLabel);
    dates->addWidget(m_searchFrom);
    dates->addSpacing(12);
    dates->addWidget(toLabel);
    dates->addWidget(m_searchTo);
    dates->addStretch();
    grid->addLayout(dates, 0, 0, 1, 4);
    // Equal stretch on all four columns gives every button in the grid the same width.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    int row = 1, column = 0;
    for (const bills::SearchButton& s : bills::searchButtons(m_profile.book)) {
        auto* b = new QPushButton(s.caption, group);
        b->setAutoDefault(false);
        // The "search:" prefix keeps a search caption from landing on a record-page key in
        // m_buttons. For example, it stays apart from the list filters "Paga" or "Todas".
        m_buttons.insert(QStringLiteral("search:") + s.caption, b);
        connect(b, &QPushButton::clicked, this, [this, kind = s.kind] { applySearch(kind); });
        grid->addWidget(b, row, column);
        // The grid wraps after four buttons. With seven search buttons, they fill row 1 and
        // columns 0 to 2 of row 2. Imprimir then takes row 2, column 3, and the wrap leaves row 3,
        // column 0 for addSearchButtons.
        if (++column == 4) {
            column = 0;
            ++row;
        }
    }
    auto* print = new QPushButton(QStringLiteral("Imprimir"), group);
    print->setAutoDefault(false);
    m_buttons.insert(QStringLiteral("Imprimir"), print);
    connect(print, &QPushButton::clicked, this, &BillsScreen::imprimir);
    grid->addWidget(print, row, column);
    if (++column == 4) {
        column = 0;
        ++row;
    }
    addSearchButtons(grid, row, column);

    m_searchGrid = new QTableView(page);
    m_searchGrid->setObjectName(QStringLiteral("searchGrid"));
    QList<TableModel::Column> columns;
    // Widths are chosen by field name: 115 for any column whose name starts with "Data", 100 for
    // the amount, and 250 for names and references. Only the amount gets the money format.
    for (const auto& [field, title] : m_profile.searchColumns)
        columns.append(
            { field, title, field == QLatin1String("Valordocumento") ? QStringLiteral("###,##0.00") : QString(),
                field.startsWith(QLatin1String("Data"))        ? 115
                    : field == QLatin1String("Valordocumento") ? 100
                                                               : 250,
                {} });
    // The search grid reads the same *m_table as the record page's list and record bar, so both
    // pages show that one table.
    m_searchModel = new TableModel(*m_table, columns, this);
    m_searchModel->attach(m_searchGrid);
    m_searchGrid->horizontalHeader()->setStretchLastSection(true);
    m_searchTotal = new QLabel(page);
    m_searchTotal->setObjectName(QStringLiteral("searchTotal"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(m_searchGrid, 1);
    layout->addWidget(m_searchTotal, 0, Qt::AlignRight);
    return page;
}

// Links each box to its column of *m_table and keeps every link in m_links. It must run after
// buildRecordPage, because the boxes are taken from m_boxes. The casts to QLineEdit hold only for
// fields that the line helper created, so Nome and Fantasia, which are combo boxes, come through
// nameBox and referenceBox instead.
void BillsScreen::bindFields()
{
    using Case = FieldLink::Case;
    Table& t = *m_table;
    auto edit = [this](const QString& field) { return static_cast<QLineEdit*>(m_boxes.value(field)); };
    // Codigo and DocParcela share the display format 000000. The DocParcela binding depends on the
    // same numbersInstalments flag that decided whether its box exists.
    m_links << FieldLink::bind(edit(QStringLiteral("Codigo")), t, QStringLiteral("Codigo"),
        { Case::Normal, {}, QStringLiteral("000000"), false });
    if (m_profile.numbersInstalments)
        m_links << FieldLink::bind(edit(QStringLiteral("DocParcela")), t, QStringLiteral("DocParcela"),
            { Case::Normal, {}, QStringLiteral("000000"), false });
    // Nome and Fantasia are bound in upper case. The header says searches compare typed names in
    // upper case, exactly.
    m_links << FieldLink::bind(nameBox(), t, QStringLiteral("Nome"), Case::Upper);
    m_links << FieldLink::bind(referenceBox(), t, QStringLiteral("Fantasia"), Case::Upper);
    // The four date fields, including PrazoProt ("Bom Para"), use dateMask rather than the filter
    // mask.
    for (const char* f : { "DataEmissao", "DataVencimento", "DataPagamento", "PrazoProt" })
        m_links << FieldLink::bind(edit(QLatin1String(f)), t, QLatin1String(f), { Case::Normal, dateMask, {}, false });
    // The amount uses the ###,##0.00 format of the grids and is right-aligned. Right alignment is
    // set on the box itself, since the link is given only a case, a mask and a format.
    m_links << FieldLink::bind(edit(QStringLiteral("Valordocumento")), t, QStringLiteral("Valordocumento"),
        { Case::Normal, {}, QStringLiteral("###,##0.00"), false });
    edit(QStringLiteral("Valordocumento"))->setAlignment(Qt::AlignRight);
    // The bank fields are bound with no case, mask or format.
    for (const char* f : { "CodBanco", "CodAgencia", "NConta", "NTituloBanco" })
        m_links << FieldLink::bind(edit(QLatin1String(f)), t, QLatin1String(f));
    m_links << FieldLink::bind(
        static_cast<QPlainTextEdit*>(m_boxes.value(m_profile.memoField)), t, m_profile.memoField);
}
