/*
 * Provides the file operations the backup and restore code build on: reading an entry's kind and
 * time without following links, writing a restored file under a temporary name beside its target,
 * checking a target and renaming into place, and opening a source only when it is a regular file.
 * On Unix each folder of a path is opened one step at a time with descriptor-relative calls that
 * refuse symbolic links, so the folder that was checked is the folder written in. RestoredFile
 * keeps that folder's descriptor from open until the temporary file is committed, finished or
 * discarded. Elsewhere the same functions rely on path checks through QFileInfo and QFile.
 */
#include "backup/SafeFiles.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace safefiles {

// The strerror text is decoded from the local 8-bit encoding.
QString systemError(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

#ifdef Q_OS_UNIX

namespace {

    // The system's file time stamp: seconds and nanoseconds.
    using FileTime = decltype(stat::st_mtim);

    QDateTime fromFileTime(const FileTime& t)
    {
        // Nanoseconds are cut to whole milliseconds: 5 s and 999999999 ns give 5999 ms.
        return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
    }

    // Owns one descriptor and closes it on destruction or reset. release hands it on unclosed,
    // which is how openFolder passes each folder down the walk and the last one out to its caller.
    class Fd {
    public:
        explicit Fd(int fd = -1)
            : m_fd(fd)
        {
        }
        ~Fd() { reset(); }
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        int get() const { return m_fd; }
        int release()
        {
            const int fd = m_fd;
            m_fd = -1;
            return fd;
        }
        void reset(int fd = -1)
        {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = fd;
        }

    private:
        int m_fd;
    };

    // Opens the folder `base` + `parts` one part at a time without following a link (nor letting a
    // file stand for a folder); missing folders are made (0700) when `create`. -1 with the reason in
    // `why` otherwise.
    int openFolder(const QString& base, const QStringList& parts, bool create, QString* why)
    {
        // An error number of 0 means the message is already complete and gets no system text.
        auto fail = [&](const QString& what, int error) {
            *why = error ? QStringLiteral("%1: %2").arg(what, systemError(error)) : what;
            return -1;
        };
        // The base itself is opened by path, links included; only the parts below it are checked
        // one by one.
        Fd folder(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0)
            return fail(base, errno);
        // With base "/" the reported path reads "/a/b" rather than "//a/b".
        QString walked = base == u'/' ? QString() : base;
        for (const QString& part : parts) {
            walked += u'/' + part;
            const QByteArray name = QFile::encodeName(part);
            struct stat st;
            // The entry is examined without following it. A missing part is made only when create
            // is set.
            if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT || !create)
                    return fail(walked, errno);
                // EEXIST is accepted because another process may have made the folder since the
                // check; the openat below then verifies what stands there.
                if (::mkdirat(folder.get(), name.constData(), 0700) != 0 && errno != EEXIST)
                    return fail(walked, errno);
            } else if (S_ISLNK(st.st_mode)) {
                return fail(QStringLiteral("%1: a symbolic link is in the way; nothing is written through it").arg(walked), 0);
            } else if (!S_ISDIR(st.st_mode)) {
                return fail(QStringLiteral("%1: a file is in the way of a folder").arg(walked), 0);
            }
            // O_NOFOLLOW catches a link that appeared after the check. Its ELOOP is reported as
            // ENOTDIR, so the message says "not a folder".
            Fd next(::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
            if (next.get() < 0)
                return fail(walked, errno == ELOOP ? ENOTDIR : errno);
            // The parent is closed and only the child kept, so the walk holds one folder
            // descriptor at a time.
            folder.reset(next.release());
        }
        return folder.release();
    }

    // The folders of an absolute path below "/" and its file name; false when it is not one.
    bool splitAbsolute(const QString& path, QStringList* folders, QByteArray* name)
    {
        const QString clean = QDir::cleanPath(path);
        // "/etc/x" yields folders ["etc"] and name "x"; a relative path, "/" alone, or parts still
        // holding "." or ".." after cleaning are refused.
        if (!clean.startsWith(u'/'))
            return false;
        QStringList parts = clean.mid(1).split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
            return false;
        *name = QFile::encodeName(parts.takeLast());
        *folders = parts;
        return true;
    }

} // namespace

