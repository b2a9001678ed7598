/*
 * Tests the two client pickers: TFormPesquisaClienteCaixa over a tbVendas record and
 * TFormPesquisaCliente over a TOrdemServico record. A caller widget implements ClientPickerCaller:
 * it gives the picker an open Table to write into and the line edits that take focus after a pick.
 * init seeds three clients whose insertion order differs from name order, plus one sale and one
 * service order. Each test searches, picks by F3, button or click, or closes the picker. It then
 * checks the caller's record state, the written fields and where the focus ended.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"
#include "registries/CounterClientPicker.h"
#include "registries/ServiceOrderClientPicker.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A stand-in for the counter and the service-order screen: one record of its table with the boxes
// a picker leaves the focus in.
class TestCaller : public QWidget, public ClientPickerCaller {
public:
    // Builds the four boxes in a fixed order, fills them with known text, and opens the target
    // table on its single seeded record.
    TestCaller(Database& db, const QString& tableName)
        : target(db, tableName)
    {
        auto* layout = new QVBoxLayout(this);
        // The loop runs over pointers to the member pointers, so each new line edit is stored into
        // its own field.
        for (QLineEdit** box : { &clientCode, &clientName, &sellerCode, &equipment }) {
            *box = new QLineEdit(this);
            layout->addWidget(*box);
        }
        clientCode->setText(QStringLiteral("0"));
        clientName->setText(QStringLiteral("NOME DIGITADO"));
        sellerCode->setText(QStringLiteral("003"));
        equipment->setText(QStringLiteral("TV 29"));
        // The target must be open, because the picker edits its current record.
        target.open();
    }
    Table& pickerTarget() override { return target; }
    // Maps each Box value to its line edit. A value outside the switch gives nullptr.
    QLineEdit* pickerBox(Box box) override
    {
        switch (box) {
        case Box::ClientCode:
            return clientCode;
        case Box::ClientName:
            return clientName;
        case Box::SellerCode:
            return sellerCode;
        case Box::Equipment:
            return equipment;
        }
        return nullptr;
    }

    Table target;
    QLineEdit* clientCode = nullptr;
    QLineEdit* clientName = nullptr;
    QLineEdit* sellerCode = nullptr;
    QLineEdit* equipment = nullptr;
};

// Waits until the window is active, since the focus checks depend on it. A failing QVERIFY here
// returns only from this helper.
void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Clicks the centre of the cell's visible rectangle on the viewport, which receives the grid's
// mouse events. Column 1 shows the client name.
void clickRow(QTableView* grid, int row, int column = 1)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestClientPickers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void counterPickerWrites_data();
    void counterPickerWrites();
    void serviceOrderPickerOverwrites_data();
    void serviceOrderPickerOverwrites();
    void searchPositionsInNameOrder();
    void closingWritesNothing();
    void chooseRunsModally();

private:
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    Database& db() { return m_tdb->db(); }
};

void TestClientPickers::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    // Table order (Chave) differs from name order on purpose.
    const QList<QVariantList> clients {
        { 10, "ZULMIRA", "111.111.111-11", "RG1", "(81)1111-1111", "9111" },
        { 20, "BRUNO", "222.222.222-22", "RG2", "(81)2222-2222", "9222" },
        { 30, "MARCOS", "333.333.333-33", "RG3", "(81)3333-3333", "9333" },
    };
    for (const QVariantList& c : clients)
        sql::exec(db(),
            QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, CIC, RG, Fone, Celular) VALUES (?, ?, ?, ?, ?, ?)"),
            c);
    sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, CodCliente, NomeCliente, Finalizada) VALUES (1, 0, 'AVULSO', 'N')"));
    sql::exec(db(),
        QStringLiteral("INSERT INTO TOrdemServico (Codigo, NomeCliente, CPFCNPJ, Fone, Celular, Equopamento) "
                       "VALUES (1, 'DIGITADO', '000', '(00)0000-0000', '0000', 'TV 29')"));
}

void TestClientPickers::cleanup()
{
    QVERIFY(m_prompt->queueEmpty());
    m_prompt.reset();
    m_tdb.reset();
}

void TestClientPickers::counterPickerWrites_data()
{
    // The four ways the counter picker can accept a client. Only "click" picks a different row
    // from the one the search found.
    QTest::addColumn<QString>("how");
    QTest::newRow("F3 in the search box") << "F3";
    QTest::newRow("F3 in the grid") << "F3 grid";
    QTest::newRow("button") << "button";
    QTest::newRow("click") << "click";
}

void TestClientPickers::counterPickerWrites()
{
    QFETCH(QString, how);
    TestCaller caller(db(), QStringLiteral("tbVendas"));
    showAndActivate(caller);
    TFormPesquisaClienteCaixa picker(db(), caller);
    showAndActivate(picker);
    QCOMPARE(picker.windowTitle(), QStringLiteral("Pesquisar Cliente - Caixa"));
    // The picker opens with focus in the search box.
    QCOMPARE(QApplication::focusWidget(), picker.searchBox());
    // Starts in name order: BRUNO, MARCOS, ZULMIRA.
    QCOMPARE(picker.grid()->model()->index(0, 1).data().toString(), QStringLiteral("BRUNO"));
    QTest::keyClicks(picker.searchBox(), QStringLiteral("mar"));
    // Typing "mar" positions on MARCOS. The code is shown padded to six digits, so 30 appears as
    // "000030".
    QCOMPARE(picker.selectedName()->text(), QStringLiteral("MARCOS"));
    QCOMPARE(picker.selectedCode()->text(), QStringLiteral("000030"));

    if (how == u"F3")
        QTest::keyClick(picker.searchBox(), Qt::Key_F3);
    else if (how == u"F3 grid") {
        picker.grid()->setFocus();
        QTest::keyClick(picker.grid(), Qt::Key_F3);
    } else if (how == u"button")
        QTest::mouseClick(picker.insertButton(), Qt::LeftButton);
    else
        clickRow(picker.grid(), 2); // ZULMIRA, clicked instead of the one found
    // Retries until the picker hides, since it may close only after the triggering event has been
    // handled.
    QTRY_VERIFY(!picker.isVisible());
    QCOMPARE(picker.result(), int(QDialog::Accepted));

    const bool click = how == u"click";
    // Written into the sale being edited, not saved: that is the counter's business.
    QCOMPARE(caller.target.state(), Table::State::Edit);
    // A click picks ZULMIRA with code 10. Every other way keeps MARCOS with code 30.
    QCOMPARE(caller.target.number(QStringLiteral("CodCliente")), click ? 10.0 : 30.0);
    QCOMPARE(caller.target.text(QStringLiteral("NomeCliente")),
        click ? QStringLiteral("ZULMIRA") : QStringLiteral("MARCOS"));
    // The stored sale still says AVULSO, so the picker left the record in edit without posting it.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT NomeCliente FROM tbVendas")).scalar().toString(),
        QStringLiteral("AVULSO"));
    // After a click, focus goes to the client code box and the name text is selected. After F3 or
    // the button, focus goes to the seller box with its "003" selected.
    if (click) {
        QCOMPARE(caller.focusWidget(), caller.clientCode);
        QCOMPARE(caller.clientName->selectedText(), caller.clientName->text());
    } else {
        QCOMPARE(caller.focusWidget(), caller.sellerCode);
        QCOMPARE(caller.sellerCode->selectedText(), QStringLiteral("003"));
    }
}

void TestClientPickers::serviceOrderPickerOverwrites_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("F3") << false;
    QTest::newRow("click") << true;
}

void TestClientPickers::serviceOrderPickerOverwrites()
{
    QFETCH(bool, byClick);
    TestCaller caller(db(), QStringLiteral("TOrdemServico"));
    showAndActivate(caller);
    TFormPesquisaCliente picker(db(), caller);
    showAndActivate(picker);
    QCOMPARE(picker.windowTitle(), QStringLiteral("Pesquisar Cliente"));
    // Starts in table order.
    QCOMPARE(picker.grid()->model()->index(0, 1).data().toString(), QStringLiteral("ZULMIRA"));
    // The grid shows CIC in column 2 for this picker.
    QCOMPARE(picker.grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("CIC"));
    if (byClick)
        clickRow(picker.grid(), 1, 3);
    else {
        QTest::keyClicks(picker.searchBox(), QStringLiteral("B"));
        // F3 is sent to the picker window itself here, not to the search box.
        QTest::keyClick(&picker, Qt::Key_F3);
    }
    QTRY_VERIFY(!picker.isVisible());
    const Table& os = caller.target;
    QCOMPARE(os.state(), Table::State::Edit);
    // The service-order picker overwrites code, name, CPFCNPJ and both phones with BRUNO's values.
    // Equopamento keeps "TV 29", and focus moves to the equipment box with its text selected.
    QCOMPARE(os.number(QStringLiteral("CodCliente")), 20.0);
    QCOMPARE(os.text(QStringLiteral("NomeCliente")), QStringLiteral("BRUNO"));
    QCOMPARE(os.text(QStringLiteral("CPFCNPJ")), QStringLiteral("222.222.222-22"));
    QCOMPARE(os.text(QStringLiteral("Fone")), QStringLiteral("(81)2222-2222"));
    QCOMPARE(os.text(QStringLiteral("Celular")), QStringLiteral("9222"));
    QCOMPARE(os.text(QStringLiteral("Equopamento")), QStringLiteral("TV 29"));
    QCOMPARE(caller.focusWidget(), caller.equipment);
    QCOMPARE(caller.equipment->selectedText(), QStringLiteral("TV 29"));
}

void TestClientPickers::searchPositionsInNameOrder()
{
    TestCaller caller(db(), QStringLiteral("TOrdemServico"));
    TFormPesquisaCliente picker(db(), caller);
    showAndActivate(picker);
    // No index is active until something is typed. Typing switches the clients table to byNome.
    QCOMPARE(picker.clients().indexName(), QString());
    // The first name equal to or after what is typed; past the last name, the last client.
    for (const auto& [typed, name] : { std::pair { "C", "MARCOS" }, { "BRUNO", "BRUNO" }, { "ZZ", "ZULMIRA" } }) {
        picker.searchBox()->clear();
        QTest::keyClicks(picker.searchBox(), QLatin1String(typed));
        QCOMPARE(picker.clients().indexName(), QStringLiteral("byNome"));
        QCOMPARE(picker.selectedName()->text(), QLatin1String(name));
        // The grid's current row follows the table's record number after each search.
        QCOMPARE(picker.grid()->currentIndex().row(), picker.clients().recNo());
    }
}

void TestClientPickers::closingWritesNothing()
{
    TestCaller caller(db(), QStringLiteral("TOrdemServico"));
    TFormPesquisaCliente picker(db(), caller);
    showAndActivate(picker);
    QTest::keyClicks(picker.searchBox(), QStringLiteral("M"));
    // Closing without a pick gives Rejected. The target stays in Browse and keeps its typed
    // NomeCliente.
    picker.close();
    QCOMPARE(picker.result(), int(QDialog::Rejected));
    QCOMPARE(caller.target.state(), Table::State::Browse);
    QCOMPARE(caller.target.text(QStringLiteral("NomeCliente")), QStringLiteral("DIGITADO"));
    QVERIFY(!picker.clients().isActive()); // closed with the window
}

void TestClientPickers::chooseRunsModally()
{
    TestCaller caller(db(), QStringLiteral("tbVendas"));
    QString title;
    // The interceptor runs the dialog in place of the modal call. It shows the dialog, types "Z",
    // picks with the Insert method and hands back the resulting code, which choose turns into its
    // boolean.
    screens::ScopedInterceptor intercept([&](QDialog* d) {
        title = d->windowTitle();
        auto* picker = qobject_cast<ClientPicker*>(d);
        d->show();
        QTest::keyClicks(picker->searchBox(), QStringLiteral("Z"));
        picker->pick(ClientPicker::Method::Insert);
        return d->result();
    });
    // choose returns true because the pick accepted the dialog. ZULMIRA is then written into the
    // sale.
    QVERIFY(TFormPesquisaClienteCaixa::choose(db(), caller));
    QCOMPARE(title, QStringLiteral("Pesquisar Cliente - Caixa"));
    QCOMPARE(caller.target.text(QStringLiteral("NomeCliente")), QStringLiteral("ZULMIRA"));
}

QTEST_MAIN(TestClientPickers)
#include "tst_clientpickers.moc"
