/*
 * Qt Test suite for the receipts and promissory notes screen (TFormReciboNP), with its receipt
 * page and note page. init builds a fresh test database with two clients and one company, a
 * ScriptedPrompt that records messages and answers questions, and a clock fixed at 07/01/2009
 * 09:30. cleanup drops them in reverse order, so each test row starts from the same state. Each
 * test drives the widgets through the pick and type helpers, like a user would. It then checks the
 * page's Table, the rows in cadastro or BD_NP, and the prompt's messages. The printing tests check
 * the laid-out document, or the text pdftotext reads back from an exported PDF.
 */
#include "../printing/PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "cash/NotePage.h"
#include "cash/ReceiptLayouts.h"
#include "cash/ReceiptPage.h"
#include "cash/ReceiptsScreen.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/EntryLists.h"
#include "printing/Layout.h"
#include "printing/PageModel.h"
#include "printing/Painting.h"
#include "registries/ClientsScreen.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using printing::test::runTool;

namespace {

// The range refusal, which the screens show after the caption of the amount box.
const QString outOfRange = QStringLiteral("O valor está fora do intervalo permitido.O número deve ser maior ou igual a "
                                          "zero e menor que 999.999,99. Se não for corrigido o número não será "
                                          "escrito por extenso.");
// The words expected for 1.555,23 on both receipts and notes.
const QString words1555 = QStringLiteral("Um Mil, e Quinhentos e Cinqüenta e Cinco Reais, e Vinte e Três Centavos.");

// Returns null when the box is not a line edit.
QLineEdit* line(QWidget* box) { return qobject_cast<QLineEdit*>(box); }

// Picks an item of a drop-down as the user does with the mouse.
void pick(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    // A name missing from an editable drop-down is typed in instead, as a user would do.
    if (i < 0 && box->isEditable()) {
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), text);
        return;
    }
    // Any other missing text fails the test. An empty text that is not found falls back to index
    // 0.
    QVERIFY2(i >= 0 || text.isEmpty(), qPrintable(text));
    box->setCurrentIndex(std::max(i, 0));
    Q_EMIT box->activated(box->currentIndex());
    Q_EMIT box->textActivated(box->currentText());
}

// Works on line edits and, through their line edit, on editable drop-downs. Everything is selected
// first, so the typed text replaces the old content.
void type(QWidget* box, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (auto* combo = qobject_cast<QComboBox*>(box))
        edit = combo->lineEdit();
    // A non-editable drop-down has no line edit, and that stops the test here.
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Reads the first column of the first row as an int, as COUNT(*) returns it.
int count(Database& db, const QString& statement) { return sql::select(db, statement).scalar().toInt(); }

// Exports the report to a PDF and reads its text back with pdftotext -raw. simplified() turns
// every run of spaces and line breaks into one space, so expected phrases match across printed
// line breaks.
QString pdfText(const printing::Report& report, const QString& path)
{
    const QString error = printing::exportPdf(report, path);
    // A failed export returns its reason as the text, so the later search fails and shows why.
    if (!error.isEmpty())
        return QStringLiteral("export failed: ") + error;
    return QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-raw"), path, QStringLiteral("-") }))
        .simplified();
}

} // namespace

class TestReceipts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void numbering_data();
    void numbering();
    void leavingTheValue_data();
    void leavingTheValue();
    void refusedValueIsNeverStored_data();
    void refusedValueIsNeverStored();
    void refusedAmountNamesItsBox_data();
    void refusedAmountNamesItsBox();
    void dueDateWords_data();
    void dueDateWords();
    void cancelTouchesOnlyItsPage_data();
    void cancelTouchesOnlyItsPage();
    void clientByCode();
    void choicesFillTheBoxes();
    void issuerListsRemembered();
    void searches();
    void printingChoices();
    void keysMoveTheFocus();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void layoutsReadBackFromPdf_data();
    void layoutsReadBackFromPdf();
    void logoOfTheShopOrBuiltIn();

private:
    Database& db() { return m_tdb->db(); }
    // Fixture state is rebuilt by init for every test function and every data row, so no test sees
    // another's rows or messages.
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
};

void TestReceipts::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    // Every "today" the screens print comes from this clock: "07 de janeiro de 2009" in words and
    // 07/01/2009 in figures.
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2009, 1, 7), QTime(9, 30)));
    // Clients 5 (ANA SOUZA) and 9 (BRUNO LIMA). clientByCode expects the clients screen to open at
    // BRUNO LIMA.
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Endereco, CIC, RG, Cidade, UF, ANO, Msg) VALUES "
                       "(5, 'ANA SOUZA', 'RUA A, 10', '111.222.333-44', '12345', 'CAMPINAS', 'SP', 'X', 'M'), "
                       "(9, 'BRUNO LIMA', 'AV B, 20', '555.666.777-88', '98765', 'SANTOS', 'SP', 'X', 'M')"))
                .ok());
    // The single company, offered as issuer and as payee.
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO empresa (Empresa, Cnpj, IE, \"end\") VALUES "
                       "('LOJA ZETA LTDA', '12.345.678/0001-90', '123.456', 'RUA DO COMERCIO, 1')"))
                .ok());
}

void TestReceipts::cleanup()
{
    // Released in reverse order of creation, the database last.
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

void TestReceipts::numbering_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("expected");
    QTest::newRow("first receipt") << false << QList<int>() << 1;
    // The next number is the highest existing code plus one, not the count plus one: codes 3, 41
    // and 17 give 42.
    QTest::newRow("receipts up to 41") << false << QList<int>({ 3, 41, 17 }) << 42;
    QTest::newRow("first note") << true << QList<int>() << 1;
    QTest::newRow("notes up to 41") << true << QList<int>({ 41, 2 }) << 42;
}

