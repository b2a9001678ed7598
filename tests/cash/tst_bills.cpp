/*
 * Runs tests of the receivables and payables screens against a fresh database, with a prompt that
 * answers from a queue and a clock fixed at 15/02/2024 09:30:05. Each test seeds bills with
 * addBill or plain SQL and drives a screen through its buttons, keys or methods. Answers are
 * queued on the prompt before the action that asks for them. The test then checks the stored rows,
 * the screen's table and labels, and the messages and questions the prompt recorded. Many tests
 * are data-driven, with one row per book.
 */
#include "BillsFixture.h"

void TestBills::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    // Every "today" in the expectations comes from this clock: settle dates of 2024-02-15, the
    // February month range, and 15/02/2024 in labels and reports.
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 2, 15), QTime(9, 30, 5)));
}

void TestBills::cleanup()
{
    // Drops any dialog interceptor a test left behind, then releases the fixtures in the reverse
    // of the order init created them.
    screens::setInterceptor({});
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

void TestBills::newNumberIgnoresTheFilter_data()
{
    QTest::addColumn<Book>("book");
    QTest::addColumn<bool>("withBills");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("expected");
    // Each book gets the same four rows.
    for (Book book : { Book::Receivables, Book::Payables }) {
        const char* name = book == Book::Receivables ? "receivables" : "payables";
        // With no bills the first number is 1.
        QTest::addRow("%s, empty table", name) << book << false << QStringLiteral("Todas") << 1;
        // The highest settled bill is 30, the highest of all 41 (open): 42 either way.
        QTest::addRow("%s, settled shown", name) << book << true << QStringLiteral("Paga") << 42;
        // Hides every bill through a reference search that matches none; the new number is still
        // 42.
        QTest::addRow("%s, nothing shown", name) << book << true << QStringLiteral("nothing") << 42;
        QTest::addRow("%s, all shown", name) << book << true << QStringLiteral("Todas") << 42;
    }
}

void TestBills::newNumberIgnoresTheFilter()
{
    QFETCH(Book, book);
    QFETCH(bool, withBills);
    QFETCH(QString, filter);
    QFETCH(int, expected);
    // Bill 41 is the highest and is open; 30 and 12 are settled. So a filter showing only settled
    // bills would wrongly suggest 31.
    if (withBills) {
        addBill(db(), book, 30, QStringLiteral("LUZ"), QDate(2024, 1, 10), 80, QDate(2024, 1, 10));
        addBill(db(), book, 41, QStringLiteral("AGUA"), QDate(2024, 2, 10), 50);
        addBill(db(), book, 12, QStringLiteral("GAS"), QDate(2023, 12, 10), 20, QDate(2023, 12, 11));
    }
    auto screen = open(db(), book);
    showAndActivate(*screen);
    // The reference search asks for its text, which the queued input supplies.
    if (filter == QLatin1String("nothing")) {
        m_prompt->input(QStringLiteral("NADA"));
        screen->applySearch(bills::SearchButton::Reference);
        QCOMPARE(screen->table().recordCount(), 0);
    } else
        screen->button(filter)->click();
    screen->list()->setFocus();
    // Insert on the list starts a new record.
    QTest::keyClick(screen->list(), Qt::Key_Insert);
    QCOMPARE(screen->table().state(), Table::State::Insert);
    // The number appears padded to six digits, e.g. 42 becomes "000042".
    QCOMPARE(qobject_cast<QLineEdit*>(screen->box(QStringLiteral("Codigo")))->text(),
        QStringLiteral("%1").arg(expected, 6, 10, QLatin1Char('0')));
    type(screen->referenceBox(), QStringLiteral("ALUGUEL"));
    type(screen->box(QStringLiteral("Valordocumento")), QStringLiteral("700,00"));
    // Forgets earlier messages, so only the save's own message is compared.
    m_prompt->clear();
    QVERIFY(screen->gravar());
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Despesa Salva com sucesso!") });
    // Sorted by number so that last() is the highest. The count proves the new number was not
    // stored twice.
    const QVariantList codes = column(db(), book, QStringLiteral("Codigo"), QStringLiteral("Codigo"));
    QCOMPARE(codes.last().toInt(), expected);
    QCOMPARE(codes.count(expected), 1);
}

void TestBills::nextMonthCopy_data()
{
    QTest::addColumn<Book>("book");
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QDate>("copyDue");
    // 2024 is a leap year, so the 31st of January becomes the 29th of February. The 31st of March
    // becomes the 30th of April, the last day of each shorter month.
    QTest::newRow("receivable 31/01 to end of February")
        << Book::Receivables << "31012024" << true << QDate(2024, 2, 29);
    QTest::newRow("payable 31/03 to 30/04") << Book::Payables << "31032024" << true << QDate(2024, 4, 30);
    QTest::newRow("payable, answered No") << Book::Payables << "31032024" << false << QDate();
    QTest::newRow("receivable, answered No") << Book::Receivables << "31012024" << false << QDate();
}

void TestBills::nextMonthCopy()
{
    QFETCH(Book, book);
    QFETCH(QString, due);
    QFETCH(bool, answer);
    QFETCH(QDate, copyDue);
    // An existing bill 9 makes the typed bill 10 and its copy 11.
    addBill(db(), book, 9, QStringLiteral("OUTRA"), QDate(2024, 5, 1), 1);
    auto screen = open(db(), book);
    showAndActivate(*screen);
    screen->novo();
    type(screen->nameBox(), QStringLiteral("CEMIG"));
    type(screen->referenceBox(), QStringLiteral("CONTA DE LUZ"));
    typeMasked(screen->box(QStringLiteral("DataVencimento")), due);
    // A bill saved with a payment date leads the screen to offer a copy for next month; the queued
    // yes or no answers that question.
    typeMasked(screen->box(QStringLiteral("DataPagamento")), QStringLiteral("15022024"));
    // Typed in Brazilian format; it is stored as 1234.5.
    type(screen->box(QStringLiteral("Valordocumento")), QStringLiteral("1.234,50"));
    answer ? m_prompt->yes() : m_prompt->no();
    QVERIFY(screen->gravar());
    // Proves the question was actually asked and used the queued answer.
    QVERIFY(m_prompt->queueEmpty());
    const QVariantList codes = column(db(), book, QStringLiteral("Codigo"));
    // Declining leaves only bill 9 and the new bill 10.
    if (!answer) {
        QCOMPARE(codes, QVariantList({ 9, 10 }));
        QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Despesa Salva com sucesso!") });
        return;
    }
    QCOMPARE(codes.size(), 3);
    QCOMPARE(codes.last().toInt(), 11);
    QCOMPARE(m_prompt->lastMessage(),
        QStringLiteral("Conta cadastrada com sucesso! Vencimento para: ")
            + copyDue.toString(QStringLiteral("dd/MM/yyyy")) + u'!');
    // Stored already: another connection sees it without any further command on the screen.
    auto other = m_tdb->openAnother();
    const sql::Result r = sql::select(*other,
        QStringLiteral(
            "SELECT Nome, Fantasia, Valordocumento, DataEmissao, DataVencimento, DataPagamento FROM %1 WHERE "
            "Codigo = 11")
            .arg(tableOf(book)));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.rows[0][0].toString(), QStringLiteral("CEMIG"));
    QCOMPARE(r.rows[0][1].toString(), QStringLiteral("CONTA DE LUZ"));
    QCOMPARE(r.rows[0][2].toDouble(), 1234.5);
    // The copy is issued today by the fixed clock and stays open, with no payment date.
    QCOMPARE(r.rows[0][3].toString().left(10), QStringLiteral("2024-02-15"));
    QCOMPARE(r.rows[0][4].toString().left(10), copyDue.toString(Qt::ISODate));
    QVERIFY(r.rows[0][5].isNull());
}

