// Two counters on one database: each works on its own sale, and a state changed on one computer is
// found by the other.
#include "CounterFixture.h"

// Two counters on one server: each rings up, finalizes and resumes only its own sale.
void TestCounter::eachComputerWorksOnItsOwnSale()
{
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    auto a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    QCOMPARE(a->titleText(), QStringLiteral("CAIXA LIVRE"));
    const qint64 saleA = saleKeyOf(*a);
    scan(*a, QStringLiteral("7891000000024"));

    // The second counter opens on a sale of its own, not on the first one's unfinished sale.
    auto b = counterAt(*other, QStringLiteral("CAIXA-2"), QStringLiteral("JOAO"));
    QCOMPARE(b->titleText(), QStringLiteral("CAIXA LIVRE"));
    const qint64 saleB = saleKeyOf(*b);
    QVERIFY(saleB != saleA);
    QCOMPARE(b->sales().number(QStringLiteral("CodVenda")), 2.0);
    scan(*b, QStringLiteral("7891000000017"), QStringLiteral("2"));
    QCOMPARE(b->subTotalText(), QStringLiteral("20,00"));
    const QString codes = QStringLiteral("SELECT CodBarra FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL");
    QCOMPARE(sql::select(db(), codes, { saleA }).rows, (QList<QVariantList> { { cable } }));
    QCOMPARE(sql::select(db(), codes, { saleB }).rows, (QList<QVariantList> { { pen } }));
    QCOMPARE(owners(db()),
        (QList<QVariantList> { { saleA, QStringLiteral("CAIXA-1") }, { saleB, QStringLiteral("CAIXA-2") } }));

    // The first counter finalizes exactly what it rang up, and F5 starts its next sale although the
    // other counter's sale is still open.
    typeReceived(*a, QStringLiteral("10"));
    key(*a, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    const QString stored = QStringLiteral("SELECT Finalizada, VrVenda, VrRecebido FROM tbVendas WHERE Chave = ?");
    QCOMPARE(sql::select(db(), stored, { saleA }).rows.value(0), (QVariantList { QStringLiteral("S"), 5.5, 10.0 }));
    QCOMPARE(sql::select(db(), stored, { saleB }).rows.value(0).value(0).toString(), QStringLiteral("N"));
    m_prompt->clear();
    key(*a, Qt::Key_F5);
    QVERIFY(m_prompt->shown.isEmpty());
    QCOMPARE(a->titleText(), QStringLiteral("CAIXA LIVRE"));
    QCOMPARE(a->sales().number(QStringLiteral("CodVenda")), 3.0);
    const qint64 nextA = saleKeyOf(*a);

    // The same for the second counter, with the first one's new sale open.
    typeReceived(*b, QStringLiteral("20"));
    key(*b, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(sql::select(db(), stored, { saleB }).rows.value(0), (QVariantList { QStringLiteral("S"), 20.0, 20.0 }));
    key(*b, Qt::Key_F5);
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Venda Finalizada com Sucesso!") });
    QCOMPARE(b->sales().number(QStringLiteral("CodVenda")), 4.0);
    const qint64 nextB = saleKeyOf(*b);
    QCOMPARE(owners(db()),
        (QList<QVariantList> { { nextA, QStringLiteral("CAIXA-1") }, { nextB, QStringLiteral("CAIXA-2") } }));

    // The first computer goes down mid-sale: opened again, it resumes its own sale, not the last one.
    scan(*a, QStringLiteral("7891000000024"));
    a.reset();
    a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    QCOMPARE(saleKeyOf(*a), nextA);
    QCOMPARE(a->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    QCOMPARE(a->subTotalText(), QStringLiteral("5,50"));
    // Its own open sale still holds F5 and leaving back; the other counter's does not.
    key(*a, Qt::Key_F5);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Finalize a venda iniciada para inciar outra!"));
    QCOMPARE(saleKeyOf(*a), nextA);
    QCOMPARE(saleKeyOf(*b), nextB);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 4);
}

// A sale an earlier counter left unfinished has no owner: the first counter to open takes it over,
// as one computer always resumed it; a second counter starts its own.
void TestCounter::saleLeftOpenByAnEarlierCounterGoesToOneComputer()
{
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, Finalizada, VrVenda, VLDesconto, VenOs) VALUES (1, 'N', 5.5, 0, "
            "'PV')"))
                .ok());
    const qint64 left = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Qtd, ValorUni, Monitorar) VALUES (?, 1, ?, 1, "
                       "5.5, 'N')"),
        { left, cable })
                .ok());
    QCOMPARE(owners(db()), QList<QVariantList>());

    const std::unique_ptr<Database> other = m_tdb->openAnother();
    auto a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    QCOMPARE(saleKeyOf(*a), left);
    QCOMPARE(a->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    QCOMPARE(a->subTotalText(), QStringLiteral("5,50"));
    auto b = counterAt(*other, QStringLiteral("CAIXA-2"), QStringLiteral("JOAO"));
    QCOMPARE(b->titleText(), QStringLiteral("CAIXA LIVRE"));
    QCOMPARE(b->sales().number(QStringLiteral("CodVenda")), 2.0);
    QCOMPARE(owners(db()),
        (QList<QVariantList> { { left, QStringLiteral("CAIXA-1") }, { saleKeyOf(*b), QStringLiteral("CAIXA-2") } }));
    QVERIFY(m_prompt->shown.isEmpty());
}

