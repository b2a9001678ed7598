/*
 * Sends a byte stream to the place a setting string names. resolve() turns the setting into a
 * print queue or a file path. refusal() rejects an empty target, a malformed queue name, a folder,
 * or a path inside a guarded folder, and write() runs that check before handing off to
 * writeQueue() or writePath(). On Unix, writePath() opens without blocking, waits for a pipe's
 * reader until the open deadline, creates a missing file outside /dev at most once, writes in
 * chunks whose stalls are bounded by the write deadline, and lets a serial line drain before
 * closing. The deadlines sit in one shared variable read by defaultDeadlines() and replaced by
 * setDefaultDeadlines().
 */
#include "platform/PortWriter.h"

#include "platform/Folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace port {

namespace {

    // Matched case-insensitively by resolve(), which cuts off exactly its length, so "CUPS:front"
    // yields the queue "front".
    const QString queuePrefix = QStringLiteral("cups:");

    // Starts with the struct's default values; write()'s default argument reads it afresh on every
    // call, so a change made through setDefaultDeadlines() applies to later writes.
    Deadlines currentDeadlines;

    QString cleanAbsolute(const QString& path)
    {
        // Resolved through the deepest folder that exists, so a symbolic link into a guarded folder is
        // caught even when the file itself is not there yet.
        QString rest;
        QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Climbs toward the root, collecting the missing trailing names in rest. Example: for
        // /dev/missing/lp where only /dev exists, rest becomes "missing/lp", /dev is
        // canonicalized, and the two are joined again.
        while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
            const QFileInfo info(existing);
            rest = rest.isEmpty() ? info.fileName() : info.fileName() + u'/' + rest;
            existing = info.absolutePath();
        }
        // canonicalFilePath() is empty when the path cannot be resolved; the cleaned path then
        // stands in for it.
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        const QString base = canonical.isEmpty() ? existing : canonical;
        return QDir::cleanPath(rest.isEmpty() ? base : base + u'/' + rest);
    }

    // path is expected already cleaned by cleanAbsolute(). Requiring the '/' after the folder
    // keeps /devices from counting as inside /dev.
    bool inside(const QString& path, const QString& folder)
    {
        // An empty entry in the guarded list matches nothing.
        if (folder.isEmpty())
            return false;
        const QString f = cleanAbsolute(folder);
        return path == f || path.startsWith(f + u'/');
    }

    // The cut-short notice is added only when at least one byte went out. For example, written 120
    // and total 500 appends a line naming 120 of 500, while written 0 returns the reason
    // unchanged.
    QString halfWritten(qint64 written, qint64 total, const QString& reason)
    {
        if (written <= 0)
            return reason;
        return QStringLiteral("%1\nO cupom foi interrompido: apenas %2 de %3 bytes foram enviados.")
            .arg(reason)
            .arg(written)
            .arg(total);
    }

    // Up to three significant digits with a comma as the decimal mark: 8000 gives "8 s" and 2500
    // gives "2,5 s".
    QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 3).replace(u'.', u',') + QStringLiteral(" s"); }

    // The bytes are fed to lp on its standard input. openMs bounds the start, and writeMs bounds
    // the run after the input is closed, polled every 100 ms so the waiting hook keeps running.
    bool writeQueue(const QString& queue, const QByteArray& bytes, QString* error, const Deadlines& deadlines,
        const Waiting& waiting)
    {
        QProcess lp;
        // The queue name went through the check of refusal() and is one argument: no shell is involved.
        lp.start(QStringLiteral("lp"), { QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw") });
        if (!lp.waitForStarted(deadlines.openMs)) {
            *error = QStringLiteral("Não foi possível enviar à fila %1: %2").arg(queue, lp.errorString());
            return false;
        }
        lp.write(bytes);
        // Closing the write channel tells lp that the input is complete; otherwise it would keep
        // reading and only the deadline would end it.
        lp.closeWriteChannel();
        // The spooler takes the job at once; a command that does not finish in time is given up.
        QElapsedTimer running;
        running.start();
        while (lp.state() != QProcess::NotRunning && running.elapsed() < deadlines.writeMs) {
            lp.waitForFinished(100);
            if (waiting)
                waiting();
        }
        if (lp.state() != QProcess::NotRunning) {
            // The process is killed and given a second to end before the error is reported.
            lp.kill();
            lp.waitForFinished(1000);
            *error = QStringLiteral("Não foi possível enviar à fila %1: o sistema de impressão não respondeu em %2.")
                         .arg(queue, seconds(deadlines.writeMs));
            return false;
        }
        // A crash or a non-zero exit is a failure. lp's own standard error is preferred as the
        // reason, and QProcess's text is used only when that is empty.
        if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
            const QString why = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
            *error = QStringLiteral("Não foi possível enviar à fila %1: %2")
                         .arg(queue, why.isEmpty() ? lp.errorString() : why);
            return false;
        }
        return true;
    }

#ifdef Q_OS_UNIX

    // A reader that goes away must turn into EPIPE here, whatever the program did about SIGPIPE:
    // the signal is held back in this thread while we write, and one raised by our own write is
    // taken off again before it is let through.
    class BrokenPipeGuard {
    public:
        BrokenPipeGuard()
        {
            sigemptyset(&m_pipe);
            sigaddset(&m_pipe, SIGPIPE);
            sigset_t pending;
            sigpending(&pending);
            // Records whether a SIGPIPE was already pending before the guard, so the destructor
            // consumes only one raised during the write and leaves an earlier one to be delivered.
            m_wasPending = sigismember(&pending, SIGPIPE) == 1;
            // m_previous keeps the thread's mask so the destructor restores it exactly, including
            // a SIGPIPE that was already blocked before.
            pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
        }
        ~BrokenPipeGuard()
        {
            if (!m_wasPending) {
                sigset_t pending;
                sigpending(&pending);
                // The write's SIGPIPE is sent to this thread and is pending here, blocked: taking
                // it returns at once.
                if (sigismember(&pending, SIGPIPE) == 1) {
                    int taken = 0;
                    sigwait(&m_pipe, &taken);
                }
            }
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
        }
        BrokenPipeGuard(const BrokenPipeGuard&) = delete;
        BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

    private:
        sigset_t m_pipe;
        sigset_t m_previous;
        bool m_wasPending = false;
    };

    constexpr int slice = 100; // ms between two calls of the waiting hook

    // poll() on no descriptors simply sleeps for ms milliseconds (less if a signal interrupts it);
    // the hook then runs once.
    void pause(int ms, const Waiting& waiting)
    {
        ::poll(nullptr, 0, ms);
        if (waiting)
            waiting();
    }

    // Consulted only after an open failed with ENXIO, to tell a pipe with no reader from other
    // causes; stat() follows links, so a link to a pipe counts too.
    bool isFifo(const QByteArray& path)
    {
        struct stat st { };
        return ::stat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

    // Drops what the device still holds for a printer that stopped, so closing does not wait on it
    // (a serial port would, for half a minute).
    void dropPending(int fd)
    {
        // Only a terminal has its output discarded; a pipe or a plain file is left alone.
        if (::isatty(fd))
            ::tcflush(fd, TCOFLUSH);
    }

    bool writePath(const QString& setting, const QString& target, const QByteArray& bytes, QString* error,
        const Deadlines& deadlines, const Waiting& waiting)
    {
        // The name used in messages: the setting as typed, with the resolved path in parentheses
        // when they differ, e.g. "COM1 (/dev/ttyS0)".
        const QString shown
            = setting.trimmed() == target ? target : QStringLiteral("%1 (%2)").arg(setting.trimmed(), target);
        const auto fail = [error](const QString& text) {
            *error = text;
            return false;
        };
        const QByteArray path = QFile::encodeName(target);
        // Nothing is ever made under /dev: a file there would pass for the printer and swallow every
        // coupon while the program reported success.
        const bool device = inside(cleanAbsolute(target), QStringLiteral("/dev"));

        // Declared before the open so SIGPIPE stays held from the first write to the last close
        // and is released on every return.
        BrokenPipeGuard guard;
        // O_NONBLOCK keeps open() and write() from hanging on a stalled device, and O_NOCTTY keeps
        // a terminal from becoming the controlling one. There is no O_TRUNC, so only a target that
        // fstat() shows to be a regular file is ever truncated.
        const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = -1;
        bool triedCreating = false;
        QElapsedTimer opening;
        opening.start();
        for (;;) {
            fd = ::open(path.constData(), flags);
            if (fd >= 0)
                break;
            int e = errno;
            if (e == EINTR)
                continue;
            // triedCreating allows one creation attempt; a file that keeps vanishing between the
            // two opens then ends in an error instead of looping.
            if (e == ENOENT && !device && !triedCreating) {
                triedCreating = true;
                // Only a plain file is made, and never through a link left pointing nowhere.
                fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0666);
                if (fd >= 0)
                    break;
                // Something appeared between the two opens, so the plain open is tried again.
                if (errno == EEXIST)
                    continue;
                e = errno;
            }
            // A device under /dev never reaches the create branch, so its absence gets its own
            // message here.
            if (e == ENOENT && device)
                return fail(QStringLiteral("Não foi possível abrir %1: o dispositivo não existe. Verifique se a "
                                           "impressora está ligada e conectada a este computador.")
                                .arg(shown));
            // A pipe opens only once something reads it: whatever hands the coupon on may be starting.
            if (e == ENXIO && isFifo(path)) {
                if (opening.elapsed() >= deadlines.openMs)
                    return fail(QStringLiteral("Não foi possível abrir %1: nenhum programa está recebendo os dados "
                                               "(nenhuma resposta em %2).")
                                    .arg(shown, seconds(deadlines.openMs)));
                // The pause is clipped to the time left: with openMs 5000 and 4950 ms gone, it
                // waits 50 ms.
                pause(int(std::min<qint64>(slice, deadlines.openMs - opening.elapsed())), waiting);
                continue;
            }
            // Any other error, including one from the failed creation, is turned into words by
            // reason().
            return fail(QStringLiteral("Não foi possível abrir %1: %2").arg(shown, reason(e)));
        }

        struct stat st { };
        // If fstat() fails, the descriptor is used as it is, with neither the refusal nor the
        // truncation.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (device) {
                ::close(fd);
                return fail(QStringLiteral("Não foi possível abrir %1: não é um dispositivo, e sim um arquivo comum; a "
                                           "impressora não está conectada. Verifique a porta ou apague o arquivo.")
                                .arg(shown));
            }
            // A file port is replaced from its start.
            if (::ftruncate(fd, 0) != 0) {
                const int e = errno;
                ::close(fd);
                return fail(QStringLiteral("Não foi possível abrir %1: %2").arg(shown, reason(e)));
            }
        }

        // Discards what a serial line still holds so close() cannot wait on a stalled printer;
        // written is the count named in the cut-short notice.
        const auto failWriting = [&](qint64 written, const QString& why) {
            dropPending(fd);
            ::close(fd);
            return fail(
                halfWritten(written, bytes.size(), QStringLiteral("Erro ao escrever em %1: %2").arg(shown, why)));
        };
        // Built once, and shared by the write loop and the drain loop below.
        const QString stopped = QStringLiteral("a impressora parou de receber dados por %1 (sem papel, tampa "
                                               "aberta, desligada ou cabo solto?).")
                                    .arg(seconds(deadlines.writeMs));
        qint64 written = 0;
        QElapsedTimer idle;
        idle.start();
        // Set when poll() said the port was writable. If the next write still gets EAGAIN, short
        // sleeps replace poll() until a write goes through.
        bool readyButRefused = false;
        while (written < bytes.size()) {
            // For example, 10000 bytes go out as 4096, 4096 and 1808 when every write takes its
            // whole chunk.
            const size_t chunk = size_t(std::min<qint64>(bytes.size() - written, 4096));
            const ssize_t n = ::write(fd, bytes.constData() + written, chunk);
            if (n > 0) {
                written += n;
                // The deadline measures time without progress, not total time, so a slow printer
                // that keeps accepting bytes never times out.
                idle.restart();
                readyButRefused = false;
                continue;
            }
            // A write that returns 0 is handled as EAGAIN.
            const int e = n < 0 ? errno : EAGAIN;
            if (e == EINTR)
                continue;
            if (e != EAGAIN && e != EWOULDBLOCK)
                return failWriting(written, reason(e));
            // With writeMs 8000 and 7950 ms since the last accepted byte, left is 50 and the wait
            // below shrinks to 50 ms.
            const qint64 left = deadlines.writeMs - idle.elapsed();
            if (left <= 0)
                return failWriting(written, stopped);
            const int wait = int(std::min<qint64>(slice, left));
            // Some drivers say "ready" and still refuse: wait a little rather than spin on them.
            if (readyButRefused) {
                pause(std::min(wait, 20), waiting);
                continue;
            }
            pollfd p { fd, POLLOUT, 0 };
            // Any positive result counts as ready, including an error condition on the descriptor;
            // the next write then reports the actual error.
            readyButRefused = ::poll(&p, 1, wait) > 0;
            if (waiting)
                waiting();
        }

        // A serial line still holds the last bytes; they must reach the printer before we call it done.
        int queued = 0;
        int lastQueued = -1;
        idle.restart();
        // TIOCOUTQ gives the bytes still queued for output. The loop ends when that reaches 0,
        // when the descriptor is not a terminal, or when the ioctl fails.
        while (::isatty(fd) && ::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
            // Only a falling count counts as progress. A count stuck for writeMs fails, reporting
            // written minus queued as the bytes sent.
            if (lastQueued < 0 || queued < lastQueued) {
                lastQueued = queued;
                idle.restart();
            } else if (idle.elapsed() >= deadlines.writeMs) {
                return failWriting(written - queued, stopped);
            }
            pause(20, waiting);
        }

        // An interrupted close is not reported as an error.
        if (::close(fd) != 0 && errno != EINTR)
            return fail(QStringLiteral("Erro ao fechar %1: %2").arg(shown, reason(errno)));
        return true;
    }

