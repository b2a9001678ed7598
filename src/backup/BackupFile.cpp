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

namespace {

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

blockcodec::Level codecLevel(TBackupFile::TCompressionLevel level)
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

QByteArray int32Bytes(qint32 value)
{
    const auto u = static_cast<quint32>(value);
    const char bytes[4] = { char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24 & 0xFF) };
    return QByteArray(bytes, 4);
}

qint32 int32From(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<qint32>(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

// DOS wildcards: '*' any run, '?' one character, without regard to case. "*.*" takes every name,
// with or without an extension.
bool wildcardMatch(QStringView name, QStringView mask)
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
QString storedNameFor(const QString& path)
{
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    return QDir::toNativeSeparators(path).trimmed().toLower();
#else
    return QDir::toNativeSeparators(path).trimmed();
#endif
}

bool isVolumeOf(const QFileInfo& file, const QFileInfo& archive)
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

void collectFiles(const QString& filePattern, const QFileInfo& archive, Collection& found)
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

}

// ---------------------------------------------------------------------------------------------
// Writing

class TBackupFile::Writer {
public:
    Writer(TBackupFile& engine, const QString& archive)
        : m_engine(engine)
        , m_archive(archive)
        , m_workers(BlockWorkers::threadsFor(engine.m_threads))
        , m_window(blocksPerWorker * m_workers.states())
    {
        m_encodersReady = true;
        for (int i = 0; i < m_workers.states(); ++i) {
            m_compressors.push_back(
                std::make_unique<blockcodec::Compressor>(codecLevel(engine.m_compressionLevel), engine.m_encoder));
            m_encodersReady = m_encodersReady && m_compressors.back()->ready();
        }
    }

    ~Writer()
    {
        m_window.drain(m_workers);
        if (m_file)
            m_file->close();
    }

    bool open()
    {
        if (!m_encodersReady) {
            m_engine.fail(errCompression, QStringLiteral("the compressor cannot be started"));
            return false;
        }
        m_volumeSize = 0;
        m_blocksInVolume = 0;
        m_engine.m_volume = 1;
        if (m_archive == streamName) {
            m_device = m_engine.m_stream;
            if (!m_device || !m_device->isWritable()) {
                m_engine.fail(errCannotWriteArchive, QStringLiteral("%1: no writable stream attached").arg(streamName));
                return false;
            }
            return true;
        }
        return openVolume(m_archive);
    }

    bool writeInt(qint32 value) { return writeBytes(int32Bytes(value)); }

    bool writeBytes(const QByteArray& bytes) { return writeBytes(bytes.constData(), bytes.size()); }

    bool writeBytes(const char* data, qint64 size)
    {
        if (m_device->write(data, size) != size) {
            m_engine.fail(errCannotWriteArchive,
                QStringLiteral("%1: %2").arg(m_file ? m_file->fileName() : streamName, m_device->errorString()));
            return false;
        }
        m_tie.add(data, size);
        m_volumeSize += size;
        return true;
    }

    // Every byte written from now on counts towards the tie entry's digest.
    void startTie() { m_tie.start(); }
    // The digest of everything written so far and of the tie entry's own name and date.
    QByteArray sealTie(const QByteArray& entryStart) { return m_tie.seal(entryStart); }

    bool writeName(const QByteArray& name) { return writeInt(qint32(name.size())) && writeBytes(name); }

    // One entry: name, date, tag and the file's blocks, across volumes when the size limit says so.
    // False when the run has to stop (error, cancel, refused disk).
    // Exactly `size` bytes are stored, the size the header and the file list declare: a file that
    // grew meanwhile is stored as it was listed, one that shrank fails the backup.
    bool storeFile(
        QIODevice& source, const QByteArray& storedName, quint32 date, const QString& progressName, qint64 size)
    {
        if (!writeName(storedName) || !writeInt(qint32(date)) || !writeBytes(dataTag))
            return false;
        // The workers compress the blocks read ahead; they are written here, in their order, so the
        // archive comes out as one thread would have written it.
        qint64 left = size;
        bool sourceDone = false;
        const auto stop = [&] {
            m_window.drain(m_workers);
            return false;
        };
        for (;;) {
            while (!sourceDone && !m_window.full())
                sourceDone = readAhead(source, progressName, size, left);
            if (m_window.empty())
                break;
            PendingBlock& block = m_window.front();
            if (block.kind == PendingBlock::Problem) {
                m_engine.fail(errCannotReadFile, block.problem);
                return stop();
            }
            m_workers.wait(block.ticket);
            if (volumeFull() && !nextVolume())
                return stop();
            if (!writeBlock(block))
                return stop();
            const int got = block.size;
            m_window.pop();
            m_engine.m_processedBytes += got;
            m_engine.processEvents();
            m_engine.progress(progressName, m_engine.percentDone());
            if (!m_engine.m_continue)
                return stop();
        }
        return writeInt(0);
    }

    bool close()
    {
        if (!m_file)
            return true; // a stream stays open for its owner
        // Synced before it counts as written: the archive may be all that is left after a power cut.
        bool ok = m_file->flush() && m_file->error() == QFileDevice::NoError;
#ifdef Q_OS_UNIX
        ok = ok && ::fsync(m_file->handle()) == 0;
#endif
        const QString name = m_file->fileName();
        const QString why = m_file->errorString();
        m_file->close();
        m_file.reset();
        m_device = nullptr;
        if (!ok)
            m_engine.fail(errCannotWriteArchive, QStringLiteral("%1: %2").arg(name, why));
        return ok;
    }

private:
    bool openVolume(const QString& name)
    {
        m_file = std::make_unique<QFile>(name);
        // Archives hold the users' password hashes: private to their owner whatever the umask.
        // (An archive that was there keeps its place but loses the others' rights; a file system
        // without modes, such as a memory stick's, keeps its own.)
        if (!m_file->open(
                QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            m_engine.fail(errCannotWriteArchive, QStringLiteral("%1: %2").arg(name, m_file->errorString()));
            m_file.reset();
            return false;
        }
        m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_device = m_file.get();
        return true;
    }

    // Up to one block; short only at the end of the file.
    static qint64 readBlock(QIODevice& source, char* into)
    {
        qint64 total = 0;
        while (total < blockSize) {
            const qint64 got = source.read(into + total, blockSize - total);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            total += got;
        }
        return total;
    }

    // Reads the next block of the file and hands it to a worker. A reading problem takes the block's
    // place, to be reported when the writer reaches it. True when the file has nothing more to give.
    // Exactly `size` bytes are stored, the size the header and the file list declare: a file that grew
    // meanwhile is stored as it was listed, one that shrank fails the backup.
    bool readAhead(QIODevice& source, const QString& progressName, qint64 size, qint64& left)
    {
        // Even a file listed as empty is read once, so that one that cannot be read says so.
        PendingBlock& block = m_window.push();
        qint64 got = readBlock(source, block.in.data());
        if (got < 0) {
            block.kind = PendingBlock::Problem;
            block.problem = QStringLiteral("%1: %2").arg(progressName, source.errorString());
            return true;
        }
        if (got < blockSize && got < left) {
            block.kind = PendingBlock::Problem;
            block.problem
                = QStringLiteral("%1: shrank while it was being stored (%2 bytes listed)").arg(progressName).arg(size);
            return true;
        }
        got = qMin(got, left);
        if (got == 0) {
            m_window.dropLast();
            return true;
        }
        left -= got;
        block.size = int(got);
        PendingBlock* target = &block;
        const auto* compressors = &m_compressors;
        block.ticket = m_workers.submit([target, compressors](int worker) {
            target->result = (*compressors)[size_t(worker)]->compress(
                target->in.data(), target->size, target->out.data(), blockSize);
        });
        return got < blockSize || left == 0;
    }

    bool volumeFull() const
    {
        // A volume always takes at least one block, so that a limit smaller than a block still
        // makes progress instead of opening empty volumes forever.
        return m_file && m_engine.m_maxSize != 0 && m_blocksInVolume > 0
            && m_volumeSize >= qint64(m_engine.m_maxSize) - volumeReserve;
    }

    bool nextVolume()
    {
        const int next = m_engine.m_volume + 1;
        if (next > lastVolume) {
            m_engine.fail(errCannotWriteArchive,
                QStringLiteral("%1: more than %2 volumes; choose a larger volume size").arg(m_archive).arg(lastVolume));
            return false;
        }
        const QByteArray marker = volumeMarker + QByteArray::number(next).rightJustified(3, '0');
        if (!writeInt(0) || !writeName(marker) || !close())
            return false;
        steps::reached(QStringLiteral("volume:%1").arg(m_engine.m_volume));
        if (!m_engine.askDisk(next))
            return false;
        if (!openVolume(volumeName(m_archive, next)))
            return false;
        m_engine.m_volume = next;
        m_volumeSize = 0;
        m_blocksInVolume = 0;
        return writeBytes(dataTag);
    }

    bool writeBlock(const PendingBlock& block)
    {
        bool ok;
        if (block.result > 0) {
            ok = writeInt(block.result) && writeBytes(block.out.data(), block.result);
        } else if (block.result == 0) {
            // Did not fit into one block's room: store the bytes as they are.
            ok = writeInt(-block.size) && writeBytes(block.in.data(), block.size);
        } else {
            m_engine.fail(errCompression, QStringLiteral("%1: compression failed").arg(m_engine.m_currentFile));
            return false;
        }
        ++m_blocksInVolume;
        return ok;
    }

    TBackupFile& m_engine;
    QString m_archive;
    std::unique_ptr<QFile> m_file;
    QIODevice* m_device = nullptr;
    qint64 m_volumeSize = 0;
    int m_blocksInVolume = 0;
    bool m_encodersReady = false;
    TieHash m_tie;
    // One encoder per worker; they outlive the workers, which outlive the blocks in flight.
    std::vector<std::unique_ptr<blockcodec::Compressor>> m_compressors;
    BlockWorkers m_workers;
    BlockWindow m_window;
};

// ---------------------------------------------------------------------------------------------
// Reading

class TBackupFile::Reader {
public:
    Reader(TBackupFile& engine, const QString& archive)
        : m_engine(engine)
        , m_archive(archive)
        , m_workers(BlockWorkers::threadsFor(engine.m_threads))
        , m_window(blocksPerWorker * m_workers.states())
    {
        for (int i = 0; i < m_workers.states(); ++i)
            m_decompressors.push_back(std::make_unique<blockcodec::Decompressor>());
        // Whether the archive ends with a tie entry shows only at its end (or in its file list).
        m_tie.start();
    }

    // The digest of everything read so far; nothing read later is counted.
    QByteArray sealTie() { return m_tie.seal(); }
    // The file list says there is no tie entry: the bytes need not be counted.
    void stopTie() { m_tie.stop(); }

    ~Reader() { m_window.drain(m_workers); }

    bool aborted() const { return m_aborted; }

    // Errors that leave nothing sensible to read on: the run stops right away.
    void abort(int code, const QString& detail = QString())
    {
        m_engine.fail(code, detail);
        m_aborted = true;
    }

    // Damage in the data of a file: while that file is being written it counts against the file,
    // otherwise against the archive.
    void damaged(bool writing, const QString& name)
    {
        const QString detail = QStringLiteral("%1: damaged or cut short at byte %2 of %3")
                                   .arg(name.isEmpty() ? QStringLiteral("archive") : name)
                                   .arg(m_device ? m_device->pos() : 0)
                                   .arg(currentVolumeName());
        writing ? m_engine.fail(errCannotReadFile, detail) : abort(errInvalidArchive, detail);
    }

    QString currentVolumeName() const { return m_file ? m_file->fileName() : m_archive; }

    bool openFirst()
    {
        if (m_archive == streamName) {
            m_device = m_engine.m_stream;
            return m_device && m_device->isReadable();
        }
        if (!QFileInfo(m_archive).isFile())
            return false;
        m_file = std::make_unique<QFile>(m_archive);
        if (!m_file->open(QIODevice::ReadOnly))
            return false;
        m_device = m_file.get();
        return true;
    }

    void close()
    {
        if (m_file)
            m_file->close();
        m_file.reset();
        m_device = nullptr;
    }

    bool readExact(char* data, qint64 size)
    {
        const qint64 got = m_device->read(data, size);
        m_tie.add(data, got);
        return got == size;
    }

    bool readInt(qint32& value)
    {
        char bytes[4];
        if (!readExact(bytes, 4))
            return false;
        value = int32From(bytes);
        return true;
    }

    bool readText(qint32 length, QByteArray& text)
    {
        if (length < 0 || length > longestText)
            return false;
        text.resize(length);
        return readExact(text.data(), length);
    }

    bool readHeader(TBackupHeader& header)
    {
        qint32 titleLength = 0;
        QByteArray title;
        if (!readInt(titleLength) || !readText(titleLength, title) || !readInt(header.totalBytes)
            || !readInt(header.fileCount))
            return false;
        header.title = archivetext::decode(title);
        return true;
    }

    bool readTag()
    {
        char tag[4];
        return readExact(tag, 4) && QByteArray(tag, 4) == dataTag;
    }

    // The volume marker that may follow the end of a file's data in this volume.
    bool atVolumeMarker()
    {
        const QByteArray next = m_device->peek(4 + volumeMarker.size());
        return next.size() == 4 + volumeMarker.size() && next.startsWith(int32Bytes(volumeMarkerLength))
            && next.endsWith(volumeMarker);
    }

    // Reads the marker's name (its length already consumed) and opens the volume it names.
    bool switchVolume(const QByteArray& marker)
    {
        const QByteArray digits = marker.mid(volumeMarker.size());
        bool isNumber = false;
        const int volume = digits.toInt(&isNumber);
        if (digits.size() != 3 || !isNumber || volume < 2) {
            abort(errInvalidArchive, QStringLiteral("%1: bad volume marker").arg(currentVolumeName()));
            return false;
        }
        // Volumes follow one another: a volume that names itself or an earlier one as the next
        // would be read again and again.
        if (volume != m_engine.m_volume + 1) {
            abort(errInvalidArchive,
                QStringLiteral("%1: names volume %2 as the next one after volume %3")
                    .arg(currentVolumeName())
                    .arg(volume)
                    .arg(m_engine.m_volume));
            return false;
        }
        if (!m_file) {
            // A stream has no neighbours to continue in.
            abort(
                errCannotReadArchive, QStringLiteral("%1: a stream cannot continue in another volume").arg(streamName));
            return false;
        }
        close();
        const QString name = volumeName(m_archive, volume);
        do {
            if (!m_engine.askDisk(volume))
                return false;
        } while (!QFileInfo(name).isFile() && m_engine.m_continue);
        if (!m_engine.m_continue)
            return false;
        m_file = std::make_unique<QFile>(name);
        if (!m_file->open(QIODevice::ReadOnly)) {
            abort(errCannotReadArchive, QStringLiteral("%1: %2").arg(name, m_file->errorString()));
            return false;
        }
        m_device = m_file.get();
        m_engine.m_volume = volume;
        if (!readTag()) {
            abort(errInvalidArchive, QStringLiteral("%1: does not continue the archive").arg(name));
            return false;
        }
        return true;
    }

    // The blocks of one file, continuing into later volumes. `sink` receives the decoded data (a
    // restored file, or the file list); `decode` inflates without a sink (listing); otherwise the
    // blocks are skipped. `writing` says damage counts against the file being written. A file that
    // decodes to more than `limit` bytes stops the run. Returns false when the run has to stop.
    // `size` gets the decoded byte count.
    bool decodeFile(
        QIODevice* sink, bool decode, bool writing, bool report, const QString& name, qint64 limit, qint64& size)
    {
        decode = decode || sink;
        if (!readTag()) {
            damaged(writing, name);
            return false;
        }
        size = 0;
        if (!decode)
            return skipFile();
        // Blocks are read ahead and inflated by the workers, then written here in their order. What
        // ends the read-ahead (the end of the file's data in this volume, or damage) takes its place
        // in the line, so everything before it is written first, as when reading one block at a time.
        const auto stop = [&] {
            m_window.drain(m_workers);
            return false;
        };
        bool ended = false;
        for (;;) {
            while (!ended && !m_window.full())
                ended = readAhead();
            PendingBlock& block = m_window.front();
            if (block.kind == PendingBlock::Damaged) {
                damaged(writing, name);
                return stop();
            }
            if (block.kind == PendingBlock::End) {
                m_window.pop();
                ended = false;
                if (!atVolumeMarker())
                    return true;
                if (!continueInNextVolume())
                    return false;
                continue;
            }
            m_workers.wait(block.ticket);
            const int produced = block.length > 0 ? block.result : block.size;
            if (produced < 0) {
                m_engine.fail(errCompression, QStringLiteral("%1: a block does not inflate").arg(name));
                return stop();
            }
            if (size + produced > limit) {
                abort(errInvalidArchive,
                    QStringLiteral("%1: holds more data than the archive declares (%2 bytes)").arg(name).arg(limit));
                return stop();
            }
            const char* data = block.length > 0 ? block.out.data() : block.in.data();
            if (sink && sink->write(data, produced) != produced) {
                m_engine.fail(errCannotReadFile, QStringLiteral("%1: %2").arg(name, sink->errorString()));
                return stop();
            }
            m_window.pop();
            size += produced;
            m_engine.processEvents();
            if (report) {
                m_engine.m_processedBytes += produced;
                m_engine.progress(name, m_engine.percentDone());
            }
            if (!m_engine.m_continue)
                return stop();
        }
    }

private:
    // The volume marker after the end of a file's data in this volume: reads it and opens the next
    // volume, positioned on the rest of the file's blocks.
    bool continueInNextVolume()
    {
        qint32 markerLength = 0;
        QByteArray marker;
        readInt(markerLength);
        if (!readText(markerLength, marker)) {
            abort(errInvalidArchive, QStringLiteral("%1: bad volume marker").arg(currentVolumeName()));
            return false;
        }
        return switchVolume(marker);
    }

    // Seeks past a file's blocks without reading them.
    bool skipFile()
    {
        for (;;) {
            qint32 length = 0;
            if (!readInt(length)) {
                damaged(false, QString());
                return false;
            }
            if (length == 0) {
                if (!atVolumeMarker())
                    return true;
                if (!continueInNextVolume())
                    return false;
                continue;
            }
            if (length < -blockSize || length > blockSize) {
                damaged(false, QString());
                return false;
            }
            const int stored = length > 0 ? length : -length;
            if (m_tie.active()) {
                // Counted for the tie entry, so read rather than skipped.
                char block[blockSize];
                if (!readExact(block, stored)) {
                    abort(errInvalidArchive, QStringLiteral("%1: cut short").arg(currentVolumeName()));
                    return false;
                }
            } else if (m_device->skip(stored) != stored) {
                abort(errInvalidArchive, QStringLiteral("%1: cut short").arg(currentVolumeName()));
                return false;
            }
            m_engine.processEvents();
            if (!m_engine.m_continue)
                return false;
        }
    }

    // Reads the next block of this volume into the window and hands a stream to a worker. True when
    // nothing more is to be read ahead: the block was the end of the data here, or damaged.
    bool readAhead()
    {
        PendingBlock& block = m_window.push();
        if (!readInt(block.length)) {
            block.kind = PendingBlock::Damaged;
            return true;
        }
        if (block.length == 0) {
            block.kind = PendingBlock::End;
            return true;
        }
        if (block.length < -blockSize || block.length > blockSize) {
            block.kind = PendingBlock::Damaged;
            return true;
        }
        block.size = block.length > 0 ? block.length : -block.length;
        if (!readExact(block.in.data(), block.size)) {
            block.kind = PendingBlock::Damaged;
            return true;
        }
        if (block.length > 0) {
            PendingBlock* target = &block;
            const auto* decompressors = &m_decompressors;
            block.ticket = m_workers.submit([target, decompressors](int worker) {
                target->result = (*decompressors)[size_t(worker)]->inflate(
                    target->in.data(), target->size, target->out.data(), blockSize);
            });
        }
        return false;
    }

    TBackupFile& m_engine;
    QString m_archive;
    std::unique_ptr<QFile> m_file;
    QIODevice* m_device = nullptr;
    bool m_aborted = false;
    TieHash m_tie;
    // One decoder per worker; they outlive the workers, which outlive the blocks in flight.
    std::vector<std::unique_ptr<blockcodec::Decompressor>> m_decompressors;
    BlockWorkers m_workers;
    BlockWindow m_window;
};

// ---------------------------------------------------------------------------------------------

TBackupFile::TBackupFile() = default;

TBackupFile::~TBackupFile() = default;

void TBackupFile::setBackupMode(TBackupMode mode)
{
    m_backupMode = mode;
    if (mode == bmIncremental)
        m_setArchiveFlag = true;
}

QString TBackupFile::errorText(int code)
{
    switch (code) {
    case errCannotReadFile:
        return QStringLiteral("Cannot read file");
    case errOverwritingFailed:
        return QStringLiteral("Overwriting file failed");
    case errCannotReadArchive:
        return QStringLiteral("Cannot read archive");
    case errCannotWriteArchive:
        return QStringLiteral("Cannot write to archive");
    case errInvalidArchive:
        return QStringLiteral("Invalid archive type");
    case errCompression:
        return QStringLiteral("Compression error");
    case errTempFile:
        return QStringLiteral("Cannot create temporary file to save the file IDs");
    default:
        return {};
    }
}

QString TBackupFile::volumeName(const QString& archive, int volume)
{
    const QFileInfo info(archive);
    const QString number = QString::number(volume).rightJustified(3, u'0');
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString folder = archive.left(archive.size() - info.fileName().size());
    return folder + base + u'.' + number;
}

QString TBackupFile::restoreTarget(const QString& storedName, const QString& targetFolder, bool fullPath)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    for (const QChar c : storedName) {
        if (c.unicode() < 0x20)
            return {};
    }
    QStringList parts = storedName.split(separators);
    if (parts.contains(QStringLiteral("..")))
        return {};

    if (targetFolder.isEmpty()) {
        // Only a plain absolute path is written where the archive says.
        const QString path = QDir::fromNativeSeparators(QString(storedName).replace(u'\\', u'/'));
        if (!QDir::isAbsolutePath(path) || path.startsWith(QStringLiteral("//")))
            return {};
        const QString clean = QDir::cleanPath(path);
        return clean.endsWith(u'/') ? QString() : clean;
    }

    QString folder = targetFolder;
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';

    if (!fullPath) {
        const QString name = parts.last();
        if (name.isEmpty() || name == u'.' || drive.match(name).hasMatch())
            return {};
        return folder + name;
    }

    // Drop the root: a drive ("c:"), or the empty parts of a leading separator (or two).
    if (!parts.isEmpty() && parts.first().size() == 2 && drive.match(parts.first()).hasMatch())
        parts.removeFirst();
    QStringList relative;
    for (const QString& part : std::as_const(parts)) {
        if (part.isEmpty() || part == u'.')
            continue;
        if (drive.match(part).hasMatch())
            return {};
        relative.append(part);
    }
    if (relative.isEmpty() || parts.last().isEmpty())
        return {};
    return folder + relative.join(u'/');
}

bool TBackupFile::isTieMember(const QString& storedName)
{
    const qsizetype cut = std::max(storedName.lastIndexOf(u'/'), storedName.lastIndexOf(u'\\'));
    return QStringView(storedName).mid(cut + 1).compare(tieMemberName, Qt::CaseInsensitive) == 0;
}

bool TBackupFile::isSafeName(const QString& storedName)
{
    return !restoreTarget(storedName, QStringLiteral("/"), false).isEmpty();
}

QString TBackupFile::printableName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool TBackupFile::restoreWanted(TRestoreMode mode, const QString& target, quint32 archivedDate)
{
    const safefiles::Entry existing = safefiles::inspect(target);
    const bool older = existing.exists && dosdate::pack(existing.modified) < archivedDate;
    switch (mode) {
    case rmAll:
        return true;
    case rmNoOverwrite:
        return !existing.exists;
    case rmNewer:
        return !existing.exists || older;
    case rmExisting:
        return existing.exists;
    case rmExistingNewer:
        return older;
    }
    return false;
}

QStringList TBackupFile::listFiles(const QString& filePattern, bool incrementalOnly, bool followLinks)
{
    Collection found;
    found.incrementalOnly = incrementalOnly;
    found.followLinks = followLinks;
    collectFiles(filePattern, QFileInfo(), found);
    return found.files;
}

void TBackupFile::fail(int code, const QString& detail)
{
    if (m_errorCode == errNone) {
        m_errorCode = code;
        m_errorDetail = detail;
    }
    m_continue = false;
}

int TBackupFile::percentDone() const
{
    if (m_totalBytes <= 0)
        return 0;
    const qint64 percent = (m_processedBytes * 100 + m_totalBytes / 2) / m_totalBytes;
    return int(qBound(qint64(0), percent, qint64(100)));
}

void TBackupFile::progress(const QString& fileName, int percent)
{
    if (OnProgress)
        OnProgress(*this, fileName, percent, m_continue);
}

void TBackupFile::processEvents()
{
    if (OnProcessEvents) {
        OnProcessEvents(*this);
        return;
    }
    const auto* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
}

bool TBackupFile::askDisk(int volume)
{
    if (OnNeedDisk) {
        OnNeedDisk(*this, volume, m_continue);
    } else {
        const QString text = QStringLiteral("Please insert disk %1 and click OK to continue.").arg(volume);
        if (!Prompt::instance().okCancel(text, QString(), PromptIcon::Information))
            m_continue = false;
    }
    return m_continue;
}

void TBackupFile::finishRun(bool reportProgress)
{
    if (reportProgress) {
        bool ignored = true;
        if (OnProgress)
            OnProgress(*this, m_currentFile, 100, ignored);
    }
    m_busy = false;
    if (m_errorCode != errNone) {
        if (OnError)
            OnError(*this, m_errorCode, errorText(m_errorCode));
        else
            Prompt::instance().error(errorText(m_errorCode));
    }
}

void TBackupFile::beginRun()
{
    m_busy = true;
    m_errorCode = errNone;
    m_errorDetail.clear();
    m_skipped.clear();
    m_continue = true;
    m_totalBytes = 0;
    m_processedBytes = 0;
    m_filesDone = 0;
    m_volume = 1;
    m_currentFile.clear();
    m_staged.clear();
}

bool TBackupFile::Backup(const QStringList& filePatterns, const QString& archive)
{
    if (m_busy)
        return false;
    beginRun();

    const QFileInfo archiveInfo(archive == streamName ? QString() : archive);
    Collection found;
    found.incrementalOnly = m_backupMode == bmIncremental;
    found.followLinks = m_followLinks;
    for (const QString& pattern : filePatterns)
        collectFiles(pattern, archiveInfo, found);
    // A tie entry that an earlier reader restored as a file is ours, not the shop's: never stored.
    QStringList files;
    for (const QString& path : std::as_const(found.files)) {
        if (!isTieMember(path) && !m_excluded.contains(path))
            files.append(path);
    }
    auto contentsOf = [this](const QString& path) { return m_contentsFrom.value(path, path); };
    m_skipped = found.skipped;
    m_fileCount = int(files.size());
    progress(QString(), 0);

    // Each file is stored with the size it is listed with, so that header, list and data agree.
    QHash<QString, qint64> listedSize;
    QByteArray fileList;
    for (const QString& path : files) {
        const QFileInfo info(contentsOf(path));
        if (!info.exists())
            continue;
        listedSize.insert(path, info.size());
        m_totalBytes += info.size();
        if (m_saveFileID)
            fileList += archivetext::encode(storedNameFor(path)) + '\t'
                + QByteArray::number(dosdate::pack(info.lastModified())) + '=' + QByteArray::number(info.size())
                + "\r\n";
    }
    // The tie entry goes beside the first stored file (or the archive), so that a reader restoring
    // by file name or to the stored paths puts it among the shop's files rather than anywhere else.
    const bool tie = m_tieVolumes && m_maxSize != 0 && archive != streamName;
    QByteArray tieName;
    const quint32 tieDate = dosdate::pack(Clock::instance().now());
    if (tie) {
        QString folder = archiveInfo.absolutePath();
        for (const QString& path : std::as_const(files)) {
            if (listedSize.contains(path)) {
                folder = QFileInfo(path).absolutePath();
                break;
            }
        }
        tieName = archivetext::encode(storedNameFor(folder + u'/' + tieMemberName));
        ++m_fileCount;
        m_totalBytes += tieContentSize;
        if (m_saveFileID)
            fileList += tieName + '\t' + QByteArray::number(tieDate) + '=' + QByteArray::number(tieContentSize) + "\r\n";
    }
    const qint64 listedTotal = m_totalBytes;

    // An unusable temporary folder comes back empty; never fall back to the root folder.
    const QString tempFolder = QDir::tempPath();
    QTemporaryFile listFile(tempFolder + QStringLiteral("/FIDXXXXXX"));
    if (m_saveFileID) {
        if (tempFolder.isEmpty() || !listFile.open() || listFile.write(fileList) != fileList.size()
            || !listFile.flush()) {
            fail(errTempFile, QStringLiteral("%1: %2").arg(tempFolder, listFile.errorString()));
        } else {
            listFile.seek(0);
            m_totalBytes += fileList.size();
        }
    }

    bool completed = false;
    qint64 storedBytes = 0;
    // A failure so far leaves any earlier archive of that name as it was.
    if (m_errorCode == errNone) {
        Writer writer(*this, archive);
        if (writer.open()) {
            if (tie)
                writer.startTie();
            const QByteArray title = archivetext::encode(m_backupTitle);
            if (writer.writeInt(qint32(title.size())) && writer.writeBytes(title)
                && writer.writeInt(qint32(qMin<qint64>(m_totalBytes, std::numeric_limits<qint32>::max())))
                && writer.writeInt(qint32(m_fileCount))) {
                if (m_saveFileID && m_continue) {
                    m_currentFile = QString::fromLatin1(fileListName);
                    writer.storeFile(listFile, fileListName, dosdate::pack(QFileInfo(listFile).lastModified()),
                        m_currentFile, fileList.size());
                }
                for (const QString& path : files) {
                    if (!m_continue)
                        break;
                    const QString contents = contentsOf(path);
                    if (!listedSize.contains(path) || !QFileInfo::exists(contents))
                        continue; // gone since it was listed
                    QFile source;
                    QString why;
                    if (!safefiles::openSource(source, contents, m_followLinks, &why)) {
                        fail(errCannotReadFile, why);
                        break;
                    }
                    m_currentFile = path;
                    const quint32 date = dosdate::pack(QFileInfo(contents).lastModified());
                    const qint64 size = listedSize.value(path);
                    if (!writer.storeFile(source, archivetext::encode(storedNameFor(path)), date, path, size))
                        break;
                    source.close();
                    storedBytes += size;
                    ++m_filesDone;
                    if (m_setArchiveFlag)
                        archiveflag::clear(path);
                }
                if (m_continue && tie) {
                    // Its digest covers every byte before its data, its own name and date included.
                    QByteArray content = tiePrefix
                        + writer.sealTie(int32Bytes(qint32(tieName.size())) + tieName + int32Bytes(qint32(tieDate)))
                        + "\r\n";
                    QBuffer source(&content);
                    source.open(QIODevice::ReadOnly);
                    m_currentFile = archivetext::decode(tieName);
                    if (writer.storeFile(source, tieName, tieDate, m_currentFile, content.size()))
                        storedBytes += content.size();
                }
                if (m_continue)
                    completed = writer.writeInt(0);
            }
        }
        if (!writer.close())
            completed = false;
    }
    // A file that vanished after it was counted leaves the header's total too high; without a file
    // list to explain the difference, the total is corrected so the archive still reads as whole.
    if (completed && !m_saveFileID && storedBytes != listedTotal && listedTotal < std::numeric_limits<qint32>::max())
        completed = correctTotal(archive, qint32(storedBytes));
    if (listFile.isOpen())
        listFile.remove();
    finishRun(true);
    return completed && m_errorCode == errNone;
}

bool TBackupFile::correctTotal(const QString& archive, qint32 total)
{
    // An attached stream belongs to its owner; only an archive file is opened again.
    if (archive == streamName)
        return true;
    QFile file(archive);
    const qint64 at = 4 + archivetext::encode(m_backupTitle).size();
    const bool ok
        = file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(int32Bytes(total)) == 4 && file.flush();
    if (!ok)
        fail(errCannotWriteArchive, QStringLiteral("%1: %2").arg(archive, file.errorString()));
    return ok;
}

bool TBackupFile::Restore(const QString& archive, const QString& targetFolder)
{
    return read(archive, targetFolder, ReadPurpose::Restore, nullptr, nullptr);
}

bool TBackupFile::List(const QString& archive, TBackupHeader* header, QList<TBackupEntry>* entries)
{
    return read(archive, QString(), ReadPurpose::List, header, entries);
}

namespace {

// The file list's lines, "name TAB date=size CR LF": how many bytes each stored file must decode to.
// Names may repeat in archives of case-blind writers; each occurrence takes the next size.
struct DeclaredSizes {
    QHash<QByteArray, QList<qint64>> sizes;
    qint64 sum = 0;

    bool parse(const QByteArray& text)
    {
        const QList<QByteArray> lines = text.split('\n');
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            const qsizetype tab = line.lastIndexOf('\t');
            const qsizetype equals = line.lastIndexOf('=');
            if (tab <= 0 || equals < tab)
                return false;
            bool ok = false;
            const qint64 size = line.mid(equals + 1).toLongLong(&ok);
            if (!ok || size < 0 || size > std::numeric_limits<qint32>::max())
                return false;
            sizes[line.left(tab)].append(size);
            sum += size;
        }
        return true;
    }
};

// The longest file list we read into memory: some hundred thousand files.
constexpr qint64 longestFileList = 64 * 1024 * 1024;

}

