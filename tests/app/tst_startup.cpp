/*
 * Checks how startup::openMainDatabase finds, creates or refuses the main database, and the
 * permissions left on what it writes. Each test runs in a TempWorkFolder, sometimes with the
 * admin-password or home environment variables set. Each passes a callback that supplies the
 * administrator password, declines, or fails the test if it is called. Results are read from the
 * returned ok, created and error fields, the files on disk, the settings and the USUARIOS table.
 * The umask tests restore the session umask and point the home variable back at the scratch folder
 * before ending.
 */
#include "FullDisk.h"
#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "platform/System.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears the admin-password variable before each test, so a test that sets it cannot make a
    // later one skip the callback.
    void init() { qunsetenv("KELVORA_ADMIN_PASSWORD"); }
    void newInstallationAsksForTheAdministrator();
    void passwordFromTheEnvironment();
    void givingUpCreatesNothing();
    void existingDatabaseOpensAsItIs();
    void missingTablePasswordIsReported();
    void aliasPointsElsewhere();
    void configuredDataFolderWithoutTheDatabaseIsAnError_data();
    void configuredDataFolderWithoutTheDatabaseIsAnError();
    void filesArePrivateWhateverTheUmask();
    void firstStartLeavesNothingOthersCanRead();
    void fullDiskAtFirstStartIsReportedWithItsCause();
};

// Applies the table password from startup before the query, then returns the stored SENHA of login
// 'QZW'.
static QString adminHash(Database& db)
{
    db.setTablePassword(startup::tablePassword());
    return sql::select(db, QStringLiteral("SELECT SENHA FROM USUARIOS WHERE LOGIN = 'QZW'")).scalar().toString();
}

// On a new folder the callback is asked exactly once. The database is created under the work
// folder and a table password is stored in the settings. "Minha-Senha" then verifies when given as
// "minha-senha".
void TestStartup::newInstallationAsksForTheAdministrator()
{
    TempWorkFolder work;
    Database db;
    int asked = 0;
    const auto r = startup::openMainDatabase(db, [&] {
        ++asked;
        return std::optional<QString>(QStringLiteral("Minha-Senha"));
    });
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.created);
    QCOMPARE(asked, 1);
    QVERIFY(startup::ensurePrivateFolder());
    QVERIFY(QFileInfo(work.file(QStringLiteral("Priv"))).isDir());
    QVERIFY(QFileInfo::exists(work.file(QStringLiteral("Orvel_DaVazuvi/kelvora.db"))));
    QVERIFY(!settings::value(QLatin1String(settings::tablePassword)).toString().isEmpty());
    QVERIFY(passwords::verify(adminHash(db), QStringLiteral("minha-senha")));
}

// With the variable set, creation goes ahead without calling the callback. A call would fail the
// test through qFail.
void TestStartup::passwordFromTheEnvironment()
{
    TempWorkFolder work;
    qputenv("KELVORA_ADMIN_PASSWORD", "do-ambiente");
    Database db;
    const auto r = startup::openMainDatabase(db, [] {
        QTest::qFail("must not ask", __FILE__, __LINE__);
        return std::optional<QString>();
    });
    QVERIFY(r.ok && r.created);
    QVERIFY(passwords::verify(adminHash(db), QStringLiteral("do-ambiente")));
    qunsetenv("KELVORA_ADMIN_PASSWORD");
}

// An empty optional from the callback means the user gave up. The result is an error and no
// database exists in the default folder.
void TestStartup::givingUpCreatesNothing()
{
    TempWorkFolder work;
    Database db;
    const auto r = startup::openMainDatabase(db, [] { return std::optional<QString>(); });
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("não foi criado")));
    QVERIFY(!Database::existsIn(work.file(QStringLiteral("Orvel_DaVazuvi"))));
}

void TestStartup::existingDatabaseOpensAsItIs()
{
    TempWorkFolder work;
    {
        Database db;
        QVERIFY(startup::openMainDatabase(db, [] { return std::optional<QString>(QStringLiteral("a")); }).ok);
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA')")).ok());
    }
    Database db;
    // An existing database opens without asking and with created false. The earlier row is still
    // there, and the stored table password is accepted.
    const auto r = startup::openMainDatabase(db, [] {
        QTest::qFail("must not ask", __FILE__, __LINE__);
        return std::optional<QString>();
    });
    QVERIFY(r.ok);
    QVERIFY(!r.created);
    QCOMPARE(sql::select(db, QStringLiteral("SELECT Nome FROM tbCliente")).scalar().toString(), QStringLiteral("ANA"));
    QVERIFY(db.setTablePassword(startup::tablePassword()));
}

