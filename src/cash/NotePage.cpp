/*
 * Edits promissory notes kept in BD_NP, with a form, a list of issuers and the Novo, Gravar,
 * Cancelar, Apagar and Imprimir commands. The due date is kept in three table fields (Dia, Mes,
 * Ano) edited through three combos of their own, with the m_showing flag keeping table-to-box
 * updates from being written back. The amount box is turned into figures, words and an issue date
 * when it is left, and again before every post and print. The table's before-post hook requires a
 * real due date and a readable amount, whichever path stores the note.
 */
#include "cash/NotePage.h"

#include "cash/AmountEntry.h"
#include "cash/DocumentRules.h"
#include "cash/ReceiptLayouts.h"
#include "cash/Words.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/BrazilianStates.h"
#include "registries/Company.h"
#include "registries/Numbering.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/TableModel.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

NotePage::NotePage(Database& db, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("NotePage"));
    // The record rules of DocumentRules are installed before the table is opened, so stores of
    // BD_NP are checked by them.
    receipts::installRules();
    m_table = new Table(db, QStringLiteral("BD_NP"), this);
    m_table->setIndexName(QStringLiteral("byCodigo"));
    // However the note gets stored, its due date and amount are written in words from the boxes
    // first: a note is kept only with a real due date and the words of its own amount.
    m_table->setBeforePost([this](Table&) { return fillDueDate() && amountReady(); });
    // The due date is three drop-downs of their own, not a bound box.
    connect(m_table, &Table::postRefused, this, [this](const QString& field) {
        // A refusal on "Dia" cannot focus a bound box, so focus goes to the day combo instead.
        if (field.compare(QLatin1String("Dia"), Qt::CaseInsensitive) == 0)
            m_day->setFocus(Qt::OtherFocusReason);
    });
    build();
    bind();
    connect(m_table, &Table::stateChanged, this, &NotePage::updateButtons);
    connect(m_table, &Table::recordChanged, this, &NotePage::updateButtons);
    connect(m_table, &Table::recordChanged, this, &NotePage::showDueDate);
    connect(m_table, &Table::stateChanged, this, &NotePage::showDueDate);
    // Opens on the last note; the two calls after it fill the date boxes and button states for
    // that first record, because the signals only fire on later changes.
    m_table->openAtLast();
    showDueDate();
    updateButtons();
}

