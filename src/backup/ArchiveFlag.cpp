/*
 * Keeps the per-file backup mark. On Windows it reads and clears the archive attribute directly.
 * Elsewhere, clear() stores the file's current state (modification time and size) and isSet()
 * compares against it, trying an extended attribute first and the fallback list when the file
 * system lacks them. The fallback path and the force switch are process-wide and apply to every
 * later call.
 */
#include "backup/ArchiveFlag.h"

#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/xattr.h>
#endif

namespace archiveflag {

namespace {

    QString g_fallbackFile;
    bool g_forceFallback = false;

    QString fallbackFile()
    {
        // An empty override selects the list in the work folder.
        return g_fallbackFile.isEmpty() ? folders::work() + QStringLiteral("/archive-marks.txt") : g_fallbackFile;
    }

    // What the file looks like now: modification time in milliseconds and size.
    QByteArray stateOf(const QFileInfo& info)
    {
        // For example, a file last modified at 123456 ms with 42 bytes gives "123456:42".
        return QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ':' + QByteArray::number(info.size());
    }

    QString canonical(const QString& path)
    {
        const QString c = QFileInfo(path).canonicalFilePath();
        // canonicalFilePath is empty for a file that does not exist, so the absolute path still
        // gives a key.
        return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
    }

    // Each line holds a state, a tab and a path. The first line with this path wins. A missing
    // list or no match returns empty, which never equals a real state, so isSet reports the mark
    // as set.
    QByteArray fallbackRecord(const QString& path)
    {
        QFile file(fallbackFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray key = canonical(path).toUtf8();
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            const int tab = line.indexOf('\t');
            if (tab > 0 && line.mid(tab + 1) == key)
                return line.left(tab);
        }
        return {};
    }

    bool storeFallbackRecord(const QString& path, const QByteArray& state)
    {
        const QByteArray key = canonical(path).toUtf8();
        QByteArray content;
        QFile old(fallbackFile());
        if (old.open(QIODevice::ReadOnly)) {
            while (!old.atEnd()) {
                const QByteArray line = old.readLine().trimmed();
                const int tab = line.indexOf('\t');
                // On rewrite, the old line for this path and the lines for files that no longer
                // exist are dropped, and so are lines without a tab after the first byte.
                if (tab > 0 && line.mid(tab + 1) != key && QFileInfo::exists(QString::fromUtf8(line.mid(tab + 1))))
                    content += line + '\n';
            }
            old.close();
        }
        content += state + '\t' + key + '\n';
        if (!folders::ensure(QFileInfo(fallbackFile()).absolutePath()))
            return false;
        // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed
        // write leaves the old list in place.
        QSaveFile file(fallbackFile());
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    }

#ifndef Q_OS_WIN
    constexpr const char* attributeName = "user.kelvora.archive";

    // These errors mean the file system has no extended attributes, so the caller switches to the
    // list.
    bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }
#endif

}

bool isSet(const QString& path)
{
#ifdef Q_OS_WIN
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_ARCHIVE);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QByteArray current = stateOf(info);
    if (!g_forceFallback) {
        const QByteArray native = QFile::encodeName(path);
        // A stored state fits in 64 bytes. A longer value makes getxattr fail with ERANGE, which
        // is not "unsupported" and so counts as set.
        char value[64];
        const ssize_t length = getxattr(native.constData(), attributeName, value, sizeof value);
        if (length >= 0)
            return QByteArray(value, int(length)) != current;
        if (!unsupported(errno))
            return true; // no record yet: never stored
    }
    return fallbackRecord(path) != current;
#endif
}

bool clear(const QString& path)
{
#ifdef Q_OS_WIN
    const auto* native = reinterpret_cast<const wchar_t*>(path.utf16());
    const DWORD attributes = GetFileAttributesW(native);
    // Only the archive bit is cleared; the other attributes are written back unchanged.
    return attributes != INVALID_FILE_ATTRIBUTES && SetFileAttributesW(native, attributes & ~FILE_ATTRIBUTE_ARCHIVE);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QByteArray state = stateOf(info);
    if (!g_forceFallback) {
        const QByteArray native = QFile::encodeName(path);
        if (setxattr(native.constData(), attributeName, state.constData(), size_t(state.size()), 0) == 0)
            return true;
        // Other failures, such as a refused permission, return false without trying the list.
        if (!unsupported(errno))
            return false;
    }
    return storeFallbackRecord(path, state);
#endif
}

void setFallbackFile(const QString& path) { g_fallbackFile = path; }

void setForceFallback(bool force) { g_forceFallback = force; }

} // namespace archiveflag
