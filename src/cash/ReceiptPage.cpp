/*
 * A data-entry screen for receipts kept in the cadastro table. Every box is registered in m_boxes
 * under its field name, then bound to that field, so build() must run before bind(). Commands
 * insert, post, cancel and delete through the shared Table, and a before-post hook always rewrites
 * the amount in words first. Issuer values are offered from remembered entry lists, which grow
 * when a receipt is posted. Printing turns the current record into a field → value map for one of
 * two layouts and shows it through preview().
 */
#include "cash/ReceiptPage.h"

#include "cash/AmountEntry.h"
#include "cash/DocumentRules.h"
#include "cash/ReceiptLayouts.h"
#include "cash/Words.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/EntryLists.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/BrazilianStates.h"
#include "registries/ClientsScreen.h"
#include "registries/Company.h"
#include "registries/Numbering.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/TableModel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The issuer boxes and the remembered-entry list that feeds each.
struct IssuerList {
    // Name of the table field, which is also the key of its combo box in m_boxes.
    const char* field;
    // Name of the remembered-entry list that fills that combo and receives new values when a
    // receipt is posted.
    const char* file;
};
// loadIssuerLists and gravar both walk these four pairs, so adding an issuer box means adding its
// pair here as well.
const IssuerList issuerLists[] = { { "Emitente", "emitente_nome.txt" }, { "Cpf", "emitente_cpf.txt" },
    { "Rgemitente", "emitente_rg.txt" }, { "End2", "emitente_end.txt" } };

// The name is compared case-insensitively, so "BYCODIGO" also counts as the code index.
bool isByCode(const Table& t) { return t.indexName().compare(QLatin1String("byCodigo"), Qt::CaseInsensitive) == 0; }

} // namespace

