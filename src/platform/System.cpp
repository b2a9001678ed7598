#include "platform/System.h"

#include "platform/Folders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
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

void keepNewFilesPrivate()
{
#ifdef Q_OS_UNIX
    ::umask(077);
#endif
}

void ignoreBrokenPipe()
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace sys

namespace {

// The session's runtime folder when it is a real one of ours (as the login manager makes it),
// otherwise the work folder; both are private to the user.
QString personalFolder(bool create)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
#ifdef Q_OS_UNIX
    struct stat st;
    if (!runtime.isEmpty() && ::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return runtime;
#else
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
#endif
    if (create)
        folders::ensure(folders::work());
    return folders::work();
}

QString noticeMarker(const QString& personalLock) { return personalLock + QStringLiteral(".aviso"); }

} // namespace

QString SingleInstance::personalLockPath() const
{
    return personalFolder(false) + u'/' + QFileInfo(m_path).fileName();
}

QString SingleInstance::fallbackNotice()
{
    if (!m_personal)
        return {};
    // Said once per session: the runtime folder is emptied when the user logs out.
    QFile marker(noticeMarker(personalLockPath()));
    if (marker.exists() || !marker.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    marker.close();
    return QStringLiteral("O arquivo de trava \"%1\" não pôde ser usado (%2). Outro usuário deste computador pode "
                          "tê-lo criado sem permissão de acesso.\n\nEste programa passa a usar a trava \"%3\", que "
                          "impede apenas uma segunda cópia aberta por este mesmo usuário. Peça ao administrador do "
                          "computador que apague \"%1\".")
        .arg(QDir::toNativeSeparators(m_path), m_why, QDir::toNativeSeparators(personalLockPath()));
}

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

namespace {

// Opens a lock file without following a link; -1 with errno when it cannot be used.
int openLockFile(const QByteArray& path, mode_t mode)
{
    // Open an existing file without O_CREAT first: in a sticky folder the kernel may refuse O_CREAT
    // on another user's file (protected_regular), though opening it is allowed.
    int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            ::fchmod(fd, mode); // whatever our umask
        else if (errno == EEXIST)
            fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0 && errno != ENOENT) {
        // Another user's file that does not let us write: a read-only open is enough for flock().
        const int first = errno;
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            errno = first;
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

bool SingleInstance::tryLock()
{
    if (m_fd >= 0)
        return true;
    int fd = openLockFile(QFile::encodeName(m_path), 0666);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // another copy runs
            return false;
        }
        m_fd = fd;
        m_personal = false;
        const QString marker = noticeMarker(personalLockPath());
        if (QFileInfo::exists(marker))
            QFile::remove(marker); // a later block is worth saying again
        return true;
    }
    // The machine-wide file is there but unusable for us (no permission, a folder or a link in its
    // place): one copy per user is what is left to guard.
    m_why = errno == EINVAL ? QStringLiteral("não é um arquivo comum") : QString::fromLocal8Bit(std::strerror(errno));
    personalFolder(true);
    fd = openLockFile(QFile::encodeName(personalLockPath()), 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_personal = true;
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
