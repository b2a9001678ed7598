/*
 * Drives the counter screen through simulated keys, scans and panel clicks, then checks what the
 * sale and item tables, the prompt's record, printer port files and generated documents hold. init
 * gives every test a fresh database with two products, a tracked pen at 10,00 with 100 entered and
 * an untracked cable at 5,50, plus a fixed clock and a 10 percent discount limit; cleanup tears
 * these down in reverse. Tests open the screen through openCounter, queue answers on the scripted
 * prompt before the key that asks, and read its messages afterwards. Several tests also open extra
 * windows or dialogs and catch them from timers or the dialog interceptor so nothing waits for a
 * user.
 */
#include "CounterFixture.h"

void TestCounter::init()
{
    // Each test starts on its own database, so sale numbers begin at 1 and no earlier test's rows
    // leak in.
    m_tdb = std::make_unique<TestDatabase>();
    m_tdb->unlockUsers();
    m_prompt = std::make_unique<ScriptedPrompt>();
    // The small coupon test expects this same moment as its printed date and time, so the clock
    // must stay fixed for the whole test.
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    addProduct(db(), pen, QStringLiteral("CANETA AZUL"), 10.0, QStringLiteral("S"), QStringLiteral("N"));
    addProduct(db(), cable, QStringLiteral("CABO USB"), 5.5, QStringLiteral("N"), QStringLiteral("N"));
    addEntry(db(), pen, 100);
    // With a 10 percent limit a 25,50 sale allows at most 2,55 of discount, the figure the
    // discount tests work around.
    setDiscountPercent(db(), 10);
}

void TestCounter::cleanup()
{
    // The form goes first because it holds a reference to the database, which is released last.
    m_form.reset();
    // Clears any dialog interceptor a test installed, so no later test has its dialogs answered by
    // an earlier test's handler.
    screens::setInterceptor({});
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

TFormFrenteCaixa& TestCounter::openCounter()
{
    m_form = std::make_unique<TFormFrenteCaixa>(db(), QStringLiteral("MARIA"), QStringLiteral("S"));
    m_form->show();
    m_form->activateWindow();
    // Only a warning: the helper key() still sends to the code box when focus is elsewhere, so a
    // test can go on without an active window.
    if (!QTest::qWaitForWindowActive(m_form.get()))
        qWarning("the counter did not become the active window");
    return *m_form;
}

void TestCounter::numberingTakesADeletedLastNumberAgain()
{
    TFormFrenteCaixa& form = openCounter();
    // A fresh database has no earlier sale, so the counter opens on number 1.
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 1.0);
    QCOMPARE(form.titleText(), QStringLiteral("CAIXA LIVRE"));
    // The first scan goes straight in: the client panel waits for Ctrl+C.
    QVERIFY(!form.clientPanel()->isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    QCOMPARE(form.sales().text(QStringLiteral("ForPagamento")), QStringLiteral("DINHEIRO"));

    // F5 refuses while the sale is open.
    key(form, Qt::Key_F5);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Finalize a venda iniciada para inciar outra!"));
    // The refused F5 must not create a second sale row; only the open one exists.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 1);

    // Ten sales of one cable each, received 10 and finalized with F11; the number checked at the
    // top of each pass grows by one.
    for (int n = 1; n <= 10; ++n) {
        QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), double(n));
        scan(form, QStringLiteral("7891000000024"));
        typeReceived(form, QStringLiteral("10"));
        key(form, Qt::Key_F11);
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
        // No F5 after the tenth sale, so sale 10 stays on the screen as the last, finalized sale
        // to be deleted.
        if (n < 10)
            key(form, Qt::Key_F5);
    }
    QCOMPARE(form.titleText(), QStringLiteral("VENDA FINALIZADA"));
    // Sale 10 goes with the administrator's password; the next sale takes its number again.
    key(form, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClicks(form.passwordPanel()->password, TestDatabase::adminPassword);
    QTest::keyClick(form.passwordPanel()->password, Qt::Key_Return);
    // Deleting sale 10 leaves rows 1 to 9, and the following F5 hands out 10 again, so the next
    // number follows the highest sale left rather than a stored counter.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 9);
    QCOMPARE(form.titleText(), QStringLiteral("VENDA JÁ FINALIZADA"));
    key(form, Qt::Key_F5);
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 10.0);
}

void TestCounter::stockRule_data()
{
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<QString>("allowSale");
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("usedByWorkshop");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("refusal");

    const QString S = QStringLiteral("S"), N = QStringLiteral("N");
    // The product gets 5 entered; stock left is 5 minus sold minus the workshop's use, e.g. 5 - 3
    // - 0 = 2 for the first two rows and 5 - 3 - 2 = 0 for the last. An empty refusal means the
    // item must be accepted silently.
    QTest::newRow("2 of 2 left") << S << N << 3.0 << 0.0 << QStringLiteral("2") << QString();
    QTest::newRow("3 of 2 left") << S << N << 3.0 << 0.0 << QStringLiteral("3") << lateSale;
    QTest::newRow("all sold, 1") << S << N << 5.0 << 0.0 << QStringLiteral("1") << noStock;
    QTest::newRow("all sold, 4") << S << N << 5.0 << 0.0 << QStringLiteral("4") << noStock;
    // With nothing left the whole quantity 2,5 still goes in, since a fractional quantity never
    // meets the stock check.
    QTest::newRow("fraction is never checked") << S << N << 5.0 << 0.0 << QStringLiteral("2,5") << QString();
    QTest::newRow("may be sold short") << S << S << 5.0 << 0.0 << QStringLiteral("9") << QString();
    QTest::newRow("not tracked") << N << N << 5.0 << 0.0 << QStringLiteral("9") << QString();
    QTest::newRow("workshop took the rest") << S << N << 3.0 << 2.0 << QStringLiteral("1") << noStock;
}

