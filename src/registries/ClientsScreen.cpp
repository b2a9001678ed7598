/*
 * The client registration screen: a record page whose boxes are bound field by field to a Table on
 * tbCliente, with a RecordBar, a names list and a search box, plus the listing page that shares
 * the same Table. The bar's commands (novo, gravar, cancelar, deletar, imprimir) act on that
 * Table. The names list and the code caption move the cursor, switching its index first. An
 * application-wide event filter sends Enter through handleEnter, starts the CEP lookup when the
 * CEP box loses focus, and opens the search by code from the caption. Deletion depends on
 * clients::mayDelete for the access level.
 */
#include "registries/ClientsScreen.h"

#include "data/Database.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "printing/ReportPreview.h"
#include "registries/BrazilianStates.h"
#include "registries/CepLookup.h"
#include "registries/ClientListing.h"
#include "registries/ClientReports.h"
#include "registries/ClientRules.h"
#include "registries/NameListModel.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/RecordBar.h"
#include "widgets/Screens.h"
#include "widgets/UpperCaseBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// In these masks ";1" keeps the literal characters in the box's text and "_" marks unfilled
// positions.
const QString phoneMask = QStringLiteral("!\\(99\\)0000-0000;1;_");
// m_cepMask parses this same mask, so lookUpCep can strip it from the box text before querying.
const QString cepMask = QStringLiteral("00000\\-999;1;_");
const QString dateMask = QStringLiteral("!99/99/0000;1;_");

} // namespace

