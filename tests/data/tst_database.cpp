#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Passwords.h"
#include "data/ProductCodes.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/StockLedger.h"
#include "data/Table.h"

#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class TestDatabaseFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void catalogue();
    void deliveredContents();
    void reopenKeepsData();
    void refusesWhatIsNotOurs_data();
    void refusesWhatIsNotOurs();
    void refusesNewerVersion();
    void migratesFirstVersion();
    void productCodesBecomeUnique_data();
    void productCodesBecomeUnique();
    void migratesToTillTables();
    void migratesToRunningStock();
    void migratesToWarranties();
    void migratesToOpenSaleOwners();
    void missingDatabaseWithoutProvisioning();
    void interruptedCreationLeavesNothing();
    void locationFromSettings();
    void unreachableServerIsNamed();
    void tablePasswordConfirmedAgainOnlyAsVerified();
};

void TestDatabaseFile::catalogue()
{
    // the shop's 25, the two of the invoice import, the till's four, the running stock, the
    // orders' warranties and the owners of unfinished counter sales
    QCOMPARE(schema::tables().size(), 34);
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
    // Columns of our own bookkeeping start with "_"; the table's own fields are the eighteen flags.
    QStringList flagColumns;
    for (int i = 0; i < flags.columns.size(); ++i) {
        if (flags.columns[i].startsWith(u'_'))
            continue;
        flagColumns << flags.columns[i];
        QCOMPARE(flags.rows.first()[i].toString(), QStringLiteral("True"));
    }
    QCOMPARE(flagColumns.size(), 18);
    QCOMPARE(flagColumns.first(), QStringLiteral("01"));
    QCOMPARE(flagColumns.last(), QStringLiteral("18"));

    QCOMPARE(one("SELECT Imprimir, Daruma FROM tbPortaImpressora").rows, QList<QVariantList>({ { "N", "N" } }));
    QCOMPARE(one("SELECT Previsao, NSerie FROM tbCamposRef").rows,
        QList<QVariantList>({ { "SERVIÇOS / PEÇAS", "Nº Serie" } }));
    QCOMPARE(one("SELECT Funcao FROM tbFuncao ORDER BY Funcao").rows,
        QList<QVariantList>({ { "ATENDENTE" }, { "TÉCNICO" } }));
    for (const char* single : { "configExt", "tb_mensagems", "logo", "empresa" })
        QCOMPARE(sql::select(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(schema::quote(QLatin1String(single))))
                     .scalar()
                     .toInt(),
            1);
    QCOMPARE(one("SELECT COUNT(*) FROM tbCliente").scalar().toInt(), 0);

    t.unlockUsers();
    const auto admin = one("SELECT ID, LOGIN, ADMIN, STATUS, DT_INC, SENHA FROM USUARIOS");
    QCOMPARE(admin.size(), 1);
    QCOMPARE(admin.rows.first().mid(0, 5), QVariantList({ 1, "QZW", "S", "S", "2026-12-16" }));
    const QString stored = admin.value(0, QStringLiteral("SENHA")).toString();
    QVERIFY(!stored.contains(TestDatabase::adminPassword));
    QVERIFY(passwords::verify(stored, TestDatabase::adminPassword));
    QVERIFY(!passwords::verify(stored, QStringLiteral("outra")));

    // Neither password is anywhere in the database in the clear.
    QByteArray bytes;
    if (testengine::postgres()) {
        for (const char* statement : { "SELECT valor FROM _kelvora", "SELECT SENHA FROM USUARIOS" })
            for (const QVariantList& row : one(statement).rows)
                bytes += row.first().toString().toUtf8() + '\n';
        QVERIFY(bytes.contains("$argon2id$"));
    } else {
        QFile f(db.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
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
    QCOMPARE(
        sql::select(t.db(), QStringLiteral("SELECT Nome FROM tbCliente")).scalar().toString(), QStringLiteral("ANA"));
}

void TestDatabaseFile::refusesWhatIsNotOurs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("garbage") << "garbage"
                             << "danificado";
    QTest::newRow("another program's database") << "foreign"
                                                << "não é um banco de dados deste programa";
    QTest::newRow("another program's mark") << "marked"
                                            << "não é um banco de dados deste programa";
    QTest::newRow("ours with a table missing") << "truncated"
                                               << "tbVendas.db";
}

void TestDatabaseFile::refusesWhatIsNotOurs()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const bool pg = testengine::postgres();
    TempWorkFolder work;
    ScratchLocation scratch(work.file(QStringLiteral("dados")));
    const QString folder = scratch.location().folder;
    const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
    if (kind == QLatin1String("truncated")) {
        Database made;
        QVERIFY(made.open(scratch.location(), &p));
        QVERIFY(sql::exec(made, QStringLiteral("DROP TABLE tbVendas")).ok());
        made.close();
    } else if (kind == QLatin1String("garbage")) {
        if (pg)
            QSKIP("a server database cannot hold bytes that are not a database");
        QVERIFY(QDir().mkpath(folder));
        QFile f(folder + QStringLiteral("/kelvora.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'Z'));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(scratch.execRaw(QStringLiteral("CREATE TABLE x (a integer)")));
    } else {
        QVERIFY(scratch.execRaw(pg ? QStringLiteral("CREATE TABLE _kelvora (chave text PRIMARY KEY, valor text)")
                                   : QStringLiteral("CREATE TABLE x (a integer)")));
        QVERIFY(scratch.execRaw(pg
                ? QStringLiteral("INSERT INTO _kelvora VALUES ('application_id', '1'), ('schema_version', '1')")
                : QStringLiteral("PRAGMA application_id = 1")));
    }
    const QByteArray before = scratch.fingerprint();
    QVERIFY(!before.isEmpty());
    Database db;
    QVERIFY(!db.open(scratch.location(), &p));
    QVERIFY2(db.errorText().contains(message), qPrintable(db.errorText()));
    QVERIFY(!db.isOpen());
    QCOMPARE(scratch.fingerprint(), before);
}

void TestDatabaseFile::refusesNewerVersion()
{
    TestDatabase t;
    QVERIFY(sql::exec(t.db(),
        testengine::postgres() ? QStringLiteral("UPDATE _kelvora SET valor = '99' WHERE chave = 'schema_version'")
                               : QStringLiteral("PRAGMA user_version = 99"))
                .ok());
    t.db().close();
    QVERIFY(!t.db().reopen());
    QVERIFY(t.db().errorText().contains(QStringLiteral("versão mais nova")));
}

namespace {

// What the seventh version adds, taken away again: the owners of unfinished counter sales.
void takeBackOpenSaleOwners(Database& db) { QVERIFY(sql::exec(db, QStringLiteral("DROP TABLE tbvendaaberta")).ok()); }

// What the sixth version adds, taken away again: the orders' warranties.
void takeBackWarranties(Database& db) { QVERIFY(sql::exec(db, QStringLiteral("DROP TABLE tbgarantiaos")).ok()); }

// What the fifth version adds, taken away again: the running stock and the date indexes.
void takeBackRunningStock(Database& db)
{
    for (const QString& s : stockledger::dropTriggers(db.dialect()))
        QVERIFY2(sql::exec(db, s).ok(), qPrintable(s));
    QVERIFY(sql::exec(db, QStringLiteral("DROP TABLE tbestoqueproduto")).ok());
    for (const char* index : { "tordemservico_bydtos", "tbreceber_byvencimentoaberto", "tbpagar_byvencimentoaberto" })
        QVERIFY(sql::exec(db, QStringLiteral("DROP INDEX %1").arg(QLatin1String(index))).ok());
}

void setVersion(Database& db, int version)
{
    QVERIFY(sql::exec(db,
        testengine::postgres()
            ? QStringLiteral("UPDATE _kelvora SET valor = '%1' WHERE chave = 'schema_version'").arg(version)
            : QStringLiteral("PRAGMA user_version = %1").arg(version))
                .ok());
}

} // namespace

void TestDatabaseFile::migratesFirstVersion()
{
    // A database of the first version: the shop's tables only, its data kept by the update.
    TestDatabase t;
    QVERIFY(sql::exec(t.db(), QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao) VALUES (7, 'CABO')")).ok());
    takeBackOpenSaleOwners(t.db());
    takeBackWarranties(t.db());
    takeBackRunningStock(t.db());
    for (const char* added : { "tbNFeImportada", "tbFornecedorProduto", "tbCaixaSessao", "tbCaixaMovimento",
             "tbCaixaVenda", "tbCaixaContagem" })
        QVERIFY(sql::exec(t.db(), QStringLiteral("DROP TABLE %1").arg(schema::quote(QLatin1String(added)))).ok());
    setVersion(t.db(), 1);
    t.db().close();
    QVERIFY2(t.db().reopen(), qPrintable(t.db().errorText()));
    const sql::Result version = sql::select(t.db(),
        testengine::postgres() ? QStringLiteral("SELECT valor FROM _kelvora WHERE chave = 'schema_version'")
                               : QStringLiteral("PRAGMA user_version"));
    QCOMPARE(version.scalar().toInt(), Database::schemaVersion);
    QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT Descricao FROM tbProdutos")).scalar().toString(),
        QStringLiteral("CABO"));
    // The new tables are there with their unique keys.
    const QString mapping
        = QStringLiteral("INSERT INTO tbFornecedorProduto (CNPJ, CodFornecedor, Codigo, Fator) VALUES (?, ?, ?, ?)");
    QVERIFY(sql::exec(t.db(), mapping, { "11222333000181", "A-1", 7.0, 12.0 }).ok());
    QVERIFY(!sql::exec(t.db(), mapping, { "11222333000181", "A-1", 8.0, 1.0 }).ok());
    // Opened again, nothing is taken twice.
    t.db().close();
    QVERIFY2(t.db().reopen(), qPrintable(t.db().errorText()));
    QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT COUNT(*) FROM tbFornecedorProduto")).scalar().toInt(), 1);
}

void TestDatabaseFile::productCodesBecomeUnique_data()
{
    QTest::addColumn<QList<int>>("codes"); // the products of the database before the update
    QTest::addColumn<QString>("told"); // the repeated codes the user is told about; empty: none
    QTest::newRow("no code repeated") << QList<int> { 7, 8, 9 } << QString();
    QTest::newRow("codes repeated") << QList<int> { 7, 9, 7, 8, 9, 9 }
                                    << QStringLiteral("0000000000007, 0000000000009");
}

void TestDatabaseFile::productCodesBecomeUnique()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, told);
    TestDatabase t;
    ScriptedPrompt prompt;
    // The database of the version before: no unique index on the code.
    QVERIFY(sql::exec(t.db(),
        QStringLiteral("DROP INDEX %1").arg(t.db().dialect().identifier(QStringLiteral("tbProdutos_UnicoCodigo"))))
                .ok());
    for (int code : codes)
        QVERIFY(
            sql::exec(t.db(), QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao) VALUES (?, 'X')"), { code })
                .ok());
    takeBackOpenSaleOwners(t.db());
    takeBackWarranties(t.db());
    takeBackRunningStock(t.db());
    for (const char* added : { "tbCaixaSessao", "tbCaixaMovimento", "tbCaixaVenda", "tbCaixaContagem" })
        QVERIFY(sql::exec(t.db(), QStringLiteral("DROP TABLE %1").arg(schema::quote(QLatin1String(added)))).ok());
    QVERIFY(sql::exec(t.db(),
        testengine::postgres() ? QStringLiteral("UPDATE _kelvora SET valor = '2' WHERE chave = 'schema_version'")
                               : QStringLiteral("PRAGMA user_version = 2"))
                .ok());
    t.db().close();
    QVERIFY2(t.db().reopen(), qPrintable(t.db().errorText())); // never refused at the start
    const sql::Result version = sql::select(t.db(),
        testengine::postgres() ? QStringLiteral("SELECT valor FROM _kelvora WHERE chave = 'schema_version'")
                               : QStringLiteral("PRAGMA user_version"));
    QCOMPARE(version.scalar().toInt(), Database::schemaVersion);
    QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT COUNT(*) FROM tbProdutos")).scalar().toInt(), codes.size());
    const QString report = folders::work() + QStringLiteral("/codigos_repetidos.txt");
    const QString second = QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao) VALUES (8, 'OUTRO')");
    if (told.isEmpty()) {
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(!QFile::exists(report));
        QVERIFY(productcodes::indexed(t.db()));
        QVERIFY(!sql::exec(t.db(), second).ok()); // another computer's product with a code taken
        return;
    }
    QCOMPARE(prompt.messages().size(), 1);
    QVERIFY2(prompt.lastMessage().contains(told), qPrintable(prompt.lastMessage()));
    QVERIFY(prompt.lastMessage().contains(QDir::toNativeSeparators(report)));
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    QVERIFY(written.contains(QStringLiteral("0000000000007\n0000000000009\n")));
    QVERIFY(!written.contains(QStringLiteral("0000000000008")));
    QVERIFY(!productcodes::indexed(t.db()));
    QCOMPARE(productcodes::repeated(t.db()), (QList<double> { 7, 9 }));
    // Opened again, the update is not taken twice; the index waits for the repeats to go.
    prompt.clear();
    t.db().close();
    QVERIFY(t.db().reopen());
    QVERIFY(prompt.shown.isEmpty());
    QVERIFY(!productcodes::ensureIndex(t.db()));
    QVERIFY(sql::exec(t.db(), QStringLiteral("DELETE FROM tbProdutos WHERE Codigo IN (7, 9)")).ok());
    QVERIFY(productcodes::ensureIndex(t.db()));
    QVERIFY(productcodes::indexed(t.db()));
    QVERIFY(!sql::exec(t.db(), second).ok());
}

