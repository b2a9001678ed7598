#include "TestDatabase.h"
#include "data/Query.h"
#include "registries/ProductStock.h"

#include <QTest>

namespace {

const double code = 7891234567895.0; // a full 13-digit code: must not lose a digit on the way
const double other = 42.0;

// "qty/kind/monitorar" items, each in a sale or order of its own; sales also carry "/S" or "/N"
// for finalized, which must not matter.
struct Use {
    double qty;
    QString kind;
    QString tracked;
    QString finalized;
};

QList<Use> parse(const QString& text)
{
    QList<Use> out;
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = item.split(QLatin1Char('/'));
        out.append({ p[0].toDouble(), p[1], p[2], p.value(3) });
    }
    return out;
}

void addEntry(Database& db, double product, double qty)
{
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"),
        { product, qty })
                .ok());
}

void addSaleItem(Database& db, double product, const Use& u)
{
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbVendas (CodVenda, VenOs, Finalizada) VALUES (1, ?, ?)"),
        { u.kind, u.finalized })
                .ok());
    const QVariant sale = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar();
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbItems (CodBarra, Qtd, Link, Monitorar) VALUES (?, ?, ?, ?)"),
        { product, u.qty, sale, u.tracked })
                .ok());
}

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
    void init() { m_tdb = std::make_unique<TestDatabase>(); }
    void cleanup() { m_tdb.reset(); }
    void stockRule_data();
    void stockRule();
    void noProductNoRows();

private:
    std::unique_ptr<TestDatabase> m_tdb;
};

void TestProductStock::stockRule_data()
{
    QTest::addColumn<QString>("entries");  // quantities, ';'-separated
    QTest::addColumn<QString>("sales");    // qty/VenOs/Monitorar/Finalizada
    QTest::addColumn<QString>("orders");   // qty/OsOc/Monitorar
    QTest::addColumn<double>("stock");     // product screen and reports
    QTest::addColumn<double>("counter");   // the counter's rule, without the service orders

    QTest::newRow("nothing at all") << "" << "" << "" << 0.0 << 0.0;
    QTest::newRow("entries only") << "10" << "" << "" << 10.0 << 10.0;
    QTest::newRow("several entries, fractions") << "10;2.5" << "" << "" << 12.5 << 12.5;
    QTest::newRow("10 in, 3 sold, 2 used") << "10" << "3/PV/S/S" << "2/PV/S" << 5.0 << 7.0;
    QTest::newRow("open sales count too") << "10" << "1/PV/S/N;2/PV/S/S" << "" << 7.0 << 7.0;
    QTest::newRow("untracked items never count") << "10" << "3/PV/N/S" << "2/PV/N" << 10.0 << 10.0;
    QTest::newRow("quotes do not count") << "10" << "" << "4/OC/S" << 10.0 << 10.0;
    QTest::newRow("sales of another kind do not count") << "10" << "4/OC/S/S" << "" << 10.0 << 10.0;
    QTest::newRow("used without entries goes negative") << "" << "1/PV/S/S" << "2/PV/S" << -3.0 << -1.0;
}

void TestProductStock::stockRule()
{
    QFETCH(QString, entries);
    QFETCH(QString, sales);
    QFETCH(QString, orders);
    QFETCH(double, stock);
    QFETCH(double, counter);
    Database& db = m_tdb->db();
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (?, 'A', 1), (?, 'B', 1)"),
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

    const auto one = stock::of(db, code);
    QVERIFY(one);
    QCOMPARE(one->stock(), stock);
    const auto atCounter = stock::of(db, code, stock::Uses::SalesOnly);
    QVERIFY(atCounter);
    QCOMPARE(atCounter->stock(), counter);

    // The set-based form gives the same figures for every product.
    const auto all = stock::ofAll(db);
    QVERIFY(all);
    QCOMPARE(all->size(), 2);
    QCOMPARE(all->value(stock::codeKey(code)), stock);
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
    QVERIFY(all->isEmpty());
}

QTEST_MAIN(TestProductStock)
#include "tst_productstock.moc"
