// The database in write-ahead-log mode: what closing leaves on disk, backups taken while another
// connection is writing, and restores over a database that left its log behind.
#include "RestoreFixture.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "backup/BackupCli.h"
#include "backup/BackupFile.h"
#include "backup/BackupPanel.h"
#include "backup/DatabaseCommand.h"
#include "backup/StagedRestore.h"
#include "backup/VeraVoWindow.h"
#include "platform/Folders.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>

using namespace restorefixture;

namespace {

const QStringList companionSuffixes { "-wal", "-shm", "-journal" };

QStringList companionsIn(const QString& folder)
{
    QStringList out;
    for (const QString& suffix : companionSuffixes) {
        if (QFileInfo::exists(folder + "/kelvora.db" + suffix))
            out << "kelvora.db" + suffix;
    }
    return out;
}

qint64 logSize(const QString& folder) { return QFileInfo(folder + "/kelvora.db-wal").size(); }

QStringList archivedNames(const QString& archive)
{
    TBackupFile engine;
    QList<TBackupEntry> entries;
    if (!engine.List(archive, nullptr, &entries))
        return { "<unreadable>" };
    QStringList names;
    for (const TBackupEntry& e : std::as_const(entries))
        names << QFileInfo(e.name).fileName();
    names.sort();
    return names;
}

// Unpacks the archive into a folder of its own and reads the roles of the database it holds.
QStringList rolesRestoredFrom(const QString& archive, const QString& folder)
{
    TBackupFile engine;
    engine.OnError = [](TBackupFile&, int, const QString&) {};
    if (!engine.Restore(archive, folder))
        return { "<restore failed>" };
    return rolesIn(folder);
}

int runCli(const QStringList& args)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int status = backupcli::run(args, out, err, false);
    if (status != 0)
        qWarning("kelvora-backup %s: %s", qPrintable(args.join(' ')), qPrintable(errText));
    return status;
}

} // namespace

class TestLiveDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void closingLeavesTheFileAlone_data();
    void closingLeavesTheFileAlone();
    void backupWhileAnotherConnectionWrites_data();
    void backupWhileAnotherConnectionWrites();
    void restoreOverALeftoverLog_data();
    void restoreOverALeftoverLog();
    void newDatabaseIgnoresAnOrphanedLog();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScopedClock> m_clock;
};

void TestLiveDatabase::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 3, 15), QTime(18, 0)));
}

void TestLiveDatabase::cleanup()
{
    m_clock.reset();
    m_db.reset();
}

void TestLiveDatabase::closingLeavesTheFileAlone_data()
{
    QTest::addColumn<bool>("anotherOpen");
    QTest::newRow("last connection") << false;
    QTest::newRow("another program still has it open") << true;
}

// Commits wait in the log; closing moves them into the file and lets the log go, so that the file
// alone is the whole database (an archive, a copy, the next program).
void TestLiveDatabase::closingLeavesTheFileAlone()
{
    QFETCH(bool, anotherOpen);
    const QString data = m_db->dataFolder();
    std::unique_ptr<Database> other = anotherOpen ? m_db->openAnother() : nullptr;
    QVERIFY(setRole(m_db->db(), {}, "GRAVADO"));
    QVERIFY(logSize(data) > 0);

    m_db->db().close();
    if (anotherOpen) {
        // The log is emptied though the other connection keeps it; the file holds the commit.
        QCOMPARE(logSize(data), 0);
        QVERIFY(roles(*other).contains("GRAVADO"));
        other->close();
    }
    QCOMPARE(companionsIn(data), QStringList());
    const QString copy = m_db->work().file("so-o-arquivo");
    QVERIFY(QDir().mkpath(copy));
    QVERIFY(QFile::copy(data + "/kelvora.db", copy + "/kelvora.db"));
    QCOMPARE(rolesIn(copy), QStringList({ "ATENDENTE", "GRAVADO", "TÉCNICO" }));
}

void TestLiveDatabase::backupWhileAnotherConnectionWrites_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("backup screen") << "screen";
    QTest::newRow("Vera-Vo") << "veravo";
    QTest::newRow("kelvora-backup database backup") << "database";
    QTest::newRow("kelvora-backup backup of the data folder") << "files";
}

