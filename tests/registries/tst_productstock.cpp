/*
 * Tests how product stock is figured: entries from tbReposicao, minus tracked items of "PV" sales
 * (tbItems) and of "PV" service orders (tbitemsordem). The figures are read four ways: running
 * figures per code (stock::of), recomputed sums (stock::summed), the set-based map (stock::ofAll),
 * and again after stock::rebuild. Fixed table cases pin the rule, each with a second product whose
 * movements must not leak in. A seeded random History writes through two connections and checks
 * that running and summed figures agree. A last case checks that a rolled-back transaction leaves
 * the figures as they were.
 */
#include "TestDatabase.h"
#include "data/Query.h"
#include "registries/ProductStock.h"

#include <QTest>
#include <random>

namespace {

const double code = 7891234567895.0; // a full 13-digit code: must not lose a digit on the way
// A second registered product, moved in every stockRule row, whose figures must stay apart from
// those of code.
const double other = 42.0;

// "qty/kind/monitorar" items, each in a sale or order of its own; sales also carry "/S" or "/N"
// for finalized, which must not matter.
struct Use {
    double qty;
    QString kind;
    QString tracked;
    QString finalized;
};

// Turns "qty/kind/tracked[/finalized]" items into Use values, e.g. "3/PV/S/S" gives {3, "PV", "S",
// "S"}; each item needs at least three fields, and a missing fourth becomes an empty string
// through QStringList::value.
QList<Use> parse(const QString& text)
{
    QList<Use> out;
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = item.split(QLatin1Char('/'));
        out.append({ p[0].toDouble(), p[1], p[2], p.value(3) });
    }
    return out;
}

// Writes one replenishment row already marked 'S', so the stockRule cases never depend on an entry
// being open.
void addEntry(Database& db, double product, double qty)
{
    QVERIFY(sql::exec(
        db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"), { product, qty })
                .ok());
}

// Each item gets a sale header of its own, so kind and finalized flag can differ item by item.
void addSaleItem(Database& db, double product, const Use& u)
{
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbVendas (CodVenda, VenOs, Finalizada) VALUES (1, ?, ?)"),
        { u.kind, u.finalized })
                .ok());
    // The new sale's key is taken as the largest Chave, which holds while nothing else inserts a
    // higher one in between.
    const QVariant sale = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar();
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbItems (CodBarra, Qtd, Link, Monitorar) VALUES (?, ?, ?, ?)"),
        { product, u.qty, sale, u.tracked })
                .ok());
}

// Same as addSaleItem but for a service order; its item points at the order through CodVenda
// rather than Link.
void addOrderItem(Database& db, double product, const Use& u)
{
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc) VALUES (1, ?)"), { u.kind }).ok());
    const QVariant order = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM TOrdemServico")).scalar();
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbitemsordem (CodBarra, Qtd, CodVenda, Monitorar) VALUES (?, ?, ?, ?)"),
        { product, u.qty, order, u.tracked })
                .ok());
}

} // namespace

class TestProductStock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init and cleanup around every test function and every data row, so each row
    // starts from an empty database.
    void init() { m_tdb = std::make_unique<TestDatabase>(); }
    void cleanup() { m_tdb.reset(); }
    void stockRule_data();
    void stockRule();
    void noProductNoRows();
    void runningFiguresFollowRandomHistories_data();
    void runningFiguresFollowRandomHistories();
    void rolledBackMovementsLeaveNoTrace();

private:
    // Owned per run and released in cleanup, so no row sees another's data.
    std::unique_ptr<TestDatabase> m_tdb;
};

