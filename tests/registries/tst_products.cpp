/*
 * Drives the product registry against a fresh TestDatabase for each test: the product form, the
 * barcode generator it opens, the brand lookup list, the product picker, stock entry, the report,
 * the sale price rule and the stock figures. Questions and messages go through ScriptedPrompt.
 * Each test queues the answers with yes, no, input or file before the action that asks, and
 * afterwards reads what was shown from messages, lastMessage and shown. Dialogs a screen opens are
 * handled by a screens::ScopedInterceptor callback, which fills the dialog in and returns its
 * result code. Results are checked both on the widgets and by querying the tables directly.
 */
#include "../printing/PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"
#include "printing/Painting.h"
#include "registries/BarcodeGeneratorScreen.h"
#include "registries/LookupListScreen.h"
#include "registries/ProductPanels.h"
#include "registries/ProductPicker.h"
#include "registries/ProductReport.h"
#include "registries/ProductRules.h"
#include "registries/ProductStock.h"
#include "registries/ProductsScreen.h"
#include "registries/StockEntryScreen.h"
#include "widgets/Navigator.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using printing::test::runTool;

namespace {

// Stores a product with MonitorarEstq and PermiteVenda set to 'S'. The photo defaults to a null
// QVariant. A failing QVERIFY here returns only from this helper, so the failure is recorded but
// the calling test goes on.
void addProduct(Database& db, double code, const QString& description, double price, const QVariant& photo = {})
{
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda, FotoProduto) "
                       "VALUES (?, ?, ?, 'S', 'S', ?)"),
        { code, description, price, photo })
                .ok());
}

// Stores a stock entry already marked finished ('S'). The stock figures in later tests count such
// entries: an entry of 4 for product 55 shows as stock 4.
void addEntry(Database& db, double code, double qty)
{
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"),
        { code, qty })
                .ok());
}

// The table name is formatted into the query text, so pass only a table name.
int count(Database& db, const char* table)
{
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).scalar().toInt();
}

// Focusing and selecting all first makes the typed text replace what the box held. Typing by key
// clicks goes through the box's own key handling, as a user's would.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Tests that use focus or shortcut keys need the window active, so this waits for it and fails
// otherwise.
void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// A caller of the product picker: a code box, as the counter and the service order have.
class CodeBoxCaller : public QWidget, public ProductPickerCaller {
public:
    CodeBoxCaller() { box = new QLineEdit(this); }
    QLineEdit* productCodeBox() override { return box; }
    QLineEdit* box;
};

} // namespace

class TestProducts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void salePrice_data();
    void salePrice();
    void emptyTableStartsANewProduct();
    void newProductSavedAndLocked();
    void existingCodeIsRefused();
    void generatedCodeGoesToTheNewProduct();
    void requiredFieldsOnInsertAndEdit_data();
    void requiredFieldsOnInsertAndEdit();
    void calculateWritesThePrice();
    void screenShowsComputedStock();
    void deleteGuardAndConfirmation();
    void codeSearchAndNameSearch();
    void missingPictureShowsNoPicture();
    void reportTotalsStockValue();
    void lookupListAddEditRemove();
    void listAddedFromProductScreenCanBeChosen();
    void pickerKeysFollowTheCallerTag_data();
    void pickerKeysFollowTheCallerTag();
    void pickerNarrowsByPrefix();
    void stockEntryAddsAndDeletes();
    void leavingWhileTypingAsks_data();
    void leavingWhileTypingAsks();
    void stockEntriesOfTwoComputersBothLand();

private:
    Database& db() { return m_tdb->db(); }
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

void TestProducts::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
}

// Clears any interceptor still set, then drops the prompt before the database.
void TestProducts::cleanup()
{
    screens::setInterceptor({});
    m_prompt.reset();
    m_tdb.reset();
}

// 10 plus 15 % is 11.5. 3 × 1.33333 is 3.99999, which shows that no rounding to cents is applied.
// QCOMPARE on doubles is fuzzy, so tiny binary errors do not matter.
void TestProducts::salePrice_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("price");
    QTest::newRow("10 and 15 %") << 10.0 << 15.0 << 11.5;
    QTest::newRow("not rounded") << 3.0 << 33.333 << 3.99999;
    QTest::newRow("no margin") << 7.25 << 0.0 << 7.25;
}

void TestProducts::salePrice()
{
    QFETCH(double, cost);
    QFETCH(double, margin);
    QFETCH(double, price);
    QCOMPARE(products::salePrice(cost, margin), price);
}