void TestReceipts::numbering()
{
    QFETCH(bool, notes);
    QFETCH(QList<int>, existing);
    QFETCH(int, expected);
    // Notes are stored in BD_NP and receipts in cadastro; both number by Codigo.
    const QString table = notes ? QStringLiteral("BD_NP") : QStringLiteral("cadastro");
    for (int code : existing)
        QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO %1 (Codigo) VALUES (?)").arg(table), { code }).ok());
    TFormReciboNP form(db(), QStringLiteral("S"));
    // Starts a new document, fills what a save needs (a note also needs its due date) and returns
    // whether gravar succeeded.
    auto issue = [&](const QString& value) {
        if (notes) {
            NotePage* p = form.notes();
            p->novo();
            pick(p->dayBox(), QStringLiteral("10"));
            pick(p->monthBox(), QStringLiteral("02"));
            pick(p->yearBox(), QStringLiteral("2011"));
            type(p->box(QStringLiteral("Valor")), value);
            return p->gravar();
        }
        ReceiptPage* p = form.receipts();
        p->novo();
        type(p->box(QStringLiteral("Valor2")), value);
        return p->gravar();
    };
    QWidget* number
        = notes ? form.notes()->box(QStringLiteral("Codigo")) : form.receipts()->box(QStringLiteral("Codigo"));
    QVERIFY(issue(QStringLiteral("10")));
    // The number box shows the code padded with zeros to six digits: 42 becomes "000042".
    QCOMPARE(line(number)->text(), QStringLiteral("%1").arg(expected, 6, 10, QLatin1Char('0')));
    // A second save takes the next number, so both codes exist exactly once.
    QVERIFY(issue(QStringLiteral("20")));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Codigo = %2").arg(table).arg(expected)), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Codigo = %2").arg(table).arg(expected + 1)), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), int(existing.size()) + 2);
    QVERIFY(m_prompt->messages().isEmpty());
}

void TestReceipts::leavingTheValue_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("withDueDate");
    QTest::newRow("receipt 1555,23") << false << QStringLiteral("1555,23") << false;
    // The amount as the box shows it, with its thousands point, is read back to the same value.
    QTest::newRow("receipt 1.555,23 as shown") << false << QStringLiteral("1.555,23") << false;
    QTest::newRow("note 1555,23") << true << QStringLiteral("1555,23") << true;
    // The note's due date is checked first and only tells; the amount is taken all the same.
    QTest::newRow("note without its due date") << true << QStringLiteral("1555,23") << false;
}

// Typing the amount and leaving the box with Enter writes the words, shows the figures with their
// thousands point and dates the document today.
void TestReceipts::leavingTheValue()
{
    QFETCH(bool, notes);
    QFETCH(QString, typed);
    QFETCH(bool, withDueDate);
    TFormReciboNP form(db(), QStringLiteral("S"));
    // Page 1 holds the notes and page 0 the receipts.
    form.pages()->setCurrentIndex(notes ? 1 : 0);
    form.show();
    form.activateWindow();
    // The window must be active for focus and key events to reach its boxes.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Table& t = notes ? form.notes()->table() : form.receipts()->table();
    QWidget* value
        = notes ? form.notes()->box(QStringLiteral("Valor")) : form.receipts()->box(QStringLiteral("Valor2"));
    if (notes) {
        form.notes()->novo();
        if (withDueDate) {
            pick(form.notes()->dayBox(), QStringLiteral("07"));
            pick(form.notes()->monthBox(), QStringLiteral("01"));
            pick(form.notes()->yearBox(), QStringLiteral("2011"));
        }
    } else {
        form.receipts()->novo();
    }
    value->setFocus();
    // Focus changes arrive through events, hence the retrying comparisons.
    QTRY_COMPARE(QApplication::focusWidget(), value);
    type(value, typed);
    // Return leaves the box, which writes the words and reformats the figures.
    QTest::keyClick(value, Qt::Key_Return);
    // The words go to "Ou" on a note and to "Importancia" on a receipt.
    const QString wordsField = notes ? QStringLiteral("Ou") : QStringLiteral("Importancia");
    QTRY_COMPARE(t.text(wordsField), words1555);
    QCOMPARE(line(value)->text(), QStringLiteral("1.555,23"));
    QCOMPARE(t.text(notes ? QStringLiteral("Data extenso") : QStringLiteral("Dia mes")),
        QStringLiteral("07 de janeiro de 2009"));
    // On a receipt, Enter moves on to "Referente".
    if (!notes)
        QTRY_COMPARE(QApplication::focusWidget(), form.receipts()->box(QStringLiteral("Referente")));
    // The missing due date only warns. The amount and words are still written, and the test stops
    // before saving.
    if (notes && !withDueDate) {
        QCOMPARE(m_prompt->messages(), QStringList({ QStringLiteral("Preencha data corretamente!") }));
        return;
    }
    QVERIFY(m_prompt->messages().isEmpty());
    QVERIFY(notes ? form.notes()->gravar() : form.receipts()->gravar());
    const QString table = notes ? QStringLiteral("BD_NP") : QStringLiteral("cadastro");
    const QString valueField = notes ? QStringLiteral("Valor") : QStringLiteral("Valor2");
    const sql::Result stored
        = sql::select(db(), QStringLiteral("SELECT %1, %2 FROM %3").arg(valueField, wordsField, table));
    QCOMPARE(stored.size(), 1);
    // The amount is stored as the shown text, thousands point included.
    QCOMPARE(stored.rows[0][0].toString(), QStringLiteral("1.555,23"));
    QCOMPARE(stored.rows[0][1].toString(), words1555);
}