void TestStartup::missingTablePasswordIsReported()
{
    TempWorkFolder work;
    {
        Database db;
        QVERIFY(startup::openMainDatabase(db, [] { return std::optional<QString>(QStringLiteral("a")); }).ok);
    }
    // Removing only the ini key leaves the database in place. An empty callback is passed because
    // no creation should be attempted.
    QSettings(folders::iniFile(), QSettings::IniFormat).remove(QStringLiteral("Settings/TablePassword"));
    Database db;
    const auto r = startup::openMainDatabase(db, {});
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("senha de tabela")));
    QVERIFY(Database::existsIn(work.file(QStringLiteral("Orvel_DaVazuvi"))));
}

// The database made in the default folder and moved elsewhere opens where the alias names it.
void TestStartup::aliasPointsElsewhere()
{
    TempWorkFolder work;
    {
        Database db;
        QVERIFY(startup::openMainDatabase(db, [] { return std::optional<QString>(QStringLiteral("a")); }).ok);
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA')")).ok());
    }
    // The database folder is moved and the alias is given a relative path. db.folder() must equal
    // the cleaned absolute path under the work folder, and the default folder must not be
    // recreated.
    QVERIFY(QDir().mkpath(work.file(QStringLiteral("loja"))));
    QVERIFY(QDir().rename(work.file(QStringLiteral("Orvel_DaVazuvi")), work.file(QStringLiteral("loja/dados"))));
    settings::setAliasPath(QLatin1String(settings::dataAlias), QStringLiteral("loja/dados"));
    Database db;
    const auto r = startup::openMainDatabase(db, [] {
        QTest::qFail("must not ask", __FILE__, __LINE__);
        return std::optional<QString>();
    });
    QVERIFY2(r.ok && !r.created, qPrintable(r.error));
    QCOMPARE(db.folder(), QDir::cleanPath(work.file(QStringLiteral("loja/dados"))));
    QCOMPARE(sql::select(db, QStringLiteral("SELECT Nome FROM tbCliente")).scalar().toString(), QStringLiteral("ANA"));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("Orvel_DaVazuvi"))));
}

void TestStartup::configuredDataFolderWithoutTheDatabaseIsAnError_data()
{
    // folderExists chooses between a missing folder and an empty existing one. cause is the
    // fragment the error must contain for that case.
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("cause");
    QTest::newRow("share that did not mount, folder missing") << false << "não existe";
    QTest::newRow("share that did not mount, empty mount point") << true << "não tem o banco de dados";
}

// A configured data folder without the database (a share that did not mount, leaving a missing folder
// or an empty mount point) is named, and nothing is made there or anywhere else: only the default
// folder ever receives a new database.
void TestStartup::configuredDataFolderWithoutTheDatabaseIsAnError()
{
    QFETCH(bool, folderExists);
    QFETCH(QString, cause);
    TempWorkFolder work;
    qputenv("KELVORA_ADMIN_PASSWORD", "do-ambiente");
    const QString share = work.file(QStringLiteral("rede/dados"));
    settings::setAliasPath(QLatin1String(settings::dataAlias), share);
    if (folderExists)
        QVERIFY(QDir().mkpath(share));
    Database db;
    const auto r = startup::openMainDatabase(db, [] {
        QTest::qFail("must not ask", __FILE__, __LINE__);
        return std::optional<QString>();
    });
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("\"%1\"").arg(share)) && r.error.contains(cause), qPrintable(r.error));
    QCOMPARE(QFileInfo::exists(work.file(QStringLiteral("rede"))), folderExists);
    // The empty mount point must stay empty, hidden entries included, and no table password may be
    // saved.
    QVERIFY(!folderExists || QDir(share).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("Orvel_DaVazuvi"))));
    QVERIFY(!settings::contains(QLatin1String(settings::tablePassword)));
}

