#pragma once

// The archive engine's writer. Private to the engine: only BackupFile.cpp includes it.

#include "backup/ArchiveParts.h"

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