void TestCounter::stockRule()
{
    QFETCH(QString, monitor);
    QFETCH(QString, allowSale);
    QFETCH(double, sold);
    QFETCH(double, usedByWorkshop);
    QFETCH(QString, quantity);
    QFETCH(QString, refusal);

    const double code = 1234567.0;
    addProduct(db(), code, QStringLiteral("PILHA AA"), 4.0, monitor, allowSale);
    addEntry(db(), code, 5);
    // Every row has a positive sold figure, so each run has one finalized earlier sale taking part
    // of the 5 entered.
    addSoldItem(db(), code, sold);
    if (usedByWorkshop > 0) {
        // The workshop's use is an order row plus an item row that points to that order's key
        // through CodVenda, so it counts against the same product's stock.
        QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO TOrdemServico (OsOc) VALUES ('PV')")).ok());
        const qint64 order
            = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM TOrdemServico")).scalar().toLongLong();
        QVERIFY(sql::exec(db(),
            QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Qtd, Monitorar) VALUES (?, ?, ?, 'S')"),
            { order, code, usedByWorkshop })
                    .ok());
    }
    TFormFrenteCaixa& form = openCounter();
    // F9 settles the client panel as consumer first, so the scan reaches the code box and not the
    // panel.
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("1234567"), quantity);
    // Counts only rows with a code, leaving out the blank row a sale gets when it is totalled.
    const int items = count(db(),
        QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL"), { currentSaleKey() });
    if (refusal.isEmpty()) {
        // An accepted item shows no message at all, not even a notice.
        QCOMPARE(m_prompt->messages(), QStringList());
        QCOMPARE(items, 1);
    } else {
        QCOMPARE(m_prompt->lastMessage(), refusal);
        QCOMPARE(items, 0);
    }
}

void TestCounter::itemsOfTheSaleInProgressCount()
{
    const double code = 1234567.0;
    addProduct(db(), code, QStringLiteral("PILHA AA"), 4.0, QStringLiteral("S"), QStringLiteral("N"));
    addEntry(db(), code, 5);
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    // 5 entered, 3 in this open sale: 2 left, so items of the sale in progress already count
    // against stock.
    scan(form, QStringLiteral("1234567"), QStringLiteral("3"));
    QCOMPARE(form.lastStock(), 2.0);
    // A second 3 against the 2 left is refused as more than stock; a following 2 brings stock to
    // exactly 0 and the last 1 is refused as no stock.
    scan(form, QStringLiteral("1234567"), QStringLiteral("3"));
    QCOMPARE(m_prompt->lastMessage(), lateSale);
    scan(form, QStringLiteral("1234567"), QStringLiteral("2"));
    QCOMPARE(form.lastStock(), 0.0);
    scan(form, QStringLiteral("1234567"), QStringLiteral("1"));
    QCOMPARE(m_prompt->lastMessage(), noStock);
    QCOMPARE(m_prompt->messages().size(), 2);
    // Only the two accepted scans are stored: 3 + 2 = 5, the whole entry.
    QCOMPARE(count(db(), QStringLiteral("SELECT SUM(Qtd) FROM tbItems WHERE CodBarra = ?"), { code }), 5);
}

void TestCounter::totalsAndDiscountLimit()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    // 2 pens at 10,00 plus one cable at 5,50 make 25,50.
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 25.5);
    QCOMPARE(form.subTotalText(), QStringLiteral("25,50"));

    typeDiscount(form, QStringLiteral("2,56"));
    // 2,56 is one cent above 10 percent of 25,50; the panel stays open and nothing is taken off.
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !"));
    QVERIFY(form.discountPanel()->isVisible());
    QCOMPARE(form.sales().number(QStringLiteral("VLDesconto")), 0.0);
    m_prompt->clear();
    auto* box = form.discountPanel()->amount;
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("2,55"));
    // F1 inside the panel's box confirms the amount just as Return does.
    QTest::keyClick(box, Qt::Key_F1);
    QCOMPARE(m_prompt->messages(), QStringList());
    QVERIFY(!form.discountPanel()->isVisible());
    // 25,50 - 2,55 = 22,95.
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 25.5 - 2.55);

    // A new discount is measured against the total less the one given before: 23,50 allows 2,35.
    typeDiscount(form, QStringLiteral("2"));
    // The new discount replaces the earlier one rather than adding to it: 25,50 - 2,00 = 23,50.
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 23.5);
    typeDiscount(form, QStringLiteral("2,40"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !"));
    // The refused 2,40 never reaches the table; the stored discount stays at 2,00.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT VLDesconto FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toDouble(),
        2.0);
}

