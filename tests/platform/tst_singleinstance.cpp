#include "platform/System.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const childSwitch = "--instance-child";
constexpr uid_t nobody = 65534;

// `--instance-child NAME AS_NOBODY hold|try|report`: "hold" takes the lock, says so and waits to be
// killed; "try" exits 0 when it got the lock, 1 when not; "report" takes the lock and prints which one
// it got and the notice it would show, then waits to be killed.
int runChild(const QStringList& args)
{
    if (args.size() != 3)
        return 2;
    if (args[1] == u"1" && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
        return 3;
    ::umask(077); // the lock must stay usable by everyone whatever the umask of who made it
    SingleInstance instance(args[0]);
    const bool locked = instance.tryLock();
    if (args[2] == u"try")
        return locked ? 0 : 1;
    if (!locked)
        return 1;
    if (args[2] == u"report") {
        const QByteArray line = (instance.usingPersonalLock() ? "personal " + QFile::encodeName(instance.personalLockPath())
                                                              : QByteArray("shared"))
            + " notice=" + instance.fallbackNotice().toUtf8().toPercentEncoding() + '\n';
        std::fputs(line.constData(), stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

QStringList childArgs(const QString& name, bool asNobody, const char* what)
{
    return { childSwitch, name, asNobody ? QStringLiteral("1") : QStringLiteral("0"), QLatin1String(what) };
}

}

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lockOfACopyThatDiedIsTakenOver_data();
    void lockOfACopyThatDiedIsTakenOver();
    void unusableLockFileFallsBackToOneOfTheUsersOwn_data();
    void unusableLockFileFallsBackToOneOfTheUsersOwn();
};

void TestSingleInstance::lockOfACopyThatDiedIsTakenOver_data()
{
    QTest::addColumn<bool>("holderIsOther");
    QTest::addColumn<bool>("takerIsOther");
    QTest::newRow("same user") << false << false;
    QTest::newRow("left by another user") << true << false;
    QTest::newRow("left for another user") << false << true;
}

// One copy per machine, whoever runs it; a copy that was killed (or crashed) keeps nobody out,
// whichever user ran it.
void TestSingleInstance::lockOfACopyThatDiedIsTakenOver()
{
    QFETCH(bool, holderIsOther);
    QFETCH(bool, takerIsOther);
    if ((holderIsOther || takerIsOther) && ::geteuid() != 0)
        QSKIP("needs root to run a copy as another user");
    const QString name = QStringLiteral("kelvora-test-instance-%1").arg(QCoreApplication::applicationPid());
    const QString program = QCoreApplication::applicationFilePath();
    SingleInstance probe(name);
    QFile::remove(probe.lockPath());

    QProcess holder;
    holder.start(program, childArgs(name, holderIsOther, "hold"));
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readAll(), QByteArray("held\n"));

    // While it runs, everyone else is kept out.
    QCOMPARE(QProcess::execute(program, childArgs(name, takerIsOther, "try")), 1);
    QVERIFY(!SingleInstance(name).tryLock());

    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(30000));
    QVERIFY(QFile::exists(probe.lockPath())); // the file stays behind, as after a crash
    QCOMPARE(QProcess::execute(program, childArgs(name, takerIsOther, "try")), 0);
    QVERIFY(probe.tryLock());
    QFile::remove(probe.lockPath());
}

void TestSingleInstance::unusableLockFileFallsBackToOneOfTheUsersOwn_data()
{
    QTest::addColumn<QString>("blocker"); // what another user left at the lock's path
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("a folder in its place") << "folder" << false;
    QTest::newRow("a file without permissions") << "no-permissions" << true;
}

// Another user can make the machine-wide lock unusable; the program then still keeps to one copy per
// user, with a lock in the user's runtime folder, and says so once in the session.
void TestSingleInstance::unusableLockFileFallsBackToOneOfTheUsersOwn()
{
    QFETCH(QString, blocker);
    QFETCH(bool, asNobody);
    if (asNobody && ::geteuid() != 0)
        QSKIP("needs root to leave a file another user cannot open");
    const QString name = QStringLiteral("kelvora-test-blocked-%1").arg(QCoreApplication::applicationPid());
    const QString shared = SingleInstance(name).lockPath();
    QFile::remove(shared);
    QDir(shared).removeRecursively();
    if (blocker == u"folder") {
        QVERIFY(QDir().mkdir(shared));
    } else {
        QFile file(shared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
    }
    // The runtime folder of the user the copies run as: private to that user, as the login makes it.
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (asNobody)
        QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), nobody, nobody), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString program = QCoreApplication::applicationFilePath();
    const QString personal = runtime.path() + u'/' + name + QStringLiteral(".instance");

    QStringList notices;
    for (int start = 0; start < 2; ++start) {
        QProcess holder;
        holder.setProcessEnvironment(env);
        holder.start(program, childArgs(name, asNobody, "report"));
        QVERIFY(holder.waitForReadyRead(30000));
        const QByteArray line = holder.readLine().trimmed();
        QVERIFY2(line.startsWith("personal " + QFile::encodeName(personal) + " notice="), line.constData());
        notices << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(line.indexOf("notice=") + 7)));

        // One copy per user still: a second one of the same user is kept out.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, childArgs(name, asNobody, "try"));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);

        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(30000));
    }
    // Said at the first start of the session, naming both locks; not again at the next.
    QVERIFY2(notices[0].contains(shared) && notices[0].contains(personal), qPrintable(notices[0]));
    QCOMPARE(notices[1], QString());
    if (blocker == u"folder")
        QVERIFY(QDir().rmdir(shared));
    else
        QVERIFY(QFile::remove(shared));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], childSwitch) == 0) {
        QCoreApplication app(argc, argv);
        return runChild(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
