/*
 * Drives the report screens, the cash flow form TFormFluxo and the report centre TFormRelatorios,
 * the way a user would. Keys, clicks and typed text go in, and the tests read grids, foot labels
 * and the previews that open. Each test gets a fresh TestDatabase and a ScriptedPrompt whose
 * record of shown messages is checked and which can queue answers. ScopedClock fixes "now", so the
 * default periods are known. previewOf runs a command and returns what any report preview it
 * opened showed.
 */
#include "ReportFixture.h"
#include "ScriptedPrompt.h"
#include "counter/TillSessions.h"
#include "platform/Formats.h"
#include "reports/CashFlowScreen.h"
#include "reports/ReportCentreScreen.h"
#include "service_orders/OrderProgressScreen.h"
#include "widgets/Screens.h"

#include "printing/ReportPreview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace reportfixture;

class TestReportScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void init()
    {
        m_tdb = std::make_unique<TestDatabase>();
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup()
    {
        // The prompt is released before the database, the reverse of the order init created them
        // in.
        m_prompt.reset();
        m_tdb.reset();
    }
    void cashFlowPeriodSetOnlyWhenFirstShown();
    void oneDayListsWhatItsTotalsCount();
    void currentMonth_data();
    void currentMonth();
    void leavingThePeriodGroupClearsItsChoice();
    void invalidDateChangesNothing();
    void refusedPeriodDateNamesItsBox_data();
    void refusedPeriodDateNamesItsBox();
    void functionKeysOpenTheirReports_data();
    void functionKeysOpenTheirReports();
    void stockListRecomputesFirst();
    void sellerLookups();
    void orderSearchOpensTheStateWindow();
    void tillClosingsOfThePeriod();

private:
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

void TestReportScreens::cashFlowPeriodSetOnlyWhenFirstShown()
{
    ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    order(m_tdb->db(), QDate(2024, 4, 1), QDate(2024, 4, 10), 150);
    bill(m_tdb->db(), "tbpagar", QStringLiteral("ALUGUEL"), QDate(2024, 4, 1), QDate(2024, 4, 2), 200);
    TFormFluxo form(m_tdb->db());
    form.show();
    // On its first show the form fills the period with the clock's day.
    QCOMPARE(form.fromBox()->text(), QStringLiteral("10/04/2024"));
    // Only the order paid on the 10th counts; the bill paid on the 2nd lies outside the one-day
    // period.
    QCOMPARE(form.footIn(), QStringLiteral("Total das Entradas: 150,00"));
    form.fromBox()->setText(QStringLiteral("01/04/2024"));
    // Return in the to box recomputes with the new from date.
    QTest::keyClick(form.toBox(), Qt::Key_Return);
    // −50 = 150 in − 200 out for the bill paid on 2 April.
    QCOMPARE(form.footBalance(), QStringLiteral("Saldo Caixa: -50,00"));
    QCOMPARE(form.exitsGrid()->rowCount(), 1);
    form.hide(); // as when a preview covers it and goes
    form.show();
    // Showing the form again keeps the typed period and its totals instead of resetting them to
    // today.
    QCOMPARE(form.fromBox()->text(), QStringLiteral("01/04/2024"));
    QCOMPARE(form.footBalance(), QStringLiteral("Saldo Caixa: -50,00"));
    form.showOrderDetails();
    QCOMPARE(form.detailsPanel()->title(), QStringLiteral("Detalhes Registros O.S: "));
    // The order details list the one order counted in the period.
    QCOMPARE(form.detailsGrid()->rowCount(), 1);
    QVERIFY(!form.thermalButton()->isVisibleTo(&form)); // no coupon printer port set
}

// A day of counter sales and a finished order and nothing else: the entries list shows both, the
// sum of its values being the total under it.
void TestReportScreens::oneDayListsWhatItsTotalsCount()
{
    ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    sale(m_tdb->db(), QDate(2024, 4, 10), 200);
    // Opened on the 1st but paid on the 10th, so it falls in today's entries.
    order(m_tdb->db(), QDate(2024, 4, 1), QDate(2024, 4, 10), 50);
    sale(m_tdb->db(), QDate(2024, 4, 9), 999); // the day before: outside the period
    TFormFluxo form(m_tdb->db());
    form.show();
    QCOMPARE(form.footIn(), QStringLiteral("Total das Entradas: 250,00"));
    QTableWidget* grid = form.entriesGrid();
    QCOMPARE(grid->rowCount(), 2);
    // One row per source with its date and amount; the two amounts add up to the 250,00 in the
    // foot.
    const QStringList expected { QStringLiteral("ORDENS DE SERVIÇO|10/04/2024|50,00"),
        QStringLiteral("VENDAS CAIXA|10/04/2024|200,00") };
    QStringList shown;
    for (int r = 0; r < grid->rowCount(); ++r)
        shown << QStringLiteral("%1|%2|%3")
                     .arg(grid->item(r, 0)->text(), grid->item(r, 1)->text(), grid->item(r, 2)->text());
    QCOMPARE(shown, expected);
    QCOMPARE(form.exitsGrid()->rowCount(), 0);
    QCOMPARE(form.footBalance(), QStringLiteral("Saldo Caixa: 250,00"));
}

void TestReportScreens::currentMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("last");
    // A non-leap and a leap February, so the last day comes from the calendar.
    QTest::newRow("2023") << QDate(2023, 2, 10) << "28/02/2023";
    QTest::newRow("2024") << QDate(2024, 2, 10) << "29/02/2024";
}