Entry inspect(const QString& path)
{
    Entry entry;
    struct stat st;
    // lstat describes a link itself, not what it points at; when the call fails the entry stays
    // marked as not existing.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return entry;
    entry.exists = true;
    entry.regular = S_ISREG(st.st_mode);
    entry.modified = fromFileTime(st.st_mtim);
    return entry;
}

RestoredFile::RestoredFile() = default;

RestoredFile::~RestoredFile()
{
    // Removes any temporary file not yet committed or finished, then closes the folder kept since
    // open.
    discard();
    if (m_folder >= 0)
        ::close(m_folder);
}

bool RestoredFile::fail(const QString& what, int errorNumber)
{
    m_error = errorNumber ? QStringLiteral("%1: %2").arg(what, systemError(errorNumber)) : what;
    return false;
}

bool RestoredFile::open(const QString& root, const QString& path, const std::function<void(const QString&)>& announce)
{
    m_path = QDir::cleanPath(path);
    // With an empty root the path is taken as absolute under "/". Otherwise it must lie under
    // root: root /r and path /r/a/b.txt give the relative part a/b.txt.
    const bool absolute = root.isEmpty();
    QString base = absolute ? QStringLiteral("/") : QDir::cleanPath(root);
    QString relative;
    if (absolute) {
        relative = m_path.mid(1);
    } else {
        const QString prefix = base.endsWith(u'/') ? base : base + u'/';
        if (!m_path.startsWith(prefix))
            return fail(QStringLiteral("%1: outside the target folder").arg(m_path), 0);
        relative = m_path.mid(prefix.size());
        // The root itself is created by path with mkpath; only the folders below it are walked and
        // made by openFolder.
        if (!QDir().mkpath(base))
            return fail(base, errno);
    }
    QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return fail(QStringLiteral("%1: not a file name").arg(m_path), 0);
    // The last part is the file's own name; the rest are the folders to walk.
    m_name = QFile::encodeName(parts.takeLast());

    QString why;
    Fd folder(openFolder(base, parts, true, &why));
    if (folder.get() < 0)
        return fail(why, 0);

    struct stat st;
    // A missing target is fine, since the rename will create it. One that exists must be a regular
    // file.
    if (::fstatat(folder.get(), m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return fail(QStringLiteral("%1: is a symbolic link; nothing is written through it").arg(m_path), 0);
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("%1: is not a regular file").arg(m_path), S_ISDIR(st.st_mode) ? EISDIR : 0);
    } else if (errno != ENOENT) {
        return fail(m_path, errno);
    }

    // A short name of our own, so that a name near the length limit still gets a temporary twin.
    static std::atomic<int> counter { 0 };
    const QString folderPath = QFileInfo(m_path).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_tempName = ".kvr-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
        m_tempPath = folderPath + u'/' + QFile::decodeName(m_tempName);
        struct stat existing;
        if (::fstatat(folder.get(), m_tempName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        // The path is announced before the file exists, so a caller's journal already lists it if
        // a crash follows creation.
        if (announce)
            announce(m_tempPath);
        // O_EXCL fails with EEXIST if the name was taken since the check; the loop then draws
        // another number, up to 100 tries.
        const int fd = ::openat(
            folder.get(), m_tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_file = std::make_unique<QFile>();
            // AutoCloseHandle gives the descriptor to the QFile; Unbuffered sends each write
            // straight to it.
            if (!m_file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                ::unlinkat(folder.get(), m_tempName.constData(), 0);
                m_file.reset();
                return fail(m_path, EIO);
            }
            // The folder descriptor is kept so that commit and discard act in this same folder
            // even if its path changes later.
            m_folder = folder.release();
            return true;
        }
        if (errno != EEXIST)
            return fail(m_path, errno);
    }
    return fail(m_path, EEXIST);
}

bool RestoredFile::flushAndDate(const QDateTime& modified)
{
    if (!m_file)
        return false;
    if (!m_file->flush())
        return fail(m_path, errno ? errno : EIO);
    const int fd = m_file->handle();
    // UTIME_OMIT in times[0] leaves the access time alone; only the modification time is set. For
    // example, 1500 ms gives 1 s and 500000000 ns.
    if (modified.isValid()) {
        const qint64 ms = modified.toMSecsSinceEpoch();
        FileTime times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(ms / 1000);
        times[1].tv_nsec = long(ms % 1000) * 1000000;
        ::futimens(fd, times);
    }
    // The contents are synced before the caller renames or moves the file, so a name never points
    // at unwritten data.
    if (::fsync(fd) != 0)
        return fail(m_path, errno);
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        return fail(m_path, EIO);
    m_file.reset();
    return true;
}

bool RestoredFile::finish(const QDateTime& modified)
{
    // Unlike commit, finish leaves the file under its temporary name for a later moveIntoPlace.
    // Clearing the name stops discard and the destructor from deleting it.
    if (!flushAndDate(modified)) {
        discard();
        return false;
    }
    // The caller owns the finished file from here on: nothing is discarded any more.
    m_tempName.clear();
    return true;
}

bool RestoredFile::commit(const QDateTime& modified)
{
    if (!flushAndDate(modified))
        return false;
    // The last check: what is under the final name now must still be ours to replace.
    struct stat st;
    // A regular file or a link under the final name is replaced by the rename: a link itself,
    // never what it points to. Any other kind stops the commit and removes the temporary file.
    if (::fstatat(m_folder, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)
        && !S_ISLNK(st.st_mode)) {
        discard();
        return fail(QStringLiteral("%1: is not a regular file").arg(m_path), 0);
    }
    // Both names are relative to the kept folder descriptor, so the rename happens in the folder
    // that was checked at open.
    if (::renameat(m_folder, m_tempName.constData(), m_folder, m_name.constData()) != 0) {
        // errno is saved first because discard's unlinkat may change it.
        const int error = errno;
        discard();
        return fail(m_path, error);
    }
    m_tempName.clear();
    return true;
}

void RestoredFile::discard()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    // After commit or finish the name is empty, so nothing that now belongs to the caller is
    // unlinked.
    if (m_folder >= 0 && !m_tempName.isEmpty())
        ::unlinkat(m_folder, m_tempName.constData(), 0);
    m_tempName.clear();
}

