#pragma once

// The pieces the archive engine's writer and reader share: the format's constants, the running
// hash that ties a split archive's volumes, the window of blocks in flight and the file
// collection. Private to the engine: only BackupFile.cpp includes it (through the writer's and
// reader's headers), so its helpers are
// brought into that file's scope below.

#include "backup/BackupFile.h"

#include "backup/ArchiveFlag.h"
#include "backup/ArchiveText.h"
#include "backup/BlockCodec.h"
#include "backup/BlockWorkers.h"
#include "backup/DosDate.h"
#include "backup/SafeFiles.h"
#include "backup/Steps.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <sodium.h>

namespace archiveparts {

const QByteArray dataTag("EC2\0", 4);
const QByteArray fileListName("FILE:LIST");
const QByteArray volumeMarker("NEXT:DISK");
constexpr int volumeMarkerLength = 12;
constexpr int lastVolume = 999; // the marker has room for three digits
// Longest name or title we accept when reading; real paths are far shorter, and this keeps a
// damaged length from allocating gigabytes.
constexpr qint32 longestText = 32767;

// What the entry that ties a split archive's volumes holds: this prefix, the digest in hex, CR LF.
const QByteArray tiePrefix("blake2b-256:");
constexpr int tieDigestBytes = 32;
constexpr qint64 tieContentSize = 12 + 2 * tieDigestBytes + 2;

// A running BLAKE2b-256 of archive bytes, for the tie entry.
class TieHash {
public:
    TieHash()
    {
        static const bool ready = sodium_init() >= 0;
        Q_UNUSED(ready);
        crypto_generichash_init(&m_state, nullptr, 0, tieDigestBytes);
    }
    bool active() const { return m_active; }
    void start() { m_active = true; }
    void stop() { m_active = false; }
    void add(const char* data, qint64 size)
    {
        if (m_active && size > 0)
            crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(data), quint64(size));
    }
    // The digest in hex of everything added, and more; nothing is added after.
    QByteArray seal(const QByteArray& more = {})
    {
        add(more.constData(), more.size());
        m_active = false;
        if (m_sealed)
            return {}; // a second entry of that name: nothing it could match
        m_sealed = true;
        unsigned char out[tieDigestBytes] = {};
        crypto_generichash_final(&m_state, out, tieDigestBytes);
        return QByteArray(reinterpret_cast<const char*>(out), tieDigestBytes).toHex();
    }

private:
    crypto_generichash_state m_state;
    bool m_active = false;
    bool m_sealed = false;
};

inline blockcodec::Level codecLevel(TBackupFile::TCompressionLevel level)
{
    switch (level) {
    case TBackupFile::clFastest:
        return blockcodec::Level::Fastest;
    case TBackupFile::clNone:
        return blockcodec::Level::None;
    case TBackupFile::clMax:
        return blockcodec::Level::Max;
    case TBackupFile::clDefault:
        break;
    }
    return blockcodec::Level::Default;
}

// Blocks in flight per thread: enough to keep every thread busy while the writer waits on the disk,
// few enough that memory stays a handful of blocks whatever the file sizes.
constexpr int blocksPerWorker = 4;

// One block on its way through the workers: what was read, and what it became.
struct PendingBlock {
    std::vector<char> in = std::vector<char>(TBackupFile::blockSize);
    std::vector<char> out = std::vector<char>(TBackupFile::blockSize);
    int size = 0; // bytes read, or decoded (raw blocks)
    int result = 0; // compressing: stream length, 0 when it did not fit, -1 failed; inflating: bytes or -1
    qint32 length = 0; // inflating: the block's stored length
    enum Kind { Data, End, Damaged, Problem } kind = Data;
    QString problem;
    BlockWorkers::Ticket ticket;
};

