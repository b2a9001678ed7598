/*
 * Tests the port functions on a POSIX system using temporary folders, named pipes,
 * pseudo-terminals, a /dev name that does not exist, and a script placed first on PATH as the
 * print command. resolve turns a setting into a device path, a file path or a queue name. refusal
 * gives a non-empty reason for paths inside guarded folders and for queue names that could pass as
 * command options. write applies that refusal, then sends the bytes, replacing file contents, and
 * reports each failure in words that name the cause and the port. ignoreBrokenPipe is checked to
 * set SIGPIPE to ignored.
 */
#include "platform/PortWriter.h"
#include "platform/System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

class TestPortWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data();
    void resolve();
    void refusal_data();
    void refusal();
    void fileIsReplacedWhole();
    void refusedNameIsNeverWritten();
    void failedWriteIsReported();
    void serialLineGetsEveryByte();
    void portThatHoldsUsBackFails_data();
    void portThatHoldsUsBackFails();
    void onlyAPlainFileIsCreated_data();
    void onlyAPlainFileIsCreated();
    // Starting a queue's command changes how the process treats SIGPIPE: these come last.
    void queueGetsTheBytesRaw();
    void programsIgnoreBrokenPipes();
};

void TestPortWriter::resolve_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    // LPTn maps to /dev/lp(n-1) and COMn to /dev/ttyS(n-1), ignoring case, a trailing colon and
    // surrounding spaces: COM12 gives /dev/ttyS11. COM0 has no device and stays a file name. The
    // cups: prefix gives a queue named by the rest.
    QTest::newRow("LPT1") << "LPT1" << int(port::Destination::Path) << "/dev/lp0";
    QTest::newRow("lpt2 with colon") << "lpt2:" << int(port::Destination::Path) << "/dev/lp1";
    QTest::newRow("COM1") << "COM1" << int(port::Destination::Path) << "/dev/ttyS0";
    QTest::newRow("COM12") << " COM12 " << int(port::Destination::Path) << "/dev/ttyS11";
    QTest::newRow("usb device") << "/dev/usb/lp0" << int(port::Destination::Path) << "/dev/usb/lp0";
    QTest::newRow("queue") << "cups:TERMICA" << int(port::Destination::Queue) << "TERMICA";
    QTest::newRow("COM0 is a file name") << "COM0" << int(port::Destination::Path) << "COM0";
}

void TestPortWriter::resolve()
{
    QFETCH(QString, setting);
    QFETCH(int, kind);
    QFETCH(QString, target);
    const port::Destination d = port::resolve(setting);
    QCOMPARE(int(d.kind), kind);
    QCOMPARE(d.target, target);
}

void TestPortWriter::refusal_data()
{
    QTest::addColumn<QString>("setting"); // "GUARD" stands for the guarded folder, "FREE" for another one
    QTest::addColumn<bool>("refused");
    QTest::newRow("a table in the data folder") << "GUARD/tbVendas.db" << true;
    QTest::newRow("the folder itself") << "GUARD" << true;
    // The parent step in "free/.." must be resolved before checking, as must the link in the next
    // row, which leads into the guarded folder.
    QTest::newRow("through ..") << "FREE/../guard/x.db" << true;
    QTest::newRow("through a link") << "FREE/link/x.db" << true;
    QTest::newRow("a file elsewhere") << "FREE/cupom.txt" << false;
    QTest::newRow("a device") << "/dev/null" << false;
    // A blank setting is refused. So are queue names with a space or a leading dash, which could
    // be read as options.
    QTest::newRow("empty") << "  " << true;
    QTest::newRow("queue") << "cups:TERMICA_1" << false;
    QTest::newRow("queue with an option smuggled in") << "cups:X -o foo" << true;
    QTest::newRow("queue name that looks like an option") << "cups:-h" << true;
}

void TestPortWriter::refusal()
{
    QFETCH(QString, setting);
    QFETCH(bool, refused);
    // The folder root holds guard, free and free/link pointing at guard. The placeholders are
    // replaced by these paths before calling refusal with guard as the only guarded folder.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("guard")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("free")));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("guard")), root.filePath(QStringLiteral("free/link"))));
    setting.replace(QLatin1String("GUARD"), root.filePath(QStringLiteral("guard")));
    setting.replace(QLatin1String("FREE"), root.filePath(QStringLiteral("free")));
    const QString why = port::refusal(setting, { root.filePath(QStringLiteral("guard")) });
    QCOMPARE(!why.isEmpty(), refused);
}