void TestBills::settleAndUndo()
{
    addBill(db(), Book::Payables, 3, QStringLiteral("AGUA"), QDate(2024, 2, 20), 45);
    Tfpagar screen(db());
    // "Todas" shows every bill, so bill 3 is current and its status drives the label and button.
    screen.button(QStringLiteral("Todas"))->click();
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("Não Paga"));
    QCOMPARE(screen.statusButton()->text(), QStringLiteral("Quitar Agora"));
    // The first yes confirms settling. The no declines the copy to next month.
    m_prompt->yes().no(); // settle; no copy
    screen.toggleStatus();
    QCOMPARE(column(db(), Book::Payables, QStringLiteral("DataPagamento")).first().toString().left(10),
        QStringLiteral("2024-02-15"));
    QCOMPARE(screen.statusButton()->text(), QStringLiteral("Desfazer Pag."));
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("Paga em 15/02/2024"));
    // Makes bill 3 current again before the second toggle.
    QVERIFY(screen.table().locate(QStringLiteral("Codigo"), 3));
    m_prompt->yes();
    screen.toggleStatus();
    // shown records every question asked; the last one is the undo question.
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Colocar essa conta como Não Paga? "));
    QVERIFY(column(db(), Book::Payables, QStringLiteral("DataPagamento")).first().isNull());
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("Não Paga"));
    // Neither settling with the copy declined nor undoing adds a row.
    QCOMPARE(column(db(), Book::Payables, QStringLiteral("Codigo")).size(), 1);
}

void TestBills::settleOnTwoComputers_data()
{
    QTest::addColumn<Book>("book");
    QTest::newRow("a receber") << Book::Receivables;
    QTest::newRow("a pagar") << Book::Payables;
}

// Two connections play two computers that both loaded the bill while it was open.
void TestBills::settleOnTwoComputers()
{
    QFETCH(Book, book);
    addBill(db(), book, 3, QStringLiteral("AGUA"), QDate(2024, 2, 20), 45);
    // Both computers show the bill open.
    auto otherDb = m_tdb->openAnother();
    auto here = open(db(), book);
    auto there = open(*otherDb, book);
    for (BillsScreen* s : { here.get(), there.get() }) {
        s->button(QStringLiteral("Todas"))->click();
        QCOMPARE(s->statusButton()->text(), QStringLiteral("Quitar Agora"));
    }

    // The copy of a bill due 20/02 is due 20/03.
    m_prompt->yes().yes(); // settle, and copy it to next month
    here->toggleStatus();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Conta cadastrada com sucesso! Vencimento para: 20/03/2024!"));

    // The other computer settles the bill it still shows open: told what happened, no copy offered.
    m_prompt->clear();
    // Only one answer is queued. The second screen must find the bill already settled, so it asks
    // no copy question.
    m_prompt->yes(); // settle
    there->toggleStatus();
    QVERIFY(m_prompt->queueEmpty());
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Esta conta já foi quitada em outro computador.") });
    // It shows the bill as it is now: settled today.
    QVERIFY2(
        there->statusLabel()->text().endsWith(QStringLiteral("15/02/2024")), qPrintable(there->statusLabel()->text()));
    // After the conflict the second screen reloads the bill and offers undo.
    QCOMPARE(there->statusButton()->text(), QStringLiteral("Desfazer Pag."));

    // One bill settled once, and exactly one copy for March.
    QCOMPARE(column(db(), book, QStringLiteral("Codigo")), QVariantList({ 3, 4 }));
    const QVariantList paid = column(db(), book, QStringLiteral("DataPagamento"));
    QCOMPARE(paid.first().toString().left(10), QStringLiteral("2024-02-15"));
    QVERIFY(paid.last().isNull());
}