// Recycles the blocks so a run allocates a window's worth once.
class BlockWindow {
public:
    explicit BlockWindow(int capacity)
        : m_capacity(capacity)
    {
    }
    bool full() const { return int(m_queue.size()) >= m_capacity; }
    bool empty() const { return m_queue.empty(); }
    PendingBlock& push()
    {
        std::unique_ptr<PendingBlock> block;
        if (m_free.empty()) {
            block = std::make_unique<PendingBlock>();
        } else {
            block = std::move(m_free.back());
            m_free.pop_back();
        }
        block->kind = PendingBlock::Data;
        block->problem.clear();
        block->result = 0;
        block->ticket = {};
        m_queue.push_back(std::move(block));
        return *m_queue.back();
    }
    PendingBlock& front() { return *m_queue.front(); }
    // The block just pushed, when there turned out to be nothing to put in it.
    void dropLast()
    {
        m_free.push_back(std::move(m_queue.back()));
        m_queue.pop_back();
    }
    void pop()
    {
        m_free.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    // Work handed out must be finished before its buffers are dropped or reused.
    void drain(BlockWorkers& workers)
    {
        for (auto& block : m_queue)
            workers.wait(block->ticket);
        while (!m_queue.empty())
            pop();
    }

private:
    int m_capacity;
    std::deque<std::unique_ptr<PendingBlock>> m_queue;
    std::vector<std::unique_ptr<PendingBlock>> m_free;
};

inline QByteArray int32Bytes(qint32 value)
{
    const auto u = static_cast<quint32>(value);
    const char bytes[4] = { char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24 & 0xFF) };
    return QByteArray(bytes, 4);
}

inline qint32 int32From(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<qint32>(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

// DOS wildcards: '*' any run, '?' one character, without regard to case. "*.*" takes every name,
// with or without an extension.
inline bool wildcardMatch(QStringView name, QStringView mask)
{
    if (mask == u"*.*" || mask == u"*")
        return true;
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    if (m == mask.size())
        return true;
    // "name.*" also takes "name" without an extension.
    return mask.mid(m) == u".*";
}

// The name a file is stored under: its full path with the platform's separators. Where names are
// blind to case it is stored in lower case, as other writers do; elsewhere "Dados" and "dados" are two
// folders, so the real case is kept.
inline QString storedNameFor(const QString& path)
{
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    return QDir::toNativeSeparators(path).trimmed().toLower();
#else
    return QDir::toNativeSeparators(path).trimmed();
#endif
}

inline bool isVolumeOf(const QFileInfo& file, const QFileInfo& archive)
{
    static const QRegularExpression threeDigits(QStringLiteral("^\\d{3}$"));
    return file.absolutePath() == archive.absolutePath() && file.completeBaseName() == archive.completeBaseName()
        && threeDigits.match(file.suffix()).hasMatch();
}

struct Collection {
    bool incrementalOnly = false;
    bool followLinks = false;
    QStringList files;
    QSet<QString> seen;
    QStringList skipped;
};

inline void collectFiles(const QString& filePattern, const QFileInfo& archive, Collection& found)
{
    // The subfolder switch is a separate word at the end ("/data/*.* /s"), so that a path such as
    // "/srv/..." is not taken for it.
    static const QRegularExpression subfolders(
        QStringLiteral("^(.*\\S)\\s+/s\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QString pattern = filePattern.trimmed();
    const auto match = subfolders.match(pattern);
    const bool recursive = match.hasMatch();
    if (recursive)
        pattern = match.captured(1).trimmed();
    if (pattern.isEmpty())
        return;
    const QFileInfo patternInfo(QDir::fromNativeSeparators(pattern));
    const QString mask = patternInfo.fileName();
    const QDir folder(patternInfo.absolutePath());

    if (recursive) {
        const auto subdirs
            = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& sub : subdirs)
            collectFiles(sub.absoluteFilePath() + u'/' + mask + QStringLiteral(" /s"), archive, found);
    }

    const auto entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!wildcardMatch(entry.fileName(), mask))
            continue;
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (found.seen.contains(path))
            continue;
        if (archive.exists() && (entry == archive || isVolumeOf(entry, archive)))
            continue;
        found.seen.insert(path);
        if (entry.isSymLink() && !found.followLinks) {
            found.skipped.append(QStringLiteral("%1: symbolic link not followed").arg(path));
            continue;
        }
        if (!entry.isFile()) {
            found.skipped.append(QStringLiteral("%1: not a regular file").arg(path));
            continue;
        }
        if (found.incrementalOnly && !archiveflag::isSet(path))
            continue;
        found.files.append(path);
    }
}

} // namespace archiveparts

// The writer and reader below are members of TBackupFile and name these pieces as the engine always has.
using namespace archiveparts;