// Under umask 022 a plain create would give 0666 & ~022 = 0644 for files and 0755 for folders. The
// expected 0600 and 0700 show that openMainDatabase sets the modes itself.
void TestStartup::filesArePrivateWhateverTheUmask()
{
    TempWorkFolder scratch;
    const QString home = scratch.file(QStringLiteral("casa"));
    qputenv("KELVORA_HOME", home.toUtf8());
    qputenv("KELVORA_ADMIN_PASSWORD", "do-ambiente");
    const mode_t previous = ::umask(022);
    // Keeps the permission bits, setuid and sticky included, and returns -1 when stat fails, so a
    // missing file fails the comparison.
    auto modeOf = [](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString ini = home + QStringLiteral("/Kelvora.ini");
    const QString database = home + QStringLiteral("/Orvel_DaVazuvi/kelvora.db");
    const QString archive = home + QStringLiteral("/Orvel_DaVazuvi.bck");
    {
        Database db;
        QVERIFY(startup::openMainDatabase(db, {}).ok);
    }
    const QList<QPair<QString, int>> created { { home, 0700 }, { ini, 0600 }, { database, 0600 } };
    for (const auto& [path, mode] : created)
        QCOMPARE(modeOf(path), mode);

    // An installation made before (or opened up by hand) is tightened at the next start.
    QFile(archive).open(QIODevice::WriteOnly);
    // Loosens every path, plus a .bck archive made beside the data folder, to 0755 or 0644. The
    // second start must bring them all back to 0700 or 0600.
    for (const QString& path : { home, ini, database, archive })
        ::chmod(QFile::encodeName(path).constData(), path == home ? 0755 : 0644);
    {
        Database db;
        QVERIFY(startup::openMainDatabase(db, {}).ok);
    }
    ::umask(previous);
    qputenv("KELVORA_HOME", scratch.path().toUtf8());
    for (const auto& [path, mode] : created + QList<QPair<QString, int>> { { archive, 0600 } })
        QCOMPARE(modeOf(path), mode);
}

// A first start as the program makes it (the umask set first thing, then the work folder, the
// database, the private folder and the remembered-entry lists) under a session umask of 022: nothing
// in the work folder is open to the group or to others, the log and index SQLite keeps beside the
// database included.
void TestStartup::firstStartLeavesNothingOthersCanRead()
{
    TempWorkFolder scratch;
    const QString home = scratch.file(QStringLiteral("casa"));
    qputenv("KELVORA_HOME", home.toUtf8());
    qputenv("KELVORA_ADMIN_PASSWORD", "do-ambiente");
    // Sets the session umask to 022 and keeps the old value, so it can be restored once the first
    // start has been checked.
    const mode_t session = ::umask(022);
    sys::keepNewFilesPrivate();
    QStringList open;
    {
        Database db;
        const auto r = startup::openMainDatabase(db, {});
        QVERIFY2(r.ok && r.created, qPrintable(r.error));
        QVERIFY(startup::ensurePrivateFolder());
        startup::ensureListFiles();
        // An open transaction with a write makes SQLite create the -wal and -shm files beside the
        // database, so the walk below checks them too.
        QVERIFY(db.begin());
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA')")).ok());
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/Orvel_DaVazuvi/kelvora.db-wal")));
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/Orvel_DaVazuvi/kelvora.db-shm")));
        QDirIterator it(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        int seen = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            ++seen;
            struct stat st;
            // lstat checks a link itself rather than its target. Any group or other bit (mask 077)
            // puts the path on the list.
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || (st.st_mode & 077) != 0)
                open << path;
        }
        // A floor on the entries seen, so an empty or shortened walk cannot pass with nothing
        // listed.
        QVERIFY2(seen >= 12, qPrintable(QString::number(seen))); // the ini, Priv, the lists, the database...
        db.rollback();
    }
    // Restoring the session umask returns the one in force, which must be the 077 that
    // keepNewFilesPrivate set.
    const mode_t used = ::umask(session);
    qputenv("KELVORA_HOME", scratch.path().toUtf8());
    QCOMPARE(int(used), 077);
    QVERIFY2(open.isEmpty(), qPrintable(open.join(u' ')));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(home).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

// A table password is stored beforehand and writing happens inside a FullDisk scope. The error
// must start with the write-failure text and carry a cause of more than three characters after the
// quoted path, and the data folder must hold no files afterwards, hidden ones included.
void TestStartup::fullDiskAtFirstStartIsReportedWithItsCause()
{
    TempWorkFolder work;
    qputenv("KELVORA_ADMIN_PASSWORD", "do-ambiente");
    settings::setValue(QLatin1String(settings::tablePassword), QStringLiteral("senha-da-tabela"));
    startup::Result r;
    {
        FullDisk full(16384);
        Database db;
        r = startup::openMainDatabase(db, {});
    }
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("Não foi possível gravar o banco de dados em")), qPrintable(r.error));
    QVERIFY2(r.error.section(QStringLiteral("\": "), 1).size() > 3, qPrintable(r.error)); // the cause follows
    QCOMPARE(QDir(work.file(QStringLiteral("Orvel_DaVazuvi"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