void TestReceipts::refusedValueIsNeverStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString box = QStringLiteral("Valor do Recibo: ");
    QTest::newRow("blank") << QString() << box + QStringLiteral("Valor Não pode ser nulo!");
    QTest::newRow("above the range") << QStringLiteral("1000000") << box + outOfRange;
    // Rounded to the cent, 999.999,995 becomes 1.000.000,00, which is past the 999.999,99 the
    // message allows.
    QTest::newRow("rounds above the range") << QStringLiteral("999.999,995") << box + outOfRange;
}

// A value the words cannot be written for keeps the focus in its box, and neither saving nor
// printing takes the receipt without its words.
void TestReceipts::refusedValueIsNeverStored()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TFormReciboNP form(db(), QStringLiteral("S"));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ReceiptPage* page = form.receipts();
    page->novo();
    QWidget* value = page->box(QStringLiteral("Valor2"));
    value->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), value);
    // The blank row types nothing, so the box stays empty.
    if (!typed.isEmpty())
        type(value, typed);
    QTest::keyClick(value, Qt::Key_Return);
    QTRY_COMPARE(m_prompt->messages(), QStringList({ message }));
    QTRY_COMPARE(QApplication::focusWidget(), value);
    // A refused value never gets its words.
    QCOMPARE(page->table().text(QStringLiteral("Importancia")), QString());

    m_prompt->clear();
    // Saving repeats the same refusal, and no receipt reaches cadastro.
    QVERIFY(!page->gravar());
    QCOMPARE(m_prompt->messages(), QStringList({ message }));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM cadastro")), 0);

    m_prompt->clear();
    int previewed = 0;
    // The previewer is replaced by a counter, so a print that went through would count one instead
    // of opening a preview.
    page->setPreviewer([&](const printing::Report&) { ++previewed; });
    // The personalised model prints straight away; without a model, the button only opens the
    // copies panel.
    page->personalised()->setChecked(true);
    page->button(QStringLiteral("&Imprimir..."))->click();
    QCOMPARE(m_prompt->messages(), QStringList({ message }));
    QCOMPARE(previewed, 0);
}

// The amount box of either page, refused: the message starts with the box's caption and the focus
// is back in the box, its text selected to be typed over.
void TestReceipts::refusedAmountNamesItsBox_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("receipt, blank") << false << QString()
                                    << QStringLiteral("Valor do Recibo: Valor Não pode ser nulo!");
    QTest::newRow("receipt, too big") << false << QStringLiteral("1000000")
                                      << QStringLiteral("Valor do Recibo: ") + outOfRange;
    QTest::newRow("note, blank") << true << QString() << QStringLiteral("Valor da nota: Valor Não pode ser nulo!");
    QTest::newRow("note, too big") << true << QStringLiteral("2000000")
                                   << QStringLiteral("Valor da nota: ") + outOfRange;
}

void TestReceipts::refusedAmountNamesItsBox()
{
    QFETCH(bool, notes);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TFormReciboNP form(db(), QStringLiteral("S"));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* value = nullptr;
    if (notes) {
        // The notes page is made current so that its box can take the focus.
        form.pages()->setCurrentIndex(1);
        form.notes()->novo();
        value = form.notes()->box(QStringLiteral("Valor"));
    } else {
        form.receipts()->novo();
        value = form.receipts()->box(QStringLiteral("Valor2"));
    }
    value->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), value);
    if (!typed.isEmpty())
        type(value, typed);
    QTest::keyClick(value, Qt::Key_Return);
    // A note without its due date says so first; the amount's refusal comes last.
    QTRY_COMPARE(m_prompt->lastMessage(), message);
    QTRY_COMPARE(QApplication::focusWidget(), value);
    // The whole text is selected, so the next typing replaces it.
    QCOMPARE(static_cast<QLineEdit*>(value)->selectedText(), static_cast<QLineEdit*>(value)->text());
}

void TestReceipts::dueDateWords_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("aos"); // empty: the date is refused
    QTest::newRow("07/01/2009") << "07"
                                << "01"
                                << "2009"
                                << "Ao(s) sete dia(s) do mes de janeiro do ano de dois mil e nove";
    QTest::newRow("31/12/2030") << "31"
                                << "12"
                                << "2030"
                                << "Ao(s) trinta e um dia(s) do mes de dezembro do ano de dois mil e trinta";
    QTest::newRow("month missing") << "07"
                                   << ""
                                   << "2009" << QString();
    QTest::newRow("31/02") << "31"
                           << "02"
                           << "2012" << QString();
}

