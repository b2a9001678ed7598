// Backup and restore of a 200 MB data folder (a compressible database-like file plus incompressible
// files) against bare zlib on the same 16 KB blocks, in the same run; and the engine's peak memory
// for a 20 MB and a 200 MB folder, which should be the same.
//
// Run by hand on a Release build: bench_backup [--benchmark_filter=...]. The data lives in a
// temporary folder that is removed at the end (KELVORA_BENCH_DIR chooses where it is made).

#include "backup/BackupFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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

TBackupFile* makeEngine()
{
    auto* engine = new TBackupFile;
    engine->setCompressionLevel(TBackupFile::clFastest);
    engine->setBackupTitle(QStringLiteral("Back-up"));
    engine->OnProcessEvents = [](TBackupFile&) {};
    engine->OnError
        = [](TBackupFile&, int, const QString& text) { std::fprintf(stderr, "engine: %s\n", qPrintable(text)); };
    return engine;
}

void engineBackup(benchmark::State& state, const QString& set)
{
    std::unique_ptr<TBackupFile> engine(makeEngine());
    qint64 growthKb = 0;
    for (auto _ : state) {
        const qint64 before = statusKb("VmRSS:");
        resetPeak();
        if (!engine->Backup({ dataFolder(set) + "/*.*" }, archivePath(set)))
            state.SkipWithError("backup failed");
        growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(dataFolder(set)));
    state.counters["peak_growth_kB"] = double(growthKb);
}

void engineRestore(benchmark::State& state, const QString& set)
{
    std::unique_ptr<TBackupFile> engine(makeEngine());
    const QString target = g_dir->filePath(QStringLiteral("restored-") + set);
    qint64 growthKb = 0;
    for (auto _ : state) {
        const qint64 before = statusKb("VmRSS:");
        resetPeak();
        if (!engine->Restore(archivePath(set), target))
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
        QFile file(archivePath("200"));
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

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[QString::fromStdString(run.benchmark_name()).section(u'/', 0, 2)] = run.GetAdjustedRealTime();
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
    benchmark::RegisterBenchmark("backup/engine/20MB", engineBackup, QStringLiteral("20"))
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("backup/engine/200MB", engineBackup, QStringLiteral("200"))
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("backup/zlib/200MB", zlibBackup)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("restore/engine/20MB", engineRestore, QStringLiteral("20"))
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("restore/engine/200MB", engineRestore, QStringLiteral("200"))
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("restore/zlib/200MB", zlibRestore, false)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("restore/zlib+write/200MB", zlibRestore, true)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ratio = [&](const char* engine, const char* reference) {
        const double e = reporter.times.value(QString::fromLatin1(engine)),
                     r = reporter.times.value(QString::fromLatin1(reference));
        if (e > 0 && r > 0)
            std::printf("%s: throughput ratio engine / %s: %.2f (target >= 0.90)\n", engine, reference, r / e);
    };
    ratio("backup/engine/200MB", "backup/zlib/200MB");
    ratio("restore/engine/200MB", "restore/zlib/200MB");
    ratio("restore/engine/200MB", "restore/zlib+write/200MB");
    return 0;
}