// The main program keeps working while another program backs its database up: the archive holds
// what was committed (also what still waits in the log), never what is not committed yet, and
// restores to one database file.
void TestLiveDatabase::backupWhileAnotherConnectionWrites()
{
    QFETCH(QString, how);
    const QString data = m_db->dataFolder();
    Database& working = m_db->db();
    QVERIFY(setRole(working, {}, "GRAVADO"));
    QVERIFY(logSize(data) > 0); // committed, not yet in the file
    QVERIFY(working.begin());
    QVERIFY(setRole(working, {}, "PENDENTE"));
    writeFile(data + "/notas.txt", "notas\n");

    const QString archive = m_db->work().file("copia.bck");
    if (how == "screen" || how == "veravo") {
        ScriptedPrompt prompt;
        std::unique_ptr<TFBackupVeraVo> veraVo;
        std::unique_ptr<BackupPanel> own;
        BackupPanel* panel = nullptr;
        if (how == "veravo") {
            veraVo = std::make_unique<TFBackupVeraVo>();
            panel = veraVo->panel();
        } else {
            own = std::make_unique<BackupPanel>(
                BackupPanel::AutomaticArchives { [] { return QString(); }, [] { return QString(); } });
            panel = own.get();
        }
        QTest::mouseClick(panel->manualOption(), Qt::LeftButton);
        prompt.file(archive);
        QTest::mouseClick(panel->backupButton(), Qt::LeftButton);
        QCOMPARE(prompt.lastMessage(), QString("Back-up efetuado com sucesso."));
    } else if (how == "database") {
        QString errText;
        QTextStream err(&errText);
        QCOMPARE(databasecommand::run({ "backup", archive }, {}, err), 0);
    } else {
        QCOMPARE(runCli({ "backup", archive, data + "/*.*" }), 0);
    }
    working.rollback();

    QCOMPARE(archivedNames(archive).filter("kelvora.db"), QStringList("kelvora.db"));
    QVERIFY(archivedNames(archive).contains("notas.txt"));
    QCOMPARE(rolesRestoredFrom(archive, m_db->work().file("restaurado")),
        QStringList({ "ATENDENTE", "GRAVADO", "TÉCNICO" }));
    // The copies the backup read from are gone.
    QCOMPARE(QDir(folders::priv()).entryList({ "copia-*" }, QDir::Dirs | QDir::Hidden), QStringList());
}

void TestLiveDatabase::restoreOverALeftoverLog_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("into the data folder (screens, database command)") << false;
    QTest::newRow("to the stored paths (kelvora-backup restore)") << true;
}

// A program killed while working leaves its log beside the database. A restore replaces the
// database whole: that log must not be applied to the restored file.
void TestLiveDatabase::restoreOverALeftoverLog()
{
    QFETCH(bool, inPlace);
    const QString data = m_db->dataFolder();
    const QString archive = m_db->work().file("novo.bck");
    QVERIFY(prepare(m_db->db(), [&](const QString& folder) {
        return runCli({ "backup", archive, folder + "/*.*" }) == 0;
    }));
    QFile::remove(data + "/kelvora.db-journal");

    // Commits of the old database left in its log, as a killed program leaves them.
    const QString saved = m_db->work().file("log-salvo");
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "killed");
        raw.setDatabaseName(data + "/kelvora.db");
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec("PRAGMA journal_mode=WAL"));
        QVERIFY(q.exec("PRAGMA wal_autocheckpoint=0"));
        QVERIFY(q.exec("INSERT INTO \"tbFuncao\" VALUES ('ÓRFÃO')"));
        QVERIFY(QFile::copy(data + "/kelvora.db-wal", saved));
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase("killed");
    QVERIFY(QFile::copy(saved, data + "/kelvora.db-wal"));

    if (inPlace) {
        QCOMPARE(runCli({ "restore", archive }), 0);
    } else {
        TBackupFile engine;
        StagedRestore staged(data);
        QCOMPARE(staged.restore(engine, archive), StagedRestore::Outcome::Restored);
    }
    QCOMPARE(companionsIn(data), QStringList());
    QCOMPARE(rolesIn(data), newRoles);
}

// A log whose database was deleted belongs to no database: a new database made in its place
// does not take it in.
void TestLiveDatabase::newDatabaseIgnoresAnOrphanedLog()
{
    const QString data = m_db->dataFolder();
    QVERIFY(setRole(m_db->db(), {}, "ÓRFÃO"));
    const QString saved = m_db->work().file("log-salvo");
    QVERIFY(QFile::copy(data + "/kelvora.db-wal", saved));
    m_db->db().close();
    QVERIFY(QFile::remove(data + "/kelvora.db"));
    QVERIFY(QFile::copy(saved, data + "/kelvora.db-wal"));

    Database fresh;
    const Database::Provisioning p { TestDatabase::adminPassword, TestDatabase::tablePassword };
    QVERIFY2(fresh.open(data, &p), qPrintable(fresh.errorText()));
    QCOMPARE(roles(fresh), QStringList({ "ATENDENTE", "TÉCNICO" }));
}

QTEST_MAIN(TestLiveDatabase)
#include "tst_livedatabase.moc"