#else

    // The file is opened through QFile and truncated, with no deadlines and no waiting hook; only
    // the resolved target is used.
    bool writePath(const QString&, const QString& target, const QByteArray& bytes, QString* error, const Deadlines&,
        const Waiting&)
    {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            *error = QStringLiteral("Não foi possível abrir %1: %2").arg(target, out.errorString());
            return false;
        }
        qint64 written = 0;
        while (written < bytes.size()) {
            const qint64 n = out.write(bytes.constData() + written, bytes.size() - written);
            // A write that takes nothing or fails ends the loop, so a port that accepts no bytes
            // cannot keep it spinning.
            if (n <= 0) {
                *error = halfWritten(
                    written, bytes.size(), QStringLiteral("Erro ao escrever em %1: %2").arg(target, out.errorString()));
                return false;
            }
            written += n;
        }
        out.close();
        // The error is checked after close(), so a failure while closing is still reported.
        if (out.error() != QFileDevice::NoError) {
            *error = QStringLiteral("Erro ao fechar %1: %2").arg(target, out.errorString());
            return false;
        }
        return true;
    }

#endif

} // namespace

// Only a "cups:" prefix or an exact LPT/COM name is rewritten. Anything else, trimmed, is taken as
// a path, and an empty setting gives an empty Path target.
Destination resolve(const QString& setting)
{
    const QString s = setting.trimmed();
    if (s.startsWith(queuePrefix, Qt::CaseInsensitive))
        return { Destination::Queue, s.mid(queuePrefix.size()) };
    // Port numbers run from 1 to 99 with no leading zero, and the device index is one less:
    // "com10:" gives /dev/ttyS9 and "LPT1" gives /dev/lp0.
    static const QRegularExpression classic(
        QStringLiteral("^(LPT|COM)([1-9][0-9]?):?$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = classic.match(s);
    if (m.hasMatch()) {
        const int index = m.captured(2).toInt() - 1;
        const bool parallel = m.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
        return { Destination::Path,
            (parallel ? QStringLiteral("/dev/lp%1") : QStringLiteral("/dev/ttyS%1")).arg(index) };
    }
    return { Destination::Path, s };
}

QStringList guardedFolders()
{
    return { settings::aliasPath(QString::fromLatin1(settings::dataAlias)), folders::work(), folders::programs() };
}

QString refusal(const QString& setting, const QStringList& guarded)
{
    const Destination d = resolve(setting);
    // Catches both an empty setting and a bare "cups:" with no queue name.
    if (d.target.isEmpty())
        return QStringLiteral("Porta Impressora Não fiscal não foi informada!");
    if (d.kind == Destination::Queue) {
        // The name must start with a letter or digit, so lp cannot take it as an option such as
        // "-h"; after that only letters, digits, '_', '.', '@' and '-' are allowed.
        static const QRegularExpression queueName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.@-]*$"));
        if (!queueName.match(d.target).hasMatch())
            return QStringLiteral("Nome de fila de impressão inválido: %1").arg(d.target);
        return {};
    }
    // inside() cleans each guarded folder the same way, so links on both sides are compared after
    // resolution.
    const QString path = cleanAbsolute(d.target);
    for (const QString& folder : guarded)
        if (inside(path, folder))
            return QStringLiteral("A porta \"%1\" aponta para a pasta de dados ou do programa e não pode ser usada.")
                .arg(setting.trimmed());
    if (QFileInfo(path).isDir())
        return QStringLiteral("A porta \"%1\" é uma pasta.").arg(setting.trimmed());
    return {};
}

Deadlines defaultDeadlines() { return currentDeadlines; }

void setDefaultDeadlines(const Deadlines& deadlines) { currentDeadlines = deadlines; }

bool write(const QString& setting, const QByteArray& bytes, QString* error, const QStringList& guarded,
    const Deadlines& deadlines, const Waiting& waiting)
{
    QString ignored;
    // error may be null; the message then goes to a local string and is dropped.
    QString* why = error ? error : &ignored;
    if (const QString refused = refusal(setting, guarded); !refused.isEmpty()) {
        *why = refused;
        return false;
    }
    // Resolved again from the same setting, so the target matches the one refusal() checked.
    const Destination d = resolve(setting);
    if (d.kind == Destination::Queue)
        return writeQueue(d.target, bytes, why, deadlines, waiting);
    return writePath(setting, d.target, bytes, why, deadlines, waiting);
}

// Known numbers get a short text; any other number is shown with the C library's strerror() text.
QString reason(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("o arquivo ou a pasta não existe.");
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada; o usuário não tem acesso a esta porta.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o dispositivo não responde; verifique se a impressora está ligada e conectada.");
    case EBUSY:
        return QStringLiteral("a porta está ocupada por outro programa.");
    case EIO:
        return QStringLiteral("erro de comunicação com o dispositivo.");
    case EPIPE:
        return QStringLiteral("quem recebia os dados fechou a conexão.");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no dispositivo.");
    case EROFS:
        return QStringLiteral("o disco só permite leitura.");
    case EISDIR:
        return QStringLiteral("o nome é de uma pasta.");
    case ENOTDIR:
        return QStringLiteral("uma parte do caminho não é uma pasta.");
    case ELOOP:
        return QStringLiteral("o caminho dá voltas em links simbólicos.");
    case ENAMETOOLONG:
        return QStringLiteral("o nome é longo demais.");
    case EINVAL:
        return QStringLiteral("o dispositivo não aceita esta operação.");
    default:
        return QStringLiteral("erro do sistema nº %1 (%2).")
            .arg(errorNumber)
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

} // namespace port
