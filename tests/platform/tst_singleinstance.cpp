#include "platform/System.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const childSwitch = "--instance-child";
constexpr uid_t nobody = 65534;

// `--instance-child NAME AS_NOBODY hold|try`: "hold" takes the lock, says so and waits to be killed;
// "try" exits 0 when it got the lock, 1 when not.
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
