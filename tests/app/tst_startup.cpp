#include "FullDisk.h"
#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { qunsetenv("KELVORA_ADMIN_PASSWORD"); }
    void newInstallationAsksForTheAdministrator();
    void passwordFromTheEnvironment();
    void givingUpCreatesNothing();
    void existingDatabaseOpensAsItIs();
    void missingTablePasswordIsReported();
    void aliasPointsElsewhere();
    void configuredDataFolderThatIsMissingIsAnError();
    void filesArePrivateWhateverTheUmask();
    void fullDiskAtFirstStartIsReportedWithItsCause();
};

static QString adminHash(Database& db)
{
    db.setTablePassword(startup::tablePassword());
    return sql::select(db, QStringLiteral("SELECT SENHA FROM USUARIOS WHERE LOGIN = 'QZW'")).scalar().toString();
}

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
    QSettings(folders::iniFile(), QSettings::IniFormat).remove(QStringLiteral("Settings/TablePassword"));
    Database db;
    const auto r = startup::openMainDatabase(db, {});
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("senha de tabela")));
    QVERIFY(Database::existsIn(work.file(QStringLiteral("Orvel_DaVazuvi"))));
}

void TestStartup::aliasPointsElsewhere()
{
    TempWorkFolder work;
    settings::setAliasPath(QLatin1String(settings::dataAlias), QStringLiteral("loja/dados"));
    QVERIFY(QDir().mkpath(work.file(QStringLiteral("loja/dados")))); // a configured folder is not made for us
    Database db;
    QVERIFY(startup::openMainDatabase(db, [] { return std::optional<QString>(QStringLiteral("a")); }).ok);
    QCOMPARE(db.folder(), QDir::cleanPath(work.file(QStringLiteral("loja/dados"))));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("Orvel_DaVazuvi"))));
}

// A configured data folder that is missing (a share that did not mount) is named, and nothing is
// made in its place; only the default folder is ever created.
void TestStartup::configuredDataFolderThatIsMissingIsAnError()
{
    TempWorkFolder work;
    qputenv("KELVORA_ADMIN_PASSWORD", "do-ambiente");
    const QString share = work.file(QStringLiteral("rede/dados"));
    settings::setAliasPath(QLatin1String(settings::dataAlias), share);
    Database db;
    const auto r = startup::openMainDatabase(db, {});
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("\"%1\"").arg(share)) && r.error.contains(QStringLiteral("não existe")),
        qPrintable(r.error));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("rede"))));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("Orvel_DaVazuvi"))));
}

void TestStartup::filesArePrivateWhateverTheUmask()
{
    TempWorkFolder scratch;
    const QString home = scratch.file(QStringLiteral("casa"));
    qputenv("KELVORA_HOME", home.toUtf8());
    qputenv("KELVORA_ADMIN_PASSWORD", "do-ambiente");
    const mode_t previous = ::umask(022);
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
