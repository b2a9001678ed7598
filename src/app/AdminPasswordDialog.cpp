/*
 * Dialog with two masked fields for a new administrator password, with an error label under them.
 * Its accept override keeps the dialog open until the first field is filled and both fields agree.
 * password() then returns the first field in lower case. The caller reads it only after exec()
 * returns Accepted.
 */
#include "app/AdminPasswordDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AdminPasswordDialog::AdminPasswordDialog(const QString& dataFolder, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Primeira execução"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Um novo banco de dados será criado em:\n%1\n\n"
                                            "Defina a senha do administrador (usuário QZW).")
                                 .arg(QDir::toNativeSeparators(dataFolder)));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    m_first = new QLineEdit;
    m_second = new QLineEdit;
    for (QLineEdit* e : { m_first, m_second }) {
        e->setEchoMode(QLineEdit::Password);
        // Both fields stop at 15 characters, so the returned password is never longer than that.
        e->setMaxLength(15);
    }
    form->addRow(QStringLiteral("Senha :"), m_first);
    form->addRow(QStringLiteral("Repetir Senha :"), m_second);
    layout->addLayout(form);
    m_error = new QLabel;
    m_error->setStyleSheet(QStringLiteral("color: #b00020"));
    layout->addWidget(m_error);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // The OK button goes through the overridden accept below, so a failed check leaves the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &AdminPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AdminPasswordDialog::reject);
    layout->addWidget(buttons);
}

// Lower-cases the password, so "Segredo" and "segredo" come out the same.
QString AdminPasswordDialog::password() const { return m_first->text().toLower(); }

void AdminPasswordDialog::accept()
{
    if (m_first->text().isEmpty()) {
        m_error->setText(QStringLiteral("Informe a senha."));
        m_first->setFocus();
        return;
    }
    // Compares the fields as typed, before lower-casing, so "Abc" and "abc" count as different.
    if (m_first->text() != m_second->text()) {
        m_error->setText(QStringLiteral("As senhas não conferem."));
        // Only the repeat field is cleared, so the user retypes just the confirmation.
        m_second->clear();
        m_second->setFocus();
        return;
    }
    QDialog::accept();
}