void TestProductStock::stockRule_data()
{
    QTest::addColumn<QString>("entries"); // quantities, ';'-separated
    QTest::addColumn<QString>("sales"); // qty/VenOs/Monitorar/Finalizada
    QTest::addColumn<QString>("orders"); // qty/OsOc/Monitorar
    QTest::addColumn<double>("stock"); // product screen and reports
    // Each expected figure is entries minus sold, and stock also subtracts the service-order uses:
    // "10 in, 3 sold, 2 used" gives 10-3-2 = 5 and a counter of 10-3 = 7.
    QTest::addColumn<double>("counter"); // the counter's rule, without the service orders

    QTest::newRow("nothing at all") << ""
                                    << ""
                                    << "" << 0.0 << 0.0;
    QTest::newRow("entries only") << "10"
                                  << ""
                                  << "" << 10.0 << 10.0;
    QTest::newRow("several entries, fractions") << "10;2.5"
                                                << ""
                                                << "" << 12.5 << 12.5;
    QTest::newRow("10 in, 3 sold, 2 used") << "10"
                                           << "3/PV/S/S"
                                           << "2/PV/S" << 5.0 << 7.0;
    QTest::newRow("open sales count too") << "10"
                                          << "1/PV/S/N;2/PV/S/S"
                                          << "" << 7.0 << 7.0;
    QTest::newRow("untracked items never count") << "10"
                                                 << "3/PV/N/S"
                                                 << "2/PV/N" << 10.0 << 10.0;
    QTest::newRow("quotes do not count") << "10"
                                         << ""
                                         << "4/OC/S" << 10.0 << 10.0;
    QTest::newRow("sales of another kind do not count") << "10"
                                                        << "4/OC/S/S"
                                                        << "" << 10.0 << 10.0;
    // With no entries the figures simply go below zero: 0-1-2 = -3, and -1 at the counter.
    QTest::newRow("used without entries goes negative") << ""
                                                        << "1/PV/S/S"
                                                        << "2/PV/S" << -3.0 << -1.0;
}

void TestProductStock::stockRule()
{
    QFETCH(QString, entries);
    QFETCH(QString, sales);
    QFETCH(QString, orders);
    QFETCH(double, stock);
    QFETCH(double, counter);
    Database& db = m_tdb->db();
    // Both products are registered first; the other product's movements follow the ones under
    // test.
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (?, 'A', 1), (?, 'B', 1)"),
        { code, other })
                .ok());
    for (const QString& e : entries.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        addEntry(db, code, e.toDouble());
    for (const Use& u : parse(sales))
        addSaleItem(db, code, u);
    for (const Use& u : parse(orders))
        addOrderItem(db, code, u);
    // Another product's movements never leak into this one.
    addEntry(db, other, 100);
    addSaleItem(db, other, { 7, QStringLiteral("PV"), QStringLiteral("S"), QStringLiteral("S") });
    addOrderItem(db, other, { 9, QStringLiteral("PV"), QStringLiteral("S"), {} });

    // The running figures, the sums and the set-based map must all give the same numbers for the
    // same rule.
    const auto one = stock::of(db, code);
    QVERIFY(one);
    QCOMPARE(one->stock(), stock);
    const auto atCounter = stock::of(db, code, stock::Uses::SalesOnly);
    QVERIFY(atCounter);
    QCOMPARE(atCounter->stock(), counter);
    const auto bySums = stock::summed(db, code);
    QVERIFY(bySums);
    QCOMPARE(bySums->stock(), stock);
    // This read is not checked for a result before use.
    QCOMPARE(stock::summed(db, code, stock::Uses::SalesOnly)->stock(), counter);

    // The set-based form gives the same figures for every product.
    const auto all = stock::ofAll(db);
    QVERIFY(all);
    QCOMPARE(all->size(), 2);
    QCOMPARE(all->value(stock::codeKey(code)), stock);
    // The other product: 100 in, 7 sold and 9 used gives 84, and 93 at the counter where the
    // order's 9 is left out.
    QCOMPARE(all->value(stock::codeKey(other)), 84.0);
    const auto allCounter = stock::ofAll(db, stock::Uses::SalesOnly);
    QVERIFY(allCounter);
    QCOMPARE(allCounter->value(stock::codeKey(code)), counter);
    QCOMPARE(allCounter->value(stock::codeKey(other)), 93.0);
}

