/*
 * Writes bills of either book straight into their table, opens the screen for a book, types into
 * its boxes with simulated key presses, and reads a column back from the database or from a
 * screen's table. TestBills declares the test slots and holds a test database, a scripted prompt
 * and a fixed clock, each reached through its own member. Each helper reports failure with
 * QVERIFY, which returns only from that helper, so the calling test goes on after a failed helper.
 */
#pragma once

// What the bills tests share: bills of either book written straight into the table, typing as a
// user does, and the fixture with its database, prompt and clock.

#include "../printing/PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "cash/BillRules.h"
#include "cash/CashEntriesScreen.h"
#include "cash/LoanCalculator.h"
#include "cash/PayablesCoupon.h"
#include "cash/PayablesScreen.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "platform/EntryLists.h"
#include "printing/Painting.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using bills::Book;
// Lets Book be a QTest data column, so data functions can pass it through addColumn<Book> and
// tests can read it with QFETCH.
Q_DECLARE_METATYPE(bills::Book)

namespace billstest {

inline QString tableOf(Book book) { return bills::tableName(book); }

// Binds every value, so quotes in a name need no escaping. A null paid date leaves DataPagamento
// null, which the tests treat as an open bill. Columns not listed keep the table's defaults.
inline void addBill(Database& db, Book book, int codigo, const QString& fantasia, const QDate& due, double valor,
    const QVariant& paid = {}, const QString& nome = QStringLiteral("JOSE"))
{
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO %1 (Codigo, Fantasia, Nome, DataVencimento, Valordocumento, DataPagamento) "
                       "VALUES (?, ?, ?, ?, ?, ?)")
            .arg(tableOf(book)),
        { codigo, fantasia, nome, due, valor, paid })
                .ok());
}

// Receivables gets Tfreceber; any other book gets Tfpagar.
inline std::unique_ptr<BillsScreen> open(Database& db, Book book)
{
    if (book == Book::Receivables)
        return std::make_unique<Tfreceber>(db);
    return std::make_unique<Tfpagar>(db);
}

inline void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    // Key clicks go to the focused widget of the active window, so typing only works once this
    // wait succeeds.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Starts at the first position instead of selecting the text, so digits such as "31012024" fill
// the edit from the left rather than replacing it.
inline void typeMasked(QWidget* box, const QString& digits)
{
    auto* edit = qobject_cast<QLineEdit*>(box);
    QVERIFY(edit);
    edit->setFocus(Qt::MouseFocusReason);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, digits);
}

// Takes a plain line edit or an editable combo box. Selecting everything first makes the typed
// text replace whatever the box held.
inline void type(QWidget* box, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (auto* combo = qobject_cast<QComboBox*>(box))
        edit = combo->lineEdit();
    QVERIFY(edit);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The values of one column over the rows of a table, in the order given.
inline QVariantList column(
    Database& db, Book book, const QString& field, const QString& order = QStringLiteral("Chave"))
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(field, tableOf(book), order));
    // QVERIFY expands to a bare return, which a function returning a list cannot contain, so it
    // runs inside a lambda that returns void.
    [&] { QVERIFY2(r.ok(), qPrintable(r.error)); }();
    QVariantList out;
    for (const QVariantList& row : r.rows)
        out << row.value(0);
    return out;
}

// Sorted so a comparison does not depend on the order of the table's rows.
inline QStringList shown(const Table& t, const QString& field)
{
    const int i = t.def().fieldIndex(field);
    QStringList out;
    for (const QVariantList& row : t.readRows(0, t.recordCount()))
        out << row.value(i).toString();
    out.sort();
    return out;
}

} // namespace billstest

using namespace billstest;

class TestBills : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void init();
    void cleanup();

    void newNumberIgnoresTheFilter_data();
    void newNumberIgnoresTheFilter();
    void booklet_data();
    void booklet();
    void bookletOfAnAmountBeyondTheCent();
    void bookletFailingHalfWayLeavesNothing();
    void bookletUnderAnotherComputersLock();
    void bookletRefused_data();
    void bookletRefused();
    void nextMonthCopy_data();
    void nextMonthCopy();
    void settleAndUndo();
    void settleOnTwoComputers_data();
    void settleOnTwoComputers();
    void calculator_data();
    void calculator();
    void searchThresholds_data();
    void searchThresholds();
    void overdueAndCurrentMonth();
    void openBillsReadTheirIndex_data();
    void openBillsReadTheirIndex();
    void reminderOfTheDay();
    void settleServiceOrder_data();
    void settleServiceOrder();
    void couponReportBytes();
    void couponReportToThePort();
    void referenceListsStartEmpty();
    void keysOfTheScreen();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void calendarInPortuguese();
    void reportsReadBack();

private:
    // Valid only between init and cleanup, while m_tdb is set.
    Database& db() { return m_tdb->db(); }
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
};
