#include "backup/BackupFile.h"

#include "backup/ArchiveFlag.h"
#include "backup/ArchiveText.h"
#include "backup/DosDate.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {

const QByteArray dataTag("EC2\0", 4);
const QByteArray fileListName("FILE:LIST");
const QByteArray volumeMarker("NEXT:DISK");
constexpr int volumeMarkerLength = 12;
constexpr int lastVolume = 999; // the marker has room for three digits
// Longest name or title we accept when reading; real paths are far shorter, and this keeps a
// damaged length from allocating gigabytes.
constexpr qint32 longestText = 32767;

int zlibLevel(TBackupFile::TCompressionLevel level)
{
    switch (level) {
    case TBackupFile::clFastest:
        return 1;
    case TBackupFile::clNone:
        return 0;
    case TBackupFile::clMax:
        return 9;
    case TBackupFile::clDefault:
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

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

// The name a file is stored under: its full path in lower case, with the platform's separators.
QString storedNameFor(const QString& path) { return QDir::toNativeSeparators(path).trimmed().toLower(); }

bool isVolumeOf(const QFileInfo& file, const QFileInfo& archive)
{
    static const QRegularExpression threeDigits(QStringLiteral("^\\d{3}$"));
    return file.absolutePath() == archive.absolutePath() && file.completeBaseName() == archive.completeBaseName()
        && threeDigits.match(file.suffix()).hasMatch();
}

void collectFiles(
    const QString& filePattern, const QFileInfo& archive, bool incrementalOnly, QStringList& files, QSet<QString>& seen)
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
            collectFiles(
                sub.absoluteFilePath() + u'/' + mask + QStringLiteral(" /s"), archive, incrementalOnly, files, seen);
    }

    const auto entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!wildcardMatch(entry.fileName(), mask))
            continue;
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (seen.contains(path))
            continue;
        if (archive.exists() && (entry == archive || isVolumeOf(entry, archive)))
            continue;
        if (incrementalOnly && !archiveflag::isSet(path))
            continue;
        seen.insert(path);
        files.append(path);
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
        , m_in(blockSize)
        , m_out(blockSize)
    {
        std::memset(&m_z, 0, sizeof m_z);
        m_zReady
            = deflateInit2(&m_z, zlibLevel(engine.m_compressionLevel), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }

    ~Writer()
    {
        if (m_zReady)
            deflateEnd(&m_z);
        if (m_file)
            m_file->close();
    }

    bool open()
    {
        if (!m_zReady) {
            m_engine.fail(errCompression);
            return false;
        }
        m_volumeSize = 0;
        m_blocksInVolume = 0;
        m_engine.m_volume = 1;
        if (m_archive == streamName) {
            m_device = m_engine.m_stream;
            if (!m_device || !m_device->isWritable()) {
                m_engine.fail(errCannotWriteArchive);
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
            m_engine.fail(errCannotWriteArchive);
            return false;
        }
        m_volumeSize += size;
        return true;
    }

    bool writeName(const QByteArray& name) { return writeInt(qint32(name.size())) && writeBytes(name); }

    // One entry: name, date, tag and the file's blocks, across volumes when the size limit says so.
    // False when the run has to stop (error, cancel, refused disk).
    bool storeFile(QIODevice& source, const QByteArray& storedName, quint32 date, const QString& progressName)
    {
        if (!writeName(storedName) || !writeInt(qint32(date)) || !writeBytes(dataTag))
            return false;
        for (;;) {
            const qint64 got = readBlock(source);
            if (got < 0) {
                m_engine.fail(errCannotReadFile);
                return false;
            }
            if (got == 0)
                break;
            if (volumeFull() && !nextVolume())
                return false;
            if (!writeBlock(int(got)))
                return false;
            m_engine.m_processedBytes += got;
            m_engine.processEvents();
            m_engine.progress(progressName, m_engine.percentDone());
            if (!m_engine.m_continue)
                return false;
            if (got < blockSize)
                break;
        }
        return writeInt(0);
    }

    bool close()
    {
        if (!m_file)
            return true; // a stream stays open for its owner
        const bool ok = m_file->flush() && m_file->error() == QFileDevice::NoError;
        m_file->close();
        m_file.reset();
        m_device = nullptr;
        if (!ok)
            m_engine.fail(errCannotWriteArchive);
        return ok;
    }

private:
    bool openVolume(const QString& name)
    {
        m_file = std::make_unique<QFile>(name);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_file.reset();
            m_engine.fail(errCannotWriteArchive);
            return false;
        }
        m_device = m_file.get();
        return true;
    }

    // Up to one block; short only at the end of the file.
    qint64 readBlock(QIODevice& source)
    {
        qint64 total = 0;
        while (total < blockSize) {
            const qint64 got = source.read(m_in.data() + total, blockSize - total);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            total += got;
        }
        return total;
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
            m_engine.fail(errCannotWriteArchive);
            return false;
        }
        const QByteArray marker = volumeMarker + QByteArray::number(next).rightJustified(3, '0');
        if (!writeInt(0) || !writeName(marker) || !close())
            return false;
        if (!m_engine.askDisk(next))
            return false;
        if (!openVolume(volumeName(m_archive, next)))
            return false;
        m_engine.m_volume = next;
        m_volumeSize = 0;
        m_blocksInVolume = 0;
        return writeBytes(dataTag);
    }

    bool writeBlock(int length)
    {
        if (deflateReset(&m_z) != Z_OK) {
            m_engine.fail(errCompression);
            return false;
        }
        m_z.next_in = reinterpret_cast<Bytef*>(m_in.data());
        m_z.avail_in = uInt(length);
        m_z.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_z.avail_out = uInt(blockSize);
        const int result = deflate(&m_z, Z_FINISH);
        bool ok;
        if (result == Z_STREAM_END) {
            const int packed = blockSize - int(m_z.avail_out);
            ok = writeInt(packed) && writeBytes(m_out.data(), packed);
        } else if (result == Z_OK || result == Z_BUF_ERROR) {
            // Did not fit into one block's room: store the bytes as they are.
            ok = writeInt(-length) && writeBytes(m_in.data(), length);
        } else {
            m_engine.fail(errCompression);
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
    z_stream m_z;
    bool m_zReady = false;
    std::vector<char> m_in;
    std::vector<char> m_out;
};

// ---------------------------------------------------------------------------------------------
// Reading

class TBackupFile::Reader {
public:
    Reader(TBackupFile& engine, const QString& archive)
        : m_engine(engine)
        , m_archive(archive)
        , m_in(blockSize)
        , m_out(blockSize)
    {
        std::memset(&m_z, 0, sizeof m_z);
        m_zReady = inflateInit(&m_z) == Z_OK;
    }

    ~Reader()
    {
        if (m_zReady)
            inflateEnd(&m_z);
    }

    bool aborted() const { return m_aborted; }

    // Errors that leave nothing sensible to read on: the run stops right away.
    void abort(int code)
    {
        m_engine.fail(code);
        m_aborted = true;
    }

    // Damage in the data of a file: while that file is being written it counts against the file,
    // otherwise against the archive.
    void damaged(bool writing) { writing ? m_engine.fail(errCannotReadFile) : abort(errInvalidArchive); }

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

    bool readExact(char* data, qint64 size) { return m_device->read(data, size) == size; }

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
            abort(errInvalidArchive);
            return false;
        }
        if (!m_file) {
            // A stream has no neighbours to continue in.
            abort(errCannotReadArchive);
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
            abort(errCannotReadArchive);
            return false;
        }
        m_device = m_file.get();
        m_engine.m_volume = volume;
        if (!readTag()) {
            abort(errInvalidArchive);
            return false;
        }
        return true;
    }

    // The blocks of one file, continuing into later volumes. `target` receives the data when the
    // file is restored; `decode` inflates without a target (listing); otherwise blocks are skipped.
    // Returns false when the run has to stop. `size` gets the decoded byte count.
    bool decodeFile(QFile* target, bool decode, const QString& progressName, qint64& size)
    {
        const bool writing = target != nullptr;
        decode = decode || writing;
        if (!readTag()) {
            damaged(writing);
            return false;
        }
        size = 0;
        for (;;) {
            qint32 length = 0;
            if (!readInt(length)) {
                damaged(writing);
                return false;
            }
            if (length == 0) {
                if (!atVolumeMarker())
                    return true;
                qint32 markerLength = 0;
                QByteArray marker;
                readInt(markerLength);
                if (!readText(markerLength, marker)) {
                    abort(errInvalidArchive);
                    return false;
                }
                if (!switchVolume(marker))
                    return false;
                continue;
            }
            if (length < -blockSize || length > blockSize) {
                damaged(writing);
                return false;
            }
            const int stored = length > 0 ? length : -length;
            int produced = length < 0 ? stored : 0;
            if (!decode) {
                if (m_device->skip(stored) != stored) {
                    abort(errInvalidArchive);
                    return false;
                }
            } else {
                if (!readExact(m_in.data(), stored)) {
                    damaged(writing);
                    return false;
                }
                const char* data = m_in.data();
                if (length > 0) {
                    if (!inflateBlock(stored, produced)) {
                        m_engine.fail(errCompression);
                        return false;
                    }
                    data = m_out.data();
                }
                if (writing && target->write(data, produced) != produced) {
                    m_engine.fail(errCannotReadFile);
                    return false;
                }
            }
            size += produced;
            m_engine.processEvents();
            if (decode) {
                m_engine.m_processedBytes += produced;
                m_engine.progress(progressName, m_engine.percentDone());
            }
            if (!m_engine.m_continue)
                return false;
        }
    }

