/*
 * Drives real cash, registry, service-order and counter screens through data-driven rows, each a
 * Path lambda that gets a fresh Shop, acts as a user would and returns a short string for where it
 * ended. pathsThatWentAround builds the Shop and runs the row's Path. It then checks the returned
 * string, the last message the ScriptedPrompt recorded (or that none was shown), that every
 * scripted answer was used, and one scalar the row's query reads back. The helpers shown, focusOn,
 * type and pick make focus and typing go through real window activation and key events, so the
 * screens' own focus-out and validation handlers run.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "cash/CashEntriesScreen.h"
#include "cash/NotePage.h"
#include "cash/ReceiptPage.h"
#include "cash/ReceiptsScreen.h"
#include "counter/CounterPanels.h"
#include "counter/CounterScreen.h"
#include "data/Query.h"
#include "data/Table.h"
#include "registries/JobRolesScreen.h"
#include "registries/LookupListScreen.h"
#include "registries/ProductsScreen.h"
#include "service_orders/OrderPanels.h"
#include "service_orders/ServiceOrderScreen.h"
#include "widgets/Navigator.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

// Each record's rules hold on the paths that used to go around them: a move, "&Novo", the
// navigator, a reload. Each row drives a real screen as the user did and reads the tables after.
namespace {

// Per-row fixture. Members are built in declaration order, so the clock is fixed before the
// database and the prompt exist.
struct Shop {
    ScopedClock clock { QDateTime(QDate(2024, 3, 14), QTime(9, 30)) };
    TestDatabase t;
    ScriptedPrompt prompt;
    Database& db() { return t.db(); }
    // Seeds tables for a row. A failing statement is only logged with qWarning, so the row goes on
    // and fails later on its read-back.
    void exec(const QString& statement)
    {
        const sql::Result r = sql::exec(db(), statement);
        if (!r.ok())
            qWarning("%s: %s", qPrintable(statement), qPrintable(r.error));
    }
};

// What a path ends with, to compare: where the focus is ("foco" on the box it should be), or what
// a box shows.
using Path = std::function<QString(Shop&)>;

// Waits until the window is really active, because focusOn reads QApplication::focusWidget, which
// stays null for an inactive window. Callers ignore the returned flag.
bool shown(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// Returns "foco" when the focus is on the box or inside it, such as a combo's line edit. Otherwise
// it names the focused widget's objectName, or "nada", so a failed QCOMPARE shows where the focus
// went.
QString focusOn(QWidget* box)
{
    QWidget* at = QApplication::focusWidget();
    if (at == box || (box && box->isAncestorOf(at)))
        return QStringLiteral("foco");
    return QStringLiteral("foco em ") + (at ? at->objectName() : QStringLiteral("nada"));
}

// Accepts a QLineEdit or an editable QComboBox (its lineEdit). It empties the box with select-all
// and Backspace, then types key by key, so the edit sees the same events as a user. An empty text
// leaves the box empty, as the role row needs.
void type(QWidget* box, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (auto* combo = qobject_cast<QComboBox*>(box))
        edit = combo->lineEdit();
    box->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// setCurrentIndex only emits currentIndexChanged, so activated is emitted by hand to reach
// handlers that listen for a user's choice. A text not in the list gives index -1.
void pick(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    Q_EMIT box->activated(box->currentIndex());
}

} // namespace

// Lets std::function values travel through QVariant, which QTest columns need.
Q_DECLARE_METATYPE(Path)

class TestSavePaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    // Runs after every row, so an interceptor set during one row does not reach the next.
    void cleanup() { screens::setInterceptor({}); }
    void pathsThatWentAround_data();
    void pathsThatWentAround();
};

void TestSavePaths::pathsThatWentAround_data()
{
    // A row gives the path, the expected message fragment, a scalar query with its expected value,
    // and the path's expected return string.
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("message"); // part of the last message shown; empty when none
    QTest::addColumn<QString>("query"); // what the tables hold afterwards
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("ends"); // what the path returned

    // The range text expected for money boxes limited to 0,00 through 9.999.999,99. The receivable
    // and "Total da Venda" rows expect their own variants.
    const QString money = QStringLiteral("aceita valores de 0,00 a 9.999.999,99");

    // The words are written once when the value box loses focus. "Dois Mil Reais." after typing
    // 2000 without leaving shows that "&Novo" rewrites them from the box's current value before
    // saving. The page ends in Insert state.
    QTest::newRow("receipt: a new value, then \"&Novo\" without leaving the box") << Path([](Shop& s) {
        TFormReciboNP form(s.db(), QStringLiteral("S"));
        shown(form);
        ReceiptPage* page = form.receipts();
        page->novo();
        type(page->box(QStringLiteral("Valor2")), QStringLiteral("1000"));
        page->box(QStringLiteral("Referente"))->setFocus(); // leaving writes the words of 1000
        QCoreApplication::processEvents();
        type(page->box(QStringLiteral("Valor2")), QStringLiteral("2000"));
        page->button(QStringLiteral("&Novo"))->click();
        return page->table().state() == Table::State::Insert ? QStringLiteral("novo") : QStringLiteral("?");
    }) << QString() << "SELECT Importancia FROM cadastro" << QVariant("Dois Mil Reais.")
                                                                                  << "novo";

    // A payer alone is refused: no cadastro row, the null-value message, and the focus returned to
    // the value box.
    QTest::newRow("receipt: a payer without a value, then \"&Novo\"") << Path([](Shop& s) {
        TFormReciboNP form(s.db(), QStringLiteral("S"));
        shown(form);
        ReceiptPage* page = form.receipts();
        page->novo();
        type(page->box(QStringLiteral("Reci")), QStringLiteral("ANA"));
        page->button(QStringLiteral("&Novo"))->click();
        return focusOn(page->box(QStringLiteral("Valor2")));
    }) << "Valor Não pode ser nulo!"
                                                                      << "SELECT COUNT(*) FROM cadastro" << QVariant(0)
                                                                      << "foco";

    // Seeds one note, then builds the impossible date 31/02/2024 and leaves the record with the
    // "<" button. The move is refused, BD_NP still holds only the seeded row, and the focus goes
    // back to the day combo.
    QTest::newRow("note: due 31/02, then \">\"") << Path([](Shop& s) {
        s.exec(QStringLiteral("INSERT INTO BD_NP (Codigo) VALUES (1)"));
        TFormReciboNP form(s.db(), QStringLiteral("S"));
        shown(form);
        NotePage* page = form.notes();
        page->novo();
        pick(page->dayBox(), QStringLiteral("31"));
        pick(page->monthBox(), QStringLiteral("02"));
        pick(page->yearBox(), QStringLiteral("2024"));
        type(page->box(QStringLiteral("Valor")), QStringLiteral("100"));
        page->button(QStringLiteral("<"))->click();
        return focusOn(page->dayBox());
    }) << "Preencha data corretamente!"
                                                 << "SELECT COUNT(*) FROM BD_NP" << QVariant(1) << "foco";

    // The two seeded prices sum to 20. A sum still at 20 after saving -5 as an edit shows that no
    // price changed.
    QTest::newRow("product: a negative price, saved as an edit") << Path([](Shop& s) {
        s.exec(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (7, 'CABO', 10), "
                              "(8, 'FONTE', 10)"));
        TFormProdutos screen(s.db());
        shown(screen);
        type(screen.priceBox(), QStringLiteral("-5"));
        screen.saveEditButton()->click();
        return focusOn(screen.priceBox());
    }) << money << "SELECT SUM(Valor) FROM tbProdutos" << QVariant(20.0)
                                                                 << "foco";

    // Twenty digits exceed 9.999.999,99, so the new product is refused and only product 7 remains.
    QTest::newRow("product: a price of twenty digits") << Path([](Shop& s) {
        s.exec(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (7, 'CABO', 10)"));
        TFormProdutos screen(s.db());
        shown(screen);
        screen.newButton()->click();
        type(screen.codeBox(), QStringLiteral("9"));
        type(screen.descriptionBox(), QStringLiteral("ETIQUETA"));
        type(screen.priceBox(), QStringLiteral("99999999999999999999"));
        screen.saveNewButton()->click();
        return focusOn(screen.priceBox());
    }) << money << "SELECT COUNT(*) FROM tbProdutos" << QVariant(1)
                                                       << "foco";

    // The receivable's range allows negatives, unlike the product's. The seventeen-digit amount
    // stops "&Novo" before any tbreceber row is written.
    QTest::newRow("receivable: an amount of seventeen digits, then \"&Novo\"") << Path([](Shop& s) {
        Tfreceber screen(s.db());
        shown(screen);
        screen.novo();
        type(screen.nameBox(), QStringLiteral("JOSE"));
        type(screen.referenceBox(), QStringLiteral("GELADEIRA"));
        type(screen.box(QStringLiteral("Valordocumento")), QStringLiteral("12345678901234567,89"));
        screen.novo();
        return focusOn(screen.box(QStringLiteral("Valordocumento")));
    }) << QStringLiteral("aceita valores de -9.999.999,99 a 9.999.999,99") << "SELECT COUNT(*) FROM tbreceber"
                                                                               << QVariant(0) << "foco";

    // 3000000000 is above 2147483647. It is saved and read back as 3e9 (compared as a double), and
    // the next code offered is 3000000001, one above the stored maximum.
    QTest::newRow("receivable: a number above 2^31, then \"&Novo\"") << Path([](Shop& s) {
        Tfreceber screen(s.db());
        shown(screen);
        screen.novo();
        type(screen.box(QStringLiteral("Codigo")), QStringLiteral("3000000000"));
        type(screen.nameBox(), QStringLiteral("JOSE"));
        type(screen.referenceBox(), QStringLiteral("GELADEIRA"));
        type(screen.box(QStringLiteral("Valordocumento")), QStringLiteral("10"));
        screen.novo();
        return qobject_cast<QLineEdit*>(screen.box(QStringLiteral("Codigo")))->text();
    }) << "Despesa Salva com sucesso!"
                                                                     << "SELECT MAX(Codigo) FROM tbreceber"
                                                                     << QVariant(3000000000.0) << "3000000001";

    // "Eletrica" differs from "ELÉTRICA" only by case and accent, yet it counts as already listed.
    // GERAL is still stored exactly once, so the rename was not written.
    QTest::newRow("brand: renamed to one already listed, posted by the navigator")
        << Path([](Shop& s) {
               s.exec(QStringLiteral("INSERT INTO tbMarcas (Marca) VALUES ('ELÉTRICA'), ('GERAL')"));
               TFormMarcas screen(s.db());
               shown(screen);
               screen.table().last();
               screen.editar();
               type(screen.editBox(), QStringLiteral("Eletrica"));
               screen.navigator()->button(Navigator::Post)->click();
               return focusOn(screen.editBox());
           })
        << "Marca já cadastrada!"
        << "SELECT COUNT(*) FROM tbMarcas WHERE Marca = 'GERAL'" << QVariant(1) << "foco";

    // Calling first() on the table while the edit is open still runs the blank-name rule. The move
    // is refused, the name stays stored, and the focus stays on the edit box.
    QTest::newRow("role: emptied, then another role chosen")
        << Path([](Shop& s) {
               s.exec(QStringLiteral("INSERT INTO tbFuncao (Funcao) VALUES ('VENDEDOR')"));
               TFormFuncao screen(s.db());
               shown(screen);
               screen.table().last();
               screen.editButton()->click();
               type(screen.editBox(), QString());
               screen.table().first();
               return focusOn(screen.editBox());
           })
        << "O nome da Função não pode ficar em branco!"
        << "SELECT COUNT(*) FROM tbFuncao WHERE Funcao = 'VENDEDOR'" << QVariant(1) << "foco";

    // After the hide/show reload, the finished order is reached again and a "9" is typed into each
    // listed box. Any box that is not read-only is collected by name. The path returns "somente
    // leitura" only if none is, and CPFCNPJ must still be "111" after gravar.
    QTest::newRow("service order: a finished order's boxes after a move and a reload") << Path([](Shop& s) {
        s.exec(QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, NomeCliente, CPFCNPJ, Fone, "
                              "Desconto, VrTotal) VALUES (1, 'PV', 'FINALIZADO', 'ANA', '111', '(81)3333-4444', "
                              "0, 0), (2, 'PV', 'EM ABERTO', 'BIA', '222', NULL, 0, 0)"));
        TFormOrdem screen(s.db(), QStringLiteral("S"));
        shown(screen);
        screen.move(0); // the finished order
        screen.hide();
        screen.show(); // read again, at the last order
        screen.move(0);
        QStringList open;
        // Typing into a read-only QLineEdit changes nothing. The box list is checked as well, so a
        // failure names the boxes that took input.
        for (const char* f : { "Codigo", "NomeCliente", "CPFCNPJ", "Fone", "Celular" }) {
            QLineEdit* box = screen.box(QLatin1String(f));
            QTest::keyClicks(box, QStringLiteral("9"));
            if (!box->isReadOnly())
                open << QLatin1String(f);
        }
        screen.gravar();
        return open.isEmpty() ? QStringLiteral("somente leitura") : open.join(u',');
    }) << QString() << "SELECT CPFCNPJ FROM TOrdemServico WHERE Codigo = 1" << QVariant("111")
                                                                                       << "somente leitura";

    // Sets a discount limit of 10 and adds product 90 as an item, then gives a discount of 3 and
    // removes the item, answering yes to each question. Each yes() queued must be consumed,
    // because the test slot checks queueEmpty. The discount message, no finished order and the
    // focus on the discount box show the discount is checked again once its items are gone.
    QTest::newRow("service order: finished after the items of its discount were removed")
        << Path([](Shop& s) {
               s.exec(QStringLiteral("UPDATE configExt SET Desconto = 10"));
               s.exec(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                                     "VALUES (90, 'MAO DE OBRA', 30, 'N', 'N')"));
               TFormOrdem screen(s.db(), QStringLiteral("S"));
               shown(screen);
               QTest::keyClick(screen.codeBox(), Qt::Key_F5);
               screen.kindGroup()->button(0)->click();
               screen.codeBox()->setText(QStringLiteral("90"));
               QTest::keyClick(screen.codeBox(), Qt::Key_Return);
               screen.desconto();
               type(screen.discountPanel()->discount, QStringLiteral("3"));
               screen.confirmDiscount();
               s.prompt.yes();
               screen.removeButton()->click();
               s.prompt.yes();
               QTest::keyClick(screen.codeBox(), Qt::Key_F2);
               QTest::keyClick(screen.codeBox(), Qt::Key_F12);
               return focusOn(screen.discountPanel()->discount);
           })
        << "Prezado Operador: Valor do Desconto não Permitido !"
        << "SELECT COUNT(*) FROM TOrdemServico WHERE Andamento = 'FINALIZADO'" << QVariant(0) << "foco";

    // The notes box keeps at most 255 of the 300 characters typed. The scan that follows is still
    // sold at 5.5 with no message.
    QTest::newRow("counter: a note of 300 characters, then a scan") << Path([](Shop& s) {
        s.exec(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                              "VALUES (7891000000024, 'CABO USB', 5.5, 'N', 'N')"));
        TFormFrenteCaixa form(s.db(), QStringLiteral("MARIA"), QStringLiteral("S"));
        shown(form);
        QPlainTextEdit* notes = form.clientPanel()->notes;
        notes->setFocus();
        QTest::keyClicks(notes, QString(300, u'A'));
        form.codeBox()->setFocus();
        form.codeBox()->setText(QStringLiteral("7891000000024"));
        QTest::keyClick(form.codeBox(), Qt::Key_Return);
        return QString::number(notes->toPlainText().size());
    }) << QString() << "SELECT VrVenda FROM tbVendas" << QVariant(5.5)
                                                                    << "255";

    // Two units at 9999999.99 make 19999999.98, above the total's range of 9.999.999,99. The item
    // is refused, tbItems gets no barcode row and the subtotal still shows 0,00.
    QTest::newRow("counter: an item the sale's total cannot take")
        << Path([](Shop& s) {
               s.exec(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                                     "VALUES (7891000000024, 'TORNO', 9999999.99, 'N', 'N')"));
               TFormFrenteCaixa form(s.db(), QStringLiteral("MARIA"), QStringLiteral("S"));
               shown(form);
               form.clientPanel()->hide();
               form.quantityBox()->setText(QStringLiteral("2"));
               form.codeBox()->setFocus();
               form.codeBox()->setText(QStringLiteral("7891000000024"));
               QTest::keyClick(form.codeBox(), Qt::Key_Return);
               return form.subTotalText();
           })
        << QStringLiteral("\"Total da Venda\" aceita valores")
        << "SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL" << QVariant(0) << "0,00";

    // A barcode typed into the received-value box is far above the money range. F11 is refused
    // with the focus kept there, and no sale is stored as finalized or with a received amount.
    QTest::newRow("counter: a barcode read into \"Valor Recebido\", then F11") << Path([](Shop& s) {
        s.exec(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                              "VALUES (7891000000024, 'CABO USB', 5.5, 'N', 'N')"));
        TFormFrenteCaixa form(s.db(), QStringLiteral("MARIA"), QStringLiteral("S"));
        shown(form);
        form.clientPanel()->hide();
        form.codeBox()->setFocus();
        form.codeBox()->setText(QStringLiteral("7891000000024"));
        QTest::keyClick(form.codeBox(), Qt::Key_Return);
        QTest::keyClick(form.codeBox(), Qt::Key_F6);
        type(form.receivedBox(), QStringLiteral("7891234567895"));
        QTest::keyClick(form.receivedBox(), Qt::Key_F11);
        return focusOn(form.receivedBox());
    }) << money << "SELECT COUNT(*) FROM tbVendas WHERE Finalizada = 'S' OR VrRecebido > 0"
                                                                               << QVariant(0) << "foco";

    // A barcode in the quantity box exceeds 99.999 units. The scan is refused, no item is written,
    // and the counter resets to "01" with an empty code box holding the focus.
    QTest::newRow("counter: a barcode read into the quantity")
        << Path([](Shop& s) {
               s.exec(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                                     "VALUES (7891000000024, 'CABO USB', 5.5, 'N', 'N')"));
               TFormFrenteCaixa form(s.db(), QStringLiteral("MARIA"), QStringLiteral("S"));
               shown(form);
               form.clientPanel()->hide();
               form.quantityBox()->setText(QStringLiteral("7891234567895"));
               form.codeBox()->setFocus();
               form.codeBox()->setText(QStringLiteral("7891000000024"));
               QTest::keyClick(form.codeBox(), Qt::Key_Return);
               // Refused, and the counter is ready for the next scan: the code box empty with the
               // focus, one unit again.
               if (form.quantityBox()->text() != QLatin1String("01") || !form.codeBox()->text().isEmpty())
                   return QStringLiteral("quantidade %1, código %2")
                       .arg(form.quantityBox()->text(), form.codeBox()->text());
               return focusOn(form.codeBox());
           })
        << QStringLiteral("aceita quantidades de 0 a 99.999")
        << "SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL" << QVariant(0) << "foco";
}

// Each row gets its own Shop, built here and destroyed at the end, so no database, prompt or fixed
// clock is shared between rows.
void TestSavePaths::pathsThatWentAround()
{
    QFETCH(Path, path);
    QFETCH(QString, message);
    QFETCH(QString, query);
    QFETCH(QVariant, stored);
    QFETCH(QString, ends);

    Shop shop;
    shop.t.unlockUsers();
    // The path is compared first. Its return string shows what it ended on before any message or
    // table check.
    QCOMPARE(path(shop), ends);
    if (message.isEmpty())
        QVERIFY2(shop.prompt.messages().isEmpty(), qPrintable(shop.prompt.messages().join(u'|')));
    else
        QVERIFY2(shop.prompt.lastMessage().contains(message), qPrintable(shop.prompt.messages().join(u'|')));
    // A yes() answer left unused means the screen never asked the question the row expected.
    QVERIFY(shop.prompt.queueEmpty());
    const QVariant value = sql::select(shop.db(), query).scalar();
    // An expected QString is compared as text. Anything else is compared as a double, so
    // QVariant(0) matches a COUNT of 0 and QVariant(3000000000.0) matches a large code whatever
    // integer type the driver returns.
    if (stored.typeId() == QMetaType::QString)
        QCOMPARE(value.toString(), stored.toString());
    else
        QCOMPARE(value.toDouble(), stored.toDouble());
}

QTEST_MAIN(TestSavePaths)
#include "tst_savepaths.moc"
