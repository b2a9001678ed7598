#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/ProductCodes.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Snapshot.h"
#include "data/Table.h"

#include <QTest>

// A whole database as one file and back, on the engine under test and across engines.
class TestSnapshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void roundTrip();
    void failedLoadChangesNothing();
    void singleComputerDatabaseLoads();
    void repeatedProductCodesTravel();

private:
    void fill(Database& db);
};

namespace {

// Every row of every table, as the data layer reads it, in key order.
QList<QVariantList> everything(Database& db, const QString& tablePassword = TestDatabase::tablePassword)
{
    QList<QVariantList> out;
    for (const schema::TableDef& t : schema::tables()) {
        if (t.name == QLatin1String("USUARIOS") && !db.tablePasswordAccepted())
            db.setTablePassword(tablePassword);
        Table table(db, t.name);
        table.setReportErrors(false);
        if (!table.open())
            qFatal("cannot open %s: %s", qPrintable(t.name), qPrintable(table.errorText()));
        out << QVariantList { t.name, table.recordCount() };
        for (const QVariantList& row : table.readRows(0, table.recordCount()))
            out << row;
    }
    return out;
}

} // namespace

void TestSnapshot::fill(Database& db)
{
    const QList<QVariantList> clients = {
        { 1, QStringLiteral("JOSÉ DA SILVA"), QDate(2024, 2, 29), 0.1 + 0.2, QStringLiteral("Rua Ç, nº 5") },
        { 2, QStringLiteral("maria"), QDate(), 1234.565, QString() },
        { 3, QStringLiteral("APAGADO"), QDate(1999, 12, 31), -0.005, QStringLiteral("x") },
    };
    for (const QVariantList& c : clients)
        QVERIFY(sql::exec(db,
            QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Data, Msg, Endereco) VALUES (?, ?, ?, ?, ?)"),
            { c[0], c[1], c[2], QString::number(c[3].toDouble(), 'g', 17), c[4] })
                    .ok());
    // The last client is deleted: its key must never be given again, after a restore too.
    QVERIFY(sql::exec(db, QStringLiteral("DELETE FROM tbCliente WHERE Codigo = 3")).ok());
    Table sale(db, QStringLiteral("tbVendas"));
    QVERIFY(sale.open());
    QVERIFY(sale.insert());
    QVERIFY(sale.setValue(QStringLiteral("CodVenda"), 7));
    QVERIFY(sale.setValue(QStringLiteral("VrVenda"), 19.99));
    QVERIFY(sale.setValue(QStringLiteral("DtVenda"), QDate(2026, 12, 16)));
    QVERIFY(sale.setValue(QStringLiteral("HrVenda"), QTime(9, 5, 7)));
    QVERIFY(sale.post());
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbpagar (Nome, ValorTitulo, DataVencimento) VALUES ('LUZ', 87.3, '2026-12-20')"))
                .ok());
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO logo (Logo3) VALUES (?)"), { QByteArray("\x00\x01\xFF\x80", 4) })
                .ok());
}