void TestReceipts::dueDateWords()
{
    QFETCH(QString, day);
    QFETCH(QString, month);
    QFETCH(QString, year);
    QFETCH(QString, aos);
    TFormReciboNP form(db(), QStringLiteral("S"));
    NotePage* page = form.notes();
    page->novo();
    // The words for 01/03/2011, the date picked first.
    const QString earlier = QStringLiteral("Ao(s) um dia(s) do mes de março do ano de dois mil e onze");
    pick(page->dayBox(), QStringLiteral("01"));
    pick(page->monthBox(), QStringLiteral("03"));
    pick(page->yearBox(), QStringLiteral("2011"));
    // The words follow the date as it is picked.
    QCOMPARE(page->table().text(QStringLiteral("Aos")), earlier);

    // The month is picked first. An empty month text picks the empty item, or else index 0.
    pick(page->monthBox(), month);
    pick(page->dayBox(), day);
    pick(page->yearBox(), year);
    // The words before the button, which a refused date must leave unchanged.
    const QString before = page->table().text(QStringLiteral("Aos"));
    // fillDueWords writes the words for the picked date, or refuses a date that is missing or does
    // not exist.
    page->fillDueWords()->click();
    if (aos.isEmpty()) {
        QCOMPARE(m_prompt->messages(), QStringList({ QStringLiteral("Preencha data corretamente!") }));
        QCOMPARE(page->table().text(QStringLiteral("Aos")), before);
        // Nor is the note kept with words that are not its date's.
        type(page->box(QStringLiteral("Valor")), QStringLiteral("50"));
        // A note whose due date is refused cannot be saved, even with its amount typed.
        QVERIFY(!page->gravar());
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM BD_NP")), 0);
    } else {
        QVERIFY(m_prompt->messages().isEmpty());
        QCOMPARE(page->table().text(QStringLiteral("Aos")), aos);
        // The box shows the same words as the table holds.
        QCOMPARE(line(page->box(QStringLiteral("Aos")))->text(), aos);
    }
}

void TestReceipts::cancelTouchesOnlyItsPage_data()
{
    QTest::addColumn<bool>("cancelNotes");
    QTest::newRow("cancel the receipt") << false;
    QTest::newRow("cancel the note") << true;
}

void TestReceipts::cancelTouchesOnlyItsPage()
{
    QFETCH(bool, cancelNotes);
    TFormReciboNP form(db(), QStringLiteral("S"));
    ReceiptPage* receipts = form.receipts();
    NotePage* notes = form.notes();
    // Both pages are in insert mode at the same time, each with its own typed text.
    receipts->novo();
    type(receipts->box(QStringLiteral("Referente")), QStringLiteral("CONSERTO"));
    notes->novo();
    type(notes->box(QStringLiteral("Msg")), QStringLiteral("SEM JUROS"));
    QVERIFY(receipts->button(QStringLiteral("&Cancelar"))->isEnabled());
    QVERIFY(notes->button(QStringLiteral("&Cancelar"))->isEnabled());

    if (cancelNotes)
        notes->button(QStringLiteral("&Cancelar"))->click();
    else
        receipts->button(QStringLiteral("&Cancelar"))->click();

    Table& cancelled = cancelNotes ? notes->table() : receipts->table();
    Table& kept = cancelNotes ? receipts->table() : notes->table();
    // The cancelled page goes back to browsing, empty, since neither table has rows.
    QCOMPARE(cancelled.state(), Table::State::Browse);
    QVERIFY(cancelled.isEmpty());
    QCOMPARE(kept.state(), Table::State::Insert);
    // flushEditors moves the box texts into the table, so the kept page's typed text can be read
    // back.
    QVERIFY(kept.flushEditors());
    QCOMPARE(kept.text(cancelNotes ? QStringLiteral("Referente") : QStringLiteral("Msg")),
        cancelNotes ? QStringLiteral("CONSERTO") : QStringLiteral("SEM JUROS"));
    // Only the cancelled page's Cancel is disabled; the other page can still be saved.
    QVERIFY(!(cancelNotes ? notes->button(QStringLiteral("&Cancelar")) : receipts->button(QStringLiteral("&Cancelar")))
                 ->isEnabled());
    QVERIFY((cancelNotes ? receipts->button(QStringLiteral("&Gravar")) : notes->button(QStringLiteral("&Gravar")))
                ->isEnabled());
}

// Enter in "Codigo Cliente" fills the payer from the client of that code, or opens the clients
// screen at its last client when there is none.
void TestReceipts::clientByCode()
{
    TFormReciboNP form(db(), QStringLiteral("S"));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ReceiptPage* page = form.receipts();
    page->novo();
    QWidget* code = page->box(QStringLiteral("Codigo2"));
    // novo puts the focus in the client code box.
    QTRY_COMPARE(QApplication::focusWidget(), code);

    QStringList opened;
    // Catches every dialog instead of showing it. It records which client a clients screen opened
    // on, and returns 0 so nothing blocks.
    screens::ScopedInterceptor intercept([&](QDialog* d) {
        if (auto* clients = qobject_cast<TFormCliente*>(d))
            opened << clients->table().text(QStringLiteral("Nome"));
        return 0;
    });
    // No client has code 77, so the clients screen opens at its last client and the payer stays
    // empty.
    type(code, QStringLiteral("77"));
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(opened, QStringList({ QStringLiteral("BRUNO LIMA") }));
    QCOMPARE(page->table().text(QStringLiteral("Reci")), QString());

    // type selects all first, so "5" replaces "77". A known code fills the payer without any
    // dialog.
    type(code, QStringLiteral("5"));
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(page->table().text(QStringLiteral("Reci")), QStringLiteral("ANA SOUZA"));
    QCOMPARE(page->table().text(QStringLiteral("End")), QStringLiteral("RUA A, 10"));
    QCOMPARE(page->table().text(QStringLiteral("Cpfpagador")), QStringLiteral("111.222.333-44"));
    // Once the payer is filled, the focus moves on to the amount.
    QTRY_COMPARE(QApplication::focusWidget(), page->box(QStringLiteral("Valor2")));
}