void NotePage::build()
{
    auto line = [this](const char* field) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        m_boxes.insert(QLatin1String(field), e);
        return e;
    };
    auto combo = [this](const char* field) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(field));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        m_boxes.insert(QLatin1String(field), c);
        return c;
    };
    // Builds a non-editable combo whose first item is blank, followed by two-digit, zero-padded
    // numbers; "Dia" 1–31 gives "", "01" … "31".
    auto numbers = [this](const char* name, int from, int to) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItem(QString());
        for (int i = from; i <= to; ++i)
            c->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        return c;
    };

    QLineEdit* number = line("Codigo");
    number->setReadOnly(true);
    number->setFocusPolicy(Qt::NoFocus);
    number->setAlignment(Qt::AlignRight);
    m_day = numbers("Dia", 1, 31);
    m_month = numbers("Mes", 1, 12);
    // The year list starts at 2011 and ends at 2043; the year box is editable below, so other
    // years can also be entered.
    m_year = numbers("Ano", 2011, 2043);
    // The list offers the usual years; a note for another one is typed.
    m_year->setEditable(true);
    m_year->setInsertPolicy(QComboBox::NoInsert);
    // The validator allows up to four digits and no other characters.
    m_year->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), m_year));
    m_fillDue = new QPushButton(QStringLiteral("..."), this);
    m_fillDue->setToolTip(QStringLiteral("Preenche Automatico o campo Aos!"));
    m_fillDue->setAutoDefault(false);
    QLineEdit* dueWords = line("Aos");
    dueWords->setReadOnly(true);
    dueWords->setFocusPolicy(Qt::NoFocus);
    QComboBox* payee = combo("Pagarei");
    payee->addItems(company::names(m_db));
    QLineEdit* payeeCpf = line("Cpf");
    QLineEdit* value = line("Valor");
    value->setAlignment(Qt::AlignRight);
    QLineEdit* inWords = line("Ou");
    inWords->setReadOnly(true);
    inWords->setFocusPolicy(Qt::NoFocus);
    // Words are read from their beginning.
    for (QLineEdit* words : { dueWords, inWords })
        connect(words, &QLineEdit::textChanged, words, [words] { words->setCursorPosition(0); });
    QComboBox* debtor = combo("Emitente");
    // Blank and null client names are left out, since an empty item would only give an empty
    // debtor choice.
    const sql::Result clients = sql::select(
        m_db, QStringLiteral("SELECT Nome FROM tbCliente WHERE Nome IS NOT NULL AND Nome <> '' ORDER BY Nome"));
    for (const QVariantList& row : clients.rows)
        debtor->addItem(row.value(0).toString());
    QLineEdit* debtorCpf = line("Cpf_emitente");
    QLineEdit* debtorRg = line("Rg_emitente");
    QLineEdit* debtorAddress = line("End_emitente");
    QLineEdit* city = line("Cidade");
    QComboBox* uf = combo("Uf");
    uf->addItems(brazilianStates());
    QLineEdit* issueDate = line("Data extenso");
    QLineEdit* footer = line("Msg");

    auto* dueBox = new QGroupBox(QStringLiteral("Vencimento Dia / Mês / ano"), this);
    auto* dueLayout = new QHBoxLayout(dueBox);
    dueLayout->addWidget(m_day);
    dueLayout->addWidget(m_month);
    dueLayout->addWidget(m_year);
    dueLayout->addWidget(m_fillDue);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(3);
    form->addWidget(captioned(QStringLiteral("Nº"), number, this), 0, 0);
    form->addWidget(dueBox, 0, 1, 1, 3);
    form->addWidget(captioned(QStringLiteral("Ao (s)"), dueWords, this), 1, 0, 1, 4);
    form->addWidget(
        captioned(QStringLiteral("Pagarei por esta única via de NOTA PROMISSÓRIA a "), payee, this), 2, 0, 1, 3);
    form->addWidget(captioned(QStringLiteral("CPF / CNPJ"), payeeCpf, this), 2, 3);
    form->addWidget(captioned(QStringLiteral("Valor da nota"), value, this), 3, 0);
    form->addWidget(captioned(QStringLiteral("Ou a sua Ordem a quantia de :"), inWords, this), 4, 0, 1, 4);

    auto* debtorBox = new QGroupBox(QStringLiteral("Dados do Cliente"), this);
    auto* debtorGrid = new QGridLayout(debtorBox);
    debtorGrid->addWidget(captioned(QStringLiteral("Emitente"), debtor, debtorBox), 0, 0, 1, 3);
    debtorGrid->addWidget(captioned(QStringLiteral("CPF / CNPJ"), debtorCpf, debtorBox), 1, 0);
    debtorGrid->addWidget(captioned(QStringLiteral("RG"), debtorRg, debtorBox), 1, 1);
    debtorGrid->addWidget(captioned(QStringLiteral("Endereço"), debtorAddress, debtorBox), 2, 0, 1, 3);
    debtorGrid->addWidget(captioned(QStringLiteral("Cidade"), city, debtorBox), 3, 0);
    debtorGrid->addWidget(captioned(QStringLiteral("UF"), uf, debtorBox), 3, 1);
    debtorGrid->addWidget(captioned(QStringLiteral("Data"), issueDate, debtorBox), 3, 2);
    debtorGrid->addWidget(captioned(QStringLiteral("Obs:"), footer, debtorBox), 4, 0, 1, 3);

    auto* commands = new QHBoxLayout;
    for (const char* caption : { "&Novo", "&Gravar", "&Cancelar", "&Apagar", "&Imprimir..." }) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        m_buttons.insert(QString::fromUtf8(caption), b);
        commands->addWidget(b);
    }
    commands->addStretch();

    m_model = new TableModel(*m_table,
        { { QStringLiteral("Codigo"), QStringLiteral("Nº"), QStringLiteral("000000"), 60, {} },
            { QStringLiteral("Emitente"), QStringLiteral("Emitente"), {}, 200, {} } },
        this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("notesList"));
    m_model->attach(m_list);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("LocalizarEmitente"));
    auto* prior = new QPushButton(QStringLiteral("<"), this);
    auto* next = new QPushButton(QStringLiteral(">"), this);
    for (QPushButton* b : { prior, next }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_buttons.insert(QStringLiteral("<"), prior);
    m_buttons.insert(QStringLiteral(">"), next);
    auto* side = new QVBoxLayout;
    side->addWidget(captioned(QStringLiteral("Localizar Emitente"), m_search, this));
    side->addWidget(m_list, 1);
    auto* moves = new QHBoxLayout;
    moves->addWidget(prior);
    moves->addWidget(next);
    side->addLayout(moves);

    auto* main = new QVBoxLayout;
    main->addLayout(commands);
    main->addLayout(form);
    main->addWidget(debtorBox);
    main->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(main, 3);
    layout->addLayout(side, 1);

    // Tab order follows the visible form; the number, words and command buttons take no focus, so
    // they are left out of the chain.
    const QList<QWidget*> order { m_day, m_month, m_year, m_fillDue, payee, value, payeeCpf, debtor, debtorCpf,
        debtorRg, debtorAddress, city, uf, issueDate, footer, m_search, m_list };
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_buttons[QStringLiteral("&Novo")], &QPushButton::clicked, this, &NotePage::novo);
    connect(m_buttons[QStringLiteral("&Gravar")], &QPushButton::clicked, this, &NotePage::gravar);
    connect(m_buttons[QStringLiteral("&Cancelar")], &QPushButton::clicked, this, &NotePage::cancelar);
    connect(m_buttons[QStringLiteral("&Apagar")], &QPushButton::clicked, this, &NotePage::apagar);
    connect(m_buttons[QStringLiteral("&Imprimir...")], &QPushButton::clicked, this, &NotePage::imprimir);
    connect(prior, &QPushButton::clicked, this, [this] { m_table->prior(); });
    connect(next, &QPushButton::clicked, this, [this] { m_table->next(); });
    connect(m_fillDue, &QPushButton::clicked, this, &NotePage::fillDueDate);
    // activated fires only on a user's choice, not when showDueDate sets the boxes, so only user
    // changes reach the table. Typed years are caught through textEdited.
    for (QComboBox* c : { m_day, m_month, m_year })
        connect(c, &QComboBox::activated, this, &NotePage::dueDatePicked);
    connect(m_year->lineEdit(), &QLineEdit::textEdited, this, &NotePage::dueDatePicked);
    connect(payee, &QComboBox::textActivated, this, &NotePage::payeeChosen);
    connect(debtor, &QComboBox::textActivated, this, &NotePage::debtorChosen);
    connect(m_search, &QLineEdit::textEdited, this, &NotePage::searchDebtor);
    // When the amount box is left, valueLeft turns what was typed into figures and words straight
    // away.
    receipts::checkWhenLeft(value, [this] { valueLeft(); });
}