ReceiptPage::ReceiptPage(Database& db, const QString& accessLevel, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
    , m_accessLevel(accessLevel)
{
    setObjectName(QStringLiteral("ReceiptPage"));
    receipts::installRules();
    m_table = new Table(db, QStringLiteral("cadastro"), this);
    // novo depends on this index being active before it moves to the last record, and it restores
    // the index after a name search has switched to bynome.
    m_table->setIndexName(QStringLiteral("byCodigo"));
    // Whatever stores the receipt (a command, a move, "&Novo"), the words are written from the amount
    // box first: a receipt is never kept without its amount in words, nor with words for another one.
    m_table->setBeforePost([this](Table&) { return amountReady(); });
    // bind() looks boxes up in m_boxes, which only build() fills, so these two calls must stay in
    // this order.
    build();
    bind();
    m_table->openAtLast();
    // This runs after the table is open, so each issuer combo keeps the text of the current record
    // while its list is refilled.
    loadIssuerLists();
    // setIssuerMode reads the record's Emitente to pick the company, so it has to come after
    // openAtLast.
    setIssuerMode(false);
    connect(m_table, &Table::stateChanged, this, &ReceiptPage::updateButtons);
    connect(m_table, &Table::recordChanged, this, &ReceiptPage::updateButtons);
    updateButtons();
}

// The caption must match exactly, accelerator ampersand included, e.g. "&Gravar".
QPushButton* ReceiptPage::button(const QString& caption) const { return m_buttons.value(caption); }

void ReceiptPage::build()
{
    // Each line box gets its field name as object name and as its key in m_boxes, which bind() and
    // the commands later use to find it.
    auto line = [this](const char* field) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        m_boxes.insert(QLatin1String(field), e);
        return e;
    };
    auto combo = [this](const char* field) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(field));
        // The combos are editable, but NoInsert keeps typed text out of the item list, so only the
        // fixed lists are ever offered.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        m_boxes.insert(QLatin1String(field), c);
        return c;
    };

    QLineEdit* number = line("Codigo");
    number->setReadOnly(true);
    number->setFocusPolicy(Qt::NoFocus);
    number->setAlignment(Qt::AlignRight);
    QLineEdit* clientCode = line("Codigo2");
    QComboBox* payer = combo("Reci");
    // Client names are read once, when the page is built, so clients added later appear only when
    // the page is built again.
    const sql::Result clients = sql::select(
        m_db, QStringLiteral("SELECT Nome FROM tbCliente WHERE Nome IS NOT NULL AND Nome <> '' ORDER BY Nome"));
    for (const QVariantList& row : clients.rows)
        payer->addItem(row.value(0).toString());
    QLineEdit* payerCpf = line("Cpfpagador");
    QLineEdit* payerAddress = line("End");
    QLineEdit* value = line("Valor2");
    value->setAlignment(Qt::AlignRight);
    value->setToolTip(QStringLiteral("Ex: Para 1.555,23 Coloque 1555,23 sem o ponto!!!!"));
    QLineEdit* inWords = line("Importancia");
    // The words come from the amount alone, so they can never say something else.
    inWords->setReadOnly(true);
    inWords->setFocusPolicy(Qt::NoFocus);
    // Moving the cursor back to 0 after every change makes a long text in words show from its
    // start.
    connect(inWords, &QLineEdit::textChanged, inWords, [inWords] { inWords->setCursorPosition(0); });
    QLineEdit* reference = line("Referente");
    QLineEdit* city = line("Cidade");
    QComboBox* uf = combo("UF");
    uf->addItems(brazilianStates());
    QLineEdit* date = line("Dia mes");
    QComboBox* issuer = combo("Emitente");
    QComboBox* issuerCpf = combo("Cpf");
    QComboBox* issuerRg = combo("Rgemitente");
    QComboBox* issuerAddress = combo("End2");
    QLineEdit* footer = line("Obs_recibo");

    m_companies = new QComboBox(this);
    m_companies->setObjectName(QStringLiteral("Empresas"));
    m_companies->addItems(company::names(m_db));
    // An index of -1 leaves no company selected until setIssuerMode finds the record's issuer.
    m_companies->setCurrentIndex(-1);
    m_issuerStack = new QStackedWidget(this);
    // The stack order matters: page 0 is the company list and page 1 is the typed issuer, as
    // setIssuerMode expects.
    m_issuerStack->addWidget(m_companies);
    m_issuerStack->addWidget(issuer);
    // Pinning the height to that of the issuer combo keeps the form from jumping when the pages
    // are swapped.
    m_issuerStack->setFixedHeight(issuer->sizeHint().height());

    m_typeIssuer = new QRadioButton(QStringLiteral("Digitar Emitente"), this);
    m_typeIssuer->setToolTip(QStringLiteral("Selecione para Digitar Manualmente!"));
    m_findIssuer = new QRadioButton(QStringLiteral("Buscar Emitente"), this);
    m_findIssuer->setToolTip(QStringLiteral("Selecione para buscar emitente cadastrados!"));
    // Starting in search mode matches the setIssuerMode(false) call in the constructor.
    m_findIssuer->setChecked(true);

    // Receipt boxes.
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(3);
    form->addWidget(captioned(QStringLiteral("RECIBO Nº"), number, this), 0, 0);
    form->addWidget(captioned(QStringLiteral("Codigo Cliente"), clientCode, this), 0, 1);
    form->addWidget(captioned(QStringLiteral("Valor do Recibo"), value, this), 0, 3);
    form->addWidget(captioned(QStringLiteral("Recebi(emos)"), payer, this), 1, 0, 1, 4);
    form->addWidget(captioned(QStringLiteral("CPF/CNPJ"), payerCpf, this), 2, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("Endereço"), payerAddress, this), 2, 2, 1, 2);
    form->addWidget(captioned(QStringLiteral("A importância de:"), inWords, this), 3, 0, 1, 4);
    form->addWidget(captioned(QStringLiteral("Referente"), reference, this), 4, 0, 1, 4);
    form->addWidget(captioned(QStringLiteral("Cidade "), city, this), 5, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("UF"), uf, this), 5, 2);
    form->addWidget(captioned(QStringLiteral("Data "), date, this), 5, 3);
    form->setColumnStretch(0, 1);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(2, 1);
    form->setColumnStretch(3, 1);

    auto* issuerBox = new QGroupBox(QStringLiteral("Emitente"), this);
    auto* issuerGrid = new QGridLayout(issuerBox);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_typeIssuer);
    modes->addWidget(m_findIssuer);
    modes->addStretch();
    issuerGrid->addLayout(modes, 0, 0, 1, 3);
    issuerGrid->addWidget(captioned(QStringLiteral("Emitente"), m_issuerStack, issuerBox), 1, 0, 1, 3);
    issuerGrid->addWidget(captioned(QStringLiteral("CPF/CNPJ"), issuerCpf, issuerBox), 2, 0);
    issuerGrid->addWidget(captioned(QStringLiteral("RG/IE"), issuerRg, issuerBox), 2, 1);
    issuerGrid->addWidget(captioned(QStringLiteral("Endereço"), issuerAddress, issuerBox), 3, 0, 1, 3);
    issuerGrid->addWidget(captioned(QStringLiteral("Obs: (rodapé)"), footer, issuerBox), 4, 0, 1, 3);

    // Commands.
    auto* commands = new QHBoxLayout;
    // Each caption is also the button's key in m_buttons, which updateButtons and button() rely
    // on.
    for (const char* caption : { "&Novo", "&Gravar", "&Cancelar", "&Apagar" }) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setAutoDefault(false);
        // Clicking a command must not take the focus from the box being typed in (and run its exit).
        b->setFocusPolicy(Qt::NoFocus);
        m_buttons.insert(QString::fromUtf8(caption), b);
        commands->addWidget(b);
    }
    commands->addStretch();

    // Printing.
    auto* printBox = new QGroupBox(QStringLiteral("Imprimir Versão de Recibo"), this);
    printBox->setToolTip(QStringLiteral("Escolha o modelo do recibo!"));
    // Neither print radio starts checked, so until "Pesonalizada" is chosen, imprimir opens the
    // copies panel for the standard layout.
    m_personalised = new QRadioButton(QStringLiteral("Pesonalizada"), printBox);
    m_standard = new QRadioButton(QStringLiteral("Padrão"), printBox);
    auto* printKinds = new QButtonGroup(printBox);
    printKinds->addButton(m_personalised);
    printKinds->addButton(m_standard);
    auto* print = new QPushButton(QStringLiteral("&Imprimir..."), printBox);
    print->setAutoDefault(false);
    m_buttons.insert(QStringLiteral("&Imprimir..."), print);
    auto* printLayout = new QHBoxLayout(printBox);
    printLayout->addWidget(m_personalised);
    printLayout->addWidget(m_standard);
    printLayout->addWidget(print);

    m_copiesPanel = new QGroupBox(QStringLiteral("Selecione Qtd :"), this);
    m_oneCopy = new QRadioButton(QStringLiteral("1 (Uma) via"), m_copiesPanel);
    m_twoCopies = new QRadioButton(QStringLiteral("2 (Duas) vias"), m_copiesPanel);
    m_oneCopy->setChecked(true);
    m_printOne = new QPushButton(QStringLiteral("Imprimir / 1 via"), m_copiesPanel);
    m_printTwo = new QPushButton(QStringLiteral("Imprimir / 2 vias"), m_copiesPanel);
    m_printOne->setAutoDefault(false);
    m_printTwo->setAutoDefault(false);
    // Only one print button is shown at a time, and it follows the copies radio: with one copy
    // checked, "Imprimir / 1 via" is visible.
    m_printTwo->hide();
    auto* copiesLayout = new QHBoxLayout(m_copiesPanel);
    copiesLayout->addWidget(m_oneCopy);
    copiesLayout->addWidget(m_twoCopies);
    copiesLayout->addWidget(m_printOne);
    copiesLayout->addWidget(m_printTwo);
    m_copiesPanel->hide();

    // The receipts list.
    m_model = new TableModel(*m_table,
        { { QStringLiteral("Codigo"), QStringLiteral("Nº"), QStringLiteral("000000"), 60, {} },
            { QStringLiteral("Reci"), QStringLiteral("Recebemos"), {}, 200, {} } },
        this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("receiptsList"));
    m_model->attach(m_list);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("LocalizarCliente"));
    auto* prior = new QPushButton(QStringLiteral("<"), this);
    auto* next = new QPushButton(QStringLiteral(">"), this);
    prior->setAutoDefault(false);
    next->setAutoDefault(false);
    prior->setFocusPolicy(Qt::NoFocus);
    next->setFocusPolicy(Qt::NoFocus);
    m_buttons.insert(QStringLiteral("<"), prior);
    m_buttons.insert(QStringLiteral(">"), next);
    auto* side = new QVBoxLayout;
    side->addWidget(captioned(QStringLiteral("Localizar Cliente"), m_search, this));
    side->addWidget(m_list, 1);
    auto* moves = new QHBoxLayout;
    moves->addWidget(prior);
    moves->addWidget(next);
    side->addLayout(moves);

    auto* main = new QVBoxLayout;
    main->addLayout(commands);
    main->addLayout(form);
    main->addWidget(issuerBox);
    auto* printRow = new QHBoxLayout;
    printRow->addWidget(printBox);
    printRow->addWidget(m_copiesPanel);
    printRow->addStretch();
    main->addLayout(printRow);
    main->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(main, 3);
    layout->addLayout(side, 1);

    // Enter and Tab follow the order a receipt is filled in.
    const QList<QWidget*> order { clientCode, payer, value, reference, city, uf, date, m_typeIssuer, m_findIssuer,
        m_companies, issuer, issuerCpf, issuerRg, footer, issuerAddress, m_personalised, m_standard, print, m_search,
        m_list };
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_buttons[QStringLiteral("&Novo")], &QPushButton::clicked, this, &ReceiptPage::novo);
    connect(m_buttons[QStringLiteral("&Gravar")], &QPushButton::clicked, this, &ReceiptPage::gravar);
    connect(m_buttons[QStringLiteral("&Cancelar")], &QPushButton::clicked, this, &ReceiptPage::cancelar);
    connect(m_buttons[QStringLiteral("&Apagar")], &QPushButton::clicked, this, &ReceiptPage::apagar);
    connect(print, &QPushButton::clicked, this, &ReceiptPage::imprimir);
    connect(m_printOne, &QPushButton::clicked, this, [this] { printStandard(1); });
    connect(m_printTwo, &QPushButton::clicked, this, [this] { printStandard(2); });
    // Only the one-copy radio is watched, because checking the two-copies radio unchecks it and
    // fires this same slot with false.
    connect(m_oneCopy, &QRadioButton::toggled, this, [this](bool on) {
        m_printOne->setVisible(on);
        m_printTwo->setVisible(!on);
    });
    connect(prior, &QPushButton::clicked, this, [this] { m_table->prior(); });
    connect(next, &QPushButton::clicked, this, [this] { m_table->next(); });
    // The two issuer radios share a parent and are exclusive, so checking "Buscar" unchecks
    // "Digitar" and switches the page back to the companies.
    connect(m_typeIssuer, &QRadioButton::toggled, this, [this](bool on) { setIssuerMode(on); });
    connect(clientCode, &QLineEdit::returnPressed, this, &ReceiptPage::clientCodeEntered);
    // textActivated fires when a name is picked or Enter is pressed in the editable box, not on
    // every keystroke.
    connect(payer, &QComboBox::textActivated, this, &ReceiptPage::clientChosen);
    connect(m_companies, &QComboBox::textActivated, this, &ReceiptPage::companyChosen);
    connect(m_search, &QLineEdit::textEdited, this, &ReceiptPage::searchByName);
    receipts::checkWhenLeft(value, [this] { valueLeft(); });
}

