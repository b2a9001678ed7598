// The counter at a scanner's pace and by keyboard: refusals that leave the code box ready, messages
// that eat no scan, questions that open on "Não", panels that Esc closes.
#include "CounterFixture.h"

void TestCounter::refusalLeavesAnEmptyCodeBoxOfOneUnit_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("unknown code") << QStringLiteral("7890000000001") << QStringLiteral("01")
                                  << QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!");
    QTest::newRow("above the stock") << QStringLiteral("7891000000017") << QStringLiteral("200") << lateSale;
    QTest::newRow("out of stock") << QStringLiteral("1234567") << QStringLiteral("01") << noStock;
    QTest::newRow("quantity zero") << QStringLiteral("7891000000024") << QStringLiteral("0")
                                   << QStringLiteral("Quantidade: A quantidade deve ser maior que zero!");
}

void TestCounter::refusalLeavesAnEmptyCodeBoxOfOneUnit()
{
    QFETCH(QString, code);
    QFETCH(QString, quantity);
    QFETCH(QString, refusal);
    addProduct(db(), 1234567.0, QStringLiteral("PILHA AA"), 4.0, QStringLiteral("S"), QStringLiteral("N"));
    TFormFrenteCaixa& form = openCounter();
    scan(form, code, quantity);
    QCOMPARE(m_prompt->messages(), QStringList { refusal });
    QCOMPARE(form.codeBox()->text(), QString());
    QVERIFY(form.codeBox()->hasFocus());
    QCOMPARE(form.quantityBox()->text(), QStringLiteral("01"));
    // The next scan, typed without a look at the screen, is one unit of the next product.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7891000000024"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(storedItems(db(), currentSaleKey()), QStringList { QStringLiteral("7891000000024x1") });
    QCOMPARE(m_prompt->messages().size(), 1);
}

void TestCounter::scannerAtFullPaceThroughMessages_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    const QString penCode = QStringLiteral("7891000000017"), cableCode = QStringLiteral("7891000000024");
    const QString unknown = QStringLiteral("7890000000001");
    const QString empty = QStringLiteral("1234567");
    QTest::newRow("unknown code between scans")
        << QStringList { penCode, unknown, cableCode, cableCode }
        << QStringList { penCode + "x1", cableCode + "x1", cableCode + "x1" }
        << QStringList { QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!") };
    QTest::newRow("above the stock, then scans")
        << QStringList { QStringLiteral("q:200"), penCode, cableCode, penCode }
        << QStringList { cableCode + "x1", penCode + "x1" } << QStringList { lateSale };
    QTest::newRow("out of stock twice in a row")
        << QStringList { empty, empty, cableCode } << QStringList { cableCode + "x1" }
        << QStringList { noStock, noStock };
    QTest::newRow("refused last, closed by the cashier")
        << QStringList { cableCode, unknown } << QStringList { cableCode + "x1" }
        << QStringList { QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!") };
    QTest::newRow("scanned into the quantity box") << QStringList { QStringLiteral("qscan:") + cableCode, penCode }
                                                   << QStringList { cableCode + "x1", penCode + "x1" } << QStringList();
    QTest::newRow("quantity typed, then refused, then scans")
        << QStringList { QStringLiteral("q:3"), cableCode, unknown, penCode }
        << QStringList { cableCode + "x3", penCode + "x1" }
        << QStringList { QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!") };
}

void TestCounter::scannerAtFullPaceThroughMessages()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    addProduct(db(), 1234567.0, QStringLiteral("PILHA AA"), 4.0, QStringLiteral("S"), QStringLiteral("N"));
    TFormFrenteCaixa& form = openCounter();
    ShownPrompt boxes;
    Scanner scanner(form, steps);
    scanner.start();
    QTRY_VERIFY_WITH_TIMEOUT(scanner.finished(), 20000);
    QCOMPARE(storedItems(db(), currentSaleKey()), stored);
    QCOMPARE(boxes.messages, shown);
    QCOMPARE(form.codeBox()->text(), QString());
    QCOMPARE(form.quantityBox()->text(), QStringLiteral("01"));
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")),
        sql::select(
            db(), QStringLiteral("SELECT SUM(Qtd * ValorUni) FROM tbItems WHERE Link = ?"), { currentSaleKey() })
            .scalar()
            .toDouble());
}