void TestDatabaseFile::migratesToTillTables()
{
    // A database of the version before the till: the invoice import's tables stay as they are.
    TestDatabase t;
    QVERIFY(sql::exec(t.db(),
        QStringLiteral("INSERT INTO tbNFeImportada (ChaveAcesso, NFiscal) VALUES "
                       "('35260311222333000181550010000001231000001234', 123)"))
                .ok());
    takeBackOpenSaleOwners(t.db());
    takeBackWarranties(t.db());
    takeBackRunningStock(t.db());
    for (const char* added : { "tbCaixaSessao", "tbCaixaMovimento", "tbCaixaVenda", "tbCaixaContagem" })
        QVERIFY(sql::exec(t.db(), QStringLiteral("DROP TABLE %1").arg(schema::quote(QLatin1String(added)))).ok());
    QVERIFY(sql::exec(t.db(),
        testengine::postgres() ? QStringLiteral("UPDATE _kelvora SET valor = '3' WHERE chave = 'schema_version'")
                               : QStringLiteral("PRAGMA user_version = 3"))
                .ok());
    t.db().close();
    QVERIFY2(t.db().reopen(), qPrintable(t.db().errorText()));
    QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT NFiscal FROM tbNFeImportada")).scalar().toInt(), 123);
    // A sale belongs to one session at most; a form is counted once per session.
    const QString tie = QStringLiteral("INSERT INTO tbCaixaVenda (Sessao, Venda) VALUES (?, ?)");
    QVERIFY(sql::exec(t.db(), tie, { 1, 10 }).ok());
    QVERIFY(!sql::exec(t.db(), tie, { 2, 10 }).ok());
    const QString count = QStringLiteral("INSERT INTO tbCaixaContagem (Sessao, Forma, Contado) VALUES (?, ?, ?)");
    QVERIFY(sql::exec(t.db(), count, { 1, "DINHEIRO", 10.0 }).ok());
    QVERIFY(!sql::exec(t.db(), count, { 1, "dinheiro", 12.0 }).ok());
    QVERIFY(sql::exec(t.db(), count, { 2, "DINHEIRO", 12.0 }).ok());
}