void ReceiptPage::bind()
{
    using Case = FieldLink::Case;
    Table& t = *m_table;
    auto edit = [this](const char* f) { return static_cast<QLineEdit*>(m_boxes.value(QLatin1String(f))); };
    auto combo = [this](const char* f) { return static_cast<QComboBox*>(m_boxes.value(QLatin1String(f))); };
    FieldLink::bind(edit("Codigo"), t, QStringLiteral("Codigo"), { Case::Normal, {}, QStringLiteral("000000"), true });
    FieldLink::bind(edit("Codigo2"), t, QStringLiteral("Codigo2"), { Case::Normal, {}, QStringLiteral("0"), false });
    FieldLink::bind(edit("Importancia"), t, QStringLiteral("Importancia"), { Case::Normal, {}, {}, true });
    for (const char* f : { "Cpfpagador", "Valor2", "Dia mes" })
        FieldLink::bind(edit(f), t, QLatin1String(f));
    for (const char* f : { "End", "Referente", "Cidade", "Obs_recibo" })
        FieldLink::bind(edit(f), t, QLatin1String(f), { Case::Upper, {}, {}, false });
    for (const char* f : { "Reci", "UF", "Emitente", "Cpf", "Rgemitente", "End2" })
        FieldLink::bind(combo(f), t, QLatin1String(f), Case::Upper);
}

