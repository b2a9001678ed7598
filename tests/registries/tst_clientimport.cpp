/*
 * Tests importing clients from an earlier edition's Paradox client table into tbCliente. Each test
 * writes a Paradox file into a work folder with the fixture helper and points the import alias at
 * that folder. It then either reads the file with ParadoxTable, runs clients::importClients
 * directly, or drives the TFormImportarDados screen. init creates a fresh TestDatabase and
 * ScriptedPrompt for every test. cleanup requires every queued prompt answer to have been used
 * before it tears both down. Destination rows are read back in Chave order, so row positions and
 * column indexes are fixed.
 */
#include "ParadoxFixture.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "registries/ClientImport.h"
#include "registries/ClientImportScreen.h"
#include "registries/ParadoxTable.h"
#include "widgets/Screens.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using paradox_fixture::Record;

namespace {

// Two source records. The first fills every field. The second carries only Chave, Codigo, Nome and
// MODELO, so fields it lacks, such as Data, can be checked as null after reading or importing. The
// Chave values 5 and 9 belong to the source and are not expected to survive the import.
QList<Record> sampleClients()
{
    Record a;
    a["Chave"] = 5;
    a["Data"] = QDate(2019, 7, 1);
    a["Codigo"] = 41;
    a["Nome"] = QStringLiteral("JOÃO DA CONCEIÇÃO");
    a["CIC"] = QStringLiteral("123.456.789-09");
    a["RG"] = QStringLiteral("1234567 SDS");
    a["Fone"] = QStringLiteral("(81)3333-4444");
    a["Celular"] = QStringLiteral("(81)99999-0000");
    a["Endereco"] = QStringLiteral("RUA DO SOSSEGO 7");
    a["CEP"] = QStringLiteral("50050-000");
    a["CARRO"] = QStringLiteral("BOA VISTA");
    a["Cidade"] = QStringLiteral("RECIFE");
    a["UF"] = QStringLiteral("PE");
    a["Apelido"] = QStringLiteral("ZÉ");
    a["Email"] = QStringLiteral("joao@exemplo.com.br");
    a["Obs"] = QStringLiteral("não copiar estas observações, que são longas o bastante para ir ao arquivo de memos");
    a["MODELO"] = QStringLiteral("B");
    a["ANO"] = QStringLiteral("2001");
    a["PLACA"] = QStringLiteral("KKK1234");
    Record b;
    b["Chave"] = 9;
    b["Codigo"] = 1;
    b["Nome"] = QStringLiteral("MARIA");
    b["MODELO"] = QStringLiteral("A");
    return { a, b };
}

// The earlier edition's folder with its client table, named as the alias points at it.
QString writeSource(const QString& folder, const QList<Record>& records, int nameWidth = 50)
{
    // mkpath creates the folder on the first call, because the fixture writes into it directly.
    // nameWidth sets the source's Nome width; the rollback test widens it to 80 so that a name too
    // long for the destination can still be stored in the source.
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/tbCliente.DB");
    QString error;
    // A failed write only warns here. The test then fails later, when the returned path does not
    // open.
    if (!paradox_fixture::write(path, paradox_fixture::clientFields(nameWidth), records, &error))
        qWarning("%s", qPrintable(error));
    // Setting the alias is what lets importSourcePath and the screen find this folder without
    // being given a path.
    settings::setAliasPath(QLatin1String(settings::importAlias), folder);
    return path;
}

// This column list fixes the indexes the tests use: 0 Chave, 1 Data, 2 Codigo, 3 Nome, 4 to 14 CIC
// through Email, 15 Obs, 16 MODELO, 17 ANO, 18 PLACA.
QList<QVariantList> destination(Database& db)
{
    return sql::select(db,
        QStringLiteral("SELECT Chave, Data, Codigo, Nome, CIC, RG, Fone, Celular, Endereco, CEP, CARRO, Cidade, UF, "
                       "Apelido, Email, Obs, MODELO, ANO, PLACA FROM tbCliente ORDER BY Chave"))
        .rows;
}

} // namespace

class TestClientImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void readsTheSourceAsWritten();
    void copiesTheListedFieldsOnly();
    void importingTwiceAppendsTwice();
    void refusedRecordRollsEverythingBack();
    void screenImportsWithProgress();
    void screenRefusesBeforeTheBaseIsChosen();

private:
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // The source folder sits inside this test's own work area. Since m_tdb is rebuilt in init,
    // each test writes its source afresh.
    QString sourceFolder() const { return m_tdb->work().file(QStringLiteral("anterior")); }
    Database& db() { return m_tdb->db(); }
};

