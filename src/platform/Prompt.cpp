/*
 * Provides the process-wide Prompt. instance() returns the object installed with setInstance(),
 * or, while none is installed, a console fallback that prints each message to stderr and answers
 * every question negatively without reading input.
 */
#include "platform/Prompt.h"

#include <QtGlobal>
#include <cstdio>

namespace {

// Used only when nothing was installed: a program without windows (the command-line tools) still
// gets its messages on stderr and a safe "No" to every question.
class ConsolePrompt final : public Prompt {
public:
    void message(const QString& text, const QString& title, PromptIcon) override
    {
        std::fprintf(stderr, "%s%s\n", title.isEmpty() ? "" : qPrintable(title + QStringLiteral(": ")), qPrintable(text));
    }
    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel) override
    {
        message(text, title, icon);
        // When a Cancel button is offered, Cancel is returned instead of No, matching what closing
        // the box means.
        return withCancel ? PromptAnswer::Cancel : PromptAnswer::No;
    }
    bool okCancel(const QString& text, const QString& title, PromptIcon icon) override
    {
        message(text, title, icon);
        return false;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

// Not owned: setInstance() keeps the pointer as given, so the installed prompt must outlive every
// use of instance(), and nullptr brings back the fallback.
Prompt* g_prompt = nullptr;

}

Prompt& Prompt::instance()
{
    static ConsolePrompt fallback;
    return g_prompt ? *g_prompt : fallback;
}

void Prompt::setInstance(Prompt* prompt) { g_prompt = prompt; }
