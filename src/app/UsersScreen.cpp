/*
 * Builds the user-maintenance dialog over USUARIOS.DB. The button bar drives a Table, FieldLink
 * ties the boxes to its fields, and the Table's signals keep the buttons and the visible sections
 * in step. The password box is not bound to a field: it feeds SENHA through an editor hook that
 * writes the hash before any post. protectionCheck runs after every record change and after each
 * action, so the built-in administrator account keeps its login and cannot be deleted, blocked or
 * given another level from here.
 */
#include "app/UsersScreen.h"

#include "data/Passwords.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "widgets/FieldLink.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Login of the built-in administrator account. It is compared exactly, and the login box stores
// upper case, so only that exact text is protected.
const QString builtInAdmin = QStringLiteral("QZW");
}

TFormUsuarios::TFormUsuarios(Database& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_table(new Table(db, QStringLiteral("USUARIOS.DB"), this))
{
    setWindowTitle(QStringLiteral("Cadastro de Usuários..."));
    auto* outer = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("Novo"));
    m_save = new QPushButton(QStringLiteral("Gravar"));
    m_delete = new QPushButton(QStringLiteral("Excluir"));
    m_prior = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), QString());
    m_next = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QString());
    m_prior->setToolTip(QStringLiteral("Anterior"));
    m_next->setToolTip(QStringLiteral("Próximo"));
    m_exit = new QPushButton(QStringLiteral("&SAIR"));
    // The exit button is left out of this loop so the stretch after it pushes it to the far end of
    // the bar.
    for (QPushButton* b : { m_new, m_save, m_delete, m_prior, m_next })
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(m_exit);
    outer->addLayout(bar);

    auto* form = new QFormLayout;
    m_id = new QLineEdit;
    m_inc = new QLineEdit;
    m_alt = new QLineEdit;
    m_name = new QLineEdit;
    m_login = new QLineEdit;
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(15);
    form->addRow(QStringLiteral("ID-Código:"), m_id);
    form->addRow(QStringLiteral("Dt. Inclusão:"), m_inc);
    form->addRow(QStringLiteral("Dt. Alteração:"), m_alt);
    form->addRow(QStringLiteral("Nome:"), m_name);
    form->addRow(QStringLiteral("Login:"), m_login);
    form->addRow(QStringLiteral("Senha:"), m_password);
    outer->addLayout(form);

    m_statusBox = new QGroupBox(QStringLiteral("Status: "));
    auto* statusLayout = new QHBoxLayout(m_statusBox);
    m_blocked = new QCheckBox(QStringLiteral("Bloqueado"));
    statusLayout->addWidget(m_blocked);
    outer->addWidget(m_statusBox);

    m_levelBox = new QGroupBox(QStringLiteral("Nivel de Acesso: "));
    auto* levelLayout = new QVBoxLayout(m_levelBox);
    m_level = new QButtonGroup(this);
    // The button ids 0 to 2 follow this caption order, and they index the value list bound to
    // ADMIN below.
    const QStringList captions = { QStringLiteral("ADMINISTRADOR"), QStringLiteral("PERSONALIZADO*"), QStringLiteral("ORDEM DE SERVIÇO") };
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i]);
        m_level->addButton(r, i);
        levelLayout->addWidget(r);
    }
    outer->addWidget(m_levelBox);

    m_protection = new QLabel(QStringLiteral("Esse Usuario não pode ser deletado Administrador Padrão!"));
    m_protection->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    outer->addWidget(m_protection);
    outer->addStretch();

    using Opt = FieldLink::Options;
    FieldLink::bind(m_id, *m_table, QStringLiteral("ID"), Opt { FieldLink::Case::Normal, {}, {}, true });
    FieldLink::bind(m_inc, *m_table, QStringLiteral("DT_INC"), Opt { FieldLink::Case::Normal, {}, {}, true });
    FieldLink::bind(m_alt, *m_table, QStringLiteral("DT_ALT"), Opt { FieldLink::Case::Normal, {}, {}, true });
    FieldLink::bind(m_name, *m_table, QStringLiteral("NOME"), Opt { FieldLink::Case::Upper, {}, {}, false });
    FieldLink::bind(m_login, *m_table, QStringLiteral("LOGIN"), Opt { FieldLink::Case::Upper, {}, {}, false });
    // Checked means blocked: "N"; unchecked is active: "S".
    FieldLink::bind(m_blocked, *m_table, QStringLiteral("STATUS"), QStringLiteral("N"), QStringLiteral("S"));
    // By id, ADMINISTRADOR stores "S", PERSONALIZADO* stores "P" and ORDEM DE SERVIÇO stores "O".
    FieldLink::bind(m_level, *m_table, QStringLiteral("ADMIN"), { QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("O") });

    // The password box is write-only: typing there starts an edit; the hash is made on saving.
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Typed text is forced to lower case, so the hash is always of the lower-case form; for
        // example, "Abc1" becomes "abc1". setText does not emit textEdited again, so this does not
        // loop.
        if (t != t.toLower())
            m_password->setText(t.toLower());
        m_passwordTyped = true;
        // An edit is only started from Browse. In Insert or Edit the record is already open for
        // changes.
        if (m_table->state() == Table::State::Browse)
            m_table->edit();
        m_save->setEnabled(true);
    });
    // Registered as an editor, so the hash is written into the record before any post, whether
    // the user saves or moves to another record (a move posts what was changed).
    m_table->addEditor(m_password, [this] {
        // When nothing was typed or the box is empty, SENHA is left alone, so saving other fields
        // keeps the old hash. Returning true lets the post go on.
        if (m_passwordTyped && !m_password->text().isEmpty()) {
            m_table->setValue(QStringLiteral("SENHA"), passwords::hash(m_password->text()));
            m_passwordTyped = false;
        }
        return true;
    });
    connect(m_table, &Table::stateChanged, this, [this](Table::State s) {
        if (s == Table::State::Edit) {
            // Every switch to Edit stamps the change date, including the edit started by typing a
            // password.
            m_table->setValue(QStringLiteral("DT_ALT"), Clock::instance().today());
            m_save->setEnabled(true);
        }
        if (s == Table::State::Browse) {
            // After a post or a cancel, the box is emptied and the flag cleared. A password typed
            // but abandoned is then never hashed into another record.
            m_passwordTyped = false;
            m_password->clear();
        }
    });
    connect(m_table, &Table::recordChanged, this, &TFormUsuarios::protectionCheck);

    connect(m_new, &QPushButton::clicked, this, &TFormUsuarios::newRecord);
    connect(m_save, &QPushButton::clicked, this, &TFormUsuarios::save);
    connect(m_delete, &QPushButton::clicked, this, &TFormUsuarios::remove);
    connect(m_prior, &QPushButton::clicked, this, [this] { m_table->prior(); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_table->next(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    // Gravar starts disabled. A new record, an edit or typed password text enables it.
    m_save->setEnabled(false);
    resize(480, 600);
}

TFormUsuarios::~TFormUsuarios() = default;

void TFormUsuarios::showEvent(QShowEvent* event)
{
    // The table is opened only when inactive, so after done() closes it the next show reopens it
    // at the first record. If opening fails, first() is skipped, and protectionCheck then disables
    // Excluir.
    if (!m_table->isActive() && m_table->open())
        m_table->first();
    protectionCheck();
    QDialog::showEvent(event);
}

void TFormUsuarios::done(int result)
{
    m_table->close(); // what was not saved with "Gravar" is not stored
    QDialog::done(result);
}

void TFormUsuarios::protectionCheck()
{
    // Insert is excluded so that a new record is never locked, even when the login typed into it
    // matches.
    const bool builtIn = m_table->text(QStringLiteral("LOGIN")) == builtInAdmin && m_table->state() != Table::State::Insert;
    m_login->setEnabled(!builtIn);
    // Deleting also needs an open, non-empty table.
    m_delete->setEnabled(!builtIn && m_table->isActive() && !m_table->isEmpty());
    m_protection->setVisible(builtIn);
    // Hiding the status and level boxes keeps the built-in account from being blocked or given
    // another level through this form.
    m_statusBox->setVisible(!builtIn);
    m_levelBox->setVisible(!builtIn);
}

void TFormUsuarios::newRecord()
{
    if (!m_table->insert())
        return;
    // "N" is none of the three values mapped to the level buttons.
    m_table->setValue(QStringLiteral("ADMIN"), QStringLiteral("N"));
    m_table->setValue(QStringLiteral("STATUS"), QStringLiteral("S"));
    m_table->setValue(QStringLiteral("DT_INC"), Clock::instance().today());
    m_save->setEnabled(true);
    protectionCheck();
    m_name->setFocus();
}

void TFormUsuarios::save()
{
    // A failed post leaves Gravar enabled so the user can try again.
    if (m_table->post())
        m_save->setEnabled(false);
    protectionCheck();
}

void TFormUsuarios::remove()
{
    if (m_table->text(QStringLiteral("LOGIN")) == builtInAdmin)
        return; // the built-in administrator is never deleted
    if (Prompt::instance().ask(QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        == PromptAnswer::Yes)
        m_table->remove();
    // Refreshes the locks for whichever record is current after the delete or the refusal.
    protectionCheck();
}