void TestClientImport::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestClientImport::cleanup()
{
    // An answer still queued means the test scripted a prompt that the code under test never
    // raised.
    QVERIFY(m_prompt->queueEmpty());
    m_prompt.reset();
    m_tdb.reset();
}

void TestClientImport::readsTheSourceAsWritten()
{
    // The rename gives an upper-case name with a lower-case extension, which importSourcePath must
    // still find.
    writeSource(sourceFolder(), sampleClients());
    // The alias folder is searched without regard to the case of the file name.
    QFile::rename(sourceFolder() + QStringLiteral("/tbCliente.DB"), sourceFolder() + QStringLiteral("/TBCLIENTE.db"));
    const QString path = clients::importSourcePath();
    QVERIFY(path.endsWith(QStringLiteral("TBCLIENTE.db")));
    ParadoxTable t;
    QVERIFY2(t.open(path), qPrintable(t.error()));
    QCOMPARE(t.recordCount(), 2);
    // Field lookup ignores case, so "nome" finds Nome, which is the fourth field at index 3.
    QCOMPARE(t.fieldIndex(QStringLiteral("nome")), 3);
    QVariantList values;
    QVERIFY(t.read(0, values));
    QCOMPARE(values.value(t.fieldIndex(QStringLiteral("Data"))).toDate(), QDate(2019, 7, 1));
    QCOMPARE(values.value(t.fieldIndex(QStringLiteral("Codigo"))).toLongLong(), 41);
    QCOMPARE(values.value(t.fieldIndex(QStringLiteral("Nome"))).toString(), QStringLiteral("JOÃO DA CONCEIÇÃO"));
    QVERIFY(t.read(1, values));
    // Record b was written without Data, so reading it yields a null variant rather than a default
    // date.
    QVERIFY(values.value(t.fieldIndex(QStringLiteral("Data"))).isNull());
    // Opening a file that is not there fails, and the error names that file.
    QVERIFY(!t.open(sourceFolder() + QStringLiteral("/nada.DB")));
    QVERIFY(t.error().contains(QStringLiteral("nada.DB")));
}

void TestClientImport::copiesTheListedFieldsOnly()
{
    // A client already here with the same code keeps it, and so does the imported one.
    sql::exec(db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, MODELO) VALUES (41, 'JA EXISTIA', 'A')"));
    ParadoxTable source;
    QVERIFY(source.open(writeSource(sourceFolder(), sampleClients())));
    QList<std::pair<int, int>> steps;
    // The callback receives (done, total) once per record. With two records that is (1, 2) and
    // then (2, 2).
    const clients::ImportResult r = clients::importClients(source, db(), [&](int done, int total) {
        steps.append({ done, total });
    });
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.copied, 2);
    QCOMPARE(steps, (QList<std::pair<int, int>> { { 1, 2 }, { 2, 2 } }));
    const auto rows = destination(db());
    // Three rows: the pre-existing one plus two imported ones. Ordered by Chave, the pre-existing
    // row comes first and João is rows[1].
    QCOMPARE(rows.size(), 3);
    const QVariantList joao = rows[1];
    QVERIFY(joao[0].toInt() > rows[0][0].toInt()); // a new Chave, not the source's 5
    // Data comes back as ISO text, so 1 July 2019 compares as "2019-07-01".
    QCOMPARE(joao.mid(1, 14),
        QVariantList(
            { "2019-07-01", 41, "JOÃO DA CONCEIÇÃO", "123.456.789-09", "1234567 SDS", "(81)3333-4444", "(81)99999-0000",
                "RUA DO SOSSEGO 7", "50050-000", "BOA VISTA", "RECIFE", "PE", "ZÉ", "joao@exemplo.com.br" }));
    // No remarks, no status and none of the unused fields.
    for (int i = 15; i < joao.size(); ++i)
        QVERIFY2(joao[i].isNull(), qPrintable(joao[i].toString()));
    // MARIA's name is copied, her missing Data stays null, and MODELO at index 16 is null even
    // though her source record had "A".
    QCOMPARE(rows[2][3].toString(), QStringLiteral("MARIA"));
    QVERIFY(rows[2][1].isNull());
    QVERIFY(rows[2][16].isNull());
}