private:
    bool inflateBlock(int stored, int& produced)
    {
        if (!m_zReady || inflateReset(&m_z) != Z_OK)
            return false;
        m_z.next_in = reinterpret_cast<Bytef*>(m_in.data());
        m_z.avail_in = uInt(stored);
        m_z.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_z.avail_out = uInt(blockSize);
        if (inflate(&m_z, Z_FINISH) != Z_STREAM_END)
            return false;
        produced = blockSize - int(m_z.avail_out);
        return true;
    }

    TBackupFile& m_engine;
    QString m_archive;
    std::unique_ptr<QFile> m_file;
    QIODevice* m_device = nullptr;
    bool m_aborted = false;
    z_stream m_z;
    bool m_zReady = false;
    std::vector<char> m_in;
    std::vector<char> m_out;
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

QStringList TBackupFile::listFiles(const QString& filePattern, bool incrementalOnly)
{
    QStringList files;
    QSet<QString> seen;
    collectFiles(filePattern, QFileInfo(), incrementalOnly, files, seen);
    return files;
}

void TBackupFile::fail(int code)
{
    if (m_errorCode == errNone)
        m_errorCode = code;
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
    m_continue = true;
    m_totalBytes = 0;
    m_processedBytes = 0;
    m_filesDone = 0;
    m_volume = 1;
    m_currentFile.clear();
}