void TestCounter::discountThenRemovedItemIsCheckedAtFinalizing()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    typeDiscount(form, QStringLiteral("2,55"));
    QVERIFY(!form.discountPanel()->isVisible());

    // Remove the pens: 5,50 of items cannot carry a discount of 2,55.
    QVERIFY(form.items().first());
    QCOMPARE(form.items().text(QStringLiteral("Descricao")), QStringLiteral("CANETA AZUL"));
    // The yes is queued before the removal asks, so the removal goes ahead; the prompt records the
    // question and then a second box titled for the deletion.
    m_prompt->yes();
    form.excluirItem();
    QCOMPARE(m_prompt->shown.at(0).text, QStringLiteral("Remover Item: CANETA AZUL Total de R$ 20,00 ?"));
    QCOMPARE(m_prompt->shown.at(1).title, QStringLiteral("Exclusão"));
    // Removing 20,00 of pens leaves 5,50 with the 2,55 discount still applied: 2,95.
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 5.5 - 2.55);

    typeReceived(form, QStringLiteral("10"));
    // Finalizing checks the discount again against what is left: 10 percent of 5,50 is 0,55, so
    // 2,55 is refused.
    key(form, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !"));
    // The refused finalizing leaves the sale open and shows the discount panel for a new amount.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toString(),
        QStringLiteral("N"));
    QVERIFY(form.discountPanel()->isVisible());
    auto* box = form.discountPanel()->amount;
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // Measured against the 2,95 now on the sale: 0,29 at most.
    QTest::keyClicks(box, QStringLiteral("0,25"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!form.discountPanel()->isVisible());
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    // 5,50 - 0,25 = 5,25, so the stored total shows the new discount replaced the 2,55 one.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT VrVenda FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toDouble(),
        5.25);
}

void TestCounter::unconfirmedDiscountIsPutBack()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("3"));
    // 3 pens make 30,00 and this discount of 1,00 is accepted, leaving 29,00.
    typeDiscount(form, QStringLiteral("1"));
    // Typed above the limit, refused, then closed with "Fechar (x)": the sale keeps 1,00.
    typeDiscount(form, QStringLiteral("9"));
    QVERIFY(form.discountPanel()->isVisible());
    form.fecharDesconto();
    typeReceived(form, QStringLiteral("30"));
    key(form, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT VLDesconto, VrVenda, VrRecebido FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    // Discount 1,00, total 30,00 - 1,00 = 29,00, received 30,00: closing the panel kept the last
    // accepted discount.
    QCOMPARE(r.rows.at(0), (QVariantList { 1.0, 29.0, 30.0 }));
}

void TestCounter::scannerCodeWithLeadingZerosAndBlankFirstRow()
{
    addProduct(db(), 42.0, QStringLiteral("BALA"), 0.25, QStringLiteral("N"), QStringLiteral("N"));
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    // Totalled before the first product: one blank row, which the first read fills.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { currentSaleKey() }), 1);
    // The leading zeros still find product 42, and the scan fills the blank row instead of adding
    // one, so the count stays at 1.
    scan(form, QStringLiteral("0000000000042"), QStringLiteral("4"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { currentSaleKey() }), 1);
    QCOMPARE(form.titleText(), QStringLiteral("BALA"));
    // 4 x 0,25 = 1,00. After a read the code box is emptied and the quantity goes back to 01.
    QCOMPARE(form.itemTotalText(), QStringLiteral("1,00"));
    QCOMPARE(form.codeBox()->text(), QString());
    QCOMPARE(form.quantityBox()->text(), QStringLiteral("01"));
    scan(form, QStringLiteral("42"));
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT CodBarra, Descricao, Qtd, ValorUni, Monitorar, CodVenda FROM tbItems WHERE Link = ? "
                       "ORDER BY Chave"),
        { currentSaleKey() });
    // The second scan adds a row of its own: the blank row was filled once, and 1,00 + 0,25 =
    // 1,25.
    QCOMPARE(r.size(), 2);
    // The first row keeps the code as a number, the product's description, price and stock flag,
    // and the sale number 1 in CodVenda.
    QCOMPARE(r.rows.at(0), (QVariantList { 42.0, QStringLiteral("BALA"), 4.0, 0.25, QStringLiteral("N"), 1.0 }));
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 1.25);

    // An unknown code shows a message and a changed title, and the code box is emptied for the
    // next read.
    scan(form, QStringLiteral("999"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Codigo 999 não cadastrado digite novamente!"));
    QCOMPARE(form.titleText(), QStringLiteral("Codigo Não Cadastrado"));
    QCOMPARE(form.codeBox()->text(), QString());
}

void TestCounter::quantityMustBeAPositiveNumber_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-2");
    QTest::newRow("not a number") << QStringLiteral("2x");
    QTest::newRow("empty") << QString();
}

void TestCounter::quantityMustBeAPositiveNumber()
{
    QFETCH(QString, quantity);
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), quantity);
    // Zero, negative, non-numeric and empty quantities each give exactly one message and no item,
    // so the sale total stays at zero.
    QCOMPARE(m_prompt->messages().size(), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 0);
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 0.0);
}