void TestReceipts::choicesFillTheBoxes()
{
    TFormReciboNP form(db(), QStringLiteral("S"));
    ReceiptPage* receipts = form.receipts();
    receipts->novo();
    // Choosing a payer by name also fills the payer's code 9, address, city and state.
    pick(qobject_cast<QComboBox*>(receipts->box(QStringLiteral("Reci"))), QStringLiteral("BRUNO LIMA"));
    Table& r = receipts->table();
    QCOMPARE(r.value(QStringLiteral("Codigo2")).toInt(), 9);
    QCOMPARE(r.text(QStringLiteral("End")), QStringLiteral("AV B, 20"));
    QCOMPARE(r.text(QStringLiteral("Cidade")), QStringLiteral("SANTOS"));
    QCOMPARE(r.text(QStringLiteral("UF")), QStringLiteral("SP"));
    // The issuer starts as the choice among the companies.
    QVERIFY(receipts->findIssuer()->isChecked());
    QVERIFY(receipts->companyChoice()->isVisibleTo(receipts));
    // Choosing the company copies its CNPJ, IE and address into the issuer fields.
    pick(receipts->companyChoice(), QStringLiteral("LOJA ZETA LTDA"));
    QCOMPARE(r.text(QStringLiteral("Emitente")), QStringLiteral("LOJA ZETA LTDA"));
    QCOMPARE(r.text(QStringLiteral("Cpf")), QStringLiteral("12.345.678/0001-90"));
    QCOMPARE(r.text(QStringLiteral("Rgemitente")), QStringLiteral("123.456"));
    QCOMPARE(r.text(QStringLiteral("End2")), QStringLiteral("RUA DO COMERCIO, 1"));
    // Typing the issuer swaps the company drop-down for the editable issuer box.
    receipts->typeIssuer()->setChecked(true);
    QVERIFY(!receipts->companyChoice()->isVisibleTo(receipts));
    QVERIFY(receipts->box(QStringLiteral("Emitente"))->isVisibleTo(receipts));

    NotePage* notes = form.notes();
    notes->novo();
    // On a note, the payee company fills "Cpf", and the client chosen as issuer fills the issuer's
    // address, documents, city and state.
    pick(qobject_cast<QComboBox*>(notes->box(QStringLiteral("Pagarei"))), QStringLiteral("LOJA ZETA LTDA"));
    pick(qobject_cast<QComboBox*>(notes->box(QStringLiteral("Emitente"))), QStringLiteral("ANA SOUZA"));
    Table& n = notes->table();
    QCOMPARE(n.text(QStringLiteral("Cpf")), QStringLiteral("12.345.678/0001-90"));
    QCOMPARE(n.text(QStringLiteral("End_emitente")), QStringLiteral("RUA A, 10"));
    QCOMPARE(n.text(QStringLiteral("Cpf_emitente")), QStringLiteral("111.222.333-44"));
    QCOMPARE(n.text(QStringLiteral("Rg_emitente")), QStringLiteral("12345"));
    QCOMPARE(n.text(QStringLiteral("Cidade")), QStringLiteral("CAMPINAS"));
    QCOMPARE(n.text(QStringLiteral("Uf")), QStringLiteral("SP"));
}

// The issuer boxes offer the remembered issuers, and a receipt saved with a new one adds it.
void TestReceipts::issuerListsRemembered()
{
    // The lists are written before the screen is built, since it loads them when created. The CPF
    // list exists but is empty, and no RG list exists.
    QVERIFY(entrylists::write(QStringLiteral("emitente_nome.txt"), { QStringLiteral("JOSE DA SILVA") }));
    QVERIFY(entrylists::write(QStringLiteral("emitente_cpf.txt"), {}));
    TFormReciboNP form(db(), QStringLiteral("S"));
    ReceiptPage* page = form.receipts();
    auto* issuer = qobject_cast<QComboBox*>(page->box(QStringLiteral("Emitente")));
    QCOMPARE(issuer->count(), 1);
    QCOMPARE(issuer->itemText(0), QStringLiteral("JOSE DA SILVA"));

    page->novo();
    page->typeIssuer()->setChecked(true);
    // The name is typed in lower case and remembered in upper case.
    type(issuer, QStringLiteral("maria dos santos"));
    type(page->box(QStringLiteral("Cpf")), QStringLiteral("123.456.789-00"));
    type(page->box(QStringLiteral("Rgemitente")), QStringLiteral("7654321"));
    type(page->box(QStringLiteral("Valor2")), QStringLiteral("35"));
    QVERIFY(page->gravar());
    // A new name is added after the existing ones.
    QCOMPARE(entrylists::read(QStringLiteral("emitente_nome.txt")),
        QStringList({ QStringLiteral("JOSE DA SILVA"), QStringLiteral("MARIA DOS SANTOS") }));
    QCOMPARE(entrylists::read(QStringLiteral("emitente_cpf.txt")), QStringList({ QStringLiteral("123.456.789-00") }));
    // The lists are the user's own files, like everything else the program writes.
    const QFileDevice::Permissions others
        = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // No group or other read or write bit is set on the list file.
    QCOMPARE(QFile::permissions(m_tdb->work().file(QStringLiteral("emitente_nome.txt"))) & others,
        QFileDevice::Permissions());
    // A list the installation does not keep is not started by a receipt.
    QVERIFY(!entrylists::exists(QStringLiteral("emitente_rg.txt")));
    // The drop-down is refreshed with the new name and keeps it chosen.
    QCOMPARE(issuer->count(), 2);
    QCOMPARE(issuer->currentText(), QStringLiteral("MARIA DOS SANTOS"));

    // Saving the same issuer again adds nothing.
    page->novo();
    // This differs from a remembered name only in case. The list stays at two names.
    type(issuer, QStringLiteral("Jose da Silva"));
    type(page->box(QStringLiteral("Valor2")), QStringLiteral("1"));
    QVERIFY(page->gravar());
    QCOMPARE(entrylists::read(QStringLiteral("emitente_nome.txt")).size(), 2);
}