// With no products stored, the screen opens straight into inserting a new one.
void TestProducts::emptyTableStartsANewProduct()
{
    TFormProdutos screen(db());
    QCOMPARE(screen.table().state(), Table::State::Insert);
    QVERIFY(screen.codeBox()->isEnabled());
    QVERIFY(!screen.copyCodeButton()->isVisibleTo(&screen));
    QVERIFY(screen.generateButton()->isVisibleTo(&screen));
    QVERIFY(!screen.serviceBox()->isChecked());          // MonitorarEstq "S"
    QVERIFY(screen.sellWithoutStockBox()->isChecked());  // PermiteVenda "S"
    QCOMPARE(screen.table().number(QStringLiteral("Estoque")), 0.0);
    QVERIFY(!screen.newButton()->isEnabled());
    QVERIFY(screen.saveNewButton()->isEnabled());
}

// The stored code 1 is shown padded to 13 digits. The new product's description is typed in
// lowercase and stored as "CABO HDMI", and "25,90" is read with a decimal comma as 25.9. Clicking
// both boxes flips their defaults to 'N'. Saving switches to Browse with no message, locks the
// code and swaps the generate button for the copy button.
void TestProducts::newProductSavedAndLocked()
{
    addProduct(db(), 1, QStringLiteral("PRIMEIRO"), 1);
    TFormProdutos screen(db());
    showAndActivate(screen);
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("0000000000001"));
    QVERIFY(!screen.codeBox()->isEnabled()); // a stored code can never be edited
    QVERIFY(screen.copyCodeButton()->isVisible());

    screen.newButton()->click();
    QCOMPARE(screen.table().state(), Table::State::Insert);
    QVERIFY(screen.codeBox()->isEnabled());
    QVERIFY(!screen.searchButton()->isEnabled());
    typeInto(screen.codeBox(), QStringLiteral("7891234567895"));
    typeInto(screen.descriptionBox(), QStringLiteral("cabo hdmi"));
    typeInto(screen.priceBox(), QStringLiteral("25,90"));
    screen.serviceBox()->click();
    screen.sellWithoutStockBox()->click();
    screen.saveNewButton()->click();
    QCOMPARE(screen.table().state(), Table::State::Browse);
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT Descricao, Valor, MonitorarEstq, PermiteVenda, Estoque FROM tbProdutos WHERE Codigo = ?"),
        { 7891234567895.0 });
    QCOMPARE(r.rows, QList<QVariantList>({ { "CABO HDMI", 25.9, "N", "N", 0.0 } }));
    QVERIFY(!screen.codeBox()->isEnabled());
    QVERIFY(screen.copyCodeButton()->isVisible());
    QVERIFY(!screen.generateButton()->isVisible());
    QVERIFY(m_prompt->messages().isEmpty());

    screen.copyCodeButton()->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("7891234567895"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Codigo Copiado!"));
}

// Saving a new product with a code already stored shows a message, stays in Insert and adds no
// row.
void TestProducts::existingCodeIsRefused()
{
    addProduct(db(), 123, QStringLiteral("JA EXISTE"), 5);
    TFormProdutos screen(db());
    screen.newButton()->click();
    typeInto(screen.codeBox(), QStringLiteral("123"));
    typeInto(screen.descriptionBox(), QStringLiteral("OUTRO"));
    typeInto(screen.priceBox(), QStringLiteral("9"));
    screen.saveNewButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Esse Codigo de Produto Já foi Cadastrado!"));
    QCOMPARE(screen.table().state(), Table::State::Insert);
    QCOMPARE(count(db(), "tbProdutos"), 1);
}

// The generator must be opened in Mode::Sim. mode starts as Nao, so the check fails if the dialog
// is never opened. Any other dialog is rejected. The expected code is the 12 typed digits followed
// by 5, which is their EAN-13 check digit: with weights 1 and 3 the sum is 135, and 10 − 5 = 5.
void TestProducts::generatedCodeGoesToTheNewProduct()
{
    TFormProdutos screen(db());
    QCOMPARE(screen.table().state(), Table::State::Insert);
    TFGeraCodigoBarra::Mode mode = TFGeraCodigoBarra::Mode::Nao;
    screens::ScopedInterceptor i([&](QDialog* d) {
        auto* generator = qobject_cast<TFGeraCodigoBarra*>(d);
        if (!generator)
            return int(QDialog::Rejected);
        mode = generator->mode();
        QTest::keyClicks(generator->codeBox(), QStringLiteral("789123456789"));
        generator->generateButton()->click();
        return int(QDialog::Accepted);
    });
    screen.generateButton()->click();
    QCOMPARE(mode, TFGeraCodigoBarra::Mode::Sim);
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("7891234567895"));
    QCOMPARE(screen.table().number(QStringLiteral("Codigo")), 7891234567895.0);
}