bool checkTarget(const QString& path, QString* why)
{
    QStringList parts;
    QByteArray name;
    if (!splitAbsolute(path, &parts, &name)) {
        *why = QStringLiteral("%1: not an absolute file name").arg(path);
        return false;
    }
    // Nothing is created here, so a missing folder on the way fails like any other obstacle.
    Fd folder(openFolder(QStringLiteral("/"), parts, false, why));
    if (folder.get() < 0)
        return false;
    struct stat st;
    // A missing target passes. An existing one must be a regular file, not a link.
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            *why = QStringLiteral("%1: is a symbolic link; nothing is written through it").arg(path);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            *why = QStringLiteral("%1: is not a regular file").arg(path);
            return false;
        }
    } else if (errno != ENOENT) {
        *why = QStringLiteral("%1: %2").arg(path, systemError(errno));
        return false;
    }
    return true;
}

bool moveIntoPlace(const QString& temporary, const QString& path, QString* why)
{
    QStringList parts;
    QByteArray name;
    // The rename below works within one folder, so the temporary must share the target's folder,
    // as /d/.kvr-12-3 does for /d/a.txt.
    if (!splitAbsolute(path, &parts, &name) || QFileInfo(temporary).absolutePath() != QFileInfo(path).absolutePath()) {
        *why = QStringLiteral("%1: not beside its target").arg(temporary);
        return false;
    }
    Fd folder(openFolder(QStringLiteral("/"), parts, false, why));
    if (folder.get() < 0)
        return false;
    const QByteArray tempName = QFile::encodeName(QFileInfo(temporary).fileName());
    struct stat st;
    // The temporary file must still be there and still be a regular file.
    if (::fstatat(folder.get(), tempName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("%1: the restored file is gone").arg(path);
        return false;
    }
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)
        && !S_ISLNK(st.st_mode)) {
        *why = QStringLiteral("%1: is not a regular file").arg(path);
        return false;
    }
    // A regular file or a link under the target name is replaced by this rename; other kinds were
    // refused just above.
    if (::renameat(folder.get(), tempName.constData(), folder.get(), name.constData()) != 0) {
        *why = QStringLiteral("%1: %2").arg(path, systemError(errno));
        return false;
    }
    ::fsync(folder.get());
    return true;
}