void TestReportScreens::currentMonth()
{
    QFETCH(QDate, today);
    QFETCH(QString, last);
    ScopedClock clock(QDateTime(today, QTime(8, 0)));
    TFormFluxo flow(m_tdb->db());
    flow.show();
    flow.currentMonth();
    QCOMPARE(flow.fromBox()->text(), QStringLiteral("01/02/%1").arg(today.year()));
    QCOMPARE(flow.toBox()->text(), last);
    TFormRelatorios centre(m_tdb->db());
    // The centre is never shown, yet its from box already holds today from its construction.
    QCOMPARE(centre.fromBox()->text(), today.toString(QStringLiteral("dd/MM/yyyy")));
    centre.currentMonth();
    QCOMPARE(centre.toBox()->text(), last);
    // An empty database gives a general cash total of zero.
    QCOMPARE(centre.generalCashTotal()->text(), QStringLiteral("R$ 0,00"));
}

void TestReportScreens::leavingThePeriodGroupClearsItsChoice()
{
    TFormFluxo flow(m_tdb->db());
    flow.show();
    flow.activateWindow();
    // Waiting for activation matters because focus only moves between widgets of an active window.
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    QTest::mouseClick(flow.monthButton(), Qt::LeftButton);
    QVERIFY(flow.monthButton()->isChecked());
    flow.todayButton()->setFocus(); // within the group: the choice stays
    QVERIFY(flow.monthButton()->isChecked());
    flow.fromBox()->setFocus();
    // Focus leaving the radio group for the date box unchecks both of its buttons.
    QVERIFY(!flow.monthButton()->isChecked());
    QVERIFY(!flow.todayButton()->isChecked());
}

void TestReportScreens::invalidDateChangesNothing()
{
    ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    sale(m_tdb->db(), QDate(2024, 4, 10), 30);
    TFormFluxo form(m_tdb->db());
    form.show();
    QCOMPARE(form.footIn(), QStringLiteral("Total das Entradas: 30,00"));
    // 31 February does not exist, so computing must show one message and leave the totals as they
    // were.
    form.toBox()->setText(QStringLiteral("31/02/2024"));
    form.computePeriod();
    QCOMPARE(m_prompt->shown.size(), 1);
    QCOMPARE(form.footIn(), QStringLiteral("Total das Entradas: 30,00"));
    form.toBox()->clear();
    form.computePeriod(); // an empty date: nothing happens, nothing is said
    QCOMPARE(m_prompt->shown.size(), 1);
}