TFormCliente::TFormCliente(Database& db, const QString& accessLevel, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_accessLevel(accessLevel)
    , m_cepMask(EditMask::parse(cepMask))
{
    setWindowTitle(QStringLiteral("CADASTRO DE CIENTES"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("TFormCliente"));

    // Installs the CIC rule on tbCliente before this screen's Table is created and opened.
    clients::installRules();
    m_table = new Table(db, QStringLiteral("tbCliente"), this);
    m_table->setIndexName(QStringLiteral("byCodigo"));
    m_table->setNumberedField(QStringLiteral("Codigo"));
    m_cepLookup = new cep::Lookup(this);
    m_names = new NameListModel(db, this);

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildRecordPage(), QStringLiteral("Cadastro"));
    // The listing page gets this same Table, so a period set there also limits what the record
    // page walks through.
    m_listing = new ClientListing(*m_table, m_pages);
    m_pages->addTab(m_listing, QStringLiteral("Listagem"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);

    // The boxes are bound before the Table opens on its last record.
    bindFields();
    m_table->openAtLast();
    m_names->setSearch(QString());
    // Set again on every activation in changeEvent.
    m_bar->setMayDelete(clients::mayDelete(m_accessLevel));

    connect(m_bar, &RecordBar::insertClicked, this, &TFormCliente::novo);
    connect(m_bar, &RecordBar::postClicked, this, &TFormCliente::gravar);
    connect(m_bar, &RecordBar::cancelClicked, this, &TFormCliente::cancelar);
    connect(m_bar, &RecordBar::removeClicked, this, &TFormCliente::deletar);
    connect(m_bar, &RecordBar::printClicked, this, &TFormCliente::imprimir);
    connect(m_emailButton, &QPushButton::clicked, this, &TFormCliente::sendEmail);
    connect(m_search, &QLineEdit::textChanged, m_names, &NameListModel::setSearch);
    // An invalid current index, such as during a reset of the list, moves nothing.
    connect(
        m_nameList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
            if (current.isValid())
                namePicked(current.row());
        });
    // A client saved or deleted shows in (or leaves) the list of names at once.
    connect(m_table, &Table::afterPost, m_names, &NameListModel::reload);
    connect(m_table, &Table::afterDelete, m_names, &NameListModel::reload);
    connect(m_pages, &QTabWidget::currentChanged, this, &TFormCliente::pageChanged);
    connect(m_listing, &ClientListing::printRequested, this, [this] {
        const printing::Report report = listReport();
        printing::ReportPreview::exec(report, this);
    });

    // The screen sees every key first, and notices the CEP box losing its focus, in one place.
    qApp->installEventFilter(this);
    resize(900, 600);
}

// Removing the filter here stops qApp from calling into a destroyed screen.
TFormCliente::~TFormCliente() { qApp->removeEventFilter(this); }

int TFormCliente::openAtLast(Database& db, const QString& accessLevel, QWidget* parent)
{
    // Built on the stack and run modally by screens::execModal; the return value is what execModal
    // gives.
    TFormCliente form(db, accessLevel, parent);
    return screens::execModal(&form);
}

QWidget* TFormCliente::buildRecordPage()
{
    auto* page = new QWidget;
    m_bar = new RecordBar(*m_table, page);
    m_bar->setOffersRefusedEdits(true);
    m_search = new QLineEdit(page);
    m_search->setObjectName(QStringLiteral("Localizar"));
    m_search->setMaxLength(50);
    // The search box is upper case like the names it looks for.
    keepUpperCase(m_search);

    auto* top = new QHBoxLayout;
    top->addWidget(m_bar);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Localizar"), page));
    top->addWidget(m_search);

    auto line = [page](const QString& name) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        return e;
    };
    // The boxes are keyed by field name; box() looks up these keys without regard to case.
    for (const char* f : { "Codigo", "Data", "Nome", "CIC", "RG", "Fone", "Celular", "CEP", "Endereco", "CARRO",
             "Cidade", "Apelido", "Email" })
        m_boxes.insert(QLatin1String(f), line(QLatin1String(f)));
    auto* uf = new QComboBox(page);
    uf->setObjectName(QStringLiteral("UF"));
    // Editable with the list of states; NoInsert keeps typed text from being added to that list.
    uf->setEditable(true);
    uf->addItems(brazilianStates());
    uf->setInsertPolicy(QComboBox::NoInsert);
    m_boxes.insert(QStringLiteral("UF"), uf);
    auto* obs = new QPlainTextEdit(page);
    obs->setObjectName(QStringLiteral("Obs"));
    obs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab inserts a tab in the remarks; Enter is handled by the event filter, which lets
    // Shift+Enter break a line.
    obs->setTabChangesFocus(false);
    m_boxes.insert(QStringLiteral("Obs"), obs);

    auto* statusBox = new QGroupBox(QStringLiteral("Status Cliente"), page);
    auto* statusLayout = new QHBoxLayout(statusBox);
    m_status = new QButtonGroup(statusBox);
    auto* active = new QRadioButton(QStringLiteral("Ativo"), statusBox);
    auto* blocked = new QRadioButton(QStringLiteral("Bloqueado"), statusBox);
    active->setObjectName(QStringLiteral("statusActive"));
    blocked->setObjectName(QStringLiteral("statusBlocked"));
    // Ids 0 and 1 select the values A and B bound to MODELO in bindFields.
    m_status->addButton(active, 0);
    m_status->addButton(blocked, 1);
    statusLayout->addWidget(active);
    statusLayout->addWidget(blocked);

    m_emailButton = new QPushButton(QStringLiteral("email"), page);
    m_emailButton->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    // captioned hands back the caption label through m_codeLabel; eventFilter watches that label
    // for mouse release.
    auto* code = captioned(QStringLiteral("Código"), m_boxes[QStringLiteral("Codigo")], page, &m_codeLabel);
    // The caption is the way to the search by code.
    m_codeLabel->setCursor(Qt::PointingHandCursor);
    m_codeLabel->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    m_codeLabel->setToolTip(QStringLiteral("Procura"));
    form->addWidget(code, 0, 0);
    form->addWidget(captioned(QStringLiteral("Data"), m_boxes[QStringLiteral("Data")], page), 0, 1);
    form->addWidget(statusBox, 0, 2, 1, 2);
    form->addWidget(captioned(QStringLiteral("Nome"), m_boxes[QStringLiteral("Nome")], page), 1, 0, 1, 4);
    form->addWidget(captioned(QStringLiteral("CPF/CNPJ"), m_boxes[QStringLiteral("CIC")], page), 2, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("RG / IE"), m_boxes[QStringLiteral("RG")], page), 2, 2, 1, 2);
    form->addWidget(captioned(QStringLiteral("Fone"), m_boxes[QStringLiteral("Fone")], page), 3, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("Celular"), m_boxes[QStringLiteral("Celular")], page), 3, 2, 1, 2);
    form->addWidget(captioned(QStringLiteral("CEP"), m_boxes[QStringLiteral("CEP")], page), 4, 0);
    form->addWidget(captioned(QStringLiteral("Endereço"), m_boxes[QStringLiteral("Endereco")], page), 4, 1, 1, 3);
    form->addWidget(captioned(QStringLiteral("Bairro"), m_boxes[QStringLiteral("CARRO")], page), 5, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("Cidade"), m_boxes[QStringLiteral("Cidade")], page), 5, 2);
    form->addWidget(captioned(QStringLiteral("UF"), uf, page), 5, 3);
    form->addWidget(captioned(QStringLiteral("Contato"), m_boxes[QStringLiteral("Apelido")], page), 6, 0, 1, 2);
    auto* emailRow = new QWidget(page);
    auto* emailLayout = new QHBoxLayout(emailRow);
    emailLayout->setContentsMargins(0, 0, 0, 0);
    emailLayout->addWidget(m_boxes[QStringLiteral("Email")], 1);
    emailLayout->addWidget(m_emailButton);
    form->addWidget(captioned(QStringLiteral("Email"), emailRow, page), 6, 2, 1, 2);
    form->addWidget(captioned(QStringLiteral("Observação"), obs, page), 7, 0, 1, 4);
    form->setRowStretch(7, 1);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(2, 1);

    m_nameList = new QListView(page);
    m_nameList->setObjectName(QStringLiteral("nameList"));
    m_nameList->setModel(m_names);
    m_nameList->setUniformItemSizes(true);
    m_nameList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_nameList->setFixedWidth(240);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addWidget(m_nameList);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Enter follows the order in which the shop fills a card in.
    m_boxes[QStringLiteral("Codigo")]->setFocusPolicy(Qt::ClickFocus);
    const QList<QWidget*> order { m_boxes[QStringLiteral("Data")], m_boxes[QStringLiteral("Nome")],
        m_boxes[QStringLiteral("CIC")], m_boxes[QStringLiteral("RG")], m_boxes[QStringLiteral("Fone")],
        m_boxes[QStringLiteral("Celular")], m_boxes[QStringLiteral("CEP")], m_boxes[QStringLiteral("Endereco")],
        m_boxes[QStringLiteral("CARRO")], m_boxes[QStringLiteral("Cidade")], uf, m_boxes[QStringLiteral("Apelido")],
        m_boxes[QStringLiteral("Email")], m_emailButton, obs, active, blocked, m_search, m_nameList };
    // The order is chained in pairs, and the focusNextChild call in handleEnter follows the same
    // chain, so Enter walks it like Tab.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    return page;
}

