// Instalment booklets: how an amount is split into instalments, and what a booklet refuses.
#include "BillsFixture.h"

void TestBills::booklet_data()
{
    QTest::addColumn<int>("choice"); // -1 none, 0 "Sim", 1 "Não"
    QTest::addColumn<QList<int>>("instalments");
    QTest::addColumn<QList<QDate>>("dues");
    // The four due dates are month-ends counted from the typed base 31/01/2024. February 2024 has
    // 29 days, so its due date is the 29th. Rows without a down payment expect only the last
    // three, through mid(1).
    const QList<QDate> all { QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31), QDate(2024, 4, 30) };
    // With a down payment, instalment 0 falls on the base date and instalments 1 to 3 fall on the
    // following month-ends. That makes four records for the three typed instalments.
    QTest::newRow("with a down payment") << 0 << QList<int> { 0, 1, 2, 3 } << all;
    // Choice -1 clicks neither radio button, yet it expects the same rows as choice 0. So the
    // screen treats no choice as a down payment.
    QTest::newRow("no choice counts as a down payment") << -1 << QList<int> { 0, 1, 2, 3 } << all;
    // Without a down payment, the numbering starts at 1 and the base date itself is not a due
    // date.
    QTest::newRow("without a down payment") << 1 << QList<int> { 1, 2, 3 } << all.mid(1);
}

void TestBills::booklet()
{
    QFETCH(int, choice);
    QFETCH(QList<int>, instalments);
    QFETCH(QList<QDate>, dues);
    // The screen is shown and activated so that the focus checks at the end see real focus
    // changes.
    Tfreceber screen(db());
    showAndActivate(screen);
    // gerarParcelas opens the booklet panel, and the whole booklet is filled in there.
    screen.gerarParcelas();
    QVERIFY(screen.bookletPanel()->isVisible());
    auto* base = qobject_cast<QLineEdit*>(screen.bookletBox(QStringLiteral("Data Emissão")));
    // The base box starts at 15/02/2024. Retyping it changes only the due dates: the DataEmissao
    // stored below is still 2024-02-15.
    QCOMPARE(base->text(), QStringLiteral("15/02/2024"));
    // The box is masked, so only the digits are typed and the mask adds the slashes.
    typeMasked(base, QStringLiteral("31012024"));
    type(screen.bookletBox(QStringLiteral("Nº Documento")), QStringLiteral("77"));
    type(screen.bookletBox(QStringLiteral("Cliente (Credor)")), QStringLiteral("MARIA"));
    type(screen.bookletBox(QStringLiteral("Referência")), QStringLiteral("GELADEIRA"));
    type(screen.bookletBox(QStringLiteral("Nº Parcelas")), QStringLiteral("3"));
    type(screen.bookletBox(QStringLiteral("Valor Parcela R$")), QStringLiteral("100,00"));
    // Choice -1 clicks nothing, leaving the panel's default in place.
    if (choice == 0)
        QTest::mouseClick(screen.downPaymentYes(), Qt::LeftButton);
    if (choice == 1) {
        QTest::mouseClick(screen.downPaymentNo(), Qt::LeftButton);
        // Clicking "Não" rewrites the caption at once, with the typed instalment count.
        QCOMPARE(screen.bookletCaption()->text(), QStringLiteral("Sem Entrada + 3 Parcela(s)"));
    }
    // Choosing an option must not close the panel; only generating does.
    QVERIFY(screen.bookletPanel()->isVisible());
    // gerarParcelaAgora checks, stores and closes the panel. It reports exactly one success
    // message, whatever the number of records.
    screen.gerarParcelaAgora();
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Parcelas Geradas Com Sucesso!") });
    QVERIFY(!screen.bookletPanel()->isVisible());
    // Every column read is sorted by instalment number, so the stored lists line up with the
    // expected ones.
    const QString order = QStringLiteral("DocParcela");
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("DocParcela"), order),
        QVariantList(instalments.begin(), instalments.end()));
    QList<QDate> stored;
    // Only the first ten characters, the yyyy-MM-dd part, are parsed. Any time part the engine
    // returns with the date does not matter.
    for (const QVariant& v : column(db(), Book::Receivables, QStringLiteral("DataVencimento"), order))
        stored << QDate::fromString(v.toString().left(10), Qt::ISODate);
    QCOMPARE(stored, dues);
    // Each record of a booklet repeats the document number, per-instalment amount, names and issue
    // date. Every value must equal the first one.
    for (const char* field : { "Codigo", "Valordocumento", "Nome", "Fantasia", "DataEmissao" }) {
        const QVariantList values = column(db(), Book::Receivables, QLatin1String(field));
        for (const QVariant& v : values)
            QCOMPARE(v.toString(), values.first().toString());
    }
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("Codigo")).first().toInt(), 77);
    // The stored amount is the typed amount of one instalment, 100, not the booklet total.
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("Valordocumento")).first().toDouble(), 100.0);
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("DataEmissao")).first().toString().left(10),
        QStringLiteral("2024-02-15"));
    // All open: the list shows them under "Não Pagas".
    QCOMPARE(screen.table().recordCount(), instalments.size());
    QCOMPARE(screen.listCaption()->text(), QStringLiteral("Não Pagas"));

    // The panel goes away when the user moves on to the rest of the screen.
    screen.gerarParcelas();
    QCOMPARE(QApplication::focusWidget(), screen.bookletBox(QStringLiteral("Nº Documento")));
    screen.locateBox()->setFocus(Qt::MouseFocusReason);
    QVERIFY(!screen.bookletPanel()->isVisible());
}