void ReceiptPage::updateButtons()
{
    // Gravar and Cancelar work only while a record is being edited or inserted, and Apagar only
    // while browsing a table that has records.
    const bool editing = m_table->state() == Table::State::Edit || m_table->state() == Table::State::Insert;
    m_buttons[QStringLiteral("&Gravar")]->setEnabled(editing);
    m_buttons[QStringLiteral("&Cancelar")]->setEnabled(editing);
    m_buttons[QStringLiteral("&Apagar")]->setEnabled(!editing && !m_table->isEmpty());
}

void ReceiptPage::loadIssuerLists()
{
    for (const IssuerList& l : issuerLists) {
        auto* c = static_cast<QComboBox*>(m_boxes.value(QLatin1String(l.field)));
        const QString shown = c->currentText();
        // clear() also wipes the edit text, so the shown text is saved first and put back after
        // the list is refilled.
        c->clear();
        c->addItems(entrylists::read(QLatin1String(l.file)));
        c->setEditText(shown);
    }
}

void ReceiptPage::setIssuerMode(bool typed)
{
    // In typed mode the issuer combo shows; otherwise the company list selects the entry equal to
    // the record's Emitente.
    m_issuerStack->setCurrentIndex(typed ? 1 : 0);
    if (!typed)
        m_companies->setCurrentIndex(m_companies->findText(m_table->text(QStringLiteral("Emitente"))));
}

