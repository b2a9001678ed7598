/*
 * Drives the service order screen TFormOrdem, its search and earlier-services panels, and the
 * state window TFormPesquisa through real widgets and key clicks over a fresh TestDatabase. init
 * fixes the clock at 12/05/2026 09:00 and builds the database, and cleanup tears both down, so
 * every test starts from an empty store at the same moment. Orders are seeded with add, which
 * returns each row's Chave for comparison with the screen's current order. ScriptedPrompt records
 * the messages the screens show and supplies scripted answers. Most tests end by asserting that no
 * message appeared.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Query.h"
#include "data/Table.h"
#include "printing/Layout.h"
#include "service_orders/OrderProgressScreen.h"
#include "service_orders/OrderSearchPanels.h"
#include "service_orders/ServiceOrderScreen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

namespace {

// Matches the ScopedClock date, so orders dated today and the window's default dates line up with
// it.
const QDate today(2026, 5, 12);

// Runs a statement and fails with the database's error text when it does not succeed.
void exec(Database& db, const QString& statement, const QVariantList& binds = {})
{
    const sql::Result r = sql::exec(db, statement, binds);
    QVERIFY2(r.ok(), qPrintable(r.error));
}

// Aggregate initialisation fills fields in declaration order. {12, "PV", "ANA"} sets number, OsOc
// and client, and leaves an open order dated 01/05/2026 with no technician, no serial, zero total
// and client code 1.
struct Order {
    int codigo;
    QString kind;
    QString client;
    QString state = QStringLiteral("EM ABERTO");
    QString technician = {};
    QDate date = QDate(2026, 5, 1);
    QString serial = {};
    double total = 0;
    int clientCode = 1;
};

qint64 add(Database& db, const Order& o)
{
    // An empty technician or serial is bound as a null QVariant, so the column is stored NULL
    // rather than as an empty string. Desconto is always 0.
    exec(db,
        QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, NomeCliente, Andamento, Tecnico, Data, NumSerie, "
                       "VrTotal, CodCliente, Desconto) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        { o.codigo, o.kind, o.client, o.state, o.technician.isEmpty() ? QVariant() : QVariant(o.technician), o.date,
            o.serial.isEmpty() ? QVariant() : QVariant(o.serial), o.total, o.clientCode });
    // The row just inserted is taken to hold the largest Chave.
    return sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM TOrdemServico")).scalar().toLongLong();
}

// Returns one field of every record in t as text, in the table's row order. A row shorter than the
// index yields an empty string through QVariantList::value.
QStringList column(const Table& t, const QString& field)
{
    QStringList out;
    const int index = t.def().fieldIndex(field);
    for (const QVariantList& row : t.readRows(0, t.recordCount()))
        out << row.value(index).toString();
    return out;
}

} // namespace

class TestOrderSearches : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedClock> m_clock;
    std::unique_ptr<TestDatabase> m_t;
    Database& db() { return m_t->db(); }

    // Waits for activation because the key clicks below go to the focused widget. A window that
    // never activates only warns, and the test carries on.
    std::unique_ptr<TFormOrdem> openScreen()
    {
        auto screen = std::make_unique<TFormOrdem>(db());
        screen->show();
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen.get()))
            qWarning("the service order screen did not become active");
        return screen;
    }
    // Chave of the order the screen currently holds.
    qint64 screenChave(TFormOrdem& s) { return s.order().value(QStringLiteral("Chave")).toLongLong(); }

private Q_SLOTS:
    void init()
    {
        // The clock is created before the database, and cleanup releases them in the reverse
        // order.
        m_clock = std::make_unique<ScopedClock>(QDateTime(today, QTime(9, 0)));
        m_t = std::make_unique<TestDatabase>();
    }
    void cleanup()
    {
        m_t.reset();
        m_clock.reset();
    }

    // Typing a number moves to that order as it is typed: 12 first, then 123.
    void numberTypedDigitByDigit()
    {
        ScriptedPrompt prompt;
        const qint64 twelve = add(db(), { 12, "PV", "ANA" });
        const qint64 hundred = add(db(), { 123, "PV", "BIA" });
        add(db(), { 200, "PV", "CAIO" });
        auto s = openScreen();
        // localizar opens the search panel on the number prompt.
        s->localizar();
        SearchPanel* panel = s->searchPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->prompt->text(), QStringLiteral("Digite Nº da O.S"));
        QTest::keyClicks(panel->number, QStringLiteral("12"));
        QCOMPARE(screenChave(*s), twelve);
        // Codigo is shown zero-padded to six digits.
        QCOMPARE(s->box(QStringLiteral("Codigo"))->text(), QStringLiteral("000012"));
        QTest::keyClicks(panel->number, QStringLiteral("3"));
        QCOMPARE(screenChave(*s), hundred);
        // A letter is refused by the number box, which keeps 123.
        QTest::keyClicks(panel->number, QStringLiteral("x"));
        QCOMPARE(panel->number->text(), QStringLiteral("123"));
        QCOMPARE(prompt.messages(), QStringList());
    }

    // The name filter is a prefix: JO finds JOANA and JOSE, not MARIA JOSE.
    void nameFilterIsAPrefix()
    {
        ScriptedPrompt prompt;
        add(db(), { 1, "PV", "MARIA JOSE" });
        const qint64 joana = add(db(), { 2, "OC", "JOANA" });
        add(db(), { 3, "PV", "JOSE" });
        auto s = openScreen();
        s->localizar();
        SearchPanel* panel = s->searchPanel();
        panel->nameOption->click();
        QCOMPARE(panel->prompt->text(), QStringLiteral("Digite Nome Cliente"));
        QVERIFY(panel->name->isVisible());
        // Lower-case input still matches the stored upper-case names. The first match, JOANA,
        // becomes the screen's order.
        QTest::keyClicks(panel->name, QStringLiteral("jo"));
        QCOMPARE(column(panel->list(), QStringLiteral("NomeCliente")),
            (QStringList { QStringLiteral("JOANA"), QStringLiteral("JOSE") }));
        QCOMPARE(screenChave(*s), joana);
        // Clearing the name lists all three orders again.
        panel->name->clear();
        QCOMPARE(panel->list().recordCount(), 3);
    }

    // Two orders may share a number: the one chosen in the list is reached by its key, and what was
    // typed into the order left behind is stored.
    void sameNumberReachedByKey()
    {
        ScriptedPrompt prompt;
        const qint64 first = add(db(), { 5, "PV", "ANA" });
        const qint64 second = add(db(), { 5, "PV", "BIA" });
        add(db(), { 6, "PV", "CAIO", QStringLiteral("FINALIZADO") });
        auto s = openScreen();
        // The screen opens on the last order, number 6, which is FINALIZADO, so the reopen button
        // shows. Moving to an open order hides it.
        QVERIFY(s->reopenButton()->isVisibleTo(s.get())); // the last order is finished
        s->localizar();
        SearchPanel* panel = s->searchPanel();
        QTest::keyClicks(panel->number, QStringLiteral("5"));
        QCOMPARE(screenChave(*s), first);
        QVERIFY(!s->reopenButton()->isVisibleTo(s.get()));
        s->box(QStringLiteral("Obs"))->setFocus();
        QTest::keyClicks(s->box(QStringLiteral("Obs")), QStringLiteral("trocar tela"));
        // Choosing row 1 of the grid reaches the second order 5 by its Chave. Leaving the first
        // order stores its Obs, which is kept in upper case.
        panel->grid->setCurrentIndex(panel->grid->model()->index(1, 0));
        QCOMPARE(screenChave(*s), second);
        QCOMPARE(s->box(QStringLiteral("NomeCliente"))->text(), QStringLiteral("BIA"));
        QCOMPARE(sql::select(db(), QStringLiteral("SELECT Obs FROM TOrdemServico WHERE Chave = ?"), { first })
                     .scalar()
                     .toString(),
            QStringLiteral("TROCAR TELA"));
        // The serial option looks through every order again, without filtering.
        panel->serialOption->click();
        QCOMPARE(panel->prompt->text(), QStringLiteral("Digite Nº Serie"));
        QCOMPARE(panel->list().recordCount(), 3);
    }

    // Earlier services of a serial number: any client's, never quotes, never today's.
    void previousServicesBySerial()
    {
        ScriptedPrompt prompt;
        // Only orders 1 and 2 qualify for SN-1. Order 3 is an OC quote, order 4 has another
        // serial, and order 5 is today's, the one the screen opens on.
        add(db(), { 1, "PV", "ANA", "ENTREGUE", {}, QDate(2026, 1, 10), "SN-1", 80, 1 });
        const qint64 newest = add(db(), { 2, "PV", "BIA", "ENTREGUE", {}, QDate(2026, 3, 5), "SN-1", 120, 2 });
        exec(db(),
            QStringLiteral("INSERT INTO tbitemsordem (CodVenda, Descricao, Qtd, ValorUni) VALUES (?, 'TELA', 1, 100)"),
            { newest });
        add(db(), { 3, "OC", "ANA", "EM ABERTO", {}, QDate(2026, 4, 1), "SN-1", 50, 1 });
        add(db(), { 4, "PV", "CAIO", "EM ABERTO", {}, QDate(2026, 2, 1), "SN-2", 60, 3 });
        add(db(), { 5, "PV", "ANA", "EM ABERTO", {}, today, "SN-1", 0, 1 });
        auto s = openScreen();
        // F8 searches by the serial of the screen's order.
        QTest::keyClick(s->codeBox(), Qt::Key_F8);
        PreviousServicesPanel* panel = s->previousPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->orderCount(), 2);
        // Newest first: order 2 is selected and shown with a four-digit number and a dd/MM/yyyy
        // date. Its one item appears priced R$ 100,00 in column 3.
        QCOMPARE(panel->selectedChave(), newest);
        QCOMPARE(panel->number->text(), QStringLiteral("0002"));
        QCOMPARE(panel->date->text(), QStringLiteral("05/03/2026"));
        QCOMPARE(panel->items->model()->rowCount(), 1);
        QCOMPARE(panel->items->model()->index(0, 3).data().toString(), QStringLiteral("R$ 100,00"));
        QVERIFY(panel->orders->hasFocus());
        // Moving to order 1 shows no items.
        panel->orders->setCurrentIndex(panel->orders->model()->index(1, 0));
        QCOMPARE(panel->number->text(), QStringLiteral("0001"));
        QCOMPARE(panel->items->model()->rowCount(), 0);

        // By client (F7): the client's own earlier orders only.
        QTest::keyClick(s->codeBox(), Qt::Key_F7);
        // F7 uses client code 1 from order 5. Order 1 remains, while order 3 is a quote and order
        // 2 belongs to client 2.
        QCOMPARE(panel->orderCount(), 1);
        QCOMPARE(panel->number->text(), QStringLiteral("0001"));
        QCOMPARE(prompt.messages(), QStringList());
    }

    // The earlier services open under a full form: the window stays within the screen with its
    // command bar, and the panel is scrolled into view; closing it leaves the bar on the screen.
    void previousServicesKeepTheWindowOnTheScreen()
    {
        ScriptedPrompt prompt;
        add(db(), { 1, "PV", "ANA", "ENTREGUE", {}, QDate(2026, 1, 10), "SN-1", 80, 1 });
        add(db(), { 2, "PV", "ANA", "EM ABERTO", {}, today, "SN-1", 0, 1 });
        auto s = openScreen();
        QTest::keyClick(s->codeBox(), Qt::Key_F8);
        PreviousServicesPanel* panel = s->previousPanel();
        QVERIFY(panel->isVisible());
        QCoreApplication::processEvents();
        // The window must fit in the available screen height less 40 pixels, both by its minimum
        // size hint and by its actual height.
        const int room = s->screen()->availableGeometry().height() - 40;
        QVERIFY2(s->minimumSizeHint().height() <= room,
            qPrintable(QStringLiteral("%1 > %2").arg(s->minimumSizeHint().height()).arg(room)));
        QVERIFY(s->height() <= room);
        // A widget counts as inside when its rectangle, mapped to window coordinates, lies within
        // the window's rect.
        const auto inWindow
            = [&s](QWidget* w) { return s->rect().contains(QRect(w->mapTo(s.get(), QPoint(0, 0)), w->size())); };
        // QTRY_VERIFY retries until the panel's close button has been scrolled into view.
        QTRY_VERIFY(inWindow(panel->close));
        QPushButton* leave = nullptr;
        // The leave button is found by its text, where the & marks its mnemonic.
        for (QPushButton* b : s->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("&Sair"))
                leave = b;
        QVERIFY(leave && inWindow(leave));
        panel->close->click();
        QCoreApplication::processEvents();
        // After the panel closes, the window still fits and the leave button is still inside it.
        QVERIFY(s->height() <= room);
        QVERIFY(inWindow(leave));
    }

    void previousServicesNeedTheirKey()
    {
        ScriptedPrompt prompt;
        // This order has neither CodCliente nor NumSerie, so F7 and F8 each show their own message
        // and the panel stays hidden.
        exec(db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc) VALUES (1, 'PV')"));
        auto s = openScreen();
        QTest::keyClick(s->codeBox(), Qt::Key_F7);
        QTest::keyClick(s->codeBox(), Qt::Key_F8);
        QCOMPARE(prompt.messages(),
            (QStringList {
                QStringLiteral("Impossivel Identificar serviços anteriores sem o Codigo do Cliente selecionado!"),
                QStringLiteral("Impossivel Identificar serviços anteriores sem o Nº Serie do Produto!") }));
        QVERIFY(!s->previousPanel()->isVisible());
    }

    // The state window: filters replace each other, and total and count follow what is shown.
    void stateWindowFilters()
    {
        ScriptedPrompt prompt;
        exec(db(),
            QStringLiteral("INSERT INTO tbFunciocario (Codigo, Nome, Funcao) VALUES (1, 'PEDRO', ?), (2, 'LUIS', ?)"),
            { QStringLiteral("TÉCNICO"), QStringLiteral("TÉCNICO") });
        add(db(), { 1, "PV", "ANA", "EM ABERTO", "PEDRO", QDate(2026, 5, 2), {}, 100 });
        add(db(), { 2, "PV", "BIA", "EM ABERTO", "LUIS", QDate(2026, 5, 3), {}, 50.5 });
        add(db(), { 3, "OC", "CAIO", "EM ABERTO", "PEDRO", QDate(2026, 5, 4), {}, 30 });
        add(db(), { 4, "PV", "DORA", "FINALIZADO", "PEDRO", QDate(2026, 5, 5), {}, 1200 });
        TFormPesquisa w(db());
        w.show();
        // The window opens with the from box on today and the state on EM ABERTO. ANA and BIA are
        // listed though dated before 12/05. CAIO, an OC quote, and DORA, FINALIZADO, are not. The
        // total 100 + 50.5 shows as R$ 150,50.
        QCOMPARE(w.fromBox()->text(), QStringLiteral("12/05/2026"));
        QCOMPARE(w.stateList()->currentText(), QStringLiteral("EM ABERTO"));
        QCOMPARE(column(w.table(), QStringLiteral("NomeCliente")), (QStringList { "ANA", "BIA" }));
        QCOMPARE(w.totalLabel()->text(), QStringLiteral("R$ 150,50"));
        QCOMPARE(w.countLabel()->text(), QStringLiteral("Total de Registro: 2"));

        // The technician after the state: all of his orders, in every state, quotes included.
        w.technicianList()->setEditText(QStringLiteral("PEDRO"));
        QCOMPARE(column(w.table(), QStringLiteral("NomeCliente")), (QStringList { "ANA", "CAIO", "DORA" }));
        QCOMPARE(w.totalLabel()->text(), QStringLiteral("R$ 1.330,00"));
        QCOMPARE(w.countLabel()->text(), QStringLiteral("Total de Registro: 3"));

        // Typing the client prefix b replaces the technician filter.
        QTest::keyClicks(w.clientBox(), QStringLiteral("b"));
        QCOMPARE(column(w.table(), QStringLiteral("NomeCliente")), (QStringList { "BIA" }));

        // Choosing a state again replaces the client filter.
        w.stateList()->setCurrentText(QStringLiteral("FINALIZADO"));
        QCOMPARE(column(w.table(), QStringLiteral("NomeCliente")), (QStringList { "DORA" }));

        w.showAll();
        QCOMPARE(w.countLabel()->text(), QStringLiteral("Total de Registro: 4"));
        QCOMPARE(prompt.messages(), QStringList());
    }

    // Both ends count: 03/05 to 05/05 shows BIA and DORA in any state, but not CAIO's quote on
    // 04/05. A reversed period shows nothing. With the from box empty, DORA, dated after the to
    // date, still shows alongside ANA and BIA.
    void stateWindowPeriod_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("both ends included") << "03/05/2026"
                                            << "05/05/2026" << QStringList { "BIA", "DORA" };
        QTest::newRow("reversed") << "05/05/2026"
                                  << "03/05/2026" << QStringList {};
        QTest::newRow("a date left empty") << ""
                                           << "03/05/2026" << QStringList { "ANA", "BIA", "DORA" };
    }

    void stateWindowPeriod()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, shown);
        ScriptedPrompt prompt;
        add(db(), { 1, "PV", "ANA", "EM ABERTO", {}, QDate(2026, 5, 2), {}, 10 });
        add(db(), { 2, "PV", "BIA", "ENTREGUE", {}, QDate(2026, 5, 3), {}, 20 });
        add(db(), { 3, "OC", "CAIO", "EM ABERTO", {}, QDate(2026, 5, 4), {}, 30 });
        add(db(), { 4, "PV", "DORA", "FINALIZADO", {}, QDate(2026, 5, 5), {}, 40 });
        TFormPesquisa w(db());
        w.show();
        w.fromBox()->clear();
        QTest::keyClicks(w.fromBox(), from);
        w.toBox()->clear();
        QTest::keyClicks(w.toBox(), to);
        // Return in the to box applies the period.
        QTest::keyClick(w.toBox(), Qt::Key_Return);
        QCOMPARE(column(w.table(), QStringLiteral("NomeCliente")), shown);
        QCOMPARE(w.countLabel()->text(), QStringLiteral("Total de Registro: %1").arg(shown.size()));
    }

    // A date that is no day leaves the list as it was.
    void stateWindowRefusesABadDate()
    {
        ScriptedPrompt prompt;
        add(db(), { 1, "PV", "ANA", "EM ABERTO", {}, QDate(2026, 5, 2), {}, 10 });
        add(db(), { 2, "PV", "BIA", "ENTREGUE", {}, QDate(2026, 5, 3), {}, 20 });
        TFormPesquisa w(db());
        w.show();
        // 31/02/2026 is no day. filterByPeriod returns false after one message, and the list stays
        // on the opening state filter. That filter shows only ANA, since BIA is ENTREGUE.
        w.fromBox()->setText(QStringLiteral("31/02/2026"));
        QVERIFY(!w.filterByPeriod());
        QCOMPARE(prompt.messages().size(), 1);
        QCOMPARE(column(w.table(), QStringLiteral("NomeCliente")), (QStringList { "ANA" }));
    }

    // The printed list is what the window shows, with the dates as typed.
    void stateWindowReport()
    {
        ScriptedPrompt prompt;
        add(db(), { 41, "PV", "ANA", "EM ABERTO", "PEDRO", QDate(2026, 5, 2), {}, 100 });
        add(db(), { 42, "PV", "BIA", "EM ABERTO", "LUIS", QDate(2026, 5, 3), {}, 50.5 });
        add(db(), { 43, "PV", "CAIO", "ENTREGUE", "PEDRO", QDate(2026, 5, 4), {}, 30 });
        TFormPesquisa w(db());
        w.show();
        w.fromBox()->setText(QStringLiteral("01/05/2026"));
        // Lays the report out without printing, and the first page's texts are then searched.
        const printing::LayoutResult laid = printing::layoutReport(w.report());
        QVERIFY(laid.ok());
        const QStringList texts = laid.document.pages.at(0).textList();
        // The print time comes from the fixed clock. De: is followed by the typed 01/05/2026 and
        // a: by the to date the window holds. Rows show six-digit numbers and amounts without R$.
        // Count and total cover only the EM ABERTO orders shown, so CAIO, ENTREGUE, is absent.
        for (const char* expected : { "Relatório de Serviços", "12/05/2026 09:00:00", "De:", "01/05/2026",
                 "a:", "12/05/2026", "Data Entrada", "Nº O.S", "Pre. Entrega", "000041", "ANA", "PEDRO", "100,00",
                 "000042", "50,50", "Total de Registro(s): 2", "Total Geral: R$ 150,50" })
            QVERIFY2(texts.contains(QString::fromUtf8(expected)),
                qPrintable(QString::fromUtf8(expected) + u'|' + texts.join(u'|')));
        QVERIFY(!texts.contains(QStringLiteral("CAIO")));
    }

    void stateWindowLeaves()
    {
        ScriptedPrompt prompt;
        TFormPesquisa w(db());
        w.show();
        // no() scripts the answer to the next question, so the window stays open. After yes(), the
        // same call hides it. The question's text and its SAIR title are read from the first
        // prompt shown.
        prompt.no();
        w.sair();
        QVERIFY(w.isVisible());
        prompt.yes();
        w.sair();
        QVERIFY(!w.isVisible());
        QCOMPARE(prompt.shown.at(0).text, QStringLiteral("Deseja sair da tela de pesquisa?"));
        QCOMPARE(prompt.shown.at(0).title, QStringLiteral("SAIR"));
    }
};

// QTEST_MAIN builds a full application object, which the widgets shown here need.
QTEST_MAIN(TestOrderSearches)
#include "tst_ordersearches.moc"
