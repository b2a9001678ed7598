#include "ArchiveBytes.h"
#include "TestFiles.h"
#include "backup/BackupCli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

using testfiles::readAll;
using testfiles::writeBytes;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run run(const QStringList& args)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = backupcli::run(args, out, err, false);
    return result;
}

QByteArray randomBytes(qsizetype size)
{
    QRandomGenerator generator(11);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

}

class TestBackupCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badUsage_data();
    void badUsage();
    void backupListRestoreAcrossVolumes();
    void missingVolumeFails();
    void damagedArchiveFailsInTheEnginesWords();

private:
    QTemporaryDir m_dir;
};

void TestBackupCli::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList {};
    QTest::newRow("unknown command") << QStringList { "pack", "a.bck" };
    QTest::newRow("backup without pattern") << QStringList { "backup", "a.bck" };
    QTest::newRow("unknown level") << QStringList { "backup", "a.bck", "/x/*.*", "--level", "turbo" };
    QTest::newRow("negative size") << QStringList { "backup", "a.bck", "/x/*.*", "--max-size=-5" };
    QTest::newRow("size without value") << QStringList { "backup", "a.bck", "/x/*.*", "--max-size" };
    QTest::newRow("unknown mode") << QStringList { "restore", "a.bck", "--mode", "some" };
    QTest::newRow("restore with two targets") << QStringList { "restore", "a.bck", "/t", "/u" };
    QTest::newRow("unknown option") << QStringList { "list", "a.bck", "--fast" };
}

void TestBackupCli::badUsage()
{
    QFETCH(QStringList, args);
    const Run result = run(args);
    QCOMPARE(result.status, 2);
    QVERIFY(result.err.contains("usage: kelvora-backup"));
}

void TestBackupCli::backupListRestoreAcrossVolumes()
{
    const QString data = m_dir.filePath("shop/data");
    const QByteArray big = randomBytes(2 * 1024 * 1024);
    writeBytes(data + "/Big.db", big);
    writeBytes(data + "/sub/notes.txt", "notes");
    const QString archive = m_dir.filePath("shop/backup.bck");

    Run result
        = run({ "backup", archive, data + "/*.*", "/s", "--max-size", "1400000", "--title", "Noite", "--level=max" });
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QVERIFY(QFileInfo::exists(m_dir.filePath("shop/backup.002")));

    result = run({ "list", archive });
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.startsWith("title: Noite\nfiles: 2\n"));
    QVERIFY(result.out.contains(QStringLiteral("%1  %2/Big.db").arg(big.size(), 12).arg(data)));
    QVERIFY(result.out.contains("FILE:LIST"));

    const QString target = m_dir.filePath("restored");
    writeBytes(target + "/notes.txt", "keep me");
    result = run({ "restore", archive, target, "--mode", "no-overwrite" });
    QCOMPARE(result.status, 0);
    QCOMPARE(readAll(target + "/Big.db"), big);
    QCOMPARE(readAll(target + "/notes.txt"), QByteArray("keep me"));

    result = run({ "restore", archive, m_dir.filePath("full"), "--full-path" });
    QCOMPARE(result.status, 0);
    QCOMPARE(readAll(m_dir.filePath("full") + data + "/sub/notes.txt"), QByteArray("notes"));
}

void TestBackupCli::missingVolumeFails()
{
    const QString data = m_dir.filePath("split/data");
    writeBytes(data + "/big.db", randomBytes(1500000));
    const QString archive = m_dir.filePath("split/a.bck");
    QCOMPARE(run({ "backup", archive, data + "/*.*", "--max-size", "1400000" }).status, 0);
    QVERIFY(QFile::remove(m_dir.filePath("split/a.002")));
    const Run result = run({ "restore", archive, m_dir.filePath("split/out") });
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("missing volume " + m_dir.filePath("split/a.002")), qPrintable(result.err));
}

void TestBackupCli::damagedArchiveFailsInTheEnginesWords()
{
    const QString archive = m_dir.filePath("bad.bck");
    writeBytes(archive, ArchiveBuilder().header("", 0, 0).text("FILE:LIST").int32(0).bytes("XXXX").data());
    Run result = run({ "restore", archive, m_dir.filePath("bad-out") });
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err,
        "kelvora-backup: Invalid archive type: FILE:LIST: damaged or cut short at byte 33 of " + archive + "\n");
    result = run({ "restore", m_dir.filePath("none.bck") });
    QCOMPARE(result.status, 1);
    QVERIFY(result.err.contains("archive not found"));
}

QTEST_GUILESS_MAIN(TestBackupCli)
#include "tst_backupcli.moc"