bool openSource(QFile& file, const QString& path, bool followLinks, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO cannot hang; a regular file ignores the flag.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        if (why)
            *why = error == ELOOP ? QStringLiteral("%1: is a symbolic link").arg(path)
                                  : QStringLiteral("%1: %2").arg(path, systemError(error));
        return false;
    }
    struct stat st;
    // fstat checks what was actually opened, not what the path names now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("%1: is not a regular file").arg(path);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

#else // not Q_OS_UNIX: the same promises as far as Qt can give them

Entry inspect(const QString& path)
{
    Entry entry;
    const QFileInfo info(path);
    // QFileInfo::exists follows links, so a dangling link is counted as existing through
    // isSymLink.
    entry.exists = info.exists() || info.isSymLink();
    entry.regular = info.isFile() && !info.isSymLink();
    entry.modified = info.lastModified();
    return entry;
}

RestoredFile::RestoredFile() = default;
RestoredFile::~RestoredFile() { discard(); }

bool RestoredFile::fail(const QString& what, int)
{
    m_error = what;
    return false;
}

bool RestoredFile::open(const QString& root, const QString& path, const std::function<void(const QString&)>& announce)
{
    Q_UNUSED(root);
    m_path = path;
    // The temporary name is fixed as the path plus .kvr-part, and it is announced before any
    // check.
    m_tempPath = path + QStringLiteral(".kvr-part");
    if (announce)
        announce(m_tempPath);
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return fail(QStringLiteral("%1: is not a regular file").arg(path), 0);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("%1: cannot create its folder").arg(path), 0);
    m_file = std::make_unique<QFile>(m_tempPath);
    // Truncate empties a temporary file left by an earlier run under the same name.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString why = m_file->errorString();
        m_file.reset();
        return fail(QStringLiteral("%1: %2").arg(path, why), 0);
    }
    return true;
}

bool RestoredFile::commit(const QDateTime& modified)
{
    if (!m_file || !m_file->flush())
        return fail(m_path, 0);
    if (modified.isValid())
        m_file->setFileTime(modified, QFileDevice::FileModificationTime);
    m_file->close();
    const QString temp = m_file->fileName();
    m_file.reset();
    // QFile::rename does not replace an existing file, so the target is removed first.
    QFile::remove(m_path);
    if (!QFile::rename(temp, m_path)) {
        QFile::remove(temp);
        return fail(m_path, 0);
    }
    return true;
}

bool RestoredFile::finish(const QDateTime& modified)
{
    if (!m_file || !m_file->flush())
        return fail(m_path, 0);
    // Like the Unix finish, this leaves the file under its temporary name and clears the handle,
    // so discard no longer removes it.
    if (modified.isValid())
        m_file->setFileTime(modified, QFileDevice::FileModificationTime);
    m_file->close();
    m_file.reset();
    return true;
}

void RestoredFile::discard()
{
    // Without an open file there is no temporary file to remove.
    if (!m_file)
        return;
    m_file->close();
    QFile::remove(m_file->fileName());
    m_file.reset();
}

bool checkTarget(const QString& path, QString* why)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        *why = QStringLiteral("%1: is not a regular file").arg(path);
        return false;
    }
    return true;
}

bool moveIntoPlace(const QString& temporary, const QString& path, QString* why)
{
    if (!checkTarget(path, why))
        return false;
    // The target is removed first for the same reason as in commit: QFile::rename will not
    // overwrite it.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        *why = QStringLiteral("%1: cannot be moved into place").arg(path);
        return false;
    }
    return true;
}

bool openSource(QFile& file, const QString& path, bool followLinks, QString* why)
{
    const QFileInfo info(path);
    // A link is refused unless followLinks is set; isFile then requires a regular file, following
    // the link when one is allowed.
    if ((info.isSymLink() && !followLinks) || !info.isFile()) {
        if (why)
            *why = QStringLiteral("%1: is not a regular file").arg(path);
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

#endif

} // namespace safefiles