// The expected payments match a fixed installment, amount × rate / (1 − (1 + rate)^−months). For
// example, 1000 × 0.02 / (1 − 1.02^−12) ≈ 94.56, and 1000 × 0.1 / (1 − 1.1^−1) = 1100. Fractional
// months are raised as they are: 100 × 0.1 / (1 − 1.1^−1.5) ≈ 75.07.
void TestBills::calculator_data()
{
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");
    QTest::newRow("12 months at 2 %") << "12"
                                      << "2"
                                      << "1000"
                                      << "94,56" << false;
    QTest::newRow("one month at 10 %") << "1"
                                       << "10"
                                       << "1.000,00"
                                       << "1.100,00" << false;
    QTest::newRow("fractional months") << "1,5"
                                       << "10"
                                       << "100"
                                       << "75,07" << false;
    // A zero rate or all-zero input yields a blank result without any message. The refused rows
    // yield a blank result and exactly one message.
    QTest::newRow("all zero") << "0"
                              << "0"
                              << "0"
                              << "" << false;
    QTest::newRow("no interest") << "12"
                                 << "0"
                                 << "1000"
                                 << "" << false;
    QTest::newRow("rate of -100 %") << "12"
                                    << "-100"
                                    << "1000"
                                    << "" << true;
    QTest::newRow("rate below -100 %") << "12"
                                       << "-150"
                                       << "1000"
                                       << "" << true;
    QTest::newRow("not a number") << "doze"
                                  << "2"
                                  << "1000"
                                  << "" << true;
}

void TestBills::calculator()
{
    QFETCH(QString, months);
    QFETCH(QString, rate);
    QFETCH(QString, amount);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    Tfreceber screen(db());
    // Boxes are found by caption. The captions hold non-ASCII characters, so they are converted
    // from UTF-8.
    for (const auto& [box, text] : { std::pair { "Nº Meses", months }, std::pair { "Taxa de Juros", rate },
             std::pair { "Valor Emprestimo", amount } })
        qobject_cast<QLineEdit*>(screen.calculatorBox(QString::fromUtf8(box)))->setText(text);
    // "velho" proves calcular overwrites the box on every path, clearing it when there is no
    // result.
    qobject_cast<QLineEdit*>(screen.calculatorBox(QStringLiteral("Vr. Prestação")))->setText(QStringLiteral("velho"));
    screen.calcular();
    QCOMPARE(qobject_cast<QLineEdit*>(screen.calculatorBox(QStringLiteral("Vr. Prestação")))->text(), shown);
    QCOMPARE(m_prompt->messages().size(), refused ? 1 : 0);
}

void TestBills::searchThresholds_data()
{
    QTest::addColumn<Book>("book");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected"); // names of the bills: blank, 1925, 1985, and 1995
    // The four bills of the searched reference; OUTRA is the bill of another reference and
    // creditor.
    const QStringList all { "BLANK", "P1925", "P1985", "P1995" };
    // Per these rows, "Não Pago" still counts bills paid in 1925 and 1985 but not one paid in
    // 1995. "Contas (Não Paga)" keeps 1925 only, and "Entrada (Não Pago)" keeps only the unpaid
    // bill.
    QTest::newRow("payables Não Pago") << Book::Payables << "Não Pago"
                                       << QStringList { "BLANK", "P1925", "P1985", "OUTRA" };
    QTest::newRow("payables Pago") << Book::Payables << "Pago" << QStringList { "P1995" };
    QTest::newRow("payables Contas (Não Paga)")
        << Book::Payables << "Contas (Não Paga)" << QStringList { "BLANK", "P1925" };
    QTest::newRow("payables Contas (Paga)") << Book::Payables << "Contas (Paga)" << QStringList { "P1985", "P1995" };
    QTest::newRow("payables Contas (Geral)") << Book::Payables << "Contas (Geral)" << all;
    QTest::newRow("payables Credor (Geral)") << Book::Payables << "Credor (Geral)" << all;
    QTest::newRow("payables Todos") << Book::Payables << "Todos" << all + QStringList { "OUTRA" };
    QTest::newRow("receivables Não Pago")
        << Book::Receivables << "Não Pago" << QStringList { "BLANK", "P1925", "P1985", "OUTRA" };
    QTest::newRow("receivables Pagas") << Book::Receivables << "Pagas" << QStringList { "P1995" };
    QTest::newRow("receivables Entrada (Não Pago)")
        << Book::Receivables << "Entrada (Não Pago)" << QStringList { "BLANK" };
    QTest::newRow("receivables Entrada (Pago)")
        << Book::Receivables << "Entrada (Pago)" << QStringList { "P1985", "P1995" };
    QTest::newRow("receivables Entrada (Geral)") << Book::Receivables << "Entrada (Geral)" << all;
    QTest::newRow("receivables Credor") << Book::Receivables << "Credor" << QStringList { "BLANK" };
}

