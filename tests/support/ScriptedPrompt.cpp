/*
 * Stands in for the process-wide Prompt while the object lives and puts back the one it replaced
 * when destroyed. Each dialog call first appends a Shown record and only then takes an answer, so
 * the record exists even when the script has run out. Answers wait in a first-in, first-out deque
 * of variants. take() consumes the front one only when it holds the kind that dialog needs, so a
 * script must queue answers in exactly the order the code under test opens its dialogs.
 */
#include "ScriptedPrompt.h"

#include <QTest>

// The previous instance is read before setInstance replaces it, so the destructor can hand it
// back.
ScriptedPrompt::ScriptedPrompt()
    : m_previous(&Prompt::instance())
{
    Prompt::setInstance(this);
}

ScriptedPrompt::~ScriptedPrompt() { Prompt::setInstance(m_previous); }

ScriptedPrompt& ScriptedPrompt::yes()
{
    m_answers.emplace_back(PromptAnswer::Yes);
    return *this;
}
ScriptedPrompt& ScriptedPrompt::no()
{
    m_answers.emplace_back(PromptAnswer::No);
    return *this;
}
ScriptedPrompt& ScriptedPrompt::cancel()
{
    m_answers.emplace_back(PromptAnswer::Cancel);
    return *this;
}
// Queuing std::nullopt makes the input box return std::nullopt, as a cancelled box would.
ScriptedPrompt& ScriptedPrompt::input(std::optional<QString> value)
{
    m_answers.emplace_back(std::move(value));
    return *this;
}
ScriptedPrompt& ScriptedPrompt::file(const QString& path)
{
    m_answers.emplace_back(FileAnswer { path, {} });
    return *this;
}

// The first path becomes path and the rest become more: {"a","b","c"} is returned by openFiles as
// {"a","b","c"}. An empty list gives an empty path through value(0), which openFiles reads as
// cancelled.
ScriptedPrompt& ScriptedPrompt::files(const QStringList& paths)
{
    m_answers.emplace_back(FileAnswer { paths.value(0), paths.mid(1) });
    return *this;
}

// Only Message entries count, so questions, input boxes and file dialogs never appear here.
QStringList ScriptedPrompt::messages() const
{
    QStringList out;
    for (const auto& s : shown)
        if (s.kind == Shown::Message)
            out << s.text;
    return out;
}

QString ScriptedPrompt::lastMessage() const
{
    const auto all = messages();
    return all.isEmpty() ? QString() : all.last();
}

// Fails when the queue is empty or when its front holds another kind, for example a queued no()
// met by a file dialog. The mismatched answer stays at the front. qFail only records the failure,
// so the dialog still needs a return value, hence nullopt.
template <typename T> std::optional<T> ScriptedPrompt::take(const char* what, const QString& text)
{
    if (m_answers.empty() || !std::holds_alternative<T>(m_answers.front())) {
        const QByteArray msg = QByteArray("Unexpected ") + what + ": " + text.toUtf8();
        QTest::qFail(msg.constData(), __FILE__, __LINE__);
        return std::nullopt;
    }
    // The answer is copied out before pop_front destroys the element.
    T v = std::get<T>(m_answers.front());
    m_answers.pop_front();
    return v;
}

void ScriptedPrompt::message(const QString& text, const QString& title, PromptIcon icon)
{
    shown.append({ Shown::Message, icon, title, text });
}

PromptAnswer ScriptedPrompt::ask(const QString& text, const QString& title, PromptIcon icon, bool withCancel)
{
    shown.append({ Shown::Question, icon, title, text });
    auto a = take<PromptAnswer>("question", text);
    if (!a)
        return withCancel ? PromptAnswer::Cancel : PromptAnswer::No;
    return *a;
}

PromptAnswer ScriptedPrompt::askRemoval(const QString& text, const QString& title, PromptIcon icon, bool withCancel)
{
    // The trailing true sets opensOnNo for this removal question.
    shown.append({ Shown::Question, icon, title, text, true });
    auto a = take<PromptAnswer>("question", text);
    if (!a)
        return withCancel ? PromptAnswer::Cancel : PromptAnswer::No;
    return *a;
}

bool ScriptedPrompt::okCancel(const QString& text, const QString& title, PromptIcon icon)
{
    shown.append({ Shown::OkCancel, icon, title, text });
    auto a = take<PromptAnswer>("OK/Cancel box", text);
    // Only a queued yes() counts as OK; no(), cancel() or a missing answer give false.
    return a && *a == PromptAnswer::Yes;
}

std::optional<QString> ScriptedPrompt::input(const QString& title, const QString& label, const QString&)
{
    shown.append({ Shown::Input, PromptIcon::None, title, label });
    auto a = take<std::optional<QString>>("input box", label);
    // The outer optional is empty when no answer was queued, and the inner one is empty for a
    // queued cancel; both cases return nullopt.
    return a ? *a : std::nullopt;
}

QString ScriptedPrompt::openFile(const QString& title, const QString&, const QString& filter)
{
    shown.append({ Shown::OpenFile, PromptIcon::None, title, filter });
    auto a = take<FileAnswer>("open-file dialog", title);
    return a ? a->path : QString();
}

QStringList ScriptedPrompt::openFiles(const QString& title, const QString&, const QString& filter)
{
    shown.append({ Shown::OpenFile, PromptIcon::None, title, filter });
    auto a = take<FileAnswer>("open-files dialog", title);
    // An empty first path means cancelled, even when more paths were queued.
    if (!a || a->path.isEmpty())
        return {};
    return QStringList { a->path } + a->more;
}

QString ScriptedPrompt::saveFile(const QString& title, const QString& proposedPath, const QString&)
{
    shown.append({ Shown::SaveFile, PromptIcon::None, title, proposedPath });
    auto a = take<FileAnswer>("save-file dialog", title);
    return a ? a->path : QString();
}

QString ScriptedPrompt::chooseFolder(const QString& title, const QString& folder)
{
    shown.append({ Shown::Folder, PromptIcon::None, title, folder });
    // Folder choices consume a FileAnswer, so file() scripts them too.
    auto a = take<FileAnswer>("folder dialog", title);
    return a ? a->path : QString();
}
