// Writes a small seed corpus for the archive reader's fuzz target: real archives of our writer in
// each of its shapes, small enough for the fuzzer's input limit.

#include "backup/BackupFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Four bytes, lowest first, as the archive stores every number.
QByteArray int32Bytes(qint32 value)
{
    const auto u = quint32(value);
    const char bytes[4] = { char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24 & 0xFF) };
    return QByteArray(bytes, 4);
}

// An archive whose names meet the links, the FIFO and the linked folder the harness leaves in the
// target, so the fuzzer starts next to them.
QByteArray linkNames()
{
    // Each name lands on one of the links, the FIFO or the linked folder that the fuzz harness
    // puts in the target.
    const QList<QByteArray> names { "c:\\k\\evil.txt", "c:\\k\\dangling.db", "c:\\k\\pipe.db", "/linkdir/x.db",
        "/linkdir/sub/y.db" };
    const QByteArray content("EVIL DATA");
    QByteArray list;
    for (const QByteArray& name : names)
        list += name + "\t1000=" + QByteArray::number(content.size()) + "\r\n";
    auto entry = [&](const QByteArray& name, const QByteArray& data) {
        // Each entry has a fixed date, the tag, one raw block (negative length) and a zero ending
        // its data.
        return int32Bytes(qint32(name.size())) + name + int32Bytes(0x58210000) + QByteArray("EC2\0", 4)
            + int32Bytes(-qint32(data.size())) + data + int32Bytes(0);
    };
    // The title "Back-up" has 7 bytes. The total is the list's bytes plus five contents of 9 bytes
    // each, and the count is the 5 link names.
    QByteArray archive = int32Bytes(7) + "Back-up" + int32Bytes(qint32(list.size() + names.size() * content.size()))
        + int32Bytes(qint32(names.size())) + entry("FILE:LIST", list);
    for (const QByteArray& name : names)
        archive += entry(name, content);
    // A zero name length ends the archive.
    return archive + int32Bytes(0);
}
}

int main(int argc, char* argv[])
{
    // Exit code 2 for bad usage, 1 for any failure after that.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_backup_seeds CORPUS_FOLDER\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir work;
    if (!work.isValid() || !QDir().mkpath(corpus))
        return 1;
    const QString source = work.filePath(QStringLiteral("source"));
    QDir().mkpath(source + QStringLiteral("/sub"));

    // About 20000 bytes of repeated lines that compress well, beside 3000 random bytes that do
    // not. Seed 1 makes every run write the same corpus.
    QByteArray text;
    for (int i = 0; text.size() < 20000; ++i)
        text += "CLIENTE " + QByteArray::number(i) + ";RUA DAS FLORES\n";
    QByteArray noise(3000, Qt::Uninitialized);
    QRandomGenerator random(1);
    for (auto& b : noise)
        b = char(random.bounded(256));
    // Covers a compressible file, an empty one, an incompressible one and one in a subfolder.
    bool ok = writeFile(source + QStringLiteral("/clientes.db"), text)
        && writeFile(source + QStringLiteral("/empty.px"), {}) && writeFile(source + QStringLiteral("/noise.mb"), noise)
        && writeFile(source + QStringLiteral("/sub/deep.db"), "deep");

    struct Seed {
        const char* name;
        TBackupFile::TCompressionLevel level;
        bool fileList;
        qint32 maxSize;
    };
    // One archive per shape: each compression level, with and without the file list, and a split
    // one.
    const Seed seeds[] = {
        { "plain.bck", TBackupFile::clFastest, true, 0 },
        { "nolist.bck", TBackupFile::clMax, false, 0 },
        { "stored.bck", TBackupFile::clNone, true, 0 },
        { "split.bck", TBackupFile::clNone, false, 1000 },
    };
    for (const Seed& seed : seeds) {
        TBackupFile engine;
        engine.setBackupTitle(QStringLiteral("Back-up"));
        engine.setCompressionLevel(seed.level);
        engine.setSaveFileID(seed.fileList);
        engine.setMaxSize(seed.maxSize);
        // Does nothing, so the engine's own continueRun decides what happens.
        engine.OnNeedDisk = [](TBackupFile&, int, bool&) {};
        engine.OnProcessEvents = [](TBackupFile&) {};
        const QString archive = work.filePath(QString::fromLatin1(seed.name));
        // Through the /s switch the subfolder is included too. The call comes before "&& ok" so
        // every seed is still written after an earlier failure.
        ok = engine.Backup({ source + QStringLiteral("/*.* /s") }, archive) && ok;
        ok = QFile::copy(archive, corpus + u'/' + QString::fromLatin1(seed.name)) && ok;
        // Only a split seed has a second volume, which is copied as split.002.
        if (seed.maxSize)
            ok = QFile::copy(TBackupFile::volumeName(archive, 2), corpus + QStringLiteral("/split.002")) && ok;
    }
    ok = writeFile(corpus + QStringLiteral("/links.bck"), linkNames()) && ok;
    return ok ? 0 : 1;
}