void TFormCliente::bindFields()
{
    using Case = FieldLink::Case;
    Table& t = *m_table;
    // The cast is to QLineEdit; every name passed to edit below is one, while UF and Obs are bound
    // with their own types.
    auto edit = [this](const char* field) { return static_cast<QLineEdit*>(m_boxes.value(QLatin1String(field))); };
    // Codigo shows padded to six digits.
    FieldLink::bind(edit("Codigo"), t, QStringLiteral("Codigo"), { Case::Normal, {}, QStringLiteral("000000"), true });
    FieldLink::bind(edit("Data"), t, QStringLiteral("Data"), { Case::Normal, dateMask, {}, false });
    // These eight fields are held in upper case; Fone and CEP use masks, and Email is held in
    // lower case.
    for (const char* f : { "Nome", "CIC", "RG", "Celular", "Endereco", "CARRO", "Cidade", "Apelido" })
        FieldLink::bind(edit(f), t, QLatin1String(f), { Case::Upper, {}, {}, false });
    FieldLink::bind(edit("Fone"), t, QStringLiteral("Fone"), { Case::Normal, phoneMask, {}, false });
    FieldLink::bind(edit("CEP"), t, QStringLiteral("CEP"), { Case::Normal, cepMask, {}, false });
    FieldLink::bind(edit("Email"), t, QStringLiteral("Email"), { Case::Lower, {}, {}, false });
    FieldLink::bind(static_cast<QComboBox*>(m_boxes.value(QStringLiteral("UF"))), t, QStringLiteral("UF"), Case::Upper);
    FieldLink::bind(static_cast<QPlainTextEdit*>(m_boxes.value(QStringLiteral("Obs"))), t, QStringLiteral("Obs"));
    // Ativo stores A and Bloqueado stores B in MODELO.
    FieldLink::bind(m_status, t, QStringLiteral("MODELO"), { QStringLiteral("A"), QStringLiteral("B") });
}

