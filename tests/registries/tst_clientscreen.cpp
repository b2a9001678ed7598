/*
 * Drives the client registration screen TFormCliente end to end with Qt Test. Each case gets a
 * fresh test database, a scripted prompt and a fixed clock from init, and seeds tbCliente rows
 * directly with addClients. It then opens the form, clicks and types through its record bar,
 * boxes, name search and listing page, and checks both the widgets and the stored rows. Every
 * message or question the screen raises goes to ScriptedPrompt, and cleanup requires each queued
 * answer to have been used. CEP look-ups go to a LocalHttpServer whose address is written into the
 * service setting, and reports are exported and read back with external command-line tools.
 */
#include "../printing/PrintingTestSupport.h"
#include "LocalHttpServer.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Folders.h"
#include "platform/System.h"
#include "platform/TaxId.h"
#include "printing/Painting.h"
#include "printing/XlsxExport.h"
#include "registries/CepLookup.h"
#include "registries/ClientListing.h"
#include "registries/ClientsScreen.h"
#include "registries/NameListModel.h"
#include "widgets/RecordBar.h"
#include "widgets/Screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QXmlStreamReader>

using printing::test::runTool;

namespace {

// One seeded client row. Date and city have defaults, so a case can give only code and name.
struct Client {
    int code;
    QString name;
    QDate date = QDate(2024, 1, 10);
    // Empty means addClients leaves the Cidade column NULL instead of storing an empty string.
    QString city = {};
};

// Inserts each client straight into tbCliente without going through the screen. ANO and Msg are
// fixed to 'X' and 'M', so a case can check later that saving left those columns alone.
void addClients(Database& db, const QList<Client>& clients)
{
    for (const Client& c : clients)
        sql::exec(db,
            QStringLiteral(
                "INSERT INTO tbCliente (Codigo, Nome, Data, Cidade, ANO, Msg) VALUES (?, ?, ?, ?, 'X', 'M')"),
            { c.code, c.name, sql::date(c.date), c.city.isEmpty() ? QVariant() : QVariant(c.city) });
}

// Counts rows with SQL, so the result does not depend on the form's current filter, index or
// pending edit.
int clientCount(Database& db)
{
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbCliente")).scalar().toInt();
}

// Finds a field box by its column name through form.box. The cast gives null for a box that is not
// a QLineEdit, such as the UF combo.
QLineEdit* line(TFormCliente& form, const char* field)
{
    return qobject_cast<QLineEdit*>(form.box(QLatin1String(field)));
}

// Whether one record-bar button can be clicked right now.
bool enabled(TFormCliente& form, RecordBar::Button b) { return form.bar()->button(b)->isEnabled(); }

// The buttons of the bar as 0/1: first prior next last new save cancel delete.
QString barState(TFormCliente& form)
{
    QString s;
    // The fixed order makes each string positional. For example, 11001000 means First and Prior
    // on, Next and Last off, Insert on, and Post, Cancel and Remove off, which is the pattern at
    // the last record while browsing.
    for (auto b : { RecordBar::First, RecordBar::Prior, RecordBar::Next, RecordBar::Last, RecordBar::Insert,
             RecordBar::Post, RecordBar::Cancel, RecordBar::Remove })
        s += enabled(form, b) ? u'1' : u'0';
    return s;
}

// Typing and focus checks need the form to hold real keyboard focus, so this waits until the
// window is active before the case goes on.
void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Types into a masked box from its start, as the user does after clicking into it.
void typeMasked(QLineEdit* box, const QString& digits)
{
    // Mouse focus with the cursor at 0 makes the typed digits fill the input mask from its first
    // slot. In the CEP box, 50050000 ends up as 50050-000.
    box->setFocus(Qt::MouseFocusReason);
    box->setCursorPosition(0);
    QTest::keyClicks(box, digits);
}

// Reads the names in the search list's current row order through the NameListModel accessor.
QStringList listedNames(TFormCliente& form)
{
    QStringList names;
    for (int i = 0; i < form.names()->rowCount(); ++i)
        names << form.names()->nameAt(i);
    return names;
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies the rows, and the
// matching case runs once per row with init and cleanup around each run.
class TestClientScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensAtLastClientInCodeOrder();
    void newClientNumbering_data();
    void newClientNumbering();
    void buttonStatesThroughInsertSaveCancel();
    void unchangedNewRecordIsDropped();
    void cnpjWithLetters_data();
    void cnpjWithLetters();
    void deleteOnlyForAdministrators_data();
    void deleteOnlyForAdministrators();
    void nameSearchContainsAndPositions();
    void nameSearchTextIsBound();
    void codeSearch();
    void periodListing();
    void enterMovesOnCadastroOnly();
    void cepLookup_data();
    void cepLookup();
    void cepLookupTimesOut();
    void cepLookupSkippedWithoutService();
    void emailAddressIsEncoded();
    void clientCardReadsBackFromPdf();
    void clientListReadsBackFromSpreadsheetAndPdf();
    void twoComputersAtOnce();

private:
    // Recreated in init and destroyed in cleanup, so every case starts with an empty tbCliente.
    std::unique_ptr<TestDatabase> m_tdb;
    // Receives the screen's messages and questions. yes(), no() and input() queue answers in
    // order, and shown records each prompt with its kind, title and text.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Pins the current time at 05/03/2024 10:00 while it lives, which is the date a new client
    // receives.
    std::unique_ptr<ScopedClock> m_clock;
    Database& db() { return m_tdb->db(); }
};

void TestClientScreen::init()
{
    // A new database per case keeps seeded rows and settings from one case out of the next.
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
}

void TestClientScreen::cleanup()
{
    // A leftover answer means the screen asked fewer questions than the case expected, so it fails
    // here even when every QCOMPARE passed.
    QVERIFY2(m_prompt->queueEmpty(), "an answer was left unused");
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

// Codes 7, 12 and 3 are inserted out of order. The screen must open at the highest code, 12, not
// at the last inserted row, and show it padded to six digits.
void TestClientScreen::opensAtLastClientInCodeOrder()
{
    addClients(db(), { { 7, QStringLiteral("ZECA") }, { 12, QStringLiteral("ANA") }, { 3, QStringLiteral("BIA") } });
    QString title, code, name;
    // openAtLast runs the form as a dialog. The interceptor reads its title and fields at the
    // moment it would be shown, then rejects it so the call returns.
    screens::ScopedInterceptor intercept([&](QDialog* d) {
        auto* form = qobject_cast<TFormCliente*>(d);
        title = d->windowTitle();
        code = line(*form, "Codigo")->text();
        name = line(*form, "Nome")->text();
        return int(QDialog::Rejected);
    });
    TFormCliente::openAtLast(db(), QStringLiteral("S"));
    QCOMPARE(title, QStringLiteral("CADASTRO DE CIENTES"));
    QCOMPARE(code, QStringLiteral("000012"));
    QCOMPARE(name, QStringLiteral("ANA"));
}

void TestClientScreen::newClientNumbering_data()
{
    // codes are seeded in order with the names ANA, BIA and CAIO. When searchFirst is not empty it
    // is typed into the search box before Insert. expected is the code the new client must get.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("searchFirst");
    QTest::addColumn<int>("expected");
    // An empty table starts at 1. Otherwise the next code is the highest plus one, so 3, 41 and 12
    // give 42 whatever order they were inserted in.
    QTest::newRow("empty table") << QList<int> {} << QString() << 1;
    QTest::newRow("code order") << QList<int> { 3, 41, 12 } << QString() << 42;
    // A name search has put the screen in name order, at a client whose code is not the highest.
    QTest::newRow("after a name search") << QList<int> { 41, 3, 12 } << QStringLiteral("A") << 42;
}

void TestClientScreen::newClientNumbering()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, searchFirst);
    QFETCH(int, expected);
    QList<Client> clients;
    // Only three names exist, so each row's codes list may hold at most three entries.
    const char* names[] = { "ANA", "BIA", "CAIO" };
    for (int i = 0; i < codes.size(); ++i)
        clients.append({ codes[i], QLatin1String(names[i]) });
    addClients(db(), clients);
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    // Selecting the first search result puts the table on byNome. In that order the last client is
    // CAIO with code 12, so taking the last record plus one would give 13 instead of 42.
    if (!searchFirst.isEmpty()) {
        QTest::keyClicks(form.searchBox(), searchFirst);
        form.nameList()->setCurrentIndex(form.names()->index(0));
        QCOMPARE(form.table().indexName(), QStringLiteral("byNome"));
        QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA"));
    }
    // Insert fills Codigo with the next code, Data with the fixed clock's date, checks the active
    // status and puts focus on Nome, so typing goes straight into the name.
    QTest::mouseClick(form.bar()->button(RecordBar::Insert), Qt::LeftButton);
    QCOMPARE(form.table().state(), Table::State::Insert);
    // The code is shown padded to six digits, so 42 appears as 000042.
    QCOMPARE(line(form, "Codigo")->text(), QStringLiteral("%1").arg(expected, 6, 10, QLatin1Char('0')));
    QCOMPARE(line(form, "Data")->text(), QStringLiteral("05/03/2024"));
    QCOMPARE(form.findChild<QAbstractButton*>(QStringLiteral("statusActive"))->isChecked(), true);
    QCOMPARE(QApplication::focusWidget(), form.box(QStringLiteral("Nome")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("novo cliente"));
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    // Only the name was typed, yet the row stores it upper-cased, the date as ISO text and MODELO
    // as A.
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT Nome, Data, MODELO FROM tbCliente WHERE Codigo = ?"), { expected });
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.rows[0], QVariantList({ "NOVO CLIENTE", "2024-03-05", "A" }));
    // Saving puts the table back on byCodigo, even when a name search had switched it to byNome.
    QCOMPARE(form.table().indexName(), QStringLiteral("byCodigo"));
}