// One reference (with an apostrophe, bound like any other text) paid at dates either side of the
// thresholds of the buttons, and one bill of another reference and creditor.
void TestBills::searchThresholds()
{
    QFETCH(Book, book);
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    // Both texts hold an apostrophe, and the search texts are typed in lower case. So a match
    // requires bound values and case-insensitive comparison.
    const QString ref = QStringLiteral("D'ÁVILA");
    const QString creditor = QStringLiteral("O'HARA");
    addBill(db(), book, 1, ref, QDate(2024, 1, 1), 1, {}, creditor);
    addBill(db(), book, 2, ref, QDate(2024, 1, 1), 2, QDate(1925, 3, 15), creditor);
    addBill(db(), book, 3, ref, QDate(2024, 1, 1), 4, QDate(1985, 3, 15), creditor);
    addBill(db(), book, 4, ref, QDate(2024, 1, 1), 8, QDate(1995, 3, 15), creditor);
    addBill(db(), book, 5, QStringLiteral("OUTRA"), QDate(2024, 1, 1), 16, {}, QStringLiteral("OUTRO"));
    auto screen = open(db(), book);
    screen->pages()->setCurrentWidget(screen->searchPageWidget());
    QPushButton* b = screen->button(QStringLiteral("search:") + button);
    QVERIFY(b);
    // Only these buttons ask for a text. The creditor buttons search by Nome and the others by
    // reference.
    const bool asks = button.startsWith(QLatin1String("Contas")) || button.startsWith(QLatin1String("Entrada"))
        || button.startsWith(QLatin1String("Credor"));
    if (asks)
        m_prompt->input(
            button.startsWith(QLatin1String("Credor")) ? QStringLiteral("o'hara") : QStringLiteral("d'ávila"));
    // The button's object name carries the "search:" prefix, which keeps it apart from a list-page
    // button of the same caption.
    b->click();
    QVERIFY(m_prompt->queueEmpty());
    const QMap<QString, int> amounts { { "BLANK", 1 }, { "P1925", 2 }, { "P1985", 4 }, { "P1995", 8 },
        { "OUTRA", 16 } };
    QStringList names;
    double sum = 0;
    // Maps each shown number back to its name: bill numbers 1 to 5 are positions 0 to 4.
    for (const QString& code : shown(screen->table(), QStringLiteral("Codigo"))) {
        const int c = code.toInt();
        names << QStringList { "BLANK", "P1925", "P1985", "P1995", "OUTRA" }.at(c - 1);
    }
    // The amounts are distinct powers of two, so each expected set has its own total, e.g. BLANK
    // and P1925 give 3.
    for (const QString& n : expected)
        sum += amounts[n];
    names.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    QCOMPARE(names, sortedExpected);
    QCOMPARE(screen->searchTotalLabel()->text(), bills::totalCaption(sum));
}

// On 15/02/2024.
void TestBills::overdueAndCurrentMonth()
{
    addBill(db(), Book::Payables, 1, QStringLiteral("JAN"), QDate(2024, 1, 31), 1);
    addBill(db(), Book::Payables, 2, QStringLiteral("ONTEM"), QDate(2024, 2, 14), 2);
    addBill(db(), Book::Payables, 3, QStringLiteral("HOJE"), QDate(2024, 2, 15), 4);
    addBill(db(), Book::Payables, 4, QStringLiteral("PAGA"), QDate(2024, 2, 1), 8, QDate(2024, 2, 1));
    addBill(db(), Book::Payables, 5, QStringLiteral("FIM"), QDate(2024, 2, 29), 16);
    addBill(db(), Book::Payables, 6, QStringLiteral("MARCO"), QDate(2024, 3, 1), 32);
    Tfpagar screen(db());
    screen.pages()->setCurrentIndex(0);
    auto* overdue = screen.findChild<QPushButton*>(QStringLiteral("listOverdue"));
    auto* month = screen.findChild<QPushButton*>(QStringLiteral("listCurrentMonth"));
    QVERIFY(overdue && month);
    overdue->click();
    // Overdue totals 1 + 2 = 3.
    QCOMPARE(shown(screen.table(), QStringLiteral("Fantasia")), QStringList({ "JAN", "ONTEM" }));
    QCOMPARE(screen.listCaption()->text(), QStringLiteral("Vencidas"));
    QCOMPARE(screen.totalLabel()->text(), QStringLiteral("Total: 3,00"));
    month->click();
    QCOMPARE(screen.fromBox()->text(), QStringLiteral("01/02/2024"));
    QCOMPARE(screen.toBox()->text(), QStringLiteral("29/02/2024"));
    // The current month covers 01/02 to 29/02 and shows open bills only: 2 + 4 + 16 = 22. PAGA is
    // excluded although it is due in February.
    QCOMPARE(shown(screen.table(), QStringLiteral("Fantasia")), QStringList({ "FIM", "HOJE", "ONTEM" }));
    QCOMPARE(screen.totalLabel()->text(), QStringLiteral("Total: 22,00"));
}

void TestBills::openBillsReadTheirIndex_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("dueToday");
    QTest::newRow("receivables due today") << QStringLiteral("tbreceber") << true;
    QTest::newRow("receivables overdue") << QStringLiteral("tbreceber") << false;
    QTest::newRow("payables due today") << QStringLiteral("tbpagar") << true;
    QTest::newRow("payables overdue") << QStringLiteral("tbpagar") << false;
}

