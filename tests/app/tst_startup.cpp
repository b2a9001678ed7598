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
    Database db;
    QVERIFY(startup::openMainDatabase(db, [] { return std::optional<QString>(QStringLiteral("a")); }).ok);
    QCOMPARE(db.folder(), QDir::cleanPath(work.file(QStringLiteral("loja/dados"))));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("Orvel_DaVazuvi"))));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