bool TBackupFile::Backup(const QStringList& filePatterns, const QString& archive)
{
    if (m_busy)
        return false;
    beginRun();

    const QFileInfo archiveInfo(archive == streamName ? QString() : archive);
    QStringList files;
    QSet<QString> seen;
    for (const QString& pattern : filePatterns)
        collectFiles(pattern, archiveInfo, m_backupMode == bmIncremental, files, seen);
    m_fileCount = int(files.size());
    progress(QString(), 0);

    QByteArray fileList;
    for (const QString& path : std::as_const(files)) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        m_totalBytes += info.size();
        if (m_saveFileID)
            fileList += archivetext::encode(storedNameFor(path)) + '\t'
                + QByteArray::number(dosdate::pack(info.lastModified())) + '=' + QByteArray::number(info.size())
                + "\r\n";
    }

    // An unusable temporary folder comes back empty; never fall back to the root folder.
    const QString tempFolder = QDir::tempPath();
    QTemporaryFile listFile(tempFolder + QStringLiteral("/FIDXXXXXX"));
    if (m_saveFileID) {
        if (tempFolder.isEmpty() || !listFile.open() || listFile.write(fileList) != fileList.size()
            || !listFile.flush()) {
            fail(errTempFile);
        } else {
            listFile.seek(0);
            m_totalBytes += fileList.size();
        }
    }

    bool completed = false;
    // A failure so far leaves any earlier archive of that name as it was.
    if (m_errorCode == errNone) {
        Writer writer(*this, archive);
        if (writer.open()) {
            const QByteArray title = archivetext::encode(m_backupTitle);
            if (writer.writeInt(qint32(title.size())) && writer.writeBytes(title)
                && writer.writeInt(qint32(qMin<qint64>(m_totalBytes, std::numeric_limits<qint32>::max())))
                && writer.writeInt(qint32(m_fileCount))) {
                if (m_saveFileID && m_continue) {
                    m_currentFile = QString::fromLatin1(fileListName);
                    writer.storeFile(
                        listFile, fileListName, dosdate::pack(QFileInfo(listFile).lastModified()), m_currentFile);
                }
                for (const QString& path : std::as_const(files)) {
                    if (!m_continue)
                        break;
                    QFile source(path);
                    if (!source.exists())
                        continue; // gone since it was listed
                    if (!source.open(QIODevice::ReadOnly)) {
                        fail(errCannotReadFile);
                        break;
                    }
                    m_currentFile = path;
                    const quint32 date = dosdate::pack(QFileInfo(path).lastModified());
                    if (!writer.storeFile(source, archivetext::encode(storedNameFor(path)), date, path))
                        break;
                    source.close();
                    ++m_filesDone;
                    if (m_setArchiveFlag)
                        archiveflag::clear(path);
                }
                if (m_continue)
                    completed = writer.writeInt(0);
            }
        }
        if (!writer.close())
            completed = false;
    }
    if (listFile.isOpen())
        listFile.remove();
    finishRun(true);
    return completed && m_errorCode == errNone;
}