void TestDatabaseFile::migratesToRunningStock()
{
    // A shop of the version before the running stock, with a history: its running stock starts from the sums over
    // every movement so far, and is kept from then on.
    TestDatabase t;
    Database& db = t.db();
    takeBackOpenSaleOwners(db);
    takeBackWarranties(db);
    takeBackRunningStock(db);
    QVERIFY(
        sql::exec(db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd) VALUES (7, 10), (7, 2.5), (8, 4)")).ok());
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbVendas (Chave, VenOs) VALUES (1, 'PV'), (2, 'OC')")).ok());
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbItems (Link, CodBarra, Qtd, Monitorar) VALUES (1, 7, 3, 'S'), (1, 7, 1, 'N'), "
                       "(2, 7, 5, 'S'), (1, 8, 1, 'S')"))
                .ok());
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO TOrdemServico (Chave, OsOc) VALUES (1, 'PV')")).ok());
    QVERIFY(sql::exec(
        db, QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Qtd, Monitorar) VALUES (1, 8, 2, 'S')"))
                .ok());
    setVersion(db, 4);
    db.close();
    QVERIFY2(db.reopen(), qPrintable(db.errorText()));

    const QString figures
        = QStringLiteral("SELECT Codigo, Entradas, Vendidos, UsadosOS FROM tbEstoqueProduto ORDER BY Codigo");
    const QList<QVariantList> expected { { 7.0, 12.5, 3.0, 0.0 }, { 8.0, 4.0, 1.0, 2.0 } };
    auto rows = [&] {
        QList<QVariantList> out;
        for (const QVariantList& row : sql::select(db, figures).rows) {
            QVariantList numbers;
            for (const QVariant& v : row)
                numbers << v.toDouble();
            out << numbers;
        }
        return out;
    };
    QCOMPARE(rows(), expected);
    // The planner has statistics of the tables, the new ones included.
    const QString analyzed = testengine::postgres()
        ? QStringLiteral("SELECT COUNT(*) FROM pg_stat_user_tables WHERE relname = 'tbestoqueproduto' AND "
                         "last_analyze IS NOT NULL")
        : QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = 'tbestoqueproduto' COLLATE NOCASE");
    QVERIFY(sql::select(db, analyzed).scalar().toInt() > 0);
    // The figures move with the next sale.
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbItems (Link, CodBarra, Qtd, Monitorar) VALUES (1, 7, 2, 'S')"))
                .ok());
    QCOMPARE(
        sql::select(db, QStringLiteral("SELECT Vendidos FROM tbEstoqueProduto WHERE Codigo = 7")).scalar().toDouble(),
        5.0);
    // Opened again, nothing is counted twice.
    db.close();
    QVERIFY2(db.reopen(), qPrintable(db.errorText()));
    QCOMPARE(
        sql::select(db, QStringLiteral("SELECT Vendidos FROM tbEstoqueProduto WHERE Codigo = 7")).scalar().toDouble(),
        5.0);
}