// A period date the report centre cannot take, with a report's key: the message names the box and
// the focus is back in it.
void TestReportScreens::refusedPeriodDateNamesItsBox_data()
{
    // Each row types digits into one period box, producing an impossible date. The expected
    // message caption names that box.
    QTest::addColumn<bool>("toBox");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("from, 31/02") << false << QStringLiteral("31022024") << QStringLiteral("Entre o Período");
    QTest::newRow("to, month 13") << true << QStringLiteral("01132024") << QStringLiteral("Entre o Período (até)");
}

void TestReportScreens::refusedPeriodDateNamesItsBox()
{
    QFETCH(bool, toBox);
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    TFormRelatorios centre(m_tdb->db());
    centre.show();
    centre.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&centre));
    QLineEdit* box = toBox ? centre.toBox() : centre.fromBox();
    box->setFocus();
    // QTRY_COMPARE polls, because focus may change only after pending events are handled.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    box->selectAll();
    QTest::keyClicks(box, typed);
    // Tab must be let through with the bad date, so the check happens when a report is asked for.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != box);
    // The key goes to whichever widget took the focus, showing that the centre handles it from
    // there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); // the counter's sales of the period
    const QString error = fmt::parseDate(box->text()).error;
    QVERIFY(!error.isEmpty());
    // The single message is the box's caption, ": " and the same error fmt::parseDate gives for
    // the box text.
    QCOMPARE(m_prompt->messages(), QStringList { caption + QStringLiteral(": ") + error });
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
}

namespace {

// The title and texts of the preview a command opens (closed again at once); empty when none opened.
QStringList previewOf(const std::function<void()>& command)
{
    // A preview found by the timer adds its title first, then the text items of every page.
    QStringList seen;
    // The lambda holds seen by reference. If no preview starts an event loop, watch is destroyed
    // when the function returns, and the pending timer goes with it instead of firing later.
    QObject watch; // the check goes with it when no preview came
    // A zero-delay timer runs only once events are processed, so it fires inside the loop of a
    // preview the command opened. Closing the preview lets the command return.
    QTimer::singleShot(0, &watch, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                seen << preview->windowTitle();
                for (const printing::Page& p : preview->document().pages)
                    seen << p.textList();
                preview->close();
            }
    });
    command();
    return seen;
}

} // namespace

void TestReportScreens::functionKeysOpenTheirReports_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    // In the drop-down rows the key goes to the seller list, whose own F4 would open its list.
    QTest::addColumn<bool>("inDropDown"); // pressed with the focus in a drop-down, which has F4 of its own
    QTest::newRow("F2") << int(Qt::Key_F2) << "Relatório Vendas" << false;
    QTest::newRow("F3") << int(Qt::Key_F3) << "Entrada Caixa" << false;
    QTest::newRow("F4") << int(Qt::Key_F4) << "Produtos em Falta" << false;
    QTest::newRow("F5") << int(Qt::Key_F5) << "Lista de Preços" << false;
    QTest::newRow("F4 in a drop-down") << int(Qt::Key_F4) << "Produtos em Falta" << true;
    QTest::newRow("F5 in a drop-down") << int(Qt::Key_F5) << "Lista de Preços" << true;
}

void TestReportScreens::functionKeysOpenTheirReports()
{
    QFETCH(int, key);
    QFETCH(QString, title);
    QFETCH(bool, inDropDown);
    ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    sale(m_tdb->db(), QDate(2024, 4, 10), 30);
    product(m_tdb->db(), 7891000000017, QStringLiteral("CANETA"), 2.5, 1);
    TFormRelatorios centre(m_tdb->db());
    centre.show();
    // The key goes either to the centre itself or to the seller combo inside it.
    QWidget* target = inDropDown ? static_cast<QWidget*>(centre.sellerList()) : &centre;
    const QStringList seen = previewOf([&] { QTest::keyClick(target, Qt::Key(key)); });
    QVERIFY2(seen.contains(title), qPrintable(seen.join(u'|')));
    // The combo's list must stay closed, so the key reached the centre and not the combo.
    QVERIFY(!centre.sellerList()->view()->isVisible());
    // Without a period the period reports do nothing.
    centre.clearPeriod();
    // F2 and F3 are the period reports: with the period cleared they open nothing, and no message
    // is shown either.
    if (key == Qt::Key_F2 || key == Qt::Key_F3)
        QCOMPARE(previewOf([&] { QTest::keyClick(&centre, Qt::Key(key)); }), QStringList());
    QCOMPARE(m_prompt->shown.size(), 0);
}

