/*
 * Lets the logged-in user replace their own password through a modal form with three masked boxes
 * that turn input to lower case. OK runs change() and Cancel rejects. change() checks three things
 * in order: that the current password matches the stored one for the login, that both new entries
 * agree, and that the new one is not empty. It then writes the hashed password to the same user
 * row it read, and each failure shows an error and moves the focus back. done() wipes all three
 * boxes however the dialog closes, and showEvent() puts the cursor in the current-password box.
 */
#include "app/PasswordChangeDialog.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "platform/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormAlteraSenha::TFormAlteraSenha(Database& db, const QString& currentLogin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_db(db)
    , m_login(currentLogin)
{
    setWindowTitle(QStringLiteral("Alteração de Senha"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_current = new QLineEdit;
    m_new = new QLineEdit;
    m_repeat = new QLineEdit;
    for (QLineEdit* e : { m_current, m_new, m_repeat }) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(15);
        // Every keystroke is folded to lower case, so "Abc" becomes "abc"; comparing the text
        // first skips the setText when nothing would change.
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            if (t != t.toLower())
                e->setText(t.toLower());
        });
    }
    form->addRow(QStringLiteral("Senha Atual :"), m_current);
    form->addRow(QStringLiteral("Nova Senha :"), m_new);
    form->addRow(QStringLiteral("Repetir Nova Senha :"), m_repeat);
    outer->addLayout(form);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_cancel = new QPushButton(QStringLiteral("&Cancelar"));
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TFormAlteraSenha::change);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormAlteraSenha::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_current->setFocus();
}

void TFormAlteraSenha::done(int result)
{
    m_current->clear();
    m_new->clear();
    m_repeat->clear();
    QDialog::done(result);
}

void TFormAlteraSenha::change()
{
    // Looks the login up with the dialect's exact comparison; if two rows shared a login, ORDER BY
    // ID LIMIT 1 takes the lower ID, for example 3 before 7.
    const auto r = sql::select(m_db,
        QStringLiteral("SELECT ID, SENHA FROM USUARIOS WHERE %1 ORDER BY ID LIMIT 1").arg(m_db.dialect().exactEquals(QStringLiteral("LOGIN"))),
        { m_login });
    // A failed query, a missing user and a wrong password all give the same message, and the
    // update below is not reached.
    if (!r.ok() || r.size() == 0 || !passwords::verify(r.value(0, QStringLiteral("SENHA")).toString(), m_current->text())) {
        Prompt::instance().error(QStringLiteral("Senha Atual Incorreta"), QStringLiteral("Erro"));
        m_current->setFocus();
        return;
    }
    if (m_new->text() != m_repeat->text()) {
        Prompt::instance().error(QStringLiteral("A Nova Senha não confere com Repetir Nova Senha!"), QStringLiteral("Erro"));
        m_new->setFocus();
        return;
    }
    // An empty password could never log in again: refuse it instead of locking the user out.
    if (m_new->text().isEmpty()) {
        Prompt::instance().error(QStringLiteral("A Nova Senha não pode ficar em branco!"), QStringLiteral("Erro"));
        m_new->setFocus();
        return;
    }
    // The ID from the lookup picks the row to update, so the user whose password was just checked
    // is the one changed.
    const auto w = sql::exec(m_db, QStringLiteral("UPDATE USUARIOS SET SENHA = ? WHERE ID = ?"),
        { passwords::hash(m_new->text()), r.value(0, QStringLiteral("ID")) });
    if (!w.ok()) {
        Prompt::instance().error(w.error, QStringLiteral("Erro"));
        return;
    }
    Prompt::instance().information(QStringLiteral("Senha Alterada com Sucesso!"), QStringLiteral("Confiração"));
    accept();
}