void TestClientScreen::buttonStatesThroughInsertSaveCancel()
{
    addClients(db(), { { 1, QStringLiteral("ANA") }, { 2, QStringLiteral("BIA") } });
    TFormCliente form(db(), QStringLiteral("O"));
    showAndActivate(form);
    // At the last client: back moves only; "&Gravar" and "Cancelar" wait for an edit.
    QCOMPARE(barState(form), QStringLiteral("11001000"));
    QTest::mouseClick(form.bar()->button(RecordBar::First), Qt::LeftButton);
    // At the first of two clients the pattern is 00111000: First and Prior are off, and Next, Last
    // and Insert are on.
    QCOMPARE(barState(form), QStringLiteral("00111000"));
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA"));

    // Typing starts an edit; cancelling shows the stored client again.
    QTest::keyClicks(line(form, "Nome"), QStringLiteral("x"));
    QCOMPARE(form.table().state(), Table::State::Edit);
    // While editing, only Post and Cancel are on. Every move, Insert and Remove wait until the
    // edit ends.
    QCOMPARE(barState(form), QStringLiteral("00000110"));
    QTest::mouseClick(form.bar()->button(RecordBar::Cancel), Qt::LeftButton);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA"));
    QCOMPARE(barState(form), QStringLiteral("00111000"));

    // Insert, then save: the new client is the last one and the moves come back.
    QTest::mouseClick(form.bar()->button(RecordBar::Insert), Qt::LeftButton);
    QCOMPARE(barState(form), QStringLiteral("00000110"));
    QTest::keyClicks(line(form, "Nome"), QStringLiteral("caio"));
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    QCOMPARE(form.table().state(), Table::State::Browse);
    QCOMPARE(barState(form), QStringLiteral("11001000"));
    // The new client gets code 3 after 1 and 2, and the screen stays on it, which is why the
    // last-record pattern returns.
    QCOMPARE(line(form, "Codigo")->text(), QStringLiteral("000003"));
    QCOMPARE(clientCount(db()), 3);

    // Insert, then cancel: nothing is kept and the screen is back where it was.
    QTest::mouseClick(form.bar()->button(RecordBar::Insert), Qt::LeftButton);
    QTest::keyClicks(line(form, "Nome"), QStringLiteral("desiste"));
    QTest::mouseClick(form.bar()->button(RecordBar::Cancel), Qt::LeftButton);
    QCOMPARE(clientCount(db()), 3);
    // Cancelling an insert returns to CAIO, the record that was current before Insert.
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("CAIO"));
    QCOMPARE(barState(form), QStringLiteral("11001000"));

    // A refused value keeps the edit and its buttons.
    QTest::mouseClick(form.bar()->button(RecordBar::Insert), Qt::LeftButton);
    // Four digits leave the phone mask incomplete, so Post is refused with a message and the
    // insert stays open with its buttons.
    typeMasked(line(form, "Fone"), QStringLiteral("8133"));
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("incompleto")));
    QCOMPARE(form.table().state(), Table::State::Insert);
    QCOMPARE(barState(form), QStringLiteral("00000110"));
    // Ends the open insert before the case returns.
    QTest::mouseClick(form.bar()->button(RecordBar::Cancel), Qt::LeftButton);
}