void TestProductStock::noProductNoRows()
{
    // A code nobody registered: every sum is over no rows.
    const auto r = stock::of(m_tdb->db(), 999);
    QVERIFY(r);
    QCOMPARE(r->entries, 0.0);
    QCOMPARE(r->stock(), 0.0);
    const auto all = stock::ofAll(m_tdb->db());
    QVERIFY(all);
    // With no product and no movement, the set-based view has no row at all.
    QVERIFY(all->isEmpty());
}

namespace {

// A shop's history written at random, through two connections (this computer and another one),
// straight in SQL as any program could: entries, sales and service orders with their items come,
// change and go in every order, items before their sale, sales and orders changing kind or key,
// and leave orphans behind. Quantities are exact in binary, so the running figures and the sums
// must agree to the last bit.
class History {
public:
    History(Database& here, Database& there, quint32 seed)
        : m_db { &here, &there }
        , m_rng(seed)
    {
    }

    // Four codes, two of them full 13-digit ones, so large values travel through every path too.
    static inline const QList<double> codes { 7891234567895.0, 1.0, 42.0, 9990001112223.0 };

    // One random change through one of the two connections: 2 in 14 adds an entry, 3 in 14 change
    // or delete one, and the other 9 in 14 touch a sale or an order, each with an even chance.
    void step()
    {
        Database& db = *m_db[pick(2)];
        switch (pick(14)) {
        case 0:
        case 1:
            exec(db, "INSERT INTO tbReposicao (Codigo, Qtd) VALUES (?, ?)", { code(), qty() });
            break;
        case 2:
            exec(db, "UPDATE tbReposicao SET Qtd = ? WHERE Chave = ?", { qty(), any(db, "tbReposicao") });
            break;
        case 3:
            exec(db, "UPDATE tbReposicao SET Codigo = ? WHERE Chave = ?", { code(), any(db, "tbReposicao") });
            break;
        case 4:
            exec(db, "DELETE FROM tbReposicao WHERE Chave = ?", { any(db, "tbReposicao") });
            break;
        default:
            parentOrItem(db, pick(2) == 0);
        }
    }

private:
    // Draws from the seeded generator, so a seed always replays the same history.
    int pick(int n) { return int(m_rng() % quint32(n)); }
    // Now and then (1 in 12) there is no code at all, to leave rows that belong to no product.
    QVariant code() { return pick(12) == 0 ? QVariant() : QVariant(codes[pick(int(codes.size()))]); }
    QVariant qty()
    {
        static const QList<double> q { 1, 2, 3, 0.5, 2.25, 10, -1, 0.125 };
        // The list mixes a negative and fractional quantities, all exact in binary; 1 in 15 draws
        // is null instead.
        return pick(15) == 0 ? QVariant() : QVariant(q[pick(int(q.size()))]);
    }
    QVariant text(std::initializer_list<const char*> values)
    {
        // One extra slot stands for null: with three values each comes up 1 in 4, and so does a
        // null.
        const int i = pick(int(values.size()) + 1);
        return i == int(values.size()) ? QVariant() : QVariant(QString::fromLatin1(values.begin()[i]));
    }

    void exec(Database& db, const char* statement, const QVariantList& binds)
    {
        const sql::Result r = sql::exec(db, QString::fromLatin1(statement), binds);
        // A failure stops only this helper; the caller checks the test state after each step.
        QVERIFY2(r.ok(), qPrintable(r.error + QStringLiteral(": ") + QLatin1String(statement)));
    }
    // The key of a random row (now and then of none: the statement then changes nothing).
    QVariant any(Database& db, const char* table)
    {
        const int rows
            = sql::select(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).scalar().toInt();
        // -1 is the key of no row, so the statement that uses it changes nothing.
        if (rows == 0 || pick(10) == 0)
            return QVariant(qint64(-1));
        return sql::select(db,
            QStringLiteral("SELECT Chave FROM %1 ORDER BY Chave LIMIT 1 OFFSET ?").arg(QLatin1String(table)),
            { pick(rows) })
            .scalar();
    }
    // A parent key: an existing one, or one that does not exist yet (an item before its parent).
    // Keys chosen by the writer lie far above the ones the database hands out, so that neither
    // engine's counter ever runs into them.
    QVariant parentKey(Database& db, const char* parent)
    {
        // 1 in 3 draws one of six keys from 5000 up, which may or may not have a parent yet;
        // otherwise an existing key, or -1.
        return pick(3) == 0 ? QVariant(qint64(5000 + pick(6))) : any(db, parent);
    }