void TestDatabaseFile::migratesToWarranties()
{
    // A shop of the version before the warranties: its orders stay, and from then on each order
    // has one warranty at most.
    TestDatabase t;
    Database& db = t.db();
    takeBackOpenSaleOwners(db);
    takeBackWarranties(db);
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Andamento) VALUES (7, 'PV', "
                       "'FINALIZADO')"))
                .ok());
    setVersion(db, 5);
    db.close();
    QVERIFY2(db.reopen(), qPrintable(db.errorText()));
    const sql::Result version = sql::select(db,
        testengine::postgres() ? QStringLiteral("SELECT valor FROM _kelvora WHERE chave = 'schema_version'")
                               : QStringLiteral("PRAGMA user_version"));
    QCOMPARE(version.scalar().toInt(), Database::schemaVersion);
    QCOMPARE(sql::select(db, QStringLiteral("SELECT Codigo FROM TOrdemServico")).scalar().toInt(), 7);
    const QString add = QStringLiteral("INSERT INTO tbGarantiaOS (Ordem, Inicio, FimServico) VALUES (?, ?, ?)");
    QVERIFY(sql::exec(db, add, { 1, sql::date(QDate(2026, 5, 12)), sql::date(QDate(2026, 8, 10)) }).ok());
    QVERIFY(!sql::exec(db, add, { 1, sql::date(QDate(2026, 5, 13)), sql::date(QDate(2026, 8, 11)) }).ok());
}

