// libFuzzer target for the archive reader: any input must end in success or a reported error,
// without crashing, hanging, creating anything outside the target folder, writing through the links
// and special files waiting in it, or producing more bytes than the archive's header declares.

#include "backup/BackupFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString workRoot()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/kelvora-fuzz-") + QString::number(getpid());
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        std::abort();
}

// The folders around the target must hold exactly what the harness put there.
void expectOnly(const QString& folder, QStringList expected)
{
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    found.sort();
    expected.sort();
    if (found != expected) {
        std::fprintf(stderr, "unexpected entries in %s: %s\n", qPrintable(folder), qPrintable(found.join(u' ')));
        std::abort();
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What another user may have left in a target: links to a file and to a folder outside it, a
// dangling link and a FIFO. The seed corpus holds archives with these names.
void prepareTarget(const QString& target, const QString& outer)
{
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    if (!QFile::link(outer + QStringLiteral("/victim.txt"), target + QStringLiteral("/evil.txt"))
        || !QFile::link(outer + QStringLiteral("/elsewhere"), target + QStringLiteral("/linkdir"))
        || !QFile::link(outer + QStringLiteral("/new.txt"), target + QStringLiteral("/dangling.db"))
        || ::mkfifo(QFile::encodeName(target + QStringLiteral("/pipe.db")).constData(), 0600) != 0)
        std::abort();
}

// Bytes in the regular files below folder.
qint64 bytesBelow(const QString& folder)
{
    qint64 total = 0;
    const auto entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            total += bytesBelow(entry.filePath());
        else if (entry.isFile())
            total += entry.size();
    }
    return total;
}

// The header's total, or 0 when the input has no readable header (then nothing may be written).
qint64 declaredTotal(const QByteArray& bytes)
{
    auto int32At = [&](qsizetype at, qint32& value) {
        if (at < 0 || at + 4 > bytes.size())
            return false;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        value = qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
        return true;
    };
    qint32 titleLength = 0, total = 0;
    if (!int32At(0, titleLength) || titleLength < 0 || !int32At(4 + qsizetype(titleLength), total))
        return 0;
    return qint64(quint32(total));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString root = workRoot();
    // libFuzzer ends through exit(), which runs this and leaves no scratch folder behind.
    static const struct Cleanup {
        ~Cleanup() { QDir(root).removeRecursively(); }
    } cleanup;
    const QString outer = root + QStringLiteral("/a");
    const QString inner = outer + QStringLiteral("/b");
    const QString target = inner + QStringLiteral("/target");
    QDir(root).removeRecursively();
    QDir().mkpath(outer + QStringLiteral("/elsewhere"));
    QDir().mkpath(inner);
    writeFile(outer + QStringLiteral("/victim.txt"), "victim");

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString archive = inner + QStringLiteral("/x.bck");
    writeFile(archive, bytes);
    // A continuation volume to switch into (the same bytes, which rarely start like one).
    writeFile(inner + QStringLiteral("/x.002"), bytes);

    const qint64 declared = declaredTotal(bytes);
    for (int pass = 0; pass < 3; ++pass) {
        prepareTarget(target, outer);
        TBackupFile engine;
        engine.setRestoreFullPath(pass == 1);
        engine.setRestoreMode(pass == 2 ? TBackupFile::rmNoOverwrite : TBackupFile::rmAll);
        engine.OnError = [](TBackupFile&, int, const QString&) {};
        engine.OnProcessEvents = [](TBackupFile&) {};
        engine.OnNeedDisk = [&archive](TBackupFile&, int volume, bool& continueRun) {
            continueRun = QFile::exists(TBackupFile::volumeName(archive, volume));
        };
        if (pass == 2) {
            QList<TBackupEntry> entries;
            engine.List(archive, nullptr, &entries);
        }
        engine.Restore(archive, target);
        if (engine.Busy())
            std::abort();
        const qint64 written = bytesBelow(target);
        if (written > declared) {
            std::fprintf(stderr, "restored %lld bytes, the header declares %lld\n", qint64(written), qint64(declared));
            std::abort();
        }
        // Links and the FIFO are refused, never replaced nor followed.
        for (const char* name : { "/evil.txt", "/linkdir", "/dangling.db" }) {
            if (!QFileInfo(target + QLatin1String(name)).isSymLink()) {
                std::fprintf(stderr, "%s in the target is no longer the link it was\n", name);
                std::abort();
            }
        }
        if (readFile(outer + QStringLiteral("/victim.txt")) != "victim") {
            std::fprintf(stderr, "the file behind a link in the target was written\n");
            std::abort();
        }
        expectOnly(outer + QStringLiteral("/elsewhere"), {});
    }

    expectOnly(root, { QStringLiteral("a") });
    expectOnly(outer, { QStringLiteral("b"), QStringLiteral("elsewhere"), QStringLiteral("victim.txt") });
    expectOnly(inner, { QStringLiteral("target"), QStringLiteral("x.bck"), QStringLiteral("x.002") });
    return 0;
}