void TestClientScreen::cnpjWithLetters_data()
{
    // typed goes into the CIC box. stored is what tbCliente must hold after Post.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    // In the first three rows the CNPJ contains letters. Only the first has check digits that
    // agree; swapping them or changing one character must be refused.
    QTest::newRow("letters, check digits right") << "12.ABC.345/01DE-35"
                                                 << "12.ABC.345/01DE-35";
    QTest::newRow("letters, check digits wrong") << "12.ABC.345/01DE-53"
                                                 << "";
    QTest::newRow("letters, one changed") << "12ABD34501DE35"
                                          << "";
    // Digits alone are kept once the user says so to the question that names them.
    QTest::newRow("digits, check digits wrong") << "11.222.333/0001-82"
                                                << "11.222.333/0001-82";
    // A value that is not a CNPJ at all is stored as typed.
    QTest::newRow("not a CNPJ") << "ISENTO"
                                << "ISENTO";
}

void TestClientScreen::cnpjWithLetters()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TFormCliente form(db(), QStringLiteral("O"));
    showAndActivate(form);
    QTest::mouseClick(form.bar()->button(RecordBar::Insert), Qt::LeftButton);
    QTest::keyClicks(line(form, "Nome"), QStringLiteral("loja de letras"));
    QTest::keyClicks(line(form, "CIC"), typed);
    // checkDigitQuestion tells in advance whether this value makes the screen ask before saving.
    // If it does, one Yes is queued and the question text is compared after Post.
    const auto question = taxid::checkDigitQuestion(typed);
    if (question)
        m_prompt->yes();
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    if (question)
        QCOMPARE(m_prompt->shown.first().text, *question);
    // On refusal the message names the typed value, the insert stays open with focus back on CIC
    // and nothing is stored. Cancel ends the insert before the case returns.
    if (stored.isEmpty()) {
        QCOMPARE(m_prompt->lastMessage(),
            QStringLiteral("CNPJ inválido: os dígitos verificadores de %1 não conferem.").arg(typed));
        QCOMPARE(form.table().state(), Table::State::Insert);
        QCOMPARE(QApplication::focusWidget(), form.box(QStringLiteral("CIC")));
        QCOMPARE(clientCount(db()), 0);
        QTest::mouseClick(form.bar()->button(RecordBar::Cancel), Qt::LeftButton);
        return;
    }
    QCOMPARE(form.table().state(), Table::State::Browse);
    // The stored text keeps the punctuation exactly as typed, such as the dots, slash and hyphen
    // of 12.ABC.345/01DE-35.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT CIC FROM tbCliente")).rows, QList<QVariantList>({ { stored } }));
}