void TestCounter::removingAndLeavingAskOpeningOnNo()
{
    TFormFrenteCaixa& form = openCounter();
    scan(form, QStringLiteral("7891000000024"));
    scan(form, QStringLiteral("7891000000017"));
    // Ctrl+E removes the item shown in the grid, the last one read, after a question opening on "Não".
    m_prompt->no();
    key(form, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_prompt->shown.at(0).text, QStringLiteral("Remover Item: CANETA AZUL Total de R$ 10,00 ?"));
    QCOMPARE(m_prompt->shown.at(1).text, QStringLiteral("Comfirme a remoção do item!"));
    QVERIFY(m_prompt->shown.at(1).opensOnNo);
    QCOMPARE(storedItems(db(), currentSaleKey()).size(), 2);
    m_prompt->yes();
    key(form, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(storedItems(db(), currentSaleKey()), QStringList { QStringLiteral("7891000000024x1") });
    QVERIFY(buttonOf(form, QStringLiteral("Excluir Item (Ctrl+E)")));

    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    m_prompt->no();
    key(form, Qt::Key_F12);
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Sair da tela de Venda?"));
    QVERIFY(m_prompt->shown.last().opensOnNo);
    QVERIFY(form.isVisible());
    // The question that only looks a client up keeps "Sim" first.
    key(form, Qt::Key_F5);
    key(form, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClicks(form.clientPanel()->clientCode, QStringLiteral("8"));
    m_prompt->no();
    QTest::keyClick(form.clientPanel()->clientCode, Qt::Key_Return);
    QCOMPARE(
        m_prompt->shown.last().text, QStringLiteral("Este código de cliente não foi cadastrado, cadastrar agora?"));
    QVERIFY(!m_prompt->shown.last().opensOnNo);
}

void TestCounter::escClosesThePanelOnTop_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("panel");
    QTest::newRow("client") << int(Qt::Key_C) << int(Qt::ControlModifier) << QStringLiteral("client");
    QTest::newRow("seller") << int(Qt::Key_V) << int(Qt::ControlModifier) << QStringLiteral("client");
    QTest::newRow("discount") << int(Qt::Key_F1) << int(Qt::NoModifier) << QStringLiteral("discount");
    QTest::newRow("payment") << int(Qt::Key_F6) << int(Qt::NoModifier) << QStringLiteral("payment");
    QTest::newRow("password") << int(Qt::Key_X) << int(Qt::ControlModifier) << QStringLiteral("password");
}

void TestCounter::escClosesThePanelOnTop()
{
    QFETCH(int, opener);
    QFETCH(int, modifiers);
    QFETCH(QString, panel);
    TFormFrenteCaixa& form = openCounter();
    scan(form, QStringLiteral("7891000000024"));
    QWidget* shown = panel == QLatin1String("client") ? static_cast<QWidget*>(form.clientPanel())
        : panel == QLatin1String("discount")          ? static_cast<QWidget*>(form.discountPanel())
        : panel == QLatin1String("payment")           ? static_cast<QWidget*>(form.paymentPanel())
                                                      : static_cast<QWidget*>(form.passwordPanel());
    key(form, opener, Qt::KeyboardModifiers(modifiers));
    QVERIFY(shown->isVisible());
    key(form, Qt::Key_Escape);
    QVERIFY(!shown->isVisible());
    QVERIFY(form.isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    QCOMPARE(m_prompt->messages(), QStringList());
    // With nothing on top, Esc is leaving, refused while the sale is open.
    key(form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(m_prompt->messages().size(), 1);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("Para fechar o modulo Caixa")));
}

void TestCounter::paymentPanelLeavesReceivedAndChangeInSight()
{
    TFormFrenteCaixa& form = openCounter();
    form.resize(1366 - 40, 768 - 80);
    scan(form, QStringLiteral("7891000000024"));
    key(form, Qt::Key_F6);
    QVERIFY(form.paymentPanel()->isVisible());
    QVERIFY(form.receivedBox()->hasFocus());
    auto onForm = [&form](QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
    auto* change = form.findChild<QLabel*>(QStringLiteral("fldTotalRecibido"));
    QVERIFY(change);
    QVERIFY(!form.paymentPanel()->geometry().intersects(onForm(form.receivedBox())));
    QVERIFY(!form.paymentPanel()->geometry().intersects(onForm(change)));
    QVERIFY(form.rect().contains(form.paymentPanel()->geometry()));
    QTest::keyClick(form.receivedBox(), Qt::Key_Backspace);
    QTest::keyClicks(form.receivedBox(), QStringLiteral("20"));
    QCOMPARE(form.changeText(), QStringLiteral("14,50"));
    // F2 shows the panel in the same place.
    key(form, Qt::Key_F2);
    QVERIFY(!form.paymentPanel()->isVisible());
    key(form, Qt::Key_F2);
    QVERIFY(!form.paymentPanel()->geometry().intersects(onForm(change)));
}

void TestCounter::finalizedSaleGreysItsCommands()
{
    const QStringList changing = { QStringLiteral("Desconto (F1)"), QStringLiteral("Forma Pg (F2)"),
        QStringLiteral("Cancelar (F4)"), QStringLiteral("Finalizar (F6)"), QStringLiteral("Excluir Item (Ctrl+E)") };
    const QStringList always = { QStringLiteral("F3 - Busca Produto "), QStringLiteral("Nova Venda (F5)"),
        QStringLiteral("Cupom Ñ Fiscal"), QStringLiteral("Imprimir A4"), QStringLiteral("Sair (F12)") };
    auto enabled = [this](const QStringList& captions) {
        QList<bool> out;
        for (const QString& c : captions) {
            QPushButton* b = buttonOf(*m_form, c);
            out.append(b && b->isEnabled());
        }
        return out;
    };
    const QList<bool> on(5, true), off(5, false);
    TFormFrenteCaixa& form = openCounter();
    scan(form, QStringLiteral("7891000000024"));
    QCOMPARE(enabled(changing), on);
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    QCOMPARE(form.titleText(), QStringLiteral("VENDA FINALIZADA"));
    QCOMPARE(enabled(changing), off);
    QCOMPARE(enabled(always), on);
    // Finalized without anyone identified: the consumer's sale, as the empty panel would have made it.
    const sql::Result r = sql::select(
        db(), QStringLiteral("SELECT NomeCliente, CodCliente FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("CONSUMIDOR"), 0.0 }));
    key(form, Qt::Key_F5);
    QCOMPARE(form.titleText(), QStringLiteral("CAIXA LIVRE"));
    QCOMPARE(enabled(changing), on);
}
