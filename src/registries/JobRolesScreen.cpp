/*
 * Runs the role registry as a small dialog over tbFuncao. A name box and Adicionar append and post
 * a role in one step. Editar puts the current row into Edit and reveals a hidden box bound to
 * Funcao, which stays shown until Salvar posts it. The buttons act only while the table is
 * browsing. A stateChanged handler hides the edit box and re-enables the buttons whenever the
 * table returns to Browse, however the edit ended. The two roles the service orders depend on can
 * be neither edited nor removed here.
 */
#include "registries/JobRolesScreen.h"

#include "data/Table.h"
#include "platform/Prompt.h"
#include "registries/JobRoles.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

TFormFuncao::TFormFuncao(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
{
    setWindowTitle(QStringLiteral("Cadastro Função"));
    setObjectName(QStringLiteral("TFormFuncao"));
    // The rules are installed before the table is created, so every post from this dialog is
    // checked for a blank or repeated name.
    roles::installRules();
    m_table = new Table(db, QStringLiteral("tbFuncao"), this);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Nome"));
    // The name box accepts no more characters than the Funcao field is wide.
    m_name->setMaxLength(m_table->def().field(QStringLiteral("Funcao"))->width);
    keepUpperCase(m_name);
    auto* nameLabel = new QLabel(QStringLiteral("Nome:"), this);
    nameLabel->setBuddy(m_name);
    // Only this box is bound to the table; m_name is free text that adicionar reads.
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Funcao"));
    m_edit->hide();

    auto button = [this](const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), caption, this);
        // Not auto-default, so pressing Enter in a box does not also click a button.
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(QStringLiteral("Adicionar"), QStyle::SP_FileDialogNewFolder);
    m_remove = button(QStringLiteral("Remover"), QStyle::SP_TrashIcon);
    m_editButton = button(QStringLiteral("Editar"), QStyle::SP_FileDialogDetailedView);
    m_save = button(QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    // A single column; setStretchLastSection below makes it fill the grid's width.
    m_model = new TableModel(*m_table, { { QStringLiteral("Funcao"), QStringLiteral("Função"), {}, 0, {} } }, this);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    auto* listBox = new QGroupBox(QStringLiteral("Cadastradas"), this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_grid);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_add);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_remove);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_edit, 1);
    buttons->addWidget(m_save);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    layout->addWidget(listBox, 1);

    FieldLink::bind(m_edit, *m_table, QStringLiteral("Funcao"), { FieldLink::Case::Upper, {}, {}, false });
    connect(m_add, &QPushButton::clicked, this, &TFormFuncao::adicionar);
    connect(m_remove, &QPushButton::clicked, this, &TFormFuncao::remover);
    connect(m_editButton, &QPushButton::clicked, this, &TFormFuncao::editar);
    connect(m_save, &QPushButton::clicked, this, &TFormFuncao::salvar);
    // Enter in a box does what the shop would click next.
    connect(m_name, &QLineEdit::returnPressed, this, &TFormFuncao::adicionar);
    connect(m_edit, &QLineEdit::returnPressed, this, &TFormFuncao::salvar);
    // However an edit ends (saved, or posted by moving to another role), the list is back to browsing.
    connect(m_table, &Table::stateChanged, this, [this](Table::State s) {
        if (s == Table::State::Browse)
            editingEnded();
    });

    // The table is opened and placed on its first row before the model is attached to the grid.
    m_table->open();
    m_table->first();
    m_model->attach(m_grid);
    resize(420, 420);
}

int TFormFuncao::open(Database& db, QWidget* parent)
{
    TFormFuncao form(db, parent);
    return screens::execModal(&form);
}

void TFormFuncao::adicionar()
{
    Table& t = *m_table;
    // Adding is allowed only while browsing, so an open edit is never interrupted.
    if (t.state() != Table::State::Browse)
        return;
    const QString typed = m_name->text().trimmed();
    if (typed.isEmpty()) {
        Prompt::instance().show(QStringLiteral("Preencha o nome da Função para adicionar!"));
        return;
    }
    // This prefix test is stricter than the post rule: typing "TEC" is refused when "TÉCNICO"
    // exists, and the typed text is cleared.
    if (roles::isRegistered(m_db, typed)) {
        Prompt::instance().show(QStringLiteral("Função Já Cadastrada"));
        m_name->clear();
        return;
    }
    if (!t.append())
        return;
    // If the value is refused or the post fails, for example when the installed rule refuses it,
    // the appended row is cancelled so no blank row is left behind.
    if (!t.setValue(QStringLiteral("Funcao"), typed) || !t.post()) {
        t.cancel();
        return;
    }
    // The box is cleared only after a successful post, so a refused name stays there to be
    // corrected.
    m_name->clear();
}

void TFormFuncao::remover()
{
    Table& t = *m_table;
    // There is nothing to remove from an empty list, and removal is refused while an edit is open.
    if (t.recordCount() == 0 || t.state() != Table::State::Browse)
        return;
    // The comparison ignores accents, so "Tecnico" is protected just as "TÉCNICO" is.
    if (roles::isProtected(t.text(QStringLiteral("Funcao")))) {
        Prompt::instance().show(QStringLiteral("Não pode ser excluído Função Ligada a Ordem de Serviço"));
        return;
    }
    // Only an explicit Yes deletes the row.
    if (Prompt::instance().ask(
            QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        == PromptAnswer::Yes)
        t.remove();
}

void TFormFuncao::editar()
{
    Table& t = *m_table;
    if (t.recordCount() == 0 || t.state() != Table::State::Browse)
        return;
    if (roles::isProtected(t.text(QStringLiteral("Funcao")))) {
        Prompt::instance().show(QStringLiteral("Não pode ser Editado função ligada a Ordem de Serviço"));
        return;
    }
    // If the table refuses Edit, the edit box stays hidden and the buttons stay as they were.
    if (!t.edit())
        return;
    m_edit->show();
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->selectAll();
    // Editar and Adicionar stay off until editingEnded turns them back on.
    m_editButton->setEnabled(false);
    m_add->setEnabled(false);
}

void TFormFuncao::salvar()
{
    Table& t = *m_table;
    // Outside Edit or Insert there is nothing to post, and the widgets are simply reset.
    if (t.state() == Table::State::Edit || t.state() == Table::State::Insert) {
        // A refused post keeps the edit open and the edit box shown.
        if (!t.post())
            return;
    }
    // A successful post also reaches editingEnded through the stateChanged handler; running it
    // twice changes nothing more.
    editingEnded();
}

void TFormFuncao::editingEnded()
{
    m_edit->hide();
    m_editButton->setEnabled(true);
    m_add->setEnabled(true);
}