void TestClientScreen::unchangedNewRecordIsDropped()
{
    addClients(db(), { { 1, QStringLiteral("ANA") } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    // Tabbing through a client without changing it leaves nothing to save.
    form.table().edit();
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    QCOMPARE(form.table().state(), Table::State::Browse);
    QVERIFY(!form.bar()->button(RecordBar::Post)->isEnabled());
    QCOMPARE(clientCount(db()), 1);
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT ANO, Msg FROM tbCliente")).rows[0], QVariantList({ "X", "M" }));
}

void TestClientScreen::deleteOnlyForAdministrators_data()
{
    // level is the access string passed to the form, and mayDelete says whether Remove must be
    // enabled for it.
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("mayDelete");
    QTest::newRow("administrator") << "S" << true;
    QTest::newRow("service orders") << "O" << false;
    QTest::newRow("restricted") << "V" << false;
    QTest::newRow("custom") << "N" << false;
}

void TestClientScreen::deleteOnlyForAdministrators()
{
    QFETCH(QString, level);
    QFETCH(bool, mayDelete);
    addClients(db(), { { 1, QStringLiteral("ANA") }, { 2, QStringLiteral("BIA") } });
    TFormCliente form(db(), level);
    showAndActivate(form);
    // Of the four levels, only S enables Remove.
    QCOMPARE(enabled(form, RecordBar::Remove), mayDelete);
    if (!mayDelete) {
        form.deletar(); // even reached some other way, it does nothing
        QCOMPARE(clientCount(db()), 2);
        return;
    }
    // The first No to the confirmation keeps both clients. A Yes then deletes the current client,
    // BIA, and the screen moves to ANA.
    m_prompt->no();
    QTest::mouseClick(form.bar()->button(RecordBar::Remove), Qt::LeftButton);
    QCOMPARE(clientCount(db()), 2);
    m_prompt->yes();
    QTest::mouseClick(form.bar()->button(RecordBar::Remove), Qt::LeftButton);
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Exclusão"));
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"));
    QCOMPARE(clientCount(db()), 1);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA"));
}

void TestClientScreen::nameSearchContainsAndPositions()
{
    addClients(db(),
        { { 1, QStringLiteral("MARIA SILVA") }, { 2, QStringLiteral("JOSE SILVEIRA") },
            { 3, QStringLiteral("ANA SOUZA") }, { 4, QStringLiteral("SILVANA LIMA") },
            { 5, QStringLiteral("BRUNO COSTA") } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    // With an empty search box, the list holds every client.
    QCOMPARE(listedNames(form).size(), 5);
    // Typed in lower case, searched in upper case, anywhere in the name, in name order.
    QTest::keyClicks(form.searchBox(), QStringLiteral("silv"));
    QCOMPARE(form.searchBox()->text(), QStringLiteral("SILV"));
    // Matches appear in name order, not code order, so JOSE SILVEIRA (code 2) comes before MARIA
    // SILVA (code 1).
    QCOMPARE(listedNames(form),
        QStringList(
            { QStringLiteral("JOSE SILVEIRA"), QStringLiteral("MARIA SILVA"), QStringLiteral("SILVANA LIMA") }));
    // Typing alone does not move the screen.
    QCOMPARE(line(form, "Codigo")->text(), QStringLiteral("000005"));

    // Moving in the list with the keys positions the screen, which stays in name order.
    // Entering the list makes its first name current, which already positions the screen.
    form.nameList()->setFocus(Qt::TabFocusReason);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("JOSE SILVEIRA"));
    QTest::keyClick(form.nameList(), Qt::Key_Down);
    QCOMPARE(form.nameList()->currentIndex().row(), 1);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("MARIA SILVA"));
    // Positioning from the list switches the table to byNome. The bar's Next therefore goes from
    // MARIA SILVA to SILVANA LIMA, where code order would have given JOSE SILVEIRA.
    QCOMPARE(form.table().indexName(), QStringLiteral("byNome"));
    QTest::mouseClick(form.bar()->button(RecordBar::Next), Qt::LeftButton);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("SILVANA LIMA"));

    // Clearing the box lists everyone again.
    form.searchBox()->clear();
    // Clearing the box lists all five clients again, the same count as before the search.
    QCOMPARE(listedNames(form).size(), 5);
}

// Search text with a quote, a percent sign or an underscore must match only literally. 100% must
// not find LOJA 1000, and A_B must not find AXB.
void TestClientScreen::nameSearchTextIsBound()
{
    addClients(db(),
        { { 1, QStringLiteral("D'AVILA") }, { 2, QStringLiteral("LOJA 100% LTDA") }, { 3, QStringLiteral("LOJA 1000") },
            { 4, QStringLiteral("A_B") }, { 5, QStringLiteral("AXB") } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    QTest::keyClicks(form.searchBox(), QStringLiteral("D'A"));
    QCOMPARE(listedNames(form), QStringList({ QStringLiteral("D'AVILA") }));
    // Each search starts from a cleared box so the terms do not run together.
    form.searchBox()->clear();
    QTest::keyClicks(form.searchBox(), QStringLiteral("100%"));
    QCOMPARE(listedNames(form), QStringList({ QStringLiteral("LOJA 100% LTDA") }));
    form.searchBox()->clear();
    QTest::keyClicks(form.searchBox(), QStringLiteral("A_B"));
    QCOMPARE(listedNames(form), QStringList({ QStringLiteral("A_B") }));
}

void TestClientScreen::codeSearch()
{
    addClients(db(), { { 7, QStringLiteral("ANA") }, { 12, QStringLiteral("BIA") }, { 30, QStringLiteral("CAIO") } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    QTest::keyClicks(form.searchBox(), QStringLiteral("A"));
    // Switching to name order first lets the case show that a code search puts the table back on
    // byCodigo.
    form.nameList()->setCurrentIndex(form.names()->index(0)); // name order now

    // Clicking the code label asks for a code with an input prompt titled Procura, and the queued
    // answer 12 moves the screen to BIA.
    m_prompt->input(QStringLiteral("12"));
    QTest::mouseClick(form.codeLabel(), Qt::LeftButton);
    QCOMPARE(m_prompt->shown.last().kind, ScriptedPrompt::Shown::Input);
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Procura"));
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Entre com o código do cliente!"));
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("BIA"));
    QCOMPARE(form.table().indexName(), QStringLiteral("byCodigo"));

    // A code that does not exist and text that is not a number give the same message, and both
    // leave the screen at BIA.
    for (const QString& typed : { QStringLiteral("13"), QStringLiteral("abc") }) {
        m_prompt->input(typed);
        QTest::mouseClick(form.codeLabel(), Qt::LeftButton);
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Código não encontrado"));
        QCOMPARE(line(form, "Nome")->text(), QStringLiteral("BIA"));
    }
    m_prompt->input(std::nullopt); // cancelled: nothing happens
    // Counting messages before and after the click shows that a cancelled input adds none.
    const int shown = int(m_prompt->messages().size());
    QTest::mouseClick(form.codeLabel(), Qt::LeftButton);
    QCOMPARE(m_prompt->messages().size(), shown);
}

void TestClientScreen::periodListing()
{
    // The dates straddle February 2024, a leap year: 31/01, 01/02, 10/02, 29/02 and 01/03. Code 5
    // is dated between codes 2 and 3, so date order differs from code order.
    addClients(db(),
        { { 1, QStringLiteral("JAN"), QDate(2024, 1, 31) }, { 2, QStringLiteral("FEV1"), QDate(2024, 2, 1) },
            { 3, QStringLiteral("FEV2"), QDate(2024, 2, 29) }, { 4, QStringLiteral("MAR"), QDate(2024, 3, 1) },
            { 5, QStringLiteral("FEV0"), QDate(2024, 2, 10) } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    // Page 1 is the Listagem tab, and its grid first shows all five clients.
    form.pages()->setCurrentIndex(1);
    ClientListing* listing = form.listing();
    QCOMPARE(listing->grid()->model()->rowCount(), 5);

    // One date only: nothing happens.
    typeMasked(listing->fromBox(), QStringLiteral("01022024"));
    // With only the start date filled in, OK leaves the table unfiltered and in code order.
    QTest::mouseClick(listing->okButton(), Qt::LeftButton);
    QCOMPARE(form.table().recordCount(), 5);
    QCOMPARE(form.table().indexName(), QStringLiteral("byCodigo"));

    // Enter goes from the first box to the second, and from the second runs "&OK".
    listing->fromBox()->setFocus();
    // Return in the from box moves focus to the to box, and Return in the to box runs OK just like
    // the button.
    QTest::keyClick(listing->fromBox(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), listing->toBox());
    listing->toBox()->setCursorPosition(0);
    QTest::keyClicks(listing->toBox(), QStringLiteral("29022024"));
    QTest::keyClick(listing->toBox(), Qt::Key_Return);
    // The period 01/02 to 29/02 keeps codes 2, 5 and 3. Both ends are included, while 31/01 and
    // 01/03 fall outside.
    QCOMPARE(form.table().recordCount(), 3);
    // A period also switches the table to byData, so the grid reads FEV1, FEV0, FEV2 by date
    // rather than by code.
    QCOMPARE(form.table().indexName(), QStringLiteral("byData"));
    QStringList shown;
    for (int r = 0; r < 3; ++r)
        shown << listing->grid()->model()->index(r, 1).data().toString();
    QCOMPARE(shown, QStringList({ QStringLiteral("FEV1"), QStringLiteral("FEV0"), QStringLiteral("FEV2") }));
    // Column 3 of the grid shows dates as dd/MM/yyyy.
    QCOMPARE(listing->grid()->model()->index(1, 3).data().toString(), QStringLiteral("10/02/2024"));

    // Back to "Cadastro": the period is gone.
    form.pages()->setCurrentIndex(0);
    // Leaving the tab drops the period filter.
    QCOMPARE(form.table().recordCount(), 5);
}

void TestClientScreen::enterMovesOnCadastroOnly()
{
    addClients(db(), { { 1, QStringLiteral("ANA") } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    line(form, "Nome")->setFocus();
    // Return and Enter in a Cadastro box both move focus to the next box, from Nome to CIC to RG,
    // instead of closing the dialog.
    QTest::keyClick(line(form, "Nome"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.box(QStringLiteral("CIC")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), form.box(QStringLiteral("RG")));
    // Enter in the name list moves on too, and the screen never closes on Enter.
    form.nameList()->setFocus();
    // Enter in the name list moves focus on as well.
    QTest::keyClick(form.nameList(), Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != form.nameList());
    QVERIFY(form.isVisible());
    // On "Listagem" Enter outside the date boxes does not move.
    form.pages()->setCurrentIndex(1);
    form.listing()->grid()->setFocus();
    // On Listagem, outside the date boxes, Enter is left alone: focus stays on the grid and the
    // form stays open.
    QTest::keyClick(form.listing()->grid(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.listing()->grid());
    QVERIFY(form.isVisible());
}

void TestClientScreen::cepLookup_data()
{
    QTest::addColumn<int>("status"); // 200, or 0 for no service listening
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("expected"); // Endereco, Bairro, Cidade, UF after the look-up
    QTest::addColumn<bool>("toContato");
    QTest::addColumn<QString>("message");
    // The address seeded before the look-up. Rows that must not change the fields expect exactly
    // this list.
    const QStringList typed = { QStringLiteral("RUA DIGITADA"), QStringLiteral("BAIRRO DIGITADO"),
        QStringLiteral("CIDADE DIGITADA"), "PE" };
    // The answer is a query string. The street is tipo_logradouro followed by logradouro, and
    // every field is shown upper-cased.
    QTest::newRow("found") << 200
                           << QByteArray("resultado=1&uf=PE&cidade=Recife&bairro=Boa+Vista&tipo_logradouro=Rua"
                                         "&logradouro=da+Aurora")
                           << QStringList { "RUA DA AURORA", "BOA VISTA", "RECIFE", "PE" } << true << QString();
    // Single-byte percent escapes read as Latin-1, and upper-case keys, must give the same kind of
    // upper-cased fields as the UTF-8 row.
    QTest::newRow("accented, latin-1") << 200
                                       << QByteArray("resultado=1&UF=SP&CIDADE=S%E3o+Paulo&BAIRRO=Consola%E7%E3o"
                                                     "&TIPO_LOGRADOURO=Pra%E7a&LOGRADOURO=da+S%E9")
                                       << QStringList { "PRAÇA DA SÉ", "CONSOLAÇÃO", "SÃO PAULO", "SP" } << true
                                       << QString();
    // An answer with no resultado key is still used.
    QTest::newRow("accented, utf-8") << 200
                                     << QByteArray("uf=SP&cidade=S%C3%A3o+Paulo&bairro=Liberdade"
                                                   "&tipo_logradouro=Rua&logradouro=Gal%C3%A3o+Bueno")
                                     << QStringList { "RUA GALÃO BUENO", "LIBERDADE", "SÃO PAULO", "SP" } << true
                                     << QString();
    QTest::newRow("Amazonas") << 200
                              << QByteArray("resultado=1&uf=AM&cidade=Manaus&bairro=Centro&tipo_logradouro=Avenida"
                                            "&logradouro=Eduardo+Ribeiro")
                              << QStringList { "AVENIDA EDUARDO RIBEIRO", "CENTRO", "MANAUS", "AM" } << true
                              << QString();
    // Empty street and district clear those two boxes but still fill city and state, and focus
    // does not jump to Apelido.
    QTest::newRow("no street") << 200 << QByteArray("resultado=2&uf=RR&cidade=Caracara%ED&bairro=&logradouro=")
                               << QStringList { "", "", "CARACARAÍ", "RR" } << false << QString();
    // A not-found answer, an HTTP error and a refused connection all keep the seeded address. Only
    // the error and the refusal raise a message, matched by the message column.
    QTest::newRow("unknown keeps what was typed")
        << 200 << QByteArray("resultado=0&resultado_txt=cep+n%E3o+encontrado&uf=&cidade=&bairro=&logradouro=") << typed
        << false << QString();
    QTest::newRow("error page keeps what was typed")
        << 500 << QByteArray("<html>erro</html>") << typed << false << QStringLiteral("erro 500");
    QTest::newRow("unreachable keeps what was typed")
        << 0 << QByteArray() << typed << false << QStringLiteral("conexão recusada");
}

void TestClientScreen::cepLookup()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, expected);
    QFETCH(bool, toContato);
    QFETCH(QString, message);
    // The local server answers every request with the row's status and body, and records each
    // request path in requests.
    LocalHttpServer server([&](const QByteArray&) { return LocalHttpServer::Reply { status, answer }; });
    QString service = server.baseUrl();
    // For status 0, a listener is opened on a free port and closed at once, so the URL points at a
    // port where the connection is refused.
    if (status == 0) {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        service = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
    }
    // The look-up reads its base URL from this setting.
    settings::setValue(QLatin1String(cep::serviceSetting), service);
    addClients(db(), { { 1, QStringLiteral("ANA") } });
    // Seeds the address fields. The district lives in the CARRO column, which is the box compared
    // second.
    sql::exec(db(),
        QStringLiteral("UPDATE tbCliente SET Endereco = 'RUA DIGITADA', CARRO = 'BAIRRO DIGITADO', "
                       "Cidade = 'CIDADE DIGITADA', UF = 'PE'"));
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);

    // Leaving the CEP box with Tab starts the look-up, and the request carries the CEP with its
    // mask hyphen, 50050-000.
    typeMasked(line(form, "CEP"), QStringLiteral("50050000"));
    QTest::keyClick(line(form, "CEP"), Qt::Key_Tab);
    // With no listener nothing is recorded, so the request checks apply only to rows with a real
    // reply.
    if (status != 0)
        QTRY_COMPARE(server.requests.size(), 1);
    if (status != 0)
        QCOMPARE(server.requests.first(), QByteArray("/web_cep.php?cep=50050-000&formato=query_string"));
    // A failure shows exactly one message, titled CEP, whose text contains the row's expected
    // part.
    if (!message.isEmpty()) {
        QTRY_COMPARE(m_prompt->messages().size(), 1);
        QVERIFY2(m_prompt->lastMessage().contains(message), qPrintable(m_prompt->lastMessage()));
        QCOMPARE(m_prompt->shown.last().title, QStringLiteral("CEP"));
    }
    const auto shown = [&] {
        return QStringList { line(form, "Endereco")->text(), line(form, "CARRO")->text(), line(form, "Cidade")->text(),
            qobject_cast<QComboBox*>(form.box(QStringLiteral("UF")))->currentText() };
    };
    // The reply arrives asynchronously, so QTRY_COMPARE keeps polling until the boxes match or its
    // timeout passes.
    QTRY_COMPARE(shown(), expected);
    // Whatever state the answer names is one the user could also have chosen from the list.
    auto* ufList = qobject_cast<QComboBox*>(form.box(QStringLiteral("UF")));
    // The UF combo holds 27 entries, and the state from the answer must be one of them.
    QVERIFY2(ufList->findText(expected[3], Qt::MatchExactly) >= 0, qPrintable(expected[3]));
    QCOMPARE(ufList->count(), 27);
    if (message.isEmpty())
        QVERIFY(m_prompt->messages().isEmpty());
    // The client stays in editing with what was typed, and is saved with the answer.
    QCOMPARE(form.table().state(), Table::State::Edit);
    // The CEP box keeps its masked text, and the record stays in Edit whatever the answer was.
    QCOMPARE(line(form, "CEP")->text(), QStringLiteral("50050-000"));
    // Focus jumps to Apelido only after an address was found.
    QCOMPARE(QApplication::focusWidget() == form.box(QStringLiteral("Apelido")), toContato);
    // gravar saves without a click, and the stored row must match what the boxes showed.
    form.gravar();
    const sql::Result r = sql::select(db(), QStringLiteral("SELECT CEP, Endereco, CARRO, Cidade, UF FROM tbCliente"));
    QCOMPARE(r.rows[0][0].toString(), QStringLiteral("50050-000"));
    // Columns 1 to 4 of the row are compared against expected in the same order.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(r.rows[0][i + 1].toString(), expected[i]);
}

void TestClientScreen::cepLookupTimesOut()
{
    LocalHttpServer server;
    // A silent server takes the request but never answers. Only the 300 ms timeout, set before the
    // form is shown, ends the wait.
    server.setSilent(true);
    settings::setValue(QLatin1String(cep::serviceSetting), server.baseUrl());
    addClients(db(), { { 1, QStringLiteral("ANA") } });
    TFormCliente form(db(), QStringLiteral("S"));
    form.cepLookup().setTimeoutMs(300);
    showAndActivate(form);
    typeMasked(line(form, "CEP"), QStringLiteral("50050000"));
    QTest::keyClick(line(form, "CEP"), Qt::Key_Tab);
    // The timeout gives exactly one message and leaves the record in Edit with the typed CEP.
    QTRY_COMPARE(m_prompt->messages().size(), 1);
    QVERIFY2(m_prompt->lastMessage().contains(QStringLiteral("não respondeu")), qPrintable(m_prompt->lastMessage()));
    QCOMPARE(form.table().state(), Table::State::Edit);
    QCOMPARE(line(form, "CEP")->text(), QStringLiteral("50050-000"));
}

void TestClientScreen::cepLookupSkippedWithoutService()
{
    // The server runs from the start, but its URL is written to the setting only later in the
    // case.
    LocalHttpServer server([](const QByteArray&) { return LocalHttpServer::Reply { 200, "uf=PE" }; });
    addClients(db(), { { 1, QStringLiteral("ANA") } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    // Leaving the box twice: no setting, no request, no message, no edit.
    line(form, "CEP")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line(form, "CEP"), Qt::Key_Tab);
    line(form, "CEP")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line(form, "CEP"), Qt::Key_Tab);
    // Processing events lets any queued request or message happen before the checks that none
    // occurred.
    QCoreApplication::processEvents();
    QCOMPARE(form.table().state(), Table::State::Browse);
    QVERIFY(server.requests.isEmpty());
    QVERIFY(m_prompt->shown.isEmpty());
    // With the service set, leaving the box unchanged still asks (the CEP stored is what it sends).
    sql::exec(db(), QStringLiteral("UPDATE tbCliente SET CEP = '50050-000'"));
    form.table().refresh();
    settings::setValue(QLatin1String(cep::serviceSetting), server.baseUrl());
    line(form, "CEP")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line(form, "CEP"), Qt::Key_Tab);
    QTRY_COMPARE(server.requests.size(), 1);
    // The reply names only a state, PE, which the UF combo then shows.
    QTRY_COMPARE(qobject_cast<QComboBox*>(form.box(QStringLiteral("UF")))->currentText(), QStringLiteral("PE"));
}

void TestClientScreen::emailAddressIsEncoded()
{
    // A name with an ampersand checks that the body is percent-encoded and cannot start a new
    // mailto parameter.
    addClients(db(), { { 1, QStringLiteral("JOAO & FILHOS") } });
    sql::exec(db(), QStringLiteral("UPDATE tbCliente SET Email = 'joao@loja.com.br'"));
    QStringList opened;
    // The sys hooks catch the URL the e-mail button would open. The lambda records it and reports
    // success.
    sys::setHooks({ {}, [&](const QString& url) {
                       opened << url;
                       return true;
                   } });
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    QTest::mouseClick(form.emailButton(), Qt::LeftButton);
    // The hooks are cleared right after the click so they do not outlive it.
    sys::setHooks({});
    // Spaces become %20, the ampersand becomes %26 and non-ASCII letters become UTF-8 percent
    // escapes, so the whole name stays inside Body.
    QCOMPARE(opened,
        QStringList({ QStringLiteral("mailto:joao@loja.com.br?subject=Ordem%20de%20Servi%C3%A7o&Body=Ol%C3%A2%20Sr.%"
                                     "28a%29%20JOAO%20%26%20FILHOS") }));
}

void TestClientScreen::clientCardReadsBackFromPdf()
{
    // The accented name and note check that non-ASCII text survives into the PDF.
    addClients(db(), { { 7, QStringLiteral("MARIA DA CONCEIÇÃO") } });
    sql::exec(db(),
        QStringLiteral(
            "UPDATE tbCliente SET CIC = '123.456.789-09', RG = '1234567', CEP = '50050-000', Endereco = 'RUA "
            "DA AURORA 12', CARRO = 'BOA VISTA', Cidade = 'RECIFE', UF = 'PE', Apelido = 'ZEZINHO', Email = "
            "'maria@x.com', Obs = 'cliente antiga, prefere ligar de manhã'"));
    TFormCliente form(db(), QStringLiteral("S"));
    // cardReport builds the one-client card: portrait, with PDF as its default save format.
    const printing::Report card = form.cardReport();
    QCOMPARE(card.defaultSaveFormat(), printing::SaveFormat::Pdf);
    QVERIFY(!card.page().isLandscape());
    const QString pdf = m_tdb->work().file(QStringLiteral("card.pdf"));
    // An empty string from exportPdf means the file was written.
    QCOMPARE(printing::exportPdf(card, pdf), QString());
    // pdftotext -layout writes the page text to standard output, where the labels and values can
    // be searched.
    const QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    // Each label and value only has to appear somewhere in the text; their positions are not
    // checked.
    for (const char* expected : { "Cadastro Cliente", "Codigo", "000007", "MARIA DA CONCEIÇÃO", "CPF/CNPJ",
             "123.456.789-09", "RG/IE", "1234567", "50050-000", "RUA DA AURORA 12", "BOA VISTA", "RECIFE", "ZEZINHO",
             "maria@x.com", "Observações:", "cliente antiga, prefere ligar de manhã" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

namespace {

// Unzips the first worksheet of an xlsx file to standard output and maps each cell reference, such
// as B2, to its text. Each c element sets the current reference, and the next v or t element
// inside it gives the value, so plain and inline strings are both read. Cells without a value are
// absent from the map.
QHash<QString, QString> sheetCells(const QString& xlsx)
{
    QHash<QString, QString> cells;
    const QByteArray xml
        = runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml") });
    QXmlStreamReader r(xml);
    QString ref;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"c")
            ref = r.attributes().value(QStringLiteral("r")).toString();
        else if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t"))
            cells[ref] = r.readElementText();
    }
    return cells;
}

} // namespace

void TestClientScreen::clientListReadsBackFromSpreadsheetAndPdf()
{
    QList<Client> clients;
    // Client i is dated 01/01/2024 plus i days and named with three digits. For example, client 60
    // is CLIENTE 060, dated 01/03/2024.
    for (int i = 1; i <= 120; ++i)
        clients.append({ i, QStringLiteral("CLIENTE %1").arg(i, 3, 10, QLatin1Char('0')), QDate(2024, 1, 1).addDays(i),
            QStringLiteral("RECIFE") });
    addClients(db(), clients);
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);
    form.pages()->setCurrentIndex(1);
    typeMasked(form.listing()->fromBox(), QStringLiteral("01032024"));
    typeMasked(form.listing()->toBox(), QStringLiteral("31032024"));
    QTest::mouseClick(form.listing()->okButton(), Qt::LeftButton);
    // The March period keeps clients 60 to 90, which is 31 rows.
    QCOMPARE(form.table().recordCount(), 31);

    // The list report defaults to spreadsheet format, is landscape and is titled Lista Clientes.
    const printing::Report list = form.listReport();
    QCOMPARE(list.defaultSaveFormat(), printing::SaveFormat::Spreadsheet);
    QVERIFY(list.page().isLandscape());
    QCOMPARE(list.title(), QStringLiteral("Lista Clientes"));
    const QString xlsx = m_tdb->work().file(QStringLiteral("lista.xlsx"));
    QCOMPARE(printing::exportXlsx(list, xlsx), QString());
    const auto cells = sheetCells(xlsx);
    QStringList header;
    // Row 1 holds the nine column titles.
    for (const char* col : { "A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1" })
        header << cells.value(QLatin1String(col));
    QCOMPARE(
        header, QStringList({ "Codigo", "Nome", "CNPJ/ CPF", "RG/ IE", "CEP", "Endereço", "Bairro", "Cidade", "UF" }));
    // 01/03/2024 is day 60 after 01/01/2024: client 60 first, 90 last, in date order.
    QCOMPARE(cells.value(QStringLiteral("A2")), QStringLiteral("60"));
    QCOMPARE(cells.value(QStringLiteral("B2")), QStringLiteral("CLIENTE 060"));
    QCOMPARE(cells.value(QStringLiteral("H2")), QStringLiteral("RECIFE"));
    QCOMPARE(cells.value(QStringLiteral("B32")), QStringLiteral("CLIENTE 090"));
    // The 31 clients fill rows 2 to 32 below the title row, so A33 must be absent.
    QVERIFY(!cells.contains(QStringLiteral("A33")));

    // The whole list on paper: titles on the first page only.
    form.pages()->setCurrentIndex(0);
    const QString pdf = m_tdb->work().file(QStringLiteral("lista.pdf"));
    QCOMPARE(printing::exportPdf(form.listReport(), pdf), QString());
    // pdftotext separates pages with form feeds, and split turns the text into one string per
    // page.
    const QStringList pages = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }))
                                  .split(u'\f', Qt::SkipEmptyParts);
    QVERIFY(pages.size() >= 2);
    QVERIFY(pages[0].contains(QRegularExpression(
        QStringLiteral("Codigo\\s+Nome\\s+CNPJ/ CPF\\s+RG/ IE\\s+CEP\\s+Endereço\\s+Bairro\\s+Cidade\\s+UF"))));
    // Codes print padded to six digits in the PDF, unlike the plain numbers in the spreadsheet
    // cells.
    QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("000001\\s+CLIENTE 001\\s+RECIFE"))));
    // Column titles appear only on the first page.
    QVERIFY(!pages[1].contains(QStringLiteral("CNPJ/ CPF")));
    QVERIFY(pages.last().contains(QStringLiteral("CLIENTE 120")));
}

