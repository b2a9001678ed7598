/*
 * Checks the order rules in orders:: in two ways: as plain functions, and against a fresh
 * TestDatabase in each test. Stock and discount decisions are table-driven. Numbering, insertion,
 * item sums, deletion, number clashes and the administrator password are checked by writing rows
 * with sql::exec and reading them back with sql::select. Each database test builds its own
 * TestDatabase, so no rows carry over between tests. The concurrency test opens separate
 * connections from the test database's location on two threads, then checks the numbers they drew.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "service_orders/OrderRules.h"

#include <QTest>
#include <thread>

using orders::StockCheck;
// StockCheck must be a registered metatype before it can be a QTest column type and be read back
// by QFETCH.
Q_DECLARE_METATYPE(orders::StockCheck)

class TestOrderRules : public QObject {
    Q_OBJECT

private:
    // Inserts an order holding only Codigo, and number may be a null QVariant to store an order
    // without one. Every other column is left to the table.
    static void addOrder(Database& db, const QVariant& number)
    {
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO TOrdemServico (Codigo) VALUES (?)"), { number }).ok());
    }

private Q_SLOTS:
    // Each row gives stock, quantity, the monitorar and permite flags, and the expected outcome.
    // Read together: 5 of 5 is accepted, and 6 of 5 with permite S is AboveStock rather than
    // refused. Stock below 1 (0, 0.5, -2) counts as none. With permite other than S, an empty
    // string included, that gives NoStock. With permite S it is accepted whatever the quantity, as
    // 9 of 0.5 shows. Fractional quantities (2.5 of 0, 2.25 of 2) are accepted.
    void stockCheck_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("monitorar");
        QTest::addColumn<QString>("permite");
        QTest::addColumn<StockCheck>("expected");

        QTest::newRow("5 of 5") << 5.0 << 5.0 << "S"
                                << "N" << StockCheck::Accepted;
        QTest::newRow("6 of 5") << 5.0 << 6.0 << "S"
                                << "S" << StockCheck::AboveStock;
        QTest::newRow("stock 0, blocked") << 0.0 << 1.0 << "S"
                                          << "N" << StockCheck::NoStock;
        QTest::newRow("stock 0, sold without stock") << 0.0 << 1.0 << "S"
                                                     << "S" << StockCheck::Accepted;
        // With monitorar N, stock 0 still accepts 3. Yet the last row expects AboveStock for 2 of
        // 1 with monitorar N and permite S.
        QTest::newRow("stock 0, service") << 0.0 << 3.0 << "N"
                                          << "N" << StockCheck::Accepted;
        QTest::newRow("stock 0,5 is below 1") << 0.5 << 1.0 << "S"
                                              << "N" << StockCheck::NoStock;
        QTest::newRow("stock 0,5 never compared") << 0.5 << 9.0 << "S"
                                                  << "S" << StockCheck::Accepted;
        QTest::newRow("negative stock, blocked") << -2.0 << 1.0 << "S"
                                                 << "" << StockCheck::NoStock;
        QTest::newRow("fraction skips the check") << 0.0 << 2.5 << "S"
                                                  << "N" << StockCheck::Accepted;
        QTest::newRow("fraction above stock") << 2.0 << 2.25 << "S"
                                              << "N" << StockCheck::Accepted;
        QTest::newRow("stock 1, quantity 2") << 1.0 << 2.0 << "N"
                                             << "S" << StockCheck::AboveStock;
    }

    void stockCheck()
    {
        // QFETCH reads the current row's columns by the names declared in stockCheck_data.
        QFETCH(double, stock);
        QFETCH(double, quantity);
        QFETCH(QString, monitorar);
        QFETCH(QString, permite);
        QFETCH(StockCheck, expected);
        QCOMPARE(orders::checkStock(stock, quantity, monitorar, permite), expected);
    }

    // The limit is percent of sum: 10% of 25.5 is 2.55, which is allowed exactly, and 2.56 is a
    // cent over and refused. At 0% only a zero discount passes. Negative discounts are refused.
    // 3.33 of 33.33 at 10% (limit 3.333) passes. On an empty order the limit is 0, so even 0.01 at
    // 50% fails.
    void discountLimit_data()
    {
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("the limit itself") << 2.55 << 25.5 << 10.0 << true;
        QTest::newRow("a cent above") << 2.56 << 25.5 << 10.0 << false;
        QTest::newRow("none") << 0.0 << 25.5 << 0.0 << true;
        QTest::newRow("no discount allowed") << 0.01 << 25.5 << 0.0 << false;
        QTest::newRow("negative") << -1.0 << 25.5 << 10.0 << false;
        QTest::newRow("thirds") << 3.33 << 33.33 << 10.0 << true;
        QTest::newRow("empty order") << 0.01 << 0.0 << 50.0 << false;
    }

    void discountLimit()
    {
        QFETCH(double, discount);
        QFETCH(double, sum);
        QFETCH(double, percent);
        QFETCH(bool, allowed);
        QCOMPARE(orders::discountAllowed(discount, sum, percent), allowed);
    }

    // Rows are inserted in list order, so Chave order follows the list. The next number is one
    // above the Codigo of the last order by Chave, not the highest: {1, 900, 2} gives 3, and a
    // last order at 500 gives 501. An empty table starts at 1. A last order with a null Codigo
    // does not reset the sequence: {4, 12, null} gives 13.
    void numbering_data()
    {
        QTest::addColumn<QVariantList>("numbers"); // in Chave order
        QTest::addColumn<int>("next");

        QTest::newRow("empty table") << QVariantList {} << 1;
        QTest::newRow("one order") << QVariantList { 7 } << 8;
        QTest::newRow("last by Chave, not the highest") << QVariantList { 1, 900, 2 } << 3;
        QTest::newRow("after the number panel set 500") << QVariantList { 1, 2, 500 } << 501;
        QTest::newRow("last without a number") << QVariantList { 4, 12, QVariant() } << 13;
    }

    void numbering()
    {
        QFETCH(QVariantList, numbers);
        QFETCH(int, next);
        // A fresh database per row, so no earlier row's orders are counted.
        TestDatabase t;
        for (const QVariant& n : numbers)
            addOrder(t.db(), n);
        QCOMPARE(orders::nextNumber(t.db()), next);
    }

    // After order 41, insertNew takes 42 and fills the defaults. Andamento is EM ABERTO, and Data
    // and DataEntrega are both the given day in ISO form. HrOs is the given time, payment is
    // DINHEIRO, discount and total are zero, and OsOc and DtOs are left null.
    void newOrderIsStoredWithItsDefaults()
    {
        TestDatabase t;
        addOrder(t.db(), 41);
        const auto chave = orders::insertNew(t.db(), QDate(2026, 3, 9), QTime(14, 5, 0));
        // chave must test true before it is dereferenced to bind the key below.
        QVERIFY(chave);
        const sql::Result r = sql::select(t.db(),
            QStringLiteral(
                "SELECT Codigo, Andamento, Data, HrOs, DataEntrega, ForPagamento, Desconto, VrTotal, OsOc, DtOs "
                "FROM TOrdemServico WHERE Chave = ?"),
            { *chave });
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.value(0, QStringLiteral("Codigo")).toInt(), 42);
        QCOMPARE(r.value(0, QStringLiteral("Andamento")).toString(), QStringLiteral("EM ABERTO"));
        QCOMPARE(r.value(0, QStringLiteral("Data")).toString(), QStringLiteral("2026-03-09"));
        QCOMPARE(r.value(0, QStringLiteral("DataEntrega")).toString(), QStringLiteral("2026-03-09"));
        QCOMPARE(r.value(0, QStringLiteral("HrOs")).toString(), QStringLiteral("14:05:00"));
        QCOMPARE(r.value(0, QStringLiteral("ForPagamento")).toString(), QStringLiteral("DINHEIRO"));
        QCOMPARE(r.value(0, QStringLiteral("Desconto")).toDouble(), 0.0);
        QCOMPARE(r.value(0, QStringLiteral("VrTotal")).toDouble(), 0.0);
        QVERIFY(r.value(0, QStringLiteral("OsOc")).isNull());
        QVERIFY(r.value(0, QStringLiteral("DtOs")).isNull());
    }

    // Two threads drawing numbers at once must still leave 60 orders with no repeats. COUNT(*),
    // COUNT(DISTINCT Codigo) and MAX(Codigo) must all equal 2 * rounds, so the numbers are 1 to 60
    // with no gap.
    void twoComputersNeverShareANumber()
    {
        // Two connections opening orders at the same moment, many rounds each.
        TestDatabase t;
        constexpr int rounds = 30;
        const DatabaseLocation where = t.location();
        // Each worker opens its own Database from the captured location rather than using t.db().
        // Errors go to a list that only that worker's thread writes.
        auto worker = [where](QStringList* errors) {
            Database db;
            if (!db.open(where)) {
                errors->append(db.errorText());
                return;
            }
            for (int i = 0; i < rounds; ++i) {
                QString error;
                if (!orders::insertNew(db, QDate(2026, 12, 16), QTime(10, 0), &error))
                    errors->append(error);
            }
        };
        QStringList errorsA, errorsB;
        std::thread a(worker, &errorsA);
        std::thread b(worker, &errorsB);
        a.join();
        b.join();
        // The test's own connection is made current on this thread again before the checks query
        // it.
        t.db().makeCurrent();
        QCOMPARE(errorsA, QStringList());
        QCOMPARE(errorsB, QStringList());
        const auto r = sql::select(t.db(), QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT Codigo), MAX(Codigo) FROM TOrdemServico"));
        QCOMPARE(r.rows.first(), QVariantList({ 2 * rounds, 2 * rounds, 2 * rounds }));
    }

    // Sums Qtd * ValorUni for CodVenda 1: 20 + 5.5 + 0 (null Qtd) + 0 (null ValorUni) + 0.999 =
    // 26.499, with no rounding to cents. CodVenda 2's 100 * 100 is excluded, and an order with no
    // items sums to 0.
    void itemSumIsUnroundedAndCountsEmptyValuesAsZero()
    {
        TestDatabase t;
        const char* insert = "INSERT INTO tbitemsordem (CodVenda, Qtd, ValorUni) VALUES (?, ?, ?)";
        for (const QVariantList& row :
            { QVariantList { 1, 2.0, 10.0 }, QVariantList { 1, 1.0, 5.5 }, QVariantList { 1, QVariant(), 99.0 },
                QVariantList { 1, 3.0, QVariant() }, QVariantList { 1, 0.333, 3.0 }, QVariantList { 2, 100.0, 100.0 } })
            QVERIFY(sql::exec(t.db(), QLatin1String(insert), row).ok());
        QCOMPARE(orders::itemSum(t.db(), 1), 25.5 + 0.333 * 3.0);
        QCOMPARE(orders::itemSum(t.db(), 3), 0.0);
    }

    void deletingAnOrderTakesItsItems()
    {
        TestDatabase t;
        // Orders 1 and 2 get two items and one item respectively. Deleting order 1 removes it and
        // both its items, leaving one order and the single item of order 2.
        addOrder(t.db(), 1);
        addOrder(t.db(), 2);
        for (int order : { 1, 1, 2 })
            QVERIFY(
                sql::exec(t.db(), QStringLiteral("INSERT INTO tbitemsordem (CodVenda, Qtd) VALUES (?, 1)"), { order })
                    .ok());
        QVERIFY(orders::deleteOrder(t.db(), 1));
        QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT COUNT(*) FROM tbitemsordem")).scalar().toInt(), 1);
        QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT COUNT(*) FROM TOrdemServico")).scalar().toInt(), 1);
        QCOMPARE(sql::select(t.db(), QStringLiteral("SELECT CodVenda FROM tbitemsordem")).scalar().toInt(), 2);
    }

    // The third argument is the order being edited. 10 belongs to the first row, so it counts as
    // taken for the second. 11 is the second row's own number and does not. 500 is unused.
    void numberTakenByAnotherOrder()
    {
        TestDatabase t;
        addOrder(t.db(), 10);
        addOrder(t.db(), 11);
        QVERIFY(orders::numberTaken(t.db(), 10, 2));
        QVERIFY(!orders::numberTaken(t.db(), 11, 2)); // its own number
        QVERIFY(!orders::numberTaken(t.db(), 500, 2));
    }

    // QZW's ID is moved to 50 and ANA is inserted at ID 1, so a lookup of the first stored user
    // would find ANA. QZW's password matches case-insensitively, as the upper-case form passes.
    // ANA's password in upper case, an empty string and QZW's password with a letter added are all
    // refused.
    void administratorPasswordIsTheOneOfQZW()
    {
        TestDatabase t;
        t.unlockUsers();
        // Another user stored first must not be the one asked for.
        QVERIFY(sql::exec(t.db(), QStringLiteral("UPDATE USUARIOS SET ID = 50 WHERE LOGIN = 'QZW'")).ok());
        QVERIFY(sql::exec(t.db(),
            QStringLiteral(
                "INSERT INTO USUARIOS (ID, NOME, LOGIN, SENHA, ADMIN, STATUS) VALUES (1, 'ANA', 'ANA', ?, 'O', 'S')"),
            { passwords::hash(QStringLiteral("ana")) })
                    .ok());
        const QString admin = TestDatabase::adminPassword;
        QVERIFY(orders::administratorPasswordMatches(t.db(), admin));
        QVERIFY(orders::administratorPasswordMatches(t.db(), admin.toUpper()));
        QVERIFY(!orders::administratorPasswordMatches(t.db(), QStringLiteral("ANA")));
        QVERIFY(!orders::administratorPasswordMatches(t.db(), QString()));
        QVERIFY(!orders::administratorPasswordMatches(t.db(), admin + QLatin1Char('x')));
    }
};

// Runs with a QCoreApplication only, since none of these tests creates a widget.
QTEST_GUILESS_MAIN(TestOrderRules)
#include "tst_orderrules.moc"