// No edit row clears the code, because a stored product's code box is disabled.
void TestProducts::requiredFieldsOnInsertAndEdit_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("blank"); // the box left empty
    QTest::newRow("new without description") << false << "description";
    QTest::newRow("new without price") << false << "price";
    QTest::newRow("new without code") << false << "code";
    QTest::newRow("edit clearing the description") << true << "description";
    QTest::newRow("edit clearing the price") << true << "price";
}

// A new product misses one of code, description or price, or a stored product has its description
// or price deleted. Every case gives the same message, leaves the table out of Browse and leaves
// product 5 unchanged in the database.
void TestProducts::requiredFieldsOnInsertAndEdit()
{
    QFETCH(bool, editing);
    QFETCH(QString, blank);
    addProduct(db(), 5, QStringLiteral("GUARDADO"), 10);
    TFormProdutos screen(db());
    showAndActivate(screen);
    if (!editing) {
        screen.newButton()->click();
        if (blank != QLatin1String("code"))
            typeInto(screen.codeBox(), QStringLiteral("77"));
        if (blank != QLatin1String("description"))
            typeInto(screen.descriptionBox(), QStringLiteral("NOVO"));
        if (blank != QLatin1String("price"))
            typeInto(screen.priceBox(), QStringLiteral("3"));
        screen.saveNewButton()->click();
    } else {
        QLineEdit* box = blank == QLatin1String("price") ? screen.priceBox() : screen.descriptionBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // A change to a stored product is what makes the save-edit button appear.
        QVERIFY(screen.saveEditButton()->isVisible());
        screen.saveEditButton()->click();
    }
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Campos Codigo*, Produto*, Preço Venda* são obrigatórios preencha!"));
    QVERIFY(screen.table().state() != Table::State::Browse);
    const sql::Result r = sql::select(db(), QStringLiteral("SELECT Codigo, Descricao, Valor FROM tbProdutos"));
    QCOMPARE(r.rows, QList<QVariantList>({ { 5.0, "GUARDADO", 10.0 } }));
}

// Editing cost and margin of the stored product and pressing calculate writes 11,5 into the price
// box, with a decimal comma and no trailing zero. Saving stores all three values.
void TestProducts::calculateWritesThePrice()
{
    addProduct(db(), 5, QStringLiteral("PRODUTO"), 1);
    TFormProdutos screen(db());
    showAndActivate(screen);
    typeInto(screen.costBox(), QStringLiteral("10"));
    typeInto(screen.marginBox(), QStringLiteral("15"));
    screen.calculateButton()->click();
    QCOMPARE(screen.priceBox()->text(), QStringLiteral("11,5"));
    screen.saveEditButton()->click();
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT PrecoCusto, Margem, Valor FROM tbProdutos")).rows,
        QList<QVariantList>({ { 10.0, 15.0, 11.5 } }));

    // Saving with nothing changed says so.
    screen.saveEditButton()->setVisible(true);
    // Called directly, with the button forced visible, right after a save, so there is no change
    // to store.
    screen.salvarEdicao();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Não foi feita nenhuma alteração"));
}

// Product 10 has 10 received and 3 on an item of an unfinished ('N') sale, so its stock shows
// 7,00. The screen opens on the last product, 20, and Prior moves to 10.
void TestProducts::screenShowsComputedStock()
{
    addProduct(db(), 10, QStringLiteral("A"), 1);
    addProduct(db(), 20, QStringLiteral("B"), 1);
    addEntry(db(), 10, 10);
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbVendas (Chave, VenOs, Finalizada) VALUES (1, 'PV', 'N')")).ok());
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbItems (CodBarra, Qtd, Link, Monitorar) VALUES (10, 3, 1, 'S')")).ok());
    TFormProdutos screen(db());
    showAndActivate(screen);
    QCOMPARE(screen.table().number(QStringLiteral("Codigo")), 20.0);
    screen.navigator()->button(Navigator::Prior)->click();
    QCOMPARE(screen.table().number(QStringLiteral("Codigo")), 10.0);
    QCOMPARE(screen.stockBox()->text(), QStringLiteral("7,00"));
    // Written back, so whatever reads the field sees the same figure.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Estoque FROM tbProdutos WHERE Codigo = 10")).scalar().toDouble(), 7.0);
    // Writing the figure back does not leave the screen in edit mode.
    QCOMPARE(screen.table().state(), Table::State::Browse);
}