// Two counters show the same open sale (the second located it): what the first one does stands,
// the second is told what changed and shows the sale as it is now.
void TestCounter::secondCounterFindsTheSaleChanged_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("finalized"); // what stands: finalized with the first one's amount, or gone
    QTest::newRow("finalized, then finalized")
        << int(Qt::Key_F11) << int(Qt::Key_F11) << counter::saleFinalizedElsewhere << true;
    QTest::newRow("finalized, then cancelled")
        << int(Qt::Key_F11) << int(Qt::Key_F4) << counter::saleFinalizedElsewhere << true;
    QTest::newRow("cancelled, then finalized")
        << int(Qt::Key_F4) << int(Qt::Key_F11) << counter::saleCancelledElsewhere << false;
    QTest::newRow("cancelled, then cancelled")
        << int(Qt::Key_F4) << int(Qt::Key_F4) << counter::saleCancelledElsewhere << false;
}

void TestCounter::secondCounterFindsTheSaleChanged()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, told);
    QFETCH(bool, finalized);
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    auto a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    key(*a, Qt::Key_F9);
    scan(*a, QStringLiteral("7891000000024"));
    const qint64 sale = saleKeyOf(*a);
    auto b = counterAt(*other, QStringLiteral("CAIXA-2"), QStringLiteral("JOAO"));
    const qint64 own = saleKeyOf(*b);
    m_prompt->input(QStringLiteral("1"));
    key(*b, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(saleKeyOf(*b), sale);
    QCOMPARE(b->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));

    typeReceived(*a, QStringLiteral("10"));
    typeReceived(*b, QStringLiteral("50"));
    if (first == Qt::Key_F4)
        m_prompt->no(); // cancelled, the counter asks about leaving, and stays
    key(*a, first);
    QVERIFY(m_prompt->queueEmpty());
    QVERIFY(!m_prompt->messages().contains(told));

    m_prompt->clear();
    key(*b, second);
    QCOMPARE(m_prompt->messages(), QStringList { told });
    QVERIFY(b->isVisible());
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT Finalizada, VrRecebido FROM tbVendas WHERE Chave = ?"), { sale });
    if (finalized) {
        QCOMPARE(r.rows.value(0), (QVariantList { QStringLiteral("S"), 10.0 }));
        QCOMPARE(saleKeyOf(*b), sale);
        QCOMPARE(b->titleText(), QStringLiteral("VENDA JÁ FINALIZADA"));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL"),
                     { sale }),
            1);
    } else {
        QCOMPARE(r.size(), 0);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
        // The sale is gone: the counter lands on the one that now follows it, its own.
        QCOMPARE(saleKeyOf(*b), own);
        QCOMPARE(b->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    }
    // The other counter's own sale was never touched.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?"), { own }).scalar(),
        QVariant(QStringLiteral("N")));
    QCOMPARE(owners(db()), (QList<QVariantList> { { own, QStringLiteral("CAIXA-2") } }));
}

// The state changes themselves, on two connections, one right after the other as two computers
// racing would run them: exactly one takes effect; the other writes nothing and says why.
void TestCounter::stateChangesTakeEffectOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("told");
    QTest::newRow("finalize, finalize") << QStringLiteral("finalize") << QStringLiteral("finalize")
                                        << counter::saleFinalizedElsewhere;
    QTest::newRow("finalize, cancel the open sale")
        << QStringLiteral("finalize") << QStringLiteral("cancel") << counter::saleFinalizedElsewhere;
    QTest::newRow("cancel, finalize") << QStringLiteral("cancel") << QStringLiteral("finalize")
                                      << counter::saleCancelledElsewhere;
    QTest::newRow("cancel, cancel") << QStringLiteral("cancel") << QStringLiteral("cancel")
                                    << counter::saleCancelledElsewhere;
    QTest::newRow("delete in any state, finalize")
        << QStringLiteral("delete") << QStringLiteral("finalize") << counter::saleCancelledElsewhere;
}

