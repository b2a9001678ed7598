/*
 * Checks that the SQL fragments a Dialect builds (date shifting and day counts, lower-casing,
 * insert-or-replace, and case-exact equality) give the same results on whichever engine the run
 * targets. Each test function, and each data row of one, gets a fresh TestDatabase from init()
 * that cleanup() drops, so rows inserted for one case never reach another. The data-driven slots
 * read the columns their _data companions declare.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Dialect.h"
#include "data/Query.h"

#include <QTest>

// The fragments that differ between the engines give the same answers on the engine under test.
class TestDialect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void init() { m_tdb = std::make_unique<TestDatabase>(); }
    void cleanup() { m_tdb.reset(); }
    void dateArithmetic_data();
    void dateArithmetic();
    void caseFolding_data();
    void caseFolding();
    void upsert();
    void exactComparison();

private:
    std::unique_ptr<TestDatabase> m_tdb;
};

void TestDialect::dateArithmetic_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");
    QTest::newRow("into a leap day") << QDate(2024, 2, 28) << 1 << "2024-02-29";
    QTest::newRow("over the year") << QDate(2026, 12, 16) << 30 << "2027-01-15";
    QTest::newRow("backwards") << QDate(2025, 3, 1) << -1 << "2025-02-28";
}

void TestDialect::dateArithmetic()
{
    QFETCH(QDate, from);
    QFETCH(int, days);
    QFETCH(QString, expected);
    Database& db = m_tdb->db();
    const Dialect& d = db.dialect();
    // Through a stored date, as the reports will use it.
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbreceber (DataVencimento) VALUES (?)"), { from }).ok());
    // Binds go in placeholder order: days fills the ? of addDays, the expected date fills the ? of
    // daysBetween. For "over the year", 2026-12-16 plus 30 gives 2027-01-15, and the count back
    // from that date is 30 again.
    const auto r = sql::select(db,
        QStringLiteral("SELECT %1, %2 FROM tbreceber")
            .arg(d.addDays(QStringLiteral("DataVencimento"), QStringLiteral("?")),
                d.daysBetween(QStringLiteral("DataVencimento"), QStringLiteral("?"))),
        { days, QDate::fromString(expected, Qt::ISODate) });
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Only one row was inserted, so the first row is that one; its first column is the shifted
    // date, read as text and compared in ISO form.
    QCOMPARE(r.rows.first().first().toString(), expected);
    // The day count must equal the shift itself, so the "backwards" row expects -1.
    QCOMPARE(r.rows.first().last().toInt(), days);
}

void TestDialect::caseFolding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ASCII") << "JOSE Silva"
                           << "jose silva";
    // Letters outside ASCII keep their case, as the text fields' order treats them.
    QTest::newRow("accents") << "ÁGUA Ção"
                             << "Água Ção";
}

void TestDialect::caseFolding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    Database& db = m_tdb->db();
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbCliente (Nome) VALUES (?)"), { text }).ok());
    const auto r
        = sql::select(db, QStringLiteral("SELECT %1 FROM tbCliente").arg(db.dialect().fold(QStringLiteral("Nome"))));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.scalar().toString(), folded);
}

void TestDialect::upsert()
{
    Database& db = m_tdb->db();
    QVERIFY(
        sql::exec(db, QStringLiteral("CREATE TEMPORARY TABLE _contagem (chave text PRIMARY KEY, valor integer)")).ok());
    // The upsert keys on chave, so a later bind list with the same chave replaces the row instead
    // of failing.
    const QString statement = db.dialect().upsert(
        QStringLiteral("_contagem"), { QStringLiteral("chave"), QStringLiteral("valor") }, { QStringLiteral("chave") });
    // The third list reuses key "a", so "a" ends with 3 while "b" keeps 2.
    for (const QVariantList& binds : QList<QVariantList> { { "a", 1 }, { "b", 2 }, { "a", 3 } })
        QVERIFY(sql::exec(db, statement, binds).ok());
    QCOMPARE(sql::select(db, QStringLiteral("SELECT chave, valor FROM _contagem ORDER BY chave")).rows,
        QList<QVariantList>({ { "a", 3 }, { "b", 2 } }));
}

void TestDialect::exactComparison()
{
    Database& db = m_tdb->db();
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbCliente (Nome) VALUES ('Ana')")).ok());
    // Binds value to the single placeholder the where text holds.
    auto count = [&](const QString& where, const QString& value) {
        return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbCliente WHERE ") + where, { value })
            .scalar()
            .toInt();
    };
    // Text fields compare without regard to case; the exact comparison does regard it.
    QCOMPARE(count(QStringLiteral("Nome = ?"), QStringLiteral("ANA")), 1);
    QCOMPARE(count(db.dialect().exactEquals(QStringLiteral("Nome")), QStringLiteral("ANA")), 0);
    QCOMPARE(count(db.dialect().exactEquals(QStringLiteral("Nome")), QStringLiteral("Ana")), 1);
    // LIKE ignores case too: "aN%" matches "Ana".
    QCOMPARE(count(QStringLiteral("Nome LIKE ?"), QStringLiteral("aN%")), 1);
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
