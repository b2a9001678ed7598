#include "backup/BackupFile.h"

#include "backup/ArchiveReader.h"
#include "backup/ArchiveWriter.h"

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
            fileList
                += tieName + '\t' + QByteArray::number(tieDate) + '=' + QByteArray::number(tieContentSize) + "\r\n";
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
            if (!reader.decodeFile(
                    &text, true, false, purpose == ReadPurpose::List, storedName, std::min(limit, tieContentSize), size)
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
