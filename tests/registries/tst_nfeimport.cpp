/*
 * Tests reading NF-e invoice XML and turning it into stock entries, from the parser up to the
 * stock-entry screen and its review dialog. invoiceXml builds invoices in memory and readBytes
 * parses them. nfeimport::match plans which product each line maps to, and nfeimport::write stores
 * that plan. The screen tests drive the same path through the import button, with files supplied
 * by the scripted prompt and dialogs answered by an interceptor. init fixes the clock before
 * opening the database, so import times in messages are predictable, and cleanup removes any
 * interceptor and releases the three members in reverse order.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "registries/NfeImport.h"
#include "registries/NfeImportScreen.h"
#include "registries/NfeInvoice.h"
#include "registries/ProductPicker.h"
#include "registries/ProductStock.h"
#include "registries/StockEntryScreen.h"
#include "widgets/Screens.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Access keys with their check digits: the first two from the same issuer, one a digit off.
const QString firstKey = QStringLiteral("35261211222333000181550010000045211123456786");
const QString secondKey = QStringLiteral("35261211222333000181550010000045221123456783");
// A different issuer, used where a supplier's remembered codes must not carry over.
const QString thirdKey = QStringLiteral("35261299888777000166550010000001011000000010");
// Characters 6 to 19 of firstKey and secondKey, which invoiceXml writes as the issuer's CNPJ.
const QString issuer = QStringLiteral("11222333000181");
// An issuer whose CNPJ has letters: they are in the access key too, under the same check digit.
const QString letteredKey = QStringLiteral("35261212ABC34501DE35550010000045211123456787");

// One invoice item as invoiceXml writes it; the reader turns an ean of SEM GTIN into an empty
// gtin.
struct InvoiceLine {
    QString code;
    QString ean;
    QString description;
    QString unit;
    double quantity;
    double price;
};

// Items are numbered from 1. Code and description are escaped for XML, while ean and unit go in as
// given. Quantity is written with 4 decimals, price with 10 and the line total with 2, so quantity
// 2 at 24.5 gives 2.0000, 24.5000000000 and 49.00. The issuer CNPJ is cut from the key itself, so
// issuer and key agree.
QByteArray invoiceXml(const QString& key, int number, const QList<InvoiceLine>& items, bool wrapped = true)
{
    QString dets;
    int n = 0;
    for (const InvoiceLine& i : items) {
        dets += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>%3</cEAN><xProd>%4</xProd>"
                               "<NCM>85444200</NCM><CFOP>5102</CFOP><uCom>%5</uCom><qCom>%6</qCom>"
                               "<vUnCom>%7</vUnCom><vProd>%8</vProd><cEANTrib>%3</cEANTrib></prod>"
                               "<imposto><ICMS/></imposto></det>")
                    .arg(++n)
                    .arg(i.code.toHtmlEscaped(), i.ean, i.description.toHtmlEscaped(), i.unit)
                    .arg(QString::number(i.quantity, 'f', 4), QString::number(i.price, 'f', 10),
                        QString::number(i.quantity * i.price, 'f', 2));
    }
    const QString nfe = QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe%1\">"
        "<ide><cUF>35</cUF><natOp>VENDA</natOp><mod>55</mod><serie>1</serie><nNF>%2</nNF>"
        "<dhEmi>2026-12-10T14:32:00-03:00</dhEmi></ide>"
        "<emit><CNPJ>%3</CNPJ><xNome>Distribuidora Sul &amp; Cia Ltda</xNome><enderEmit><xLgr>RUA A</xLgr>"
        "</enderEmit></emit><dest><CNPJ>99888777000166</CNPJ><xNome>LOJA DO TESTE</xNome></dest>%4"
        "<total><ICMSTot><vNF>0</vNF></ICMSTot></total></infNFe><Signature/></NFe>")
                            .arg(key)
                            .arg(number)
                            .arg(key.mid(6, 14), dets);
    // Unwrapped, the NFe element is the document root; wrapped, it sits inside nfeProc together
    // with a protNFe that repeats the key.
    if (!wrapped)
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nfe).toUtf8();
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">")
        + nfe
        + QStringLiteral("<protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe><cStat>100</cStat></infProt>"
                         "</protNFe></nfeProc>")
              .arg(key))
        .toUtf8();
}

// QBuffer takes a non-const byte array, so the input is copied; the buffer lives only for the
// duration of the read.
nfe::ReadResult readBytes(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return nfe::read(buffer);
}

// Inserts a minimal product with price 1 and brand ACME, with stock monitored and sale allowed;
// imported entries later take their description and brand from this row.
void addProduct(Database& db, double code, const QString& description)
{
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, Marca, MonitorarEstq, PermiteVenda) "
                       "VALUES (?, ?, 1, 'ACME', 'S', 'S')"),
        { code, description })
                .ok());
}

// The table name is pasted into the statement, and callers pass it as a literal.
int count(Database& db, const char* table)
{
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).scalar().toInt();
}

// Stock as the stock module reports it, which some tests compare with the Estoque column of
// tbProdutos.
double stockOf(Database& db, double code) { return stock::of(db, code)->stock(); }

} // namespace

class TestNfeImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void init();
    void cleanup();

    void readsBothRoots_data();
    void readsBothRoots();
    void refusesHostileAndBrokenFiles_data();
    void refusesHostileAndBrokenFiles();
    void issuerWithLettersInItsCnpj();
    void oversizedTextIsRefusedWithItsFile();
    void importsThroughTheStockEntryScreen();
    void severalFilesAtOnce();
    void packageFactorAndCreatedProductAreRemembered();
    void failureHalfWayWritesNothing();
    void takenInMeanwhileByAnotherComputer();
    void largeInvoiceWritesEveryLine();
    void reviewShowsEveryColumn();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    Database& db() { return m_tdb->db(); }
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
};

void TestNfeImport::init()
{
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 12, 16), QTime(9, 5)));
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestNfeImport::cleanup()
{
    screens::setInterceptor({});
    m_prompt.reset();
    m_tdb.reset();
    m_clock.reset();
}

// qFatal ends the whole run, because a helper that returns a path has no way to report a QTest
// failure.
QString TestNfeImport::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_tdb->work().file(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestNfeImport::readsBothRoots_data()
{
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("nfeProc") << true;
    QTest::newRow("bare NFe") << false;
}

void TestNfeImport::readsBothRoots()
{
    QFETCH(bool, wrapped);
    const nfe::ReadResult r = readBytes(invoiceXml(firstKey, 4521,
        { { QStringLiteral("A-1"), QStringLiteral("7891000000017"), QStringLiteral("CABO USB 1M"), QStringLiteral("UN"),
              5, 10 },
            { QStringLiteral("B&2"), QStringLiteral("SEM GTIN"), QStringLiteral("PILHA AA CX C/12"),
                QStringLiteral("CX"), 2, 24.5 } },
        wrapped));
    QVERIFY2(r.ok(), qPrintable(r.error));
    const nfe::Invoice& inv = r.invoice;
    QCOMPARE(inv.accessKey, firstKey);
    QCOMPARE(inv.number, 4521);
    QCOMPARE(inv.series, 1);
    // Date and time are taken as written in dhEmi, leaving its UTC offset aside.
    QCOMPARE(inv.issueDate, QDate(2026, 12, 10));
    QCOMPARE(inv.issueTime, QTime(14, 32));
    QCOMPARE(inv.issuerTaxId, issuer);
    // The &amp; in the XML comes back as a plain ampersand.
    QCOMPARE(inv.issuerName, QStringLiteral("Distribuidora Sul & Cia Ltda"));
    QCOMPARE(inv.items.size(), 2);
    QCOMPARE(inv.items[0].gtin, QStringLiteral("7891000000017"));
    QCOMPARE(inv.items[1].number, 2);
    // B&2 was escaped when written and is unescaped when read.
    QCOMPARE(inv.items[1].supplierCode, QStringLiteral("B&2"));
    QCOMPARE(inv.items[1].gtin, QString()); // "SEM GTIN"
    QCOMPARE(inv.items[1].unit, QStringLiteral("CX"));
    QCOMPARE(inv.items[1].quantity, 2.0);
    QCOMPARE(inv.items[1].unitPrice, 24.5);
    // The total is vProd, written as 2 × 24.5 = 49.00.
    QCOMPARE(inv.items[1].total, 49.0);
}

void TestNfeImport::refusesHostileAndBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // A valid one-item invoice that the rows below alter; with quantity 1, its qCom reads 1.0000.
    const QByteArray good = invoiceXml(firstKey, 1,
        { { QStringLiteral("A"), QStringLiteral("SEM GTIN"), QStringLiteral("ITEM"), QStringLiteral("UN"), 1, 1 } });
    // The entity would bring in a file beside the test's data; it must never be read.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY segredo SYSTEM \"file://"
        + QFile::encodeName(QDir::currentPath()) + "/segredo.txt\">]>"
        + good.mid(good.indexOf("<nfeProc")).replace("<xProd>ITEM</xProd>", "<xProd>&segredo;</xProd>");
    // Ten entity levels, each referring ten times to the level below, so lol9 would expand to 10^9
    // copies of lol.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \""
            + ("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]><NFe><infNFe Id=\"NFe" + firstKey.toLatin1()
        + "\"><det nItem=\"1\"><prod><xProd>&lol9;</xProd></prod></det></infNFe></NFe>";
    // Both entity rows expect an error that names the DTD.
    QTest::newRow("external entity") << external << "DTD";
    QTest::newRow("billion laughs") << laughs << "DTD";
    // Keeping half the bytes leaves elements unclosed.
    QTest::newRow("truncated") << good.left(good.size() / 2) << "incompleto";
    QTest::newRow("wrong root") << QByteArray("<?xml version=\"1.0\"?><html><body>NFe</body></html>")
                                << "não é uma NF-e";
    QTest::newRow("not xml") << QByteArray("PK\x03\x04\x14\x00 planilha", 15) << "não é uma NF-e";
    QTest::newRow("empty") << QByteArray() << "NF-e";
    QTest::newRow("no items") << invoiceXml(firstKey, 1, {}) << "não tem itens";
    // firstKey ends in 6; writing 7 in its place, everywhere the key appears, breaks only its
    // check digit.
    QTest::newRow("check digit off") << QByteArray(good).replace(
        firstKey.toLatin1(), firstKey.left(43).toLatin1() + "7")
                                     << "chave de acesso";
    // The lettered CNPJ carried by letteredKey, with its last digit changed from 5 to 6.
    QTest::newRow("issuer cnpj with letters, check digit off")
        << QByteArray(good).replace("<CNPJ>11222333000181</CNPJ>", "<CNPJ>12ABC34501DE36</CNPJ>") << "CNPJ";
    // The same lettered CNPJ written in small letters is refused, so letters count only in upper
    // case.
    QTest::newRow("issuer cnpj with small letters")
        << QByteArray(good).replace("<CNPJ>11222333000181</CNPJ>", "<CNPJ>12abc34501de35</CNPJ>") << "CNPJ";
    // Position 30 lies past the issuer's characters 6 to 19, the only span where a letter is
    // expected.
    QTest::newRow("access key with a letter outside the issuer") << QByteArray(good).replace(
        firstKey.toLatin1(), letteredKey.left(30).toLatin1() + "A" + letteredKey.mid(31).toLatin1())
                                                                 << "chave de acesso";
    // Texts longer than the layout's field: the file is refused however little is over.
    QTest::newRow("description one over its field")
        << QByteArray(good).replace("<xProd>ITEM</xProd>", "<xProd>" + QByteArray(121, 'A') + "</xProd>")
        << "xProd com 121 caracteres (o limite é 120)";
    // The decoded name Distribuidora Sul & Cia Ltda has 28 characters, with &amp; counting as one,
    // so 33 extra letters make 61.
    QTest::newRow("issuer name one over its field")
        << QByteArray(good).replace("<xNome>Distribuidora", "<xNome>" + QByteArray(61 - 28, 'B') + "Distribuidora")
        << "xNome com 61 caracteres (o limite é 60)";
    QTest::newRow("supplier code one over its field") << QByteArray(good).replace("<cProd>A</cProd>",
        "<cProd>" + QByteArray(61, '9') + "</cProd>") << "cProd com 61 caracteres (o limite é 60)";
    QTest::newRow("quantity of many digits")
        << QByteArray(good).replace("<qCom>1.0000</qCom>", "<qCom>" + QByteArray(40, '1') + "</qCom>")
        << "qCom com 40 caracteres (o limite é 16)";
    // A comma as decimal separator is not accepted.
    QTest::newRow("quantity not a number")
        << QByteArray(good).replace("<qCom>1.0000</qCom>", "<qCom>1,5</qCom>") << "não é número";
}

void TestNfeImport::refusesHostileAndBrokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // The file named by the external entity is given a known marker, so any expansion of it would
    // show up in an item description.
    QFile secret(QDir::current().filePath(QStringLiteral("segredo.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("SENHA-DO-BANCO");
    secret.close();
    const nfe::ReadResult r = readBytes(bytes);
    // The file is removed straight after the read, before any check that could end the test early.
    QFile::remove(secret.fileName());
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
    // Even a refused read must not have pulled the marker into an item.
    for (const nfe::Item& item : r.invoice.items)
        QVERIFY(!item.description.contains(QLatin1String("SENHA")));
}

void TestNfeImport::issuerWithLettersInItsCnpj()
{
    // Registered on the suppliers screen before its first invoice, punctuated as the screen writes it.
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbfornecedor (Codigo, Nome, CNPJ_CPF, Situacao) VALUES (1, 'SUL LETRAS', ?, 'Ativo')"),
        { QStringLiteral("12.ABC.345/01DE-35") })
                .ok());
    // letteredKey carries the CNPJ 12ABC34501DE35, which invoiceXml also writes as the issuer.
    const nfe::ReadResult r = readBytes(invoiceXml(letteredKey, 4521,
        { { QStringLiteral("A-1"), QStringLiteral("SEM GTIN"), QStringLiteral("CABO"), QStringLiteral("UN"), 1,
            10 } }));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.invoice.accessKey, letteredKey);
    QCOMPARE(r.invoice.issuerTaxId, QStringLiteral("12ABC34501DE35"));

    // The invoice is the registered supplier's: no second supplier is proposed.
    const auto plan = nfeimport::match(db(), r.invoice);
    QVERIFY(plan);
    QVERIFY(plan->supplierKnown);
    QCOMPARE(plan->supplierName, QStringLiteral("SUL LETRAS"));
}

void TestNfeImport::oversizedTextIsRefusedWithItsFile()
{
    // Ten megabytes of description (with markup a label would have rendered) in the first item.
    QByteArray bytes = invoiceXml(firstKey, 7,
        { { QStringLiteral("A"), QStringLiteral("SEM GTIN"), QStringLiteral("ITEM"), QStringLiteral("UN"), 1, 1 } });
    bytes.replace(
        "<xProd>ITEM</xProd>", "<xProd>&lt;h1&gt;" + QByteArray(10 * 1024 * 1024, 'X') + "&lt;/h1&gt;</xProd>");
    const QString path = writeFile(QStringLiteral("enorme.xml"), bytes);
    bool reviewed = false;
    // Any dialog opening would set reviewed; the oversized file must be refused before the review
    // dialog appears.
    screens::ScopedInterceptor intercept([&](QDialog*) {
        reviewed = true;
        return int(QDialog::Rejected);
    });
    TFormReposicao screen(db());
    m_prompt->file(path);
    screen.importButton()->click();
    QVERIFY(!reviewed);
    // 10 MiB of X is 10485760 characters; the decoded <h1> and </h1> add 4 and 5 more, giving
    // 10485769.
    QCOMPARE(m_prompt->lastMessage(),
        QStringLiteral("enorme.xml\nO item 1 da NF-e tem o campo xProd com 10485769 caracteres (o limite é 120).\n"
                       "Nada foi gravado."));
    // Neither the stock entries nor the record of the imported invoice are written.
    QCOMPARE(count(db(), "tbReposicao"), 0);
    QCOMPARE(count(db(), "tbNFeImportada"), 0);
}

void TestNfeImport::importsThroughTheStockEntryScreen()
{
    addProduct(db(), 7891000000017, QStringLiteral("CABO USB"));
    addProduct(db(), 7891000000024, QStringLiteral("FONTE 12V"));
    addProduct(db(), 7891000000031, QStringLiteral("PILHA AA"));
    const QString earlier = writeFile(QStringLiteral("anterior.xml"),
        invoiceXml(secondKey, 4522,
            { { QStringLiteral("F-12"), QStringLiteral("SEM GTIN"), QStringLiteral("FONTE 12 VOLTS"),
                QStringLiteral("UN"), 1, 30 } }));
    const QString invoice = writeFile(QStringLiteral("nota.xml"),
        invoiceXml(firstKey, 4521,
            { { QStringLiteral("C-1"), QStringLiteral("7891000000017"), QStringLiteral("CABO USB 1M"),
                  QStringLiteral("UN"), 5, 10 },
                { QStringLiteral("F-12"), QStringLiteral("SEM GTIN"), QStringLiteral("FONTE 12 VOLTS"),
                    QStringLiteral("UN"), 3, 30 },
                { QStringLiteral("PL-AA"), QStringLiteral("SEM GTIN"), QStringLiteral("PILHA AA CX C/12"),
                    QStringLiteral("CX"), 2, 24 } }));
    QFile whole(invoice);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    // The invoice without its last 200 bytes, so the XML is cut short.
    const QString damaged = writeFile(QStringLiteral("danificada.xml"), whole.read(whole.size() - 200));

    TFormReposicao screen(db());
    // Whoever uses the screens: picks the product typed in pick, sets the package of the line in
    // factorRow, and confirms.
    QString pick;
    // A factorRow of -1 leaves the factor untouched; pickRow and factorRow are set before each
    // import.
    int pickRow = -1, factorRow = -1;
    QList<QList<QString>> origins;
    QStringList refusals;
    // Answers every dialog the screen opens. The product picker types pick and selects with F3.
    // The review dialog records each line's origin text, tries to confirm while a line is still
    // open, opens the picker on pickRow with F3 (answered by this same interceptor), sets a factor
    // of 12 on factorRow when asked to, and confirms again.
    screens::ScopedInterceptor intercept([&](QDialog* dialog) -> int {
        if (auto* picker = qobject_cast<TFConsulta*>(dialog)) {
            QTest::keyClicks(picker->descriptionBox(), pick);
            return picker->select(Qt::Key_F3) ? QDialog::Accepted : QDialog::Rejected;
        }
        auto* review = qobject_cast<TFormImportarNFe*>(dialog);
        if (!review)
            return QDialog::Rejected;
        QList<QString> shown;
        for (int row = 0; row < review->grid()->rowCount(); ++row)
            shown << review->grid()->item(row, TFormImportarNFe::OriginColumn)->text();
        origins << shown;
        // Confirming with a line still open is refused, and nothing is written.
        review->confirmButton()->click();
        refusals << m_prompt->lastMessage();
        review->grid()->setCurrentCell(pickRow, 0);
        QTest::keyClick(review->grid(), Qt::Key_F3);
        if (factorRow >= 0)
            review->grid()->item(factorRow, TFormImportarNFe::FactorColumn)->setText(QStringLiteral("12"));
        review->confirmButton()->click();
        return review->result();
    });

    // A damaged file says so and writes nothing.
    m_prompt->file(damaged);
    screen.importButton()->click();
    QVERIFY2(m_prompt->lastMessage().contains(QStringLiteral("Nada foi gravado")), qPrintable(m_prompt->lastMessage()));
    // A damaged file never reaches the review.
    QVERIFY(origins.isEmpty());

    // An earlier invoice of the supplier: its one item chosen by the user.
    pick = QStringLiteral("FONTE");
    pickRow = 0;
    m_prompt->file(earlier);
    screen.importButton()->click();
    QCOMPARE(origins.size(), 1);
    QCOMPARE(refusals, QStringList({ QStringLiteral("Escolha ou cadastre o produto do item 1 (FONTE 12 VOLTS).") }));
    // Choosing FONTE 12V for supplier code F-12 is remembered for this issuer's next invoice.
    QCOMPARE(count(db(), "tbReposicao"), 1);

    // The invoice: the cable by its barcode, the power supply by the code remembered, the batteries
    // chosen, twelve to a box.
    pick = QStringLiteral("PILHA");
    pickRow = 2;
    factorRow = 2;
    m_prompt->file(invoice);
    screen.importButton()->click();
    QCOMPARE(origins.size(), 2);
    QCOMPARE(origins[1],
        QList<QString>({ QStringLiteral("Código de barras"), QStringLiteral("Código do fornecedor"),
            QStringLiteral("A escolher (F3) ou cadastrar (F4)") }));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("NF-e nº 4521 importada: 3 entradas de estoque gravadas."));

    const sql::Result entries = sql::select(db(),
        QStringLiteral("SELECT Codigo, Descricao, Marca, Qtd, PrecoCompra, NFiscal, Fornecedor, Data, Hora, Finalizada "
                       "FROM tbReposicao WHERE NFiscal = 4521 ORDER BY Chave"));
    const QString supplier = QStringLiteral("DISTRIBUIDORA SUL & CIA LTDA");
    // Description and brand come from the product registry, not from the invoice. Date and time
    // are the invoice's issue time, not the clock's. The batteries' two boxes of twelve become 24
    // units at 24 / 12 = 2.0 each.
    QCOMPARE(entries.rows,
        QList<QVariantList>({
            { 7891000000017.0, "CABO USB", "ACME", 5.0, 10.0, 4521.0, supplier, "2026-12-10", "14:32:00", "S" },
            { 7891000000024.0, "FONTE 12V", "ACME", 3.0, 30.0, 4521.0, supplier, "2026-12-10", "14:32:00", "S" },
            { 7891000000031.0, "PILHA AA", "ACME", 24.0, 2.0, 4521.0, supplier, "2026-12-10", "14:32:00", "S" },
        }));
    QCOMPARE(stockOf(db(), 7891000000017), 5.0);
    // 1 unit from the earlier invoice plus 3 from this one.
    QCOMPARE(stockOf(db(), 7891000000024), 4.0);
    QCOMPARE(stockOf(db(), 7891000000031), 24.0);
    // The product's own Estoque column agrees with the stock module.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Estoque FROM tbProdutos WHERE Codigo = 7891000000031"))
                 .scalar()
                 .toDouble(),
        24.0);
    // The supplier was registered once, with its CNPJ written as the suppliers screen writes it.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Codigo, Nome, CNPJ_CPF, Situacao FROM tbfornecedor")).rows,
        QList<QVariantList>({ { 1.0, supplier, "11.222.333/0001-81", "Ativo" } }));
    QVERIFY(screen.supplierBox()->findText(supplier) >= 0);

    // The same file again is refused, naming the import before.
    m_prompt->file(invoice);
    screen.importButton()->click();
    QCOMPARE(origins.size(), 2);
    // The time of the earlier import in the message comes from the clock fixed in init.
    QCOMPARE(m_prompt->lastMessage(),
        QStringLiteral("nota.xml\nEsta NF-e (nº 4521, série 1, de %1) já foi importada em 16/12/2026 às 09:05. "
                       "Nada foi gravado.")
            .arg(supplier));
    // The 1 + 3 entries remain; the refused file added none and opened no review, so origins stays
    // at 2.
    QCOMPARE(count(db(), "tbReposicao"), 4);
    QCOMPARE(count(db(), "tbfornecedor"), 1);
}

void TestNfeImport::severalFilesAtOnce()
{
    addProduct(db(), 7891000000017, QStringLiteral("CABO USB"));
    const QByteArray bytes = invoiceXml(firstKey, 90,
        { { QStringLiteral("C-1"), QStringLiteral("7891000000017"), QStringLiteral("CABO"), QStringLiteral("UN"), 5,
            10 } });
    // Two copies of the same invoice and a file that is not an NF-e, all chosen in a single
    // prompt.
    const QStringList chosen = { writeFile(QStringLiteral("a.xml"), bytes),
        writeFile(QStringLiteral("copia.xml"), bytes), writeFile(QStringLiteral("planilha.xml"), "<Workbook/>") };
    QStringList reviews;
    screens::ScopedInterceptor intercept([&](QDialog* dialog) -> int {
        auto* review = qobject_cast<TFormImportarNFe*>(dialog);
        if (!review)
            return QDialog::Rejected;
        reviews << review->windowTitle();
        review->confirmButton()->click();
        return review->result();
    });
    TFormReposicao screen(db());
    m_prompt->files(chosen);
    screen.importButton()->click();
    // Only the first copy reaches review; the second is refused as already imported by the import
    // just made in the same batch.
    QCOMPARE(reviews, QStringList({ QStringLiteral("Importar NF-e (XML) - a.xml") }));
    // One message per file, in the order chosen; the first has an extra line because the supplier
    // was registered with this invoice.
    QCOMPARE(m_prompt->messages().size(), 3);
    QCOMPARE(m_prompt->messages()[0],
        QStringLiteral("NF-e nº 90 importada: 1 entradas de estoque gravadas.\n"
                       "Fornecedor DISTRIBUIDORA SUL & CIA LTDA cadastrado."));
    QVERIFY2(m_prompt->messages()[1].startsWith(QStringLiteral("copia.xml\nEsta NF-e (nº 90")),
        qPrintable(m_prompt->messages()[1]));
    QCOMPARE(m_prompt->messages()[2], QStringLiteral("planilha.xml\nO arquivo não é uma NF-e.\nNada foi gravado."));
    QCOMPARE(count(db(), "tbReposicao"), 1);
}

void TestNfeImport::packageFactorAndCreatedProductAreRemembered()
{
    const auto first = readBytes(invoiceXml(firstKey, 10,
        { { QStringLiteral("CX-9"), QStringLiteral("SEM GTIN"), QStringLiteral("Parafuso 3mm cx c/12"),
            QStringLiteral("CX"), 2, 24 } }));
    QVERIFY(first.ok());
    auto plan = nfeimport::match(db(), first.invoice);
    QVERIFY(plan);
    nfeimport::Line& line = plan->lines[0];
    QCOMPARE(line.match, nfeimport::Match::None);
    // Two boxes of twelve, at 24 a box.
    line.factor = 12;
    // 50 is the margin used to price the proposed product.
    line.created = nfeimport::proposeProduct(db(), line, 50);
    line.match = nfeimport::Match::New;
    // An in-store EAN-13 (prefix 2) is proposed for an item without a barcode.
    QCOMPARE(line.created.code, 2000000000008.0);
    QCOMPARE(line.created.description, QStringLiteral("PARAFUSO 3MM CX C/12"));
    const nfeimport::Outcome out = nfeimport::write(db(), *plan, QDateTime(QDate(2026, 12, 16), QTime(9, 5)));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.productsCreated, 1);
    // Cost is 24 / 12 = 2 per unit, and a margin of 50 gives the price 3.
    QCOMPARE(sql::select(db(),
                 QStringLiteral("SELECT Descricao, PrecoCusto, Margem, Valor, MonitorarEstq, PermiteVenda "
                                "FROM tbProdutos WHERE Codigo = 2000000000008"))
                 .rows,
        QList<QVariantList>({ { "PARAFUSO 3MM CX C/12", 2.0, 50.0, 3.0, "S", "S" } }));
    // 2 boxes × 12.
    QCOMPARE(stockOf(db(), 2000000000008), 24.0);

    // The next invoice of the supplier: the same code is the same product, twelve to a box.
    const auto next = readBytes(invoiceXml(secondKey, 11,
        { { QStringLiteral("CX-9"), QStringLiteral("SEM GTIN"), QStringLiteral("PARAFUSO 3MM"), QStringLiteral("CX"), 1,
            30 } }));
    // secondKey has firstKey's issuer, so supplier code CX-9 is recognised.
    const auto again = nfeimport::match(db(), next.invoice);
    QVERIFY(again);
    QCOMPARE(again->lines[0].match, nfeimport::Match::SupplierCode);
    QCOMPARE(again->lines[0].product, 2000000000008.0);
    QCOMPARE(again->lines[0].factor, 12.0);
    // One box times the remembered factor 12 gives 12 units, each costing 30 / 12 = 2.5.
    QCOMPARE(again->lines[0].quantity(), 12.0);
    QCOMPARE(again->lines[0].unitCost(), 2.5);
    // The code is another issuer's own: it means nothing for it.
    const auto other = readBytes(invoiceXml(thirdKey, 12,
        { { QStringLiteral("CX-9"), QStringLiteral("SEM GTIN"), QStringLiteral("OUTRA COISA"), QStringLiteral("UN"), 1,
            1 } }));
    QCOMPARE(nfeimport::match(db(), other.invoice)->lines[0].match, nfeimport::Match::None);
}

void TestNfeImport::failureHalfWayWritesNothing()
{
    addProduct(db(), 7891000000017, QStringLiteral("CABO USB"));
    addProduct(db(), 7891000000024, QStringLiteral("FONTE 12V"));
    const auto read = readBytes(invoiceXml(firstKey, 77,
        { { QStringLiteral("N-1"), QStringLiteral("SEM GTIN"), QStringLiteral("PRODUTO NOVO"), QStringLiteral("UN"), 1,
              5 },
            { QStringLiteral("C-1"), QStringLiteral("7891000000017"), QStringLiteral("CABO"), QStringLiteral("UN"), 5,
                10 },
            { QStringLiteral("F-1"), QStringLiteral("7891000000024"), QStringLiteral("FONTE"), QStringLiteral("UN"), 3,
                30 } }));
    QVERIFY(read.ok());
    auto plan = nfeimport::match(db(), read.invoice);
    QVERIFY(plan);
    plan->lines[0].created = nfeimport::proposeProduct(db(), plan->lines[0], 0);
    plan->lines[0].match = nfeimport::Match::New;
    QCOMPARE(plan->lines[2].match, nfeimport::Match::Barcode);
    // Another computer deletes the last product between the review and the confirmation.
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbProdutos WHERE Codigo = 7891000000024")).ok());
    const nfeimport::Outcome out = nfeimport::write(db(), *plan, QDateTime(QDate(2026, 12, 16), QTime(9, 5)));
    QVERIFY(!out.ok);
    QVERIFY2(out.error.contains(QStringLiteral("7891000000024")), qPrintable(out.error));
    for (const char* table : { "tbReposicao", "tbfornecedor", "tbNFeImportada", "tbFornecedorProduto" })
        QCOMPARE(count(db(), table), 0);
    QCOMPARE(count(db(), "tbProdutos"), 1);
    // Nothing of it stays behind: the same invoice can be taken in once the product is back.
    addProduct(db(), 7891000000024, QStringLiteral("FONTE 12V"));
    // The same plan, new product included, writes all three lines once the deleted product is
    // back.
    QVERIFY(nfeimport::write(db(), *plan, QDateTime(QDate(2026, 12, 16), QTime(9, 6))).ok);
    QCOMPARE(count(db(), "tbReposicao"), 3);
}

void TestNfeImport::takenInMeanwhileByAnotherComputer()
{
    addProduct(db(), 7891000000017, QStringLiteral("CABO USB"));
    const auto read = readBytes(invoiceXml(firstKey, 78,
        { { QStringLiteral("C-1"), QStringLiteral("7891000000017"), QStringLiteral("CABO"), QStringLiteral("UN"), 5,
            10 } }));
    const auto plan = nfeimport::match(db(), read.invoice);
    QVERIFY(plan);
    // Both computers reviewed the invoice; the other one confirms first.
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    QVERIFY(nfeimport::write(*other, *plan, QDateTime(QDate(2026, 12, 16), QTime(9, 1))).ok);
    const nfeimport::Outcome out = nfeimport::write(db(), *plan, QDateTime(QDate(2026, 12, 16), QTime(9, 2)));
    QVERIFY(!out.ok);
    // The refusal names the other connection's import time, so the duplicate check is made when
    // writing, not when matching.
    QVERIFY2(out.error.contains(QStringLiteral("já foi importada em 16/12/2026 às 09:01")), qPrintable(out.error));
    QCOMPARE(count(db(), "tbReposicao"), 1);
    // Only the other connection's single entry and its supplier exist.
    QCOMPARE(count(db(), "tbfornecedor"), 1);
}

// An invoice larger than the statements that write it: every line enters, each product's stock
// (also of a product on lines far apart) and its stored figure add up, and a supplier code on
// several lines is remembered as its last line says.
void TestNfeImport::largeInvoiceWritesEveryLine()
{
    constexpr int productCount = 150;
    constexpr int lineCount = 450;
    // Codes 10 apart, also used as each line's EAN.
    auto codeOf = [](int p) { return 7891000000000.0 + p * 10; };
    for (int p = 0; p < productCount; ++p)
        addProduct(db(), codeOf(p), QStringLiteral("PRODUTO %1").arg(p));
    QList<InvoiceLine> lines;
    QHash<int, double> expected;
    for (int i = 0; i < lineCount; ++i) {
        // 7 and 150 share no factor, so 7i mod 150 reaches every product once in each run of 150
        // lines; over 450 lines each product gets three lines, 150 apart.
        const int p = (i * 7) % productCount;
        lines << InvoiceLine { QStringLiteral("R-%1").arg(i % 5), QString::number(qint64(codeOf(p))),
            QStringLiteral("ITEM %1").arg(i), QStringLiteral("UN"), double(i % 4 + 1), 2.5 };
        // Quantities cycle from 1 to 4 and are summed per product.
        expected[p] += i % 4 + 1;
    }
    const auto read = readBytes(invoiceXml(firstKey, 90, lines));
    QVERIFY(read.ok());
    const auto plan = nfeimport::match(db(), read.invoice);
    QVERIFY(plan);
    const nfeimport::Outcome out = nfeimport::write(db(), *plan, QDateTime(QDate(2026, 12, 16), QTime(9, 5)));
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.entries, lineCount);
    QCOMPARE(count(db(), "tbReposicao"), lineCount);
    for (int p = 0; p < productCount; ++p) {
        QCOMPARE(stockOf(db(), codeOf(p)), expected.value(p));
        QCOMPARE(sql::select(db(), QStringLiteral("SELECT Estoque FROM tbProdutos WHERE Codigo = ?"), { codeOf(p) })
                     .scalar()
                     .toDouble(),
            expected.value(p));
    }
    const sql::Result remembered = sql::select(
        db(), QStringLiteral("SELECT CodFornecedor, Codigo FROM tbFornecedorProduto ORDER BY CodFornecedor"));
    QList<QVariantList> lastOfEachCode;
    for (int k = 0; k < 5; ++k) {
        const int last = lineCount - 5 + k; // the last line whose code is R-k
        lastOfEachCode << QVariantList { QStringLiteral("R-%1").arg(k), codeOf((last * 7) % productCount) };
    }
    QCOMPARE(remembered.rows, lastOfEachCode);
}

// At the size it opens with, the review shows every column with its whole title, the line's
// origin (what is left to do) included, without scrolling sideways.
void TestNfeImport::reviewShowsEveryColumn()
{
    addProduct(db(), 7891234567895, QStringLiteral("CABO USB"));
    const auto read = readBytes(invoiceXml(firstKey, 10,
        { { QStringLiteral("CX-9"), QStringLiteral("SEM GTIN"), QStringLiteral("Parafuso 3mm cx c/12"),
              QStringLiteral("CX"), 2, 24 },
            { QStringLiteral("CB-1"), QStringLiteral("7891234567895"), QStringLiteral("Cabo USB"), QStringLiteral("UN"),
                1, 5 } }));
    QVERIFY(read.ok());
    const auto plan = nfeimport::match(db(), read.invoice);
    QVERIFY(plan);
    TFormImportarNFe review(db(), *plan);
    review.show();
    // Column widths are only final once the window has been shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    QTableWidget* grid = review.grid();
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < TFormImportarNFe::ColumnCount; ++c) {
        const QString title = grid->horizontalHeaderItem(c)->text();
        // A section narrower than its size hint would cut its title short.
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
            qPrintable(
                QStringLiteral("%1: %2 < %3").arg(title).arg(header->sectionSize(c)).arg(header->sectionSizeHint(c))));
    }
    // A product's thirteen-digit code shows whole.
    const QString code = grid->item(1, TFormImportarNFe::ProductColumn)->text();
    QCOMPARE(code, QStringLiteral("7891234567895"));
    QVERIFY(header->sectionSize(TFormImportarNFe::ProductColumn) >= grid->fontMetrics().horizontalAdvance(code) + 8);
    // A header no wider than the viewport means no sideways scrolling is needed.
    QVERIFY2(header->length() <= grid->viewport()->width(),
        qPrintable(QStringLiteral("%1 > %2").arg(header->length()).arg(grid->viewport()->width())));
}

QTEST_MAIN(TestNfeImport)
#include "tst_nfeimport.moc"