void TestSnapshot::roundTrip()
{
    ScriptedPrompt prompt;
    TestDatabase t;
    fill(t.db());
    if (QTest::currentTestFailed())
        return;
    const QList<QVariantList> before = everything(t.db());
    QVERIFY(t.db().setShopSetting(QStringLiteral("pix.chave"), QStringLiteral("loja@exemplo.com.br")));
    QVERIFY(t.db().setShopSetting(QStringLiteral("pix.chave"), QStringLiteral("+5511987654321"))); // replaced, not doubled

    // Out to a file (always SQLite), then into a new delivered database of the engine under test.
    const QString file = t.work().file(QStringLiteral("instantaneo"));
    QString error;
    QVERIFY2(snapshot::write(t.db(), file, &error), qPrintable(error));
    QCOMPARE(Database::current(), &t.db());
    {
        Database copy;
        QVERIFY(copy.open(file));
        QCOMPARE(everything(copy), before);
    }
    ScratchLocation elsewhere(t.work().file(QStringLiteral("outra")));
    Database target;
    const Database::Provisioning p { QStringLiteral("outra"), QStringLiteral("outra-senha") };
    QVERIFY(target.open(elsewhere.location(), &p));
    QVERIFY(sql::exec(target, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (99, 'SOME')")).ok());
    QVERIFY(target.setShopSetting(QStringLiteral("pix.cidade"), QStringLiteral("RECIFE")));
    QVERIFY2(snapshot::load(target, file, &error), qPrintable(error));

    // The shop's settings came along too, and the target's own went with the rest of its data.
    QCOMPARE(target.shopSetting(QStringLiteral("pix.chave")), QStringLiteral("+5511987654321"));
    QCOMPARE(target.shopSetting(QStringLiteral("pix.cidade")), QString());

    // The archived table password came along with the tables.
    QVERIFY(!target.setTablePassword(QStringLiteral("outra-senha")));
    QVERIFY(target.setTablePassword(TestDatabase::tablePassword));
    QCOMPARE(everything(target), before);
    const double money = sql::select(target, QStringLiteral("SELECT VrVenda FROM tbVendas")).scalar().toDouble();
    QCOMPARE(money, 19.99);

    // A key given out before the snapshot is not given again.
    Table clients(target, QStringLiteral("tbCliente"));
    QVERIFY(clients.open());
    QVERIFY(clients.insert());
    QVERIFY(clients.setValue(QStringLiteral("Nome"), QStringLiteral("NOVO")));
    QVERIFY(clients.post());
    QCOMPARE(clients.value(QStringLiteral("Chave")).toLongLong(), 4);
}

void TestSnapshot::failedLoadChangesNothing()
{
    ScriptedPrompt prompt;
    TestDatabase t;
    fill(t.db());
    if (QTest::currentTestFailed())
        return;
    const QString file = t.work().file(QStringLiteral("instantaneo"));
    QString error;
    QVERIFY2(snapshot::write(t.db(), file, &error), qPrintable(error));

    ScratchLocation elsewhere(t.work().file(QStringLiteral("outra")));
    Database target;
    const Database::Provisioning p { QStringLiteral("outra"), QStringLiteral("outra-senha") };
    QVERIFY(target.open(elsewhere.location(), &p));
    QVERIFY(sql::exec(target, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (99, 'FICA')")).ok());
    // A load that breaks down late (bills come after the clients) leaves the target as it was.
    const bool pg = testengine::postgres();
    QVERIFY(elsewhere.execRaw(pg
            ? QStringLiteral(
                "CREATE FUNCTION kv_falha() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'falha'; END$$")
            : QStringLiteral(
                "CREATE TRIGGER kv_falha BEFORE INSERT ON tbpagar BEGIN SELECT RAISE(ABORT, 'falha'); END")));
    if (pg)
        QVERIFY(elsewhere.execRaw(QStringLiteral(
            "CREATE TRIGGER kv_falha BEFORE INSERT ON tbpagar FOR EACH ROW EXECUTE FUNCTION kv_falha()")));
    const QList<QVariantList> before = everything(target, QStringLiteral("outra-senha"));
    QVERIFY(!snapshot::load(target, file, &error));
    QVERIFY2(error.contains(QStringLiteral("falha")), qPrintable(error));
    QCOMPARE(target.transactionDepth(), 0);
    QCOMPARE(everything(target, QStringLiteral("outra-senha")), before);
}

void TestSnapshot::singleComputerDatabaseLoads()
{
    // Moving from one computer to several: the database file the single computer kept (the file an
    // archive made there holds) loads into the engine under test as it is.
    ScriptedPrompt prompt;
    TempWorkFolder work;
    const QString folder = work.file(QStringLiteral("um-computador"));
    QList<QVariantList> before;
    {
        Database single;
        const Database::Provisioning p { QStringLiteral("adm"), TestDatabase::tablePassword };
        QVERIFY(single.open(folder, &p));
        fill(single);
        if (QTest::currentTestFailed())
            return;
        before = everything(single);
    }
    ScratchLocation shop(work.file(QStringLiteral("loja")));
    Database target;
    const Database::Provisioning p { QStringLiteral("outra"), QStringLiteral("outra-senha") };
    QVERIFY(target.open(shop.location(), &p));
    QString error;
    QVERIFY2(snapshot::load(target, folder, &error), qPrintable(error));
    QCOMPARE(everything(target), before);
}

void TestSnapshot::repeatedProductCodesTravel()
{
    // A database still waiting for its repeated product codes to be resolved is archived and
    // restored as it is; once they are, the unique index travels with it again.
    ScriptedPrompt prompt;
    TestDatabase t;
    QVERIFY(sql::exec(t.db(),
        QStringLiteral("DROP INDEX %1").arg(t.db().dialect().identifier(QStringLiteral("tbProdutos_UnicoCodigo"))))
                .ok());
    QVERIFY(
        sql::exec(t.db(), QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao) VALUES (7, 'A'), (7, 'B')")).ok());
    QString error;
    const QString repeated = t.work().file(QStringLiteral("repetidos"));
    QVERIFY2(snapshot::write(t.db(), repeated, &error), qPrintable(error));
    ScratchLocation elsewhere(t.work().file(QStringLiteral("outra")));
    Database target;
    const Database::Provisioning p { QStringLiteral("outra"), QStringLiteral("outra-senha") };
    QVERIFY(target.open(elsewhere.location(), &p));
    QVERIFY(productcodes::indexed(target));
    QVERIFY2(snapshot::load(target, repeated, &error), qPrintable(error));
    QCOMPARE(
        sql::select(target, QStringLiteral("SELECT COUNT(*) FROM tbProdutos WHERE Codigo = 7")).scalar().toInt(), 2);
    QVERIFY(!productcodes::indexed(target));

    QVERIFY(sql::exec(t.db(), QStringLiteral("DELETE FROM tbProdutos WHERE Descricao = 'B'")).ok());
    QVERIFY(productcodes::ensureIndex(t.db()));
    const QString resolved = t.work().file(QStringLiteral("resolvidos"));
    QVERIFY2(snapshot::write(t.db(), resolved, &error), qPrintable(error));
    QVERIFY2(snapshot::load(target, resolved, &error), qPrintable(error));
    QVERIFY(productcodes::indexed(target));
    QVERIFY(!sql::exec(target, QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao) VALUES (7, 'C')")).ok());
}

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