void TestCounter::consumerAndFinalizedSaleRefusesReads()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(form.clientPanel()->clientCode->hasFocus());
    // F9 closes the client panel and stores the sale as a consumer sale with client code 0.
    key(form, Qt::Key_F9);
    QVERIFY(!form.clientPanel()->isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    const sql::Result r = sql::select(
        db(), QStringLiteral("SELECT NomeCliente, CodCliente FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("CONSUMIDOR"), 0.0 }));

    scan(form, QStringLiteral("7891000000024"));
    // Received exactly the 5,50 total, so the sale finalizes with no change.
    typeReceived(form, QStringLiteral("5,50"));
    key(form, Qt::Key_F11);
    // Cleared so the checks below see only what the second scan and the removal show.
    m_prompt->clear();
    scan(form, QStringLiteral("7891000000024"));
    QCOMPARE(m_prompt->lastMessage(),
        QStringLiteral(
            "Prezado Operador:\r\nVenda ja finalizada Não Possivel mais Alteração!\r\n     Para Inserir Nova "
            "Venda Tecle (F5)!"));
    // The refused scan adds no row; the one cable of the finalized sale remains.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 1);
    QCOMPARE(form.codeBox()->text(), QString());
    // Removal on a finalized sale is refused with its own message, and the item count stays at
    // one.
    form.excluirItem();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Ja finalizada não é Possivel Modificações!"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 1);
}

void TestCounter::clientAndSellerByKeyboard()
{
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (7, 'ANA LIMA')")).ok());
    TFormFrenteCaixa& form = openCounter();
    auto* panel = form.clientPanel();
    key(form, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(panel->clientCode->hasFocus());
    QTest::keyClicks(panel->clientCode, QStringLiteral("8"));
    // Queued no declines registering the unknown client 8; the question is kept in shown, not in
    // messages(), as the last check of this test bears out.
    m_prompt->no();
    QTest::keyClick(panel->clientCode, Qt::Key_Return);
    QCOMPARE(
        m_prompt->shown.last().text, QStringLiteral("Este código de cliente não foi cadastrado, cadastrar agora?"));
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Erro"));

    // Selecting all first makes 7 replace the refused 8 instead of becoming 87.
    panel->clientCode->selectAll();
    QTest::keyClicks(panel->clientCode, QStringLiteral("7"));
    QTest::keyClick(panel->clientCode, Qt::Key_Return);
    // Return on a known code fills the client's name and moves focus to the seller code.
    QCOMPARE(panel->clientName->text(), QStringLiteral("ANA LIMA"));
    QVERIFY(panel->sellerCode->hasFocus());
    QTest::keyClicks(panel->sellerCode, QStringLiteral("12"));
    QTest::keyClick(panel->sellerCode, Qt::Key_Return);
    QVERIFY(!panel->isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT CodCliente, NomeCliente, CodVendedor FROM tbVendas WHERE Chave = ?"),
            { currentSaleKey() });
    // Closing the panel by Return on the seller code stores client code, name and seller together.
    QCOMPARE(r.rows.at(0), (QVariantList { 7.0, QStringLiteral("ANA LIMA"), 12.0 }));

    // Ctrl+V brings the panel back at the seller code; tabbing away from it confirms the panel.
    key(form, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->sellerCode->hasFocus());
    QTest::keyClicks(panel->sellerCode, QStringLiteral("3"));
    // Moving focus away is what confirms the panel; QTRY waits because the panel closes only after
    // the focus change is handled.
    form.quantityBox()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!panel->isVisible());
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT CodVendedor FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toDouble(),
        3.0);
    QCOMPARE(m_prompt->messages(), QStringList());
}

void TestCounter::changeAndFinalizing_data()
{
    // The form column is the index of a payment button in the panel's group; a blank stored column
    // marks a finalizing that must be refused.
    QTest::addColumn<QString>("received");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("stored");
    // Change is received less the 25,50 total: 30 - 25,50 = 4,50 and 20 - 25,50 = -5,50; too
    // little still finalizes.
    QTest::newRow("30,00 in cash") << QStringLiteral("30") << 0 << QStringLiteral("4,50") << QStringLiteral("DINHEIRO");
    QTest::newRow("too little, still finalized")
        << QStringLiteral("20") << 6 << QStringLiteral("-5,50") << QStringLiteral("PARCELADO");
    // An empty box shows 0,00 while 0 shows -25,50; both count as nothing received and are
    // refused.
    QTest::newRow("nothing received") << QString() << 0 << QStringLiteral("0,00") << QString();
    QTest::newRow("0 received") << QStringLiteral("0") << 0 << QStringLiteral("-25,50") << QString();
}

void TestCounter::changeAndFinalizing()
{
    QFETCH(QString, received);
    QFETCH(int, form);
    QFETCH(QString, change);
    QFETCH(QString, stored);

    TFormFrenteCaixa& counter = openCounter();
    key(counter, Qt::Key_F9);
    scan(counter, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(counter, QStringLiteral("7891000000024"));
    key(counter, Qt::Key_F6);
    QVERIFY(counter.paymentPanel()->isVisible());
    // Opening the payment panel with F6 fills the received box with the sale total.
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("25,50"));
    // Choosing a payment form moves the focus into the received box, where typeReceived then
    // types.
    counter.paymentPanel()->forms->button(form)->click();
    QVERIFY(counter.receivedBox()->hasFocus());
    typeReceived(counter, received);
    QCOMPARE(counter.changeText(), change);
    key(counter, Qt::Key_F11);
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT Finalizada, ForPagamento, VrRecebido, VrVenda FROM tbVendas WHERE Chave = ?"),
        { currentSaleKey() });
    if (stored.isEmpty()) {
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("É necessario digitar o valor recebido!"));
        QCOMPARE(r.rows.at(0).at(0).toString(), QStringLiteral("N"));
        return;
    }
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("S"), stored, received.toDouble(), 25.5 }));
    // Even the installment form writes no receivable row at finalizing.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbreceber")), 0);
}

void TestCounter::leavingNeedsAClosedSale()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"));
    // F12 on an open sale is refused with a message naming F11 and F4 as the ways out.
    key(form, Qt::Key_F12);
    QCOMPARE(m_prompt->lastMessage(),
        QStringLiteral(
            "Prezado Operador:\r\nPara fechar o modulo Caixa terá que Comfirmar a venda(F11) ou Cancelar (F4) a "
            "venda já iniciada!"));
    QVERIFY(form.isVisible());
    // Closing the window directly is refused the same way, so the form stays visible.
    form.close();
    QVERIFY(form.isVisible());

    // 6 received against 5,50 finalizes the sale, after which leaving is only asked.
    typeReceived(form, QStringLiteral("6"));
    key(form, Qt::Key_F11);
    // No queued answer is a no: the question is shown and the screen stays; the queued yes then
    // lets the second F12 hide it.
    m_prompt->no();
    key(form, Qt::Key_F12);
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Sair da tela de Venda?"));
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Sair"));
    QVERIFY(form.isVisible());
    m_prompt->yes();
    key(form, Qt::Key_F12);
    QVERIFY(!form.isVisible());
}

