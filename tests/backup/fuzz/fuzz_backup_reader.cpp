// libFuzzer target for the archive reader: any input must end in success or a reported error,
// without crashing, hanging, or creating anything outside the target folder.

#include "backup/BackupFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    QDir().mkpath(target);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString archive = inner + QStringLiteral("/x.bck");
    writeFile(archive, bytes);
    // A continuation volume to switch into (the same bytes, which rarely start like one).
    writeFile(inner + QStringLiteral("/x.002"), bytes);

    for (int pass = 0; pass < 3; ++pass) {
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
    }

    expectOnly(root, { QStringLiteral("a") });
    expectOnly(outer, { QStringLiteral("b") });
    expectOnly(inner, { QStringLiteral("target"), QStringLiteral("x.bck"), QStringLiteral("x.002") });
    return 0;
}