void TestReportScreens::stockListRecomputesFirst()
{
    product(m_tdb->db(), 1, QStringLiteral("VIGIADO"), 10, 5, QStringLiteral("S"));
    product(m_tdb->db(), 2, QStringLiteral("SERVICO"), 10, 5, QStringLiteral("N"));
    // Only product 1, flagged "S", has restock: 4 units and nothing sold.
    QVERIFY(sql::exec(m_tdb->db(), QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd) VALUES (1, 4)")).ok());
    TFormRelatorios centre(m_tdb->db());
    centre.show();
    // The yes answer is queued before the key, since the question is asked while F1 is handled.
    m_prompt->yes();
    QTest::keyClick(&centre, Qt::Key_F1);
    // The first message is the confirmation asked before recomputing; the last reports success.
    QCOMPARE(m_prompt->shown.first().text,
        QStringLiteral("Estoque Será Atualizado Aguarde todo processo! Clique ok para continuar!"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Estoque Atualizado com Sucesso!"));
    QVERIFY(centre.stockPanel()->isVisible());
    QCOMPARE(centre.stockGrid()->rowCount(), 1);
    // Column 5 shows the recomputed stock, 4, for the single product flagged "S".
    QCOMPARE(centre.stockGrid()->item(0, 5)->text(), QStringLiteral("4"));
}

void TestReportScreens::sellerLookups()
{
    employee(m_tdb->db(), 3, QStringLiteral("JOANA"), 5, QStringLiteral("S"), QStringLiteral("ATENDENTE"));
    TFormRelatorios centre(m_tdb->db());
    centre.show();
    centre.sellerCommission();
    // Asking for the commission with no seller chosen only shows this message.
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Entre com codigo do vendedor ou selecione nome do mesmo!"));
    centre.sellerCode()->setText(QStringLiteral("3"));
    // Leaving the code box looks the code up and selects the matching name in the list.
    centre.sellerCodeLeft();
    QCOMPARE(centre.sellerList()->currentText(), QStringLiteral("JOANA"));
    centre.sellerCode()->setText(QStringLiteral("9"));
    centre.sellerCodeLeft();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Vendedor Não Cadastrado"));
    // An unknown code is reported, then both the code and the name are cleared.
    QCOMPARE(centre.sellerCode()->text(), QString());
    QCOMPARE(centre.sellerList()->currentText(), QString());
    centre.sellerList()->setCurrentIndex(centre.sellerList()->findText(QStringLiteral("JOANA")));
    // The signal is emitted by hand because setCurrentIndex alone does not emit textActivated,
    // which is what fills in the code.
    Q_EMIT centre.sellerList()->textActivated(QStringLiteral("JOANA"));
    QCOMPARE(centre.sellerCode()->text(), QStringLiteral("3"));
    // With a seller chosen the commission report opens. It is expected to show "Produtos e
    // Serviços" and the seller's name.
    const QStringList seen = previewOf([&] { centre.sellerCommission(); });
    QVERIFY2(seen.contains(QStringLiteral("Produtos e Serviços")), qPrintable(seen.join(u'|')));
    QVERIFY(seen.contains(QStringLiteral("JOANA")));
}

void TestReportScreens::orderSearchOpensTheStateWindow()
{
    TFormRelatorios centre(m_tdb->db());
    QWidget* from = nullptr;
    bool stateWindow = false;
    // The callback is handed the dialog the command opens. It records the dialog's type and parent
    // and returns 0 as its result.
    screens::ScopedInterceptor intercept([&](QDialog* d) {
        stateWindow = qobject_cast<TFormPesquisa*>(d) != nullptr;
        from = d->parentWidget();
        return 0;
    });
    centre.openOrderSearch();
    QVERIFY(stateWindow);
    QCOMPARE(from, static_cast<QWidget*>(&centre));
    QCOMPARE(m_prompt->shown.size(), 0);
}

void TestReportScreens::tillClosingsOfThePeriod()
{
    ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    Database& db = m_tdb->db();
    // A session opened on the day and closed with what was counted in money.
    auto day = [&db](const QDate& on, const QString& op, const QString& computer, double troco, double counted) {
        // Each session is opened at 08:00 with troco as its float.
        const till::Outcome o = till::openSession(db, op, computer, troco, QDateTime(on, QTime(8, 0)));
        QVERIFY2(o.done, qPrintable(o.message));
        // The first line of the expected closing gets the counted money; the session closes at
        // 18:00 and must end as Closed.
        QList<till::FormLine> lines = till::expected(db, o.key).lines;
        lines[0].contado = counted;
        QCOMPARE(till::closeSession(db, o.key, lines, op, {}, QDateTime(on, QTime(18, 0))).status,
            till::CloseStatus::Closed);
    };
    // With no sales, the expected differences are 40 − 50 = −10 for ANA on the 9th, 95 − 100 = −5
    // for MARIA and 80 − 80 = 0 for JOAO.
    day(QDate(2024, 4, 9), QStringLiteral("ANA"), QStringLiteral("CAIXA-01"), 50, 40);
    day(QDate(2024, 4, 10), QStringLiteral("MARIA"), QStringLiteral("CAIXA-01"), 100, 95);
    day(QDate(2024, 4, 10), QStringLiteral("JOAO"), QStringLiteral("CAIXA-02"), 80, 80);
    // A second session for ANA on the 10th, left open, so it must not appear among the closings.
    QVERIFY(till::openSession(
        db, QStringLiteral("ANA"), QStringLiteral("CAIXA-01"), 10, QDateTime(QDate(2024, 4, 10), QTime(19, 0)))
                .done);
    TFormRelatorios centre(db);
    centre.show();
    QStringList seen = previewOf([&] { QTest::keyClick(&centre, Qt::Key_F6); });
    QVERIFY2(seen.contains(QStringLiteral("Fechamentos de Caixa")), qPrintable(seen.join(u'|')));
    // F6 uses the centre's default period, the clock's day.
    QVERIFY(seen.contains(QStringLiteral("Período de: 10/04/2024 a 10/04/2024")));
    QVERIFY(seen.contains(QStringLiteral("10/04/2024 08:00")));
    QVERIFY(seen.contains(QStringLiteral("MARIA")));
    QVERIFY(seen.contains(QStringLiteral("JOAO")));
    QVERIFY(!seen.contains(QStringLiteral("ANA"))); // another day, and a session still open
    QVERIFY(seen.contains(QStringLiteral("-5,00")));
    // Exactly one text item reads "0,00", JOAO's difference.
    QCOMPARE(seen.count(QStringLiteral("0,00")), 1); // JOAO's count was right
    // With only differences checked, JOAO's zero difference drops out.
    centre.onlyTillDifferences()->setChecked(true);
    seen = previewOf([&] { QTest::keyClick(&centre, Qt::Key_F6); });
    QVERIFY(seen.contains(QStringLiteral("MARIA")));
    QVERIFY(!seen.contains(QStringLiteral("JOAO")));
    // Widening the period to the 1st brings in ANA's closing of the 9th with its −10,00.
    centre.fromBox()->setText(QStringLiteral("01/04/2024"));
    seen = previewOf([&] { QTest::keyClick(&centre, Qt::Key_F6); });
    QVERIFY(seen.contains(QStringLiteral("ANA")));
    QVERIFY(seen.contains(QStringLiteral("-10,00")));
    QCOMPARE(m_prompt->shown.size(), 0);
}

QTEST_MAIN(TestReportScreens)
#include "tst_reportscreens.moc"