void TestCounter::printerSettingDecidesTheCouponAfterFinalizing_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<int>("messages");
    // With printing on, finalizing shows the success message and then the print message; with it
    // off only the success message, and Ctrl+P prints by hand.
    QTest::newRow("prints") << QStringLiteral("S") << 2;
    QTest::newRow("does not print") << QStringLiteral("N") << 1;
}

void TestCounter::printerSettingDecidesTheCouponAfterFinalizing()
{
    QFETCH(QString, print);
    QFETCH(int, messages);
    QTemporaryDir printer;
    // The port is a plain file in a temporary folder, so what the counter writes there can be read
    // back.
    const QString port = printer.filePath(QStringLiteral("lp0"));
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Imprimir, Daruma) VALUES (?, ?, 'B')"), { port, print })
                .ok());
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    key(form, Qt::Key_F11);
    const QStringList shown = m_prompt->messages();
    QCOMPARE(shown.size(), messages);
    QCOMPARE(shown.first(), QStringLiteral("Venda Finalizada com Sucesso!"));
    // The port file exists right after finalizing only when the setting prints automatically.
    QCOMPARE(QFile::exists(port), messages == 2);
    if (messages == 1)
        key(form, Qt::Key_P, Qt::ControlModifier);
    // Either way the last message tells that the print was sent, from finalizing or from Ctrl+P.
    QCOMPARE(m_prompt->messages().last(), QStringLiteral("Impressão Enviada com Sucesso!"));
    QFile written(port);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY(bytes.startsWith("\x0F"));
    // Two cables at 5,50 make the line total 11,00, which is also the coupon's total below.
    QVERIFY(bytes.contains("\r\n2     CABO USB                    R$ 5,50     R$ 11,00\r\n"));
    QVERIFY(bytes.contains("\x0F"
                           "VALOR TOTAL R$.:                    \x12R$ 11,00\r\n"));
    QVERIFY(bytes.contains("Operador(a).: MARIA"));
    QVERIFY(bytes.endsWith("\r\n\x1B\x77\r\n"));
}

// A port that keeps us waiting (here a pipe nobody reads) costs the coupon, never the sale or the
// counter: the finalized sale stays as stored, the reason is shown, nothing claims the coupon went
// out, the window's own events run while it waits, and the counter takes the next sale.
void TestCounter::portThatHoldsUsBackCostsOnlyTheCoupon()
{
    QTemporaryDir printer;
    const QString port = printer.filePath(QStringLiteral("impressora.fifo"));
    // A named pipe with no reader, so opening it for writing cannot complete and the port's
    // deadlines decide.
    QCOMPARE(::mkfifo(QFile::encodeName(port).constData(), 0600), 0);
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
    QVERIFY(sql::exec(
        db(), QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Imprimir, Daruma) VALUES (?, 'S', 'E')"), { port })
                .ok());
    // Shortens the port deadlines for this test and puts the earlier ones back in its destructor,
    // even when a check fails partway.
    struct ShortDeadlines {
        port::Deadlines before = port::defaultDeadlines();
        ShortDeadlines() { port::setDefaultDeadlines({ 300, 300 }); }
        ~ShortDeadlines() { port::setDefaultDeadlines(before); }
    } shortDeadlines;

    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    bool ticked = false;
    // Fires only if the window's events keep running during the print wait inside F11, so ticked
    // proves the counter did not freeze.
    QTimer::singleShot(50, &form, [&ticked] { ticked = true; });
    key(form, Qt::Key_F11);
    QVERIFY(ticked);
    // Ctrl+P meets the same pipe and fails again, giving the third message.
    key(form, Qt::Key_P, Qt::ControlModifier);

    const QStringList shown = m_prompt->messages();
    // One success message and two failures, one from the print at finalizing and one from Ctrl+P;
    // none tells that the print was sent.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.first(), QStringLiteral("Venda Finalizada com Sucesso!"));
    for (const QString& failure : shown.mid(1))
        QVERIFY2(failure.startsWith(
                     QStringLiteral("Não foi possível abrir %1: nenhum programa está recebendo os dados").arg(port)),
            qPrintable(failure));
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT Finalizada, VrRecebido, VrVenda FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    // The sale stays finalized as stored: 20,00 received, 2 x 5,50 = 11,00 total.
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("S"), 20.0, 11.0 }));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 1);

    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    // The next sale gets number 2 as usual, so the failed coupon did not hold the counter back.
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 2.0);
}

