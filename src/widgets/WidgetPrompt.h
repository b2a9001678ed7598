#pragma once

#include "platform/Prompt.h"

// The prompt of the windowed programs: message boxes, questions, input boxes and file dialogs with
// Portuguese buttons, owned by the active window.
class WidgetPrompt final : public Prompt {
public:
    void message(const QString& text, const QString& title, PromptIcon icon) override;
    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel) override;
    PromptAnswer askRemoval(const QString& text, const QString& title, PromptIcon icon, bool withCancel) override;
    bool okCancel(const QString& text, const QString& title, PromptIcon icon) override;
    std::optional<QString> input(const QString& title, const QString& label, const QString& value) override;
    std::optional<QString> password(const QString& title, const QString& label) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& proposedPath, const QString& filter) override;
    QString chooseFolder(const QString& title, const QString& folder) override;
    QStringList openFiles(const QString& title, const QString& folder, const QString& filter) override;
};