// Product 1 has a stock entry, so deleting it is refused with a message. Product 2 is asked about:
// a queued "no" keeps it, a "yes" deletes it, and the screen then moves to product 1. The texts
// are compared exactly, spacing included.
void TestProducts::deleteGuardAndConfirmation()
{
    addProduct(db(), 1, QStringLiteral("COM ENTRADA"), 1);
    addProduct(db(), 2, QStringLiteral("SEM ENTRADA"), 1);
    addEntry(db(), 1, 4);
    TFormProdutos screen(db());
    showAndActivate(screen);
    screen.table().first();
    screen.deleteButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Esse Produto Já foi Dado entrada exclua todas reposições para continuar!"));
    QCOMPARE(count(db(), "tbProdutos"), 2);

    screen.table().last();
    m_prompt->no();
    screen.deleteButton()->click();
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Comfirme a exclusão  do Cadastro!"));
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Exclusão"));
    QCOMPARE(count(db(), "tbProdutos"), 2);
    m_prompt->yes();
    screen.deleteButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Cadastro Excluído com Sucesso!"));
    QCOMPARE(count(db(), "tbProdutos"), 1);
    QCOMPARE(screen.table().number(QStringLiteral("Codigo")), 1.0);
}

// Ctrl+L in the description box asks for a code, titled "Procura", and the queued "20" moves to
// BATERIA. An unknown code shows a message and stays on the current product. The search panel
// turns typed text to uppercase and moves as the user types. By code, 11 finds 20, the next of the
// codes 10, 20 and 30.
void TestProducts::codeSearchAndNameSearch()
{
    addProduct(db(), 30, QStringLiteral("CABO USB"), 1);
    addProduct(db(), 10, QStringLiteral("ADAPTADOR"), 1);
    addProduct(db(), 20, QStringLiteral("BATERIA"), 1);
    TFormProdutos screen(db());
    showAndActivate(screen);
    m_prompt->input(QStringLiteral("20"));
    QTest::keyClick(screen.descriptionBox(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Procura"));
    QCOMPARE(screen.table().text(QStringLiteral("Descricao")), QStringLiteral("BATERIA"));
    m_prompt->input(QStringLiteral("99"));
    screen.procurarCodigo();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Código não encontrado"));
    QCOMPARE(screen.table().text(QStringLiteral("Descricao")), QStringLiteral("BATERIA"));

    screen.searchButton()->click();
    QVERIFY(screen.searchPanel()->isVisible());
    QTest::keyClicks(screen.searchPanel()->textBox(), QStringLiteral("cab"));
    QCOMPARE(screen.searchPanel()->textBox()->text(), QStringLiteral("CAB"));
    QCOMPARE(screen.table().text(QStringLiteral("Descricao")), QStringLiteral("CABO USB"));
    screen.searchPanel()->byCode()->click();
    screen.searchPanel()->textBox()->setText(QStringLiteral("11"));
    QCOMPARE(screen.table().number(QStringLiteral("Codigo")), 20.0); // the nearest at or after 11
    // Searching only moves among stored products, so the code stays locked.
    QVERIFY(!screen.codeBox()->isEnabled());
}

// Product 1 points to a real 8×8 picture and product 2 to a file that does not exist. The screen
// opens on product 2, and returning to it after product 1 must again show the no-picture file.
void TestProducts::missingPictureShowsNoPicture()
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString photo = m_tdb->work().path() + QStringLiteral("/foto.png");
    QVERIFY(red.save(photo));
    addProduct(db(), 1, QStringLiteral("COM FOTO"), 1, photo);
    addProduct(db(), 2, QStringLiteral("FOTO APAGADA"), 1, m_tdb->work().path() + QStringLiteral("/sumiu.png"));
    TFormProdutos screen(db());
    showAndActivate(screen);
    QCOMPARE(screen.pictureShown(), products::noPictureFile()); // the last product's file is gone
    screen.table().first();
    QCOMPARE(screen.pictureShown(), photo);
    screen.table().next();
    QCOMPARE(screen.pictureShown(), products::noPictureFile()); // never the previous product's picture

    // Choosing a picture stores its path; a cancelled choice changes nothing.
    m_prompt->file(QString());
    // A queued empty file name cancels the choice, and the screen stays in Browse.
    screen.escolherFoto();
    QCOMPARE(screen.table().state(), Table::State::Browse);
    m_prompt->file(photo);
    screen.escolherFoto();
    QCOMPARE(screen.table().text(QStringLiteral("FotoProduto")), photo);
    QCOMPARE(screen.pictureShown(), photo);
    // The text of the last prompt shown must not mention wmf.
    QVERIFY(!m_prompt->shown.last().text.contains(QStringLiteral("wmf")));
}

// PARAFUSO costs 2,50 with 4 in stock. MAO DE OBRA has MonitorarEstq 'N' and another category. The
// report is checked as plain text, extracted from its PDF with pdftotext.
void TestProducts::reportTotalsStockValue()
{
    addProduct(db(), 1, QStringLiteral("PARAFUSO"), 2.5);
    addProduct(db(), 2, QStringLiteral("MAO DE OBRA"), 50);
    QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbProdutos SET MonitorarEstq = 'N', Categoria = 'SERVICOS' WHERE Codigo = 2")).ok());
    QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbProdutos SET Categoria = 'FERRAGENS' WHERE Codigo = 1")).ok());
    addEntry(db(), 1, 4);
    // Returns an empty string when the report is not built or the PDF export reports an error, so
    // the checks that follow fail instead of crashing.
    auto text = [&](const products::ReportFilter& f) {
        const auto report = products::productReport(db(), f);
        if (!report)
            return QString();
        const QString pdf = m_tdb->work().path() + QStringLiteral("/produtos.pdf");
        if (!printing::exportPdf(*report, pdf).isEmpty())
            return QString();
        return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    };
    const QString all = text({});
    QVERIFY2(all.contains(QStringLiteral("PARAFUSO")) && all.contains(QStringLiteral("MAO DE OBRA")), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("0000000000001")));
    QVERIFY2(all.contains(QStringLiteral("R$ 10,00")), qPrintable(all)); // 2,50 × 4 in stock
    QVERIFY(all.contains(QStringLiteral("Pagina 1")));
    QVERIFY(all.contains(QStringLiteral("Total Registro Encontrados:")));

    products::ReportFilter services;
    services.kind = products::ReportFilter::Kind::Services;
    const QString onlyServices = text(services);
    QVERIFY(onlyServices.contains(QStringLiteral("MAO DE OBRA")) && !onlyServices.contains(QStringLiteral("PARAFUSO")));
    products::ReportFilter category;
    // A partial category, "FERR", is enough to select FERRAGENS.
    category.category = QStringLiteral("FERR");
    const QString hardware = text(category);
    QVERIFY(hardware.contains(QStringLiteral("PARAFUSO")) && !hardware.contains(QStringLiteral("MAO DE OBRA")));
    // A typed wildcard is a character, not "anything".
    category.category = QStringLiteral("%");
    QVERIFY(!text(category).contains(QStringLiteral("PARAFUSO")));
}