void TestPortWriter::fileIsReplacedWhole()
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("cupom.prn"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file starts with 500 bytes and must end up with exactly the 10 new ones, so write
        // truncates rather than overwriting in place.
        f.write(QByteArray(500, 'x'));
    }
    // The literal is split because a hex escape takes every following hex digit: "\x0FAB" would
    // become a single escape.
    const QByteArray bytes("\x0F"
                           "AB\xE7\r\n\x1B\x6D\r\n");
    QString error;
    QVERIFY2(port::write(path, bytes, &error, {}), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void TestPortWriter::refusedNameIsNeverWritten()
{
    QTemporaryDir root;
    const QString table = root.filePath(QStringLiteral("tbVendas.db"));
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("table");
    }
    QString error;
    // root is the guarded folder, so the existing file is refused and still holds "table".
    QVERIFY(!port::write(table, "coupon", &error, { root.path() }));
    QVERIFY(!error.isEmpty());
    QFile f(table);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("table"));
}

void TestPortWriter::failedWriteIsReported()
{
    QTemporaryDir root;
    QString error;
    // A missing folder fails at open. /dev/full opens but every write fails for lack of space, so
    // that error must come from writing.
    QVERIFY(!port::write(root.filePath(QStringLiteral("no/such/folder/lpt")), "x", &error, {}));
    QVERIFY(error.startsWith(QStringLiteral("Não foi possível abrir")));
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        error.clear();
        QVERIFY(!port::write(QStringLiteral("/dev/full"), QByteArray(100000, 'x'), &error, {}));
        QVERIFY(error.startsWith(QStringLiteral("Erro ao escrever")));
    }
}

// A pseudo-terminal stands in for a printer on a serial line.
void TestPortWriter::serialLineGetsEveryByte()
{
    // posix_openpt, grantpt and unlockpt must all succeed before the terminal's other end can be
    // opened by name.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString slaveName = QString::fromLocal8Bit(ptsname(master));
    // Keeps the line raw while the writer opens it: a printer cable does not turn LF into CR LF.
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(slave >= 0);
    termios raw {};
    QVERIFY(tcgetattr(slave, &raw) == 0);
    cfmakeraw(&raw);
    QVERIFY(tcsetattr(slave, TCSANOW, &raw) == 0);

    // All 256 byte values, then more, so any byte the line changed or dropped would show in the
    // comparison.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += "\r\n\x1D\x56\x4D\r\n";
    QString error;
    QVERIFY2(port::write(slaveName, bytes, &error, {}), qPrintable(error));

    QByteArray received;
    while (received.size() < bytes.size()) {
        pollfd p { master, POLLIN, 0 };
        // Reads until as many bytes have arrived. Each poll waits at most 5 seconds, so a lost
        // byte fails the test instead of hanging it.
        QVERIFY(::poll(&p, 1, 5000) == 1);
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        QVERIFY(n > 0);
        received.append(buffer, n);
    }
    QCOMPARE(received, bytes);
    ::close(slave);
    ::close(master);
}

// The ways a port can hold the till: each must end in an error with the reason in words, within the
// deadlines, while the window gets its chance to repaint, and whatever SIGPIPE is set to.
void TestPortWriter::portThatHoldsUsBackFails_data()
{
    // Columns: the kind of port to build, words the error must contain, and whether the waiting
    // callback must have run.
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("because");
    QTest::addColumn<bool>("waited");
    QTest::newRow("a pipe nobody reads") << "fifo"
                                         << "nenhum programa está recebendo os dados" << true;
    QTest::newRow("a pipe whose reader leaves mid-coupon")
        << "fifo read then closed"
        << "quem recebia os dados fechou a conexão.\nO cupom foi interrompido" << true;
    QTest::newRow("a device that is not there") << "missing device"
                                                << "o dispositivo não existe" << false;
    QTest::newRow("a serial printer that stops taking bytes")
        << "pty"
        << "a impressora parou de receber dados por 0,3 s" << true;
}

