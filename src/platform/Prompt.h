#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Every message box, question, input box and file dialog of the programs goes through here, so
// that a screen never talks to the windowing system directly and tests can answer in its place.
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Yes, No, Cancel };

class Prompt {
public:
    virtual ~Prompt() = default;

    // A message box with one OK button. An empty title means the program's own name.
    virtual void message(const QString& text, const QString& title, PromptIcon icon) = 0;
    // A Yes/No box (or Yes/No/Cancel when withCancel). Closing the box counts as No (Cancel).
    virtual PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel) = 0;
    // A question whose Yes deletes or removes something. It opens on "Não", so that a stray Enter (or
    // the Enter a barcode scanner sends after its digits) never destroys anything. Prompts that
    // cannot tell the two apart ask the usual way.
    virtual PromptAnswer askRemoval(const QString& text, const QString& title, PromptIcon icon, bool withCancel)
    {
        return ask(text, title, icon, withCancel);
    }
    // An information box with OK and Cancel ("click OK to go on"); true for OK. Closing the box
    // counts as Cancel.
    virtual bool okCancel(const QString& text, const QString& title, PromptIcon icon) = 0;
    // An input box; nullopt when the user cancels.
    virtual std::optional<QString> input(const QString& title, const QString& label, const QString& value) = 0;
    // An input box that does not show what is typed (a password); nullopt when the user cancels.
    virtual std::optional<QString> password(const QString& title, const QString& label)
    {
        return input(title, label, QString());
    }
    // File dialogs; an empty result means the user cancelled. filter is in Qt's "Name (*.ext)" form.
    virtual QString openFile(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& proposedPath, const QString& filter) = 0;
    virtual QString chooseFolder(const QString& title, const QString& folder) = 0;
    // Several files at once; empty when the user cancelled. Prompts without a multiple choice
    // offer one file.
    virtual QStringList openFiles(const QString& title, const QString& folder, const QString& filter)
    {
        const QString one = openFile(title, folder, filter);
        return one.isEmpty() ? QStringList() : QStringList { one };
    }

    void information(const QString& text, const QString& title = {}) { message(text, title, PromptIcon::Information); }
    void warning(const QString& text, const QString& title = {}) { message(text, title, PromptIcon::Warning); }
    void error(const QString& text, const QString& title = {}) { message(text, title, PromptIcon::Error); }
    void show(const QString& text) { message(text, {}, PromptIcon::None); }
    // The usual confirmation: Yes/No with the question icon; true for Yes.
    bool confirm(const QString& text, const QString& title = QStringLiteral("Confirmação"))
    {
        return ask(text, title, PromptIcon::Question, false) == PromptAnswer::Yes;
    }

    // The confirmation of a removal: Yes/No opening on "Não"; true for Yes.
    bool confirmRemoval(const QString& text, const QString& title = QStringLiteral("Confirmação"))
    {
        return askRemoval(text, title, PromptIcon::Question, false) == PromptAnswer::Yes;
    }

    // The prompt in use. Programs install the window implementation at start; tests a scripted one.
    static Prompt& instance();
    static void setInstance(Prompt* prompt);
};