// --- Commands ---------------------------------------------------------------------------------

void ReceiptPage::novo()
{
    Table& t = *m_table;
    // A name search may have left the table on bynome, so the code index is restored first; if
    // that fails, no record is inserted.
    if (!isByCode(t) && !t.setIndexName(QStringLiteral("byCodigo")))
        return;
    // When the table has records the cursor moves to the last one before inserting; an empty table
    // goes straight to the insert.
    if (!t.isEmpty() && !t.last())
        return;
    // The next code is taken before insert() and written into the new row, so the number box shows
    // it at once.
    const qint64 code = registry::nextCode(m_db, QStringLiteral("cadastro"));
    if (!t.insert())
        return;
    t.setValue(QStringLiteral("Codigo"), code);
    m_boxes[QStringLiteral("Codigo2")]->setFocus(Qt::OtherFocusReason);
}

bool ReceiptPage::amountReady()
{
    // The value box and the three fields it fills are passed together, so posting and printing
    // write figures, words and date the same way.
    return receipts::applyAmount(*m_table, static_cast<QLineEdit*>(m_boxes[QStringLiteral("Valor2")]),
        { QStringLiteral("Valor2"), QStringLiteral("Importancia"), QStringLiteral("Dia mes") });
}

bool ReceiptPage::gravar()
{
    Table& t = *m_table;
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert)
        return false;
    // Box contents are pushed into the record first, so postNumbered stores what is on screen.
    if (!t.flushEditors())
        return false;
    if (!registry::postNumbered(t))
        return false;
    bool listsChanged = false;
    // After a post, each non-blank issuer value missing from its list is remembered, compared
    // case-insensitively: "joão" is not added when "JOÃO" is already there.
    for (const IssuerList& l : issuerLists) {
        const QString file = QLatin1String(l.file);
        const QString value = t.text(QLatin1String(l.field)).trimmed();
        // A value is added only to a list file that already exists.
        if (!value.isEmpty() && entrylists::exists(file)
            && !entrylists::read(file).contains(value, Qt::CaseInsensitive)) {
            entrylists::remember(file, value);
            listsChanged = true;
        }
    }
    // The combos are refilled once, and only when some list grew.
    if (listsChanged)
        loadIssuerLists();
    return true;
}