void TestClientScreen::twoComputersAtOnce()
{
    addClients(db(), { { 1, QStringLiteral("ANA") } });
    // openAnother gives a second connection to the same database, so changes made through it come
    // from outside this form.
    auto other = m_tdb->openAnother();
    TFormCliente form(db(), QStringLiteral("S"));
    showAndActivate(form);

    // This computer begins a new client and is shown number 2; another one saves a client 2 first.
    QTest::mouseClick(form.bar()->button(RecordBar::Insert), Qt::LeftButton);
    QCOMPARE(line(form, "Codigo")->text(), QStringLiteral("000002"));
    QTest::keyClicks(line(form, "Nome"), QStringLiteral("daqui"));
    // The other connection takes code 2 while this form is still inserting it.
    QVERIFY(sql::exec(*other, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (2, 'DE LA')")).ok());
    // Post saves under the next free code, 3, instead of failing on the taken one, and the screen
    // shows 3.
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    QCOMPARE(form.table().state(), Table::State::Browse);
    QCOMPARE(line(form, "Codigo")->text(), QStringLiteral("000003"));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Codigo, Nome FROM tbCliente ORDER BY Codigo")).rows,
        QList<QVariantList>({ { 1, "ANA" }, { 2, "DE LA" }, { 3, "DAQUI" } }));

    // An edit of a client that the other computer saved meanwhile is refused; the screen shows theirs.
    QTest::mouseClick(form.bar()->button(RecordBar::First), Qt::LeftButton);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA"));
    QTest::keyClicks(line(form, "Nome"), QStringLiteral("x"));
    QCOMPARE(form.table().state(), Table::State::Edit);
    // The other connection changes client 1 after this form has started its edit.
    QVERIFY(sql::exec(*other, QStringLiteral("UPDATE tbCliente SET Nome = 'ANA MARIA' WHERE Codigo = 1")).ok());
    m_prompt->no(); // what was typed is offered back; not this time
    // Post finds the change, shows a message and asks whether to keep the typing. On No the edit
    // is dropped and the screen shows the other computer's name.
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    QVERIFY2(m_prompt->lastMessage().contains(QStringLiteral("alterado em outro computador")), qPrintable(m_prompt->lastMessage()));
    QVERIFY(m_prompt->queueEmpty());
    QCOMPARE(form.table().state(), Table::State::Browse);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA MARIA"));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Nome FROM tbCliente WHERE Codigo = 1")).scalar().toString(),
        QStringLiteral("ANA MARIA"));

    // The other computer saves the client again while this one types; taken back this time, the
    // typing goes over the record as the other left it, and is saved with the next "Gravar".
    QTest::keyClicks(line(form, "Nome"), QStringLiteral(" LIMA"));
    // The other connection saves client 1 again while this form is editing it.
    QVERIFY(sql::exec(*other, QStringLiteral("UPDATE tbCliente SET Fone = '(81)2222-3333' WHERE Codigo = 1")).ok());
    m_prompt->yes();
    // On Yes the screen reloads the other computer's record, stays in Edit and lays the typed name
    // over it, so the phone from the other connection and ANA MARIA LIMA are both shown.
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    QVERIFY(m_prompt->queueEmpty());
    QCOMPARE(form.table().state(), Table::State::Edit);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA MARIA LIMA"));
    QCOMPARE(line(form, "Fone")->text(), QStringLiteral("(81)2222-3333"));
    // The second Post finds no further change and stores both the name and the phone.
    QTest::mouseClick(form.bar()->button(RecordBar::Post), Qt::LeftButton);
    QCOMPARE(form.table().state(), Table::State::Browse);
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Nome, Fone FROM tbCliente WHERE Codigo = 1")).rows.first(),
        QVariantList({ "ANA MARIA LIMA", "(81)2222-3333" }));
}

// QTEST_MAIN creates the application object and runs each private slot of the test class.
QTEST_MAIN(TestClientScreen)
#include "tst_clientscreen.moc"
