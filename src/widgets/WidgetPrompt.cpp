#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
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

QString titleOr(const QString& title) { return title.isEmpty() ? QApplication::applicationDisplayName() : title; }

// The window a box belongs to. Between one box closing and the next opening the window manager may
// not have handed the focus back yet; a box without an owner then opens beneath a window that
// stays on top, out of the user's sight. So when nothing is active, a visible window (one that
// stays on top first) owns it.
QWidget* owner()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    QWidget* fallback = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!w->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        if (w->windowFlags() & Qt::WindowStaysOnTopHint)
            return w;
        if (!fallback)
            fallback = w;
    }
    return fallback;
}

// A box that no window of ours owns (the "already running" message of a second copy, for one) is
// kept on top: the other copy's login dialog stays on top and would otherwise hide it.
void keepInSight(QMessageBox& box)
{
    if (!box.parentWidget())
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// Messages quote what users typed and what files brought (an invoice's descriptions, a file name):
// shown as they are, a "<h1>" or "<img>" among them is text, never markup to render or fetch.
void showPlain(QMessageBox& box) { box.setTextFormat(Qt::PlainText); }

void showPlain(QInputDialog& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace

void WidgetPrompt::message(const QString& text, const QString& title, PromptIcon icon)
{
    QMessageBox box(toIcon(icon), titleOr(title), text, QMessageBox::NoButton, owner());
    // Enter is its OK wherever the focus sits in the box.
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    showPlain(box);
    keepInSight(box);
    box.exec();
}

namespace {

PromptAnswer askWith(const QString& text, const QString& title, PromptIcon icon, bool withCancel, bool openOnNo)
{
    QMessageBox box(toIcon(icon), titleOr(title), text, QMessageBox::NoButton, owner());
    QPushButton* yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    QPushButton* cancel = withCancel ? box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(openOnNo ? no : yes);
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : no);
    showPlain(box);
    keepInSight(box);
    box.exec();
    if (box.clickedButton() == yes)
        return PromptAnswer::Yes;
    if (box.clickedButton() == no || !withCancel)
        return PromptAnswer::No;
    return PromptAnswer::Cancel;
}

} // namespace

PromptAnswer WidgetPrompt::ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel)
{
    return askWith(text, title, icon, withCancel, false);
}

PromptAnswer WidgetPrompt::askRemoval(const QString& text, const QString& title, PromptIcon icon, bool withCancel)
{
    return askWith(text, title, icon, withCancel, true);
}

bool WidgetPrompt::okCancel(const QString& text, const QString& title, PromptIcon icon)
{
    QMessageBox box(toIcon(icon), titleOr(title), text, QMessageBox::NoButton, owner());
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    showPlain(box);
    keepInSight(box);
    box.exec();
    return box.clickedButton() == ok;
}

std::optional<QString> WidgetPrompt::input(const QString& title, const QString& label, const QString& value)
{
    QInputDialog dlg(owner());
    dlg.setWindowTitle(titleOr(title));
    dlg.setLabelText(label);
    showPlain(dlg);
    dlg.setTextValue(value);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

std::optional<QString> WidgetPrompt::password(const QString& title, const QString& label)
{
    QInputDialog dlg(owner());
    dlg.setWindowTitle(titleOr(title));
    dlg.setLabelText(label);
    showPlain(dlg);
    dlg.setTextEchoMode(QLineEdit::Password);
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

QStringList WidgetPrompt::openFiles(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(owner(), titleOr(title), folder, filter);
}

QString WidgetPrompt::saveFile(const QString& title, const QString& proposedPath, const QString& filter)
{
    return QFileDialog::getSaveFileName(owner(), titleOr(title), proposedPath, filter);
}

QString WidgetPrompt::chooseFolder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(owner(), titleOr(title), folder);
}