void TestBills::bookletOfAnAmountBeyondTheCent()
{
    Tfreceber screen(db());
    showAndActivate(screen);
    screen.gerarParcelas();
    type(screen.bookletBox(QStringLiteral("Nº Documento")), QStringLiteral("77"));
    type(screen.bookletBox(QStringLiteral("Cliente (Credor)")), QStringLiteral("MARIA"));
    type(screen.bookletBox(QStringLiteral("Referência")), QStringLiteral("GELADEIRA"));
    // Twelve instalments of 33,333 come to 399,996, which rounds to the 400,00 checked on the
    // total label.
    type(screen.bookletBox(QStringLiteral("Nº Parcelas")), QStringLiteral("12"));
    type(screen.bookletBox(QStringLiteral("Valor Parcela R$")), QStringLiteral("33,333"));
    // Without a down payment there are exactly twelve records, numbered 1 to 12.
    QTest::mouseClick(screen.downPaymentNo(), Qt::LeftButton);
    screen.gerarParcelaAgora();
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Parcelas Geradas Com Sucesso!") });
    // Each instalment to the cent; the last takes what the cents left, so that they add up.
    QVariantList expected;
    // Eleven instalments of 33,33 make 366,63. The last takes 400,00 − 366,63 = 33,37, so the
    // twelve add up to the rounded total.
    for (int i = 0; i < 11; ++i)
        expected << 33.33;
    expected << 33.37;
    QVariantList amounts;
    for (const QVariant& v :
        column(db(), Book::Receivables, QStringLiteral("Valordocumento"), QStringLiteral("DocParcela")))
        amounts << v.toDouble();
    QCOMPARE(amounts, expected);
    // The screen's total sums the stored instalments, so the cent left over by rounding shows up
    // there.
    QCOMPARE(screen.totalLabel()->text(), QStringLiteral("Total: 400,00"));
}

// A booklet whose third record cannot be stored leaves no record of it behind.
void TestBills::bookletFailingHalfWayLeavesNothing()
{
    // Each engine needs its own trigger. PostgreSQL needs a plpgsql function plus a trigger that
    // calls it. SQLite puts the condition in WHEN and aborts with RAISE. Either way, the insert of
    // instalment number 2 fails with the message "disco cheio".
    if (testengine::postgres()) {
        QVERIFY(sql::exec(db(),
            QStringLiteral("CREATE FUNCTION refuse_third() RETURNS trigger AS $$ BEGIN IF NEW.docparcela = 2 THEN "
                           "RAISE EXCEPTION 'disco cheio'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"))
                    .ok());
        QVERIFY(sql::exec(db(),
            QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON tbreceber FOR EACH ROW EXECUTE FUNCTION "
                           "refuse_third()"))
                    .ok());
    } else
        QVERIFY(sql::exec(db(),
            QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON tbreceber WHEN NEW.docparcela = 2 BEGIN "
                           "SELECT RAISE(ABORT, 'disco cheio'); END"))
                    .ok());
    // An earlier bill, so the check below shows that the failure removes only the booklet's rows,
    // not what was already stored.
    addBill(db(), Book::Receivables, 5, QStringLiteral("ANTES"), QDate(2024, 1, 1), 10);
    bills::BookletForm form { QStringLiteral("31/01/2024"), QStringLiteral("77"), QStringLiteral("MARIA"),
        QStringLiteral("GELADEIRA"), {}, 0, QStringLiteral("3"), QStringLiteral("100,00") };
    // checkBooklet only validates the form against the given today. storeBooklet is called only
    // after ok().
    const bills::BookletCheck check = bills::checkBooklet(form, QDate(2024, 2, 15));
    QVERIFY(check.ok());
    QString error;
    // The storing fails on the refused record, and the engine's message is passed on through
    // error.
    QVERIFY(!bills::storeBooklet(db(), Book::Receivables, check.booklet, &error));
    QVERIFY2(error.contains(QStringLiteral("disco cheio")), qPrintable(error));
    // Only the earlier bill remains. The instalments inserted before the refused one are gone as
    // well, so the booklet is stored all or nothing.
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("Fantasia")), QVariantList { QStringLiteral("ANTES") });

    // The screen says so and keeps its panel for another try.
    Tfreceber screen(db());
    screen.gerarParcelas();
    type(screen.bookletBox(QStringLiteral("Nº Documento")), QStringLiteral("77"));
    type(screen.bookletBox(QStringLiteral("Cliente (Credor)")), QStringLiteral("MARIA"));
    type(screen.bookletBox(QStringLiteral("Referência")), QStringLiteral("GELADEIRA"));
    type(screen.bookletBox(QStringLiteral("Nº Parcelas")), QStringLiteral("3"));
    screen.gerarParcelaAgora();
    // Only the start is compared, because the engine's own error text follows it.
    QVERIFY(m_prompt->lastMessage().startsWith(
        QStringLiteral("As parcelas não foram geradas; nenhuma parcela foi gravada.")));
    // After a failure the panel stays open with what was typed, so the user can try again.
    QVERIFY(screen.bookletPanel()->isVisibleTo(&screen));
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("Fantasia")).size(), 1);
}