void TestDatabaseFile::migratesToOpenSaleOwners()
{
    // A shop of the version before sales had owners, with a sale left unfinished: the sale stays as
    // it was, owned by nobody, and from then on a sale has one owner at most.
    TestDatabase t;
    Database& db = t.db();
    takeBackOpenSaleOwners(db);
    QVERIFY(
        sql::exec(db, QStringLiteral("INSERT INTO tbVendas (Chave, CodVenda, Finalizada) VALUES (5, 5, 'N')")).ok());
    setVersion(db, 6);
    db.close();
    QVERIFY2(db.reopen(), qPrintable(db.errorText()));
    const sql::Result version = sql::select(db,
        testengine::postgres() ? QStringLiteral("SELECT valor FROM _kelvora WHERE chave = 'schema_version'")
                               : QStringLiteral("PRAGMA user_version"));
    QCOMPARE(version.scalar().toInt(), Database::schemaVersion);
    QCOMPARE(sql::select(db, QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = 5")).scalar().toString(),
        QStringLiteral("N"));
    QCOMPARE(sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbVendaAberta")).scalar().toInt(), 0);
    const QString own = QStringLiteral("INSERT INTO tbVendaAberta (Venda, Computador) VALUES (?, ?)");
    QVERIFY(sql::exec(db, own, { 5, QStringLiteral("CAIXA-1") }).ok());
    QVERIFY(!sql::exec(db, own, { 5, QStringLiteral("CAIXA-2") }).ok());
    // Opened again, nothing is taken twice.
    db.close();
    QVERIFY2(db.reopen(), qPrintable(db.errorText()));
    QCOMPARE(sql::select(db, QStringLiteral("SELECT Computador FROM tbVendaAberta")).scalar().toString(),
        QStringLiteral("CAIXA-1"));
}

void TestDatabaseFile::missingDatabaseWithoutProvisioning()
{
    TempWorkFolder work;
    Database db;
    if (testengine::postgres()) {
        // An empty server database is not created without the administrator's password.
        ScratchLocation empty(work.file(QStringLiteral("vazia")));
        const QByteArray before = empty.fingerprint();
        QVERIFY(!db.open(empty.location()));
        QVERIFY2(db.errorText().contains(QStringLiteral("Nenhum banco de dados")), qPrintable(db.errorText()));
        QCOMPARE(empty.fingerprint(), before);
        return;
    }
    QVERIFY(!db.open(work.file(QStringLiteral("nada"))));
    QVERIFY(db.errorText().contains(QStringLiteral("não existe")));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("nada"))));
    QDir().mkpath(work.file(QStringLiteral("vazia")));
    QVERIFY(!db.open(work.file(QStringLiteral("vazia"))));
    QVERIFY(db.errorText().contains(QStringLiteral("Nenhum banco de dados")));
}