bool TBackupFile::read(const QString& archive, const QString& targetFolder, ReadPurpose purpose,
    TBackupHeader* headerOut, QList<TBackupEntry>* entries)
{
    if (m_busy)
        return false;
    Reader reader(*this, archive);
    if (!reader.openFirst())
        return false;
    beginRun();

    bool completed = false;
    TBackupHeader header;
    if (!reader.readHeader(header)) {
        reader.abort(errCannotReadArchive, QStringLiteral("%1: no archive header").arg(archive));
    } else {
        if (headerOut)
            *headerOut = header;
        m_totalBytes = header.totalBytes;
        m_fileCount = header.fileCount;
    }

    // What the archive declares bounds what it may produce. Writers that met more than 2 GB wrote the
    // largest total the field holds (or one that wrapped round); such a total only bounds.
    const qint64 declaredTotal = qint64(quint32(header.totalBytes));
    const bool totalIsExact = header.totalBytes >= 0 && header.totalBytes < std::numeric_limits<qint32>::max();
    qint64 decodedTotal = 0;
    bool everythingDecoded = true;
    bool haveList = false;
    DeclaredSizes declared;
    int entriesSeen = 0;
    int filesSeen = 0;

    // A restored file appears once the next entry has begun, or once the end of the archive has been
    // checked against the header: so the last file of an archive that does not add up never does.
    std::unique_ptr<safefiles::RestoredFile> pending;
    QDateTime pendingDate;
    QString pendingTarget;
    auto commitPending = [&] {
        if (!pending)
            return true;
        const bool ok = m_deferRestored ? pending->finish(pendingDate) : pending->commit(pendingDate);
        if (ok) {
            ++m_filesDone;
            if (m_deferRestored) {
                m_staged.append({ pending->tempPath(), pendingTarget });
                steps::reached(QStringLiteral("staged:") + pendingTarget);
            }
        } else {
            fail(errCannotReadFile, pending->error());
        }
        pending.reset();
        return ok;
    };
    // The tie entry read last (its digest of what came before, and what it holds), checked when
    // the end of the archive follows it.
    std::optional<std::pair<QByteArray, QByteArray>> tieRead;

    while (m_continue) {
        qint32 nameLength = 0;
        QByteArray rawName;
        if (!reader.readInt(nameLength)) {
            reader.damaged(false, QString());
            break;
        }
        if (tieRead) {
            const auto [digest, content] = *tieRead;
            tieRead.reset();
            // A file of that name from another writer is not ours to check; ours is always last.
            if (nameLength == 0 && content.startsWith(tiePrefix) && content != tiePrefix + digest + "\r\n") {
                reader.abort(errInvalidArchive,
                    QStringLiteral("%1: its volumes do not all belong to one archive, or were changed since it was "
                                   "written")
                        .arg(archive));
                pending.reset();
                break;
            }
        }
        if (nameLength == 0) {
            completed = true;
            break;
        }
        if (nameLength < 0 || !reader.readText(nameLength, rawName)) {
            reader.damaged(false, QString());
            break;
        }
        // The file before the tie entry waits for the tie to be checked at the end.
        if (!isTieMember(archivetext::decode(rawName)) && !commitPending())
            break;
        if (rawName.startsWith(volumeMarker)) {
            // A volume that ends before any file: the next one starts with a tag and no blocks.
            qint64 ignored = 0;
            if (!reader.switchVolume(rawName)
                || !reader.decodeFile(nullptr, false, false, false, QString(), 0, ignored))
                break;
            continue;
        }
        qint32 date = 0;
        if (!reader.readInt(date)) {
            reader.damaged(false, QString());
            break;
        }
        const QString storedName = archivetext::decode(rawName);
        const int startVolume = m_volume;
        const bool isFileList = rawName == fileListName;
        const bool isTie = !isFileList && isTieMember(storedName);
        const QByteArray tieDigest = isTie ? reader.sealTie() : QByteArray();
        const QString shownName = printableName(storedName);

        if (isFileList && entriesSeen > 0) {
            reader.abort(errInvalidArchive, QStringLiteral("FILE:LIST is not the first entry"));
            break;
        }
        ++entriesSeen;
        qint64 limit = std::max<qint64>(0, declaredTotal - decodedTotal);
        if (!isFileList) {
            if (header.fileCount >= 0 && ++filesSeen > header.fileCount) {
                reader.abort(errInvalidArchive,
                    QStringLiteral("%1: more files than the header declares (%2)")
                        .arg(shownName)
                        .arg(header.fileCount));
                break;
            }
            if (!isSafeName(storedName)) {
                reader.abort(errInvalidArchive, QStringLiteral("%1: unsafe name in the archive").arg(shownName));
                break;
            }
            if (haveList) {
                QList<qint64>& sizes = declared.sizes[rawName];
                if (sizes.isEmpty()) {
                    reader.abort(
                        errInvalidArchive, QStringLiteral("%1: not in the archive's file list").arg(shownName));
                    break;
                }
                limit = std::min(limit, sizes.takeFirst());
            }
        }

        if (isFileList) {
            QBuffer text;
            text.open(QIODevice::WriteOnly);
            qint64 size = 0;
            if (!reader.decodeFile(&text, true, false, purpose == ReadPurpose::List, storedName,
                    std::min(limit, longestFileList), size))
                break;
            if (!declared.parse(text.data())) {
                reader.abort(errInvalidArchive, QStringLiteral("FILE:LIST cannot be read"));
                break;
            }
            const auto names = declared.sizes.keys();
            if (std::none_of(names.cbegin(), names.cend(),
                    [](const QByteArray& name) { return isTieMember(archivetext::decode(name)); }))
                reader.stopTie();
            // The header's total counts the list and every listed file: the two must agree.
            if (totalIsExact && declaredTotal != size + declared.sum) {
                reader.abort(errInvalidArchive,
                    QStringLiteral("the header declares %1 bytes, the file list %2")
                        .arg(declaredTotal)
                        .arg(size + declared.sum));
                break;
            }
            haveList = true;
            decodedTotal += size;
            if (purpose == ReadPurpose::List && entries)
                entries->append({ storedName, quint32(date), size, startVolume });
            if (purpose == ReadPurpose::List)
                ++m_filesDone;
            continue;
        }

        // A file must decode to exactly what the list declares; without a list, only the header's
        // total bounds it (and is checked at the end).
        auto sizeMatches = [&](qint64 size, const QString& name) {
            if (!haveList || size == limit)
                return true;
            reader.abort(errInvalidArchive,
                QStringLiteral("%1: holds %2 bytes, the file list declares %3").arg(name).arg(size).arg(limit));
            return false;
        };

        if (isTie) {
            // Never restored: read, and checked once the end of the archive follows it.
            QBuffer text;
            text.open(QIODevice::WriteOnly);
            qint64 size = 0;
            if (!reader.decodeFile(&text, true, false, purpose == ReadPurpose::List, storedName,
                    std::min(limit, tieContentSize), size)
                || !sizeMatches(size, shownName))
                break;
            decodedTotal += size;
            if (purpose == ReadPurpose::List) {
                if (entries)
                    entries->append({ storedName, quint32(date), size, startVolume });
                ++m_filesDone;
            }
            tieRead = { tieDigest, text.data() };
            continue;
        }

        if (purpose == ReadPurpose::List) {
            m_currentFile = storedName;
            qint64 size = 0;
            if (!reader.decodeFile(nullptr, true, false, true, storedName, limit, size)
                || !sizeMatches(size, shownName))
                break;
            decodedTotal += size;
            if (entries)
                entries->append({ storedName, quint32(date), size, startVolume });
            ++m_filesDone;
            continue;
        }

        QString target = restoreTarget(storedName, targetFolder, m_restoreFullPath);
        if (target.isEmpty()) {
            reader.abort(errInvalidArchive, QStringLiteral("%1: unsafe name in the archive").arg(shownName));
            break;
        }
        bool restore = restoreWanted(m_restoreMode, target, quint32(date));
        const QString planned = target;
        if (OnRestoreFile)
            OnRestoreFile(*this, target, quint32(date), restore);

        qint64 size = 0;
        if (!restore) {
            everythingDecoded = false;
            if (!reader.decodeFile(nullptr, false, false, false, QString(), 0, size))
                break;
            continue;
        }

        m_currentFile = target;
        // The folder the owner chose is trusted as it is; what the archive adds below it is not. A
        // name the owner's handler changed is the owner's choice.
        const QString root = target == planned ? targetFolder : QFileInfo(target).absolutePath();
        auto file = std::make_unique<safefiles::RestoredFile>();
        std::function<void(const QString&)> announce;
        if (m_deferRestored && OnStaging)
            announce = [this](const QString& temporary) { OnStaging(*this, temporary); };
        if (!file->open(root, target, announce)) {
            fail(errCannotReadFile, file->error());
            break;
        }
        if (m_deferRestored)
            steps::reached(QStringLiteral("opened:") + target);
        if (!reader.decodeFile(&file->file(), true, true, true, target, limit, size) || !sizeMatches(size, target))
            break;
        decodedTotal += size;
        if (OnFileRestored)
            OnFileRestored(*this, target, file->file());
        pending = std::move(file);
        pendingDate = dosdate::unpack(quint32(date));
        pendingTarget = target;
    }

    // Without a file list, an archive read whole must hold what its header declares: a volume of
    // another archive, or volumes in the wrong order, rarely add up.
    if (completed && m_errorCode == errNone && !haveList && everythingDecoded && totalIsExact
        && decodedTotal != declaredTotal) {
        reader.abort(errInvalidArchive,
            QStringLiteral("the archive holds %1 bytes, its header declares %2").arg(decodedTotal).arg(declaredTotal));
        completed = false;
        pending.reset();
    }
    // A file whose own data was whole stays when the damage comes after it.
    if (!commitPending())
        completed = false;

    const bool ok = completed && m_continue && m_errorCode == errNone;
    if (!ok) {
        // Deferred files of a run that failed are not the caller's to move in.
        for (const TBackupStagedFile& staged : std::as_const(m_staged))
            QFile::remove(staged.temporary);
        m_staged.clear();
    }
    reader.close();
    finishRun(!reader.aborted());
    return ok;
}
