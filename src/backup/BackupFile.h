#pragma once

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "backup/BlockCodec.h"

#include <functional>
#include <memory>

class QIODevice;

// One file as an archive holds it; what TBackupFile::List reports.
struct TBackupEntry {
    QString name; // as stored: full path (lower case from writers on case-blind systems), or "FILE:LIST"
    quint32 date = 0; // packed DOS date and time
    qint64 size = 0; // bytes after decoding
    int volume = 1; // volume the entry starts in
};

// A restored file left complete under a temporary name beside its target (DeferRestoredFiles).
struct TBackupStagedFile {
    QString temporary;
    QString target;
};

struct TBackupHeader {
    QString title;
    qint32 totalBytes = 0;
    qint32 fileCount = 0;
};

// Packs files into a backup archive and unpacks them again.
//
// Archive layout (all integers 32-bit signed little-endian, texts in code page 1252 without
// terminator):
//   header   title length, title, total bytes, file count
//   entry    name length (> 0), name, packed DOS date, "EC2\0", blocks, 0
//   end      0 in place of a name length
// A block is a length L and its data: L > 0 is one complete zlib stream inflating to at most
// 16384 bytes (any encoder that writes standard zlib streams will do), L < 0 is -L raw bytes.
// Every block but a file's last covers exactly 16384 bytes.
// A split archive ends each volume but the last with the pseudo entry "NEXT:DISKnnn"; the next
// volume (archive name with extension ".nnn") starts with "EC2\0" and the rest of the interrupted
// file.
//
// An archive is outside input: reading never writes through a link or into anything but a regular
// file below the target, volumes must follow one another (002, 003, ...), and no file may come out
// larger than the file list says, nor the whole archive larger than its header's total. A restored
// file appears under its name only when it is complete.
//
// The volumes of a split archive carry nothing that names their archive, so volumes of another
// day's backup of the same files can fit in. With TieVolumes the writer stores one more entry at the
// end, an ordinary small file for every other reader (tieMemberName, beside the first stored file),
// holding a BLAKE2b-256 digest of every archive byte before its data. The reader checks it whenever
// an archive ends with it: volumes of different runs, or changed since, fail the run like damage.
//
// Both runs happen on the calling thread, which reads, writes and reports; only the compressing and
// inflating of blocks is shared with worker threads (a few blocks per thread in flight), and the
// blocks are written in their order, so the archive is byte for byte what one thread would write with
// the same encoder. After every block the engine calls OnProcessEvents (by default
// QCoreApplication::processEvents when there is an application object) and OnProgress, so a window
// stays responsive and can cancel.
class TBackupFile {
public:
    enum TBackupMode { bmAll, bmIncremental };
    enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
    enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

    enum ErrorCode {
        errNone = 0,
        errCannotReadFile = 1,
        errOverwritingFailed = 2, // kept for the numbering; never raised
        errCannotReadArchive = 3,
        errCannotWriteArchive = 4,
        errInvalidArchive = 5,
        errCompression = 6,
        errTempFile = 7,
    };

    static constexpr int blockSize = 16384;
    // A volume is closed when it has grown to MaxSize minus this before the next block.
    static constexpr int volumeReserve = blockSize + 100;
    // Archive name that means "the attached stream" instead of a file.
    static inline const QString streamName = QStringLiteral(":STREAM");

    TBackupFile();
    ~TBackupFile();
    TBackupFile(const TBackupFile&) = delete;
    TBackupFile& operator=(const TBackupFile&) = delete;