void TestDatabaseFile::interruptedCreationLeavesNothing()
{
    if (testengine::postgres())
        QSKIP("the server makes a new database in one transaction; no file is left behind to settle");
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

void TestDatabaseFile::locationFromSettings()
{
    TempWorkFolder work;
    QCOMPARE(DatabaseLocation::fromSettings().engine, Engine::SQLite);
    QCOMPARE(DatabaseLocation::fromSettings().folder, settings::aliasPath(QLatin1String(settings::dataAlias)));
    {
        QSettings ini(folders::iniFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("PostgreSQL"));
        ini.setValue(QStringLiteral("Database/Host"), QStringLiteral("servidor-loja"));
        ini.setValue(QStringLiteral("Database/Port"), 5433);
        ini.setValue(QStringLiteral("Database/Name"), QStringLiteral("loja"));
        ini.setValue(QStringLiteral("Database/User"), QStringLiteral("caixa"));
        ini.setValue(QStringLiteral("Database/SslMode"), QStringLiteral("require"));
    }
    const DatabaseLocation l = DatabaseLocation::fromSettings();
    QCOMPARE(l.engine, Engine::PostgreSQL);
    QCOMPARE(QStringList({ l.host, l.name, l.user, l.sslMode }),
        QStringList({ "servidor-loja", "loja", "caixa", "require" }));
    QCOMPARE(l.port, 5433);
}

void TestDatabaseFile::unreachableServerIsNamed()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("Qt's PostgreSQL driver is not installed");
    TempWorkFolder work;
    DatabaseLocation l;
    l.engine = Engine::PostgreSQL;
    l.host = work.file(QStringLiteral("nenhum-servidor")); // a socket folder with no server in it
    l.port = 5432;
    l.name = QStringLiteral("loja");
    Database db;
    const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
    QVERIFY(!db.open(l, &p));
    QVERIFY(!db.isOpen());
    QVERIFY2(
        db.errorText().startsWith(QStringLiteral("Não foi possível conectar ao banco de dados \"loja\" no servidor")),
        qPrintable(db.errorText()));
    QVERIFY2(db.errorText().contains(l.host), qPrintable(db.errorText()));
    QString error;
    QVERIFY(!Database::exists(l, &error));
    QCOMPARE(error.section(u'\n', 0, 0), db.errorText().section(u'\n', 0, 0));

    // The SSL mode reaches the connection string only as one of the client library's own words.
    l.sslMode = QStringLiteral("disable host=outro");
    QVERIFY(!db.open(l, &p));
    QVERIFY2(db.errorText().startsWith(QStringLiteral("SslMode=disable host=outro não é válido")),
        qPrintable(db.errorText()));
}