void TestClientImport::importingTwiceAppendsTwice()
{
    ParadoxTable source;
    QVERIFY(source.open(writeSource(sourceFolder(), sampleClients())));
    // There is no duplicate check. Two imports of the same two records give four rows, two of them
    // with Codigo 41.
    QVERIFY(clients::importClients(source, db()).ok());
    QVERIFY(clients::importClients(source, db()).ok());
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT COUNT(*) FROM tbCliente WHERE Codigo = 41")).scalar().toInt(), 2);
    QCOMPARE(destination(db()).size(), 4);
}

void TestClientImport::refusedRecordRollsEverythingBack()
{
    // This row must survive the failed import untouched.
    sql::exec(db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANTES')"));
    QList<Record> records = sampleClients();
    // The third source record has a name longer than the destination's 50 characters. A copy of
    // MARIA follows it, so a valid record comes after the failure.
    Record tooLong;
    tooLong["Codigo"] = 77;
    tooLong["Nome"] = QStringLiteral("NOME COMPRIDO DEMAIS PARA O CAMPO DE CINQUENTA LETRAS DA TABELA");
    records.append(tooLong);
    records.append(sampleClients().last());
    ParadoxTable source;
    // A width of 80 lets the source hold the long name.
    QVERIFY(source.open(writeSource(sourceFolder(), records, 80)));
    const clients::ImportResult r = clients::importClients(source, db());
    QVERIFY(!r.ok());
    // The error numbers records from 1 (this is the third) and quotes the record's code and the
    // start of its name.
    QVERIFY2(r.error.contains(QStringLiteral("registro 3 da base de origem (código 77, NOME COMPRIDO")),
        qPrintable(r.error));
    QVERIFY(r.error.contains(QStringLiteral("Nenhum cliente foi importado")));
    const auto rows = destination(db());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][3].toString(), QStringLiteral("ANTES"));
    // A depth of 0 shows the rollback closed the transaction instead of leaving it open.
    QCOMPARE(db().transactionDepth(), 0);
}

void TestClientImport::screenImportsWithProgress()
{
    // 300 records, so the progress bar's maximum and final value can be checked against the record
    // count.
    QList<Record> many;
    for (int i = 1; i <= 300; ++i) {
        Record r;
        r["Codigo"] = i;
        r["Nome"] = QStringLiteral("CLIENTE %1").arg(i);
        many.append(r);
    }
    writeSource(sourceFolder(), many);
    TFormImportarDados form(db());
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Importaçõa de Dados - Orvel Veridorar"));
    QVERIFY(!form.option(1)->isEnabled());
    // On the round mark: a radio button answers clicks on its mark and its caption only.
    QTest::mouseClick(form.option(0), Qt::LeftButton, {}, QPoint(8, form.option(0)->height() / 2));
    // Clicking option 0 opens the source. If it fails, the prompt's last message explains why.
    QVERIFY2(form.sourceOpen(), qPrintable(m_prompt->lastMessage()));
    // Earlier messages are dropped, so only the import's own message is compared.
    m_prompt->clear();
    QTest::mouseClick(form.importButton(), Qt::LeftButton);
    QCOMPARE(m_prompt->messages(), QStringList({ QStringLiteral("Todos Registro copiado com sucesso") }));
    // The bar's maximum is the source record count, and it ends full.
    QCOMPARE(form.progress()->maximum(), 300);
    QCOMPARE(form.progress()->value(), 300);
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT COUNT(*) FROM tbCliente")).scalar().toInt(), 300);
}

void TestClientImport::screenRefusesBeforeTheBaseIsChosen()
{
    writeSource(sourceFolder(), sampleClients());
    int opened = 0;
    // The interceptor takes the place of running the dialog. It counts the dialog, clicks import
    // before any base is chosen, and returns Rejected as the dialog's result.
    screens::ScopedInterceptor intercept([&](QDialog* d) {
        ++opened;
        auto* form = qobject_cast<TFormImportarDados*>(d);
        QTest::mouseClick(form->importButton(), Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    TFormImportarDados::open(db());
    QCOMPARE(opened, 1);
    // Exactly one message is shown, saying the base is not open, and nothing is written.
    QCOMPARE(m_prompt->messages().size(), 1);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("não está aberta")));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT COUNT(*) FROM tbCliente")).scalar().toInt(), 0);

    // No alias: choosing the base says so.
    settings::setAliasPath(QLatin1String(settings::importAlias), QString());
    TFormImportarDados form(db());
    // With an empty alias path, openSource returns false and reports it through the prompt.
    QVERIFY(!form.openSource());
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("Kelvora")));
}

QTEST_MAIN(TestClientImport)
#include "tst_clientimport.moc"