// On the brand list, adding with an empty name is refused. "philco" is stored as PHILCO and the
// name box is emptied. Editing shows an edit box and disables add and edit until the navigator
// posts the change. Removing asks first and deletes on a queued yes.
void TestProducts::lookupListAddEditRemove()
{
    TFormMarcas screen(db());
    showAndActivate(screen);
    screen.addButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Preencha o nome da marca para adicionar!"));
    QCOMPARE(count(db(), "tbMarcas"), 0);
    QTest::keyClicks(screen.nameBox(), QStringLiteral("philco"));
    screen.addButton()->click();
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Marca FROM tbMarcas")).scalar().toString(), QStringLiteral("PHILCO"));
    QVERIFY(screen.nameBox()->text().isEmpty());

    screen.editButton()->click();
    QVERIFY(screen.editBox()->isVisible());
    QVERIFY(!screen.addButton()->isEnabled() && !screen.editButton()->isEnabled());
    screen.editBox()->selectAll();
    QTest::keyClicks(screen.editBox(), QStringLiteral("lg"));
    screen.navigator()->button(Navigator::Post)->click();
    QVERIFY(!screen.editBox()->isVisible());
    QVERIFY(screen.addButton()->isEnabled() && screen.editButton()->isEnabled());
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Marca FROM tbMarcas")).scalar().toString(), QStringLiteral("LG"));

    m_prompt->yes();
    screen.removeButton()->click();
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"));
    QCOMPARE(count(db(), "tbMarcas"), 0);
}

// incluirNaLista(1) opens a LookupListScreen, which the interceptor fills with "sony". Once it is
// accepted, the brand box on the product screen lists SONY.
void TestProducts::listAddedFromProductScreenCanBeChosen()
{
    addProduct(db(), 1, QStringLiteral("PRODUTO"), 1);
    TFormProdutos screen(db());
    showAndActivate(screen);
    QCOMPARE(screen.brandBox()->findText(QStringLiteral("SONY")), -1);
    screens::ScopedInterceptor i([](QDialog* d) {
        auto* list = qobject_cast<LookupListScreen*>(d);
        if (!list)
            return int(QDialog::Rejected);
        QTest::keyClicks(list->nameBox(), QStringLiteral("sony"));
        list->addButton()->click();
        return int(QDialog::Accepted);
    });
    screen.incluirNaLista(1);
    QVERIFY(screen.brandBox()->findText(QStringLiteral("SONY")) > 0);
}