// The table password handed over at every start is confirmed by this installation's keyed digest
// once the slow hash accepted it; the digest never lets in a password the hash would refuse.
void TestDatabaseFile::tablePasswordConfirmedAgainOnlyAsVerified()
{
    TestDatabase t;
    const QString key = QStringLiteral("TablePasswordKey");
    const QString proof = QStringLiteral("TablePasswordProof");
    auto storedHash = [&] {
        return sql::select(
            t.db(), QStringLiteral("SELECT valor FROM %1 WHERE chave = 'table_password'").arg(t.db().metaTableName()))
            .scalar()
            .toString();
    };
    QVERIFY(t.db().setTablePassword(TestDatabase::tablePassword));
    const QString firstProof = settings::value(proof).toString();
    QVERIFY(!firstProof.isEmpty());
    QVERIFY(!settings::value(key).toString().isEmpty());
    // Neither the password nor anything that tests it quickly is in the database.
    QVERIFY(!firstProof.contains(TestDatabase::tablePassword));
    QCOMPARE(sql::select(t.db(),
                 QStringLiteral("SELECT count(*) FROM %1 WHERE valor = ? OR valor = ?").arg(t.db().metaTableName()),
                 { firstProof, settings::value(key).toString() })
                 .scalar()
                 .toInt(),
        0);

    t.db().close();
    QVERIFY(t.db().reopen());
    QVERIFY(t.db().setTablePassword(TestDatabase::tablePassword));
    QVERIFY(!t.db().setTablePassword(QStringLiteral("errada")));
    QCOMPARE(settings::value(proof).toString(), firstProof);

    // The digest stands for the stored hash: a value that is no hash at all, with the digest made
    // for it, is confirmed without the slow hash; any other password is still refused.
    const QByteArray keyBytes = QByteArray::fromBase64(settings::value(key).toByteArray());
    const QString notAHash = QStringLiteral("nao-e-um-hash");
    QVERIFY(sql::exec(t.db(),
        QStringLiteral("UPDATE %1 SET valor = ? WHERE chave = 'table_password'").arg(t.db().metaTableName()),
        { notAHash })
                .ok());
    settings::setValue(
        proof, QString::fromLatin1(passwords::proof(keyBytes, notAHash, QStringLiteral("x")).toBase64()));
    QVERIFY(t.db().setTablePassword(QStringLiteral("x")));
    QVERIFY(!t.db().setTablePassword(TestDatabase::tablePassword));

    // A new password: the old digest no longer matches, the old password is refused, the new one
    // is verified slowly once and then confirmed by a new digest.
    const QString newHash = passwords::hash(QStringLiteral("nova-senha"));
    QVERIFY(sql::exec(t.db(),
        QStringLiteral("UPDATE %1 SET valor = ? WHERE chave = 'table_password'").arg(t.db().metaTableName()),
        { newHash })
                .ok());
    QCOMPARE(storedHash(), newHash);
    QVERIFY(!t.db().setTablePassword(QStringLiteral("x")));
    QVERIFY(t.db().setTablePassword(QStringLiteral("nova-senha")));
    QVERIFY(settings::value(proof).toString() != firstProof);
    // A digest that was tampered with only costs the slow check.
    settings::setValue(proof, QStringLiteral("AAAA"));
    QVERIFY(t.db().setTablePassword(QStringLiteral("nova-senha")));
    QVERIFY(!t.db().setTablePassword(TestDatabase::tablePassword));
}

QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "tst_database.moc"