// "Localizar Cliente" moves the receipts to the first payer at or after the typed name;
// "Localizar Emitente" moves the notes to the first debtor whose name begins with it.
void TestReceipts::searches()
{
    QVERIFY(sql::exec(
        db(), QStringLiteral("INSERT INTO cadastro (Codigo, Reci) VALUES (1, 'CARLOS'), (2, 'ALICE'), (3, 'BEATRIZ')"))
                .ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO BD_NP (Codigo, Emitente) VALUES (1, 'PEDRO ALVES'), (2, 'Joana Reis'), "
                       "(3, 'JOAO PAULO')"))
                .ok());
    TFormReciboNP form(db(), QStringLiteral("S"));
    ReceiptPage* receipts = form.receipts();
    // The screen opens at the last receipt, code 3.
    QCOMPARE(receipts->table().value(QStringLiteral("Codigo")).toInt(), 3); // the last receipt
    // In name order (ALICE, BEATRIZ, CARLOS), "B" finds BEATRIZ.
    QTest::keyClicks(receipts->clientSearch(), QStringLiteral("B"));
    QCOMPARE(receipts->table().text(QStringLiteral("Reci")), QStringLiteral("BEATRIZ"));
    // keyClicks appends, so the search is now "BZ". The first name at or after it is CARLOS.
    QTest::keyClicks(receipts->clientSearch(), QStringLiteral("Z"));
    QCOMPARE(receipts->table().text(QStringLiteral("Reci")), QStringLiteral("CARLOS"));

    NotePage* notes = form.notes();
    // The prefix match ignores case: "jo" finds "Joana Reis" (code 2), which sorts before "JOAO
    // PAULO".
    QTest::keyClicks(notes->debtorSearch(), QStringLiteral("jo"));
    QCOMPARE(notes->table().value(QStringLiteral("Codigo")).toInt(), 2);
    // The search becomes "joao", which only "JOAO PAULO" (code 3) begins with.
    QTest::keyClicks(notes->debtorSearch(), QStringLiteral("ao"));
    QCOMPARE(notes->table().value(QStringLiteral("Codigo")).toInt(), 3);
    // Searching moves the record without entering edit mode.
    QCOMPARE(notes->table().state(), Table::State::Browse);
}

// "&Imprimir..." prints the personalised receipt, or opens and closes the copies panel; each copies
// button prints the standard receipt in that many copies, with the logo of the logo setting.
void TestReceipts::printingChoices()
{
    QImage shopLogo(300, 200, QImage::Format_RGB32);
    shopLogo.fill(Qt::darkGreen);
    const QString logoFile = m_tdb->work().file(QStringLiteral("marca.png"));
    QVERIFY(shopLogo.save(logoFile));
    // The delivered database holds the logo setting's one record; the shop points it at its picture.
    QCOMPARE(sql::exec(db(), QStringLiteral("UPDATE logo SET LogoCaminho = ?"), { logoFile }).affected, 1);
    // A receipt with no payer CPF, to check the personalised text further down.
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO cadastro (Codigo, Reci, Valor2, Importancia) VALUES "
                       "(4, 'ANA SOUZA', '10,00', 'Dez Reais.')"))
                .ok());
    TFormReciboNP form(db(), QStringLiteral("S"));
    form.show();
    ReceiptPage* page = form.receipts();
    QList<printing::Document> printed;
    // Each print is laid out and kept in place of a preview, so the documents can be inspected.
    page->setPreviewer([&](const printing::Report& r) {
        const printing::LayoutResult laid = printing::layoutReport(r);
        QVERIFY(laid.ok());
        printed << laid.document;
    });
    // Counts "RECIBO" titles on the first page, one for each copy on the sheet.
    const auto titles
        = [](const printing::Document& d) { return int(d.pages.value(0).textList().count(QStringLiteral("RECIBO"))); };
    QPushButton* print = page->button(QStringLiteral("&Imprimir..."));

    // Neither model chosen: the copies panel, opened and closed by the same button.
    QVERIFY(!page->copiesPanel()->isVisible());
    print->click();
    QVERIFY(page->copiesPanel()->isVisible());
    // One copy is the default, so only its print button shows.
    QVERIFY(page->oneCopy()->isChecked());
    QVERIFY(page->printOne()->isVisible());
    QVERIFY(!page->printTwo()->isVisible());
    print->click();
    QVERIFY(!page->copiesPanel()->isVisible());
    QVERIFY(printed.isEmpty());

    // The standard model: print opens the panel, and the copy button prints and closes it.
    page->standard()->setChecked(true);
    print->click();
    page->printOne()->click();
    QVERIFY(!page->copiesPanel()->isVisible());
    print->click();
    // Choosing two copies swaps which print button is shown.
    page->twoCopies()->setChecked(true);
    QVERIFY(!page->printOne()->isVisible());
    QVERIFY(page->printTwo()->isVisible());
    page->printTwo()->click();
    // The personalised model prints at once, with the receipt twice on the page, and no panel
    // opens.
    page->personalised()->setChecked(true);
    print->click();
    QVERIFY(!page->copiesPanel()->isVisible());

    // Three prints: standard with one copy, standard with two, then personalised.
    QCOMPARE(printed.size(), 3);
    QCOMPARE(titles(printed[0]), 1);
    QCOMPARE(titles(printed[1]), 2);
    QCOMPARE(titles(printed[2]), 2);
    // No payer's CPF typed: no "CPF/CNPJ n°" with nothing after it.
    QVERIFY(printed[2].pages[0].textList().join(u' ').contains(
        QStringLiteral("Recebi(emos) de: ANA SOUZA, A importância supra de: ***Dez Reais.*** - Referente a: .")));
    // The shop logo is recognised among the first print's pictures by its 300×200 size.
    bool shopLogoPrinted = false;
    for (const printing::PictureBox& p : printed[0].pages[0].pictures)
        shopLogoPrinted = shopLogoPrinted || p.image.size() == shopLogo.size();
    QVERIFY(shopLogoPrinted);
    QVERIFY(m_prompt->messages().isEmpty());
}