// The tag passed to the picker decides which function key hands back the product. The other key is
// ignored.
void TestProducts::pickerKeysFollowTheCallerTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("writes");
    QTest::newRow("counter, F3") << "F3" << int(Qt::Key_F3) << true;
    QTest::newRow("counter, F1 does nothing") << "F3" << int(Qt::Key_F1) << false;
    QTest::newRow("service order, F1") << "F1" << int(Qt::Key_F1) << true;
    QTest::newRow("service order, F3 does nothing") << "F1" << int(Qt::Key_F3) << false;
}

// Only the tag's key writes the code into the caller's box, accepts the picker and hides it. The
// wrong key leaves the box empty and the picker open. The code goes back as plain digits, "789",
// not padded to 13.
void TestProducts::pickerKeysFollowTheCallerTag()
{
    QFETCH(QString, tag);
    QFETCH(int, key);
    QFETCH(bool, writes);
    addProduct(db(), 789, QStringLiteral("PILHA AA"), 4.5);
    CodeBoxCaller caller;
    caller.show();
    TFConsulta picker(db(), caller, tag);
    showAndActivate(picker);
    QVERIFY(picker.statusBar()->currentMessage().endsWith(QStringLiteral("Tecle (%1)").arg(tag)));
    QTest::keyClick(picker.descriptionBox(), Qt::Key(key));
    QCOMPARE(caller.box->text(), writes ? QStringLiteral("789") : QString()); // plain digits
    QCOMPARE(picker.result() == QDialog::Accepted, writes);
    QCOMPARE(picker.isVisible(), !writes);
}

// Typing filters by the start of the description: "cabo u" leaves CABO USB only, and ADAPTADOR
// CABO never matches. Backspace widens the filter to "CABO ", which matches two products. The
// current one, CABO HDMI, points to a missing picture file. F2 lists all three again and selects
// what was typed.
void TestProducts::pickerNarrowsByPrefix()
{
    addProduct(db(), 1, QStringLiteral("CABO HDMI"), 30, QStringLiteral("/nao/existe.jpg"));
    addProduct(db(), 2, QStringLiteral("CABO USB"), 12);
    addProduct(db(), 3, QStringLiteral("ADAPTADOR CABO"), 8);
    CodeBoxCaller caller;
    TFConsulta picker(db(), caller, QStringLiteral("F3"));
    showAndActivate(picker);
    QCOMPARE(picker.products().recordCount(), 3);
    QTest::keyClicks(picker.descriptionBox(), QStringLiteral("cabo u"));
    QCOMPARE(picker.products().recordCount(), 1);
    QCOMPARE(picker.descriptionLabel()->text(), QStringLiteral("CABO USB"));
    QCOMPARE(picker.priceLabel()->text(), QStringLiteral("12,00"));
    QTest::keyClick(picker.descriptionBox(), Qt::Key_Backspace);
    QCOMPARE(picker.products().recordCount(), 2);
    QCOMPARE(picker.descriptionLabel()->text(), QStringLiteral("CABO HDMI"));
    QCOMPARE(picker.pictureShown(), products::noPictureFile());
    QTest::keyClick(picker.descriptionBox(), Qt::Key_F2);
    QCOMPARE(picker.products().recordCount(), 3);
    QCOMPARE(picker.descriptionBox()->selectedText(), QStringLiteral("CABO "));
}