    // Settings.
    QString Version() const { return QStringLiteral("5.10"); }
    void setVersion(const QString&) { } // read-only: writing it has no effect
    QString BackupTitle() const { return m_backupTitle; }
    void setBackupTitle(const QString& title) { m_backupTitle = title; }
    TBackupMode BackupMode() const { return m_backupMode; }
    void setBackupMode(TBackupMode mode); // bmIncremental also sets SetArchiveFlag
    TCompressionLevel CompressionLevel() const { return m_compressionLevel; }
    void setCompressionLevel(TCompressionLevel level) { m_compressionLevel = level; }
    TRestoreMode RestoreMode() const { return m_restoreMode; }
    void setRestoreMode(TRestoreMode mode) { m_restoreMode = mode; }
    qint32 MaxSize() const { return m_maxSize; } // 0: one volume
    void setMaxSize(qint32 bytes) { m_maxSize = bytes; }
    bool SetArchiveFlag() const { return m_setArchiveFlag; }
    void setSetArchiveFlag(bool clearAfterStoring) { m_setArchiveFlag = clearAfterStoring; }
    bool RestoreFullPath() const { return m_restoreFullPath; }
    void setRestoreFullPath(bool fullPath) { m_restoreFullPath = fullPath; }
    bool SaveFileID() const { return m_saveFileID; }
    void setSaveFileID(bool save) { m_saveFileID = save; }
    // Backup: store what a symbolic link to a file points to. Off by default: a link is skipped
    // and named in SkippedFiles(), so a backup run by one user cannot carry another's files off.
    bool FollowLinks() const { return m_followLinks; }
    void setFollowLinks(bool follow) { m_followLinks = follow; }
    // Backup: end a split archive (MaxSize not 0) with the entry that ties its volumes together.
    bool TieVolumes() const { return m_tieVolumes; }
    void setTieVolumes(bool tie) { m_tieVolumes = tie; }
    // Restore: leave each restored file complete (synced, dated) under a temporary name beside its
    // target instead of renaming it over the target; after a successful run StagedFiles() lists them
    // for the caller to move in, a failed run removes them. OnStaging hears each temporary name
    // before that file is made, so that a journal can find it after a crash.
    bool DeferRestoredFiles() const { return m_deferRestored; }
    void setDeferRestoredFiles(bool defer) { m_deferRestored = defer; }
    QList<TBackupStagedFile> StagedFiles() const { return m_staged; }
    // Backup: files stored under their own names with the bytes, size and date of another file (a
    // consistent copy of a database in use); keys are the paths listFiles gives.
    QHash<QString, QString> ContentsFrom() const { return m_contentsFrom; }
    void setContentsFrom(const QHash<QString, QString>& sources) { m_contentsFrom = sources; }
    // Backup: files never stored, whichever pattern names them (paths as listFiles gives them).
    QStringList ExcludedFiles() const { return m_excluded; }
    void setExcludedFiles(const QStringList& paths) { m_excluded = paths; }

    // Threads that compress and inflate blocks, the calling one included (1: all on the calling
    // thread); 0, the default, means one per core.
    int Threads() const { return m_threads; }
    void setThreads(int threads) { m_threads = qMax(0, threads); }
    // The library that compresses the blocks. Automatic picks the fastest that keeps each level's
    // meaning; the others are there to measure against and to test interchange.
    blockcodec::Encoder Encoder() const { return m_encoder; }
    void setEncoder(blockcodec::Encoder encoder) { m_encoder = encoder; }

    // The device used for the archive name ":STREAM". The engine neither opens nor closes it, and
    // never splits a stream into volumes.
    void setStream(QIODevice* stream) { m_stream = stream; }
    QIODevice* stream() const { return m_stream; }

    // Events; each gets the engine as sender.
    // percent 0..100; clearing continueRun stops after the current block.
    std::function<void(TBackupFile& sender, const QString& fileName, int percent, bool& continueRun)> OnProgress;
    // Before switching to volume `volume` (2, 3, ...). Without a handler the prompt service asks
    // "Please insert disk N and click OK to continue.".
    std::function<void(TBackupFile& sender, int volume, bool& continueRun)> OnNeedDisk;
    // Before each file of a restore (not the file list): may change the target or the decision.
    std::function<void(TBackupFile& sender, QString& targetName, quint32 archivedDate, bool& restore)> OnRestoreFile;
    // After a file was written, before its date is set and it is closed.
    std::function<void(TBackupFile& sender, QString& targetName, QFile& file)> OnFileRestored;
    // Once at the end of a run that recorded an error. Without a handler the prompt service shows
    // the text in an error box.
    std::function<void(TBackupFile& sender, int code, const QString& text)> OnError;
    // After every block, before OnProgress: let the owner's window handle pending events.
    std::function<void(TBackupFile& sender)> OnProcessEvents;
    // With DeferRestoredFiles: the temporary file about to be made for a restored file.
    std::function<void(TBackupFile& sender, const QString& temporaryPath)> OnStaging;