// Binds every stored box to its BD_NP field. The number, due-date words and amount words take the
// extra options, the number is shown zero-padded, and address, city, footer and the three combos
// use upper case.
void NotePage::bind()
{
    using Case = FieldLink::Case;
    Table& t = *m_table;
    auto edit = [this](const char* f) { return static_cast<QLineEdit*>(m_boxes.value(QLatin1String(f))); };
    auto combo = [this](const char* f) { return static_cast<QComboBox*>(m_boxes.value(QLatin1String(f))); };
    FieldLink::bind(edit("Codigo"), t, QStringLiteral("Codigo"), { Case::Normal, {}, QStringLiteral("000000"), true });
    FieldLink::bind(edit("Aos"), t, QStringLiteral("Aos"), { Case::Normal, {}, {}, true });
    FieldLink::bind(edit("Ou"), t, QStringLiteral("Ou"), { Case::Normal, {}, {}, true });
    for (const char* f : { "Cpf", "Valor", "Cpf_emitente", "Rg_emitente", "Data extenso" })
        FieldLink::bind(edit(f), t, QLatin1String(f));
    for (const char* f : { "End_emitente", "Cidade", "Msg" })
        FieldLink::bind(edit(f), t, QLatin1String(f), { Case::Upper, {}, {}, false });
    for (const char* f : { "Pagarei", "Emitente", "Uf" })
        FieldLink::bind(combo(f), t, QLatin1String(f), Case::Upper);
}

void NotePage::updateButtons()
{
    // Save and cancel are enabled only while a record is being edited or inserted, and delete only
    // when browsing a non-empty table. The date combos are disabled when there is no note.
    const bool editing = m_table->state() == Table::State::Edit || m_table->state() == Table::State::Insert;
    m_buttons[QStringLiteral("&Gravar")]->setEnabled(editing);
    m_buttons[QStringLiteral("&Cancelar")]->setEnabled(editing);
    m_buttons[QStringLiteral("&Apagar")]->setEnabled(!editing && !m_table->isEmpty());
    for (QComboBox* c : { m_day, m_month, m_year })
        c->setEnabled(!m_table->isEmpty());
}