// The due-bill alert runs at every start; after years of settled bills it must read the index of
// open bills, which only a condition written as that index's own lets the planner use.
void TestBills::openBillsReadTheirIndex()
{
    QFETCH(QString, table);
    QFETCH(bool, dueToday);
    const QDate today(2024, 2, 15);
    // One filter for bills due today, one for bills already past due.
    const Filter f = dueToday ? bills::dueOn(today) : bills::overdue(today);
    QVariantList binds;
    QString error;
    // Produces the WHERE text with placeholders and fills binds in the connection's dialect. An
    // empty result means failure, with the reason in error.
    const QString where = f.toSql(*schema::table(table), binds, &error, db().dialect());
    QVERIFY2(!where.isEmpty(), qPrintable(error));
    QCOMPARE(binds.size(), 1); // the due date alone; the open-bill cut-off is part of the text
    const bool pg = testengine::postgres();
    QSqlQuery q(db().sql());
    // Makes the index the cheaper plan on PostgreSQL, so the check shows whether the condition can
    // use it at all.
    if (pg) // on a table this small the planner would rather scan it all
        QVERIFY(q.exec(QStringLiteral("SET enable_seqscan = off")));
    // PostgreSQL explains no prepared statement: the test's own date goes into the text there.
    const QString from
        = (pg ? QStringLiteral("EXPLAIN SELECT * FROM ") : QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM "))
        + schema::quote(table) + QStringLiteral(" WHERE ");
    if (pg) {
        // Each placeholder is replaced by the quoted date. The filter has exactly one bind,
        // checked above.
        QVERIFY2(q.exec(from + QString(where).replace(u'?', u'\'' + binds.first().toString() + u'\'')),
            qPrintable(q.lastError().text()));
    } else {
        QVERIFY(q.prepare(from + where));
        q.addBindValue(binds.first());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QString plan;
    while (q.next())
        plan += q.value(pg ? 0 : 3).toString() + u'\n';
    if (pg)
        QVERIFY(QSqlQuery(db().sql()).exec(QStringLiteral("RESET enable_seqscan")));
    // The plan must name the index of open bills by due date.
    QVERIFY2(plan.contains(QStringLiteral("byvencimentoaberto"), Qt::CaseInsensitive), qPrintable(plan));
}

void TestBills::reminderOfTheDay()
{
    // Only bill 1 is open and due today: 150. The bill paid today and the one due tomorrow stay
    // out of the reminder.
    addBill(db(), Book::Payables, 1, QStringLiteral("HOJE"), QDate(2024, 2, 15), 150);
    addBill(db(), Book::Payables, 2, QStringLiteral("PAGA HOJE"), QDate(2024, 2, 15), 70, QDate(2024, 2, 15));
    addBill(db(), Book::Payables, 3, QStringLiteral("AMANHA"), QDate(2024, 2, 16), 30);
    {
        Tfpagar screen(db());
        QVERIFY(screen.reminderPanel()->isVisibleTo(&screen));
        QCOMPARE(screen.reminderTotal()->text(), QStringLiteral("Total: 150,00"));
        QCOMPARE(screen.reminderDate()->text(), QStringLiteral("15/02/2024"));
        QCOMPARE(shown(screen.reminder(), QStringLiteral("Fantasia")), QStringList { "HOJE" });
        // Settling the bill of the day empties the reminder, which then steps aside.
        QVERIFY(screen.table().locate(QStringLiteral("Codigo"), 1));
        // Settle, then decline the copy.
        m_prompt->yes().no();
        screen.toggleStatus();
        QCOMPARE(screen.reminderTotal()->text(), QStringLiteral("Total: 0,00"));
        QVERIFY(!screen.reminderPanel()->isVisibleTo(&screen));
    }
    // The receivables' reminder stays up, even empty.
    Tfreceber entries(db());
    QVERIFY(entries.reminderPanel()->isVisibleTo(&entries));
    QCOMPARE(entries.reminderTotal()->text(), QStringLiteral("Total: 0,00"));
}

void TestBills::settleServiceOrder_data()
{
    QTest::addColumn<QVariant>("total");
    QTest::newRow("blank total") << QVariant();
    QTest::newRow("total 250") << QVariant(250.0);
}

void TestBills::settleServiceOrder()
{
    QFETCH(QVariant, total);
    const QString insert
        = QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, NomeCliente, VrTotal, DtOs) "
                         "VALUES (?, ?, ?, ?, ?, ?)");
    // Order 7 is the only one the screen lists. Order 8 is OC, order 9 is not finished, and order
    // 10 already has DtOs.
    QVERIFY(sql::exec(db(), insert,
        { 7, QStringLiteral("PV"), QStringLiteral("FINALIZADO"), QStringLiteral("ANA"), total, QVariant() })
                .ok());
    QVERIFY(sql::exec(db(), insert,
        { 8, QStringLiteral("OC"), QStringLiteral("FINALIZADO"), QStringLiteral("QUOTE"), 10, QVariant() })
                .ok());
    QVERIFY(sql::exec(
        db(), insert, { 9, QStringLiteral("PV"), QStringLiteral("EM ABERTO"), QStringLiteral("OPEN"), 10, QVariant() })
                .ok());
    QVERIFY(sql::exec(db(), insert,
        { 10, QStringLiteral("PV"), QStringLiteral("FINALIZADO"), QStringLiteral("PAID"), 10, QDate(2024, 1, 2) })
                .ok());
    Tfreceber screen(db());
    QCOMPARE(screen.orders().recordCount(), 1);
    QCOMPARE(screen.orderSummary(QStringLiteral("Nome Cliente: "))->text(), QStringLiteral("ANA"));
    // A blank total is refused with a message alone, with no confirmation question (one prompt in
    // all). The order stays listed and unsettled.
    if (total.isNull()) {
        screen.quitarOS();
        QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Não existe valor a ser quitado!") });
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(screen.orders().recordCount(), 1);
        QVERIFY(sql::select(db(), QStringLiteral("SELECT DtOs FROM TOrdemServico WHERE Codigo = 7")).scalar().isNull());
        return;
    }
    QCOMPARE(screen.orderSummary(QStringLiteral("Valor Total a Receber: "))->text(), QStringLiteral("250,00"));
    // Confirms the receipt question.
    m_prompt->yes();
    screen.quitarOS();
    QCOMPARE(m_prompt->shown.first().text, QStringLiteral("Confirme o recebimento desda conta!"));
    QCOMPARE(m_prompt->shown.first().title, QStringLiteral("Confirmar"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Pagamento Contabilizado verique seu fluxo de caixa!"));
    QCOMPARE(screen.orders().recordCount(), 0);
    // Settling stamps DtOs with today and drops the order from the list.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT DtOs FROM TOrdemServico WHERE Codigo = 7"))
                 .scalar()
                 .toString()
                 .left(10),
        QStringLiteral("2024-02-15"));
}

void TestBills::couponReportBytes()
{
    const coupon::Company shop { QStringLiteral("LOJA ZETA"), QStringLiteral("RUA A, 1"), QStringLiteral("CENTRO"),
        QStringLiteral("CAMPINAS"), QStringLiteral("SP"), QStringLiteral("(19)3333-4444"),
        QStringLiteral("(19)99999-0000"), QStringLiteral("12.345.678/0001-90"), QStringLiteral("123") };
    const QList<payables::CouponBill> rows { { QDate(2024, 2, 10), QStringLiteral("CONTA DE LUZ"), 1234.5 },
        { QDate(), QStringLiteral("ALUGUEL DA LOJA DO CENTRO DA CIDADE"), 2000 },
        { QDate(2024, 2, 1), QStringLiteral("ÁGUA"), 0.5 } };
    const QByteArray bytes = payables::couponReport(shop, rows, QStringLiteral("01/02/2024"),
        QStringLiteral("29/02/2024"), QDateTime(QDate(2024, 2, 15), QTime(9, 30, 5)));
    // The report is 54 characters wide, and every rule is a run of dashes.
    const QByteArray dashes(54, '-');
    QByteArray expected;
    expected += "\x0F";
    expected += "LOJA ZETA                                         \r\n";
    expected += "RUA A, 1 - CENTRO                                 \r\n";
    expected += "CAMPINAS-SP - Fone: (19)3333-4444 / (19)99999-0000\r\n";
    expected += "CNPJ:12.345.678/0001-90 - IE:123                  \r\n";
    expected += dashes + "\r\n";
    expected += "--------------------- Relatorio ----------------------\r\n";
    expected += dashes + "\r\n";
    expected += "Periodo de ....: 01/02/2024a 29/02/2024           \r\n";
    expected += "Data........: 15/02/2024 Hora: 09:30:05\r\n";
    expected += "\r\n";
    expected += "DATA.        DESCRICAO                     VALOR TOTAL\r\n";
    expected += dashes + "\r\n";
    expected += "10/02/2024  CONTA DE LUZ                    R$ 1.234,50       \r\n";
    // The missing date leaves twelve blanks, and the long description is cut short to keep the
    // column width.
    expected += "            ALUGUEL DA LOJA DO CENTRO DA    R$ 2.000,00       \r\n";
    expected += "01/02/2024  \xC1GUA                            R$ 0,50           \r\n";
    expected += dashes + "\r\n";
    // The total is 1234.5 + 2000 + 0.5 = 3235.00.
    expected += "\x0FVALOR TOTAL R$.:                    \x12R$ 3.235,00\r\n\x0F";
    expected += dashes + "\r\n";
    expected += "O SEGREDO DE GASTAR MENOS E PESQUISAR! !\r\n";
    expected += dashes + "\r\n";
    expected += coupon::encode(coupon::decorativeLine()) + "\r\n";
    expected += "\r\n\r\n\r\n\r\n\r\n";
    QCOMPARE(bytes, expected);
    // Each record is 62 characters before its line end.
    for (const QByteArray& record : bytes.split('\n'))
        if (record.startsWith("10/02") || record.startsWith("    ") || record.startsWith("01/02"))
            QCOMPARE(record.size(), 63);
}

void TestBills::couponReportToThePort()
{
    addBill(db(), Book::Payables, 1, QStringLiteral("LUZ"), QDate(2024, 2, 10), 10, QDate(2024, 2, 10));
    addBill(db(), Book::Payables, 2, QStringLiteral("AGUA"), QDate(2024, 2, 11), 20);
    {
        // No port: the printer's own message and its settings screen, nothing written.
        Tfpagar screen(db());
        // With no port stored the coupon button stays hidden, and Shift+F1 on the list remains the
        // way to reach the print path.
        QVERIFY(screen.couponButton()->isHidden());
        QStringList opened;
        // Records each dialog opened and rejects it at once, so the test does not block on the
        // settings screen.
        screens::ScopedInterceptor i([&](QDialog* d) {
            opened << d->windowTitle();
            return int(QDialog::Rejected);
        });
        showAndActivate(screen);
        screen.list()->setFocus();
        QTest::keyClick(screen.list(), Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(
            m_prompt->messages(), QStringList { QStringLiteral("Porta Impressora Não fiscal não foi informada!") });
        QCOMPARE(opened, QStringList { QStringLiteral("Porta da Impressora") });
    }
    QTemporaryDir outside;
    const QString port = outside.filePath(QStringLiteral("impressora.txt"));
    // The port is a file in a temporary directory, so the printed bytes can be read back. The
    // table is emptied first so the new port is the only row.
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbPortaImpressora (Porta) VALUES (?)"), { port }).ok());
    m_prompt->clear();
    Tfpagar screen(db());
    QVERIFY(!screen.couponButton()->isHidden());
    screen.pages()->setCurrentWidget(screen.searchPageWidget());
    // The search page opens filtered to open bills, so only AGUA shows.
    QCOMPARE(screen.table().recordCount(), 1); // "Não Pago" on entering the page
    screen.button(QStringLiteral("search:Todos"))->click();
    screen.couponButton()->click();
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Impressão Enviada com Sucesso!!!") });
    QFile f(port);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The bytes in the port file equal what the screen built, so nothing was added or lost on the
    // way.
    QCOMPARE(written, screen.couponBytes());
    QVERIFY(written.contains("\x12R$ 30,00\r\n"));
}

// A missing list is an empty one, written at its first save.
void TestBills::referenceListsStartEmpty()
{
    // An empty creditor list, and no reference list at all.
    QVERIFY(entrylists::write(QStringLiteral("receber_credor.txt"), {}));
    QVERIFY(!entrylists::exists(QStringLiteral("ref_entrada.txt")));
    Tfreceber screen(db());
    showAndActivate(screen);
    // Receivables show the save button even while the list is empty.
    QVERIFY(screen.referenceSave()->isVisible());
    QCOMPARE(screen.referenceBox()->count(), 0);
    screen.novo();
    type(screen.referenceBox(), QStringLiteral("MENSALIDADE"));
    QVERIFY(screen.referenceSave()->isEnabled());
    // Confirms adding the typed reference to the list.
    m_prompt->yes();
    screen.referenceSave()->click();
    QCOMPARE(entrylists::read(QStringLiteral("ref_entrada.txt")), QStringList { QStringLiteral("MENSALIDADE") });
    QCOMPARE(screen.referenceBox()->count(), 1);
    QCOMPARE(screen.referenceBox()->currentText(), QStringLiteral("MENSALIDADE"));

    // Without the switch file the payables hide both buttons.
    Tfpagar payables(db());
    showAndActivate(payables);
    QVERIFY(!payables.referenceSave()->isVisible());
    QVERIFY(!payables.nameSave()->isVisible());
}

void TestBills::keysOfTheScreen()
{
    addBill(db(), Book::Receivables, 1, QStringLiteral("A"), QDate(2024, 3, 1), 1);
    addBill(db(), Book::Receivables, 2, QStringLiteral("B"), QDate(2024, 3, 2), 2);
    Tfreceber screen(db());
    showAndActivate(screen);
    // Starts on bill A so the page keys have a known place.
    QVERIFY(screen.table().first());
    screen.list()->setFocus();
    QTest::keyClick(screen.list(), Qt::Key_PageDown);
    QCOMPARE(screen.table().text(QStringLiteral("Fantasia")), QStringLiteral("B"));
    QTest::keyClick(screen.list(), Qt::Key_PageUp);
    QCOMPARE(screen.table().text(QStringLiteral("Fantasia")), QStringLiteral("A"));
    // F2 sends focus to the locate box.
    QTest::keyClick(screen.list(), Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen.locateBox()));
    // F1 in the document box searches by number.
    screen.box(QStringLiteral("Codigo"))->setFocus();
    // F1 asks for a number and moves to that bill; an unknown number leaves a message instead.
    m_prompt->input(QStringLiteral("2"));
    QTest::keyClick(screen.box(QStringLiteral("Codigo")), Qt::Key_F1);
    QCOMPARE(screen.table().text(QStringLiteral("Fantasia")), QStringLiteral("B"));
    m_prompt->input(QStringLiteral("99"));
    QTest::keyClick(screen.box(QStringLiteral("Codigo")), Qt::Key_F1);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Código não localizado !!!"));
    // Enter moves on; Escape moves back and leaves the screen open.
    screen.nameBox()->lineEdit()->setFocus();
    QWidget* start = QApplication::focusWidget();
    // Return passes focus on like Tab. Escape then brings it back to the same box instead of
    // closing the window.
    QTest::keyClick(start, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != start);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), start);
    QVERIFY(screen.isVisible());
}

