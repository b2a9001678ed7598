/*
 * Builds the shared registry dialog. It holds a table opened on the code index, a record bar whose
 * buttons run novo, gravar, cancelar, deletar and imprimir, a search box that seeks by the name
 * index, a form grid that subclasses fill through addBox, and a grid view fed by a TableModel. A
 * subclass constructs the screen, adds its boxes, then calls start(), which installs the numbering
 * and the before-save hook before opening the table. The table's index moves between code order
 * (novo) and name order (localizar) as the commands need.
 */
#include "registries/RegistryScreen.h"

#include "data/Table.h"
#include "platform/Prompt.h"
#include "registries/Numbering.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/RecordBar.h"
#include "widgets/UpperCaseBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

RegistryScreen::RegistryScreen(Database& db, const Setup& setup, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_setup(setup)
{
    // The dialog owns the table, which starts in code order.
    m_table = new Table(db, setup.tableName, this);
    m_table->setIndexName(setup.codeIndex);

    m_pages = new QTabWidget(this);
    // Created without a parent; addTab reparents it under the tab widget.
    m_page = new QWidget;
    m_pages->addTab(m_page, setup.page);

    m_bar = new RecordBar(*m_table, m_page);
    m_bar->setCaption(RecordBar::Insert, QStringLiteral("Incluir Novo"));
    m_bar->setCaption(RecordBar::Post, QStringLiteral("Salvar"));
    m_bar->setCaption(RecordBar::Remove, QStringLiteral("Deletar"));
    m_bar->setCaption(RecordBar::Print, QStringLiteral("&Imprimir"));
    m_bar->setCaption(RecordBar::Cancel, QStringLiteral("Cancelar"));
    m_bar->setMayDelete(true);
    m_bar->setOffersRefusedEdits(true);

    m_search = new QLineEdit(m_page);
    m_search->setObjectName(QStringLiteral("Localizar"));
    m_search->setMaxLength(100);
    // Names are upper case, and so is what looks for them.
    keepUpperCase(m_search);
    auto* searchLabel = new QLabel(QStringLiteral("Localizar:"), m_page);
    searchLabel->setBuddy(m_search);

    m_top = new QHBoxLayout;
    m_top->addWidget(m_bar);
    m_top->addStretch();
    m_top->addWidget(searchLabel);
    m_top->addWidget(m_search);

    m_form = new QGridLayout;
    m_form->setHorizontalSpacing(8);
    m_form->setVerticalSpacing(4);

    m_grid = new QTableView(m_page);
    m_grid->setObjectName(QStringLiteral("grid"));
    // The model exists from here on, but it reaches the grid only in start(), once the table is
    // open.
    m_model = new TableModel(*m_table, setup.gridColumns, this);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(m_page);
    layout->addLayout(m_top);
    layout->addLayout(m_form);
    layout->addWidget(m_grid, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(m_pages);

    connect(m_bar, &RecordBar::insertClicked, this, &RegistryScreen::novo);
    // gravar and imprimir are pure virtual, so these calls run the subclass's versions.
    connect(m_bar, &RecordBar::postClicked, this, [this] { gravar(); });
    connect(m_bar, &RecordBar::cancelClicked, this, &RegistryScreen::cancelar);
    connect(m_bar, &RecordBar::removeClicked, this, &RegistryScreen::deletar);
    connect(m_bar, &RecordBar::printClicked, this, [this] { imprimir(); });
    // Every keystroke seeks again, so the grid follows the text as it is typed.
    connect(m_search, &QLineEdit::textChanged, this, &RegistryScreen::localizar);

    // The grid keeps its own Enter; a memo breaks lines with Shift+Enter.
    new EnterMovesFocus(this, [this](QWidget* focus, QKeyEvent* key) {
        return focus == m_grid || (qobject_cast<QPlainTextEdit*>(focus) && (key->modifiers() & Qt::ShiftModifier));
    });
    resize(860, 600);
}

RegistryScreen::~RegistryScreen() = default;

void RegistryScreen::start()
{
    // Every save of a new record, also the one a move makes, is numbered by the cursor under the
    // table's numbering lock.
    m_table->setNumberedField(QStringLiteral("Codigo"));
    // The numbered field and the hook are set before open(), so no save can happen without them.
    m_table->setBeforePost([this](Table& t) { return beforeSave(t); });
    m_table->open();
    m_table->first();
    // Attached last, when the table is already at its first record.
    m_model->attach(m_grid);
}

QWidget* RegistryScreen::box(const QString& field) const
{
    // A linear scan, because QHash lookup is case-sensitive and callers may spell a field in any
    // case; if two registered names differ only in case, whichever the hash yields first wins.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return nullptr;
}

void RegistryScreen::novo()
{
    Table& t = *m_table;
    // A pending edit or insert is left alone; "Incluir Novo" does nothing until it is saved or
    // cancelled.
    if (t.state() == Table::State::Edit || t.state() == Table::State::Insert)
        return;
    // If code order cannot be restored, no record is added.
    if (t.indexName().compare(m_setup.codeIndex, Qt::CaseInsensitive) != 0 && !t.setIndexName(m_setup.codeIndex))
        return;
    // Whether the table is empty is a matter of its records, not of the number the current one shows.
    if (!t.isEmpty() && !t.last())
        return;
    // The code is taken before insert() starts the new record, so it can be shown in the "Codigo"
    // box at once.
    const qint64 code = registry::nextCode(m_db, m_setup.tableName);
    if (!t.insert())
        return;
    t.setValue(QStringLiteral("Codigo"), code);
    newRecord(t);
    // Focus goes to "Nome" only when the subclass registered a box for it.
    if (QWidget* name = box(QStringLiteral("Nome")))
        name->setFocus(Qt::OtherFocusReason);
}

bool RegistryScreen::postRecord() { return registry::postNumbered(*m_table); }

void RegistryScreen::cancelar() { m_table->cancel(); }

void RegistryScreen::deletar()
{
    Table& t = *m_table;
    if (t.isEmpty())
        return;
    // Only an explicit Yes removes the record; any other answer leaves it.
    if (Prompt::instance().ask(
            QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        == PromptAnswer::Yes)
        t.remove();
}

void RegistryScreen::localizar(const QString& text)
{
    Table& t = *m_table;
    // If name order cannot be set, the cursor stays where it is.
    if (t.indexName().compare(m_setup.nameIndex, Qt::CaseInsensitive) != 0 && !t.setIndexName(m_setup.nameIndex))
        return;
    // Clearing the box returns to the first name rather than searching for an empty key.
    if (text.isEmpty())
        t.first();
    else
        t.findNearest({ text });
}

void RegistryScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape does not throw away the screen and what is being typed in it.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event without passing it on keeps QDialog from treating Escape as
        // reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