// The stock entry screen refuses an unknown code and refuses saving without a quantity, storing
// nothing in either case. The code 7891234567895 is below 2^53, so it converts to double exactly.
void TestProducts::stockEntryAddsAndDeletes()
{
    addProduct(db(), 7891234567895, QStringLiteral("FONTE 12V"), 20);
    QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbProdutos SET Marca = 'ACME', Categoria = 'ENERGIA'")).ok());
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbfornecedor (Codigo, Nome) VALUES (1, 'DISTRIBUIDORA SUL')")).ok());
    TFormReposicao screen(db());
    showAndActivate(screen);

    typeInto(screen.codeBox(), QStringLiteral("123"));
    QTest::keyClick(screen.codeBox(), Qt::Key_Return);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Produto não cadastrado!"));
    QCOMPARE(count(db(), "tbReposicao"), 0);

    typeInto(screen.codeBox(), QStringLiteral("7891234567895"));
    QTest::keyClick(screen.codeBox(), Qt::Key_Return);
    QCOMPARE(screen.descriptionLabel()->text(), QStringLiteral("FONTE 12V"));
    QCOMPARE(screen.stockLabel()->text(), QStringLiteral("0"));
    screen.saveButton()->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Informe a quantidade recebida!"));
    QCOMPARE(count(db(), "tbReposicao"), 0);

    typeInto(screen.quantityBox(), QStringLiteral("10"));
    typeInto(screen.priceBox(), QStringLiteral("12,40"));
    typeInto(screen.invoiceBox(), QStringLiteral("4521"));
    screen.supplierBox()->setCurrentIndex(screen.supplierBox()->findText(QStringLiteral("DISTRIBUIDORA SUL")));
    screen.saveButton()->click();
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT Codigo, Descricao, Marca, Categoria, Qtd, PrecoCompra, NFiscal, Fornecedor, Finalizada "
                       "FROM tbReposicao"));
    // Description, brand and category are copied from the product, and the supplier is stored by
    // name. The entry is stored as finished, so the stock label rises to 10. Deleting it after a
    // yes brings the label back to 0.
    QCOMPARE(r.rows, QList<QVariantList>({ { 7891234567895.0, "FONTE 12V", "ACME", "ENERGIA", 10.0, 12.4, 4521.0,
                         "DISTRIBUIDORA SUL", "S" } }));
    QCOMPARE(screen.stockLabel()->text(), QStringLiteral("10"));
    QCOMPARE(screen.entries().recordCount(), 1);

    m_prompt->yes();
    screen.deleteButton()->click();
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"));
    QCOMPARE(count(db(), "tbReposicao"), 0);
    QCOMPARE(screen.stockLabel()->text(), QStringLiteral("0"));
}


// Leaving the screen while a product is being typed asks first; "Não" keeps the screen and the
// typing, "Sim" leaves without storing it; with nothing typed the screen just closes.
void TestProducts::leavingWhileTypingAsks_data()
{
    // way is the Esc key, the "S&air" button's Alt+A, or closing the window. newProduct first
    // starts a new product with Alt+N. typed is the text entered as the description.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("newProduct");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer"); // empty: no question
    QTest::newRow("Esc while editing, Não") << "Esc" << false << "ALTERADO" << "nao";
    QTest::newRow("Sair while editing, Sim") << "Alt+A" << false << "ALTERADO" << "sim";
    QTest::newRow("window close while editing, Não") << "close" << false << "ALTERADO" << "nao";
    QTest::newRow("Esc while typing a new one, Sim") << "Esc" << true << "NOVO" << "sim";
    QTest::newRow("Sair on a new one not typed in") << "Alt+A" << true << "" << "";
    QTest::newRow("Esc with nothing typed") << "Esc" << false << "" << "";
}

// press sends the key to the focused widget when it belongs to the screen, otherwise to the
// screen, so shortcuts reach the window either way. The answer is queued before leaving so the
// question finds it.
void TestProducts::leavingWhileTypingAsks()
{
    QFETCH(QString, way);
    QFETCH(bool, newProduct);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    addProduct(db(), 1, QStringLiteral("PRIMEIRO"), 1);
    TFormProdutos screen(db());
    showAndActivate(screen);
    auto press = [&screen](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &screen ? focus : &screen, k, m);
    };
    if (newProduct) {
        press(Qt::Key_N, Qt::AltModifier); // "Incluir &Novo" (a key clicks its button a moment later)
        QTRY_COMPARE(screen.table().state(), Table::State::Insert);
    }
    screen.descriptionBox()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen.descriptionBox()));
    if (!typed.isEmpty()) {
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(screen.descriptionBox(), typed);
    }
    if (answer == QLatin1String("sim"))
        m_prompt->yes();
    else if (answer == QLatin1String("nao"))
        m_prompt->no();

    if (way == QLatin1String("Esc"))
        press(Qt::Key_Escape);
    else if (way == QLatin1String("Alt+A"))
        press(Qt::Key_A, Qt::AltModifier); // "S&air"
    else
        screen.close();

    if (answer.isEmpty()) {
        QTRY_VERIFY(!screen.isVisible());
        QCOMPARE(m_prompt->shown.size(), 0);
    } else {
        // Exactly one question is shown, and the one queued answer is used up.
        QTRY_COMPARE(m_prompt->shown.size(), 1);
        QVERIFY(m_prompt->queueEmpty());
        QCOMPARE(m_prompt->shown[0].text, QStringLiteral("Este produto ainda não foi salvo. Deseja sair sem salvar?"));
        QCOMPARE(m_prompt->shown[0].title, QStringLiteral("Sair"));
        QVERIFY(m_prompt->shown[0].opensOnNo);
    }
    const bool stays = answer == QLatin1String("nao");
    QCOMPARE(screen.isVisible(), stays);
    if (stays) {
        QCOMPARE(screen.descriptionBox()->text(), typed);
        QVERIFY(screen.table().state() != Table::State::Browse);
        // What was kept is saved as usual.
        press(Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(screen.table().state(), Table::State::Browse);
    }
    const sql::Result r = sql::select(db(), QStringLiteral("SELECT Codigo, Descricao FROM tbProdutos ORDER BY Codigo"));
    // Only edit rows answer Não, so a kept edit renames product 1 to "ALTERADO". A new product
    // left with Sim adds no row.
    QCOMPARE(r.rows, QList<QVariantList>({ { 1.0, stays ? typed : QStringLiteral("PRIMEIRO") } }));
}