QWidget* TFormCliente::box(const QString& field) const
{
    // A linear, case-insensitive search; nullptr for a field without a box.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return nullptr;
}

// --- Commands ---------------------------------------------------------------------------------

void TFormCliente::novo()
{
    Table& t = *m_table;
    // The new record is inserted in code order after moving to the last record. If the index
    // cannot be switched or the move fails, nothing is inserted.
    if (t.indexName().compare(QLatin1String("byCodigo"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byCodigo")))
        return;
    if (!t.isEmpty() && !t.last())
        return;
    // The code comes from the whole table, ignoring any period set on the listing: if the highest
    // Codigo is 41, the new one is 42, and an empty table gives 1.
    const qint64 code = clients::nextCode(m_db);
    if (!t.insert())
        return;
    t.setValue(QStringLiteral("Codigo"), code);
    t.setValue(QStringLiteral("Data"), Clock::instance().today());
    t.setValue(QStringLiteral("MODELO"), QStringLiteral("A"));
    // If the listing page was showing, switching away from it also clears its period through
    // pageChanged.
    m_pages->setCurrentIndex(0);
    m_boxes[QStringLiteral("Nome")]->setFocus(Qt::OtherFocusReason);
}

void TFormCliente::gravar()
{
    Table& t = *m_table;
    // Only a record being edited or inserted can be saved.
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert)
        return;
    // If this fails, the record stays in editing and nothing is posted.
    if (!t.flushEditors())
        return;
    // A record with no changes is cancelled instead of posted, so the screen returns to browsing
    // without a write.
    if (!t.isModified()) {
        t.cancel();
        return;
    }
    if (!t.post())
        return;
    t.refresh();
}

void TFormCliente::cancelar() { m_table->cancel(); }

void TFormCliente::deletar()
{
    // The access level is checked here as well as in the bar, and an empty table has nothing to
    // delete.
    if (!clients::mayDelete(m_accessLevel) || m_table->isEmpty())
        return;
    if (Prompt::instance().ask(
            QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        == PromptAnswer::Yes)
        m_table->remove();
}

printing::Report TFormCliente::cardReport() const
{
    QVariantMap client;
    // Every field of the table definition is copied, including those the card does not print.
    for (const schema::Field& f : m_table->def().fields)
        client.insert(f.name, m_table->value(f.name));
    return clients::clientCard(client);
}

printing::Report TFormCliente::listReport() const { return clients::clientList(*m_table); }

void TFormCliente::imprimir()
{
    // If this fails, no card is built.
    if (!m_table->flushEditors())
        return;
    const printing::Report report = cardReport();
    printing::ReportPreview::exec(report, this);
}

void TFormCliente::searchByCode()
{
    Table& t = *m_table;
    if (t.indexName().compare(QLatin1String("byCodigo"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byCodigo")))
        return;
    const std::optional<QString> typed
        = Prompt::instance().input(QStringLiteral("Procura"), QStringLiteral("Entre com o código do cliente!"), {});
    if (!typed)
        return;
    const fmt::NumberResult code = fmt::parseNumber(*typed);
    // Only whole numbers are searched: "12" looks up 12, while "12.5" or text shows "Código não
    // encontrado" without searching.
    const bool found = code.ok() && code.value == std::floor(code.value) && t.findKey({ qlonglong(code.value) });
    if (!found)
        Prompt::instance().show(QStringLiteral("Código não encontrado"));
}

void TFormCliente::sendEmail()
{
    // The address and name are read from the boxes, so what is typed but not yet saved is used.
    const QString email = static_cast<QLineEdit*>(m_boxes[QStringLiteral("Email")])->text();
    const QString name = static_cast<QLineEdit*>(m_boxes[QStringLiteral("Nome")])->text();
    sys::openUrl(clients::mailto(email, name));
}

void TFormCliente::lookUpCep()
{
    // m_lookingUp blocks a second lookup while one runs; a hidden screen, such as one losing focus
    // while closing, does nothing.
    if (m_lookingUp || !isVisible())
        return;
    // With no service configured, the lookup stays silently off.
    const QString service = cep::Lookup::configuredService();
    if (service.isEmpty())
        return;
    auto* cepBox = static_cast<QLineEdit*>(m_boxes[QStringLiteral("CEP")]);
    // read strips the mask, so an untouched box trims down to empty.
    const QString typed = m_cepMask.read(cepBox->displayText()).value.trimmed();
    // An empty box has nothing to look up; asking anyway would only hold the screen up.
    if (typed.isEmpty())
        return;
    Table& t = *m_table;
    // The record is put into editing before the answer is written; if it refuses, no query is
    // made.
    if (!t.edit())
        return;
    m_lookingUp = true;
    const cep::Result r = m_cepLookup->query(service, typed);
    m_lookingUp = false;
    // Failed shows a warning; NotFound is silent. In both cases the address boxes keep what they
    // hold.
    if (r.status == cep::Result::Status::Failed) {
        Prompt::instance().warning(r.error, QStringLiteral("CEP"));
        return;
    }
    if (r.status == cep::Result::Status::NotFound)
        return;
    // The boxes are upper case; what the service answers is stored as the boxes would have it.
    t.setValue(QStringLiteral("Endereco"), r.address.endereco.toUpper());
    t.setValue(QStringLiteral("CARRO"), r.address.bairro.toUpper());
    t.setValue(QStringLiteral("Cidade"), r.address.cidade.toUpper());
    t.setValue(QStringLiteral("UF"), r.address.uf.toUpper());
    auto text = [this](const char* field) { return static_cast<QLineEdit*>(m_boxes[QLatin1String(field)])->text(); };
    // Focus jumps to Contato only when address, Bairro and city all hold text; otherwise it stays
    // so the gap can be filled.
    if (!text("Endereco").isEmpty() && !text("CARRO").isEmpty() && !text("Cidade").isEmpty())
        m_boxes[QStringLiteral("Apelido")]->setFocus(Qt::OtherFocusReason);
}

// --- Events -----------------------------------------------------------------------------------

void TFormCliente::namePicked(int row)
{
    // The row is turned into a name, the Table switches to byNome, and it moves to the first name
    // at or after that name.
    const QString name = m_names->nameAt(row);
    Table& t = *m_table;
    if (t.indexName().compare(QLatin1String("byNome"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byNome")))
        return;
    t.findNearest({ name });
}

// Every page change, in either direction, drops the listing period.
void TFormCliente::pageChanged(int) { m_listing->clearPeriod(); }

bool TFormCliente::handleEnter(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    // On the listing page, Enter belongs to the listing; a false answer lets the key go on.
    if (m_pages->currentIndex() == 1)
        return m_listing->handleEnter(focus);
    // Shift+Enter still breaks a line in the remarks.
    if (focus == m_boxes[QStringLiteral("Obs")] && (event->modifiers() & Qt::ShiftModifier))
        return false;
    // On the record page, Enter moves like Tab and is consumed, so it never presses a button.
    focusNextChild();
    return true;
}

bool TFormCliente::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events of other windows, such as pickers and prompts, pass through untouched.
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // An unused key press is delivered again to each parent widget; acting only where the
        // receiver is the focus widget makes one Enter move once.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget == QApplication::focusWidget()
            && handleEnter(key))
            return true;
    } else if (event->type() == QEvent::FocusOut && watched == m_boxes.value(QStringLiteral("CEP"))) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the box for another box of this screen, not the window losing its turn.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, &TFormCliente::lookUpCep, Qt::QueuedConnection);
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_codeLabel) {
        // The release is consumed, so the label does nothing else with it.
        searchByCode();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormCliente::changeEvent(QEvent* event)
{
    // Each time the window becomes active, the bar's delete permission is set again from the
    // access level.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_bar->setMayDelete(clients::mayDelete(m_accessLevel));
    QDialog::changeEvent(event);
}

void TFormCliente::keyPressEvent(QKeyEvent* event)
{
    // Escape does not throw away the screen and what is being typed in it.
    if (event->key() == Qt::Key_Escape) {
        // Accepting Escape here keeps QDialog's handling, which would call reject, from running.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