    void parentOrItem(Database& db, bool sale)
    {
        const char* parent = sale ? "tbVendas" : "TOrdemServico";
        const char* items = sale ? "tbItems" : "tbitemsordem";
        const char* link = sale ? "Link" : "CodVenda";
        const char* kind = sale ? "VenOs" : "OsOc";
        // Fills %1, %2 in turn with the table and column names, since QString::arg replaces the
        // lowest place marker first.
        auto s = [](const char* pattern, std::initializer_list<const char*> args) {
            QString out = QString::fromLatin1(pattern);
            for (const char* a : args)
                out = out.arg(QLatin1String(a));
            return out;
        };
        auto run = [&](const QString& statement, const QVariantList& binds) {
            const sql::Result r = sql::exec(db, statement, binds);
            QVERIFY2(r.ok(), qPrintable(r.error + QStringLiteral(": ") + statement));
        };
        switch (pick(10)) {
        case 0: {
            // A parent with a key of its own choosing adopts the items already waiting for it.
            const QVariant key = parentKey(db, parent);
            // The key is checked first so the insert cannot hit a duplicate key and fail the run.
            if (sql::select(db, s("SELECT COUNT(*) FROM %1 WHERE Chave = ?", { parent }), { key }).scalar().toInt()
                == 0)
                run(s("INSERT INTO %1 (Chave, %2) VALUES (?, ?)", { parent, kind }),
                    { key, text({ "PV", "pv", "OC" }) });
            break;
        }
        case 1:
            run(s("INSERT INTO %1 (%2) VALUES (?)", { parent, kind }), { text({ "PV", "pv", "OC" }) });
            break;
        case 2:
            run(s("UPDATE %1 SET %2 = ? WHERE Chave = ?", { parent, kind }),
                { text({ "PV", "Pv", "OC" }), any(db, parent) });
            break;
        case 3: {
            // A new key: the items stay with the old one, as orphans.
            const qint64 fresh = 1000 + pick(1000);
            // Checked first, as in case 0, so the re-key cannot collide with an existing parent.
            if (sql::select(db, s("SELECT COUNT(*) FROM %1 WHERE Chave = ?", { parent }), { fresh }).scalar().toInt()
                == 0)
                run(s("UPDATE %1 SET Chave = ? WHERE Chave = ?", { parent }), { fresh, any(db, parent) });
            break;
        }
        case 4:
            run(s("DELETE FROM %1 WHERE Chave = ?", { parent }), { any(db, parent) });
            break;
        case 5:
        case 6:
            run(s("INSERT INTO %1 (CodBarra, Qtd, %2, Monitorar) VALUES (?, ?, ?, ?)", { items, link }),
                { code(), qty(), parentKey(db, parent), text({ "S", "s", "N" }) });
            break;
        case 7:
            // Changes one field of a random item: quantity, code, tracked flag, or the parent it
            // points at.
            switch (pick(4)) {
            case 0:
                run(s("UPDATE %1 SET Qtd = ? WHERE Chave = ?", { items }), { qty(), any(db, items) });
                break;
            case 1:
                run(s("UPDATE %1 SET CodBarra = ? WHERE Chave = ?", { items }), { code(), any(db, items) });
                break;
            case 2:
                run(s("UPDATE %1 SET Monitorar = ? WHERE Chave = ?", { items }),
                    { text({ "S", "N" }), any(db, items) });
                break;
            default:
                run(s("UPDATE %1 SET %2 = ? WHERE Chave = ?", { items, link }),
                    { parentKey(db, parent), any(db, items) });
            }
            break;
        case 8:
            run(s("DELETE FROM %1 WHERE Chave = ?", { items }), { any(db, items) });
            break;
        default:
            // A change the stock does not care about.
            run(s("UPDATE %1 SET Descricao = ? WHERE Chave = ?", { items }),
                { QStringLiteral("OUTRO"), any(db, items) });
        }
    }