// "Reimprimir último cupom" (Alt+U, or the right-click menu) prints the sale this counter finalized
// last again, "2ª VIA" at its head, whatever sale is on the screen; a counter opened since takes the
// finalized sale with the highest number.
void TestCounter::reprintingTheLastCoupon()
{
    QTemporaryDir printer;
    const QString port = printer.filePath(QStringLiteral("lp0"));
    // Reads whatever the port received and deletes it, so each check sees one print only; no file
    // gives empty bytes.
    const auto printed = [&port] {
        QFile f(port);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        QFile::remove(port);
        return bytes;
    };
    const QByteArray head = QByteArray("\x0F") + "2\xAA VIA" + QByteArray(44, ' ') + "\r\n";
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
    // Printing off at finalizing, so the port only gets files from reprints.
    QVERIFY(sql::exec(
        db(), QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Imprimir, Daruma) VALUES (?, 'N', 'B')"), { port })
                .ok());

    TFormFrenteCaixa& form = openCounter();
    // Nothing finalized yet: the reprint refuses and writes nothing.
    key(form, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Nenhuma venda finalizada para reimprimir."));
    QVERIFY(!QFile::exists(port));

    // Sale 1 takes two cables and sale 2 one cable; both are finalized here, so sale 2 is this
    // counter's last.
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    key(form, Qt::Key_F11);
    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"));
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    // Another computer of the shop finalizes a sale with a higher number meanwhile.
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbVendas (CodVenda, Finalizada, NomeCliente, VrVenda, VLDesconto, ForPagamento, "
                       "VenOs) VALUES (3, 'S', 'OUTRO CAIXA', 0, 0, 'DINHEIRO', 'PV')"))
                .ok());
    // The sale opened next is number 4, after the one inserted as 3, and stays open with a pen.
    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"));

    // Alt+U reprints sale 2, this counter's last, not sale 3 with the highest number.
    key(form, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Impressão Enviada com Sucesso!"));
    QByteArray bytes = printed();
    QVERIFY(bytes.startsWith(head));
    QVERIFY(bytes.contains("\r\nVenda No....: 0002"));
    QVERIFY(bytes.contains("\r\n1     CABO USB                    R$ 5,50     R$ 5,50\r\n"));
    QVERIFY(bytes.endsWith("\r\n\x1B\x77\r\n"));
    // The sale on the screen is still the open one, untouched.
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 4.0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE CodVenda = 4 AND Finalizada = 'N'")), 1);

    // A counter opened afresh has finalized nothing itself, so the reprint falls back to the
    // highest finalized number, 3.
    m_form.reset();
    TFormFrenteCaixa& reopened = openCounter();
    // Runs once the context menu is up, picks the reprint action by its caption and presses
    // Return, since the menu waits for a choice while the event below is delivered.
    QTimer::singleShot(0, &reopened, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("Reimprimir último cupom")))
                menu->setActiveAction(a);
        QVERIFY(menu->activeAction());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), reopened.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&reopened, &click);
    bytes = printed();
    QVERIFY(bytes.startsWith(head));
    QVERIFY(bytes.contains("\r\nVenda No....: 0003"));
    QVERIFY(bytes.contains("\r\nCliente.....: OUTRO CAIXA"));
}

void TestCounter::welcomeLineSpellsOut()
{
    TFormFrenteCaixa& form = openCounter();
    // The welcome line starts empty and grows one letter at a time; each step must come within 2,5
    // seconds.
    QCOMPARE(form.welcomeText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(form.welcomeText(), QStringLiteral("S"), 2500);
    QTRY_COMPARE_WITH_TIMEOUT(form.welcomeText(), QStringLiteral("SE"), 2500);
}

void TestCounter::locatingASale()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"));
    // 10 received for 5,50, which is the 4,50 change shown when sale 1 is located again.
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 2.0);

    // The answer is queued before Ctrl+Q, so the prompt returns 1 as the sale number typed.
    m_prompt->input(QStringLiteral("1"));
    key(form, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Digite aqui, o numéro da venda a ser localizado:"));
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 1.0);
    QCOMPARE(form.titleText(), QStringLiteral("VENDA JÁ FINALIZADA"));
    QCOMPARE(form.changeText(), QStringLiteral("4,50"));
    QCOMPARE(form.items().recordCount(), 1);

    m_prompt->input(QStringLiteral("7"));
    key(form, Qt::Key_Q, Qt::ControlModifier);
    // An unknown number shows a message and leaves the located sale on the screen.
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Não localizado !!!"));
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 1.0);

    m_prompt->input(QStringLiteral("2"));
    key(form, Qt::Key_Q, Qt::ControlModifier);
    // The open sale 2 shows its own title and still holds only its blank row, with a null code.
    QCOMPARE(form.titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    // The blank row the open sale got when it was totalled.
    QCOMPARE(form.items().recordCount(), 1);
    QVERIFY(form.items().value(QStringLiteral("CodBarra")).isNull());
}

void TestCounter::cancellingRemovesEveryItemRow()
{
    // An item of another, finalized sale that cancelling must leave alone.
    addSoldItem(db(), pen, 1); // another sale's item stays
    TFormFrenteCaixa& form = openCounter();
    QTest::keyClicks(form.clientPanel()->clientCode, QString());
    key(form, Qt::Key_F4); // confirms the panel as "CONSUMIDOR" first
    QVERIFY(form.isVisible());
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    scan(form, QStringLiteral("7891000000024"));
    const qint64 sale = currentSaleKey();
    // The pen fills the blank row and each cable adds one: three rows.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 3);
    // Queued no answers the leave question asked after the cancel, so the screen stays open.
    m_prompt->no();
    key(form, Qt::Key_F4);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { sale }), 0);
    // Cancelling removed the sale row and all three of its items; only the other sale's item is
    // left.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems")), 1);
    // The sale that is now last is finalized: leaving is asked.
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Sair da tela de Venda?"));
    QVERIFY(form.isVisible());
}

