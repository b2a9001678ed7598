/*
 * Exercises the widget layer against a test database: edit masks and the real-number box on their
 * own, then line edits, memos, check boxes, radio groups, a grid model and a navigator bound
 * through FieldLink, TableModel and Navigator to a Table cursor. Each database test builds its own
 * TestDatabase and ScriptedPrompt, seeds rows with sql::exec, opens a Table, binds widgets, drives
 * them with QTest key events, and then checks the table state, the widget text, the prompt's
 * messages and what sql::select reads back. Typed keys put the table into Edit or Insert, and the
 * value reaches the database only on post, which a move such as next() also triggers. A refused
 * post leaves the record in its state, keeps the typed text and hands focus back to the box, so
 * tests that check focus show and activate a window first.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/RecordRules.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "widgets/EditMask.h"
#include "widgets/FieldLink.h"
#include "widgets/Navigator.h"
#include "widgets/TRealEdit.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// Each private slot runs as one test; a slot ending in _data supplies the rows that the slot of
// the same name without the suffix reads with QFETCH.
class TestWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void masks_data();
    void masks();
    void realEditTyping_data();
    void realEditTyping();
    void realEditFormats_data();
    void realEditFormats();
    void realEditMinusOnlyAtStart();

    void typingEditsAndMovingPosts();
    void maskedBoxesStoreLiterals();
    void phoneBoxTakesBothLengths_data();
    void phoneBoxTakesBothLengths();
    void incompleteMaskIsRefused();
    void refusedValueNamesItsBox_data();
    void refusedValueNamesItsBox();
    void screenReadOnlyOutlivesReloads();
    void memoTakesNoMoreThanItsField();
    void refusedPostFocusesTheBoxAndStays();
    void cancelShowsStoredValue();
    void checkAndRadio();
    void gridFollowsCursor();
    void navigatorAsksBeforeDeleting();
};

void TestWidgets::masks_data()
{
    // Each row gives a mask, the text a box shows, the value kept in the field, and whether the
    // mask counts the text as filled in.
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("complete");
    QTest::newRow("phone") << "!\\(99\\)0000-0000;1;_" << "(81)3333-4444" << "(81)3333-4444" << true;
    // A blank shown as '_' is kept as a space, so a number without area code stores "(  )" but
    // still counts as complete.
    QTest::newRow("phone no area") << "!\\(99\\)0000-0000;1;_" << "(__)3333-4444" << "(  )3333-4444" << true;
    // Two digits short of the mask: the blanks are kept as spaces and the value is not complete.
    QTest::newRow("phone short") << "!\\(99\\)0000-0000;1;_" << "(81)3333-44__" << "(81)3333-44  " << false;
    // Nothing typed at all stores an empty string and counts as complete, so an empty field is not
    // refused as incomplete.
    QTest::newRow("phone empty") << "!\\(99\\)0000-0000;1;_" << "(__)____-____" << "" << true;
    // Eleven digits fit a mask that has only ten digit places: the extra digit goes into the part
    // before the dash, giving the mobile form.
    QTest::newRow("mobile") << "!\\(99\\)0000-0000;1;_"
                            << "(81)99988-7766"
                            << "(81)99988-7766" << true;
    // Bare digits are laid into the mask's literals; with eleven digits the dash falls after five
    // of them, with ten after four.
    QTest::newRow("mobile, digits only") << "!\\(99\\)0000-0000;1;_"
                                         << "81999887766"
                                         << "(81)99988-7766" << true;
    QTest::newRow("landline, digits only") << "!\\(99\\)0000-0000;1;_"
                                           << "8133334444"
                                           << "(81)3333-4444" << true;
    // Spaces typed by the user are dropped rather than kept as blanks.
    QTest::newRow("mobile, spaced") << "!\\(99\\)0000-0000;1;_"
                                    << "(81) 99988 7766"
                                    << "(81)99988-7766" << true;
    QTest::newRow("mobile no area") << "!\\(99\\)0000-0000;1;_"
                                    << "99988-7766"
                                    << "(  )99988-7766" << true;
    QTest::newRow("cep") << "00000\\-999;1;_" << "50000-123" << "50000-123" << true;
    QTest::newRow("cpf") << "000.000.000\\-99;1;_" << "123.456.789-09" << "123.456.789-09" << true;
    QTest::newRow("date") << "!99/99/0000;1;_" << "01/02/2024" << "01/02/2024" << true;
    // The leading '9' place is optional, so "_8:30" is stored as " 8:30" and is complete.
    QTest::newRow("time") << "!90:00;1;_" << "_8:30" << " 8:30" << true;
    // With ";0" the literals are left out of the stored value, so "50000-123" is kept as
    // "50000123".
    QTest::newRow("without literals") << "00000\\-999;0;_" << "50000-123" << "50000123" << true;
}

void TestWidgets::masks()
{
    QFETCH(QString, mask);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(bool, complete);
    const EditMask m = EditMask::parse(mask);
    const EditMask::Result r = m.read(shown);
    QCOMPARE(r.value, stored);
    QCOMPARE(r.complete, complete);
    // The same mask drives a real box: a stored value shown again reads back the same.
    if (!stored.contains(u' ')) {
        QLineEdit edit;
        edit.setInputMask(m.qtInputMask());
        edit.setText(stored);
        QCOMPARE(m.read(edit.displayText()).value, stored);
    }
}

void TestWidgets::realEditTyping_data()
{
    // Keys are typed one by one into an empty TRealEdit; the text column is what the box keeps
    // after them.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::newRow("digits") << "123" << "123";
    // The point key types the decimal comma, so "12.5" becomes "12,5".
    QTest::newRow("point types comma") << "12.5" << "12,5";
    // Only one decimal separator is taken: in "1,2,3" the second comma is dropped, leaving "1,23".
    QTest::newRow("second separator refused") << "1,2,3" << "1,23";
    QTest::newRow("letters refused") << "1a2b" << "12";
    QTest::newRow("minus first") << "-5" << "-5";
    QTest::newRow("minus later refused") << "5-" << "5";
}

void TestWidgets::realEditTyping()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    TRealEdit e;
    // The box starts cleared so the keys are compared against an empty text.
    e.clear();
    QTest::keyClicks(&e, keys);
    QCOMPARE(e.text(), text);
}

void TestWidgets::realEditFormats_data()
{
    // kind is a TRealEdit::FormatReal value passed as int; size is the format size string whose
    // part after the point sets the decimals shown.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("value");
    // Number format groups thousands with '.' and shows two decimals: 1234,5 leaves the box as
    // "1.234,50".
    QTest::newRow("number") << int(TRealEdit::fNumero) << "10.2" << "1234,5" << "1.234,50" << 1234.5;
    QTest::newRow("money") << int(TRealEdit::fDinheiro) << "10.2" << "1234,5" << "R$ 1.234,50" << 1234.5;
    QTest::newRow("fixed") << int(TRealEdit::fFixo) << "10.2" << "1234,5" << "1234,50" << 1234.5;
    // With size "10.3" three decimals are shown, so 2,6755 is shown as "2,676", while value() read
    // before leaving still gives the full 2.6755.
    QTest::newRow("three decimals") << int(TRealEdit::fFixo) << "10.3" << "2,6755" << "2,676" << 2.6755;
    // A lone minus reads as zero and is shown as "0,00" once the box is left.
    QTest::newRow("minus alone") << int(TRealEdit::fNumero) << "10.2" << "-" << "0,00" << 0.0;
    // A negative amount puts the sign before the currency prefix: "-R$ 3,00".
    QTest::newRow("negative money") << int(TRealEdit::fDinheiro) << "10.2" << "-3" << "-R$ 3,00" << -3.0;
}

void TestWidgets::realEditFormats()
{
    QFETCH(int, kind);
    QFETCH(QString, size);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, value);
    // The window owns the layout and both boxes; it is shown so that focus in and focus out really
    // reach the TRealEdit, since selection and reformatting happen on those events.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* e = new TRealEdit;
    auto* other = new QLineEdit;
    layout->addWidget(e);
    layout->addWidget(other);
    e->setFormatReal(TRealEdit::FormatReal(kind));
    e->setFormatSize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    e->setFocus();
    QCOMPARE(e->selectedText(), e->text()); // entering selects the whole text
    QTest::keyClicks(e, typed);              // and typing replaces it
    // While the box still has focus, value() reads the typed text without rounding.
    QCOMPARE(e->value(), value);
    other->setFocus(); // leaving formats again
    QCOMPARE(e->text(), shown);
    // After leaving, the value is rounded to the shown decimals, so for the three-decimal row
    // 2.6755 becomes roundTo(2.6755, 3).
    QCOMPARE(e->value(), fmt::roundTo(value, e->decimals()));
}

void TestWidgets::realEditMinusOnlyAtStart()
{
    TRealEdit e;
    e.setValue(12);
    // With the whole text selected the minus replaces it, which is the only way a minus gets in
    // after a value is set.
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_Minus);
    QCOMPARE(e.text(), QStringLiteral("-"));
    // The trailing minus is refused because it is not at the start, so the text ends as "-7".
    QTest::keyClicks(&e, QStringLiteral("7-"));
    QCOMPARE(e.text(), QStringLiteral("-7"));
    QCOMPARE(e.value(), -7.0);
}

void TestWidgets::typingEditsAndMovingPosts()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA'), (2, 'BIA')"));
    Table t(QStringLiteral("tbCliente"));
    // Ordering by byCodigo makes ANA the first record and BIA the next, which the checks after
    // next() depend on.
    t.setIndexName(QStringLiteral("byCodigo"));
    QVERIFY(t.open());
    QLineEdit name, code;
    // The options are case, mask, display format and read-only; Upper turns typed lower-case
    // letters into capitals in the box.
    FieldLink::bind(&name, t, QStringLiteral("Nome"), { FieldLink::Case::Upper, {}, {}, false });
    // Display format "000000" pads the code with zeros, so 1 is shown as "000001".
    FieldLink::bind(&code, t, QStringLiteral("Codigo"), { FieldLink::Case::Normal, {}, QStringLiteral("000000"), false });
    QCOMPARE(name.text(), QStringLiteral("ANA"));
    QCOMPARE(code.text(), QStringLiteral("000001"));
    // The binding sets the box's length limit, 50 for Nome here.
    QCOMPARE(name.maxLength(), 50);
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("carla"));
    QCOMPARE(name.text(), QStringLiteral("CARLA"));
    // Typing alone moves the table from Browse to Edit; nothing is written yet.
    QCOMPARE(t.state(), Table::State::Edit);
    // Moving to the next record posts the pending edit first, which the following SELECT proves by
    // finding CARLA in the database.
    QVERIFY(t.next());
    QCOMPARE(name.text(), QStringLiteral("BIA"));
    QCOMPARE(sql::select(tdb.db(), QStringLiteral("SELECT Nome FROM tbCliente WHERE Codigo = 1")).scalar().toString(),
        QStringLiteral("CARLA"));
    // A number typed where a number belongs; a wrong one stops the post and stays on screen.
    code.selectAll();
    // "12x" is not a number, so the post is refused and the message quotes the typed text.
    QTest::keyClicks(&code, QStringLiteral("12x"));
    QVERIFY(!t.post());
    QVERIFY(prompt.lastMessage().contains(QStringLiteral("12x")));
    QCOMPARE(t.state(), Table::State::Edit);
    // The refused text stays in the box so the user can correct it, and the table stays in Edit.
    QCOMPARE(code.text(), QStringLiteral("12x"));
    // setText clears the box before typing so the padded text does not mix with the new digits.
    code.setText(QString());
    QTest::keyClicks(&code, QStringLiteral("12"));
    QVERIFY(t.post());
    // After a successful post the box is shown again through the display format, 12 becoming
    // "000012".
    QCOMPARE(code.text(), QStringLiteral("000012"));
}

void TestWidgets::maskedBoxesStoreLiterals()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    QLineEdit phone, cep, date;
    FieldLink::bind(&phone, t, QStringLiteral("Fone"), { FieldLink::Case::Normal, QStringLiteral("!\\(99\\)0000-0000;1;_"), {}, false });
    FieldLink::bind(&cep, t, QStringLiteral("CEP"), { FieldLink::Case::Normal, QStringLiteral("00000\\-999;1;_"), {}, false });
    FieldLink::bind(&date, t, QStringLiteral("Data"), { FieldLink::Case::Normal, QStringLiteral("!99/99/0000;1;_"), {}, false });
    // Insert starts an empty record; the masked boxes show only their blanks and literals.
    QVERIFY(t.insert());
    // Each box is typed from its first position, and the mask skips over its literals, so only
    // digits are sent.
    for (auto [edit, keys] : { std::pair { &phone, "8133334444" }, { &cep, "50000123" }, { &date, "29022024" } }) {
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, QString::fromLatin1(keys));
    }
    // QVERIFY2 prints the last prompt message if the post is refused, which names the box and
    // reason.
    QVERIFY2(t.post(), qPrintable(prompt.lastMessage()));
    const auto r = sql::select(tdb.db(), QStringLiteral("SELECT Fone, CEP, Data FROM tbCliente"));
    // Phone and CEP are stored with their literals, while the date is stored as "2024-02-29";
    // 29/02/2024 is accepted because 2024 is a leap year.
    QCOMPARE(r.rows.first(), QVariantList({ "(81)3333-4444", "50000-123", "2024-02-29" }));
    // The date box shows the stored date back in day/month/year form.
    QCOMPARE(date.text(), QStringLiteral("29/02/2024"));
}

void TestWidgets::phoneBoxTakesBothLengths_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("stored");
    QTest::newRow("mobile typed bare") << "81999887766"
                                       << "(81)99988-7766";
    QTest::newRow("mobile typed with its punctuation") << "(81)99988-7766"
                                                       << "(81)99988-7766";
    QTest::newRow("landline typed bare") << "8133334444"
                                         << "(81)3333-4444";
    QTest::newRow("landline with a space") << "(81) 3333-4444"
                                           << "(81)3333-4444";
}

void TestWidgets::phoneBoxTakesBothLengths()
{
    QFETCH(QString, keys);
    QFETCH(QString, stored);
    TestDatabase tdb;
    ScriptedPrompt prompt;
    // A number kept in the older form is shown as it was.
    sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Fone) VALUES (1, '(81)3222-1111')"));
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    QLineEdit phone;
    FieldLink::bind(&phone, t, QStringLiteral("Fone"),
        { FieldLink::Case::Normal, QStringLiteral("!\\(99\\)0000-0000;1;_"), {}, false });
    QCOMPARE(phone.text(), QStringLiteral("(81)3222-1111"));
    // Selecting all and pressing Backspace empties the box before the new number is typed.
    phone.selectAll();
    QTest::keyClick(&phone, Qt::Key_Backspace);
    QTest::keyClicks(&phone, keys);
    // While typing, the box keeps the text exactly as typed, spaces and punctuation included.
    QCOMPARE(phone.text(), keys); // typed as the user likes
    // Emitting editingFinished stands for leaving the box without showing a window; it is then
    // that the text is laid into the mask.
    Q_EMIT phone.editingFinished();
    QCOMPARE(phone.text(), stored); // shown as it is kept once left
    QVERIFY2(t.post(), qPrintable(prompt.lastMessage()));
    QCOMPARE(sql::select(tdb.db(), QStringLiteral("SELECT Fone FROM tbCliente")).scalar().toString(), stored);
    QCOMPARE(phone.text(), stored);
    // Two digits more make no phone.
    QTest::keyClicks(&phone, QStringLiteral("11"));
    QVERIFY(!t.post());
    QVERIFY(prompt.lastMessage().contains(QStringLiteral("incompleto")));
    QCOMPARE(sql::select(tdb.db(), QStringLiteral("SELECT Fone FROM tbCliente")).scalar().toString(), stored);
}

void TestWidgets::screenReadOnlyOutlivesReloads()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    // Two records are needed so that next() and last() really move and reload the boxes.
    sql::exec(tdb.db(),
        QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, CIC, UF) VALUES (1, 'ANA', '111', 'PE'), "
                       "(2, 'BIA', '222', 'SP')"));
    Table t(QStringLiteral("tbCliente"));
    t.setIndexName(QStringLiteral("byCodigo"));
    QLineEdit before, after, fixed, name;
    QComboBox state;
    state.addItems({ QStringLiteral("PE"), QStringLiteral("SP") });
    // before is made read-only by the screen before binding, after is made read-only and state
    // disabled after binding; fixed is read-only through the binding option; name is left editable
    // as a check that loading does not lock every box.
    before.setReadOnly(true); // the screen's word, given before the box is bound
    FieldLink::bind(&before, t, QStringLiteral("Codigo"));
    FieldLink::bind(&after, t, QStringLiteral("CIC"));
    FieldLink::bind(&fixed, t, QStringLiteral("RG"), { FieldLink::Case::Normal, {}, {}, true });
    FieldLink::bind(&name, t, QStringLiteral("Nome"));
    FieldLink::bind(&state, t, QStringLiteral("UF"));
    after.setReadOnly(true); // and after: a locked record
    state.setEnabled(false);
    // The table is opened only after all boxes are bound, so the first load also has to respect
    // the locks.
    QVERIFY(t.open());
    // stillLocked checks all five boxes at once and names the step in the failure message.
    const auto stillLocked = [&](const char* when) {
        QVERIFY2(before.isReadOnly() && after.isReadOnly() && fixed.isReadOnly(), when);
        QVERIFY2(!state.isEnabled(), when);
        QVERIFY2(!name.isReadOnly(), when);
    };
    stillLocked("opened");
    QVERIFY(t.next());
    stillLocked("moved");
    QTest::keyClicks(&name, QStringLiteral("X"));
    QCOMPARE(t.state(), Table::State::Edit);
    stillLocked("editing");
    QVERIFY(t.post());
    stillLocked("posted");
    // refresh, close and open reload the record from the database, which must not reset the locks
    // either.
    QVERIFY(t.refresh());
    t.close();
    QVERIFY(t.open());
    stillLocked("read again");
    // The screen unlocks them when it says so.
    after.setReadOnly(false);
    state.setEnabled(true);
    QVERIFY(t.last());
    QVERIFY(!after.isReadOnly());
    QVERIFY(state.isEnabled());
    QVERIFY(before.isReadOnly());
}

void TestWidgets::memoTakesNoMoreThanItsField()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbVendas (CodVenda) VALUES (1)"));
    Table t(QStringLiteral("tbVendas"));
    QVERIFY(t.open());
    QPlainTextEdit notes;
    FieldLink::bind(&notes, t, QStringLiteral("Obs"), FieldLink::Case::Upper);
    // 250 letters typed into an empty memo; Upper is passed as the binding's only option.
    QTest::keyClicks(&notes, QString(250, u'a'));
    // What does not fit is not taken, wherever it is typed.
    notes.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&notes, QStringLiteral("bcdefgh"));
    // The memo shows the letters as typed in lower case; the upper-casing shows only in the stored
    // value below.
    QCOMPARE(notes.toPlainText(), QStringLiteral("bcdef") + QString(250, u'a'));
    QVERIFY2(t.post(), qPrintable(prompt.lastMessage()));
    QCOMPARE(sql::select(tdb.db(), QStringLiteral("SELECT Obs FROM tbVendas")).scalar().toString(),
        QStringLiteral("BCDEF") + QString(250, u'A'));
}

void TestWidgets::refusedPostFocusesTheBoxAndStays()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbMarcas (Marca) VALUES ('A'), ('B')"));
    // The rule refuses any record whose Marca is X, naming the field Marca and asking for an
    // Information icon.
    recordrules::install(QStringLiteral("tbMarcas"), QStringLiteral("test"), [](const Table& t) {
        return t.text(QStringLiteral("Marca")) == QLatin1String("X") ? std::optional(recordrules::Refusal {
                   QStringLiteral("Marca X não!"), QStringLiteral("Marca"), PromptIcon::Information, {} })
                                                                     : std::nullopt;
    });
    Table t(QStringLiteral("tbMarcas"));
    // Ordered by Marca, record 0 is A and record 1 is B.
    t.setIndexFieldNames(QStringLiteral("Marca"));
    QVERIFY(t.open());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* brand = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(brand);
    layout->addWidget(other);
    FieldLink::bind(brand, t, QStringLiteral("Marca"));
    window.show();
    window.activateWindow();
    // The window must be active for setFocus and the later focus check to work.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus is put on the other box first, so the later check proves that the refusal moves focus
    // back to brand.
    other->setFocus();
    brand->selectAll();
    QTest::keyClicks(brand, QStringLiteral("X"));
    // next() posts first; the rule refuses, so the cursor stays on record 0 in Edit with X still
    // shown.
    QVERIFY(!t.next()); // the move stops at the record
    QCOMPARE(t.recNo(), 0);
    QCOMPARE(t.state(), Table::State::Edit);
    QCOMPARE(brand->text(), QStringLiteral("X"));
    QCOMPARE(prompt.shown.last().text, QStringLiteral("Marca X não!"));
    QCOMPARE(prompt.shown.last().icon, PromptIcon::Information);
    // QTRY_COMPARE waits for the focus change to arrive through the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), brand);
    QCOMPARE(
        sql::select(tdb.db(), QStringLiteral("SELECT COUNT(*) FROM tbMarcas WHERE Marca = 'X'")).scalar().toInt(), 0);
    // The rule is installed for the table by name, not on t, so before the test ends it is
    // installed again under the same names as one that never refuses.
    recordrules::install(QStringLiteral("tbMarcas"), QStringLiteral("test"),
        [](const Table&) { return std::optional<recordrules::Refusal>(); });
}

void TestWidgets::incompleteMaskIsRefused()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    QLineEdit cep, date;
    FieldLink::bind(&cep, t, QStringLiteral("CEP"), { FieldLink::Case::Normal, QStringLiteral("00000\\-999;1;_"), {}, false });
    FieldLink::bind(&date, t, QStringLiteral("Data"), { FieldLink::Case::Normal, QStringLiteral("!99/99/0000;1;_"), {}, false });
    QVERIFY(t.insert());
    cep.setCursorPosition(0);
    // Three of the five required CEP digits leave the mask incomplete, so the post is refused with
    // "incompleto".
    QTest::keyClicks(&cep, QStringLiteral("500"));
    QVERIFY(!t.post());
    QVERIFY(prompt.lastMessage().contains(QStringLiteral("incompleto")));
    // Typing on from position 3 fills the required places and the three optional ones, giving
    // "50000-000".
    cep.setCursorPosition(3);
    QTest::keyClicks(&cep, QStringLiteral("00000"));
    date.setCursorPosition(0);
    // The mask is filled, but 31/02/2024 is no real date, so the post is refused for that reason
    // instead.
    QTest::keyClicks(&date, QStringLiteral("31022024"));
    QVERIFY(!t.post());
    QVERIFY(prompt.lastMessage().contains(QStringLiteral("não é uma data válida")));
    // Both refusals keep the record in Insert and write no row.
    QCOMPARE(t.state(), Table::State::Insert);
    QCOMPARE(sql::select(tdb.db(), QStringLiteral("SELECT COUNT(*) FROM tbCliente")).scalar().toInt(), 0);
}

// A value the field cannot take is refused with the caption of its box in the message, and the
// focus goes back to that box from wherever the user had gone.
void TestWidgets::refusedValueNamesItsBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    // The caption's '&' marks a keyboard shortcut and is left out of the message, giving "Data de
    // Cadastro:" followed by the quoted value.
    QTest::newRow("captioned box")
        << QStringLiteral("Data de &Cadastro:")
        << QStringLiteral("Data de Cadastro: '31/02/2024' não é uma data válida. Digite a data como dd/mm/aaaa.");
    // Without a buddy label the field name is used with a colon added, giving "Data: '31/02/2024'
    // ...".
    QTest::newRow("box without caption")
        << QString() << QStringLiteral("Data: '31/02/2024' não é uma data válida. Digite a data como dd/mm/aaaa.");
}

void TestWidgets::refusedValueNamesItsBox()
{
    QFETCH(QString, caption);
    QFETCH(QString, message);
    TestDatabase tdb;
    ScriptedPrompt prompt;
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* date = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    // The label is tied to the box with setBuddy, which is how the caption is found for the
    // message.
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, &window);
        label->setBuddy(date);
        layout->addWidget(label);
    }
    layout->addWidget(date);
    layout->addWidget(other);
    FieldLink::bind(
        date, t, QStringLiteral("Data"), { FieldLink::Case::Normal, QStringLiteral("!99/99/0000;1;_"), {}, false });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(t.insert());
    date->setFocus();
    date->setCursorPosition(0);
    QTest::keyClicks(date, QStringLiteral("31022024"));
    // Focus is moved away before posting so the check below shows that the refusal brings it back
    // to the date box.
    other->setFocus();
    QVERIFY(!t.post());
    QCOMPARE(prompt.lastMessage(), message);
    QTRY_COMPARE(QApplication::focusWidget(), date);
}

void TestWidgets::cancelShowsStoredValue()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA')"));
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    QLineEdit name;
    FieldLink::bind(&name, t, QStringLiteral("Nome"));
    // Without selecting, typing appends at the cursor, so the box reads "ANAX" and the table
    // enters Edit.
    QTest::keyClicks(&name, QStringLiteral("X"));
    QCOMPARE(name.text(), QStringLiteral("ANAX"));
    // cancel drops the edit, reloads the box from the stored value and returns the table to
    // Browse.
    t.cancel();
    QCOMPARE(name.text(), QStringLiteral("ANA"));
    QCOMPARE(t.state(), Table::State::Browse);
}

void TestWidgets::checkAndRadio()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    Table t(QStringLiteral("tbFunciocario"));
    QVERIFY(t.open());
    QWidget host;
    QCheckBox earns(&host);
    QRadioButton s(&host), o(&host);
    QButtonGroup group;
    group.addButton(&s, 0);
    group.addButton(&o, 1);
    // The check box stores "S" when checked and "N" when not.
    FieldLink::bind(&earns, t, QStringLiteral("Comissionario"), QStringLiteral("S"), QStringLiteral("N"));
    // Each button's id in the group picks from the list: id 0 stores "PE", id 1 stores "PB".
    FieldLink::bind(&group, t, QStringLiteral("UF"), { QStringLiteral("PE"), QStringLiteral("PB") });
    QVERIFY(t.insert());
    // On a new record the field is empty, so neither radio button is checked.
    QVERIFY(!s.isChecked() && !o.isChecked());
    earns.click();
    o.click();
    QVERIFY(t.post());
    QCOMPARE(sql::select(tdb.db(), QStringLiteral("SELECT Comissionario, UF FROM tbFunciocario")).rows.first(),
        QVariantList({ "S", "PB" }));
    // Clicking again unchecks the box; after the post the field reads "N".
    earns.click();
    QVERIFY(t.post());
    QCOMPARE(t.text(QStringLiteral("Comissionario")), QStringLiteral("N"));
}

void TestWidgets::gridFollowsCursor()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    // 300 items with Qtd equal to their number and ValorUni 2.5; descriptions are zero-padded so
    // ITEM 001 to ITEM 300 can be told apart by text.
    for (int i = 1; i <= 300; ++i)
        sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbItems (Link, Qtd, ValorUni, Descricao) VALUES (1, ?, 2.5, ?)"),
            { i, QStringLiteral("ITEM %1").arg(i, 3, 10, QLatin1Char('0')) });
    Table t(QStringLiteral("tbItems"));
    QVERIFY(t.open());
    // Each column gives field, caption, format, a zero and a calculation; the third has no field
    // and computes Total as Qtd times ValorUni.
    TableModel model(t,
        { { QStringLiteral("Descricao"), QStringLiteral("Descrição"), {}, 0, {} },
            { QStringLiteral("Qtd"), QStringLiteral("Qtd"), QStringLiteral("0.00"), 0, {} },
            { {}, QStringLiteral("Total"), QStringLiteral("#,##0.00"), 0,
                [](const auto& v) { return v(QStringLiteral("Qtd")).toDouble() * v(QStringLiteral("ValorUni")).toDouble(); } } });
    QTableView view;
    // attach ties the model to the view so that the current row and the table cursor follow each
    // other.
    model.attach(&view);
    // The grid holds a page of the view, not the view.
    QCOMPARE(model.rowCount(), TableModel::pageSize);
    QVERIFY(!model.canFetchEarlier());
    QVERIFY(model.canFetchMore({}));

    // Out of sight, the grid asks the cursor for nothing more than the cursor needs itself.
    t.last();
    // While the view is hidden, moving to the last record leaves the cursor holding at most two
    // records, because the grid reads nothing for itself.
    QVERIFY(t.window().size() <= 2);
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("ITEM 300"));
    // In sight, it shows a page around the record, read backwards from the end of the view.
    view.show();
    // Once shown, the model holds the cursor's records plus a page read backwards before them, and
    // has nothing more after the end.
    QCOMPARE(model.rowCount(), int(t.window().size()) + TableModel::pageSize);
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("ITEM 300"));
    QVERIFY(!model.canFetchMore({}));

    // Ctrl+Home is the view's first record, not the grid's first row.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(t.text(QStringLiteral("Descricao")), QStringLiteral("ITEM 001"));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("ITEM 001"));
    QCOMPARE(model.rowCount(), TableModel::pageSize);
    QVERIFY(!model.canFetchEarlier());

    // The last record in sight: the page that ends the view comes with the move, and the grid reads
    // on backwards from there.
    t.last();
    // With the view shown, last() brings just the final page, with the current row as the page's
    // last row.
    QCOMPARE(model.rowCount(), TableModel::pageSize);
    QCOMPARE(view.currentIndex().row(), TableModel::pageSize - 1);
    QVERIFY(model.canFetchEarlier());
    // fetchEarlier adds a page before the first row; with the first row ITEM 221 and 2 * pageSize
    // rows ending at ITEM 300, these checks hold only while pageSize is 40.
    model.fetchEarlier();
    QCOMPARE(model.rowCount(), 2 * TableModel::pageSize);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("ITEM 221"));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("ITEM 300"));
    // Adding rows above keeps the current row on ITEM 300 and leaves the cursor on record 299, the
    // last one counted from zero.
    QCOMPARE(t.recNo(), 299);
    t.first();

    // Choosing a row moves the cursor; a save shows in the grid.
    view.selectRow(10);
    QCOMPARE(t.recNo(), 10);
    QCOMPARE(t.text(QStringLiteral("Descricao")), QStringLiteral("ITEM 011"));
    QVERIFY(t.setValue(QStringLiteral("Qtd"), 4));
    QVERIFY(t.post());
    // Qtd 4 times ValorUni 2.5 shows as "10,00" in the Total column right after the post.
    QCOMPARE(model.index(10, 2).data().toString(), QStringLiteral("10,00"));

    // Scrolled down to the end, the grid has read the whole view, a page at a time.
    while (model.canFetchMore({}))
        model.fetchMore({});
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.index(199, 0).data().toString(), QStringLiteral("ITEM 200"));
    // Qtd 200 formatted with "0.00" shows as "200,00", and its Total 200 × 2.5 shows as "500,00".
    QCOMPARE(model.index(199, 1).data().toString(), QStringLiteral("200,00"));
    QCOMPARE(model.index(199, 2).data().toString(), QStringLiteral("500,00"));
    // The edited row keeps its new Total after all the paging.
    QCOMPARE(model.index(10, 2).data().toString(), QStringLiteral("10,00"));
}

void TestWidgets::navigatorAsksBeforeDeleting()
{
    TestDatabase tdb;
    ScriptedPrompt prompt;
    sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'ANA'), (2, 'BIA')"));
    Table t(QStringLiteral("tbCliente"));
    QVERIFY(t.open());
    Navigator nav(t);
    // On the first record Prior is off, and in Browse there is nothing to post.
    QVERIFY(!nav.button(Navigator::Prior)->isEnabled());
    QVERIFY(!nav.button(Navigator::Post)->isEnabled());
    // The next prompt is answered no, so the delete button asks and the record stays.
    prompt.no();
    nav.button(Navigator::Delete)->click();
    QCOMPARE(t.recordCount(), 2);
    QCOMPARE(prompt.shown.last().title, QStringLiteral("Exclusão"));
    QCOMPARE(prompt.shown.last().text, QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"));
    // Answered yes, the same click deletes the current record.
    prompt.yes();
    nav.button(Navigator::Delete)->click();
    QCOMPARE(t.recordCount(), 1);
    // After Insert, Post is enabled and Next is disabled while the new record is pending.
    nav.button(Navigator::Insert)->click();
    QVERIFY(nav.button(Navigator::Post)->isEnabled());
    QVERIFY(!nav.button(Navigator::Next)->isEnabled());
}

// QTEST_MAIN makes the application object and runs every slot of TestWidgets in order.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
