#include "platform/System.h"

#include "platform/Folders.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace sys {

namespace {
Hooks& hooks()
{
    static Hooks h;
    return h;
}
}

void setHooks(Hooks h) { hooks() = std::move(h); }

bool startProgram(const QString& baseName)
{
    if (hooks().startProgram)
        return hooks().startProgram(baseName);
    return QProcess::startDetached(folders::executable(baseName), {}, folders::programs());
}

bool openUrl(const QString& url)
{
    if (hooks().openUrl)
        return hooks().openUrl(url);
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace sys

SingleInstance::SingleInstance(const QString& name)
    : m_path(QDir::tempPath() + u'/' + name + QStringLiteral(".lock"))
{
}

bool SingleInstance::tryLock()
{
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    return m_lock->tryLock(0);
}