void TestCounter::deletingNeedsTheAdministratorsPassword()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    key(form, Qt::Key_F11);
    const qint64 sale = currentSaleKey();

    key(form, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(form.passwordPanel()->isVisible());
    // Both an empty and a wrong password are refused with the same message, the panel stays open
    // and the box is emptied for the next try.
    for (const QString& wrong : { QString(), QStringLiteral("errada") }) {
        QTest::keyClicks(form.passwordPanel()->password, wrong);
        key(form, Qt::Key_F7);
        QCOMPARE(m_prompt->lastMessage(),
            QStringLiteral(
                "Senha Do Administrador Errada! Digite a Senha do Usuário QZW Corretamente para continuar!"));
        QVERIFY(form.passwordPanel()->isVisible());
        QCOMPARE(form.passwordPanel()->password->text(), QString());
    }
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { sale }), 1);
    // The box shows capitals; the password was saved in lower case and still matches.
    QTest::keyClicks(form.passwordPanel()->password, TestDatabase::adminPassword);
    // Typed in lower case but shown in capitals, and F7 still accepts it.
    QCOMPARE(form.passwordPanel()->password->text(), TestDatabase::adminPassword.toUpper());
    key(form, Qt::Key_F7);
    QVERIFY(!form.passwordPanel()->isVisible());
    // The sale and all its items are gone, and the counted stock is back to the full 100 entered.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { sale }), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
    // The pens of the deleted sale are back in stock.
    QCOMPARE(counter::counterStock(db(), pen).value(), 100.0);
}

void TestCounter::orderDocumentOfAConsumerSale()
{
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Endereco, CIC, CARRO) "
                       "VALUES (1, 'ANA LIMA', 'RUA DAS FLORES 10', '123.456.789-09', 'CENTRO')"))
                .ok());
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));

    counter::SaleDocumentData d;
    const QVariantList record = form.sales().record();
    // Builds the document's sale map from the form's current record, pairing each value with the
    // field name at the same position in the table's definition.
    for (int i = 0; i < record.size(); ++i)
        d.sale.insert(form.sales().def().fields[i].name, record[i]);
    d.client = counter::clientFor(db(), 0);
    // Client code 0 finds no client, so the client fields are left empty.
    QVERIFY(d.client.isEmpty());
    d.items = counter::saleItems(db(), currentSaleKey());
    d.company.empresa = QStringLiteral("LOJA DO ZÉ");
    d.operatorName = QStringLiteral("MARIA");
    d.discountText = QStringLiteral("0,00");
    d.totalText = form.subTotalText();
    d.printedAt = QDateTime(QDate(2026, 3, 14), QTime(9, 45));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("venda.pdf"));
    QVERIFY(printing::exportPdf(counter::saleDocument(d), pdf).isEmpty());
    const QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    // Items 2 + 1 = 3 and subtotal 20,00 + 5,50 = 25,50 must both appear in the text pdftotext
    // extracts.
    for (const char* expected : { "Nº 0001", "Documento sem valor Fiscal", "LOJA DO ZÉ", "Venda no Estado", "DINHEIRO",
             "MARIA", "CONSUMIDOR", "CANETA AZUL", "CABO USB", "7891000000017", "Total de Itens: 3,00",
             "SubTotal R$ 25,50", "Valor Total: 25,50", "DADOS ADICIONAIS / OBS:", "Recebi(emos) de LOJA DO ZÉ" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // No client is found for "CONSUMIDOR", not even the first one: its boxes print empty.
    QVERIFY(!text.contains(QStringLiteral("RUA DAS FLORES")));
    QVERIFY(!text.contains(QStringLiteral("123.456.789-09")));
    // The same document with client 1 now prints its address, document number and neighbourhood.
    d.client = counter::clientFor(db(), 1);
    QVERIFY(printing::exportPdf(counter::saleDocument(d), pdf).isEmpty());
    const QString withClient = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    QVERIFY(withClient.contains(QStringLiteral("RUA DAS FLORES 10")));
    QVERIFY(withClient.contains(QStringLiteral("123.456.789-09")));
    QVERIFY(withClient.contains(QStringLiteral("CENTRO")));

    // Ctrl+A on the screen previews the document.
    bool previewed = false;
    // Fires while the preview opened by Ctrl+A is up, checks its title and closes it so the key
    // press returns.
    QTimer::singleShot(100, [&previewed] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                previewed = preview->windowTitle().contains(QStringLiteral("Impressão c\\ Logo"));
                preview->close();
            }
    });
    key(form, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(previewed);
    QCOMPARE(m_prompt->messages(), QStringList());
}

void TestCounter::smallPaperCouponOfASale()
{
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM empresa")).ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO empresa (Empresa, \"end\", Bairro, Cidade, Uf, Telefone, Telefone2, Cnpj, IE) "
                       "VALUES ('LOJA DO ZÉ', 'RUA A 10', 'CENTRO', 'CAMPINAS', 'SP', '3333-4444', '9999-0000', "
                       "'12.345.678/0001-90', '123')"))
                .ok());
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    // A discount of 1,50 on 25,50 leaves 24,00, both figures expected on the coupon.
    typeDiscount(form, QStringLiteral("1,5"));

    QString title;
    QStringList texts;
    printing::PageSetup page;
    // Reads the preview's page size and every text of its pages, then closes it so Ctrl+D returns.
    QTimer::singleShot(100, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                title = preview->windowTitle();
                page = preview->document().setup;
                for (const printing::Page& p : preview->document().pages)
                    texts << p.textList();
                preview->close();
            }
    });
    key(form, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(title.contains(QStringLiteral("Impressão para Impressoras Não Fiscal!")));
    QCOMPARE(page.widthMm, 77.5);
    QCOMPARE(page.heightMm, 118.8);
    // The small paper has no margins at all.
    QCOMPARE(page.leftMm + page.topMm + page.rightMm + page.bottomMm, 0.0);
    for (const char* expected : { "LOJA DO ZÉ", "RUA A 10, CENTRO, CAMPINAS-SP", "Fones:3333-4444/9999-0000",
             "P.V Nº : 0001", "Data / Hora 14/03/2026 09:30:00", "CLIENTE: CONSUMIDOR", "Cupom Não Fiscal",
             "CANETA AZUL", "2,00", "10,00", "20,00", "CABO USB", "5,50", "25,50", "1,50", "24,00" })
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(u'|')));
}