bool TBackupFile::Restore(const QString& archive, const QString& targetFolder)
{
    return read(archive, targetFolder, ReadPurpose::Restore, nullptr, nullptr);
}

bool TBackupFile::List(const QString& archive, TBackupHeader* header, QList<TBackupEntry>* entries)
{
    return read(archive, QString(), ReadPurpose::List, header, entries);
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
        reader.abort(errCannotReadArchive);
    } else {
        if (headerOut)
            *headerOut = header;
        m_totalBytes = header.totalBytes;
        m_fileCount = header.fileCount;
    }

    while (m_continue) {
        qint32 nameLength = 0;
        QByteArray rawName;
        if (!reader.readInt(nameLength)) {
            reader.abort(errInvalidArchive);
            break;
        }
        if (nameLength == 0) {
            completed = true;
            break;
        }
        if (nameLength < 0 || !reader.readText(nameLength, rawName)) {
            reader.abort(errInvalidArchive);
            break;
        }
        if (rawName.startsWith(volumeMarker)) {
            // A volume that ends before any file: the next one starts with a tag and no blocks.
            qint64 ignored = 0;
            if (!reader.switchVolume(rawName) || !reader.decodeFile(nullptr, false, QString(), ignored))
                break;
            continue;
        }
        qint32 date = 0;
        if (!reader.readInt(date)) {
            reader.abort(errInvalidArchive);
            break;
        }
        const QString storedName = archivetext::decode(rawName);
        const int startVolume = m_volume;

        if (purpose == ReadPurpose::List) {
            m_currentFile = storedName;
            qint64 size = 0;
            if (!reader.decodeFile(nullptr, true, storedName, size))
                break;
            if (entries)
                entries->append({ storedName, quint32(date), size, startVolume });
            ++m_filesDone;
            continue;
        }

        const bool isFileList = rawName == fileListName;
        QString target;
        bool restore = false;
        if (!isFileList) {
            target = restoreTarget(storedName, targetFolder, m_restoreFullPath);
            if (target.isEmpty()) {
                reader.abort(errInvalidArchive);
                break;
            }
            const QFileInfo existing(target);
            const bool exists = existing.exists();
            const bool older = exists && dosdate::pack(existing.lastModified()) < quint32(date);
            switch (m_restoreMode) {
            case rmAll:
                restore = true;
                break;
            case rmNoOverwrite:
                restore = !exists;
                break;
            case rmNewer:
                restore = !exists || older;
                break;
            case rmExisting:
                restore = exists;
                break;
            case rmExistingNewer:
                restore = older;
                break;
            }
            if (OnRestoreFile)
                OnRestoreFile(*this, target, quint32(date), restore);
        }
        if (restore && !QDir().mkpath(QFileInfo(target).absolutePath()))
            restore = false;

        qint64 size = 0;
        if (!restore) {
            if (!reader.decodeFile(nullptr, false, QString(), size))
                break;
            continue;
        }

        m_currentFile = target;
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            fail(errCannotReadFile);
            break;
        }
        if (!reader.decodeFile(&file, true, target, size))
            break;
        if (OnFileRestored)
            OnFileRestored(*this, target, file);
        if (!file.flush()) {
            fail(errCannotReadFile);
            break;
        }
        const QDateTime when = dosdate::unpack(quint32(date));
        if (when.isValid())
            file.setFileTime(when, QFileDevice::FileModificationTime);
        file.close();
        if (file.error() != QFileDevice::NoError) {
            fail(errCannotReadFile);
            break;
        }
        ++m_filesDone;
    }

    reader.close();
    finishRun(!reader.aborted());
    return completed && m_continue && m_errorCode == errNone;
}
