/*
 * One dialog serves the brand, unit and category lists, and each subclass passes only its table,
 * field, captions and name length. A name typed in the upper box becomes a new row through the
 * button or through Enter. Editar puts the current row into edit mode and shows a second box bound
 * to its field, and the navigator's Post or Cancel ends the edit. The table's state drives the
 * buttons: while a row is being inserted or edited, adding and editing are disabled, and the edit
 * box hides again when that state ends.
 */
#include "registries/LookupListScreen.h"

#include "data/Table.h"
#include "platform/Prompt.h"
#include "registries/ProductRules.h"
#include "widgets/FieldLink.h"
#include "widgets/Navigator.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

LookupListScreen::LookupListScreen(Database& db, const Kind& kind, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_table(new Table(db, kind.table, this))
{
    products::installRules();
    setWindowTitle(kind.caption);
    auto* group = new QGroupBox(kind.group, this);
    auto* form = new QVBoxLayout(group);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Nome:"), group));
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("nome"));
    // The width comes from Kind: 30 for brands and categories, 5 for units.
    m_name->setMaxLength(kind.maxLength);
    keepUpperCase(m_name);
    nameRow->addWidget(m_name, 1);
    form->addLayout(nameRow);

    // The box for the entry being edited, shown only while it is.
    m_edit = new QLineEdit(group);
    m_edit->setObjectName(QStringLiteral("editando"));
    m_edit->hide();
    form->addWidget(m_edit);

    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Adicionar"), group);
    m_editButton = new QPushButton(QStringLiteral("Editar"), group);
    m_remove = new QPushButton(QStringLiteral("Remover"), group);
    // No button is auto-default, so Enter in the name box reaches returnPressed and adds the name
    // instead of clicking a button.
    for (QPushButton* b : { m_add, m_editButton, m_remove }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    form->addLayout(buttons);

    form->addWidget(new QLabel(QStringLiteral("Cadastradas"), group));
    m_grid = new QTableView(group);
    m_model = new TableModel(*m_table, { { kind.field, kind.field, {}, 0, {} } }, this);
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    form->addWidget(m_grid, 1);

    m_navigator = new Navigator(*m_table, group);
    m_navigator->setVisibleButtons(
        { Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Post, Navigator::Cancel });
    form->addWidget(m_navigator);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);

    // The list is ordered by the name field, and findNearest in adicionar searches in this same
    // order.
    m_table->setIndexFieldNames(kind.field);
    m_table->open();
    // The edit box shows and writes the current row's field, kept in upper case like the name box.
    FieldLink::bind(m_edit, *m_table, kind.field, { FieldLink::Case::Upper, {}, {}, false });
    connect(m_add, &QPushButton::clicked, this, &LookupListScreen::adicionar);
    connect(m_editButton, &QPushButton::clicked, this, &LookupListScreen::editar);
    connect(m_remove, &QPushButton::clicked, this, &LookupListScreen::remover);
    // Any state change, including Post or Cancel from the navigator, refreshes the buttons and
    // hides the edit box once editing is over.
    connect(m_table, &Table::stateChanged, this, &LookupListScreen::updateButtons);
    connect(m_name, &QLineEdit::returnPressed, this, &LookupListScreen::adicionar);
    updateButtons();
    resize(380, 460);
}

void LookupListScreen::adicionar()
{
    // Surrounding spaces are dropped, so a name of only spaces counts as empty.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        // The same words on the three lists.
        Prompt::instance().show(QStringLiteral("Preencha o nome da marca para adicionar!"));
        m_name->setFocus();
        return;
    }
    if (!m_table->insert())
        return;
    // A failed set or post cancels the insert so the table does not stay in insert state with its
    // buttons disabled; the typed name stays in the box to be corrected.
    if (!m_table->setValue(m_kind.field, name) || !m_table->post()) {
        m_table->cancel();
        m_name->setFocus();
        return;
    }
    // The grid moves to the new entry, and the box is cleared only after a successful post.
    m_table->findNearest({ name });
    m_name->clear();
    m_name->setFocus();
}

void LookupListScreen::editar()
{
    // An empty list has no row to edit, and a refused edit leaves the box hidden.
    if (m_table->isEmpty() || !m_table->edit())
        return;
    m_edit->show();
    m_edit->setFocus();
    // The text is selected so that typing replaces the old name.
    m_edit->selectAll();
}

void LookupListScreen::remover()
{
    if (m_table->isEmpty())
        return;
    if (Prompt::instance().ask(
            QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        == PromptAnswer::Yes)
        m_table->remove();
}

void LookupListScreen::updateButtons()
{
    // Insert counts as editing, so adicionar's own insert disables the buttons until its post or
    // cancel returns the table to browsing; Remover is never disabled here.
    const bool editing = m_table->state() == Table::State::Edit || m_table->state() == Table::State::Insert;
    m_add->setEnabled(!editing);
    m_editButton->setEnabled(!editing);
    if (!editing)
        m_edit->hide();
}

TFormMarcas::TFormMarcas(Database& db, QWidget* parent)
    : LookupListScreen(db,
        { QStringLiteral("tbMarcas"), QStringLiteral("Marca"), QStringLiteral("Cadastro Marcas"),
            QStringLiteral("Marcas"), 30 },
        parent)
{
}

TFormMedidas::TFormMedidas(Database& db, QWidget* parent)
    : LookupListScreen(db,
        { QStringLiteral("tbMedidas"), QStringLiteral("UnMedida"), QStringLiteral("Cadastro Medidas"),
            QStringLiteral("Medidas"), 5 },
        parent)
{
}

TFormCategoria::TFormCategoria(Database& db, QWidget* parent)
    : LookupListScreen(db,
        { QStringLiteral("tbCategoria"), QStringLiteral("Categoria"), QStringLiteral("Cadastro Categorias"),
            QStringLiteral("Categoria"), 30 },
        parent)
{
}