void TestCounter::pixShowsTheCodeOfTheAmountToPay()
{
    TFormFrenteCaixa& counter = openCounter();
    key(counter, Qt::Key_F9);
    scan(counter, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(counter, QStringLiteral("7891000000024"));
    key(counter, Qt::Key_F6);
    QVERIFY(counter.paymentPanel()->isVisible());

    // No receiver set up: the message says who sets it, and no code is shown.
    bool shown = false;
    // Any dialog reaching this interceptor would set shown; without a receiver none may open.
    screens::ScopedInterceptor none([&](QDialog*) {
        shown = true;
        return 0;
    });
    counter.paymentPanel()->forms->button(counter::PaymentPanel::pix)->click();
    QVERIFY(!shown);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("chave PIX da loja não foi configurada")));

    // An empty string back from save means the settings were stored.
    QCOMPARE(pixsettings::save(db(),
                 { QStringLiteral("loja@exemplo.com.br"), QStringLiteral("Loja do Zé"), QStringLiteral("Recife") }),
        QString());
    QString payload;
    QString copyText;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("pix.png"));
    // Each dialog goes to the interceptor; this one records the PIX window's payload, an image of
    // the whole window and its copy box, then answers 1.
    screens::ScopedInterceptor grab([&](QDialog* d) {
        auto* window = qobject_cast<PixWindow*>(d);
        if (!window)
            return 0;
        payload = window->payload();
        // The whole window as the screen shows it, not only the code.
        window->adjustSize();
        window->grab().toImage().save(png);
        copyText = window->textBox()->text();
        return 1;
    });
    counter.paymentPanel()->forms->button(counter::PaymentPanel::pix)->click();
    // The amount to pay (2 x 10,00 + 5,50), the sale's number as reference, the shop as receiver.
    QVERIFY(payload.contains(QStringLiteral("540525.50")));
    QVERIFY(payload.contains(QStringLiteral("0119loja@exemplo.com.br")));
    QVERIFY(payload.contains(QStringLiteral("5910LOJA DO ZE")));
    // The sale number padded to four digits is the reference inside the payload.
    QVERIFY(payload.contains(
        QStringLiteral("62080504") + counter.sales().text(QStringLiteral("CodVenda")).rightJustified(4, u'0')));
    QCOMPARE(copyText, payload);
    // What the screen shows is what a phone reads.
    QCOMPARE(
        QString::fromUtf8(runTool(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), png }))
            .trimmed(),
        payload);
    // Paid to the cent: no change, and F11 finalizes the sale as paid by PIX.
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("25,50"));
    key(counter, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    const sql::Result r = sql::select(
        db(), QStringLiteral("SELECT ForPagamento, VrRecebido FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    // Stored as paid by PIX with received equal to the 25,50 total.
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("PIX"), 25.5 }));
}

void TestCounter::pixAmountFollowsTheTotal()
{
    QCOMPARE(pixsettings::save(db(),
                 { QStringLiteral("loja@exemplo.com.br"), QStringLiteral("Loja do Zé"), QStringLiteral("Recife") }),
        QString());
    QStringList codes;
    // Records every PIX payload shown and answers each dialog with 1, so none waits.
    screens::ScopedInterceptor grab([&](QDialog* d) {
        if (auto* window = qobject_cast<PixWindow*>(d))
            codes << window->payload();
        return 1;
    });
    TFormFrenteCaixa& counter = openCounter();
    key(counter, Qt::Key_F9);
    scan(counter, QStringLiteral("7891000000024"));
    key(counter, Qt::Key_F6);
    counter.paymentPanel()->forms->button(counter::PaymentPanel::pix)->click();
    QCOMPARE(codes.size(), 1);
    // One cable: the first code asks for 5,50.
    QVERIFY(codes.last().contains(QStringLiteral("54045.50")));
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("5,50"));

    // Another item after the code was shown: the amount received follows the new total at once.
    scan(counter, QStringLiteral("7891000000017"));
    // 5,50 + 10,00 = 15,50 goes into the received box as soon as the pen is scanned.
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("15,50"));

    // F11 does not take the sale on the code the customer scanned: it says why and shows the new one.
    m_prompt->clear();
    key(counter, Qt::Key_F11);
    QVERIFY2(
        m_prompt->lastMessage().contains(QStringLiteral("mudou para R$ 15,50")), qPrintable(m_prompt->lastMessage()));
    // The refused F11 showed a second code for 15,50, and the sale stays open.
    QCOMPARE(codes.size(), 2);
    QVERIFY(codes.last().contains(QStringLiteral("540515.50")));
    const QString pending
        = QStringLiteral("SELECT Finalizada, ForPagamento, VrVenda, VrRecebido FROM tbVendas WHERE Chave = ?");
    QCOMPARE(sql::select(db(), pending, { currentSaleKey() }).rows.at(0).at(0).toString(), QStringLiteral("N"));

    // With the new code shown, F11 stores what the code asked for.
    key(counter, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    // The second F11 finalizes on the code already shown and opens no third window; received
    // equals the 15,50 total.
    QCOMPARE(codes.size(), 2);
    QCOMPARE(sql::select(db(), pending, { currentSaleKey() }).rows.at(0),
        (QVariantList { QStringLiteral("S"), QStringLiteral("PIX"), 15.5, 15.5 }));
}

QTEST_MAIN(TestCounter)