    Database* m_db[2];
    std::mt19937 m_rng;
};

// The running figures of every code against the summing rule, with both views.
void compareWithSums(Database& db)
{
    // Every code is compared under both views, field by field, so a drift in one figure shows
    // which one.
    for (const double c : History::codes) {
        for (const stock::Uses uses : { stock::Uses::SalesAndOrders, stock::Uses::SalesOnly }) {
            const auto running = stock::of(db, c, uses);
            const auto sums = stock::summed(db, c, uses);
            QVERIFY(running && sums);
            QCOMPARE(running->entries, sums->entries);
            QCOMPARE(running->sold, sums->sold);
            QCOMPARE(running->usedInOrders, sums->usedInOrders);
        }
    }
}

} // namespace

void TestProductStock::runningFiguresFollowRandomHistories_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::newRow("a short history") << 1u << 60;
    QTest::newRow("a long history") << 20260101u << 400;
    QTest::newRow("another long one") << 77u << 400;
}

void TestProductStock::runningFiguresFollowRandomHistories()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    Database& db = m_tdb->db();
    // A second connection to the same database, so changes written by one must show in figures
    // read through the other.
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    for (const double c : History::codes)
        QVERIFY(
            sql::exec(db, QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (?, 'P', 1)"), { c })
                .ok());
    History history(db, *other, seed);
    for (int i = 1; i <= steps; ++i) {
        history.step();
        // QVERIFY inside History only leaves the helper, so the loop stops here once a step has
        // failed.
        if (QTest::currentTestFailed())
            return;
        // Compared every 20 steps, e.g. after steps 20, 40 and 60 in the short history; on a
        // mismatch the step number is reported to narrow down the change.
        if (i % 20 == 0) {
            compareWithSums(db);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step %1").arg(i)));
        }
    }
    // The last comparison reads through the second connection.
    compareWithSums(*other);

    // The set-based view reads the same running figures.
    const auto all = stock::ofAll(db);
    QVERIFY(all);
    for (const double c : History::codes)
        QCOMPARE(all->value(stock::codeKey(c)), stock::summed(db, c)->stock());

    // Made again from the sums, the figures are the ones kept along the way.
    const QString everything = QStringLiteral("SELECT Codigo, Entradas, Vendidos, UsadosOS FROM tbEstoqueProduto WHERE "
                                              "Entradas <> 0 OR Vendidos <> 0 OR UsadosOS <> 0 ORDER BY Codigo");
    const sql::Result kept = sql::select(db, everything);
    QVERIFY(kept.ok());
    QString error;
    // Rebuilding from the base tables must give back, row for row, the figures kept up as the
    // history was written.
    QVERIFY2(stock::rebuild(db, &error), qPrintable(error));
    QCOMPARE(sql::select(db, everything).rows, kept.rows);
}

void TestProductStock::rolledBackMovementsLeaveNoTrace()
{
    Database& db = m_tdb->db();
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd) VALUES (?, 10)"), { code }).ok());
    // Before the transaction: 10 in and 3 sold on an open sale, so the stock is 7.
    addSaleItem(db, code, { 3, QStringLiteral("PV"), QStringLiteral("S"), QStringLiteral("N") });
    {
        Transaction tx(db);
        QVERIFY(tx.ok());
        // Inside the transaction another 4 are sold and every entry is deleted: 0-3-4 = -7.
        addSaleItem(db, code, { 4, QStringLiteral("PV"), QStringLiteral("S"), QStringLiteral("N") });
        QVERIFY(sql::exec(db, QStringLiteral("DELETE FROM tbReposicao")).ok());
        QCOMPARE(stock::of(db, code)->stock(), -7.0); // seen inside the transaction
    } // rolled back
    // Once the transaction is left without a commit, the running figures must be back to 7.
    QCOMPARE(stock::of(db, code)->stock(), 7.0);
}

// Generates the main function that runs TestProductStock; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestProductStock)
#include "tst_productstock.moc"