void TestBills::fitsTheScreen_data()
{
    QTest::addColumn<Book>("book");
    QTest::addColumn<bool>("panels");
    QTest::newRow("receivables") << Book::Receivables << false;
    QTest::newRow("receivables, booklet and calculator open") << Book::Receivables << true;
    QTest::newRow("payables") << Book::Payables << false;
}

// With today's reminder showing and every panel open, the window still fits the screen under its
// title bar, and the lowest button of the record page can be brought into view.
void TestBills::fitsTheScreen()
{
    QFETCH(Book, book);
    QFETCH(bool, panels);
    // A bill due today makes the reminder panel show and take up height.
    addBill(db(), book, 1, QStringLiteral("ALUGUEL"), QDate(2024, 2, 15), 10);
    auto screen = open(db(), book);
    showAndActivate(*screen);
    QVERIFY(screen->reminderPanel()->isVisible());
    // The lowest button of the plain screen; it is replaced by the calculator's exit button once
    // the panels open.
    QPushButton* lowest = screen->button(QStringLiteral("Fechar Lembrete"));
    if (panels) {
        // Only the receivables row sets panels, so the screen is a Tfreceber here.
        auto* entries = static_cast<Tfreceber*>(screen.get());
        entries->gerarParcelas();
        QPushButton* calculator = nullptr;
        for (QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Calculadora de Juros"))
                calculator = b;
        QVERIFY(calculator);
        calculator->click();
        QVERIFY(entries->bookletPanel()->isVisible() && entries->calculator()->isVisible());
        for (QPushButton* b : entries->calculator()->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Sair da Calculadora!"))
                lowest = b;
    }
    QCoreApplication::processEvents();
    // Leaves 40 pixels for the title bar.
    const int room = screen->screen()->availableGeometry().height() - 40;
    QVERIFY2(screen->minimumSizeHint().height() <= room,
        qPrintable(QStringLiteral("%1 > %2").arg(screen->minimumSizeHint().height()).arg(room)));
    screen->resize(screen->width(), room);
    QCoreApplication::processEvents();
    auto* scroller = screen->findChild<QScrollArea*>();
    QVERIFY(scroller);
    // The window is now no taller than the screen, so the lowest button may lie below the fold
    // until the scroll area brings it into view.
    scroller->ensureWidgetVisible(lowest);
    QCoreApplication::processEvents();
    // The button's rectangle in window coordinates must fall wholly inside the window.
    const QRect shown = QRect(lowest->mapTo(screen.get(), QPoint(0, 0)), lowest->size());
    QVERIFY(screen->rect().contains(shown));
}

// The payables' calendar names the month in Portuguese even on a computer set up in English.
void TestBills::calendarInPortuguese()
{
    const QLocale before;
    // English is the default only while the screen is built, since that is when its calendar takes
    // its locale. The old default is restored at once so later tests are unaffected.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Tfpagar screen(db());
    QLocale::setDefault(before);
    showAndActivate(screen);
    screen.toggleCalendar();
    QVERIFY(screen.calendar()->isVisible());
    // Looks up the calendar's month button by Qt's internal object name. The month is February,
    // from the fixed clock.
    auto* month = screen.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("fevereiro"));
}

// The list reports and the booklet print the bills the screen shows, read back from the PDF.
void TestBills::reportsReadBack()
{
    addBill(
        db(), Book::Receivables, 77, QStringLiteral("GELADEIRA"), QDate(2024, 3, 31), 100, {}, QStringLiteral("MARIA"));
    addBill(
        db(), Book::Receivables, 78, QStringLiteral("FOGAO"), QDate(2024, 4, 30), 1250.5, {}, QStringLiteral("ANA"));
    addBill(db(), Book::Receivables, 79, QStringLiteral("PAGO"), QDate(2024, 1, 30), 5, QDate(2024, 1, 30));
    addBill(db(), Book::Payables, 3, QStringLiteral("ALUGUEL"), QDate(2024, 2, 10), 900, QDate(2024, 2, 10),
        QStringLiteral("IMOB"));
    // Exports the report to PDF and extracts its text with pdftotext, collapsing whitespace so
    // phrases can be matched across line breaks. A failed export returns the error text, which
    // then fails the checks and is printed.
    const auto text = [this](const printing::Report& report) {
        const QString path = m_tdb->work().file(QStringLiteral("r.pdf"));
        const QString error = printing::exportPdf(report, path);
        if (!error.isEmpty())
            return error;
        return QString::fromUtf8(
            printing::test::runTool(QStringLiteral("pdftotext"), { QStringLiteral("-raw"), path, QStringLiteral("-") }))
            .simplified();
    };
    // The list starts on open bills, so 77 and 78 are printed with a total of 100 + 1250.50 =
    // 1350.50, and the settled bill 79 is left out.
    Tfreceber entries(db()); // open bills only, as the screen starts
    QList<printing::Report> previewed;
    entries.setPreviewer([&](const printing::Report& r) { previewed << r; });
    entries.imprimir();
    QCOMPARE(previewed.size(), 1);
    const QString list = text(previewed.first());
    for (const char* part : { "Entradas", "Emissão Codigo Entrada Nome Vencimento Valor",
             "000077 GELADEIRA MARIA 31/03/2024 100,00", "000078 FOGAO ANA 30/04/2024 1.250,50", "TOTAL 1.350,50" })
        QVERIFY2(list.contains(QString::fromUtf8(part)), qPrintable(list));
    QVERIFY(!list.contains(QStringLiteral("PAGO")));
    const QString booklet = text(entries.bookletReport());
    for (const char* part : { "Carnê Pagamento", "GELADEIRA", "FOGAO", "1.250,50", "(+) Acrescimos", "Valor Cobrado" })
        QVERIFY2(booklet.contains(QString::fromUtf8(part)), qPrintable(booklet));
    // The booklet heading appears twice, matching the two open bills shown.
    QCOMPARE(booklet.count(QStringLiteral("Carnê Pagamento")), 2);

    Tfpagar exits(db());
    // "Todas" includes the settled rent, which is then printed with its payment date.
    exits.button(QStringLiteral("Todas"))->click();
    const QString payables = text(exits.listReport());
    for (const char* part : { "SAÍDAS", "Emissão Saída Credor Dt Venc. Data Pag Valor",
             "ALUGUEL IMOB 10/02/2024 10/02/2024 900,00", "TOTAL 900,00" })
        QVERIFY2(payables.contains(QString::fromUtf8(part)), qPrintable(payables));
}

QTEST_MAIN(TestBills)
