#include "ReportFixture.h"
#include "ScriptedPrompt.h"
#include "reports/CashFlowScreen.h"
#include "reports/ReportCentreScreen.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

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
        m_prompt.reset();
        m_tdb.reset();
    }
    void cashFlowPeriodSetOnlyWhenFirstShown();
    void currentMonth_data();
    void currentMonth();
    void invalidDateChangesNothing();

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
    QCOMPARE(form.fromBox()->text(), QStringLiteral("10/04/2024"));
    QCOMPARE(form.footIn(), QStringLiteral("Total das Entradas: 150,00"));
    form.fromBox()->setText(QStringLiteral("01/04/2024"));
    QTest::keyClick(form.toBox(), Qt::Key_Return);
    QCOMPARE(form.footBalance(), QStringLiteral("Saldo Caixa: -50,00"));
    QCOMPARE(form.exitsGrid()->rowCount(), 1);
    form.hide(); // as when a preview covers it and goes
    form.show();
    QCOMPARE(form.fromBox()->text(), QStringLiteral("01/04/2024"));
    QCOMPARE(form.footBalance(), QStringLiteral("Saldo Caixa: -50,00"));
    form.showOrderDetails();
    QCOMPARE(form.detailsPanel()->title(), QStringLiteral("Detalhes Registros O.S: "));
    QCOMPARE(form.detailsGrid()->rowCount(), 1);
    QVERIFY(!form.thermalButton()->isVisibleTo(&form)); // no coupon printer port set
}

void TestReportScreens::currentMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("last");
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
    QCOMPARE(centre.fromBox()->text(), today.toString(QStringLiteral("dd/MM/yyyy")));
    centre.currentMonth();
    QCOMPARE(centre.toBox()->text(), last);
    QCOMPARE(centre.generalCashTotal()->text(), QStringLiteral("R$ 0,00"));
}

void TestReportScreens::invalidDateChangesNothing()
{
    ScopedClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0)));
    sale(m_tdb->db(), QDate(2024, 4, 10), 30);
    TFormFluxo form(m_tdb->db());
    form.show();
    QCOMPARE(form.footIn(), QStringLiteral("Total das Entradas: 30,00"));
    form.toBox()->setText(QStringLiteral("31/02/2024"));
    form.computePeriod();
    QCOMPARE(m_prompt->shown.size(), 1);
    QCOMPARE(form.footIn(), QStringLiteral("Total das Entradas: 30,00"));
    form.toBox()->clear();
    form.computePeriod(); // an empty date: nothing happens, nothing is said
    QCOMPARE(m_prompt->shown.size(), 1);
}

QTEST_MAIN(TestReportScreens)
#include "tst_reportscreens.moc"
