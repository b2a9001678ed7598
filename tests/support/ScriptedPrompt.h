#pragma once

#include "platform/Prompt.h"

#include <QList>
#include <QString>
#include <deque>
#include <optional>
#include <variant>

// A prompt for tests: records every text shown and answers questions, input boxes and file dialogs
// from a queue. A question that finds no queued answer fails the running test (and answers
// No/Cancel) instead of waiting for a user who is not there.
class ScriptedPrompt final : public Prompt {
public:
    struct Shown {
        enum Kind { Message, Question, OkCancel, Input, OpenFile, SaveFile, Folder } kind;
        PromptIcon icon;
        QString title;
        QString text;
        bool opensOnNo = false; // a removal's question: Enter alone answers No
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // Queue answers, used in order.
    ScriptedPrompt& yes();
    ScriptedPrompt& no();
    ScriptedPrompt& cancel();
    ScriptedPrompt& input(std::optional<QString> value);
    ScriptedPrompt& file(const QString& path); // an empty path cancels the dialog
    ScriptedPrompt& files(const QStringList& paths); // several files of one dialog; none cancels it

    QList<Shown> shown;
    // Texts of the message boxes (not questions), in order.
    QStringList messages() const;
    QString lastMessage() const;
    bool queueEmpty() const { return m_answers.empty(); }
    void clear() { shown.clear(); }

    void message(const QString& text, const QString& title, PromptIcon icon) override;
    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel) override;
    // Answered by yes() (OK) or no()/cancel() (Cancel).
    PromptAnswer askRemoval(const QString& text, const QString& title, PromptIcon icon, bool withCancel) override;
    bool okCancel(const QString& text, const QString& title, PromptIcon icon) override;
    std::optional<QString> input(const QString& title, const QString& label, const QString& value) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& proposedPath, const QString& filter) override;
    QString chooseFolder(const QString& title, const QString& folder) override;
    QStringList openFiles(const QString& title, const QString& folder, const QString& filter) override;

private:
    struct FileAnswer {
        QString path;
        QStringList more; // the other files of a multiple choice
    };
    using Answer = std::variant<PromptAnswer, std::optional<QString>, FileAnswer>;
    template <typename T> std::optional<T> take(const char* what, const QString& text);
    std::deque<Answer> m_answers;
    Prompt* m_previous = nullptr;
};
