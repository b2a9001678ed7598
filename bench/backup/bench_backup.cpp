// Backup and restore of a 200 MB data folder (a compressible database-like file plus incompressible
// files), in the same run:
//   - the engine with each encoder (zlib as before, libdeflate, and the automatic choice) on 1 and 2
//     threads (the calling one included); zlib on one thread stands for the engine as it was;
//   - bare zlib on the same 16 KB blocks (nothing written);
//   - the shell's tools on the same folder: tar | gzip -1, tar | zstd -1 (archives synced to disk as
//     the engine syncs its own), gzip -dc | tar -x, zstd -dc | tar -x;
//   - paired rows that take the engine on two threads and a reference in turns, for the targets:
//     backup against tar | zstd -1 and against zlib on one thread, restore against gzip -dc | tar -x.
// and the engine's peak memory for a 20 MB and a 200 MB folder, which should be the same. The
// summary at the end gives every figure as a ratio against those references and the archive's size
// against zlib's blocks.
//
// Run by hand on a Release build: bench_backup [--benchmark_filter=...]. The data lives in a
// temporary folder that is removed at the end (KELVORA_BENCH_DIR chooses where it is made).

#include "../BenchSupport.h"
#include "backup/BackupFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr int blockSize = TBackupFile::blockSize;
constexpr qint64 megabyte = 1024 * 1024;

QTemporaryDir* g_dir = nullptr;

QString dataFolder(const QString& set) { return g_dir->filePath(QStringLiteral("data-") + set); }
QString archivePath(const QString& set) { return g_dir->filePath(QStringLiteral("archive-") + set + ".bck"); }