// The three boxes show the due date the note keeps.
void NotePage::showDueDate()
{
    m_showing = true;
    const auto show = [](QComboBox* box, const QVariant& value) {
        const QString v = value.toString().trimmed();
        bool isNumber = false;
        const double n = v.toDouble(&isNumber);
        // Numeric values are rounded and padded to two digits, so 5 or 5.0 becomes "05" and a year
        // stays "2024". Text that is not a number, such as a month kept as text, is looked up as
        // it is.
        const QString text = v.isEmpty() ? QString()
            : isNumber                   ? QStringLiteral("%1").arg(qlonglong(std::llround(n)), 2, 10, QLatin1Char('0'))
                                         : v;
        const int i = box->findText(text);
        // A value missing from an editable box (a year outside the list) is typed into it; in a
        // fixed box it falls back to index 0, the blank item.
        if (box->isEditable() && i < 0)
            box->setEditText(text);
        else
            box->setCurrentIndex(std::max(0, i));
    };
    show(m_day, m_table->value(QStringLiteral("Dia")));
    show(m_month, m_table->value(QStringLiteral("Mes")));
    show(m_year, m_table->value(QStringLiteral("Ano")));
    m_showing = false;
}

QDate NotePage::dueDate() const
{
    // Any blank box gives an invalid date; otherwise a non-existent day such as 31/02 also gives
    // an invalid QDate.
    if (m_day->currentText().isEmpty() || m_month->currentText().isEmpty() || m_year->currentText().isEmpty())
        return {};
    return QDate(m_year->currentText().toInt(), m_month->currentText().toInt(), m_day->currentText().toInt());
}

// Writes the three boxes back to the table, with day and year as numbers, month as text and a
// blank box as null. A field is set only when its value or its nullness differs, so an unchanged
// box does not change the record.
void NotePage::dueDatePicked()
{
    if (m_showing)
        return;
    Table& t = *m_table;
    const auto store = [&t](const QString& field, const QString& text, bool asNumber) {
        const QVariant v = text.isEmpty() ? QVariant() : asNumber ? QVariant(text.toInt()) : QVariant(text);
        if (t.value(field) != v || t.value(field).isNull() != v.isNull())
            t.setValue(field, v);
    };
    store(QStringLiteral("Dia"), m_day->currentText(), true);
    store(QStringLiteral("Mes"), m_month->currentText(), false);
    store(QStringLiteral("Ano"), m_year->currentText(), true);
    // The words follow the date as soon as it is a real one.
    const QDate due = dueDate();
    // An incomplete or impossible date leaves the previous "Aos" words in place, and the
    // before-post check then refuses the note.
    if (due.isValid())
        t.setValue(QStringLiteral("Aos"), words::dateInWords(due));
}