void TestCounter::stateChangesTakeEffectOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, told);
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, Finalizada, VrVenda, VLDesconto, VenOs) VALUES (1, 'N', 5.5, 0, "
            "'PV')"))
                .ok());
    const qint64 sale = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    QVERIFY(counter::ownSale(db(), sale, QStringLiteral("CAIXA-1"), QStringLiteral("MARIA")));
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Qtd, ValorUni, Monitorar) VALUES (?, 1, ?, 1, "
                       "5.5, 'N')"),
        { sale, cable })
                .ok());
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    int ties = 0;
    auto act = [&](Database& on, const QString& what, double received) {
        if (what == QLatin1String("finalize"))
            return counter::finalizeSale(
                on, sale, { received, 0, QStringLiteral("CONSUMIDOR"), QDate(2026, 3, 14), QStringLiteral("N") }, [&] {
                    ++ties;
                    return true;
                });
        return counter::removeSale(
            on, sale, what == QLatin1String("cancel") ? std::optional<QString>(QStringLiteral("N")) : std::nullopt);
    };
    const counter::Outcome one = act(db(), first, 10);
    QVERIFY2(bool(one), qPrintable(one.message));
    const counter::Outcome two = act(*other, second, 50);
    QVERIFY(!two);
    QVERIFY(two.changedElsewhere());
    QCOMPARE(two.message, told);
    QCOMPARE(ties, first == QLatin1String("finalize") ? 1 : 0);
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT Finalizada, VrRecebido FROM tbVendas WHERE Chave = ?"), { sale });
    if (first == QLatin1String("finalize")) {
        QCOMPARE(r.rows.value(0), (QVariantList { QStringLiteral("S"), 10.0 }));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 1);
    } else {
        QCOMPARE(r.size(), 0);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
    }
    // Finalized or gone, the sale belongs to nobody any more.
    QCOMPARE(owners(db()), QList<QVariantList>());
}

// Finalizing and the sale's place in the till are one unit: a till that refuses leaves the sale
// open and owned; a lock another computer holds past the wait is tried once more, then named.
void TestCounter::finalizingIsOneUnitWithTheTill()
{
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, Finalizada, VrVenda, VLDesconto, VenOs) VALUES (1, 'N', 5.5, 0, "
            "'PV')"))
                .ok());
    const qint64 sale = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    QVERIFY(counter::ownSale(db(), sale, QStringLiteral("CAIXA-1"), QStringLiteral("MARIA")));
    const counter::Finalization f { 10, 0, QStringLiteral("CONSUMIDOR"), QDate(2026, 3, 14), QStringLiteral("N") };
    const QString state = QStringLiteral("SELECT Finalizada, COALESCE(VrRecebido, 0) FROM tbVendas WHERE Chave = ?");

    const counter::Outcome refused = counter::finalizeSale(db(), sale, f, [] { return false; });
    QVERIFY(!refused);
    QVERIFY(!refused.changedElsewhere());
    QCOMPARE(sql::select(db(), state, { sale }).rows.value(0), (QVariantList { QStringLiteral("N"), 0.0 }));
    QCOMPARE(owners(db()), (QList<QVariantList> { { sale, QStringLiteral("CAIXA-1") } }));

    const std::unique_ptr<Database> other = m_tdb->openAnother();
    db().setLockWait(200);
    QSqlQuery hold(other->sql());
    // The other computer is in the middle of a write: the file's write lock, the server's sales table.
    QVERIFY2(hold.exec(testengine::postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")),
        qPrintable(hold.lastError().text()));
    if (testengine::postgres())
        QVERIFY2(
            hold.exec(QStringLiteral("LOCK TABLE tbvendas IN EXCLUSIVE MODE")), qPrintable(hold.lastError().text()));
    int ties = 0;
    const counter::Outcome busy = counter::finalizeSale(db(), sale, f, [&] {
        ++ties;
        return true;
    });
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    QVERIFY(!busy);
    QVERIFY(!busy.changedElsewhere());
    QVERIFY2(busy.message.startsWith(QStringLiteral("Não foi possível finalizar a venda: outro computador está usando "
                                                    "estes dados")),
        qPrintable(busy.message));
    QCOMPARE(ties, 0);
    QCOMPARE(sql::select(db(), state, { sale }).rows.value(0), (QVariantList { QStringLiteral("N"), 0.0 }));

    QVERIFY(counter::finalizeSale(db(), sale, f, [&] {
        ++ties;
        return true;
    }));
    QCOMPARE(ties, 1);
    QCOMPARE(sql::select(db(), state, { sale }).rows.value(0), (QVariantList { QStringLiteral("S"), 10.0 }));
    QCOMPARE(owners(db()), QList<QVariantList>());
}
