/*
 * Drives two TFormOrdem screens, each on its own database connection, over one order to check what
 * happens when both change its state. A Shop fixture builds the order on one connection and opens
 * the screen again on a second. Its begin and complete helpers split each operator action into the
 * steps before the store and the store itself. The data-driven test interleaves these so both
 * screens begin before either stores, then checks the stored state, the warranty count, the one
 * message the second screen gets and how that screen shows the order afterwards. staleMessage
 * checks the message rule directly on pairs of shown and stored states, and the third test checks
 * that a refused second finish writes none of its payment choices.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Query.h"
#include "data/Table.h"
#include "service_orders/OrderPanels.h"
#include "service_orders/OrderRules.h"
#include "service_orders/ServiceOrderScreen.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

// One order on two computers: finishing, reopening and delivering act only on the order as each
// screen showed it. The second computer to store is told what the first one did, sees the order as
// it is now, and the warranty that goes with the state is stored once.
class TestOrderStateChanges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this once, before the first test function.
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void secondComputerIsToldWhatTheFirstDid_data();
    void secondComputerIsToldWhatTheFirstDid();
    void staleMessage_data();
    void staleMessage();
    void refusedFinishLeavesTheTypedPaymentOut();
};

namespace {

// Fixed time handed to every Shop's ScopedClock; dates checked below are counted from it, e.g. one
// day later is 2026-05-13.
const QDateTime now(QDate(2026, 5, 12), QTime(9, 30, 0));

// The three state changes a screen can be driven through; each has a before-store part in begin
// and a store part in complete.
enum class Action { Finish, Reopen, Deliver };

// Returns the single value a query yields; used for counts and field reads straight from the
// database.
QVariant scalar(Database& db, const QString& statement, const QVariantList& binds = {})
{
    return sql::select(db, statement, binds).scalar();
}

// The clock is declared first so the fixed time is in place before the database and screens are
// built; members are destroyed in reverse order, so both screens go before otherDb and t.
struct Shop {
    ScopedClock clock { now };
    TestDatabase t;
    ScriptedPrompt prompt;
    // Second connection standing for the other computer; declared before the screens so it
    // outlives there, which is built on it.
    std::unique_ptr<Database> otherDb;
    std::unique_ptr<TFormOrdem> here, there;
    // Key of the order under test, read after the first store; stored() filters on it.
    qint64 chave = 0;

    Database& db() { return t.db(); }
    // Shortcut keys are sent to the given screen's code box.
    static void key(TFormOrdem& s, int k) { QTest::keyClick(s.codeBox(), Qt::Key(k)); }

    // An order of this kind, stored by this computer; finished first when the action reopens it.
    void makeOrder(const QString& kind, bool finished)
    {
        t.unlockUsers();
        here = std::make_unique<TFormOrdem>(t.db());
        here->show();
        // F5 starts a new order; the kind is then chosen with button 0 for a service order and
        // button 1 otherwise.
        key(*here, Qt::Key_F5);
        here->kindGroup()->button(kind == orders::kindOrder ? 0 : 1)->click();
        // The order is stored here so its Chave exists before the second connection looks for it.
        QVERIFY(here->gravar());
        chave = here->order().value(QStringLiteral("Chave")).toLongLong();
        // Only the reopen rows need a finished order; it is finished on this screen with the same
        // two steps the tests use.
        if (finished) {
            begin(*here, Action::Finish, kind);
            complete(*here, Action::Finish, kind);
            QCOMPARE(stored("Andamento").toString(), orders::finished);
        }
        // The other computer opens the screen on the same order.
        otherDb = t.openAnother();
        // The second screen opens on its own on the same order, as the Chave check confirms.
        there = std::make_unique<TFormOrdem>(*otherDb);
        there->show();
        QCOMPARE(there->order().value(QStringLiteral("Chave")).toLongLong(), chave);
        // Messages from building the order are dropped so each test sees only what its own steps
        // prompted.
        prompt.clear();
    }

    // What the operator does up to the store.
    void begin(TFormOrdem& s, Action action, const QString& kind)
    {
        switch (action) {
        // A service order's finish asks for confirmation and then shows the receiving panel, so a
        // yes is queued before F2; a quote needs nothing here because it finishes with the key
        // sent in complete.
        case Action::Finish:
            if (kind == orders::kindOrder) {
                prompt.yes();
                key(s, Qt::Key_F2);
                QVERIFY(s.receivingPanel()->isVisible());
            }
            break;
        case Action::Reopen:
            // Reopening needs the administrator password in the reopen panel; after OK the state
            // box must read open.
            s.reopenButton()->click();
            QTest::keyClicks(s.reopenPanel()->password, TestDatabase::adminPassword);
            s.reopenPanel()->ok->click();
            QCOMPARE(s.stateCombo()->currentText(), orders::open);
            break;
        case Action::Deliver: {
            // The arrow key steps from the state before it to "ENTREGUE".
            QComboBox* state = s.stateCombo();
            state->setFocus();
            // One entry above ENTREGUE, so the Down key makes the change through the keyboard as
            // an operator would.
            state->setCurrentIndex(state->findText(QStringLiteral("ENTREGUE")) - 1);
            QTest::keyClick(state, Qt::Key_Down);
            QCOMPARE(state->currentText(), QStringLiteral("ENTREGUE"));
            break;
        }
        }
    }

    // The store itself.
    void complete(TFormOrdem& s, Action action, const QString& kind)
    {
        // F12 stores a service order's finish from the receiving panel and F2 finishes a quote
        // directly; reopen and deliver are stored with the save button.
        if (action == Action::Finish)
            key(s, kind == orders::kindOrder ? Qt::Key_F12 : Qt::Key_F2);
        else
            s.saveButton()->click();
    }

    // Reads one column of the order under test from the database rather than from a screen; field
    // is pasted into the SQL text, so only column names belong here.
    QVariant stored(const char* field)
    {
        return scalar(
            db(), QStringLiteral("SELECT %1 FROM TOrdemServico WHERE Chave = ?").arg(QLatin1String(field)), { chave });
    }
    // Counts every warranty row, not only this order's; the expected numbers rely on the order
    // under test being the only one.
    int warranties() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM tbGarantiaOS")).toInt(); }
};

} // namespace

// Lets Action values travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Action)

void TestOrderStateChanges::secondComputerIsToldWhatTheFirstDid_data()
{
    // Each row gives the order kind, the action stored first, the action stored second, the only
    // message the second screen must show, the state left stored, and the warranty count after
    // both stores.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Action>("first");
    QTest::addColumn<Action>("second");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("warranties");

    // Finishing or delivering a service order leaves one warranty and the second store never adds
    // another; a finished quote leaves none, and the reopen row leaves none even though makeOrder
    // finished the order first.
    const QString finished = QStringLiteral("Esta ordem de serviço já foi finalizada em outro computador.");
    QTest::newRow("O.S finalizada duas vezes")
        << orders::kindOrder << Action::Finish << Action::Finish << finished << orders::finished << 1;
    QTest::newRow("orçamento finalizado duas vezes")
        << orders::kindQuote << Action::Finish << Action::Finish
        << QStringLiteral("Este orçamento já foi finalizado em outro computador.") << orders::finished << 0;
    QTest::newRow("O.S reaberta duas vezes")
        << orders::kindOrder << Action::Reopen << Action::Reopen
        << QStringLiteral("Esta ordem de serviço já foi reaberta em outro computador.") << orders::open << 0;
    QTest::newRow("entregue enquanto outro finaliza")
        << orders::kindOrder << Action::Deliver << Action::Finish
        << QStringLiteral("Esta ordem de serviço já foi entregue em outro computador.") << QStringLiteral("ENTREGUE")
        << 1;
    QTest::newRow("finalizada enquanto outro entrega")
        << orders::kindOrder << Action::Finish << Action::Deliver << finished << orders::finished << 1;
}

void TestOrderStateChanges::secondComputerIsToldWhatTheFirstDid()
{
    QFETCH(QString, kind);
    QFETCH(Action, first);
    QFETCH(Action, second);
    QFETCH(QString, told);
    QFETCH(QString, state);
    QFETCH(int, warranties);
    Shop shop;
    // Only the reopen rows start from a finished order.
    shop.makeOrder(kind, first == Action::Reopen);
    // A failing QVERIFY inside makeOrder only returns from makeOrder, so the test has to check and
    // stop here.
    if (QTest::currentTestFailed())
        return;

    // Both computers show the same order and begin; this one stores first.
    shop.begin(*shop.here, first, kind);
    // Both screens begin before either stores, so there still works from the order as it showed it
    // before here stored.
    shop.begin(*shop.there, second, kind);
    shop.complete(*shop.here, first, kind);
    QCOMPARE(shop.stored("Andamento").toString(), state);
    QCOMPARE(shop.warranties(), warranties);
    // Cleared so the next comparison sees only what the second store prompted.
    shop.prompt.clear();

    shop.complete(*shop.there, second, kind);
    // Exactly one message: the second store is refused with words naming what the first computer
    // did.
    QCOMPARE(shop.prompt.messages(), QStringList { told });
    QCOMPARE(shop.stored("Andamento").toString(), state);
    QCOMPARE(shop.warranties(), warranties);
    // The second screen shows the order as it is now, locked or not as that state says.
    TFormOrdem& there = *shop.there;
    // Browse means the second screen is no longer holding an edit of its own.
    QCOMPARE(there.order().state(), Table::State::Browse);
    QCOMPARE(there.stateCombo()->currentText(), state);
    // The reopen button shows, and the item grid is disabled, exactly when the stored state is a
    // locked one.
    QCOMPARE(there.reopenButton()->isVisible(), orders::isLocked(state));
    QCOMPARE(there.itemGrid()->isEnabled(), !orders::isLocked(state));
    QVERIFY(!there.receivingPanel()->isVisible());
    QVERIFY(!there.reopenPanel()->isVisible());
    // A save from there now stores nothing over what the first computer did.
    QVERIFY(there.gravar());
    QCOMPARE(shop.stored("Andamento").toString(), state);
}

void TestOrderStateChanges::refusedFinishLeavesTheTypedPaymentOut()
{
    Shop shop;
    shop.makeOrder(orders::kindOrder, false);
    if (QTest::currentTestFailed())
        return;
    // Here the operator marks the order not paid; there, the payment kind at button 4 is picked.
    shop.begin(*shop.here, Action::Finish, orders::kindOrder);
    shop.here->receivingPanel()->notPaid->click();
    shop.begin(*shop.there, Action::Finish, orders::kindOrder);
    shop.there->receivingPanel()->kinds->button(4)->click();
    // The other computer finishes a day later, paid by card: none of it lands.
    shop.clock.clock().set(now.addDays(1));
    // Here stores first, so its choices are the ones that count.
    shop.complete(*shop.here, Action::Finish, orders::kindOrder);
    shop.complete(*shop.there, Action::Finish, orders::kindOrder);
    QCOMPARE(shop.prompt.lastMessage(), QStringLiteral("Esta ordem de serviço já foi finalizada em outro computador."));
    // The payment stays the cash value and DtOs stays null, as here's not-paid finish left them;
    // there's card choice is written nowhere.
    QCOMPARE(shop.stored("ForPagamento").toString(), orders::cashPayment);
    QVERIFY(shop.stored("DtOs").isNull());
    // The warranty starts on the day the first computer finished it, and only once.
    QCOMPARE(scalar(shop.db(), QStringLiteral("SELECT Inicio FROM tbGarantiaOS WHERE Ordem = ?"), { shop.chave })
                 .toString()
                 .left(10),
        QStringLiteral("2026-05-13"));
    QCOMPARE(shop.warranties(), 1);
}

void TestOrderStateChanges::staleMessage_data()
{
    // Each row gives the kind, the state the screen shows and whether it showed a receipt, the
    // stored state and receipt flag, and the expected words, empty when nothing counts as changed.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("shownReceived");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("storedReceived");
    QTest::addColumn<QString>("told");

    // PV is the service-order kind and OC the quote kind, as the row names show.
    QTest::newRow("finalizada") << "PV"
                                << "NA BANCADA" << false << "FINALIZADO" << true
                                << "Esta ordem de serviço já foi finalizada em outro computador.";
    QTest::newRow("reaberta") << "PV"
                              << "FINALIZADO" << true << "EM ABERTO" << false
                              << "Esta ordem de serviço já foi reaberta em outro computador.";
    QTest::newRow("orçamento reaberto") << "OC"
                                        << "FINALIZADO" << false << "EM ABERTO" << false
                                        << "Este orçamento já foi reaberto em outro computador.";
    QTest::newRow("entregue") << "PV"
                              << "EM ABERTO" << false << "ENTREGUE" << false
                              << "Esta ordem de serviço já foi entregue em outro computador.";
    QTest::newRow("outro andamento") << "PV"
                                     << "EM ABERTO" << false << "AGUARDANDO PEÇAS" << false
                                     << "O andamento desta ordem de serviço foi alterado em outro computador para "
                                        "\"AGUARDANDO PEÇAS\".";
    // Same state, but the stored order now has a receipt that the screen did not show: the words
    // are about the receipt.
    QTest::newRow("recebida") << "PV"
                              << "FINALIZADO" << false << "FINALIZADO" << true
                              << "O recebimento desta ordem de serviço já foi registrado em outro computador.";
    // Case and blanks are not a change of state; anything else changed gets the general words.
    QTest::newRow("mesmo andamento") << "PV"
                                     << "em aberto " << false << "EM ABERTO" << false << "";
}

void TestOrderStateChanges::staleMessage()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    QFETCH(bool, shownReceived);
    QFETCH(QString, stored);
    QFETCH(bool, storedReceived);
    QFETCH(QString, told);
    // The shown and stored versions are brace-built from kind, state and receipt flag; the result
    // is compared word for word.
    QCOMPARE(orders::staleMessage({ kind, shown, shownReceived }, { kind, stored, storedReceived }), told);
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestOrderStateChanges)
#include "tst_orderstatechanges.moc"
