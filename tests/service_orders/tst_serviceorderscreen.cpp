/*
 * Exercises the TFormOrdem service-order screen end to end against a test database. Each test
 * builds a Fixture that fixes the clock, sets a discount limit, adds three products and stock
 * entries, and shows the screen, then drives it with keys, clicks and panel widgets and checks the
 * rows stored in TOrdemServico and tbitemsordem. ScriptedPrompt records every message the screen
 * shows and answers its questions with queued yes or no replies, so tests both script answers and
 * compare the exact words. ScopedInterceptor takes the place of dialogs the screen opens, letting
 * a test see which one opened, make a pick in it or refuse it.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Query.h"
#include "data/Table.h"
#include "registries/ProductPicker.h"
#include "registries/ServiceOrderClientPicker.h"
#include "service_orders/OrderPanels.h"
#include "service_orders/ServiceOrderScreen.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Message every change to a finished order must give; finishedOrderRefusesEveryPath expects it
// alone, once.
const QString locked = QStringLiteral(
    "Prezado Operador:\nRegistro já finalizada Não Possivel mais Alteração!\n     Para Inserir um Novo Tecle (F5)!");
// Refusal when the quantity is above the product's stock.
const QString aboveStock = QStringLiteral("Quantidade que deseja vender Maior que estoque atual Corrija!");
// Refusal when the product has no stock and may not be sold without it.
const QString noStock = QStringLiteral("Produto Sem Estoque!E o mesmo não permite venda nesta condição!");
// Refusal when a discount is over the limit or negative.
const QString discountRefused = QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !");
const QDateTime now(QDate(2026, 5, 12), QTime(9, 30, 0));

// Fails the current test with the database's error text if the statement fails; the failing
// QVERIFY2 returns only from this helper, not from the test.
void exec(Database& db, const QString& statement, const QVariantList& binds = {})
{
    const sql::Result r = sql::exec(db, statement, binds);
    QVERIFY2(r.ok(), qPrintable(r.error));
}

QVariant scalar(Database& db, const QString& statement, const QVariantList& binds = {})
{
    return sql::select(db, statement, binds).scalar();
}

// Both flags default to S; the stock rows below show that monitorar N skips the stock check and
// permite S lets a product with no stock be sold.
void addProduct(Database& db, double code, const QString& description, double price, const QString& monitorar = "S",
    const QString& permite = "S")
{
    exec(db,
        QStringLiteral(
            "INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) VALUES (?, ?, ?, ?, ?)"),
        { code, description, price, monitorar, permite });
}

// Adds a finished stock entry of qty for the product; the stock checks below count these entries
// as stock.
void addEntry(Database& db, double code, double qty)
{
    exec(db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"), { code, qty });
}

} // namespace

class TestServiceOrderScreen : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared first so the fixed time is in place before the database and screen exist; the
        // screen, declared last, is destroyed first.
        ScopedClock clock { now };
        TestDatabase t;
        ScriptedPrompt prompt;
        std::unique_ptr<TFormOrdem> screen;

        Fixture()
        {
            t.unlockUsers();
            // Discount limit 10, set before the screen is built; product 90 is neither monitored
            // nor sellable without stock, and only 10 and 55 get 100 units of stock.
            exec(t.db(), QStringLiteral("UPDATE configExt SET Desconto = 10"));
            addProduct(t.db(), 10, QStringLiteral("CABO"), 10.0);
            addProduct(t.db(), 55, QStringLiteral("FONTE"), 5.5);
            addProduct(t.db(), 90, QStringLiteral("MAO DE OBRA"), 30.0, QStringLiteral("N"), QStringLiteral("N"));
            addEntry(t.db(), 10, 100);
            addEntry(t.db(), 55, 100);
            screen = std::make_unique<TFormOrdem>(t.db());
            screen->show();
            screen->activateWindow();
            // Keyboard tests need the window active; a failure here only warns, so the checks that
            // follow report what went wrong.
            if (!QTest::qWaitForWindowActive(screen.get()))
                qWarning("the service order screen did not become active");
        }
        Database& db() { return t.db(); }
        TFormOrdem& s() { return *screen; }
        Table& order() { return screen->order(); }
        // Key of whatever order the screen is on now, so stored and itemRows follow the current
        // order.
        qint64 chave() { return order().value(QStringLiteral("Chave")).toLongLong(); }
        QVariant stored(const char* field)
        {
            return scalar(db(),
                QStringLiteral("SELECT %1 FROM TOrdemServico WHERE Chave = ?").arg(QLatin1String(field)), { chave() });
        }
        // Counts the current order's item rows, including the blank row an order without items
        // keeps.
        int itemRows()
        {
            return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM tbitemsordem WHERE CodVenda = ?"), { chave() })
                .toInt();
        }

        // Keys go to the code box unless another widget is given.
        void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* at = nullptr)
        {
            QTest::keyClick(at ? at : screen->codeBox(), Qt::Key(k), mods);
        }
        // F5 creates and stores a new order at once; an empty kind leaves neither kind chosen, and
        // PV picks button 0 while any other kind picks button 1.
        void newOrder(const QString& kind = QStringLiteral("PV"))
        {
            key(Qt::Key_F5);
            if (!kind.isEmpty())
                screen->kindGroup()->button(kind == QLatin1String("PV") ? 0 : 1)->click();
        }
        // Quantity is set before code, then Return in the code box adds the item.
        void add(const QString& code, const QString& qty = QStringLiteral("01"))
        {
            screen->quantityBox()->setText(qty);
            screen->codeBox()->setText(code);
            key(Qt::Key_Return);
        }
        // F2, Yes, then F12: a service order finished and paid today.
        void finishPaid()
        {
            // The queued yes answers the finish confirmation; F12 then stores the finish with the
            // panel as it opened.
            prompt.yes();
            key(Qt::Key_F2);
            QVERIFY(screen->receivingPanel()->isVisible());
            key(Qt::Key_F12);
        }
    };

private Q_SLOTS:
    void newOrderIsStoredAtOnce()
    {
        Fixture f;
        // An order numbered 7 already exists, so the new one must be 8: numbering continues from
        // the highest Codigo.
        exec(f.db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc) VALUES (7, 'PV')"));
        f.key(Qt::Key_F5);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM TOrdemServico")).toInt(), 2);
        QCOMPARE(f.stored("Codigo").toInt(), 8);
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("EM ABERTO"));
        QCOMPARE(f.stored("ForPagamento").toString(), QStringLiteral("DINHEIRO"));
        QCOMPARE(f.stored("Desconto").toDouble(), 0.0);
        QCOMPARE(f.stored("VrTotal").toDouble(), 0.0);
        QCOMPARE(f.stored("Data").toString(), QStringLiteral("2026-05-12"));
        // The number is shown padded to six digits, so 8 appears as 000008.
        QCOMPARE(f.s().box(QStringLiteral("Codigo"))->text(), QStringLiteral("000008"));
        QCOMPARE(f.s().totalLabel()->text(), QStringLiteral("R$ 0,00"));
        QCOMPARE(f.itemRows(), 0);
        QVERIFY(f.prompt.shown.isEmpty());
    }

    void numberPanelSetsWhereNumberingContinues()
    {
        Fixture f;
        // Order 3 exists, so the new order gets 4 and typing 3 in the number panel must be
        // refused.
        exec(f.db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo) VALUES (3)"));
        f.newOrder();
        f.s().showNumberPanel();
        QLineEdit* number = f.s().numberPanel()->number;
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("3"));
        f.s().numberPanel()->saveAndLeave->click();
        QCOMPARE(f.prompt.lastMessage(), QStringLiteral("Já existe uma O.S com o número 3! Digite outro número."));
        QVERIFY(f.s().numberPanel()->isVisible());
        f.prompt.clear();
        f.s().move(0); // moving away does not store it either
        // Moving shows the same refusal a second time and Codigo stays 4.
        QCOMPARE(f.prompt.messages(),
            QStringList { QStringLiteral("Já existe uma O.S com o número 3! Digite outro número.") });
        QCOMPARE(f.stored("Codigo").toInt(), 4);
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("500"));
        // 500 is free, so the panel closes and stores it; the next F5 continues at 501.
        f.s().numberPanel()->saveAndLeave->click();
        QVERIFY(!f.s().numberPanel()->isVisible());
        QCOMPARE(f.stored("Codigo").toInt(), 500);
        f.key(Qt::Key_F5);
        QCOMPARE(f.stored("Codigo").toInt(), 501);
    }

    void clientByCode()
    {
        Fixture f;
        exec(f.db(),
            QStringLiteral(
                "INSERT INTO tbCliente (Codigo, Nome, CIC, Fone, Celular) VALUES (12, 'JOANA', '1', '2', '3')"));
        f.newOrder();
        // Stored once before the edit so the alteration time can be told apart from the order
        // time.
        QVERIFY(f.s().gravar());
        QLineEdit* code = f.s().box(QStringLiteral("CodCliente"));
        code->setFocus();
        f.clock.clock().set(now.addSecs(75)); // the change starts when the first key is typed
        QTest::keyClicks(code, QStringLiteral("12"));
        // Typing alone does not look the client up; Return does.
        QCOMPARE(f.s().box(QStringLiteral("NomeCliente"))->text(), QString()); // typed only
        f.key(Qt::Key_Return, Qt::NoModifier, code);
        QCOMPARE(f.s().box(QStringLiteral("NomeCliente"))->text(), QStringLiteral("JOANA"));
        QCOMPARE(f.s().box(QStringLiteral("Celular"))->text(), QStringLiteral("3"));
        QVERIFY(f.s().gravar());
        QCOMPARE(f.stored("CodCliente").toInt(), 12);
        // HrAlteracao is 09:31:15, 75 seconds after now, the time of the first key rather than of
        // the store; HrOs keeps the order's own 09:30:00.
        QCOMPARE(f.stored("HrAlteracao").toString(), QStringLiteral("09:31:15"));
        QCOMPARE(f.stored("HrOs").toString(), QStringLiteral("09:30:00"));
        QCOMPARE(f.stored("CPFCNPJ").toString(), QStringLiteral("1"));

        // Answering no to the offer to register client 99 leaves the previous client's name on the
        // screen.
        f.prompt.no();
        code->selectAll();
        QTest::keyClicks(code, QStringLiteral("99"));
        f.key(Qt::Key_Return, Qt::NoModifier, code);
        QCOMPARE(
            f.prompt.shown.last().text, QStringLiteral("Este código de cliente não foi cadastrado, cadastrar agora?"));
        QCOMPARE(f.s().box(QStringLiteral("NomeCliente"))->text(), QStringLiteral("JOANA"));
    }

    void staffListsAreReadEachTimeTheScreenShows()
    {
        Fixture f;
        // Two technicians and one attendant; the seller row goes into neither list.
        exec(f.db(),
            QStringLiteral("INSERT INTO tbFunciocario (Codigo, Nome, Funcao) VALUES (1, 'PAULO', 'TÉCNICO'), "
                           "(2, 'RITA', 'ATENDENTE'), (3, 'ANA', 'TÉCNICO'), (4, 'LUIS', 'VENDEDOR')"));
        exec(f.db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Desconto) VALUES (1, 'PV', 0)"));
        // Hiding and showing again re-reads the staff table, so rows added after the screen was
        // built show up.
        f.s().hide();
        f.s().show();
        QCOMPARE(f.s().order().value(QStringLiteral("Codigo")).toInt(), 1); // at the last order again
        QComboBox* technicians = f.s().technicianList();
        QCOMPARE(technicians->count(), 2);
        // Technicians are listed by name: ANA before PAULO.
        QCOMPARE(technicians->itemText(0), QStringLiteral("ANA"));
        QCOMPARE(technicians->itemText(1), QStringLiteral("PAULO"));
        QCOMPARE(f.s().attendantList()->count(), 1);
        technicians->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so it is emitted by hand as an operator's pick
        // would; that pick enables save.
        Q_EMIT technicians->activated(1);
        QVERIFY(f.s().saveButton()->isEnabled());
        QVERIFY(f.s().gravar());
        QCOMPARE(f.stored("Tecnico").toString(), QStringLiteral("PAULO"));
    }

    void finishingAQuoteTakesNoPayment()
    {
        Fixture f;
        f.newOrder(QStringLiteral("OC"));
        f.add(QStringLiteral("10"));
        // A quote finishes on F2 alone, with no confirmation and no receiving panel, so no receipt
        // date is stored and the order locks.
        f.key(Qt::Key_F2);
        QCOMPARE(f.prompt.lastMessage(), QStringLiteral("Orçamento finalizado com sucesso!"));
        QVERIFY(!f.s().receivingPanel()->isVisible());
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("FINALIZADO"));
        QVERIFY(f.stored("DtOs").isNull());
        QVERIFY(f.s().reopenButton()->isVisible());
        QVERIFY(!f.s().itemGrid()->isEnabled());
    }

    void finishingWithoutAKindIsRefusedOnEveryPath()
    {
        Fixture f;
        // No kind chosen: F2, F12 and picking FINALIZADO in the state box must each give the same
        // refusal.
        f.newOrder(QString());
        const QString kind = QStringLiteral("Selecione se é Orçamento ou Ordem de Serviço");
        f.key(Qt::Key_F2);
        QCOMPARE(f.prompt.lastMessage(), kind);
        f.key(Qt::Key_F12);
        QCOMPARE(f.prompt.lastMessage(), kind);
        f.s().stateCombo()->setCurrentText(QStringLiteral("FINALIZADO"));
        // setCurrentText does not emit textActivated, so it is emitted by hand.
        Q_EMIT f.s().stateCombo()->textActivated(QStringLiteral("FINALIZADO"));
        QCOMPARE(f.prompt.lastMessage(), kind);
        // Even a save leaves the state open.
        f.s().gravar();
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("EM ABERTO"));
    }

    void serviceOrderFinishedThroughTheReceivingPanel_data()
    {
        // Paid by the kind at button 4, or not paid with the kind at button 0.
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("kind");
        QTest::newRow("paid by card") << true << 4;
        QTest::newRow("not paid") << false << 0;
    }

    void serviceOrderFinishedThroughTheReceivingPanel()
    {
        QFETCH(bool, paid);
        QFETCH(int, kind);
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"), QStringLiteral("2"));
        f.prompt.yes();
        f.key(Qt::Key_F2);
        ReceivingPanel* panel = f.s().receivingPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(f.prompt.shown.last().text, QStringLiteral("Deseja Mesmo Finalizar essa O.S?"));
        QCOMPARE(f.prompt.shown.last().title, QStringLiteral("Comfirmar"));
        // Two of product 10 at 10,00 each make 20,00 due, and nothing is stored as finished while
        // the panel is open.
        QCOMPARE(panel->amountDue->text(), QStringLiteral("R$ 20,00"));
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("EM ABERTO"));
        panel->kinds->button(kind)->click();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(panel->received));
        QTest::keyClicks(panel->received, QStringLiteral("50"));
        // Received 50 against 20 due gives change of 30,00.
        QCOMPARE(panel->change->text(), QStringLiteral("30,00"));
        if (!paid)
            panel->notPaid->click();
        // Marking not paid disables the received-on date.
        QVERIFY(panel->receivedOn->isEnabled() == paid);
        f.key(Qt::Key_F12);
        QCOMPARE(f.prompt.lastMessage(), QStringLiteral("O.S finalizada com sucesso!"));
        QVERIFY(!panel->isVisible());
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("FINALIZADO"));
        // The stored payment is the panel's value at the picked button index, paid or not.
        QCOMPARE(f.stored("ForPagamento").toString(), ReceivingPanel::values()[kind]);
        // DtOs holds the receipt date only when paid.
        QCOMPARE(f.stored("DtOs").toString(), paid ? QStringLiteral("2026-05-12") : QString());
        QVERIFY(f.s().reopenButton()->isVisible());
    }

    void leavingTheReceivingPanelTakesNothingIn()
    {
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"));
        f.prompt.yes();
        f.key(Qt::Key_F2);
        // A payment kind is picked and the panel is then left, so none of it may be stored.
        f.s().receivingPanel()->kinds->button(7)->click();
        f.s().receivingPanel()->leave->click();
        QVERIFY(!f.s().receivingPanel()->isVisible());
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("EM ABERTO"));
        QVERIFY(f.stored("DtOs").isNull());
        QCOMPARE(f.stored("ForPagamento").toString(), QStringLiteral("DINHEIRO"));
        // F12 with the panel hidden finishes with what is stored: not received.
        f.key(Qt::Key_F12);
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("FINALIZADO"));
        QVERIFY(f.stored("DtOs").isNull());
        QCOMPARE(f.stored("ForPagamento").toString(), QStringLiteral("DINHEIRO"));
    }

    void reopeningNeedsTheAdministratorAndClearsTheReceipt()
    {
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"));
        f.finishPaid();
        QCOMPARE(f.stored("DtOs").toString(), QStringLiteral("2026-05-12"));
        f.s().reopenButton()->click();
        QLineEdit* password = f.s().reopenPanel()->password;
        QVERIFY(f.s().reopenPanel()->isVisible());
        // A wrong password is refused, the box is cleared and the order stays finished.
        QTest::keyClicks(password, QStringLiteral("errada"));
        f.s().reopenPanel()->ok->click();
        QCOMPARE(f.prompt.lastMessage(),
            QStringLiteral(
                "Senha Do Administrador Errada! Digite a Senha do Usuário QZW Corretamente para continuar!"));
        QVERIFY(password->text().isEmpty());
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("FINALIZADO"));
        // Typed in upper case, as the box shows it.
        QTest::keyClicks(password, TestDatabase::adminPassword);
        QCOMPARE(password->text(), TestDatabase::adminPassword.toUpper());
        f.s().reopenPanel()->ok->click();
        QVERIFY(!f.s().reopenPanel()->isVisible());
        // After OK the grid is editable and the reopen button hidden; after the save the state is
        // open and the receipt date gone.
        QVERIFY(f.s().itemGrid()->isEnabled());
        QVERIFY(!f.s().reopenButton()->isVisible());
        QVERIFY(f.s().gravar());
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("EM ABERTO"));
        QVERIFY(f.stored("DtOs").isNull());
        // Finished again another day, paid that day.
        f.clock.clock().set(now.addDays(3));
        f.finishPaid();
        // Three days after now gives the new receipt date 2026-05-15.
        QCOMPARE(f.stored("DtOs").toString(), QStringLiteral("2026-05-15"));
    }

    void stockCheck_data()
    {
        QTest::addColumn<QString>("monitorar");
        QTest::addColumn<QString>("permite");
        // Stock entries for product 777 in this row.
        QTest::addColumn<double>("entries");
        QTest::addColumn<double>("usedHere"); // already on this order
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("refusal"); // empty: added

        // Entries 10 less the counter sale's 3 and the other order's 2 leave 5, so 5 is added and
        // 6 refused.
        QTest::newRow("5 of stock 5") << "S"
                                      << "N" << 10.0 << 0.0 << "5"
                                      << "";
        QTest::newRow("6 of stock 5") << "S"
                                      << "S" << 10.0 << 0.0 << "6" << aboveStock;
        // Entries 12 leave 7; with 4 already on this order, 4 more make 8 and are refused.
        QTest::newRow("this order's items count") << "S"
                                                  << "S" << 12.0 << 4.0 << "4" << aboveStock;
        QTest::newRow("stock 0, blocked") << "S"
                                          << "N" << 3.0 << 0.0 << "1" << noStock;
        QTest::newRow("stock 0, sold without stock") << "S"
                                                     << "S" << 3.0 << 0.0 << "1"
                                                     << "";
        QTest::newRow("stock 0, service") << "N"
                                          << "N" << 3.0 << 0.0 << "1"
                                          << "";
        QTest::newRow("stock 0,5 is below 1") << "S"
                                              << "N" << 3.5 << 0.0 << "1" << noStock;
        // A fractional quantity is added even with no stock and sale without stock not allowed.
        QTest::newRow("fraction skips the check") << "S"
                                                  << "N" << 3.0 << 0.0 << "2,5"
                                                  << "";
    }

    void stockCheck()
    {
        QFETCH(QString, monitorar);
        QFETCH(QString, permite);
        QFETCH(double, entries);
        QFETCH(double, usedHere);
        QFETCH(QString, quantity);
        QFETCH(QString, refusal);
        Fixture f;
        addProduct(f.db(), 777, QStringLiteral("TELA"), 100.0, monitorar, permite);
        addEntry(f.db(), 777, entries);
        // Elsewhere: a counter sale of 3 and another order using 2; a quote of 50 never counts.
        // Keys as the database hands them out (a server's key sequence does not see keys typed in).
        exec(f.db(), QStringLiteral("INSERT INTO tbVendas (VenOs) VALUES ('PV')"));
        // The sale's key is read back rather than assumed, so its item links to whatever key the
        // database handed out.
        const QVariant sale = sql::select(f.db(), QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar();
        QVERIFY(sql::exec(f.db(), QStringLiteral("INSERT INTO tbItems (Link, CodBarra, Qtd, Monitorar) VALUES (?, 777, 3, 'S')"), { sale }).ok());
        exec(f.db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc) VALUES (1, 'PV'), (2, 'OC')"));
        const QVariant order = sql::select(f.db(), QStringLiteral("SELECT Chave FROM TOrdemServico WHERE Codigo = 1")).scalar();
        const QVariant quote = sql::select(f.db(), QStringLiteral("SELECT Chave FROM TOrdemServico WHERE Codigo = 2")).scalar();
        // The third row, 9 unmonitored units on order 1, is left out of the stock too, or the 5
        // and 6 rows could not hold.
        QVERIFY(sql::exec(f.db(),
            QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Qtd, Monitorar) VALUES (?, 777, 2, 'S'), "
                           "(?, 777, 50, 'S'), (?, 777, 9, 'N')"),
            { order, quote, order })
                    .ok());
        f.newOrder();
        // Items already on this order go in through the same add path.
        if (usedHere > 0)
            f.add(QStringLiteral("777"), QString::number(usedHere));
        const int before = f.itemRows();
        f.prompt.clear();
        f.add(QStringLiteral("777"), quantity);
        // On success the entry resets: code empty and quantity back to 01.
        if (refusal.isEmpty()) {
            QVERIFY(f.prompt.shown.isEmpty());
            QCOMPARE(f.itemRows(), before + 1);
            QCOMPARE(f.s().codeBox()->text(), QString());
            QCOMPARE(f.s().quantityBox()->text(), QStringLiteral("01"));
        } else {
            QCOMPARE(f.prompt.lastMessage(), refusal);
            QCOMPARE(f.itemRows(), before);
        }
    }

    void unknownCodeResetsTheEntry()
    {
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("123"), QStringLiteral("4"));
        // An unknown code is refused, the quantity goes back to 01 although 4 was typed, and no
        // row is added.
        QCOMPARE(f.prompt.lastMessage(), QStringLiteral("Codigo 123 não cadastrado digite novamente!"));
        QCOMPARE(f.s().quantityBox()->text(), QStringLiteral("01"));
        QCOMPARE(f.itemRows(), 0);
    }

    void directShortcuts()
    {
        Fixture f;
        // Price with three decimals; monitored, with no stock entry and no sale without stock.
        addProduct(f.db(), 12, QStringLiteral("TELA"), 3.335, QStringLiteral("S"), QStringLiteral("N")); // no stock
        f.newOrder();
        f.s().codeBox()->setText(QStringLiteral("999"));
        f.key(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier); // unknown: nothing, not a word
        QVERIFY(f.prompt.shown.isEmpty());
        f.s().codeBox()->setText(QStringLiteral("12"));
        f.key(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier); // with the stock check
        QCOMPARE(f.prompt.messages(), QStringList { noStock });
        QCOMPARE(f.itemRows(), 0);
        f.key(Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier); // the last product found, unchecked
        QCOMPARE(f.itemRows(), 1);
        // The unit price 3,335 is stored as 3,34, and the total follows the stored value.
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT ValorUni FROM tbitemsordem")).toDouble(), 3.34);
        QCOMPARE(f.stored("VrTotal").toDouble(), 3.34);
        // The unchecked add shows nothing; the one message is still the checked shortcut's
        // refusal.
        QCOMPARE(f.prompt.messages().size(), 1);
    }

    void totalsWithADiscount()
    {
        Fixture f;
        // Limit raised to 20 for this test.
        exec(f.db(), QStringLiteral("UPDATE configExt SET Desconto = 20"));
        f.newOrder();
        f.add(QStringLiteral("10"), QStringLiteral("2"));
        f.add(QStringLiteral("55"));
        // 2 × 10,00 + 1 × 5,50 = 25,50.
        QCOMPARE(f.s().lastItemSum(), 25.5);
        QCOMPARE(f.s().totalLabel()->text(), QStringLiteral("R$ 25,50"));
        QCOMPARE(f.itemRows(), 2);
        f.s().desconto();
        QTest::keyClicks(f.s().discountPanel()->discount, QStringLiteral("3"));
        // A discount of 3 is within 20 % of 25,50 (5,10), so the panel closes and the total
        // becomes 25,50 − 3 = 22,50.
        f.s().discountPanel()->confirm->click();
        QVERIFY(!f.s().discountPanel()->isVisible());
        QCOMPARE(f.stored("Desconto").toDouble(), 3.0);
        QCOMPARE(f.stored("VrTotal").toDouble(), 22.5);
        QCOMPARE(f.s().totalLabel()->text(), QStringLiteral("R$ 22,50"));
    }

    // Every way out of the discount panel goes through the limit (10 % of 25,50).
    void discountLimitOnEveryPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("path"); // 0 "Comfirmar (F1)", 1 F1, 2 Enter, 3 "Desconto" again, 4 "Fechar (x)"
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("refused");

        // Paths 0 to 3 each get exactly the limit, 2,55, which is allowed, and one cent over,
        // 2,56, which is refused.
        for (int path = 0; path < 4; ++path) {
            QTest::addRow("2,55 path %d", path) << "2,55" << path << 2.55 << false;
            QTest::addRow("2,56 path %d", path) << "2,56" << path << 0.0 << true;
        }
        QTest::newRow("negative") << "-1" << 0 << 0.0 << true;
        // Closing keeps the earlier 1,00 though 20 was typed, and shows nothing.
        QTest::newRow("closed keeps the previous discount") << "20" << 4 << 1.0 << false;
    }

    void discountLimitOnEveryPath()
    {
        QFETCH(QString, typed);
        QFETCH(int, path);
        QFETCH(double, stored);
        QFETCH(bool, refused);
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"), QStringLiteral("2"));
        f.add(QStringLiteral("55"));
        f.s().desconto();
        // A first discount of 1 is stored so that closing can be shown to keep it.
        QTest::keyClicks(f.s().discountPanel()->discount, QStringLiteral("1"));
        f.s().discountPanel()->confirm->click();
        QCOMPARE(f.stored("Desconto").toDouble(), 1.0);

        f.s().desconto();
        QCOMPARE(f.stored("VrTotal").toDouble(), 25.5); // undiscounted while the panel is open
        QLineEdit* box = f.s().discountPanel()->discount;
        box->selectAll();
        QTest::keyClicks(box, typed);
        f.prompt.clear();
        switch (path) {
        case 0:
            f.s().discountPanel()->confirm->click();
            break;
        case 1:
            f.key(Qt::Key_F1, Qt::NoModifier, box);
            break;
        case 2:
            f.key(Qt::Key_Return, Qt::NoModifier, box);
            break;
        case 3:
            // Asking for the discount again while the panel is open also goes through the limit.
            f.s().desconto();
            break;
        default:
            f.s().discountPanel()->close->click();
            break;
        }
        // A refusal keeps the panel open with the box reset to 0,00.
        if (refused) {
            QCOMPARE(f.prompt.lastMessage(), discountRefused);
            QVERIFY(f.s().discountPanel()->isVisible());
            QCOMPARE(box->text(), QStringLiteral("0,00"));
            f.s().discountPanel()->confirm->click(); // 0,00 is allowed
        } else {
            QVERIFY(f.prompt.shown.isEmpty());
        }
        QVERIFY(!f.s().discountPanel()->isVisible());
        QCOMPARE(f.stored("Desconto").toDouble(), stored);
        // The stored total is 25,50 less the stored discount, e.g. 25,50 − 2,55 = 22,95.
        QCOMPARE(f.stored("VrTotal").toDouble(), 25.5 - stored);
    }

    void blankRowIsFilledByTheNextProductOnly()
    {
        Fixture f;
        f.newOrder();
        QVERIFY(f.s().gravar());
        QCOMPARE(f.itemRows(), 1); // the blank row of an order without items
        f.add(QStringLiteral("10"));
        // The product fills the blank row instead of adding one.
        QCOMPARE(f.itemRows(), 1);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT CodBarra FROM tbitemsordem WHERE CodVenda = ?"), { f.chave() })
                     .toInt(),
            10);

        // A typed service line is kept: the product goes into a row of its own.
        f.s().insertLine();
        QAbstractItemModel* model = f.s().itemGrid()->model();
        // insertLine's new line is the grid's last row.
        const int line = model->rowCount() - 1;
        // A service line typed in the grid: description, quantity 1, price 40, so the total
        // becomes 10 + 40 = 50.
        QVERIFY(model->setData(model->index(line, 0), QStringLiteral("limpeza")));
        QVERIFY(model->setData(model->index(line, 1), QStringLiteral("1")));
        QVERIFY(model->setData(model->index(line, 2), QStringLiteral("40")));
        QCOMPARE(f.stored("VrTotal").toDouble(), 50.0);
        // The typed line is current when the next product comes in.
        f.s().itemGrid()->setCurrentIndex(model->index(line, 0));
        f.add(QStringLiteral("55"));
        // Three rows: CABO, the typed line and FONTE; the typed line is stored in upper case with
        // no product code, and the total is 10 + 40 + 5,50 = 55,50.
        QCOMPARE(f.itemRows(), 3);
        QCOMPARE(
            scalar(f.db(),
                QStringLiteral("SELECT COUNT(*) FROM tbitemsordem WHERE Descricao = 'LIMPEZA' AND CodBarra IS NULL"))
                .toInt(),
            1);
        QCOMPARE(f.stored("VrTotal").toDouble(), 55.5);
    }

    void gridKeysWalkTheColumnsAndEscapeKeepsTheScreen()
    {
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"));
        QTableView* grid = f.s().itemGrid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QList<int> columns;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(grid, Qt::Key_Return);
            columns << grid->currentIndex().column();
        }
        QTest::keyClick(grid, Qt::Key_Escape);
        columns << grid->currentIndex().column();
        // Return moves one column right and stops at column 3; Escape steps one column back.
        QCOMPARE(columns, (QList<int> { 1, 2, 3, 3, 2 }));
        // Escape in the code box neither closes the screen nor asks anything.
        QTest::keyClick(f.s().codeBox(), Qt::Key_Escape);
        QVERIFY(f.s().isVisible());
        QVERIFY(f.prompt.shown.isEmpty());
    }

    void removingItems()
    {
        Fixture f;
        f.newOrder();
        QVERIFY(f.s().gravar());
        // A blank row goes without a question (and the next recomputation keeps one for the order).
        f.s().removeButton()->click();
        QVERIFY(f.prompt.shown.isEmpty());
        // 1,25 of CABO at 10,00 makes 12,5, the total the first question names.
        f.add(QStringLiteral("10"), QStringLiteral("1,25"));
        f.prompt.yes();
        // Two questions follow, the removal and its confirmation; after them no row of product 10
        // remains.
        f.s().removeButton()->click();
        QCOMPARE(f.prompt.shown[0].text, QStringLiteral("Remover Item: CABO?   Total de R$ 12,5 ?"));
        QCOMPARE(f.prompt.shown[1].text, QStringLiteral("Comfirme a remoção do item!"));
        QCOMPARE(f.prompt.shown[1].title, QStringLiteral("Exclusão"));
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM tbitemsordem WHERE CodBarra = 10")).toInt(), 0);
        // With its only product gone, the stored total is back to 0.
        QCOMPARE(f.stored("VrTotal").toDouble(), 0.0);
    }

    void emptyDiscountStopsTheFirstF12()
    {
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"));
        // Desconto is set to null in the database behind the screen's back.
        exec(f.db(), QStringLiteral("UPDATE TOrdemServico SET Desconto = NULL WHERE Chave = ?"), { f.chave() });
        f.s().move(3);
        f.key(Qt::Key_F12);
        // The first F12 only replaces the null discount with 0 and finishes nothing, without a
        // message.
        QCOMPARE(f.stored("Desconto").toDouble(), 0.0);
        QVERIFY(!f.stored("Desconto").isNull());
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("EM ABERTO"));
        QVERIFY(f.prompt.shown.isEmpty());
        f.key(Qt::Key_F12);
        // The second F12 finishes, with the total of the one CABO, 10.
        QCOMPARE(f.stored("Andamento").toString(), QStringLiteral("FINALIZADO"));
        QCOMPARE(f.stored("VrTotal").toDouble(), 10.0);
    }

    void deletingAnOrderDeletesItsItems()
    {
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"));
        f.add(QStringLiteral("55"));
        const qint64 gone = f.chave();
        f.prompt.yes();
        // After one question, answered yes, the order and every one of its item rows are gone.
        f.s().deletar();
        QCOMPARE(f.prompt.shown.last().text, QStringLiteral("Deseja apagar este registro?"));
        QCOMPARE(f.prompt.shown.last().title, QStringLiteral("Exclusão"));
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM TOrdemServico")).toInt(), 0);
        QCOMPARE(
            scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM tbitemsordem WHERE CodVenda = ?"), { gone }).toInt(),
            0);
    }

    void sellerMustBeAnEmployee()
    {
        Fixture f;
        exec(f.db(), QStringLiteral("INSERT INTO tbFunciocario (Codigo, Nome) VALUES (4, 'PAULO')"));
        f.newOrder();
        QLineEdit* seller = f.s().box(QStringLiteral("CodVendedor"));
        QVERIFY(seller->isVisible());
        seller->setFocus();
        // 9 is no employee, so the store fails and CodVendedor stays null; 4, PAULO, is then
        // accepted.
        QTest::keyClicks(seller, QStringLiteral("9"));
        QVERIFY(!f.s().gravar());
        QCOMPARE(f.prompt.lastMessage(),
            QStringLiteral("Código de vendedor não cadastrado! Informe o código de um funcionário."));
        QVERIFY(f.stored("CodVendedor").isNull());
        seller->selectAll();
        QTest::keyClicks(seller, QStringLiteral("4"));
        QVERIFY(f.s().gravar());
        QCOMPARE(f.stored("CodVendedor").toInt(), 4);
    }

    // A finished order takes no change, whichever way it is asked.
    void finishedOrderRefusesEveryPath_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("message");
        // Each path number picks one entry point in the switch of the test below.
        QTest::newRow("F3") << 0 << locked;
        QTest::newRow("click on Cod. Cliente") << 1 << locked;
        QTest::newRow("F2") << 2 << locked;
        QTest::newRow("F12") << 3 << locked;
        QTest::newRow("Enter in the code box") << 4 << locked;
        QTest::newRow("AddVendasV") << 5 << locked;
        QTest::newRow("AddVendaFinal") << 6 << locked;
        QTest::newRow("remove button") << 7 << locked;
        QTest::newRow("delete item at once") << 8 << locked;
        QTest::newRow("discount") << 9 << locked;
        QTest::newRow("insert line") << 10 << locked;
    }

    void finishedOrderRefusesEveryPath()
    {
        QFETCH(int, path);
        QFETCH(QString, message);
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"));
        f.finishPaid();
        f.prompt.clear();
        bool intercepted = false;
        // Any dialog the screen tries to open is refused and noted, so a path that opens a picker
        // instead of refusing fails.
        screens::ScopedInterceptor noScreens([&](QDialog*) {
            intercepted = true;
            return int(QDialog::Rejected);
        });
        // Snapshots of the order and its items: no path may change any stored value.
        const QVariantList before = sql::select(f.db(), QStringLiteral("SELECT * FROM TOrdemServico")).rows.value(0);
        const QList<QVariantList> itemsBefore = sql::select(f.db(), QStringLiteral("SELECT * FROM tbitemsordem")).rows;
        // A code is typed so the paths that add a product have one to add.
        f.s().codeBox()->setText(QStringLiteral("55"));
        switch (path) {
        case 0:
            f.key(Qt::Key_F3);
            break;
        case 1: {
            // The client-code caption is found by its text; a click on it must be refused too.
            QLabel* label = nullptr;
            for (QLabel* l : f.s().findChildren<QLabel*>())
                if (l->text() == QLatin1String("Cod. Cliente"))
                    label = l;
            QVERIFY(label);
            QTest::mouseClick(label, Qt::LeftButton);
            break;
        }
        case 2:
            f.key(Qt::Key_F2);
            break;
        case 3:
            f.key(Qt::Key_F12);
            break;
        case 4:
            f.key(Qt::Key_Return);
            break;
        case 5:
            f.key(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case 6:
            f.key(Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case 7:
            f.s().removeItem();
            break;
        case 8:
            f.s().deleteItemAtOnce();
            break;
        case 9:
            f.s().desconto();
            break;
        default:
            f.s().insertLine();
            break;
        }
        QCOMPARE(f.prompt.messages(), QStringList { message });
        QVERIFY(!intercepted);
        QVERIFY(!f.s().receivingPanel()->isVisible());
        QVERIFY(!f.s().discountPanel()->isVisible());
        QCOMPARE(sql::select(f.db(), QStringLiteral("SELECT * FROM TOrdemServico")).rows.value(0), before);
        QCOMPARE(sql::select(f.db(), QStringLiteral("SELECT * FROM tbitemsordem")).rows, itemsBefore);
    }

    void workingWithoutAnOrder()
    {
        Fixture f;
        // With no order started, a picker key, focusing a field and adding a product each show
        // this message and change nothing.
        const QString start = QStringLiteral("Atenção! Clique no botão Nova OS para iniciar uma Ordem de Serviço");
        bool opened = false;
        screens::ScopedInterceptor noScreens([&](QDialog*) {
            opened = true;
            return int(QDialog::Rejected);
        });
        f.key(Qt::Key_F3);
        QCOMPARE(f.prompt.messages(), QStringList { start });
        QVERIFY(!opened);
        // Mouse focus on the date box shows the message and sends focus back to the code box.
        f.s().box(QStringLiteral("Data"))->setFocus(Qt::MouseFocusReason);
        QCOMPARE(f.prompt.messages(), (QStringList { start, start }));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.s().codeBox()));
        // Adding a product shows it a third time and stores no item.
        f.add(QStringLiteral("10"));
        QCOMPARE(f.prompt.messages().size(), 3);
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM tbitemsordem")).toInt(), 0);
    }

    void clickOnAFinishedOrderSaysWhy()
    {
        Fixture f;
        f.newOrder();
        f.add(QStringLiteral("10"));
        f.finishPaid();
        f.prompt.clear();
        QLineEdit* equipment = f.s().box(QStringLiteral("Equopamento"));
        // Fields of a finished order are disabled, yet a click on one still tells how to change
        // it.
        QVERIFY(!equipment->isEnabled());
        QTest::mouseClick(equipment, Qt::LeftButton);
        QCOMPARE(f.prompt.messages(),
            QStringList { QStringLiteral("Essa O.S foi finalizada para alterá-la clique no botão alterar abaixo!") });
    }

    void pickersWriteIntoTheOrder()
    {
        Fixture f;
        exec(f.db(),
            QStringLiteral(
                "INSERT INTO tbCliente (Codigo, Nome, CIC, Fone, Celular) VALUES (5, 'LIA', 'c', 'f', 'm')"));
        f.newOrder();
        QString opened;
        // Plays the operator in each picker: the last client in the client picker, and the last
        // product with F1 in the product picker; any other dialog is refused.
        screens::ScopedInterceptor pick([&](QDialog* d) {
            opened = d->objectName();
            if (auto* p = qobject_cast<TFormPesquisaCliente*>(d)) {
                // The picker's table is opened if not yet active, so last() has rows to go to.
                if (!p->clients().isActive())
                    p->clients().open();
                p->clients().last();
                p->pick(ClientPicker::Method::Insert);
                return int(QDialog::Accepted);
            }
            if (auto* p = qobject_cast<TFConsulta*>(d)) {
                if (!p->products().isActive())
                    p->products().open();
                p->products().last();
                p->select(Qt::Key_F1);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        f.key(Qt::Key_F3);
        QCOMPARE(opened, QStringLiteral("TFormPesquisaCliente"));
        QCOMPARE(f.s().box(QStringLiteral("NomeCliente"))->text(), QStringLiteral("LIA"));
        f.key(Qt::Key_F1);
        // The last product is 90, the service at 30,00, so after Return the total is 30.
        QCOMPARE(f.s().codeBox()->text(), QStringLiteral("90"));
        f.key(Qt::Key_Return);
        QCOMPARE(f.itemRows(), 1);
        // The picked client's name is stored with the order.
        QCOMPARE(f.stored("NomeCliente").toString(), QStringLiteral("LIA"));
        QCOMPARE(f.stored("VrTotal").toDouble(), 30.0);
    }

    void captionsOfTheShop()
    {
        Fixture f;
        f.s().showCaptionPanel();
        CaptionPanel* p = f.s().captionPanel();
        p->equipment->selectAll();
        QTest::keyClicks(p->equipment, QStringLiteral("APARELHO"));
        p->remarks->selectAll();
        // Remarks emptied, so the change is refused and tbCamposRef keeps its old equipment
        // caption.
        QTest::keyClick(p->remarks, Qt::Key_Backspace);
        p->change->click();
        QCOMPARE(f.prompt.lastMessage(), QStringLiteral("Nenhum Campo pode ser Vazio Corrija!"));
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT Equipamento FROM tbCamposRef")).toString(),
            QStringLiteral("Equipamento"));
        p->equipment->selectAll();
        QTest::keyClicks(p->equipment, QStringLiteral("APARELHO"));
        p->change->click();
        QCOMPARE(scalar(f.db(), QStringLiteral("SELECT Equipamento FROM tbCamposRef")).toString(),
            QStringLiteral("APARELHO"));
        // After a valid change the screen's caption for the equipment box shows the new word, and
        // the change button is disabled again.
        QCOMPARE(f.s().caption(QStringLiteral("Equopamento"))->text(), QStringLiteral("APARELHO"));
        QVERIFY(!p->change->isEnabled());
    }
    // F6 prints the order's coupon with the model's cut, F4 the delivery receipt that never cuts;
    // with no port set both open the port screen instead.
    void orderCoupons()
    {
        Fixture f;
        QStringList opened;
        // Each dialog's title is noted and the dialog refused.
        screens::ScopedInterceptor intercept([&opened](QDialog* d) {
            opened << d->windowTitle();
            return int(QDialog::Rejected);
        });
        // With no printer port, F6 warns and opens the port screen once.
        exec(f.db(), QStringLiteral("DELETE FROM tbPortaImpressora"));
        f.newOrder();
        f.add(QStringLiteral("10"), QStringLiteral("2"));
        f.key(Qt::Key_F6);
        QCOMPARE(f.prompt.messages(), QStringList { QStringLiteral("Porta Impressora Não fiscal não foi informada!") });
        QCOMPARE(opened, QStringList { QStringLiteral("Porta da Impressora") });

        // The port is a file in a temporary directory, so what a print writes can be read back.
        QTemporaryDir printer;
        const QString port = printer.filePath(QStringLiteral("lp0"));
        exec(f.db(), QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Daruma) VALUES (?, 'E')"), { port });
        const QString number = f.s().box(QStringLiteral("Codigo"))->text();
        // Reads back what the last print left in the port file; empty when the file cannot be
        // opened.
        const auto written = [&port] {
            QFile file(port);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        f.key(Qt::Key_F6);
        QCOMPARE(f.prompt.messages().last(), QStringLiteral("Impressão Enviada com Sucesso!"));
        QByteArray bytes = written();
        QVERIFY(bytes.startsWith("\x0F"));
        // Coupon lines are padded to 50 columns and end in CR LF.
        QVERIFY(bytes.contains(("O.S No....: " + number.toLatin1()).leftJustified(50) + "\r\n"));
        // Item line: quantity 2, description, unit price 10,00 and line total 20,00.
        QVERIFY(bytes.contains("\r\n2     CABO                        R$ 10,00    R$ 20,00\r\n"));
        QVERIFY(bytes.contains("DESCONTO R$....:                    \x12R$ 0,00\r\n"));
        QVERIFY(bytes.endsWith("\r\n\r\n\x1D\x56\x4D\r\n"));

        f.key(Qt::Key_F4);
        QCOMPARE(f.prompt.messages().last(), QStringLiteral("Impressão Enviada com Sucesso!!!"));
        bytes = written();
        QVERIFY(bytes.contains("----------------Recibo de Entrega---------------------\r\n"));
        QVERIFY(bytes.contains(QByteArray("Equipamento ").leftJustified(50) + "\r\n"));
        // The receipt ends in blank lines, with no cut bytes.
        QVERIFY(bytes.endsWith("$$!#\r\n\r\n\r\n\r\n\r\n\r\n"));
        // Only the first F6 opened a screen; once the port exists neither print does.
        QCOMPARE(opened.size(), 1);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestServiceOrderScreen)
#include "tst_serviceorderscreen.moc"