struct XorShift {
    quint64 state;
    quint64 next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Pages of 4 KB with rows of client-like records and zero-filled free space, roughly what a
// database file of the shop looks like.
void writeDatabaseLike(const QString& path, qint64 size, quint64 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    XorShift rng { seed };
    static const char* const streets[]
        = { "RUA DAS FLORES", "AV. PAULISTA", "RUA XV DE NOVEMBRO", "TRAVESSA DO COMERCIO" };
    static const char* const states[] = { "ENTREGUE", "EM ABERTO", "FINALIZADO", "AGUARDANDO PECA" };
    QByteArray page(4096, '\0');
    for (qint64 written = 0; written < size; written += page.size()) {
        page.fill('\0');
        qsizetype pos = 16;
        const int rows = 20 + int(rng.next() % 20);
        for (int r = 0; r < rows && pos < 3800; ++r) {
            const quint64 v = rng.next();
            char row[200];
            const int n
                = std::snprintf(row, sizeof row, "%06llu|CLIENTE %llu|%s, %llu|%s|%llu,%02llu|%02llu/%02llu/20%02llu;",
                    (unsigned long long)(v % 1000000), (unsigned long long)(v >> 20 & 0xFFFF), streets[v >> 40 & 3],
                    (unsigned long long)(v >> 12 & 0x3FF), states[v >> 50 & 3], (unsigned long long)(v >> 30 & 0xFFF),
                    (unsigned long long)(v >> 8 & 63), (unsigned long long)(v >> 3 & 27) + 1,
                    (unsigned long long)(v >> 5 & 11) + 1, (unsigned long long)(v >> 9 & 15) + 10);
            std::memcpy(page.data() + pos, row, size_t(n));
            pos += n;
        }
        if (file.write(page) != page.size())
            std::abort();
    }
}

void writeRandom(const QString& path, qint64 size, quint64 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    XorShift rng { seed };
    std::vector<quint64> chunk(megabyte / 8);
    for (qint64 written = 0; written < size; written += megabyte) {
        for (auto& word : chunk)
            word = rng.next();
        if (file.write(reinterpret_cast<const char*>(chunk.data()), megabyte) != megabyte)
            std::abort();
    }
}

// 200 MB: a 120 MB database-like file and eight 10 MB random files; 20 MB: one tenth of that.
void makeData()
{
    for (const auto& [set, scale] :
        { std::pair { QStringLiteral("200"), 10 }, std::pair { QStringLiteral("20"), 1 } }) {
        QDir().mkpath(dataFolder(set));
        writeDatabaseLike(dataFolder(set) + "/orvel.db", 12 * megabyte * scale, 42);
        for (int i = 0; i < (scale == 10 ? 8 : 1); ++i)
            writeRandom(
                dataFolder(set) + QStringLiteral("/anexo%1.bin").arg(i), (scale == 10 ? 10 : 8) * megabyte, 7 + i);
    }
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

// Peak resident memory since the last reset, from the kernel's high-water mark.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct EngineSetup {
    blockcodec::Encoder encoder = blockcodec::Encoder::Automatic;
    int threads = 0;
    QString tag; // names the archive, so each setup restores what it wrote
};

QMap<QString, qint64> g_archiveBytes; // archive size per setup tag
qint64 g_zlibBytes = 0; // bare zlib's blocks for the 200 MB folder

qint64 archiveBytes(const QString& archive)
{
    qint64 total = 0;
    for (int volume = 1;; ++volume) {
        const QFileInfo info(volume == 1 ? archive : TBackupFile::volumeName(archive, volume));
        if (!info.exists())
            return total;
        total += info.size();
    }
}

TBackupFile* makeEngine(const EngineSetup& setup = {})
{
    auto* engine = new TBackupFile;
    engine->setEncoder(setup.encoder);
    engine->setThreads(setup.threads);
    engine->setCompressionLevel(TBackupFile::clFastest);
    engine->setBackupTitle(QStringLiteral("Back-up"));
    engine->OnProcessEvents = [](TBackupFile&) {};
    engine->OnError
        = [](TBackupFile&, int, const QString& text) { std::fprintf(stderr, "engine: %s\n", qPrintable(text)); };
    return engine;
}

void engineBackup(benchmark::State& state, const QString& set, const EngineSetup& setup)
{
    std::unique_ptr<TBackupFile> engine(makeEngine(setup));
    const QString archive = archivePath(set + setup.tag);
    qint64 growthKb = 0;
    for (auto _ : state) {
        const qint64 before = statusKb("VmRSS:");
        resetPeak();
        if (!engine->Backup({ dataFolder(set) + "/*.*" }, archive))
            state.SkipWithError("backup failed");
        growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
    }
    g_archiveBytes[set + setup.tag] = archiveBytes(archive);
    state.SetBytesProcessed(state.iterations() * folderBytes(dataFolder(set)));
    state.counters["peak_growth_kB"] = double(growthKb);
    state.counters["archive_MB"] = double(archiveBytes(archive)) / double(megabyte);
}

void engineRestore(benchmark::State& state, const QString& set, const EngineSetup& setup)
{
    std::unique_ptr<TBackupFile> engine(makeEngine(setup));
    const QString target = g_dir->filePath(QStringLiteral("restored-") + set);
    qint64 growthKb = 0;
    for (auto _ : state) {
        const qint64 before = statusKb("VmRSS:");
        resetPeak();
        if (!engine->Restore(archivePath(set + setup.tag), target))
            state.SkipWithError("restore failed");
        growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(dataFolder(set)));
    state.counters["peak_growth_kB"] = double(growthKb);
}

// The reference: read the same files in 16 KB blocks and deflate each into a 16 KB buffer with a
// reused zlib stream, keeping raw what does not fit; nothing is written.
void zlibBackup(benchmark::State& state)
{
    std::vector<char> in(blockSize), out(blockSize);
    z_stream z {};
    deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    qint64 packed = 0;
    for (auto _ : state) {
        for (const QFileInfo& info : QDir(dataFolder("200")).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            for (qint64 got; (got = file.read(in.data(), blockSize)) > 0;) {
                deflateReset(&z);
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = uInt(got);
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = blockSize;
                packed += deflate(&z, Z_FINISH) == Z_STREAM_END ? blockSize - z.avail_out : got;
            }
        }
    }
    deflateEnd(&z);
    benchmark::DoNotOptimize(packed);
    g_zlibBytes = packed / qint64(state.iterations());
    state.SetBytesProcessed(state.iterations() * folderBytes(dataFolder("200")));
}

QByteArray shellLine(const QString& command);

// The shell's tools on the same folder. A backup archive counts once it is on the disk, so the
// tools' archives are synced as the engine syncs its own; extracted trees are not, nor are ours.
void shell(benchmark::State& state, const QString& command)
{
    const QByteArray line = shellLine(command);
    for (auto _ : state) {
        if (std::system(line.constData()) != 0)
            state.SkipWithError("command failed");
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(dataFolder("200")));
}

// The reference for restore: the engine's archive walked block by block, each zlib stream inflated
// into a 16 KB buffer; with `write`, the output goes to one file per entry (plain unbuffered
// writes), which shows how much of the gap to bare zlib is the file writing itself.
void zlibRestore(benchmark::State& state, bool write)
{
    std::vector<char> in(blockSize), out(blockSize);
    z_stream z {};
    inflateInit(&z);
    qint64 produced = 0;
    for (auto _ : state) {
        QFile file(archivePath("200-zlib1"));
        file.open(QIODevice::ReadOnly);
        const QByteArray all = file.peek(4);
        qint32 titleLength;
        file.read(reinterpret_cast<char*>(&titleLength), 4);
        file.skip(titleLength + 8);
        for (;;) {
            qint32 nameLength = 0;
            file.read(reinterpret_cast<char*>(&nameLength), 4);
            if (nameLength <= 0)
                break;
            file.skip(nameLength + 8);
            QFile sink(g_dir->filePath(QStringLiteral("reference-%1").arg(nameLength)));
            if (write)
                sink.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
            for (;;) {
                qint32 length = 0;
                file.read(reinterpret_cast<char*>(&length), 4);
                if (length == 0)
                    break;
                if (length < 0) {
                    file.read(in.data(), -length);
                    std::memcpy(out.data(), in.data(), size_t(-length));
                    produced += -length;
                    if (write)
                        sink.write(out.data(), -length);
                    continue;
                }
                file.read(in.data(), length);
                inflateReset(&z);
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = uInt(length);
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = blockSize;
                inflate(&z, Z_FINISH);
                produced += blockSize - z.avail_out;
                if (write)
                    sink.write(out.data(), blockSize - z.avail_out);
            }
        }
        benchmark::DoNotOptimize(all);
    }
    inflateEnd(&z);
    benchmark::DoNotOptimize(produced);
    state.SetBytesProcessed(state.iterations() * folderBytes(dataFolder("200")));
}

QByteArray shellLine(const QString& command)
{
    return QString(command).replace(u"{data}"_qs, dataFolder("200")).replace(u"{dir}"_qs, g_dir->path()).toLocal8Bit();
}

// CPU seconds used so far by this process (all its threads) and the commands it waited for.
double cpuSeconds()
{
    double total = 0;
    for (const int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage {};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Times `work` into `spent` as CPU seconds.
template <typename Work> auto onCpu(double& spent, Work work)
{
    return [&spent, work] {
        const double before = cpuSeconds();
        work();
        spent += cpuSeconds() - before;
    };
}

// The engine and a reference taken in turns within one loop, so both meet the same load from the
// machine's other users: vs_bare is the engine's wall time over the reference's, cpu_vs_bare the
// same for the CPU time both spent (which the other users disturb less).
void pairedBackup(
    benchmark::State& state, const EngineSetup& setup, const EngineSetup& reference, const QString& command)
{
    std::unique_ptr<TBackupFile> engine(makeEngine(setup));
    std::unique_ptr<TBackupFile> other(makeEngine(reference));
    const QByteArray line = shellLine(command);
    double cpuWork = 0, cpuReference = 0;
    bench::compare(state,
        onCpu(cpuWork, [&] { engine->Backup({ dataFolder("200") + "/*.*" }, archivePath("200-paired")); }),
        onCpu(cpuReference, [&] {
            if (command.isEmpty())
                other->Backup({ dataFolder("200") + "/*.*" }, archivePath("200-paired-reference"));
            else if (std::system(line.constData()) != 0)
                state.SkipWithError("command failed");
        }));
    state.counters["cpu_vs_bare"] = cpuReference > 0 ? cpuWork / cpuReference : 0;
}

void pairedRestore(benchmark::State& state, const EngineSetup& setup, const QString& command)
{
    std::unique_ptr<TBackupFile> engine(makeEngine(setup));
    const QByteArray line = shellLine(command);
    const QString target = g_dir->filePath(QStringLiteral("restored-paired"));
    double cpuWork = 0, cpuReference = 0;
    bench::compare(state, onCpu(cpuWork, [&] { engine->Restore(archivePath("200" + setup.tag), target); }),
        onCpu(cpuReference, [&] {
            if (std::system(line.constData()) != 0)
                state.SkipWithError("command failed");
        }));
    state.counters["cpu_vs_bare"] = cpuReference > 0 ? cpuWork / cpuReference : 0;
}

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[QString::fromStdString(run.benchmark_name()).section(QStringLiteral("/iterations:"), 0, 0)]
                = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    QMap<QString, double> times;
};

}

int main(int argc, char** argv)
{
    const QString base = qEnvironmentVariable("KELVORA_BENCH_DIR", QDir::tempPath());
    QTemporaryDir dir(base + QStringLiteral("/kelvora-bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    g_dir = &dir;
    std::fprintf(stderr, "generating data in %s ...\n", qPrintable(dir.path()));
    makeData();

    // Order matters: the archives the restores read are made by the backups before them.
    const auto ms = [](benchmark::internal::Benchmark* b, int iterations) {
        b->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    using blockcodec::Encoder;
    const QList<QPair<QString, EngineSetup>> setups {
        { "zlib/1core", { Encoder::Zlib, 1, "-zlib1" } },
        { "zlib/2cores", { Encoder::Zlib, 2, "-zlib2" } },
        { "libdeflate/1core", { Encoder::Libdeflate, 1, "-ld1" } },
        { "libdeflate/2cores", { Encoder::Libdeflate, 2, "-ld2" } },
        { "engine/1core", { Encoder::Automatic, 1, "-auto1" } },
        { "engine/2cores", { Encoder::Automatic, 2, "-auto2" } },
    };
    ms(benchmark::RegisterBenchmark("backup/engine/20MB", engineBackup, QStringLiteral("20"), EngineSetup {}), 5);
    for (const auto& [name, setup] : setups)
        ms(benchmark::RegisterBenchmark(
               qPrintable("backup/" + name + "/200MB"), engineBackup, QStringLiteral("200"), setup),
            3);
    ms(benchmark::RegisterBenchmark("backup/zlib-alone/200MB", zlibBackup), 3);
    ms(benchmark::RegisterBenchmark("backup/tar|gzip-1/200MB", shell,
           QStringLiteral("tar -C {data} -cf - . | gzip -1 > {dir}/tool.tar.gz && sync {dir}/tool.tar.gz")),
        3);
    ms(benchmark::RegisterBenchmark("backup/tar|zstd-1/200MB", shell,
           QStringLiteral("tar -C {data} -cf - . | zstd -1 -q -f -o {dir}/tool.tar.zst && sync {dir}/tool.tar.zst")),
        3);
    ms(benchmark::RegisterBenchmark("restore/engine/20MB", engineRestore, QStringLiteral("20"), EngineSetup {}), 5);
    // The decoder is the same whatever encoder wrote the archive; what changes is the workers.
    const QList<QPair<QString, EngineSetup>> restoreSetups { { "engine/1core", { Encoder::Automatic, 1, "-auto1" } },
        { "engine/2cores", { Encoder::Automatic, 2, "-auto2" } } };
    for (const auto& [name, setup] : restoreSetups)
        ms(benchmark::RegisterBenchmark(
               qPrintable("restore/" + name + "/200MB"), engineRestore, QStringLiteral("200"), setup),
            3);
    ms(benchmark::RegisterBenchmark("restore/zlib-alone/200MB", zlibRestore, false), 3);
    ms(benchmark::RegisterBenchmark("restore/zlib-alone+write/200MB", zlibRestore, true), 3);
    ms(benchmark::RegisterBenchmark("restore/gzip-dc|tar-x/200MB", shell,
           QStringLiteral("mkdir -p {dir}/tool-out && gzip -dc {dir}/tool.tar.gz | tar -C {dir}/tool-out -xf -")),
        3);
    ms(benchmark::RegisterBenchmark("restore/zstd-dc|tar-x/200MB", shell,
           QStringLiteral("mkdir -p {dir}/tool-out && zstd -dcq {dir}/tool.tar.zst | tar -C {dir}/tool-out -xf -")),
        3);

    const QString zstdBackup
        = QStringLiteral("tar -C {data} -cf - . | zstd -1 -q -f -o {dir}/tool.tar.zst && sync {dir}/tool.tar.zst");
    const EngineSetup twoCores { Encoder::Automatic, 2, "-auto2" };
    const EngineSetup previous { Encoder::Zlib, 1, "-zlib1" };
    ms(benchmark::RegisterBenchmark(
           "paired/backup engine-2cores vs tar|zstd-1", pairedBackup, twoCores, previous, zstdBackup),
        5);
    ms(benchmark::RegisterBenchmark(
           "paired/backup engine-2cores vs zlib-1core", pairedBackup, twoCores, previous, QString()),
        5);
    ms(benchmark::RegisterBenchmark("paired/restore engine-2cores vs gzip-dc|tar-x", pairedRestore, twoCores,
           QStringLiteral("mkdir -p {dir}/tool-out && gzip -dc {dir}/tool.tar.gz | tar -C {dir}/tool-out -xf -")),
        5);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Time of `work` over time of `reference`: below 1 is faster.
    const auto ratio = [&](const QString& work, const QString& reference, const char* target) {
        const double w = reporter.times.value(work), r = reporter.times.value(reference);
        if (w > 0 && r > 0)
            std::printf("%-32s / %-28s time %.2f%s\n", qPrintable(work), qPrintable(reference), w / r, target);
    };
    std::printf("\nTimes as ratios (same run; the machine may be shared, so read ratios, not times):\n");
    for (const auto& [name, setup] : setups) {
        const QString backup = "backup/" + name + "/200MB";
        ratio(backup, "backup/zlib/1core/200MB", "");
        ratio(backup, "backup/zlib-alone/200MB", "");
        ratio(backup, "backup/tar|zstd-1/200MB", name == "engine/2cores" ? "  (target <= 1.00)" : "");
        ratio(backup, "backup/tar|gzip-1/200MB", "");
    }
    for (const auto& [name, setup] : restoreSetups) {
        const QString restore = "restore/" + name + "/200MB";
        ratio(restore, "restore/zlib-alone+write/200MB", "");
        ratio(restore, "restore/gzip-dc|tar-x/200MB", name == "engine/2cores" ? "  (target <= 0.50)" : "");
        ratio(restore, "restore/zstd-dc|tar-x/200MB", "");
    }
    if (g_zlibBytes > 0) {
        std::printf("\nArchive size over zlib's level-1 blocks of the same data (target <= 1.02):\n");
        for (const auto& [name, setup] : setups)
            std::printf("%-32s %.4f\n", qPrintable(name),
                double(g_archiveBytes.value("200" + setup.tag)) / double(g_zlibBytes));
    }
    return 0;
}