void TestBills::bookletRefused_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("instalments");
    QTest::addColumn<QString>("message");
    // One message covers an empty date, document, client or reference alike.
    const QString blank = QStringLiteral("Campo Data, Nº Documento, Cliente(Credor), Referência Não pode ser nulo!");
    // The same refusal covers one instalment and an empty count.
    const QString fewer = QStringLiteral("So é possivel gerar parcelas ! se campo Nº Parcelas for Igual ou Maior que "
                                         "2 ! \r\n Cadastre esse numero de parcela desejada manualmente!");
    QTest::newRow("one instalment") << "31/01/2024"
                                    << "7"
                                    << "ANA"
                                    << "TV"
                                    << "1" << fewer;
    QTest::newRow("no instalments") << "31/01/2024"
                                    << "7"
                                    << "ANA"
                                    << "TV"
                                    << "" << fewer;
    QTest::newRow("empty reference") << "31/01/2024"
                                     << "7"
                                     << "ANA"
                                     << ""
                                     << "3" << blank;
    QTest::newRow("empty client") << "31/01/2024"
                                  << "7"
                                  << ""
                                  << "TV"
                                  << "3" << blank;
    QTest::newRow("empty document") << "31/01/2024"
                                    << ""
                                    << "ANA"
                                    << "TV"
                                    << "3" << blank;
    // A masked date box showing only its placeholders counts as empty.
    QTest::newRow("empty date") << "__/__/____"
                                << "7"
                                << "ANA"
                                << "TV"
                                << "3" << blank;
    // A date that passes the blank check but does not exist gets its own message.
    QTest::newRow("impossible date") << "31/02/2024"
                                     << "7"
                                     << "ANA"
                                     << "TV"
                                     << "3" << QStringLiteral("Data Inválida!");
}

void TestBills::bookletRefused()
{
    QFETCH(QString, base);
    QFETCH(QString, document);
    QFETCH(QString, client);
    QFETCH(QString, reference);
    QFETCH(QString, instalments);
    QFETCH(QString, message);
    const bills::BookletCheck check = bills::checkBooklet(
        { base, document, client, reference, {}, 0, instalments, QStringLiteral("100,00") }, QDate(2024, 2, 15));
    QCOMPARE(check.refusal, message);
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("Codigo")).size(), 0);
}

// Another computer holds the bills past the wait: the booklet is tried once more, then the message
// says in Portuguese what could not be done, and none of its instalments is stored.
void TestBills::bookletUnderAnotherComputersLock()
{
    // A second connection to the same database plays the other computer.
    auto other = m_tdb->openAnother();
    // A short lock wait, so the storing gives up soon instead of hanging the run.
    db().setLockWait(200);
    QSqlQuery hold(other->sql());
    // On SQLite, BEGIN IMMEDIATE takes the write lock at once. On PostgreSQL, BEGIN takes no lock,
    // so an EXCLUSIVE table lock follows; it blocks inserts but still lets readers in.
    QVERIFY(hold.exec(testengine::postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
    if (testengine::postgres())
        QVERIFY2(
            hold.exec(QStringLiteral("LOCK TABLE tbreceber IN EXCLUSIVE MODE")), qPrintable(hold.lastError().text()));
    bills::BookletForm form { QStringLiteral("31/01/2024"), QStringLiteral("77"), QStringLiteral("MARIA"),
        QStringLiteral("GELADEIRA"), {}, 0, QStringLiteral("3"), QStringLiteral("100,00") };
    const bills::BookletCheck check = bills::checkBooklet(form, QDate(2024, 2, 15));
    QVERIFY(check.ok());
    QString error;
    // The storing fails after the wait, and its retry fails too, while the other connection still
    // holds the lock.
    QVERIFY(!bills::storeBooklet(db(), Book::Receivables, check.booklet, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Não foi possível gravar as parcelas em ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("outro computador")), qPrintable(error));
    // Rolling back releases the lock, and the failed attempt must have left no rows.
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    QVERIFY(column(db(), Book::Receivables, QStringLiteral("Fantasia")).isEmpty());
    QVERIFY2(bills::storeBooklet(db(), Book::Receivables, check.booklet, &error), qPrintable(error));
    // Once the lock is free, the same checked booklet stores fully: one record for each number
    // from firstInstalment to lastInstalment.
    QCOMPARE(column(db(), Book::Receivables, QStringLiteral("Fantasia")).size(),
        check.booklet.lastInstalment - check.booklet.firstInstalment + 1);
}