// Enter goes on to the next box, in the order a receipt is filled in; Esc goes back.
void TestReceipts::keysMoveTheFocus()
{
    TFormReciboNP form(db(), QStringLiteral("S"));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ReceiptPage* page = form.receipts();
    page->novo();
    QWidget* reference = page->box(QStringLiteral("Referente"));
    QWidget* city = page->box(QStringLiteral("Cidade"));
    reference->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), reference);
    // Enter from "Referente" goes on to "Cidade".
    QTest::keyClick(reference, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), city);
    QTest::keyClick(city, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), reference);
    QVERIFY(form.isVisible()); // Esc does not close the screen
    QWidget* rg = page->box(QStringLiteral("Rgemitente"));
    // Typing the issuer shows the issuer boxes, "Rgemitente" among them.
    page->typeIssuer()->setChecked(true);
    rg->setFocus();
    // The RG box may hand its focus to a child widget, so either one counts.
    QTRY_VERIFY(rg->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == rg);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), page->box(QStringLiteral("Obs_recibo")));
}

void TestReceipts::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("question");
    QTest::newRow("receipt") << false << QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?");
    QTest::newRow("note") << true << QStringLiteral("Deseja realmente apagar essa nota?");
}

// "&Apagar" asks, titled "Exclusão"; No keeps the document, Yes deletes it and no other.
void TestReceipts::deleteAsksFirst()
{
    QFETCH(bool, notes);
    QFETCH(QString, question);
    const QString table = notes ? QStringLiteral("BD_NP") : QStringLiteral("cadastro");
    // Two documents. The screen opens at the last one, code 2, which is the one deleted below.
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO %1 (Codigo) VALUES (1), (2)").arg(table)).ok());
    TFormReciboNP form(db(), QStringLiteral("S"));
    QPushButton* remove
        = notes ? form.notes()->button(QStringLiteral("&Apagar")) : form.receipts()->button(QStringLiteral("&Apagar"));
    QVERIFY(remove->isEnabled());
    // The scripted answer to the next question is No.
    m_prompt->no();
    remove->click();
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 2);
    m_prompt->yes();
    remove->click();
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Codigo = 1").arg(table)), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 1);
    // One question for each click, both with the same text and title.
    QCOMPARE(m_prompt->shown.size(), 2);
    for (const ScriptedPrompt::Shown& shown : m_prompt->shown) {
        QCOMPARE(shown.kind, ScriptedPrompt::Shown::Question);
        QCOMPARE(shown.text, question);
        QCOMPARE(shown.title, QStringLiteral("Exclusão"));
    }
}

void TestReceipts::layoutsReadBackFromPdf_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("expected");
    // The personalised receipt prints this text twice on one page, as the row below expects.
    const QStringList receipt { "RECIBO", "Valor R$", "***1.555,23***",
        "Recebi(emos) de: ANA SOUZA - CPF/CNPJ n° 111.222.333-44, A importância supra de: ***" + words1555
            + "*** - Referente a: CONSERTO DE TV.",
        "CAMPINAS - SP, 07 de janeiro de 2009", "LOJA ZETA LTDA", "RG/IE Nº 123.456",
        "CPF/CNPJ Nº 12.345.678/0001-90" };
    QTest::newRow("personalised") << "personalised" << receipt + receipt;
    // The standard receipt shows the code padded to six digits, "Nº 000042".
    const QStringList standard { "Nº 000042", "RECIBO", "***1.555,23***", "Recebi(emos) de:", "ANA SOUZA",
        "Endereço:", "RUA A, 10", "A importância supra de: ***" + words1555 + "***", "Referente:", "CONSERTO DE TV",
        "CAMPINAS - SP, 07 de janeiro de 2009", "Emitente:", "LOJA ZETA LTDA", "Endereço:", "RUA DO COMERCIO, 1",
        "12.345.678/0001-90", "CPF/CNPJ Nº", "Observações:", "GARANTIA DE 90 DIAS" };
    QTest::newRow("standard, one copy") << "standard1" << standard;
    QTest::newRow("standard, two copies") << "standard2" << standard + standard;
    QTest::newRow("promissory note")
        << "note"
        << QStringList { "Vencimento, 07 de 01 de 2011", "NOTA PROMISSÓRIA", "Nº 000003", "***1.555,23***",
               "Ao(s) sete dia(s) do mes de janeiro do ano de dois mil e onze",
               "pagarei por esta única via de nota promissória", "à", "LOJA ZETA LTDA - CNPJ/CPF: 12.345.678/0001-90",
               "Ou a sua Ordem a quantia de ***** " + words1555 + " ***** Em moeda corrente deste País", "Pagável em",
               "CAMPINAS - SP", "EMITENTE", "ANA SOUZA", "CPF / CNPJ", "111.222.333-44", "Endereço", "RUA A, 10",
               "CAMPINAS - SP, 07 de janeiro de 2009", "assinatura", "Observações:", "SEM JUROS" };
}