// Serves as both the "..." button and the first half of the before-post check. It prompts and
// focuses the day when the date is invalid, gives false for an empty table, and writes the words
// only when they differ.
bool NotePage::fillDueDate()
{
    const QDate due = dueDate();
    if (!due.isValid()) {
        Prompt::instance().show(receipts::incompleteDateMessage());
        m_day->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (m_table->isEmpty())
        return false;
    const QString text = words::dateInWords(due);
    if (m_table->text(QStringLiteral("Aos")) != text)
        m_table->setValue(QStringLiteral("Aos"), text);
    return true;
}

// --- Commands ---------------------------------------------------------------------------------

void NotePage::novo()
{
    Table& t = *m_table;
    // Code numbering assumes the byCodigo order; if that index cannot be restored, no note is
    // started.
    if (t.indexName().compare(QLatin1String("byCodigo"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("byCodigo")))
        return;
    // Moving to the last note first places the insertion after it; a failed move stops the
    // command.
    if (!t.isEmpty() && !t.last())
        return;
    // The next code is asked for before inserting, and written into the new record only if the
    // insert succeeds.
    const qint64 code = registry::nextCode(m_db, QStringLiteral("BD_NP"));
    if (!t.insert())
        return;
    t.setValue(QStringLiteral("Codigo"), code);
    m_day->setFocus(Qt::OtherFocusReason);
}

bool NotePage::amountReady()
{
    // applyAmount reads the amount box and writes the figures, the words and the issue date into
    // these three fields; its result decides whether posting and printing go on.
    return receipts::applyAmount(*m_table, static_cast<QLineEdit*>(m_boxes[QStringLiteral("Valor")]),
        { QStringLiteral("Valor"), QStringLiteral("Ou"), QStringLiteral("Data extenso") });
}

bool NotePage::gravar()
{
    Table& t = *m_table;
    // Outside edit or insert there is nothing to save, and false is returned without a message.
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert)
        return false;
    // Values still sitting in the boxes are flushed into the record first; a refusal there stops
    // the save before the numbered post.
    if (!t.flushEditors())
        return false;
    return registry::postNumbered(t);
}

// A previewer set through m_previewer takes the report instead of the modal preview dialog.
void NotePage::preview(const printing::Report& report)
{
    if (m_previewer)
        m_previewer(report);
    else
        printing::ReportPreview::exec(report, this);
}

void NotePage::cancelar() { m_table->cancel(); }

void NotePage::apagar()
{
    if (m_table->isEmpty())
        return;
    // The question defaults to "no", so only an explicit yes deletes the note.
    if (Prompt::instance().ask(QStringLiteral("Deseja realmente apagar essa nota?"), QStringLiteral("Exclusão"),
            PromptIcon::Question, false)
        == PromptAnswer::Yes)
        m_table->remove();
}

// Copies every field of the table definition with its current value, which is what the
// promissory-note layout is built from.
QVariantMap NotePage::record() const
{
    QVariantMap out;
    for (const schema::Field& f : m_table->def().fields)
        out.insert(f.name, m_table->value(f.name));
    return out;
}

void NotePage::imprimir()
{
    // Printing flushes the boxes and writes the amount words first, so the sheet shows the words
    // of the figures on screen.
    if (m_table->isEmpty() || !m_table->flushEditors() || !amountReady())
        return;
    preview(receipts::promissoryNote(record()));
}

void NotePage::payeeChosen(const QString& name)
{
    // Only a company that company::read finds fills the payee's CPF/CNPJ with its cnpj; otherwise
    // nothing changes.
    const company::Company c = company::read(m_db, name);
    if (!c.found)
        return;
    m_table->setValue(QStringLiteral("Cpf"), c.cnpj);
    m_boxes[QStringLiteral("Valor")]->setFocus(Qt::OtherFocusReason);
}

void NotePage::debtorChosen(const QString& name)
{
    // With several clients of the same name, the one with the lowest Codigo is used.
    const sql::Result r = sql::select(m_db,
        QStringLiteral("SELECT Endereco, CIC, RG, Cidade, UF FROM tbCliente WHERE Nome = ? ORDER BY Codigo LIMIT 1"),
        { name });
    if (r.size() == 0)
        return;
    Table& t = *m_table;
    t.setValue(QStringLiteral("End_emitente"), r.value(0, QStringLiteral("Endereco")));
    t.setValue(QStringLiteral("Cpf_emitente"), r.value(0, QStringLiteral("CIC")));
    t.setValue(QStringLiteral("Rg_emitente"), r.value(0, QStringLiteral("RG")));
    t.setValue(QStringLiteral("Cidade"), r.value(0, QStringLiteral("Cidade")));
    t.setValue(QStringLiteral("Uf"), r.value(0, QStringLiteral("UF")));
}

// Runs when the amount box is left. It returns true at once when browsing with the box unchanged,
// or when there is no note.
bool NotePage::valueLeft()
{
    auto* valueBox = static_cast<QLineEdit*>(m_boxes[QStringLiteral("Valor")]);
    Table& t = *m_table;
    if (t.state() == Table::State::Browse && valueBox->text() == t.text(QStringLiteral("Valor")))
        return true;
    if (t.isEmpty())
        return true;
    // The due date is checked first; it only tells, the amount is taken all the same.
    if (!dueDate().isValid())
        Prompt::instance().show(receipts::incompleteDateMessage());
    const receipts::AmountEntry amount = receipts::readAmount(valueBox->text());
    if (!amount.ok()) {
        // An unreadable amount is handed to refuseValue with the box's caption, and the record is
        // left unchanged.
        refuseValue(valueBox, QStringLiteral("Valor da nota"), amount.error);
        return false;
    }
    t.setValue(QStringLiteral("Valor"), amount.figures);
    t.setValue(QStringLiteral("Ou"), amount.words);
    // The issue date written with the amount is always today's date, not the note's due date.
    t.setValue(QStringLiteral("Data extenso"), words::issueDateText(Clock::instance().today()));
    return true;
}

void NotePage::searchDebtor(const QString& text)
{
    // A search box cleared or holding only spaces does not move the list.
    if (text.trimmed().isEmpty())
        return;
    m_table->locate(QStringLiteral("Emitente"), text.trimmed(), { true, true });
}