void TestPortWriter::portThatHoldsUsBackFails()
{
    QFETCH(QString, port);
    QFETCH(QString, because);
    QFETCH(bool, waited);
    QTemporaryDir root;
    QString path;
    int reader = -1;
    int master = -1;
    int slave = -1;
    if (port.startsWith(QLatin1String("fifo"))) {
        path = root.filePath(QStringLiteral("impressora.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (port == QLatin1String("fifo read then closed")) {
            // Opening the read end non-blocking keeps this open from waiting for a writer.
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
        }
    } else if (port == QLatin1String("missing device")) {
        // The process id makes the name unlikely to exist, and the check confirms it does not.
        path = QStringLiteral("/dev/kelvora-test-lp-%1").arg(::getpid());
        QVERIFY(!QFileInfo::exists(path));
    } else {
        char name[256] = {};
        QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios raw {};
        QCOMPARE(tcgetattr(slave, &raw), 0);
        cfmakeraw(&raw);
        QCOMPARE(tcsetattr(slave, TCSANOW, &raw), 0);
        path = QString::fromLocal8Bit(name); // the master is never read: the printer has stopped
    }

    int waits = 0;
    // Counts each call write makes while waiting. In the closing-reader case the first call takes
    // 100 bytes and closes the pipe, so the writer's next write meets a pipe with no reader.
    const auto waiting = [&waits, &reader] {
        ++waits;
        // The reader takes the start of the coupon, then goes away.
        if (reader >= 0) {
            char start[100];
            QVERIFY(::read(reader, start, sizeof start) > 0);
            ::close(reader);
            reader = -1;
        }
    };
    // One mebibyte, more than a pipe or terminal buffers, so the write has to wait and hit the
    // deadlines.
    const QByteArray coupon(1 << 20, 'x');
    QString error;
    // Left at its default, SIGPIPE would end this test at the closed pipe.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    // The deadlines are in milliseconds, as the expected "0,3 s" in the errors shows.
    const bool ok = port::write(path, coupon, &error, {}, { 300, 300 }, waiting);
    std::signal(SIGPIPE, previous);
    // A regular file that write created under /dev is removed before the checks, so a failure
    // leaves no file behind.
    const bool madeUnderDev = path.startsWith(QLatin1String("/dev/")) && QFileInfo(path).isFile();
    if (madeUnderDev)
        QFile::remove(path);
    if (master >= 0) {
        ::close(slave);
        ::close(master);
    }
    QVERIFY(!ok);
    QVERIFY2(error.contains(because), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!madeUnderDev);
    QCOMPARE(waits > 0, waited);
}

// A port outside /dev that is not there yet becomes a plain file; a link that points nowhere is not
// followed to make one at its end.
void TestPortWriter::onlyAPlainFileIsCreated_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("a new file") << false;
    QTest::newRow("a link to nowhere") << true;
}

void TestPortWriter::onlyAPlainFileIsCreated()
{
    QFETCH(bool, throughLink);
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("cupom.prn"));
    QString port = target;
    if (throughLink) {
        // The link points at a target that does not exist. write must fail at open and not create
        // the file at the link's end.
        port = root.filePath(QStringLiteral("impressora"));
        QVERIFY(QFile::link(target, port));
    }
    QString error;
    const bool ok = port::write(port, "cupom\r\n", &error, {});
    QCOMPARE(ok, !throughLink);
    QCOMPARE(QFileInfo::exists(target), !throughLink);
    if (ok) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("cupom\r\n"));
    } else {
        QVERIFY2(error.startsWith(QStringLiteral("Não foi possível abrir")), qPrintable(error));
    }
}

// A stand-in for the system's print command on PATH records what it was given.
void TestPortWriter::queueGetsTheBytesRaw()
{
    QTemporaryDir bin;
    const QString lp = bin.filePath(QStringLiteral("lp"));
    {
        QFile script(lp);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its arguments one per line to args and its input to data. The second
        // argument is the queue name after -d: FALHA exits 1 with a message on stderr, and PARADA
        // sleeps for 30 seconds.
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                     "cat > \"$(dirname \"$0\")/data\"\n"
                     "[ \"$2\" = FALHA ] && { echo 'lp: fila parada' >&2; exit 1; }\n"
                     "[ \"$2\" = PARADA ] && exec sleep 30\n"
                     "exit 0\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    // Putting the folder first on PATH makes "lp" resolve to this script.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    const auto read = [&bin](const char* name) {
        QFile f(bin.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray bytes("\x0F"
                     "linha\r\n");
    // The NUL byte is appended on its own because building from a C string would stop at it.
    bytes += char(0);
    bytes += "\x1B\x6D\r\n";
    QString error;
    const bool ok = port::write(QStringLiteral("cups:TERMICA"), bytes, &error, {});
    const QByteArray args = read("args");
    const QByteArray data = read("data");
    const bool failed = port::write(QStringLiteral("cups:FALHA"), bytes, &error, {});
    // Copied because the next call writes over error.
    const QString failure = error;
    // A print command that never finishes is given up at the deadline.
    const bool stuck = port::write(QStringLiteral("cups:PARADA"), bytes, &error, {}, { 300, 300 });
    // PATH is restored before any check, so a failing check does not leave it changed for the rest
    // of the run.
    qputenv("PATH", oldPath);
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(!failed);
    QVERIFY2(failure.contains(QStringLiteral("fila parada")), qPrintable(failure));
    QVERIFY(!stuck);
    QVERIFY2(error.contains(QStringLiteral("não respondeu em 0,3 s")), qPrintable(error));
    // The queue is passed as -d with its name, followed by -o raw, in that order.
    QCOMPARE(args, QByteArray("-d\nTERMICA\n-o\nraw\n"));
    QCOMPARE(data, bytes);
}

void TestPortWriter::programsIgnoreBrokenPipes()
{
    // Starts from the default action, so only ignoreBrokenPipe can have set SIG_IGN.
    std::signal(SIGPIPE, SIG_DFL);
    sys::ignoreBrokenPipe();
    struct sigaction now { };
    QCOMPARE(::sigaction(SIGPIPE, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_IGN);
}

QTEST_GUILESS_MAIN(TestPortWriter)
#include "tst_portwriter.moc"
