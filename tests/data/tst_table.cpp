/*
 * Tests the Table cursor class against a fresh TestDatabase. Rows are seeded with sql::exec and
 * stored results are checked with sql::select, both independently of Table, while Table's own
 * navigation, ordering, filtering, editing and saving are exercised. A ScriptedPrompt is created
 * alongside the database so that messages a Table reports can be read back through lastMessage and
 * messages. init builds both objects before every test function and cleanup drops them after, so
 * no test sees another's rows or messages. The walk helper turns a full pass over a view into a
 * list for comparison.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"

#include <QSignalSpy>
#include <QTest>
#include <thread>

// Each private slot is run by QtTest in turn; the _data slots supply rows, and their partner slot
// runs once per row with init and cleanup around it.
class TestTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void init();
    void cleanup();

    void namedOrderIsCaseInsensitive();
    void bofEofWalk();
    void findNearestAndKey();
    void locate_data();
    void locate();
    void dateRangeIsInclusive();
    void masterRestrictionAndNewDetail();
    void autoPostWhenMoving();
    void unmodifiedInsertIsDroppedWhenMoving();
    void cancelInsertReturnsToRecord();
    void refusedValues_data();
    void refusedValues();
    void deletedKeyIsNeverGivenAgain();
    void openBills();
    void untouchedFieldsSurviveEdits();
    void namesIgnoreCase();
    void refreshKeepsPositionAndSeesOthers();
    void editedKeyMovesInOrder();
    void newRecordsTakeTheirPlace();
    void usersNeedTheTablePassword();
    void transactionRollsBack();
    void queries();
    void numberingNeverCollides();
    void concurrentEditIsRefused_data();
    void concurrentEditIsRefused();
    void emptyValuesInTheOrder_data();
    void emptyValuesInTheOrder();
    void largeViewIsReadAWindowAtATime();

private:
    // Inserts one tbCliente row by SQL so the test starts from known data; a default QDate is
    // passed as the Data parameter, which the tests treat as an empty date.
    void addClient(int codigo, const QString& nome, const QDate& data = {});
    // Owned per test function: created in init, destroyed in cleanup.
    std::unique_ptr<TestDatabase> m_tdb;
    // Collects the messages a Table reports, so tests can assert on their text instead of a dialog
    // appearing.
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

// Runs before every test function, including every data row, so each one starts with an untouched
// database and an empty message log.
void TestTable::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestTable::cleanup()
{
    // Releases the prompt first and the database last, the reverse of the order init created them
    // in.
    m_prompt.reset();
    m_tdb.reset();
}

// QVERIFY2 only returns from this helper on failure; the calling test continues, but QtTest still
// marks it failed with the SQL error text.
void TestTable::addClient(int codigo, const QString& nome, const QDate& data)
{
    auto r = sql::exec(m_tdb->db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Data) VALUES (?, ?, ?)"),
        { codigo, nome, data });
    QVERIFY2(r.ok(), qPrintable(r.error));
}

// Moves the cursor to the first record and collects one field per record until eof. It leaves the
// cursor on the last record, which later assertions in some tests depend on.
static QStringList walk(Table& t, const QString& field)
{
    QStringList out;
    // The loop ends once next sets eof; in these tests next on the last record sets eof without
    // moving, so the last record is read exactly once.
    for (t.first(); !t.eof(); t.next())
        out << t.text(field);
    return out;
}

// Seeded in code order 3, 1, 2 with mixed case, so that sorting by name and sorting by code give
// different sequences.
void TestTable::namedOrderIsCaseInsensitive()
{
    addClient(3, QStringLiteral("carlos"));
    addClient(1, QStringLiteral("BRUNO"));
    addClient(2, QStringLiteral("Ana"));
    Table t(QStringLiteral("tbCliente.DB"));
    // The index name is given in a different case from byNome used elsewhere, so index lookup is
    // expected to ignore case as well.
    QVERIFY(t.setIndexName(QStringLiteral("BYNOME")));
    QVERIFY(t.open());
    QCOMPARE(walk(t, QStringLiteral("Nome")), QStringList({ "Ana", "BRUNO", "carlos" }));
    // Switching the index on an open table reorders the view in place, here by code 1, 2, 3.
    QVERIFY(t.setIndexName(QStringLiteral("byCodigo")));
    QCOMPARE(walk(t, QStringLiteral("Nome")), QStringList({ "BRUNO", "Ana", "carlos" }));
    // An unknown index is refused and reported through the prompt with the name in the message.
    QVERIFY(!t.setIndexName(QStringLiteral("byNada")));
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("byNada")));
}

void TestTable::bofEofWalk()
{
    // Opened while the table is empty, so bof and eof hold together and recNo is -1.
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    QVERIFY(t.isEmpty() && t.bof() && t.eof());
    QCOMPARE(t.recNo(), -1);
    QVERIFY(!t.next());

    addClient(1, QStringLiteral("A"));
    addClient(2, QStringLiteral("B"));
    // The rows added by SQL after open only appear once refresh re-reads the view.
    QVERIFY(t.refresh());
    QVERIFY(t.first());
    QVERIFY(t.bof() && !t.eof());
    QVERIFY(t.next());
    QVERIFY(!t.bof() && !t.eof());
    // With two records, the second next fails but still sets eof while the cursor stays on record
    // B.
    QVERIFY(!t.next()); // past the end: stays on the last record with eof
    QVERIFY(t.eof());
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("B"));
    // last also sets eof, which is why the backward walk only checks that prior succeeds once and
    // fails at the first record.
    QVERIFY(t.last());
    QVERIFY(t.eof());
    QVERIFY(t.prior());
    QVERIFY(!t.prior());
    QVERIFY(t.bof());
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("A"));
}

void TestTable::findNearestAndKey()
{
    // Four clients whose names sort in code order, so byNome and byCodigo give the same sequence.
    for (auto [c, n] : { std::pair { 10, "ANTONIO" }, { 20, "CARLA" }, { 30, "CARLOS" }, { 40, "MARIA" } })
        addClient(c, QString::fromUtf8(n));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    QVERIFY(t.open());
    // findNearest lands on the first key not below the value, compared without case: "carlo" is
    // past "CARLA" and before "CARLOS".
    t.findNearest({ QStringLiteral("carlo") });
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CARLOS"));
    t.findNearest({ QStringLiteral("B") });
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CARLA"));
    // A value past every key leaves the cursor on the last record with eof set.
    t.findNearest({ QStringLiteral("ZEZINHO") });
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("MARIA"));
    QVERIFY(t.eof());

    t.setIndexName(QStringLiteral("byCodigo"));
    QVERIFY(t.findKey({ 30 }));
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CARLOS"));
    // A failed findKey leaves the cursor where it was, still on CARLOS.
    QVERIFY(!t.findKey({ 31 }));
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CARLOS"));
    // Under byCodigo the nearest key at or above 31 is 40, MARIA.
    t.findNearest({ 31 });
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("MARIA"));
}

// Each row gives a search value, the two locate options and the name expected under the cursor
// afterwards.
void TestTable::locate_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("found"); // empty: not found, the cursor stays on the first record
    QTest::newRow("exact") << "JOSE SILVA" << false << false << "JOSE SILVA";
    QTest::newRow("exact needs the whole value") << "JOSE" << false << false << "";
    QTest::newRow("exact respects case") << "jose silva" << false << false << "";
    QTest::newRow("exact without case") << "jose silva" << true << false << "JOSE SILVA";
    QTest::newRow("prefix") << "JOSE S" << false << true << "JOSE SILVA";
    QTest::newRow("prefix without case") << "jose s" << true << true << "JOSE SILVA";
    QTest::newRow("prefix respects case") << "jose s" << false << true << "";
    // JOSE ALVES and JOSE SILVA both start with "JOSE"; ALVES is expected because it comes first
    // in byNome order.
    QTest::newRow("prefix picks first in order") << "JOSE" << false << true << "JOSE ALVES";
    QTest::newRow("accents") << "JOÃO" << false << true << "JOÃO PEDRO";
    // The percent sign is matched literally, so no name beginning with "JO%" exists and the search
    // fails.
    QTest::newRow("wildcards are text") << "JO%" << false << true << "";
}

void TestTable::locate()
{
    QFETCH(QString, value);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, partial);
    QFETCH(QString, found);
    addClient(1, QStringLiteral("AMANDA"));
    addClient(2, QStringLiteral("JOSE SILVA"));
    addClient(3, QStringLiteral("JOSE ALVES"));
    addClient(4, QStringLiteral("JOÃO PEDRO"));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    QVERIFY(t.open());
    // The two booleans are passed in brace order as case-insensitive first, then partial.
    const bool ok = t.locate(QStringLiteral("Nome"), value, { caseInsensitive, partial });
    QCOMPARE(ok, !found.isEmpty());
    // After a failed locate the cursor is expected on AMANDA, the first record byNome, where open
    // left it.
    QCOMPARE(t.text(QStringLiteral("Nome")), found.isEmpty() ? QStringLiteral("AMANDA") : found);
}

void TestTable::dateRangeIsInclusive()
{
    // The dates straddle February of a leap year, and client E has no date at all.
    addClient(1, QStringLiteral("A"), QDate(2024, 1, 31));
    addClient(2, QStringLiteral("B"), QDate(2024, 2, 1));
    addClient(3, QStringLiteral("C"), QDate(2024, 2, 29));
    addClient(4, QStringLiteral("D"), QDate(2024, 3, 1));
    addClient(5, QStringLiteral("E"));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byData"));
    QVERIFY(t.open());
    QCOMPARE(t.recordCount(), 5);
    // With no range set, the first record byData is E because an empty date sorts before every
    // real date.
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("E")); // an empty date sorts first
    // Both bounds are inclusive: 1 February and 29 February both match, which brings in B and C
    // and leaves out A and D.
    t.setRange(QDate(2024, 2, 1), QDate(2024, 2, 29));
    QCOMPARE(walk(t, QStringLiteral("Nome")), QStringList({ "B", "C" }));
    // A null upper bound leaves the range open above, which adds D; E still stays out.
    t.setRange(QDate(2024, 2, 1), QVariant());
    QCOMPARE(walk(t, QStringLiteral("Nome")), QStringList({ "B", "C", "D" }));
    // cancelRange brings back all five records, including the one with an empty date.
    t.cancelRange();
    QCOMPARE(t.recordCount(), 5);
}

void TestTable::masterRestrictionAndNewDetail()
{
    // Links 7, 8, 7 give two detail rows for master 7 and one for master 8.
    for (int link : { 7, 8, 7 })
        QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("INSERT INTO tbItems (Link, Qtd) VALUES (?, 1)"), { link }).ok());
    Table items(QStringLiteral("tbItems.DB"));
    items.setIndexName(QStringLiteral("ByLink"));
    // The restriction is set before open, so the first read already shows only the rows with Link
    // 7.
    items.setMasterRestriction(QStringLiteral("Link"), 7);
    QVERIFY(items.open());
    QCOMPARE(items.recordCount(), 2);
    // The new detail gets Link 7 from the restriction without the test setting it.
    QVERIFY(items.insert());
    QVERIFY(items.setValue(QStringLiteral("Qtd"), 3));
    QVERIFY(items.post());
    QCOMPARE(items.recordCount(), 3);
    QCOMPARE(items.value(QStringLiteral("Link")).toInt(), 7);
    items.setMasterRestriction(QStringLiteral("Link"), 8);
    QCOMPARE(items.recordCount(), 1);
    // A null master value shows no rows at all, rather than every row.
    items.setMasterRestriction(QStringLiteral("Link"), QVariant()); // no parent: no details
    QCOMPARE(items.recordCount(), 0);
}

void TestTable::autoPostWhenMoving()
{
    addClient(1, QStringLiteral("A"));
    addClient(2, QStringLiteral("B"));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byCodigo"));
    QVERIFY(t.open());
    // The spy is attached after open, so only the changes caused by typing and moving are counted.
    QSignalSpy states(&t, &Table::stateChanged);
    // setValue on a browsing record puts the table into Edit; this is the first of the two signals
    // counted below.
    QVERIFY(t.setValue(QStringLiteral("Cidade"), QStringLiteral("RECIFE"))); // typing starts an edit
    QCOMPARE(t.state(), Table::State::Edit);
    // Moving away from a modified record saves it first and returns to Browse, which is the second
    // signal.
    QVERIFY(t.next());
    QCOMPARE(t.state(), Table::State::Browse);
    QCOMPARE(states.count(), 2);
    // The city is read back by SQL to prove the row was written, not just held in the Table.
    const auto r = sql::select(m_tdb->db(), QStringLiteral("SELECT Cidade FROM tbCliente WHERE Codigo = 1"));
    QCOMPARE(r.scalar().toString(), QStringLiteral("RECIFE"));
}

void TestTable::unmodifiedInsertIsDroppedWhenMoving()
{
    addClient(1, QStringLiteral("A"));
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    // An insert with no value set is dropped when the cursor moves, so neither the view nor the
    // stored table grows.
    QVERIFY(t.insert());
    QVERIFY(t.first());
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT COUNT(*) FROM tbCliente")).scalar().toInt(), 1);
}

void TestTable::cancelInsertReturnsToRecord()
{
    addClient(1, QStringLiteral("A"));
    addClient(2, QStringLiteral("B"));
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    // The cursor is on B before insert, and cancel is expected to return to that record.
    t.last();
    QVERIFY(t.insert());
    QVERIFY(t.setValue(QStringLiteral("Nome"), QStringLiteral("NOVO")));
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("NOVO"));
    // Cancelling discards the typed NOVO value without writing a row, so the count stays at 2.
    t.cancel();
    QCOMPARE(t.state(), Table::State::Browse);
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("B"));
    QCOMPARE(t.recordCount(), 2);
}

// Each row names a field, a value that field must refuse, and a fragment of the message the prompt
// is expected to show.
void TestTable::refusedValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("too long") << "UF" << QVariant(QStringLiteral("PER")) << "no máximo 2 caracteres";
    // Nome takes at most 50 characters, so 51 characters are refused.
    QTest::newRow("name too long") << "Nome" << QVariant(QString(51, u'X')) << "no máximo 50 caracteres";
    QTest::newRow("not a number") << "Codigo" << QVariant(QStringLiteral("12a")) << "apenas números";
    QTest::newRow("not whole") << "Codigo" << QVariant(1.5) << "inteiros";
    // 31 February does not exist, so the value is refused as a date.
    QTest::newRow("not a date") << "Data" << QVariant(QStringLiteral("31/02/2024")) << "não é uma data válida";
}

void TestTable::refusedValues()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    addClient(1, QStringLiteral("ANA"), QDate(2024, 1, 1));
    // UF is filled by SQL so the refused three-letter value has a stored value to be compared
    // against.
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("UPDATE tbCliente SET UF = 'PE'")).ok());
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    // The value is captured before the attempt so the test can show that a refusal leaves the
    // field unchanged.
    const QVariant before = t.value(field);
    QVERIFY(!t.setValue(field, value));
    QVERIFY2(m_prompt->lastMessage().contains(message), qPrintable(m_prompt->lastMessage()));
    QCOMPARE(t.value(field), before);
    // post still succeeds after a refusal; the stored row below proves that nothing changed,
    // including Data read back as ISO text.
    QVERIFY(t.post());
    const auto r = sql::select(m_tdb->db(), QStringLiteral("SELECT Nome, UF, Codigo, Data FROM tbCliente"));
    QCOMPARE(r.rows.first(), QVariantList({ "ANA", "PE", 1, "2024-01-01" }));
}

// tbItems starts empty, and each post gives Chave the next number, so the three records get 1, 2
// and 3.
void TestTable::deletedKeyIsNeverGivenAgain()
{
    Table t(QStringLiteral("tbItems"));
    QVERIFY(t.open());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(t.insert());
        QVERIFY(t.setValue(QStringLiteral("Qtd"), i + 1));
        QVERIFY(t.post());
    }
    QCOMPARE(t.value(QStringLiteral("Chave")).toInt(), 3);
    // Removing the record with key 3 must not free that number for reuse.
    QVERIFY(t.remove());
    QCOMPARE(t.recordCount(), 2);
    QVERIFY(t.insert());
    QVERIFY(t.setValue(QStringLiteral("Qtd"), 9));
    QVERIFY(t.post());
    // The next insert gets 4, not 3.
    QCOMPARE(t.value(QStringLiteral("Chave")).toInt(), 4);
    // The table refuses to set Chave to 2 by hand.
    QVERIFY(!t.setValue(QStringLiteral("Chave"), 2));
}

void TestTable::openBills()
{
    // Codes 1 to 4 get no payment, 31 December 1989, 1 January 1990 and a 2024 date; only 1 and 2
    // count as open.
    const QList<QVariant> payments = { QVariant(), QDate(1989, 12, 31), QDate(1990, 1, 1), QDate(2024, 5, 10) };
    int n = 0;
    for (const QVariant& p : payments)
        QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("INSERT INTO tbreceber (Codigo, DataPagamento) VALUES (?, ?)"), { ++n, p })
                    .ok());
    Table t(QStringLiteral("tbreceber.DB"));
    t.setIndexName(QStringLiteral("byCodigo"));
    // Filter::openBill is set before open, so the first read already holds only bills 1 and 2.
    t.setFilter(Filter::openBill());
    QVERIFY(t.open());
    QCOMPARE(walk(t, QStringLiteral("Codigo")), QStringList({ "1", "2" }));
    // The same rule as a bound statement, as the alert and the cash flow count open bills.
    const auto r = sql::select(m_tdb->db(),
        QStringLiteral("SELECT COUNT(*) FROM tbreceber WHERE DataPagamento IS NULL OR DataPagamento < :d"),
        QVariantMap { { "d", QDate(1990, 1, 1) } });
    QCOMPARE(r.scalar().toInt(), 2);
    // Paying a bill takes it out of the view on the next read.
    t.first();
    // Bill 1 gets a payment date, so after post it no longer matches the filter and leaves the
    // view.
    QVERIFY(t.setValue(QStringLiteral("DataPagamento"), QDate(2024, 6, 1)));
    QVERIFY(t.post());
    QCOMPARE(t.recordCount(), 1);
    // The cursor moves to bill 2, the only record left.
    QCOMPARE(t.text(QStringLiteral("Codigo")), QStringLiteral("2"));
}

void TestTable::untouchedFieldsSurviveEdits()
{
    // Extra columns and a 500-character Msg are set by SQL; the Table edit below only changes
    // Nome.
    QVERIFY(sql::exec(m_tdb->db(),
        QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, ANO, PLACA, FABRICANTE, Msg) VALUES (1, 'A', '1999', 'ABC1234', 'X', ?)"),
        { QString(500, u'm') })
                .ok());
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    QVERIFY(t.setValue(QStringLiteral("Nome"), QStringLiteral("B")));
    QVERIFY(t.post());
    const auto r = sql::select(m_tdb->db(), QStringLiteral("SELECT Nome, ANO, PLACA, FABRICANTE, length(Msg) FROM tbCliente"));
    // Every column the edit did not touch keeps its value, including Msg's full length of 500.
    QCOMPARE(r.rows.first(), QVariantList({ "B", "1999", "ABC1234", "X", 500 }));
}

void TestTable::namesIgnoreCase()
{
    // Two spellings of the same table name differ only in case.
    Table a(QStringLiteral("tbProdutos.db"));
    Table b(QStringLiteral("TBPRODUTOS.DB"));
    // Both Tables must share the same definition object, not just two equal copies.
    QCOMPARE(&a.def(), &b.def());
    QVERIFY(a.open());
    QVERIFY(a.insert());
    // Field names are matched without case, and a 13-digit code set as a double is expected to
    // read back as the same double.
    QVERIFY(a.setValue(QStringLiteral("codigo"), 7891234567895.0));
    QVERIFY(a.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("CABO")));
    QVERIFY(a.post());
    QCOMPARE(a.value(QStringLiteral("Descricao")).toString(), QStringLiteral("CABO"));
    QCOMPARE(a.value(QStringLiteral("Codigo")).toDouble(), 7891234567895.0);
}

void TestTable::refreshKeepsPositionAndSeesOthers()
{
    addClient(1, QStringLiteral("A"));
    addClient(3, QStringLiteral("C"));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byCodigo"));
    QVERIFY(t.open());
    // The cursor is on C, at recNo 1 of two records.
    t.last();
    // Code 2 is added by SQL while the Table is open, between the two existing records byCodigo.
    addClient(2, QStringLiteral("B"));
    QVERIFY(t.refresh());
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("C"));
    // After refresh the cursor is still on C, but its position moved from 1 to 2 because B now
    // comes before it.
    QCOMPARE(t.recNo(), 2);
    QCOMPARE(t.recordCount(), 3);
    // The current record removed elsewhere: the cursor lands on its neighbour.
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("DELETE FROM tbCliente WHERE Codigo = 3")).ok());
    QVERIFY(t.refresh());
    // refresh moves the cursor to the neighbour B instead of failing.
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("B"));
}

void TestTable::editedKeyMovesInOrder()
{
    addClient(1, QStringLiteral("ANA"));
    addClient(2, QStringLiteral("BIA"));
    addClient(3, QStringLiteral("CAIO"));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    QVERIFY(t.open());
    // Renaming ANA, which sits at recNo 0, to ZECA moves it to the end byNome.
    QVERIFY(t.setValue(QStringLiteral("Nome"), QStringLiteral("ZECA")));
    QVERIFY(t.post());
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("ZECA"));
    // After post the cursor follows the record to its new position, recNo 2.
    QCOMPARE(t.recNo(), 2);
    QCOMPARE(walk(t, QStringLiteral("Nome")), QStringList({ "BIA", "CAIO", "ZECA" }));
}

void TestTable::newRecordsTakeTheirPlace()
{
    addClient(1, QStringLiteral("ANA"));
    addClient(2, QStringLiteral("CAIO"));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    QVERIFY(t.open());
    // Each call inserts, sets Codigo 9 and a name, and posts, so all new records share code 9 and
    // only the name decides their place.
    auto add = [&](const QVariant& name) {
        QVERIFY(t.insert());
        QVERIFY(t.setValue(QStringLiteral("Codigo"), 9));
        QVERIFY(t.setValue(QStringLiteral("Nome"), name));
        QVERIFY(t.post());
    };
    // Among ANA and CAIO, "zeca" goes last because the order ignores case, so it lands at recNo 2.
    add(QStringLiteral("zeca")); // after every other name
    QCOMPARE(t.recNo(), 2);
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("zeca"));
    // BIA lands between ANA and CAIO at recNo 1.
    add(QStringLiteral("BIA")); // between two others
    QCOMPARE(t.recNo(), 1);
    // A null name sorts before every other, so the record lands at recNo 0.
    add(QVariant()); // an empty name sorts first
    QCOMPARE(t.recNo(), 0);
    QCOMPARE(t.recordCount(), 5);
    // The empty name reads back as an empty string in walk.
    QCOMPARE(walk(t, QStringLiteral("Nome")), QStringList({ "", "ANA", "BIA", "CAIO", "zeca" }));

    // A new record the view does not show leaves the cursor where it was.
    t.setFilter(Filter::beginsWith(QStringLiteral("Nome"), QStringLiteral("C")));
    QCOMPARE(t.recordCount(), 1);
    // XUXA is saved but falls outside the filter, so the count stays at 1 and the cursor remains
    // on CAIO.
    add(QStringLiteral("XUXA"));
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CAIO"));
    // CELSO matches the filter, so it joins the view and the cursor moves onto it.
    add(QStringLiteral("CELSO"));
    QCOMPARE(t.recordCount(), 2);
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CELSO"));
    t.clearFilter();
    // Without the filter, all seven rows show: the two seeded and the five added.
    QCOMPARE(t.recordCount(), 7);
}

void TestTable::usersNeedTheTablePassword()
{
    // USUARIOS.DB is locked until the table password is given.
    Table users(QStringLiteral("USUARIOS.DB"));
    // The failed open is reported through the prompt with the table's name.
    QVERIFY(!users.open());
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("USUARIOS.DB")));
    // The lock also holds for plain SQL through the same connection.
    QVERIFY(!sql::select(m_tdb->db(), QStringLiteral("SELECT LOGIN FROM USUARIOS")).ok());
    // A wrong password is refused and leaves the table locked.
    QVERIFY(!m_tdb->db().setTablePassword(QStringLiteral("errada")));
    QVERIFY(!users.open());
    m_tdb->unlockUsers();
    // After unlockUsers the same Table object opens on a retry, and its first record's LOGIN is
    // checked.
    QVERIFY(users.open());
    QCOMPARE(users.text(QStringLiteral("LOGIN")), QStringLiteral("QZW"));
}

void TestTable::transactionRollsBack()
{
    {
        // The outer transaction is never committed, so leaving the block rolls back both inserts.
        Transaction tx(m_tdb->db());
        QVERIFY(tx.ok());
        addClient(1, QStringLiteral("A"));
        {
            Transaction inner(m_tdb->db());
            addClient(2, QStringLiteral("B"));
            // A commit on the inner transaction does not survive the outer rollback: the count
            // below is 0.
            QVERIFY(inner.commit());
        }
        // no commit: everything goes
    }
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT COUNT(*) FROM tbCliente")).scalar().toInt(), 0);
    {
        Transaction tx(m_tdb->db());
        addClient(1, QStringLiteral("A"));
        {
            // This inner transaction is not committed, so only B is undone while the outer
            // transaction keeps A.
            Transaction inner(m_tdb->db());
            addClient(2, QStringLiteral("B"));
        } // inner rolled back alone
        // The outer commit writes A alone, as the query below shows.
        QVERIFY(tx.commit());
    }
    QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT Nome FROM tbCliente")).rows, QList<QVariantList>({ { "A" } }));
}

void TestTable::queries()
{
    Database& db = m_tdb->db();
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbVendas (Chave, DtVenda, VenOs, Finalizada) VALUES (1, ?, 'PV', 'S')"),
                  { QDate(2024, 3, 1) })
                .ok());
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbVendas (Chave, DtVenda, VenOs, Finalizada) VALUES (2, ?, 'PV', 'S')"),
                  { QDate(2024, 3, 31) })
                .ok());
    // Each row is Link, CodBarra, Qtd, ValorUni. Sales 1 and 2 both fall in March 2024 and are
    // both of type PV.
    const QList<QVariantList> items = { { 1, 100, 2.0, 1.5 }, { 1, 200, 1.0, 10.0 }, { 2, 100, 3.0, 1.5 } };
    for (const auto& i : items)
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbItems (Link, CodBarra, Qtd, ValorUni) VALUES (?, ?, ?, ?)"), i).ok());

    // Named parameters are bound from the map; BETWEEN includes both days, so a sale on 31 March
    // counts.
    const auto sums = sql::select(db,
        QStringLiteral("SELECT i.CodBarra, SUM(i.Qtd) AS Qtd, SUM(i.Qtd*i.ValorUni) AS Total FROM tbItems i, tbVendas v "
                       "WHERE i.Link = v.Chave AND v.VenOs = 'PV' AND v.DtVenda BETWEEN :de AND :ate "
                       "GROUP BY i.CodBarra ORDER BY Qtd DESC"),
        QVariantMap { { "de", QDate(2024, 3, 1) }, { "ate", QDate(2024, 3, 31) } });
    QVERIFY2(sums.ok(), qPrintable(sums.error));
    // Code 100 sums quantity 2 + 3 = 5 and total 2 × 1.5 + 3 × 1.5 = 7.5; code 200 sums 1 and 10.
    // Ordered by quantity, code 100 comes first.
    QCOMPARE(sums.size(), 2);
    // Column names are looked up without case: "codbarra" finds CodBarra.
    QCOMPARE(sums.value(0, QStringLiteral("codbarra")).toInt(), 100);
    QCOMPARE(sums.value(0, QStringLiteral("Total")).toDouble(), 7.5);

    // Sale 1 has an item with code 200 and sale 2 does not, so only sale 2 is left.
    const auto lonely = sql::select(db,
        QStringLiteral("SELECT Chave FROM tbVendas v WHERE NOT EXISTS (SELECT 1 FROM tbItems i WHERE i.Link = v.Chave AND i.CodBarra = ?)"),
        { 200 });
    QCOMPARE(lonely.rows, QList<QVariantList>({ { 2 } }));

    // No item has code 999, so the query succeeds but the SUM has no rows to add.
    const auto none = sql::select(db, QStringLiteral("SELECT SUM(Qtd) FROM tbItems WHERE CodBarra = ?"), { 999 });
    QVERIFY(none.ok());
    QVERIFY(none.scalar().isNull()); // a sum over no rows: the caller counts it as 0

    // A typed value is data, never SQL.
    const QString hostile = QStringLiteral("x' OR '1'='1");
    // The quote characters are bound as part of the value, so the WHERE compares VenOs to the
    // whole string and matches no row.
    QCOMPARE(sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE VenOs = ?"), { hostile }).scalar().toInt(), 0);

    // A column that does not exist makes the select fail, reported through ok() instead of a
    // crash.
    const auto bad = sql::select(db, QStringLiteral("SELECT nada FROM tbVendas"));
    QVERIFY(!bad.ok());
}

void TestTable::numberingNeverCollides()
{
    // Two computers begin a new client at the same moment and are shown the same number; the one
    // that saves second gets the next free number instead of a duplicate.
    auto other = m_tdb->openAnother();
    Table mine(m_tdb->db(), QStringLiteral("tbCliente"));
    Table theirs(*other, QStringLiteral("tbCliente"));
    for (Table* t : { &mine, &theirs }) {
        // Codigo is marked as the numbered field, so a collision at post is expected to take the
        // next free number rather than fail.
        t->setNumberedField(QStringLiteral("Codigo"));
        QVERIFY(t->open());
        QVERIFY(t->insert());
        // Both records propose 1 before either is saved.
        QVERIFY(t->setValue(QStringLiteral("Codigo"), 1));
    }
    QVERIFY(mine.setValue(QStringLiteral("Nome"), QStringLiteral("ANA")));
    QVERIFY(theirs.setValue(QStringLiteral("Nome"), QStringLiteral("BIA")));
    QVERIFY(mine.post());
    // mine saves first and keeps 1; theirs collides on save and is given 2.
    QVERIFY(theirs.post());
    QCOMPARE(mine.value(QStringLiteral("Codigo")).toInt(), 1);
    QCOMPARE(theirs.value(QStringLiteral("Codigo")).toInt(), 2);
    // The second connection is closed before the threads start.
    other.reset();

    // Many rounds on two connections working at once, each proposing the highest number + 1 read
    // before its save, as the screens do when a record begins.
    constexpr int rounds = 40;
    // Each thread opens its own Database from this location rather than using the test's
    // connection.
    const DatabaseLocation where = m_tdb->location();
    // Each round reads MAX(Codigo) and proposes one more, then posts. The other thread may save
    // the same number in between, so collisions are expected and must be resolved by the numbered
    // field.
    auto worker = [where](const QString& who, QStringList* errors) {
        Database db;
        if (!db.open(where)) {
            errors->append(db.errorText());
            return;
        }
        Table t(db, QStringLiteral("tbCliente"));
        // Errors are not reported to the prompt; the thread collects them from errorText into its
        // own list instead.
        t.setReportErrors(false);
        t.setNumberedField(QStringLiteral("Codigo"));
        if (!t.open()) {
            errors->append(t.errorText());
            return;
        }
        for (int i = 0; i < rounds; ++i) {
            const QVariant highest = sql::select(db, QStringLiteral("SELECT MAX(Codigo) FROM tbCliente")).scalar();
            if (!t.insert() || !t.setValue(QStringLiteral("Codigo"), highest.toInt() + 1)
                || !t.setValue(QStringLiteral("Nome"), who + QString::number(i)) || !t.post())
                errors->append(t.errorText());
        }
    };
    QStringList errorsA, errorsB;
    // Each thread gets its own error list, so the two never write to the same object.
    std::thread a(worker, QStringLiteral("A"), &errorsA);
    std::thread b(worker, QStringLiteral("B"), &errorsB);
    a.join();
    b.join();
    // After the threads finish, the test's own connection is made current again before it is
    // queried.
    m_tdb->db().makeCurrent();
    QCOMPARE(errorsA, QStringList());
    QCOMPARE(errorsB, QStringList());
    const auto r = sql::select(m_tdb->db(), QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT Codigo), MAX(Codigo) FROM tbCliente"));
    // 2 + 2 × 40 = 82 rows, 82 distinct codes and a maximum of 82. With every code at least 1,
    // that means exactly 1 to 82, with no duplicate and no gap.
    QCOMPARE(r.rows.first(), QVariantList({ 2 + 2 * rounds, 2 + 2 * rounds, 2 + 2 * rounds }));
}

void TestTable::concurrentEditIsRefused_data()
{
    // Each row says what the other connection does (nothing, save or delete), which field and
    // value it saves, and whether this side starts typing before or after that.
    QTest::addColumn<QString>("otherDoes");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Whether the other computer acts while this one is typing, or after this one showed the record
    // and before its typing began: either way the save compares with what was shown.
    QTest::addColumn<bool>("beforeTyping");
    QTest::newRow("nothing: the save goes through") << "nothing"
                                                    << ""
                                                    << "" << false;
    QTest::newRow("saved the same field") << "save"
                                          << "Fone"
                                          << "2222" << false;
    QTest::newRow("saved another field") << "save"
                                         << "Nome"
                                         << "ANA MARIA" << false;
    // Changing only the case of Nome still counts as a change made elsewhere, so the save is
    // refused.
    QTest::newRow("changed only the case") << "save"
                                           << "Nome"
                                           << "Ana" << false;
    QTest::newRow("deleted the record") << "delete"
                                        << ""
                                        << "" << false;
    QTest::newRow("shown, then saved elsewhere, then typed") << "save"
                                                             << "Nome"
                                                             << "ANA MARIA" << true;
    QTest::newRow("shown, same field saved elsewhere, then typed") << "save"
                                                                   << "Fone"
                                                                   << "2222" << true;
    QTest::newRow("shown, then deleted elsewhere, then typed") << "delete"
                                                               << ""
                                                               << "" << true;
}

void TestTable::concurrentEditIsRefused()
{
    QFETCH(QString, otherDoes);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, beforeTyping);
    // Two clients exist, so after client 1 is deleted elsewhere there is still a record to land
    // on.
    addClient(1, QStringLiteral("ANA"));
    addClient(2, QStringLiteral("BIA"));
    auto other = m_tdb->openAnother();
    Table mine(m_tdb->db(), QStringLiteral("tbCliente"));
    mine.setIndexName(QStringLiteral("byCodigo"));
    // With byCodigo, open shows client 1; the values read here are what a later save is compared
    // against.
    QVERIFY(mine.open()); // shows client 1
    // The spy is attached before any typing so it counts every refused save.
    QSignalSpy refused(&mine, &Table::saveRefused);
    if (!beforeTyping)
        QVERIFY(mine.setValue(QStringLiteral("Fone"), QStringLiteral("1111"))); // typing begins the edit

    // The other connection opens on the same first record, client 1.
    Table theirs(*other, QStringLiteral("tbCliente"));
    theirs.setIndexName(QStringLiteral("byCodigo"));
    QVERIFY(theirs.open());
    if (otherDoes == QLatin1String("save")) {
        QVERIFY(theirs.setValue(field, value));
        QVERIFY(theirs.post());
    } else if (otherDoes == QLatin1String("delete")) {
        QVERIFY(theirs.remove());
    }

    if (beforeTyping)
        QVERIFY(mine.setValue(QStringLiteral("Fone"), QStringLiteral("1111")));

    // Reads a column of client 1 straight from the database, bypassing either Table.
    auto stored = [&](const char* f) {
        return sql::select(m_tdb->db(), QStringLiteral("SELECT %1 FROM tbCliente WHERE Codigo = 1").arg(QLatin1String(f))).scalar();
    };
    // With no change elsewhere the save writes Fone and shows no message.
    if (otherDoes == QLatin1String("nothing")) {
        QVERIFY(mine.post());
        QCOMPARE(stored("Fone").toString(), QStringLiteral("1111"));
        QVERIFY(m_prompt->messages().isEmpty());
        QCOMPARE(refused.count(), 0);
        return;
    }
    // The save is refused because client 1 no longer matches what was shown; the refusal is
    // signalled once and reported in one message.
    QVERIFY(!mine.post());
    QCOMPARE(refused.count(), 1);
    // What was typed is kept, not lost with the refusal.
    QCOMPARE(mine.refusedEdits(), (QVariantMap { { QStringLiteral("Fone"), QStringLiteral("1111") } }));
    QCOMPARE(mine.state(), Table::State::Browse);
    QCOMPARE(m_prompt->messages().size(), 1);
    QVERIFY2(m_prompt->lastMessage().contains(QStringLiteral("em outro computador")), qPrintable(m_prompt->lastMessage()));
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("não foram gravadas")));
    // Deleted elsewhere: the refused save did not recreate client 1, and the view reloaded to the
    // one remaining client, BIA.
    if (otherDoes == QLatin1String("delete")) {
        // Nothing came back to life; the screen shows a record that exists.
        QCOMPARE(sql::select(m_tdb->db(), QStringLiteral("SELECT COUNT(*) FROM tbCliente")).scalar().toInt(), 1);
        QCOMPARE(mine.recordCount(), 1);
        QCOMPARE(mine.text(QStringLiteral("Nome")), QStringLiteral("BIA"));
        // The typing belonged to the record that is gone: it goes onto no other.
        QVERIFY(!mine.restoreRefusedEdits());
        QCOMPARE(mine.state(), Table::State::Browse);
        return;
    }
    // What the other computer saved is kept, and is what the screen now shows.
    QCOMPARE(stored(qPrintable(field)).toString(), value);
    QVERIFY(stored("Fone").toString() != QLatin1String("1111"));
    QCOMPARE(mine.text(field), value);
    // The Table reloaded the record as it now stands and holds no pending change.
    QVERIFY(!mine.isModified());

    // Offered back, the typing goes over the record as it is now, and saves as any edit does.
    QVERIFY(mine.restoreRefusedEdits());
    QCOMPARE(mine.state(), Table::State::Edit);
    QCOMPARE(mine.text(QStringLiteral("Fone")), QStringLiteral("1111"));
    QVERIFY(mine.refusedEdits().isEmpty());
    // This post is compared against the reloaded record, so it goes through.
    QVERIFY(mine.post());
    QCOMPARE(stored("Fone").toString(), QStringLiteral("1111"));
    // When the other side changed Nome, that change survives the later save of Fone.
    if (field != QLatin1String("Fone"))
        QCOMPARE(stored(qPrintable(field)).toString(), value);
}

void TestTable::emptyValuesInTheOrder_data()
{
    // Codes of the clients in the order's sequence. Empty values sort first, text without regard
    // to case, and equal keys by the row key (the order the clients were added in).
    QTest::addColumn<QString>("order");
    // Expected codes in the order's sequence. Byname: 2 and 5 are empty; ana and Ana tie, giving 3
    // then 7; the three BIAs give 1, 4, 8; then CAIO gives 6.
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("one field") << "Nome" << QList<int> { 2, 5, 3, 7, 1, 4, 8, 6 };
    // By city then name: empty city gives 5, 3, 4; OLINDA gives 2, 8, 6 because bia comes before
    // CAIO; RECIFE gives 7 then 1.
    QTest::newRow("two fields") << "Cidade;Nome" << QList<int> { 5, 3, 4, 2, 8, 6, 7, 1 };
    // The four empty dates come first in code order 2, 4, 6, 8, then the three 1 January dates by
    // code, then 5 March.
    QTest::newRow("a date") << "Data" << QList<int> { 2, 4, 6, 8, 1, 3, 5, 7 };
}

void TestTable::emptyValuesInTheOrder()
{
    QFETCH(QString, order);
    QFETCH(QList<int>, codes);
    const QList<QVariantList> clients = {
        { 1, "BIA", "RECIFE", QDate(2024, 1, 1) },
        { 2, QVariant(), "OLINDA", QVariant() },
        { 3, "ana", QVariant(), QDate(2024, 1, 1) },
        { 4, "BIA", QVariant(), QVariant() },
        { 5, QVariant(), QVariant(), QDate(2024, 1, 1) },
        { 6, "CAIO", "OLINDA", QVariant() },
        { 7, "Ana", "RECIFE", QDate(2024, 3, 5) },
        { 8, "bia", "OLINDA", QVariant() },
    };
    for (const QVariantList& c : clients)
        QVERIFY(sql::exec(
            m_tdb->db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Cidade, Data) VALUES (?, ?, ?, ?)"), c)
                    .ok());
    Table t(QStringLiteral("tbCliente"));
    // The order is given as field names joined by semicolons instead of an index name.
    QVERIFY(t.setIndexFieldNames(order));
    QVERIFY(t.open());
    auto code = [&] { return t.value(QStringLiteral("Codigo")).toInt(); };

    QList<int> forward, backward;
    for (t.first(); !t.eof(); t.next())
        forward << code();
    // Walking back from last and prepending must give the same list, so the order is consistent in
    // both directions.
    for (t.last(); !t.bof(); t.prior())
        backward.prepend(code());
    QCOMPARE(forward, codes);
    QCOMPARE(backward, codes);

    // From every record, wherever the cursor came from, one step each way and the ends.
    for (int i = 0; i < codes.size(); ++i) {
        QVERIFY(t.moveTo(i));
        QCOMPARE(code(), codes[i]);
        QCOMPARE(t.atFirst(), i == 0);
        QCOMPARE(t.atLast(), i == codes.size() - 1);
        QCOMPARE(t.next(), i + 1 < codes.size());
        // next on the last record fails but leaves the cursor there, so the expected code is
        // clamped to the last index.
        QCOMPARE(code(), codes[std::min(i + 1, int(codes.size()) - 1)]);
        QVERIFY(t.moveTo(i));
        QCOMPARE(t.prior(), i > 0);
        QCOMPARE(code(), codes[std::max(i - 1, 0)]);
        // prior on the first record fails and recNo stays 0.
        QCOMPARE(t.recNo(), std::max(i - 1, 0));
    }
    // Looked up, each lands on its own place, and knows its neighbours.
    for (int i = 0; i < codes.size(); ++i) {
        // Each search starts from the first record, so the position found comes from the locate
        // itself and not from a previous step.
        t.first();
        // Codigo is not in the order, yet locate must set recNo to the record's position in the
        // order.
        QVERIFY(t.locate(QStringLiteral("Codigo"), codes[i]));
        QCOMPARE(t.recNo(), i);
        QCOMPARE(t.atLast(), i == codes.size() - 1);
        QCOMPARE(t.next(), i + 1 < codes.size());
        if (i + 1 < codes.size())
            QCOMPARE(code(), codes[i + 1]);
    }
    // recordCount agrees with the number of records walked: 8.
    QCOMPARE(t.recordCount(), codes.size());
}

void TestTable::largeViewIsReadAWindowAtATime()
{
    constexpr int count = 600;
    {
        Transaction tx(m_tdb->db());
        for (int i = 1; i <= count; ++i)
            addClient(i, QStringLiteral("CLIENTE %1").arg(count + 1 - i, 4, 10, QLatin1Char('0')));
        // The 600 inserts are committed as one transaction.
        QVERIFY(tx.commit());
    }
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byNome"));
    // Opening straight at the end reads only the rows near the cursor; window is the set of rows
    // held in memory.
    QVERIFY(t.openAtLast());
    // Only the rows around the cursor are read, wherever it goes.
    QVERIFY(t.window().size() <= 2);
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CLIENTE 0600"));
    QVERIFY(t.atLast() && !t.atFirst() && t.eof());
    // The last record is CLIENTE 0600 at recNo 599, even though few rows have been read.
    QCOMPARE(t.recNo(), count - 1);
    QCOMPARE(t.recordCount(), count);
    // Case is ignored: "cliente 0300" lands on CLIENTE 0300, position 299.
    t.findNearest({ QStringLiteral("cliente 0300") });
    QVERIFY(t.window().size() <= 5);
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CLIENTE 0300"));
    QCOMPARE(t.recNo(), 299);
    // Code 100 is named 601 − 100 = 501, so it sits at position 500, and the look-up leaves just
    // that one row in the window.
    QVERIFY(t.locate(QStringLiteral("Codigo"), 100)); // not the order's field: a look-up of its own
    QCOMPARE(t.window().size(), size_t(1));
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CLIENTE 0501"));
    QVERIFY(!t.atFirst() && !t.atLast());
    QCOMPARE(t.recNo(), 500);
    // Position 42 holds CLIENTE 0043, the client with code 558.
    QVERIFY(t.moveTo(42));
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("CLIENTE 0043"));

    // A report reads the view block by block; each block continues where the last one ended.
    QStringList names;
    // Blocks of 64 from positions 0, 64, … 576; the last block returns only the remaining 24 rows.
    for (int first = 0; first < t.recordCount(); first += 64)
        for (const QVariantList& row : t.readRows(first, 64))
            names << row[t.def().fieldIndex(QStringLiteral("Nome"))].toString();
    QCOMPARE(names.size(), count);
    QCOMPARE(names.first(), QStringLiteral("CLIENTE 0001"));
    QCOMPARE(names.last(), QStringLiteral("CLIENTE 0600"));
    QVERIFY(std::is_sorted(names.begin(), names.end()));
    // Positions 410 to 412 hold CLIENTE 0411 to 0413.
    const QList<QVariantList> middle = t.readRows(410, 3);
    QCOMPARE(middle.size(), 3);
    QCOMPARE(middle[2][t.def().fieldIndex(QStringLiteral("Nome"))].toString(), QStringLiteral("CLIENTE 0413"));

    // A record renamed elsewhere is found where it went, by a refresh and by a grid's row.
    QVERIFY(t.findKey({ QStringLiteral("CLIENTE 0043") }));
    // The row key and record are captured the way a grid row would hold them, before the rename
    // below.
    Table::Row shown { t.rowId(), t.record() };
    // Code 558 is CLIENTE 0043; as ZÉ it sorts after every CLIENTE name, so it moves to the last
    // position.
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("UPDATE tbCliente SET Nome = 'ZÉ' WHERE Codigo = 558")).ok());
    // refresh follows the record under the cursor to its new position instead of keeping the old
    // one.
    QVERIFY(t.refresh());
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("ZÉ"));
    QVERIFY(t.atLast());
    QCOMPARE(t.recNo(), count - 1);
    QVERIFY(t.first());
    // moveToRow finds the record by the row saved earlier, even though its name and position have
    // changed.
    QVERIFY(t.moveToRow(shown));
    QCOMPARE(t.text(QStringLiteral("Nome")), QStringLiteral("ZÉ"));
    // The old name is no longer in the view.
    QVERIFY(!t.findKey({ QStringLiteral("CLIENTE 0043") }));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
