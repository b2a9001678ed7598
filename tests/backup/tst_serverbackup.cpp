/*
 * Covers backup and restore of a PostgreSQL database through serverbackup on a TestDatabase named
 * in the ini. The archive is the kind a data-folder installation also makes. The tests check that
 * a backup taken during another connection's open transaction holds only committed rows, that a
 * cut or missing archive leaves the data as it was, and that archives move both ways between the
 * server and a data folder. The helpers send the engine's errors nowhere, so only return values
 * and the error text count.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "backup/BackupFile.h"
#include "backup/ServerBackup.h"
#include "backup/StagedRestore.h"
#include "data/Query.h"
#include "platform/Folders.h"

#include <QFile>
#include <QSettings>
#include <QTest>

// Backups of a database on a server, in the archive a single computer makes, and back. Runs on the
// PostgreSQL test cluster only (ctest's tst_serverbackup_pg).
class TestServerBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Skips the whole class unless the test engine is PostgreSQL, before the engine check can
        // run.
        if (!testengine::postgres())
            QSKIP("runs on the PostgreSQL test cluster only (KELVORA_TEST_ENGINE=postgresql; ctest's _pg test)");
        KV_REQUIRE_TEST_ENGINE();
    }
    void backupWhileOthersWorkThenRestore();
    void damagedArchiveChangesNothing();
    void archivesCrossEngines();
};

namespace {

// Writes the ini so that serverbackup finds the test database; each test calls it before using
// serverbackup.
void pointSettingsAt(const DatabaseLocation& l)
{
    QSettings ini(folders::iniFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("postgresql"));
    ini.setValue(QStringLiteral("Database/Host"), l.host);
    ini.setValue(QStringLiteral("Database/Port"), l.port);
    ini.setValue(QStringLiteral("Database/Name"), l.name);
    ini.setValue(QStringLiteral("Database/User"), l.user);
}

QStringList names(Database& db)
{
    QStringList out;
    for (const QVariantList& row : sql::select(db, QStringLiteral("SELECT Nome FROM tbCliente ORDER BY Nome")).rows)
        out << row.first().toString();
    return out;
}

bool addClient(Database& db, int code, const QString& name)
{
    return sql::exec(db, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (?, ?)"), { code, name }).ok();
}

bool archiveServer(const QString& archive, QString* error)
{
    TBackupFile engine;
    engine.OnError = [](TBackupFile&, int, const QString&) {};
    // serverbackup supplies the file patterns to the callback, which writes them into `archive`
    // with a silent engine.
    return serverbackup::backup([&](const QStringList& patterns) { return engine.Backup(patterns, archive); }, error);
}

bool restoreServer(const QString& archive, QString* error)
{
    TBackupFile engine;
    engine.OnError = [](TBackupFile&, int, const QString&) {};
    return serverbackup::restore(engine, archive, error);
}

} // namespace

void TestServerBackup::backupWhileOthersWorkThenRestore()
{
    ScriptedPrompt prompt;
    TestDatabase t;
    pointSettingsAt(t.location());
    QVERIFY(serverbackup::configured());
    QVERIFY(addClient(t.db(), 1, QStringLiteral("ANA")));
    QVERIFY(addClient(t.db(), 2, QStringLiteral("BIA")));

    // Another computer is in the middle of its work while the backup runs.
    auto other = t.openAnother();
    const QString archive = t.work().file(QStringLiteral("loja.bck"));
    QString error;
    {
        Transaction working(*other);
        QVERIFY(addClient(*other, 3, QStringLiteral("CAIO")));
        // The backup runs while CAIO is inserted but not yet committed.
        QVERIFY2(archiveServer(archive, &error), qPrintable(error));
        QVERIFY(working.commit());
    }
    QCOMPARE(names(t.db()), QStringList({ "ANA", "BIA", "CAIO" }));
    // ANA is deleted after the backup, so the restore must bring her back.
    QVERIFY(sql::exec(t.db(), QStringLiteral("DELETE FROM tbCliente WHERE Codigo = 1")).ok());

    QVERIFY2(restoreServer(archive, &error), qPrintable(error));
    // The archive holds the moment it was taken: what was committed then, nothing half-done.
    QCOMPARE(names(t.db()), QStringList({ "ANA", "BIA" }));
    // The other connection sees the restored rows as well.
    QCOMPARE(names(*other), QStringList({ "ANA", "BIA" }));
}

void TestServerBackup::damagedArchiveChangesNothing()
{
    ScriptedPrompt prompt;
    TestDatabase t;
    pointSettingsAt(t.location());
    QVERIFY(addClient(t.db(), 1, QStringLiteral("ANA")));
    const QString archive = t.work().file(QStringLiteral("loja.bck"));
    QString error;
    QVERIFY2(archiveServer(archive, &error), qPrintable(error));
    // BIA is added after the backup, so a restore that went through would remove her; her presence
    // shows nothing was replaced.
    QVERIFY(addClient(t.db(), 2, QStringLiteral("BIA")));
    {
        QFile f(archive);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cutting the archive to half its size damages it.
        QVERIFY(f.resize(f.size() / 2));
    }
    QVERIFY(!restoreServer(archive, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(names(t.db()), QStringList({ "ANA", "BIA" }));
    // A path with no file behind it must fail the same way and change nothing.
    QVERIFY(!restoreServer(t.work().file(QStringLiteral("nenhum.bck")), &error));
    QCOMPARE(names(t.db()), QStringList({ "ANA", "BIA" }));
}

void TestServerBackup::archivesCrossEngines()
{
    ScriptedPrompt prompt;
    TestDatabase t;
    pointSettingsAt(t.location());
    QVERIFY(addClient(t.db(), 1, QStringLiteral("DO SERVIDOR")));
    const QString serverArchive = t.work().file(QStringLiteral("servidor.bck"));
    QString error;
    QVERIFY2(archiveServer(serverArchive, &error), qPrintable(error));

    // The server's archive restores into a single computer's data folder with the staged restore.
    const QString single = t.work().file(QStringLiteral("um-computador"));
    {
        // Opening a folder with provisioning creates a data-folder database with administrator
        // "adm" and the test table password.
        const Database::Provisioning p { QStringLiteral("adm"), TestDatabase::tablePassword };
        Database db;
        QVERIFY(db.open(single, &p));
        QVERIFY(addClient(db, 9, QStringLiteral("DO COMPUTADOR")));
    }
    {
        TBackupFile engine;
        engine.OnError = [](TBackupFile&, int, const QString&) {};
        // The server archive replaces the folder's database, so client 9 added before is gone and
        // only the server's row remains.
        QCOMPARE(StagedRestore(single).restore(engine, serverArchive), StagedRestore::Outcome::Restored);
        Database db;
        QVERIFY(db.open(single));
        QCOMPARE(names(db), QStringList({ "DO SERVIDOR" }));
        QVERIFY(addClient(db, 9, QStringLiteral("DO COMPUTADOR")));
    }
    // And a single computer's archive (its data folder's files) restores into the server.
    const QString singleArchive = t.work().file(QStringLiteral("um-computador.bck"));
    {
        TBackupFile engine;
        engine.OnError = [](TBackupFile&, int, const QString&) {};
        QVERIFY(engine.Backup({ single + QStringLiteral("/*.*") }, singleArchive));
    }
    QVERIFY2(restoreServer(singleArchive, &error), qPrintable(error));
    // Restoring the folder's archive into the server brings in both rows the folder held at that
    // time.
    QCOMPARE(names(t.db()), QStringList({ "DO COMPUTADOR", "DO SERVIDOR" }));
}

QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
