#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon toIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

QWidget* owner() { return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow(); }

} // namespace

void WidgetPrompt::message(const QString& text, const QString& title, PromptIcon icon)
{
    QMessageBox box(toIcon(icon), titleOr(title), text, QMessageBox::NoButton, owner());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

PromptAnswer WidgetPrompt::ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel)
{
    QMessageBox box(toIcon(icon), titleOr(title), text, QMessageBox::NoButton, owner());
    QPushButton* yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    QPushButton* cancel = withCancel ? box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : no);
    box.exec();
    if (box.clickedButton() == yes)
        return PromptAnswer::Yes;
    if (box.clickedButton() == no || !withCancel)
        return PromptAnswer::No;
    return PromptAnswer::Cancel;
}

std::optional<QString> WidgetPrompt::input(const QString& title, const QString& label, const QString& value)
{
    QInputDialog dlg(owner());
    dlg.setWindowTitle(titleOr(title));
    dlg.setLabelText(label);
    dlg.setTextValue(value);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

QString WidgetPrompt::openFile(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner(), titleOr(title), folder, filter);
}

QString WidgetPrompt::saveFile(const QString& title, const QString& proposedPath, const QString& filter)
{
    return QFileDialog::getSaveFileName(owner(), titleOr(title), proposedPath, filter);
}

QString WidgetPrompt::chooseFolder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(owner(), titleOr(title), folder);
}
