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

const QString dateMask = QStringLiteral("!99/99/0000;1;_");
const QString filterDateMask = QStringLiteral("99/99/9999;_");

QLabel* linkLabel(const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* label = new QLabel(text, parent);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    if (!hint.isEmpty())
        label->setToolTip(hint);
    return label;
}

void setItemsKeepingText(QComboBox* box, const QStringList& items)
{
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace

BillsScreen::BillsScreen(Database& db, BillsProfile profile, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_profile(std::move(profile))
{
    setWindowTitle(m_profile.caption);
    setObjectName(m_profile.objectName);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    m_reminderDay = Clock::instance().today();

    bills::installRules();
    const QString tableName = bills::tableName(m_profile.book);
    m_table = new Table(db, tableName, this);
    m_table->setIndexName(m_profile.dueOrder);
    // A new bill keeps the number it was shown with unless someone else took it meanwhile.
    m_table->setNumberedField(QStringLiteral("Codigo"));
    // Two computers settling one bill: the second is told what happened, and gets no copy for the
    // next month, since its settle never took place.
    bills::watchSettling(*m_table);
    m_reminder = new Table(db, tableName, this);
    m_reminder->setIndexName(m_profile.dueOrder);
}

BillsScreen::~BillsScreen() { qApp->removeEventFilter(this); }

void BillsScreen::build()
{
    m_pages = new QTabWidget(this);
    // The record page scrolls rather than running off the bottom of a short screen (a laptop's 768
    // lines, or with the booklet panel and the calculator open together).
    m_scroller = new QScrollArea;
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(buildRecordPage());
    m_pages->addTab(m_scroller, m_profile.caption);
    m_pages->addTab(buildSearchPage(), m_profile.searchPage);
    addPages();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);

    bindFields();
    m_table->open();
    m_reminder->setFilter(bills::dueOn(m_reminderDay));
    m_reminder->open();
    m_reminderDate->setText(fmt::date(m_reminderDay));
    refreshReminder();
    applyListFilter(bills::ListFilter::Open);
    loadLists();

    connect(m_table, &Table::recordChanged, this, [this] {
        updateStatus();
        updateCount();
    });
    connect(m_table, &Table::rowsChanged, this, &BillsScreen::updateCount);
    connect(m_table, &Table::fieldChanged, this, [this](const QString& field) {
        if (field.compare(QLatin1String("DataPagamento"), Qt::CaseInsensitive) == 0)
            updateStatus();
    });
    connect(m_bar, &RecordBar::insertClicked, this, [this] { novo(true); });
    connect(m_bar, &RecordBar::postClicked, this, [this] { gravar(); });
    connect(m_bar, &RecordBar::cancelClicked, this, &BillsScreen::cancelar);
    connect(m_bar, &RecordBar::removeClicked, this, &BillsScreen::apagar);
    connect(m_pages, &QTabWidget::currentChanged, this, &BillsScreen::pageChanged);
    updateStatus();
    updateCount();
    m_building = false;
    // The screen sees every key first, in one place.
    qApp->installEventFilter(this);
    fitToScreen();
    resize(1020, 660);
}

void BillsScreen::showEvent(QShowEvent* event)
{
    // The pages are polished only now: their final minimum decides the scroller's height, and the
    // window opens no taller than the screen leaves it.
    fitToScreen();
    const int room = screen()->availableGeometry().height() - 68;
    if (height() > room)
        resize(width(), std::max(room, minimumSizeHint().height()));
    QDialog::showEvent(event);
}

void BillsScreen::fitToScreen()
{
    // As tall as the record page needs, within the screen less its window bar (30 lines) and a task
    // bar (38).
    const int room = screen()->availableGeometry().height() - 68;
    if (layout())
        layout()->activate();
    const int scroller
        = m_scroller->minimumHeight() > 0 ? m_scroller->minimumHeight() : m_scroller->minimumSizeHint().height();
    const int around = minimumSizeHint().height() - scroller; // the tabs, margins and the other pages
    m_scroller->setMinimumHeight(std::max(0, std::min(m_recordPage->minimumSizeHint().height(), room - around)));
}

QComboBox* BillsScreen::nameBox() const { return static_cast<QComboBox*>(m_boxes.value(QStringLiteral("Nome"))); }

QComboBox* BillsScreen::referenceBox() const
{
    return static_cast<QComboBox*>(m_boxes.value(QStringLiteral("Fantasia")));
}

QPushButton* BillsScreen::button(const QString& caption) const { return m_buttons.value(caption); }

QWidget* BillsScreen::buildRecordPage()
{
    auto* page = new QWidget;
    m_recordPage = page;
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
    m_buttons.insert(QStringLiteral("Pesquisar"), magnifier);
    connect(magnifier, &QPushButton::clicked, this, [this] {
        m_byMagnifier = true;
        m_pages->setCurrentIndex(1);
        m_byMagnifier = false;
    });

    m_locate = new QLineEdit(page);
    m_locate->setObjectName(QStringLiteral("Localizar"));
    connect(m_locate, &QLineEdit::textEdited, this, &BillsScreen::locate);
    auto* top = new QHBoxLayout;
    top->addWidget(m_bar);
    top->addWidget(magnifier);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Localizar"), page));
    top->addWidget(m_locate);

    auto line = [this, page](const QString& field) {
        auto* e = new QLineEdit(page);
        e->setObjectName(field);
        m_boxes.insert(field, e);
        return e;
    };
    line(QStringLiteral("Codigo"));
    if (m_profile.numbersInstalments)
        line(QStringLiteral("DocParcela"));
    auto* name = new PopupComboBox(page);
    name->setObjectName(QStringLiteral("Nome"));
    name->setEditable(true);
    name->setInsertPolicy(QComboBox::NoInsert);
    m_boxes.insert(QStringLiteral("Nome"), name);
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
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName(m_profile.memoField);
    // Two lines at least; it takes whatever height the reminder leaves.
    memo->setMinimumHeight(33);
    m_boxes.insert(m_profile.memoField, memo);

    m_referenceSave = new QPushButton(QStringLiteral("Salvar"), page);
    m_referenceSave->setToolTip(QStringLiteral("Salva nome saida para adição futuras"));
    m_referenceSave->setEnabled(false);
    m_referenceSave->setAutoDefault(false);
    connect(m_referenceSave, &QPushButton::clicked, this, &BillsScreen::saveReference);
    connect(reference->lineEdit(), &QLineEdit::textEdited, this, [this] { m_referenceSave->setEnabled(true); });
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
    auto* code = captioned(m_profile.codeCaption, m_boxes[QStringLiteral("Codigo")], page, &m_codeLabel);
    m_codeLabel->setCursor(Qt::PointingHandCursor);
    m_codeLabel->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    form->addWidget(code, 0, 0);
    if (m_profile.numbersInstalments)
        form->addWidget(captioned(QStringLiteral("Parcela"), m_boxes[QStringLiteral("DocParcela")], page), 0, 1);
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
    form->addWidget(dates, 3, 0, 1, 3);

    auto* status = new QGroupBox(QStringLiteral("Status"), page);
    auto* statusLayout = new QHBoxLayout(status);
    m_statusLabel = new QLabel(status);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusButton = new QPushButton(QStringLiteral("Quitar Agora"), status);
    m_statusButton->setToolTip(QStringLiteral("Clique aqui para mudar Status desta conta!"));
    m_statusButton->setAutoDefault(false);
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
    m_showReminder = linkLabel(QStringLiteral("M"), cheque, m_profile.reminderHint);
    m_showReminder->setObjectName(QStringLiteral("showReminder"));
    chequeLayout->addWidget(m_showReminder, 3, 2, Qt::AlignRight);
    form->addWidget(cheque, 5, 0, 1, 3);
    form->setRowStretch(5, 1);

    // The reminder of the day.
    m_reminderPanel = new QGroupBox(m_profile.reminderTitle, page);
    m_reminderPanel->setObjectName(QStringLiteral("Paviso"));
    auto* reminderLayout = new QVBoxLayout(m_reminderPanel);
    m_reminderDate = new QLabel(m_reminderPanel);
    m_reminderDate->setObjectName(QStringLiteral("Ldata_dia"));
    auto* reminderGrid = new QTableView(m_reminderPanel);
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
    for (const auto& [caption, which] : { std::pair { QStringLiteral("Não Paga"), bills::ListFilter::Open },
             std::pair { QStringLiteral("Paga"), bills::ListFilter::Settled },
             std::pair { QStringLiteral("Todas"), bills::ListFilter::All } }) {
        auto* b = new QPushButton(caption, filter);
        b->setAutoDefault(false);
        m_buttons.insert(caption, b);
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
    for (const auto& [field, title] : m_profile.sideColumns)
        sideColumns.append(
            { field, title, field == QLatin1String("Valordocumento") ? QStringLiteral("###,##0.00") : QString(),
                field == QLatin1String("Valordocumento") ? 90 : 135, {} });
    m_listModel = new TableModel(*m_table, sideColumns, this);
    m_listModel->attach(m_list);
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
    addRecordPanels(side);

    auto* body = new QHBoxLayout;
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
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    int row = 1, column = 0;
    for (const bills::SearchButton& s : bills::searchButtons(m_profile.book)) {
        auto* b = new QPushButton(s.caption, group);
        b->setAutoDefault(false);
        m_buttons.insert(QStringLiteral("search:") + s.caption, b);
        connect(b, &QPushButton::clicked, this, [this, kind = s.kind] { applySearch(kind); });
        grid->addWidget(b, row, column);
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
    for (const auto& [field, title] : m_profile.searchColumns)
        columns.append(
            { field, title, field == QLatin1String("Valordocumento") ? QStringLiteral("###,##0.00") : QString(),
                field.startsWith(QLatin1String("Data"))        ? 115
                    : field == QLatin1String("Valordocumento") ? 100
                                                               : 250,
                {} });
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

void BillsScreen::bindFields()
{
    using Case = FieldLink::Case;
    Table& t = *m_table;
    auto edit = [this](const QString& field) { return static_cast<QLineEdit*>(m_boxes.value(field)); };
    m_links << FieldLink::bind(edit(QStringLiteral("Codigo")), t, QStringLiteral("Codigo"),
        { Case::Normal, {}, QStringLiteral("000000"), false });
    if (m_profile.numbersInstalments)
        m_links << FieldLink::bind(edit(QStringLiteral("DocParcela")), t, QStringLiteral("DocParcela"),
            { Case::Normal, {}, QStringLiteral("000000"), false });
    m_links << FieldLink::bind(nameBox(), t, QStringLiteral("Nome"), Case::Upper);
    m_links << FieldLink::bind(referenceBox(), t, QStringLiteral("Fantasia"), Case::Upper);
    for (const char* f : { "DataEmissao", "DataVencimento", "DataPagamento", "PrazoProt" })
        m_links << FieldLink::bind(edit(QLatin1String(f)), t, QLatin1String(f), { Case::Normal, dateMask, {}, false });
    m_links << FieldLink::bind(edit(QStringLiteral("Valordocumento")), t, QStringLiteral("Valordocumento"),
        { Case::Normal, {}, QStringLiteral("###,##0.00"), false });
    edit(QStringLiteral("Valordocumento"))->setAlignment(Qt::AlignRight);
    for (const char* f : { "CodBanco", "CodAgencia", "NConta", "NTituloBanco" })
        m_links << FieldLink::bind(edit(QLatin1String(f)), t, QLatin1String(f));
    m_links << FieldLink::bind(
        static_cast<QPlainTextEdit*>(m_boxes.value(m_profile.memoField)), t, m_profile.memoField);
}

// --- Commands ---------------------------------------------------------------------------------

void BillsScreen::novo(bool clearFilter)
{
    Table& t = *m_table;
    if (t.state() != Table::State::Browse && !gravar())
        return;
    if (clearFilter)
        applyListFilter(bills::ListFilter::All);
    if (t.indexName().compare(QLatin1String("byCodigo"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byCodigo")))
        return;
    // The highest number of the whole table, whatever the list shows: a filter hiding the highest
    // bill would otherwise hand its number out again.
    const qint64 code = bills::nextDocument(m_db, m_profile.book);
    if (!t.insert())
        return;
    const QDate today = Clock::instance().today();
    t.setValue(QStringLiteral("Codigo"), code);
    if (m_profile.numbersInstalments)
        t.setValue(QStringLiteral("DocParcela"), 1);
    t.setValue(QStringLiteral("DataEmissao"), today);
    t.setValue(QStringLiteral("DataVencimento"), today);
    m_pages->setCurrentIndex(0);
    nameBox()->setFocus(Qt::OtherFocusReason);
}

bool BillsScreen::gravar()
{
    Table& t = *m_table;
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert)
        return false;
    if (!t.flushEditors())
        return false;
    const bills::Remembered remembered { nameBox()->currentText(), referenceBox()->currentText(),
        static_cast<QLineEdit*>(m_boxes[QStringLiteral("Valordocumento")])->text(),
        t.value(QStringLiteral("DataVencimento")).isNull()
            ? QString()
            : fmt::date(t.value(QStringLiteral("DataVencimento")).toDate()) };
    const bool settled = !t.value(QStringLiteral("DataPagamento")).isNull();
    if (!t.post())
        return false;
    refreshReminder();
    Prompt::instance().information(QStringLiteral("Despesa Salva com sucesso!"));
    if (settled)
        nextMonthCopy(remembered);
    recomputeTotal();
    updateStatus();
    return true;
}

void BillsScreen::nextMonthCopy(const bills::Remembered& remembered)
{
    if (remembered.vencimento.trimmed().isEmpty()) {
        Prompt::instance().show(QStringLiteral("Data Vencimento em branco ou não cadastrada!"));
        return;
    }
    if (!Prompt::instance().confirm(QStringLiteral("Deseja Cadastrar Essa Conta para Mês Seguinte?")))
        return;
    // Stored before it is announced: the message never tells of a bill that is not there.
    const bills::CopyResult copy
        = bills::storeNextMonthCopy(m_db, m_profile.book, remembered, Clock::instance().today());
    if (!copy.error.isEmpty()) {
        Prompt::instance().error(copy.error);
        return;
    }
    m_table->refresh();
    Prompt::instance().information(
        QStringLiteral("Conta cadastrada com sucesso! Vencimento para: ") + fmt::date(copy.due) + QStringLiteral("!"));
    refreshReminder();
    afterCopyStored();
}

void BillsScreen::cancelar()
{
    m_table->cancel();
    for (FieldLink* l : std::as_const(m_links))
        l->load();
    recomputeTotal();
}

void BillsScreen::apagar()
{
    if (m_table->isEmpty())
        return;
    if (Prompt::instance().confirm(QStringLiteral("Deseja apagar este cadastro? ")))
        m_table->remove();
    refreshReminder();
    recomputeTotal();
}

void BillsScreen::toggleStatus()
{
    Table& t = *m_table;
    if (t.isEmpty())
        return;
    if (t.value(QStringLiteral("DataPagamento")).isNull()) {
        if (!Prompt::instance().confirm(QStringLiteral("Deseja quitar essa conta? ")))
            return;
        if (!t.flushEditors() || !t.setValue(QStringLiteral("DataPagamento"), Clock::instance().today()))
            return;
        gravar();
    } else {
        if (!Prompt::instance().confirm(m_profile.undoQuestion))
            return;
        if (!t.flushEditors() || !t.setValue(QStringLiteral("DataPagamento"), QVariant()))
            return;
        t.post();
        refreshReminder();
        recomputeTotal();
    }
    updateStatus();
}

void BillsScreen::updateStatus()
{
    const QVariant paid
        = m_table->isActive() && !m_table->isEmpty() ? m_table->value(QStringLiteral("DataPagamento")) : QVariant();
    if (paid.isNull()) {
        m_statusLabel->setText(QStringLiteral("Não Paga"));
        m_statusLabel->setToolTip({});
        m_statusButton->setText(QStringLiteral("Quitar Agora"));
    } else {
        const QString date = fmt::date(paid.toDate());
        m_statusLabel->setText(m_profile.paidShowsDate ? m_profile.paidCaption + u' ' + date
                                                       : m_profile.paidCaption + QStringLiteral("  ") + date);
        m_statusLabel->setToolTip(QStringLiteral("Data do Pagamento!"));
        m_statusButton->setText(QStringLiteral("Desfazer Pag."));
    }
    m_statusButton->setEnabled(m_table->isActive() && !m_table->isEmpty());
}

void BillsScreen::updateCount() { m_count->setText(QString::number(m_table->recordCount())); }

double BillsScreen::recomputeTotal()
{
    const double sum = bills::total(*m_table);
    m_total->setText(bills::totalCaption(sum));
    m_searchTotal->setText(bills::totalCaption(sum));
    return sum;
}

void BillsScreen::refreshReminder()
{
    m_reminder->refresh();
    const double sum = bills::total(*m_reminder);
    m_reminderTotal->setText(bills::totalCaption(sum));
    afterTotal(sum);
}

void BillsScreen::setListCaption(const QString& text)
{
    m_listCaption->setText(text);
    m_listCaption->setVisible(!text.isEmpty());
}

QDate BillsScreen::typedDate(QLineEdit* box) const
{
    const fmt::DateResult r = fmt::parseDate(box->displayText());
    return r.ok() ? r.value : QDate();
}

void BillsScreen::applyListFilter(bills::ListFilter which)
{
    // A bill being typed is saved first; when it cannot be, it stays as typed and the list as it was.
    if (m_table->state() != Table::State::Browse && m_table->isActive() && !gravar())
        return;
    if (which == bills::ListFilter::All) {
        m_from->clear();
        m_to->clear();
    }
    const QDate from = typedDate(m_from), to = typedDate(m_to);
    if (which == bills::ListFilter::Range && !(from.isValid() && to.isValid()))
        return;
    m_table->setFilter(bills::listFilter(which, from, to, m_reminderDay));
    switch (which) {
    case bills::ListFilter::Open:
        setListCaption(m_profile.openCaption);
        break;
    case bills::ListFilter::Settled:
        setListCaption(m_profile.settledCaption);
        break;
    case bills::ListFilter::All:
        setListCaption(m_profile.allCaption);
        break;
    case bills::ListFilter::Overdue:
        setListCaption(QStringLiteral("Vencidas"));
        break;
    case bills::ListFilter::Range:
        setListCaption(m_profile.rangeCaption);
        return; // the range leaves the total as it was
    }
    recomputeTotal();
}

void BillsScreen::applySearch(bills::SearchButton::Kind kind)
{
    using K = bills::SearchButton::Kind;
    QString name;
    const QList<bills::SearchButton> buttons = bills::searchButtons(m_profile.book);
    const auto it
        = std::find_if(buttons.begin(), buttons.end(), [kind](const bills::SearchButton& b) { return b.kind == kind; });
    if (it != buttons.end() && !it->prompt.isEmpty()) {
        const QString field = kind == K::Creditor ? QStringLiteral("Nome") : QStringLiteral("Fantasia");
        const QString current = m_table->isEmpty() ? QString() : m_table->text(field).trimmed();
        const std::optional<QString> typed = Prompt::instance().input(QStringLiteral("Filtrar"), it->prompt, current);
        if (!typed)
            return;
        name = *typed;
    }
    if (kind == K::All) {
        m_searchFrom->clear();
        m_searchTo->clear();
    }
    if (m_table->state() != Table::State::Browse && !gravar())
        return;
    m_table->setFilter(
        bills::searchFilter(m_profile.book, kind, name, typedDate(m_searchFrom), typedDate(m_searchTo), m_reminderDay));
    recomputeTotal();
}

void BillsScreen::searchByCode()
{
    const std::optional<QString> typed = Prompt::instance().input(
        m_profile.locateCodeTitle, QStringLiteral("Digite aqui, o código a ser localizado:"), {});
    if (!typed)
        return;
    const fmt::NumberResult code = fmt::parseNumber(*typed);
    const bool found = code.ok() && code.value == std::floor(code.value)
        && m_table->locate(QStringLiteral("Codigo"), qlonglong(code.value));
    if (!found)
        Prompt::instance().show(m_profile.codeNotFound);
}

void BillsScreen::searchByName()
{
    const std::optional<QString> typed = Prompt::instance().input(
        m_profile.locateNameTitle, QStringLiteral("Digite aqui, o nome a ser localizado:"), {});
    if (!typed)
        return;
    if (typed->isEmpty() || !m_table->locate(QStringLiteral("Fantasia"), *typed))
        Prompt::instance().show(QStringLiteral("Nome não localizado !!!"));
}

void BillsScreen::locate(const QString& text)
{
    Table& t = *m_table;
    if (t.state() != Table::State::Browse)
        return;
    if (t.indexName().compare(QLatin1String("byfantasia"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byfantasia")))
        return;
    t.findNearest({ text.toUpper() });
}

void BillsScreen::showReminder(bool shown) { m_reminderPanel->setVisible(shown); }

void BillsScreen::loadLists()
{
    const bool on = entrylists::exists(m_profile.listSwitch);
    if (m_profile.book == bills::Book::Receivables) {
        m_referenceSave->setVisible(on);
        if (on) {
            setItemsKeepingText(referenceBox(), entrylists::read(m_profile.referenceList));
            setItemsKeepingText(nameBox(), entrylists::read(m_profile.nameList));
        }
        return;
    }
    m_referenceSave->setVisible(on);
    if (m_nameSave)
        m_nameSave->setVisible(on);
    if (on) {
        setItemsKeepingText(nameBox(), entrylists::read(m_profile.nameList));
        setItemsKeepingText(referenceBox(), entrylists::read(m_profile.referenceList));
    }
}

namespace {

// Adds the box's text to a remembered-entry list after asking; a list that is not there yet starts
// empty and is written now.
void saveToList(QComboBox* box, const QString& file, const QString& alreadyListed)
{
    const QString text = box->currentText().trimmed();
    if (text.isEmpty())
        return;
    if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == text) {
        Prompt::instance().information(alreadyListed);
        return;
    }
    QStringList entries = entrylists::read(file);
    if (!Prompt::instance().confirm(
            QStringLiteral("Deseja salvar essa saída para inclusão posterior?"), QStringLiteral("Registro")))
        return;
    if (!entries.contains(text, Qt::CaseInsensitive))
        entries << text;
    if (!entrylists::write(file, entries)) {
        Prompt::instance().error(QStringLiteral("Não foi possível gravar a lista %1.").arg(file));
        return;
    }
    setItemsKeepingText(box, entrylists::read(file));
}

} // namespace

void BillsScreen::saveReference()
{
    const bool on = entrylists::exists(m_profile.listSwitch);
    if (m_profile.book == bills::Book::Receivables) {
        if (on)
            m_referenceSave->setEnabled(false);
        else
            Prompt::instance().show(QStringLiteral("Arquivo inexistente"));
    } else {
        if (!on) {
            m_referenceSave->hide();
            if (m_nameSave)
                m_nameSave->hide();
            return;
        }
        m_referenceSave->setEnabled(false);
    }
    saveToList(referenceBox(), m_profile.referenceList, m_profile.referenceAlreadyListed);
}

void BillsScreen::saveName()
{
    if (!m_nameSave)
        return;
    if (!entrylists::exists(m_profile.listSwitch)) {
        m_referenceSave->hide();
        m_nameSave->hide();
        return;
    }
    m_nameSave->setEnabled(false);
    saveToList(nameBox(), m_profile.nameList, m_profile.nameAlreadyListed);
}

void BillsScreen::preview(const printing::Report& report)
{
    if (m_previewer)
        m_previewer(report);
    else
        printing::ReportPreview::exec(report, this);
}

void BillsScreen::imprimir()
{
    if (m_table->state() != Table::State::Browse && !gravar())
        return;
    preview(listReport());
}

// --- Hooks ------------------------------------------------------------------------------------

void BillsScreen::addFilterButtons(QGridLayout*) { }

void BillsScreen::addSearchButtons(QGridLayout*, int&, int&) { }

void BillsScreen::addRecordPanels(QVBoxLayout*) { }

void BillsScreen::searchPageEntered()
{
    m_focusKeys = false;
    applySearch(bills::SearchButton::All);
}

void BillsScreen::recordPageEntered()
{
    m_focusKeys = true;
    applyListFilter(bills::ListFilter::All);
}

void BillsScreen::pageChanged(int page)
{
    if (m_building)
        return;
    if (m_pages->widget(page) == m_searchPage)
        searchPageEntered();
    else
        recordPageEntered();
}

// --- Events -----------------------------------------------------------------------------------

bool BillsScreen::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString name = watched->objectName();
        if (watched == m_codeLabel)
            searchByCode();
        else if (watched == m_nameLabel)
            searchByName();
        else if (watched == m_showReminder)
            showReminder(true);
        else if (name == QLatin1String("listFromLabel"))
            m_from->setText(fmt::date(Clock::instance().today()));
        else if (name == QLatin1String("listToLabel"))
            m_to->setText(fmt::date(Clock::instance().today()));
        else if (name == QLatin1String("searchFromLabel"))
            m_searchFrom->setText(fmt::date(Clock::instance().today()));
        else if (name == QLatin1String("searchToLabel"))
            m_searchTo->setText(fmt::date(Clock::instance().today()));
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    if (event->type() != QEvent::KeyPress || widget != QApplication::focusWidget())
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (screenKey(key))
        return true;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    switch (key->key()) {
    case Qt::Key_Insert:
        novo(false);
        return true;
    case Qt::Key_PageUp:
        m_table->prior();
        return true;
    case Qt::Key_PageDown:
        m_table->next();
        return true;
    case Qt::Key_F2:
        m_pages->setCurrentIndex(0);
        m_locate->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_F1:
        if (key->modifiers() == Qt::NoModifier
            && (widget == m_boxes.value(QStringLiteral("Codigo"))
                || widget == m_boxes.value(QStringLiteral("DocParcela")) || widget == m_searchGrid)) {
            searchByCode();
            return true;
        }
        break;
    default:
        break;
    }
    // Typing into "A:" takes the caption of the filter away: it no longer says what the list shows.
    if (widget == m_to && !enter && key->key() != Qt::Key_Escape)
        setListCaption({});
    if (enter && widget == m_to && typedDate(m_from).isValid() && typedDate(m_to).isValid()) {
        applyListFilter(bills::ListFilter::Range);
        return true;
    }
    if (enter && widget == m_searchTo) {
        if (typedDate(m_searchFrom).isValid() && typedDate(m_searchTo).isValid()) {
            m_table->setFilter(bills::dueBetween(typedDate(m_searchFrom), typedDate(m_searchTo)));
            recomputeTotal();
        }
        return true;
    }
    if (enter && widget == m_searchFrom) {
        m_searchTo->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Escape && (widget == m_to || widget == m_searchTo)) {
        (widget == m_to ? m_from : m_searchFrom)->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (!m_focusKeys || qobject_cast<QAbstractButton*>(widget))
        return QDialog::eventFilter(watched, event);
    // Shift+Enter still breaks a line in the remarks.
    if (enter && qobject_cast<QPlainTextEdit*>(widget) && (key->modifiers() & Qt::ShiftModifier))
        return false;
    if (enter) {
        focusNextChild();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void BillsScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_building)
        loadLists();
    QDialog::changeEvent(event);
}

void BillsScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape moves the focus back instead of throwing the screen and what is typed in it away.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
