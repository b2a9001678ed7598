#include "platform/System.h"

#include "platform/Folders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

void ignoreBrokenPipe()
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace sys

#ifdef Q_OS_UNIX

SingleInstance::SingleInstance(const QString& name)
    : m_path(QStringLiteral("/tmp/") + name + QStringLiteral(".instance"))
{
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

bool SingleInstance::tryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // Open an existing file without O_CREAT first: in a sticky folder the kernel may refuse O_CREAT
    // on another user's file (protected_regular), though opening it is allowed.
    int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::fchmod(fd, 0666); // whatever our umask: every user must be able to open it
        else if (errno == EEXIST)
            fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        // Another user's file that does not let us in: fall back to a read-only open, which is
        // enough for flock().
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

#else

SingleInstance::SingleInstance(const QString& name)
    : m_path(QDir::tempPath() + u'/' + name + QStringLiteral(".lock"))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock()
{
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    return m_lock->tryLock(0);
}

#endif