    // Stores every file the patterns name ("folder/*.*", "folder/*.db /s" with subfolders).
    // True only when the archive was completed.
    bool Backup(const QStringList& filePatterns, const QString& archive);
    // Unpacks the archive into targetFolder (or to the stored paths when it is empty). False at
    // once, with no message, when the archive does not exist; otherwise true only when the whole
    // archive was read without error or cancellation.
    bool Restore(const QString& archive, const QString& targetFolder);
    // Reads the whole archive, decoding every block, without writing anything: the entries with
    // their decoded sizes. Same results and errors as Restore.
    bool List(const QString& archive, TBackupHeader* header, QList<TBackupEntry>* entries);

    // State of the current or last run.
    bool Busy() const { return m_busy; }
    int ErrorCode() const { return m_errorCode; }
    QString ErrorText() const { return errorText(m_errorCode); }
    // What the error was about: the file or name concerned and the system's reason, in English.
    // Empty when there is nothing to add to ErrorText().
    QString ErrorDetail() const { return m_errorDetail; }
    // Backup: links and special files the patterns matched but that were not stored, with why.
    QStringList SkippedFiles() const { return m_skipped; }
    qint64 TotalBytes() const { return m_totalBytes; }
    qint64 ProcessedBytes() const { return m_processedBytes; }
    int FileCount() const { return m_fileCount; }
    int FilesDone() const { return m_filesDone; }
    QString CurrentFile() const { return m_currentFile; }
    int CurrentVolume() const { return m_volume; }

    static QString errorText(int code);
    // x.bck, 2 -> x.002
    static QString volumeName(const QString& archive, int volume);
    // Where a stored name is restored to. Empty when the name would leave the target folder, has
    // a drive or root part inside it, or (without a target folder) is not a plain absolute path.
    static QString restoreTarget(const QString& storedName, const QString& targetFolder, bool fullPath);
    // A stored name that any restore could accept: no control characters, no ".." part, a file part.
    static bool isSafeName(const QString& storedName);
    // A name as it may be shown on a terminal or in a message: control characters as \xNN.
    static QString printableName(const QString& name);
    // Whether `mode` restores over what is at target now (a link counts as there, with its own date).
    static bool restoreWanted(TRestoreMode mode, const QString& target, quint32 archivedDate);
    // The files one pattern names, in the order Backup stores them (links only with followLinks).
    static QStringList listFiles(const QString& filePattern, bool incrementalOnly = false, bool followLinks = false);

    // The file name of the entry that ties a split archive's volumes together. It is never restored,
    // and a file of that name (one an earlier reader restored) is never stored.
    static inline const QString tieMemberName = QStringLiteral("kelvora-volumes.txt");
    static bool isTieMember(const QString& storedName);

private:
    class Reader;
    class Writer;
    friend class Reader;
    friend class Writer;

    enum class ReadPurpose { Restore, List };
    bool read(const QString& archive, const QString& targetFolder, ReadPurpose purpose, TBackupHeader* header,
        QList<TBackupEntry>* entries);
    void fail(int code, const QString& detail = QString());
    bool correctTotal(const QString& archive, qint32 total);
    void progress(const QString& fileName, int percent);
    int percentDone() const;
    void processEvents();
    void beginRun(); // clears the state of the previous run and marks the engine busy
    bool askDisk(int volume);
    void finishRun(bool reportProgress);

    QString m_backupTitle;
    TBackupMode m_backupMode = bmAll;
    TCompressionLevel m_compressionLevel = clDefault;
    TRestoreMode m_restoreMode = rmAll;
    qint32 m_maxSize = 0;
    bool m_setArchiveFlag = false;
    bool m_restoreFullPath = false;
    bool m_saveFileID = true;
    bool m_followLinks = false;
    bool m_tieVolumes = false;
    bool m_deferRestored = false;
    QList<TBackupStagedFile> m_staged;
    QHash<QString, QString> m_contentsFrom;
    QStringList m_excluded;
    QIODevice* m_stream = nullptr;
    int m_threads = 0;
    blockcodec::Encoder m_encoder = blockcodec::Encoder::Automatic;

    bool m_busy = false;
    bool m_continue = false;
    int m_errorCode = errNone;
    QString m_errorDetail;
    QStringList m_skipped;
    qint64 m_totalBytes = 0;
    qint64 m_processedBytes = 0;
    int m_fileCount = 0;
    int m_filesDone = 0;
    QString m_currentFile;
    int m_volume = 1;
};
