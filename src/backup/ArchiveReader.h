#pragma once

// The archive engine's reader. Private to the engine: only BackupFile.cpp includes it.

#include "backup/ArchiveParts.h"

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
