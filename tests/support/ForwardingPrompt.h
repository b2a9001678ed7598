/*
 * Wraps the globally installed Prompt so a test can intercept some dialogs while the rest keep
 * their usual answers. The constructor saves the current global prompt and installs this object.
 * The destructor puts the saved one back. Each dialog method calls the same method on the inner
 * prompt and returns its result unchanged.
 */
#pragma once

#include "platform/Prompt.h"

// A prompt put in front of another for the lifetime of the object: every box goes on to the inner
// one, so a test overrides only what it wants to watch. The prompt in place before comes back at
// the end.
class ForwardingPrompt : public Prompt {
public:
    // m_previous is read before setInstance runs, so it holds the prompt that was in place and not
    // this object.
    explicit ForwardingPrompt(Prompt& inner)
        : m_inner(inner)
        , m_previous(&Prompt::instance())
    {
        Prompt::setInstance(this);
    }
    // Restores the saved pointer, not m_inner; nested forwarders must end in reverse order of
    // creation, or one that has ended stays installed.
    ~ForwardingPrompt() override { Prompt::setInstance(m_previous); }
    // A copy would restore m_previous a second time when it is destroyed.
    ForwardingPrompt(const ForwardingPrompt&) = delete;
    ForwardingPrompt& operator=(const ForwardingPrompt&) = delete;

    void message(const QString& text, const QString& title, PromptIcon icon) override
    {
        m_inner.message(text, title, icon);
    }
    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel) override
    {
        return m_inner.ask(text, title, icon, withCancel);
    }
    PromptAnswer askRemoval(const QString& text, const QString& title, PromptIcon icon, bool withCancel) override
    {
        return m_inner.askRemoval(text, title, icon, withCancel);
    }
    bool okCancel(const QString& text, const QString& title, PromptIcon icon) override
    {
        return m_inner.okCancel(text, title, icon);
    }
    std::optional<QString> input(const QString& title, const QString& label, const QString& value) override
    {
        return m_inner.input(title, label, value);
    }
    std::optional<QString> password(const QString& title, const QString& label) override
    {
        return m_inner.password(title, label);
    }
    QString openFile(const QString& title, const QString& folder, const QString& filter) override
    {
        return m_inner.openFile(title, folder, filter);
    }
    QString saveFile(const QString& title, const QString& proposedPath, const QString& filter) override
    {
        return m_inner.saveFile(title, proposedPath, filter);
    }
    QString chooseFolder(const QString& title, const QString& folder) override
    {
        return m_inner.chooseFolder(title, folder);
    }
    QStringList openFiles(const QString& title, const QString& folder, const QString& filter) override
    {
        return m_inner.openFiles(title, folder, filter);
    }

private:
    // Not owned: the inner prompt must outlive this object.
    Prompt& m_inner;
    Prompt* m_previous;
};
