/*
 * Exercises the printer-port screen and the coupon-printer functions against a fresh test
 * database, a prompt that records every message, and a clock pinned to one instant. Each test
 * builds TFormPortaImpressora, types a port through real key events, clicks the print, model or
 * code-page buttons and Salvar, then checks three things: what couponprinter::read returns, what
 * the prompt recorded, and which bytes reached a file in a temporary folder. Dialogs the code
 * opens are caught by a screens interceptor that rejects them. The order of init and cleanup keeps
 * each test independent of the rows and interceptor left by the one before.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"
#include "devices/CouponPrinter.h"
#include "devices/PrinterPortScreen.h"
#include "platform/Folders.h"
#include "widgets/Screens.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The instant every test pins the clock to, so coupons built here with coupon::test or
// coupon::sale carry the same time as those the screen prints.
const QDateTime at(QDate(2026, 3, 14), QTime(9, 30, 5));

// Gives the whole file, or an empty array when it cannot be opened, so a port that was never
// written compares as empty instead of stopping the test here.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clears the port box with select-all and one Backspace, then types the port key by key, so the
// change reaches the screen through the same key events a user produces.
void type(TFormPortaImpressora& form, const QString& port)
{
    form.portaBox()->setFocus(Qt::OtherFocusReason);
    form.portaBox()->selectAll();
    QTest::keyClick(form.portaBox(), Qt::Key_Backspace);
    QTest::keyClicks(form.portaBox(), port);
}

} // namespace

class TestPrinterPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void init();
    void cleanup();

    void firstSaveCreatesTheRecord();
    void portsInsideTheProgramsFoldersAreRefused();
    void testCouponGoesToTheSavedPort_data();
    void testCouponGoesToTheSavedPort();
    void testAsksToSaveFirst();
    void portThatCannotBeWrittenShowsItsError();
    void couponWithoutPortOpensTheScreen();
    void codePageChosenOnTheScreenReachesThePrinter_data();
    void codePageChosenOnTheScreenReachesThePrinter();

private:
    Database& db() { return m_tdb->db(); }
    // Created fresh in init and released in cleanup, so each test sees only the rows it writes.
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
    // One folder for the whole test object, so files written by one test are still present in the
    // later ones.
    QTemporaryDir m_printer;
};

// After the database is opened, every saved port is deleted, so each test starts with no record
// whatever the test database held.
void TestPrinterPort::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_clock = std::make_unique<ScopedClock>(at);
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
}

void TestPrinterPort::cleanup()
{
    // Resets the dialog interceptor so no test's handler outlives it, then releases clock, prompt
    // and database in the reverse of the order init built them.
    screens::setInterceptor({});
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

void TestPrinterPort::firstSaveCreatesTheRecord()
{
    {
        TFormPortaImpressora form(db());
        form.show();
        // On an empty table the screen either starts with Salvar disabled or is already inserting
        // a new record.
        QVERIFY(!form.saveButton()->isEnabled() || form.table().state() == Table::State::Insert);
        type(form, m_printer.filePath(QStringLiteral("lp0")));
        // The checks below show that print button 0 sets imprimir to true and model button 2 is
        // read back as the model compared there.
        form.imprimirGroup()->button(0)->click();
        form.modelGroup()->button(2)->click();
        QVERIFY(form.saveButton()->isEnabled());
        form.saveButton()->click();
        // A successful save disables Salvar again until the next edit.
        QVERIFY(!form.saveButton()->isEnabled());
    }
    // Read after the form is destroyed, so the values come from the stored row and not from the
    // screen.
    const couponprinter::Settings s = couponprinter::read(db());
    QCOMPARE(s.porta, m_printer.filePath(QStringLiteral("lp0")));
    QVERIFY(s.imprimir);
    QCOMPARE(s.model, coupon::Model::Epson);
    // Exactly one row: the first save inserted the record once.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT COUNT(*) FROM tbPortaImpressora")).scalar().toInt(), 1);

    // Reopened, the screen edits that record and Salvar waits for a change.
    TFormPortaImpressora again(db());
    again.show();
    QCOMPARE(again.portaBox()->text(), s.porta);
    QVERIFY(!again.saveButton()->isEnabled());
    // The second save updates that same row, and the port is stored as typed.
    type(again, QStringLiteral("COM2"));
    QVERIFY(again.saveButton()->isEnabled());
    again.saveButton()->click();
    QCOMPARE(couponprinter::read(db()).porta, QStringLiteral("COM2"));
}

void TestPrinterPort::portsInsideTheProgramsFoldersAreRefused()
{
    // A table file in the data alias folder and the program's ini file both lie in guarded
    // folders. Saving either must show the "A porta" message, leave Salvar enabled and store no
    // port.
    const QString table
        = settings::aliasPath(QString::fromLatin1(settings::dataAlias)) + QStringLiteral("/tbVendas.db");
    for (const QString& port : { table, folders::iniFile() }) {
        TFormPortaImpressora form(db());
        form.show();
        type(form, port);
        form.saveButton()->click();
        QVERIFY(m_prompt->messages().last().startsWith(QStringLiteral("A porta \"")));
        QVERIFY(form.saveButton()->isEnabled());
        QCOMPARE(couponprinter::read(db()).porta, QString());
    }
    // A port set before this rule is refused when printing, too: the table stays as it was.
    QVERIFY(sql::exec(
        db(), QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Daruma) VALUES (?, 'N')"), { folders::iniFile() })
                .ok());
    // The ini file's bytes are taken first, so the failed print below can be shown to have left it
    // unchanged.
    const QByteArray before = contents(folders::iniFile());
    QVERIFY(!couponprinter::print(db(), nullptr, [](const coupon::Printer&) { return QByteArray("coupon"); }));
    QCOMPARE(contents(folders::iniFile()), before);
    QVERIFY(m_prompt->messages().last().startsWith(QStringLiteral("A porta \"")));
}

void TestPrinterPort::testCouponGoesToTheSavedPort_data()
{
    // The model column is the button id in the model group. Only id 3 gets the message for the
    // standard coupon.
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("message");
    QTest::newRow("Daruma") << 0 << "Impressão Enviada com Sucesso!";
    QTest::newRow("Epson") << 2 << "Impressão Enviada com Sucesso!";
    QTest::newRow("others") << 3 << "Impressão Padrão Enviada com Sucesso!";
}

void TestPrinterPort::testCouponGoesToTheSavedPort()
{
    QFETCH(int, model);
    QFETCH(QString, message);
    const QString port = m_printer.filePath(QStringLiteral("lp0"));
    TFormPortaImpressora form(db());
    form.show();
    type(form, port);
    form.modelGroup()->button(model)->click();
    form.saveButton()->click();
    form.testButton()->click();
    QCOMPARE(m_prompt->messages().last(), message);
    // Button ids 0 to 3 map to these enum values in this order. The file must hold exactly the
    // test coupon for that model at the pinned instant.
    const coupon::Model models[]
        = { coupon::Model::Daruma, coupon::Model::Bematech, coupon::Model::Epson, coupon::Model::Other };
    QCOMPARE(contents(port), coupon::test(models[model], at));
}

void TestPrinterPort::testAsksToSaveFirst()
{
    const QString port = m_printer.filePath(QStringLiteral("unsaved"));
    TFormPortaImpressora form(db());
    form.show();
    int opened = 0;
    // Counts every dialog opened and rejects it. The count must stay at zero, so the test button
    // opens no screen.
    screens::ScopedInterceptor intercept([&opened](QDialog*) {
        ++opened;
        return int(QDialog::Rejected);
    });
    form.testButton()->click(); // nothing saved, nothing typed
    type(form, port);
    form.testButton()->click();
    // The same refusal appears both with nothing typed and with a port typed but not saved, and no
    // file is created at that port.
    QCOMPARE(m_prompt->messages(),
        (QStringList {
            QStringLiteral("Salve a porta antes de testar."), QStringLiteral("Salve a porta antes de testar.") }));
    QCOMPARE(opened, 0);
    QVERIFY(!QFile::exists(port));
}

void TestPrinterPort::portThatCannotBeWrittenShowsItsError()
{
    TFormPortaImpressora form(db());
    form.show();
    // The folder "missing" does not exist. Save accepts the path, and the single message must be
    // the open error raised by the test click.
    type(form, m_printer.filePath(QStringLiteral("missing/lp0")));
    form.saveButton()->click();
    form.testButton()->click();
    QCOMPARE(m_prompt->messages().size(), 1);
    QVERIFY(m_prompt->messages().last().startsWith(QStringLiteral("Não foi possível abrir")));
}

void TestPrinterPort::couponWithoutPortOpensTheScreen()
{
    QStringList opened;
    // Records the title of each dialog print opens and rejects it, as a user cancelling would.
    screens::ScopedInterceptor intercept([&opened](QDialog* d) {
        opened << d->windowTitle();
        return int(QDialog::Rejected);
    });
    bool built = false;
    // With no saved port, print fails before calling the builder. It shows the message that no
    // port was given and opens the port screen once.
    QVERIFY(!couponprinter::print(db(), nullptr, [&built](const coupon::Printer&) {
        built = true;
        return QByteArray("x");
    }));
    QVERIFY(!built);
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Porta Impressora Não fiscal não foi informada!") });
    QCOMPARE(opened, QStringList { QStringLiteral("Porta da Impressora") });
}

// "AÇÃO É ÓTIMA" as a client's name on a sale coupon, for a printer set up on the screen: Epson gets
// the switch to its page ahead of the coupon, the others only the text in their page; Windows-1252
// keeps the bytes coupons always had.
void TestPrinterPort::codePageChosenOnTheScreenReachesThePrinter_data()
{
    // Columns: model button id, code-page button id, the bytes expected before the 0x0F that opens
    // the coupon, and the client name's bytes in that page.
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Epson, Windows-1252") << 2 << 0 << QByteArray() << QByteArray::fromHex("41c7c34f20c920d354494d41");
    QTest::newRow("Epson, PC850") << 2 << 1 << QByteArray("\x1B\x74\x02")
                                  << QByteArray::fromHex("4180c74f209020e054494d41");
    QTest::newRow("Epson, PC860") << 2 << 2 << QByteArray("\x1B\x74\x03")
                                  << QByteArray::fromHex("41808e4f2090209f54494d41");
    QTest::newRow("Daruma, PC850") << 0 << 1 << QByteArray() << QByteArray::fromHex("4180c74f209020e054494d41");
}

void TestPrinterPort::codePageChosenOnTheScreenReachesThePrinter()
{
    QFETCH(int, model);
    QFETCH(int, page);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, name);
    const QString port = m_printer.filePath(QStringLiteral("lp0"));
    {
        TFormPortaImpressora form(db());
        form.show();
        // With no saved code page, the screen selects button 0.
        QCOMPARE(form.codePageGroup()->checkedId(), 0); // Windows-1252 until the shop says otherwise
        type(form, port);
        // Port and model are saved first. Then only the code page changes, which shows that this
        // click alone enables Salvar on an existing record.
        form.modelGroup()->button(model)->click();
        form.saveButton()->click();
        form.codePageGroup()->button(page)->click();
        QVERIFY(form.saveButton()->isEnabled());
        form.saveButton()->click();
        QVERIFY(!form.saveButton()->isEnabled());
    }
    TFormPortaImpressora again(db());
    // A screen built fresh, and never shown, already reads back the saved page.
    QCOMPARE(again.codePageGroup()->checkedId(), page);

    coupon::Sale sale;
    sale.codVenda = QStringLiteral("0001");
    sale.nomeCliente = QStringLiteral("AÇÃO É ÓTIMA");
    // print hands the builder the coupon::Printer it derives from the saved settings, so the
    // chosen page reaches coupon::sale only through that argument.
    QVERIFY(couponprinter::print(
        db(), nullptr, [&sale](const coupon::Printer& printer) { return coupon::sale({}, sale, printer, at); }));
    const QByteArray bytes = contents(port);
    QVERIFY(bytes.startsWith(head + '\x0F'));
    // The encoded name must appear between the label and 24 spaces on its own CR LF line.
    QVERIFY(bytes.contains("\r\nCliente.....: " + name + QByteArray(24, ' ') + "\r\n"));
    // With the default page the whole output equals coupon::sale given the model directly, so
    // choosing that page changes no byte.
    if (page == 0)
        QCOMPARE(bytes, coupon::sale({}, sale, coupon::Model::Epson, at));

    // The test coupon goes out the same way.
    again.show();
    again.testButton()->click();
    // The test coupon from the reopened screen must start with the same page switch and 0x0F.
    QVERIFY(contents(port).startsWith(head + '\x0F'));
}

QTEST_MAIN(TestPrinterPort)
#include "tst_printerport.moc"