void TestReceipts::layoutsReadBackFromPdf()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, expected);
    const QVariantMap receipt { { "Codigo", 42 }, { "Reci", "ANA SOUZA" }, { "Cpfpagador", "111.222.333-44" },
        { "End", "RUA A, 10" }, { "Valor2", "1.555,23" }, { "Importancia", words1555 },
        { "Referente", "CONSERTO DE TV" }, { "Cidade", "CAMPINAS" }, { "UF", "SP" },
        { "Dia mes", "07 de janeiro de 2009" }, { "Emitente", "LOJA ZETA LTDA" }, { "Cpf", "12.345.678/0001-90" },
        { "Rgemitente", "123.456" }, { "End2", "RUA DO COMERCIO, 1" }, { "Obs_recibo", "GARANTIA DE 90 DIAS" } };
    // Codigo, Dia and Ano come as doubles, yet they print as "Nº 000003" and "07 de 01 de 2011".
    const QVariantMap note { { "Codigo", 3.0 }, { "Valor", "1.555,23" },
        { "Aos", "Ao(s) sete dia(s) do mes de janeiro do ano de dois mil e onze" }, { "Pagarei", "LOJA ZETA LTDA" },
        { "Cpf", "12.345.678/0001-90" }, { "Dia", 7.0 }, { "Mes", "01" }, { "Ano", 2011.0 }, { "Ou", words1555 },
        { "Cidade", "CAMPINAS" }, { "Uf", "SP" }, { "Data extenso", "07 de janeiro de 2009" },
        { "Emitente", "ANA SOUZA" }, { "Cpf_emitente", "111.222.333-44" }, { "Rg_emitente", "12345" },
        { "End_emitente", "RUA A, 10" }, { "Msg", "SEM JUROS" } };
    printing::Report report;
    if (layout == QLatin1String("personalised"))
        report = receipts::personalisedReceipt(receipt);
    else if (layout.startsWith(QLatin1String("standard")))
        report = receipts::standardReceipt(receipt, layout.endsWith(u'2') ? 2 : 1, {});
    else
        report = receipts::promissoryNote(note);
    QVERIFY(!report.page().isLandscape());
    const QString text = pdfText(report, m_tdb->work().file(layout + QStringLiteral(".pdf")));
    // Each expected phrase is searched only after the end of the previous match, so the order on
    // the page is checked as well.
    qsizetype at = 0;
    for (const QString& e : expected) {
        const qsizetype found = text.indexOf(e, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" not after %2 in:\n%3").arg(e).arg(at).arg(text)));
        at = found + e.size();
    }
    // Printed with the date and time of printing.
    QVERIFY(layout == QLatin1String("note") || text.contains(QStringLiteral("07/01/2009")));
    const printing::LayoutResult laid = printing::layoutReport(report);
    QVERIFY(laid.ok());
    // Even two copies, or the receipt printed twice, fit on a single page.
    QCOMPARE(laid.document.pages.size(), 1);
}

// The standard receipt carries the shop's logo when the setting names a readable picture, and the
// built-in one when it names none or one that is gone.
void TestReceipts::logoOfTheShopOrBuiltIn()
{
    QImage shopLogo(320, 210, QImage::Format_RGB32);
    shopLogo.fill(QColor(200, 30, 30));
    const QString logoFile = m_tdb->work().file(QStringLiteral("logo_loja.png"));
    QVERIFY(shopLogo.save(logoFile));
    const QVariantMap receipt { { "Codigo", 1 }, { "Reci", "ANA SOUZA" }, { "Valor2", "10,00" },
        { "Importancia", "Dez Reais." }, { "Emitente", "LOJA ZETA LTDA" } };
    // The logo is found by its rectangle on the page, in millimetres.
    const QRectF logoPlace(152, 106, 32, 21);
    // Returns a null image when the layout fails or no picture sits at that rectangle.
    auto logoIn = [&](const QString& file) {
        const printing::LayoutResult laid = printing::layoutReport(receipts::standardReceipt(receipt, 1, file));
        if (!laid.ok() || laid.document.pages.isEmpty())
            return QImage();
        for (const printing::PictureBox& p : laid.document.pages[0].pictures)
            if (p.rectMm == logoPlace)
                return p.image;
        return QImage();
    };
    // The shop's picture is printed, recognised by its size and its colour.
    QCOMPARE(logoIn(logoFile).size(), shopLogo.size());
    QCOMPARE(logoIn(logoFile).pixelColor(10, 10), QColor(200, 30, 30));
    const QImage builtIn = logoIn(QString());
    QVERIFY(!builtIn.isNull());
    QVERIFY(builtIn.size() != shopLogo.size());
    // A named file that does not exist gives the same image as no file.
    QCOMPARE(logoIn(m_tdb->work().file(QStringLiteral("gone.png"))), builtIn);

    // Either way the texts of the receipt print.
    for (const QString& file : { logoFile, QString() }) {
        const QString text
            = pdfText(receipts::standardReceipt(receipt, 1, file), m_tdb->work().file(QStringLiteral("logo.pdf")));
        QVERIFY2(text.contains(QStringLiteral("ANA SOUZA")) && text.contains(QStringLiteral("***10,00***")),
            qPrintable(text));
    }
}

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
