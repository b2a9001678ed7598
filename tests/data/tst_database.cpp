#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Table.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class TestDatabaseFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void catalogue();
    void deliveredContents();
    void reopenKeepsData();
    void refusesWhatIsNotOurs_data();
    void refusesWhatIsNotOurs();
    void refusesNewerVersion();
    void missingDatabaseWithoutProvisioning();
    void interruptedCreationLeavesNothing();
};

void TestDatabaseFile::catalogue()
{
    QCOMPARE(schema::tables().size(), 25);
    const auto* pagar = schema::table(QStringLiteral("tbpagar.db"));
    const auto* receber = schema::table(QStringLiteral("TBRECEBER.DB"));
    QVERIFY(pagar && receber);
    // The bills tables share their first fourteen fields; the amount is the fourteenth.
    for (int i = 0; i < 14; ++i)
        QCOMPARE(pagar->fields[i].name, receber->fields[i].name);
    QCOMPARE(receber->fields[13].name, QStringLiteral("Valordocumento"));
    QCOMPARE(pagar->fields.last().name, QStringLiteral("Checkbox"));
    QVERIFY(!receber->field(QStringLiteral("Intrucao")));
    QCOMPARE(schema::table(QStringLiteral("Checkbox"))->fields.size(), 18);
    QCOMPARE(schema::table(QStringLiteral("tbCliente"))->fields.size(), 21);
    QCOMPARE(schema::table(QStringLiteral("TOrdemServico"))->fields.size(), 25);
    QCOMPARE(schema::table(QStringLiteral("cadastro"))->fields.size(), 34);
    QVERIFY(schema::table(QStringLiteral("cadastro"))->field(QStringLiteral("dia MES")));
    QCOMPARE(schema::table(QStringLiteral("tbCliente"))->field(QStringLiteral("uf"))->width, 2);
    QVERIFY(!schema::table(QStringLiteral("tbNada")));
}

void TestDatabaseFile::deliveredContents()
{
    ScopedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    TestDatabase t;
    Database& db = t.db();
    auto one = [&](const char* statement) { return sql::select(db, QString::fromLatin1(statement)); };

    const auto flags = one("SELECT * FROM Checkbox");
    QCOMPARE(flags.size(), 1);
    QCOMPARE(flags.columns.first(), QStringLiteral("01"));
    QCOMPARE(flags.columns.last(), QStringLiteral("18"));
    for (const QVariant& v : flags.rows.first())
        QCOMPARE(v.toString(), QStringLiteral("True"));

    QCOMPARE(one("SELECT Imprimir, Daruma FROM tbPortaImpressora").rows, QList<QVariantList>({ { "N", "N" } }));
    QCOMPARE(one("SELECT Previsao, NSerie FROM tbCamposRef").rows, QList<QVariantList>({ { "SERVIÇOS / PEÇAS", "Nº Serie" } }));
    QCOMPARE(one("SELECT Funcao FROM tbFuncao ORDER BY Funcao").rows, QList<QVariantList>({ { "ATENDENTE" }, { "TÉCNICO" } }));
    for (const char* single : { "configExt", "tb_mensagems", "logo", "empresa" })
        QCOMPARE(sql::select(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(single))).scalar().toInt(), 1);
    QCOMPARE(one("SELECT COUNT(*) FROM tbCliente").scalar().toInt(), 0);

    t.unlockUsers();
    const auto admin = one("SELECT ID, LOGIN, ADMIN, STATUS, DT_INC, SENHA FROM USUARIOS");
    QCOMPARE(admin.size(), 1);
    QCOMPARE(admin.rows.first().mid(0, 5), QVariantList({ 1, "QZW", "S", "S", "2026-12-16" }));
    const QString stored = admin.value(0, QStringLiteral("SENHA")).toString();
    QVERIFY(!stored.contains(TestDatabase::adminPassword));
    QVERIFY(passwords::verify(stored, TestDatabase::adminPassword));
    QVERIFY(!passwords::verify(stored, QStringLiteral("outra")));

    // Neither password is anywhere in the file in the clear.
    QFile f(db.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.contains(TestDatabase::adminPassword.toUtf8()));
    QVERIFY(!bytes.contains(TestDatabase::tablePassword.toUtf8()));
}

void TestDatabaseFile::reopenKeepsData()
{
    TestDatabase t;
    QVERIFY(sql::exec(t.db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA')")).ok());
    t.db().close();
    QVERIFY(!t.db().isOpen());
    QVERIFY(t.db().reopen());
    QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT Nome FROM tbCliente")).scalar().toString(), QStringLiteral("ANA"));
}

static QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void TestDatabaseFile::refusesWhatIsNotOurs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("garbage") << "garbage" << "danificado";
    QTest::newRow("another program's database") << "foreign" << "não é um banco de dados deste programa";
    QTest::newRow("ours with a table missing") << "truncated" << "tbVendas.db";
}

void TestDatabaseFile::refusesWhatIsNotOurs()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TempWorkFolder work;
    const QString folder = work.file(QStringLiteral("dados"));
    const QString file = folder + QStringLiteral("/kelvora.db");
    if (kind == QLatin1String("truncated")) {
        Database made;
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        QVERIFY(made.open(folder, &p));
        QVERIFY(sql::exec(made, QStringLiteral("DROP TABLE tbVendas")).ok());
        made.close();
    } else {
        QVERIFY(QDir().mkpath(folder));
        if (kind == QLatin1String("garbage")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'Z'));
        } else {
            auto other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(file);
            QVERIFY(other.open());
            QSqlQuery(other).exec(QStringLiteral("CREATE TABLE x (a)"));
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }
    }
    const QByteArray before = digest(file);
    Database db;
    const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
    QVERIFY(!db.open(folder, &p));
    QVERIFY2(db.errorText().contains(message), qPrintable(db.errorText()));
    QVERIFY(!db.isOpen());
    QCOMPARE(digest(file), before);
}

void TestDatabaseFile::refusesNewerVersion()
{
    TestDatabase t;
    QVERIFY(sql::exec(t.db(), QStringLiteral("PRAGMA user_version = 99")).ok());
    t.db().close();
    QVERIFY(!t.db().reopen());
    QVERIFY(t.db().errorText().contains(QStringLiteral("versão mais nova")));
}

void TestDatabaseFile::missingDatabaseWithoutProvisioning()
{
    TempWorkFolder work;
    Database db;
    QVERIFY(!db.open(work.file(QStringLiteral("nada"))));
    QVERIFY(db.errorText().contains(QStringLiteral("não existe")));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("nada"))));
    QDir().mkpath(work.file(QStringLiteral("vazia")));
    QVERIFY(!db.open(work.file(QStringLiteral("vazia"))));
    QVERIFY(db.errorText().contains(QStringLiteral("Nenhum banco de dados")));
}

void TestDatabaseFile::interruptedCreationLeavesNothing()
{
    // A half-made file from an interrupted first start is not taken for a database.
    TempWorkFolder work;
    const QString folder = work.file(QStringLiteral("dados"));
    QDir().mkpath(folder);
    QFile half(folder + QStringLiteral("/kelvora.db.new"));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write("partial");
    half.close();
    Database db;
    const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
    QVERIFY2(db.open(folder, &p), qPrintable(db.errorText()));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/kelvora.db.new")));
    QCOMPARE(sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbFuncao")).scalar().toInt(), 2);
}

QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "tst_database.moc"