void ReceiptPage::preview(const printing::Report& report)
{
    // A previewer set from outside replaces the preview dialog.
    if (m_previewer)
        m_previewer(report);
    else
        printing::ReportPreview::exec(report, this);
}

void ReceiptPage::cancelar() { m_table->cancel(); }

void ReceiptPage::apagar()
{
    if (m_table->isEmpty())
        return;
    if (Prompt::instance().ask(
            QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    m_table->remove();
    // After deleting, the focus goes back to the client code, where a receipt is usually begun.
    m_boxes[QStringLiteral("Codigo2")]->setFocus(Qt::OtherFocusReason);
}

QVariantMap ReceiptPage::record() const
{
    QVariantMap out;
    // Every field of the table definition is copied, so the layouts receive the whole record as
    // field name → value.
    for (const schema::Field& f : m_table->def().fields)
        out.insert(f.name, m_table->value(f.name));
    return out;
}

void ReceiptPage::imprimir()
{
    if (m_personalised->isChecked()) {
        // Before the personalised layout is built, the boxes are flushed and the amount in words
        // is rewritten, so the print matches the screen.
        if (m_table->isEmpty() || !m_table->flushEditors() || !amountReady())
            return;
        preview(receipts::personalisedReceipt(record()));
        return;
    }
    // For the standard layout the button only shows or hides the copies panel; a second click
    // hides it again.
    m_copiesPanel->setVisible(!m_copiesPanel->isVisible());
}

void ReceiptPage::printStandard(int copies)
{
    // The panel is hidden before the checks, so it closes even when nothing gets printed.
    m_copiesPanel->hide();
    if (m_table->isEmpty() || !m_table->flushEditors() || !amountReady())
        return;
    // The logo setting is a single record, read as it stands when the receipt is printed.
    Table logo(m_db, QStringLiteral("logo"));
    QString logoFile;
    // When the logo table cannot be opened or has no record, logoFile stays empty.
    if (logo.open() && logo.first())
        logoFile = logo.text(QStringLiteral("LogoCaminho"));
    preview(receipts::standardReceipt(record(), copies, logoFile));
}

void ReceiptPage::clientCodeEntered()
{
    auto* box = static_cast<QLineEdit*>(m_boxes[QStringLiteral("Codigo2")]);
    bool isNumber = false;
    // A code such as "12a" fails to convert, and the empty result then opens the clients screen
    // instead of filling the payer.
    const qlonglong code = box->text().trimmed().toLongLong(&isNumber);
    sql::Result r;
    if (isNumber)
        r = sql::select(m_db,
            QStringLiteral("SELECT Nome, Endereco, CIC FROM tbCliente WHERE Codigo = ? ORDER BY Chave LIMIT 1"),
            { code });
    if (r.size() == 0) {
        TFormCliente::openAtLast(m_db, m_accessLevel, window());
        return;
    }
    Table& t = *m_table;
    // Pending edits are flushed before the payer fields are set, so those edits are not written
    // over the lookup.
    if (!t.flushEditors())
        return;
    t.setValue(QStringLiteral("Reci"), r.value(0, QStringLiteral("Nome")));
    t.setValue(QStringLiteral("End"), r.value(0, QStringLiteral("Endereco")));
    t.setValue(QStringLiteral("Cpfpagador"), r.value(0, QStringLiteral("CIC")));
    m_boxes[QStringLiteral("Valor2")]->setFocus(Qt::OtherFocusReason);
}

void ReceiptPage::clientChosen(const QString& name)
{
    // The name must match exactly; among clients with the same name, the lowest Codigo wins.
    const sql::Result r = sql::select(m_db,
        QStringLiteral(
            "SELECT Codigo, Nome, Endereco, CIC, Cidade, UF FROM tbCliente WHERE Nome = ? ORDER BY Codigo LIMIT 1"),
        { name });
    // A name that matches no client changes nothing, so a newly typed payer stays as typed.
    if (r.size() == 0)
        return;
    Table& t = *m_table;
    t.setValue(QStringLiteral("Reci"), r.value(0, QStringLiteral("Nome")));
    t.setValue(QStringLiteral("End"), r.value(0, QStringLiteral("Endereco")));
    t.setValue(QStringLiteral("Cpfpagador"), r.value(0, QStringLiteral("CIC")));
    // Unlike a lookup by code, picking by name also fills the client code, city and state.
    t.setValue(QStringLiteral("Codigo2"), r.value(0, QStringLiteral("Codigo")));
    t.setValue(QStringLiteral("Cidade"), r.value(0, QStringLiteral("Cidade")));
    t.setValue(QStringLiteral("UF"), r.value(0, QStringLiteral("UF")));
    m_boxes[QStringLiteral("Valor2")]->setFocus(Qt::OtherFocusReason);
}

void ReceiptPage::companyChosen(const QString& name)
{
    const company::Company c = company::read(m_db, name);
    // An unknown company leaves the issuer fields as they are.
    if (!c.found)
        return;
    Table& t = *m_table;
    t.setValue(QStringLiteral("Emitente"), c.empresa);
    t.setValue(QStringLiteral("Cpf"), c.cnpj);
    t.setValue(QStringLiteral("Rgemitente"), c.ie);
    t.setValue(QStringLiteral("End2"), c.end);
}

// Returning false means the amount was refused and the error already shown.
bool ReceiptPage::valueLeft()
{
    auto* valueBox = static_cast<QLineEdit*>(m_boxes[QStringLiteral("Valor2")]);
    Table& t = *m_table;
    // Passing through the box of a stored receipt changes nothing.
    if (t.state() == Table::State::Browse && valueBox->text() == t.text(QStringLiteral("Valor2")))
        return true;
    if (t.isEmpty())
        return true;
    // The typed text is parsed once; its figures and its words are written together so they always
    // agree.
    const receipts::AmountEntry amount = receipts::readAmount(valueBox->text());
    if (!amount.ok()) {
        refuseValue(valueBox, QStringLiteral("Valor do Recibo"), amount.error);
        return false;
    }
    t.setValue(QStringLiteral("Valor2"), amount.figures);
    t.setValue(QStringLiteral("Importancia"), amount.words);
    // The issue date is set to today whenever a new amount is accepted, replacing any earlier
    // date.
    t.setValue(QStringLiteral("Dia mes"), words::issueDateText(Clock::instance().today()));
    m_boxes[QStringLiteral("Referente")]->setFocus(Qt::OtherFocusReason);
    return true;
}

void ReceiptPage::searchByName(const QString& text)
{
    Table& t = *m_table;
    // The index is switched to bynome only when another index is active; if the switch fails, the
    // search does nothing.
    if (t.indexName().compare(QLatin1String("bynome"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("bynome")))
        return;
    // Each keystroke moves the table to the nearest name to the typed text, and the list follows
    // the table.
    t.findNearest({ text });
}