// Two connections to the same database, each with its own stock entry screen, start from product
// 55 with 4 in stock. Entries of 10 and 2,5 from both screens must land without messages, and the
// figures on each side must include the other's entry.
void TestProducts::stockEntriesOfTwoComputersBothLand()
{
    addProduct(db(), 55, QStringLiteral("CABO USB"), 9);
    addEntry(db(), 55, 4);
    auto otherDb = m_tdb->openAnother();
    TFormReposicao here(db());
    TFormReposicao there(*otherDb);
    here.show();
    there.show();
    // Both computers show the product with the same stock, and each receives goods.
    for (TFormReposicao* screen : { &here, &there }) {
        typeInto(screen->codeBox(), QStringLiteral("55"));
        QTest::keyClick(screen->codeBox(), Qt::Key_Return);
        QCOMPARE(screen->stockLabel()->text(), QStringLiteral("4"));
    }
    typeInto(here.quantityBox(), QStringLiteral("10"));
    typeInto(there.quantityBox(), QStringLiteral("2,5"));
    here.saveButton()->click();
    there.saveButton()->click();
    QVERIFY(m_prompt->messages().isEmpty());
    QCOMPARE(count(db(), "tbReposicao"), 3);
    // Each screen shows the stock with the other's entry; the running figure is the sum's.
    QCOMPARE(there.stockLabel()->text(), QStringLiteral("16,5"));
    for (Database* connection : { &db(), otherDb.get() }) {
        // stock::of and stock::summed must agree on both connections.
        QCOMPARE(stock::of(*connection, 55)->stock(), 16.5);
        QCOMPARE(stock::summed(*connection, 55)->stock(), 16.5);
    }

    // An entry that meets the other computer's lock for longer than the wait is not stored: the
    // message says so in Portuguese, and what was typed stays to be saved again.
    db().setLockWait(200);
    // The other connection holds a write lock: BEGIN IMMEDIATE on SQLite, and an explicit table
    // lock on PostgreSQL. The save on db(), with its short lock wait, must then fail.
    QVERIFY(sql::exec(*otherDb, testengine::postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))
                .ok());
    if (testengine::postgres())
        QVERIFY(sql::exec(*otherDb, QStringLiteral("LOCK TABLE tbreposicao IN EXCLUSIVE MODE")).ok());
    typeInto(here.quantityBox(), QStringLiteral("7"));
    here.saveButton()->click();
    QCOMPARE(m_prompt->messages().size(), 1);
    QVERIFY2(m_prompt->lastMessage().startsWith(QStringLiteral("Não foi possível gravar o registro em ")),
        qPrintable(m_prompt->lastMessage()));
    QVERIFY2(m_prompt->lastMessage().contains(QStringLiteral("outro computador")), qPrintable(m_prompt->lastMessage()));
    QCOMPARE(here.quantityBox()->text(), QStringLiteral("7"));
    QVERIFY(sql::exec(*otherDb, QStringLiteral("ROLLBACK")).ok());
    // After ROLLBACK nothing of the refused save is stored. Saving the kept 7 again succeeds, and
    // the other connection sees 16,5 + 7 = 23,5.
    QCOMPARE(count(db(), "tbReposicao"), 3);
    QCOMPARE(stock::of(db(), 55)->stock(), 16.5);
    here.saveButton()->click();
    QCOMPARE(count(db(), "tbReposicao"), 4);
    QCOMPARE(stock::of(*otherDb, 55)->stock(), 23.5);
    QCOMPARE(stock::summed(*otherDb, 55)->stock(), 23.5);
}

QTEST_MAIN(TestProducts)
#include "tst_products.moc"
