/*
 * Drives the supplier, employee, job-role and company screens the way a user would: each screen is
 * shown and made active, and the tests click RecordBar buttons, type keys and change grid rows. A
 * ScriptedPrompt stands in for the message boxes. It hands out Yes/No answers in the order they
 * were queued and records every message and question shown, so each test queues exactly the
 * answers the screen will ask for. init builds a fresh TestDatabase and prompt for every test, and
 * cleanup fails the test if a queued answer was never used. Results are checked both in the
 * widgets and by reading the tables with SQL. The last test exports a screen's sheet to PDF and
 * reads its text back with pdftotext.
 */
#include "../printing/PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/TaxId.h"
#include "printing/Painting.h"
#include "registries/Company.h"
#include "registries/CompanyScreen.h"
#include "registries/EmployeeScreen.h"
#include "registries/JobRoles.h"
#include "registries/JobRolesScreen.h"
#include "registries/SupplierScreen.h"
#include "widgets/RecordBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using printing::test::runTool;

namespace {

// Key events only reach the focused widget of the active window, so the typing helpers need the
// wait to succeed. A failed QVERIFY here returns from this helper only; Qt Test still records the
// failure.
void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Returns null when the named box is not a QLineEdit, for example a combo box.
QLineEdit* line(RegistryScreen& form, const char* field)
{
    return qobject_cast<QLineEdit*>(form.box(QLatin1String(field)));
}

// Clicks with the mouse instead of calling the action directly, so a disabled button does nothing,
// just as it would for a user.
void click(RegistryScreen& form, RecordBar::Button b) { QTest::mouseClick(form.bar()->button(b), Qt::LeftButton); }

// The bar's buttons as 0/1: first prior next last new save cancel delete.
QString barState(RegistryScreen& form)
{
    // One character per button, in the order first, prior, next, last, new, save, cancel, delete.
    // For example, "00111001" means the screen is at the first record, not editing, with delete
    // allowed.
    QString s;
    for (auto b : { RecordBar::First, RecordBar::Prior, RecordBar::Next, RecordBar::Last, RecordBar::Insert,
             RecordBar::Post, RecordBar::Cancel, RecordBar::Remove })
        s += form.bar()->button(b)->isEnabled() ? u'1' : u'0';
    return s;
}

// Types text as the keyboard would, accented letters included (which QTest::keyClicks cannot send).
void typeText(QWidget* w, const QString& text)
{
    // Sends one press and one release per QChar, with key code 0 and the character as the event
    // text. The line edit inserts that text, including accented letters.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Types into a masked box from its start, as the user does after clicking into it.
void typeMasked(QLineEdit* box, const QString& digits)
{
    // Takes focus as a click would and then puts the cursor at 0, so the digits fill the input
    // mask from its first slot rather than from wherever focus left the cursor.
    box->setFocus(Qt::MouseFocusReason);
    box->setCursorPosition(0);
    QTest::keyClicks(box, digits);
}

QString tableOf(const QString& screen)
{
    // Any screen name other than "suppliers" maps to the employee table, and makeScreen below
    // follows the same rule.
    return screen == QLatin1String("suppliers") ? QStringLiteral("tbfornecedor") : QStringLiteral("tbFunciocario");
}

std::unique_ptr<RegistryScreen> makeScreen(const QString& screen, Database& db)
{
    if (screen == QLatin1String("suppliers"))
        return std::make_unique<TFormFornecedor>(db);
    return std::make_unique<TFormFuncionario>(db);
}

// Records with these codes (a null one has its code blanked), named A, B, C … in that order.
void addNumbered(Database& db, const QString& table, const QVariantList& codes)
{
    // Names are the letters 'A' + i, so the first record is "A". A null QVariant in `codes` is
    // inserted as a NULL Codigo.
    for (int i = 0; i < codes.size(); ++i)
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO %1 (Codigo, Nome) VALUES (?, ?)").arg(table),
            { codes[i], QString(QChar(u'A' + i)) })
                    .ok());
}

int count(Database& db, const QString& table)
{
    // Counts every row in the table, whatever its state.
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).scalar().toInt();
}

} // namespace

class TestRegistryScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void newRecordNumbering_data();
    void newRecordNumbering();
    void numberTakenMeanwhileGoesToTheNext();
    void buttonStates_data();
    void buttonStates();
    void locateByName();
    void supplierSaveNormalisesTaxId();
    void supplierSaveWithoutEdit();
    void supplierCnpjWithLetters_data();
    void supplierCnpjWithLetters();
    void taxIdCheckDigitsAsked_data();
    void taxIdCheckDigitsAsked();
    void employeeRoleAndCommission();
    void employeeRename_data();
    void employeeRename();
    void jobRoleAdd_data();
    void jobRoleAdd();
    void jobRoleProtected_data();
    void jobRoleProtected();
    void jobRoleEditAndRemove();
    void companyFirstSaveCreatesRecord();
    void sheetsReadBackFromPdf_data();
    void sheetsReadBackFromPdf();

private:
    // Both members are rebuilt by init before each test and destroyed by cleanup.
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    Database& db() { return m_tdb->db(); }
};

void TestRegistryScreens::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestRegistryScreens::cleanup()
{
    // Read before reset, because reset destroys the prompt that holds the queue.
    const bool allUsed = m_prompt->queueEmpty();
    m_prompt.reset();
    m_tdb.reset();
    QVERIFY2(allUsed, "an answer was left unused");
}

// The next code is the highest stored code plus one, whatever the insertion order: codes 3, 41 and
// 12 give 42. NULL codes are ignored, so a table holding only a NULL code starts again at 1.
void TestRegistryScreens::newRecordNumbering_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QVariantList>("codes");
    QTest::addColumn<int>("expected");
    for (const char* screen : { "suppliers", "employees" }) {
        const QString s = QLatin1String(screen);
        QTest::addRow("%s, empty table", screen) << s << QVariantList {} << 1;
        QTest::addRow("%s, filled table", screen) << s << QVariantList { 3, 41, 12 } << 42;
        // The screen opens at the record whose code was blanked: the table is still not empty.
        QTest::addRow("%s, blanked code shown", screen) << s << QVariantList { 5, QVariant() } << 6;
        QTest::addRow("%s, only blanked codes", screen) << s << QVariantList { QVariant() } << 1;
    }
}

void TestRegistryScreens::newRecordNumbering()
{
    QFETCH(QString, screen);
    QFETCH(QVariantList, codes);
    QFETCH(int, expected);
    const QString table = tableOf(screen);
    addNumbered(db(), table, codes);
    auto form = makeScreen(screen, db());
    showAndActivate(*form);
    click(*form, RecordBar::Insert);
    QCOMPARE(form->table().state(), Table::State::Insert);
    // The code is shown zero-padded to four digits: 42 becomes "0042", and 1 becomes "0001".
    QCOMPARE(line(*form, "Codigo")->text(), QStringLiteral("%1").arg(expected, 4, 10, QLatin1Char('0')));
    // Insert puts focus on Nome, so typing goes straight into the name.
    QCOMPARE(QApplication::focusWidget(), form->box(QStringLiteral("Nome")));
    // Typed in lower case; the SELECT below expects "NOVO REGISTRO", so the screen stores names in
    // upper case.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("novo registro"));
    if (screen == QLatin1String("suppliers"))
        m_prompt->clear();
    click(*form, RecordBar::Post);
    QCOMPARE(form->table().state(), Table::State::Browse);
    if (screen == QLatin1String("suppliers"))
        QCOMPARE(m_prompt->messages(), QStringList({ QStringLiteral("Cadastro Salvo com Sucesso!") }));
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT Nome FROM %1 WHERE Codigo = ?").arg(table), { expected });
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.rows[0][0].toString(), QStringLiteral("NOVO REGISTRO"));
    QCOMPARE(count(db(), table), codes.size() + 1);
    if (screen == QLatin1String("employees")) {
        // A new employee is saved with Comissionario "N" when the check box was never touched.
        QCOMPARE(
            sql::select(db(), QStringLiteral("SELECT Comissionario FROM tbFunciocario WHERE Codigo = ?"), { expected })
                .scalar()
                .toString(),
            QStringLiteral("N"));
    }
}

// The code shown on Insert is only a suggestion. If another connection takes it before Post, the
// save uses the next free code and updates the box: "0002" becomes "0003".
void TestRegistryScreens::numberTakenMeanwhileGoesToTheNext()
{
    addNumbered(db(), QStringLiteral("tbfornecedor"), { 1 });
    TFormFornecedor form(db());
    showAndActivate(form);
    click(form, RecordBar::Insert);
    QCOMPARE(line(form, "Codigo")->text(), QStringLiteral("0002"));
    // Another computer saves supplier 2 while this one is being typed.
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbfornecedor (Codigo, Nome) VALUES (2, 'OUTRO')")).ok());
    QTest::keyClicks(line(form, "Nome"), QStringLiteral("meu"));
    click(form, RecordBar::Post);
    QCOMPARE(line(form, "Codigo")->text(), QStringLiteral("0003"));
    const sql::Result r = sql::select(db(), QStringLiteral("SELECT Codigo, Nome FROM tbfornecedor ORDER BY Codigo"));
    QCOMPARE(r.size(), 3);
    // Codigo comes back from sql::select as a double, hence 2.0 and 3.0.
    QCOMPARE(r.rows[1], QVariantList({ 2.0, QStringLiteral("OUTRO") }));
    QCOMPARE(r.rows[2], QVariantList({ 3.0, QStringLiteral("MEU") }));
}

void TestRegistryScreens::buttonStates_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("suppliers") << QStringLiteral("suppliers");
    QTest::newRow("employees") << QStringLiteral("employees");
}

// Runs the same button sequence on both the supplier and the employee screen.
void TestRegistryScreens::buttonStates()
{
    QFETCH(QString, screen);
    const QString table = tableOf(screen);
    addNumbered(db(), table, { 1, 2 });
    auto form = makeScreen(screen, db());
    showAndActivate(*form);
    // At the first record: "Salvar" and "Cancelar" wait for an edit.
    QCOMPARE(barState(*form), QStringLiteral("00111001"));
    // Typing starts an edit: only "Salvar", "Cancelar" and "Deletar" are offered.
    QTest::keyClicks(line(*form, "Nome"), QStringLiteral("x"));
    QCOMPARE(form->table().state(), Table::State::Edit);
    QCOMPARE(barState(*form), QStringLiteral("00000111"));
    click(*form, RecordBar::Cancel);
    QCOMPARE(line(*form, "Nome")->text(), QStringLiteral("A"));
    QCOMPARE(barState(*form), QStringLiteral("00111001"));

    click(*form, RecordBar::Insert);
    QCOMPARE(barState(*form), QStringLiteral("00000111"));
    QTest::keyClicks(line(*form, "Nome"), QStringLiteral("c"));
    m_prompt->clear();
    click(*form, RecordBar::Post);
    // After the save the new record "C" is the last of three: first and prior are on, next and
    // last are off, and new and delete are offered.
    QCOMPARE(barState(*form), QStringLiteral("11001001"));
    QCOMPARE(count(db(), table), 3);

    // Deleting asks; No keeps the record.
    m_prompt->no();
    click(*form, RecordBar::Remove);
    QCOMPARE(count(db(), table), 3);
    m_prompt->yes();
    click(*form, RecordBar::Remove);
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Exclusão"));
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"));
    QCOMPARE(count(db(), table), 2);
    // Deleting C, the last record, leaves the screen on B.
    QCOMPARE(line(*form, "Nome")->text(), QStringLiteral("B"));
    QCOMPARE(barState(*form), QStringLiteral("11001001"));
    // A refused value keeps the edit and its buttons.
    click(*form, RecordBar::Insert);
    // Four digits leave the phone mask incomplete, so Post is refused with a message, the record
    // stays in Insert and the bar keeps its editing buttons.
    typeMasked(line(*form, "Telefone"), QStringLiteral("8133"));
    click(*form, RecordBar::Post);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("incompleto")));
    QCOMPARE(form->table().state(), Table::State::Insert);
    QCOMPARE(barState(*form), QStringLiteral("00000111"));
    click(*form, RecordBar::Cancel);
    QCOMPARE(count(db(), table), 2);
}

// Typing into the search box switches the table to the byNome index and jumps to the first name at
// or after the accumulated, upper-cased text. With ANA, BETA, BRUNO and CARLA in name order, "B"
// finds BETA, "BR" finds BRUNO, and "BRZ" sorts after BRUNO, so it lands on CARLA. CARLA is grid
// row 3, and clearing the box goes back to ANA.
void TestRegistryScreens::locateByName()
{
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbfornecedor (Codigo, Nome) VALUES (1, 'CARLA'), (2, 'ANA'), (3, 'BRUNO'), (4, 'BETA')"))
                .ok());
    TFormFornecedor form(db());
    showAndActivate(form);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("CARLA"));
    const struct {
        const char* typed;
        const char* found;
    } steps[] = { { "b", "BETA" }, { "r", "BRUNO" }, { "z", "CARLA" } };
    for (const auto& s : steps) {
        QTest::keyClicks(form.searchBox(), QLatin1String(s.typed));
        QCOMPARE(line(form, "Nome")->text(), QLatin1String(s.found));
    }
    QCOMPARE(form.searchBox()->text(), QStringLiteral("BRZ"));
    QCOMPARE(form.table().indexName(), QStringLiteral("byNome"));
    // The grid follows the record found.
    QCOMPARE(form.grid()->currentIndex().row(), 3);
    form.searchBox()->clear();
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("ANA"));
}

// A full supplier save. The accented name and the service type are upper-cased, the 14 digits take
// the CNPJ pattern, the condition combo offers 7 entries but also accepts free text, "2,5" with a
// decimal comma is stored as 2.5, the radio button stores "Inativo" and the phone mask stores
// "(81)3333-4444".
void TestRegistryScreens::supplierSaveNormalisesTaxId()
{
    TFormFornecedor form(db());
    showAndActivate(form);
    click(form, RecordBar::Insert);
    typeText(line(form, "Nome"), QStringLiteral("peças do norte"));
    QTest::keyClicks(line(form, "CNPJ_CPF"), QStringLiteral("12345678000195"));
    typeText(line(form, "TipoServico"), QStringLiteral("peças"));
    auto* cond = qobject_cast<QComboBox*>(form.box(QStringLiteral("CndPagamento")));
    QCOMPARE(cond->count(), 7);
    QTest::keyClicks(cond->lineEdit(), QStringLiteral("30/60 dias"));
    QTest::keyClicks(line(form, "Desconto"), QStringLiteral("2,5"));
    QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("situacaoInativo")), Qt::LeftButton);
    typeMasked(line(form, "Telefone"), QStringLiteral("8133334444"));
    click(form, RecordBar::Post);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Cadastro Salvo com Sucesso!"));
    QCOMPARE(line(form, "CNPJ_CPF")->text(), QStringLiteral("12.345.678/0001-95"));
    const sql::Result r = sql::select(db(),
        QStringLiteral(
            "SELECT Nome, CNPJ_CPF, TipoServico, CndPagamento, Desconto, Situacao, Telefone FROM tbfornecedor"));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.rows[0],
        QVariantList(
            { "PEÇAS DO NORTE", "12.345.678/0001-95", "PEÇAS", "30/60 dias", 2.5, "Inativo", "(81)3333-4444" }));
    // After a successful save the screen is back to browsing, so save is disabled.
    QVERIFY(!form.bar()->button(RecordBar::Post)->isEnabled());
}

// A CNPJ with letters whose check digits do not match is refused outright, with no question. A
// digits-only CNPJ that fails its check is stored once the user answers Yes.
void TestRegistryScreens::supplierCnpjWithLetters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("letters in small, check digits right") << "12abc34501de35"
                                                          << "12.ABC.345/01DE-35";
    QTest::newRow("letters, check digits wrong") << "12.ABC.345/01DE-36"
                                                 << "";
    // Digits alone are kept after the user says so (see taxIdCheckDigitsAsked).
    QTest::newRow("digits, check digits wrong") << "11222333000182"
                                                << "11.222.333/0001-82";
}

void TestRegistryScreens::supplierCnpjWithLetters()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TFormFornecedor form(db());
    showAndActivate(form);
    click(form, RecordBar::Insert);
    typeText(line(form, "Nome"), QStringLiteral("letras do sul"));
    QTest::keyClicks(line(form, "CNPJ_CPF"), typed);
    // Queues Yes only when the number will raise the question. An answer queued and never asked
    // for would fail cleanup.
    if (taxid::checkDigitQuestion(typed))
        m_prompt->yes();
    click(form, RecordBar::Post);
    const sql::Result r = sql::select(db(), QStringLiteral("SELECT CNPJ_CPF FROM tbfornecedor"));
    if (stored.isEmpty()) {
        // On refusal nothing is stored, focus returns to the CNPJ box, and Cancel leaves the
        // screen clean for cleanup.
        QVERIFY2(m_prompt->lastMessage().startsWith(QStringLiteral("CNPJ inválido: os dígitos verificadores de ")),
            qPrintable(m_prompt->lastMessage()));
        QCOMPARE(r.size(), 0);
        QCOMPARE(QApplication::focusWidget(), line(form, "CNPJ_CPF"));
        click(form, RecordBar::Cancel);
        return;
    }
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Cadastro Salvo com Sucesso!"));
    QCOMPARE(r.rows, QList<QVariantList>({ { stored } }));
    QCOMPARE(line(form, "CNPJ_CPF")->text(), stored);
}

// The question names the kind of number and its patterned form, then asks whether to save anyway.
// A 10-digit entry fits neither kind, so it is named "CPF/CNPJ" and shown as the partly filled
// mask "529.982.247-2".
void TestRegistryScreens::taxIdCheckDigitsAsked_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    const QString ask = QStringLiteral(" inválido. Gravar assim mesmo?");
    QTest::newRow("supplier, CNPJ off, Yes") << "suppliers"
                                             << "11222333000182"
                                             << "CNPJ 11.222.333/0001-82" + ask << true << "11.222.333/0001-82";
    QTest::newRow("supplier, CNPJ off, No") << "suppliers"
                                            << "11222333000182"
                                            << "CNPJ 11.222.333/0001-82" + ask << false << "";
    QTest::newRow("supplier, CPF off, Yes") << "suppliers"
                                            << "111.111.111-11"
                                            << "CPF 111.111.111-11" + ask << true << "111.111.111-11";
    QTest::newRow("supplier, CNPJ right") << "suppliers"
                                          << "11222333000181"
                                          << "" << true << "11.222.333/0001-81";
    QTest::newRow("employee, CPF off, No") << "employees"
                                           << "11111111111"
                                           << "CPF 111.111.111-11" + ask << false << "";
    QTest::newRow("employee, CPF off, Yes") << "employees"
                                            << "52998224726"
                                            << "CPF 529.982.247-26" + ask << true << "529.982.247-26";
    QTest::newRow("employee, CPF a digit short") << "employees"
                                                 << "5299822472"
                                                 << "CPF/CNPJ 529.982.247-2" + ask << false << "";
    QTest::newRow("employee, CPF right") << "employees"
                                         << "52998224725"
                                         << "" << true << "529.982.247-25";
}

// A number whose check digits do not match is named in a Yes/No question; No keeps the record being
// typed, with the box in focus, and stores nothing.
void TestRegistryScreens::taxIdCheckDigitsAsked()
{
    QFETCH(QString, screen);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    QFETCH(QString, stored);
    const bool employee = screen == QLatin1String("employees");
    const char* field = employee ? "CPF" : "CNPJ_CPF";
    std::unique_ptr<RegistryScreen> form = makeScreen(screen, db());
    showAndActivate(*form);
    click(*form, RecordBar::Insert);
    typeText(line(*form, "Nome"), QStringLiteral("papel antigo"));
    // The employee's CPF box has an input mask and is filled from its first slot. The supplier's
    // box takes free text.
    if (employee)
        typeMasked(line(*form, field), typed);
    else
        QTest::keyClicks(line(*form, field), typed);
    if (!question.isEmpty())
        yes ? m_prompt->yes() : m_prompt->no();
    click(*form, RecordBar::Post);

    // Only questions are collected; plain messages such as the success notice are left out of the
    // comparison.
    QStringList questions;
    for (const ScriptedPrompt::Shown& s : m_prompt->shown)
        if (s.kind == ScriptedPrompt::Shown::Question)
            questions << s.text;
    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList { question });
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(field), tableOf(screen)));
    if (stored.isEmpty()) {
        // Nothing more is shown after the No: the user has just answered.
        QVERIFY2(m_prompt->messages().isEmpty(), qPrintable(m_prompt->messages().join(u'|')));
        QCOMPARE(r.size(), 0);
        QCOMPARE(form->table().state(), Table::State::Insert);
        QCOMPARE(QApplication::focusWidget(), line(*form, field));
        click(*form, RecordBar::Cancel);
        return;
    }
    QCOMPARE(form->table().state(), Table::State::Browse);
    QCOMPARE(r.rows, QList<QVariantList>({ { stored } }));
    // Saving the record again without touching the number does not ask again.
    form->table().first();
    form->table().edit();
    form->table().setValue(QStringLiteral("Nome"), QStringLiteral("PAPEL NOVO"));
    QVERIFY(form->table().post());
    QCOMPARE(count(db(), tableOf(screen)), 1);
}

// Calling gravar while not editing only reports that there is nothing to save. A number stored raw
// keeps its raw form until the record is saved, and any later save rewrites it in its pattern.
void TestRegistryScreens::supplierSaveWithoutEdit()
{
    addNumbered(db(), QStringLiteral("tbfornecedor"), { 1, 2 });
    QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbfornecedor SET CNPJ_CPF = '12345678909' WHERE Codigo = 1")).ok());
    TFormFornecedor form(db());
    showAndActivate(form);
    // "Salvar" is offered only while editing; reached any other way it says there is nothing to save.
    QVERIFY(!form.bar()->button(RecordBar::Post)->isEnabled());
    form.gravar();
    QCOMPARE(m_prompt->messages(), QStringList({ QStringLiteral("Não Teve Alteração Edite!") }));
    auto stored = [this](int code) {
        return sql::select(
            db(), QStringLiteral("SELECT CNPJ_CPF, Contato FROM tbfornecedor WHERE Codigo = ?"), { code })
            .rows.value(0);
    };
    QCOMPARE(stored(1).value(0).toString(), QStringLiteral("12345678909"));
    // Any save writes the number in its pattern, also one stored before.
    QTest::keyClicks(line(form, "Contato"), QStringLiteral("rui"));
    click(form, RecordBar::Post);
    QCOMPARE(stored(1), QVariantList({ "123.456.789-09", "RUI" }));
    // So does the save that moving to another supplier makes, asking first about a number whose
    // check digits do not match.
    line(form, "CNPJ_CPF")->selectAll();
    QTest::keyClicks(line(form, "CNPJ_CPF"), QStringLiteral("98765432000110"));
    m_prompt->yes();
    // Changing the grid row moves off the edited record, which saves it. The queued Yes answers
    // the check-digit question that save asks before writing.
    form.grid()->setCurrentIndex(form.grid()->model()->index(1, 0));
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("CNPJ 98.765.432/0001-10 inválido. Gravar assim mesmo?"));
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("B"));
    QCOMPARE(stored(1), QVariantList({ "98.765.432/0001-10", "RUI" }));
}

// The role box lists the registered roles in table order and then, if not already there, the role
// of the employee being shown. That is why MOTORISTA appears last even though it is not in
// tbFuncao.
void TestRegistryScreens::employeeRoleAndCommission()
{
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbFuncao VALUES ('VENDEDOR')")).ok());
    // A role no longer registered still shows with the employee who holds it.
    QVERIFY(sql::exec(
        db(), QStringLiteral("INSERT INTO tbFunciocario (Codigo, Nome, Funcao) VALUES (1, 'RUI', 'MOTORISTA')"))
                .ok());
    TFormFuncionario form(db());
    showAndActivate(form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Cadastro Funcionários"));
    QCOMPARE(form.roleBox()->currentText(), QStringLiteral("MOTORISTA"));
    QStringList offered;
    for (int i = 0; i < form.roleBox()->count(); ++i)
        offered << form.roleBox()->itemText(i);
    QCOMPARE(offered, QStringList({ "TÉCNICO", "ATENDENTE", "VENDEDOR", "MOTORISTA" }));

    click(form, RecordBar::Insert);
    QVERIFY(!form.findChild<QCheckBox*>(QStringLiteral("Comissionario"))->isChecked());
    typeText(line(form, "Nome"), QStringLiteral("joão"));
    // Enter moves on to the role, where the arrow keys choose one.
    QTest::keyClick(line(form, "Nome"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.roleBox());
    // Index 0 is TÉCNICO, so one Down arrow selects ATENDENTE, the next role in the list.
    form.roleBox()->setCurrentIndex(0);
    QTest::keyClick(form.roleBox(), Qt::Key_Down);
    QCOMPARE(form.roleBox()->currentText(), QStringLiteral("ATENDENTE"));
    typeMasked(line(form, "CPF"), QStringLiteral("12345678909"));
    QTest::keyClicks(line(form, "Email"), QStringLiteral("Joao@Loja.com"));
    QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("Comissionario")), Qt::LeftButton);
    QTest::keyClicks(line(form, "Comissao"), QStringLiteral("5,5"));
    auto* uf = qobject_cast<QComboBox*>(form.box(QStringLiteral("UF")));
    QVERIFY(uf->findText(QStringLiteral("AM")) >= 0);
    QTest::keyClicks(uf->lineEdit(), QStringLiteral("am"));
    click(form, RecordBar::Post);
    QCOMPARE(form.table().state(), Table::State::Browse);
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT Codigo, Nome, Funcao, CPF, Email, Comissionario, Comissao, UF FROM tbFunciocario WHERE "
                       "Codigo = 2"));
    QCOMPARE(r.size(), 1);
    // Code 2 follows the existing employee 1. The name is upper-cased and the e-mail lower-cased,
    // the check box is stored as "S", the comma decimal "5,5" becomes 5.5, and the state typed as
    // "am" is stored as "AM".
    QCOMPARE(r.rows[0], QVariantList({ 2.0, "JOÃO", "ATENDENTE", "123.456.789-09", "joao@loja.com", "S", 5.5, "AM" }));
    // "&Sair" closes the screen.
    form.exitButton()->click();
    QVERIFY(!form.isVisible());
}

void TestRegistryScreens::employeeRename_data()
{
    QTest::addColumn<int>("orders");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("stored");
    QTest::newRow("named on no order") << 0 << false << "JOSE DA SILVA";
    QTest::newRow("named on orders, kept") << 3 << false << "JOSE";
    QTest::newRow("named on orders, renamed") << 3 << true << "JOSE DA SILVA";
}

// Renaming an employee whose old name appears on service orders asks for confirmation first. The
// orders are counted by whole name, ignoring case, in the technician or attendant column; JOSEFA
// does not count. With 3 orders the question says 3. No leaves the record in Edit with nothing
// stored. Yes stores the new name. Either way the orders keep the name they were written with.
void TestRegistryScreens::employeeRename()
{
    QFETCH(int, orders);
    QFETCH(bool, answer);
    QFETCH(QString, stored);
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbFunciocario (Codigo, Nome, Funcao) VALUES (1, 'JOSE', ?), (2, 'MARIA', ?)"),
        { roles::technician, roles::attendant })
                .ok());
    // Orders name him as technician or attendant, one in lower case; a longer name is someone else's.
    for (int i = 0; i < orders; ++i)
        QVERIFY(
            sql::exec(db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo, Tecnico, Atendente) VALUES (?, ?, ?)"),
                { i + 1,
                    i == 0       ? QStringLiteral("Jose")
                        : i == 1 ? QStringLiteral("JOSE")
                                 : QStringLiteral("MARIA"),
                    i < 2 ? QStringLiteral("MARIA") : QStringLiteral("JOSE") })
                .ok());
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo, Tecnico) VALUES (99, 'JOSEFA')")).ok());
    TFormFuncionario form(db());
    showAndActivate(form);
    QCOMPARE(line(form, "Nome")->text(), QStringLiteral("JOSE"));
    QTest::keyClicks(line(form, "Nome"), QStringLiteral(" da silva"));
    if (orders > 0)
        answer ? m_prompt->yes() : m_prompt->no();
    click(form, RecordBar::Post);
    if (orders > 0) {
        const ScriptedPrompt::Shown& q = m_prompt->shown.last();
        QCOMPARE(q.kind, ScriptedPrompt::Shown::Question);
        QCOMPARE(q.title, QStringLiteral("Confirmação"));
        QVERIFY(q.text.contains(QStringLiteral("\"JOSE\" aparece em %1 ordem(ns)").arg(orders)));
        QVERIFY(q.text.contains(QStringLiteral("\"JOSE DA SILVA\"")));
    } else
        QVERIFY(m_prompt->shown.isEmpty());
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Nome FROM tbFunciocario WHERE Codigo = 1")).scalar().toString(),
        stored);
    QCOMPARE(form.table().state(), answer || orders == 0 ? Table::State::Browse : Table::State::Edit);
    // The orders keep the name they were written with.
    // Counted here, letter for letter, whatever the engine's own comparison.
    int unchanged = 0;
    for (const QVariantList& row : sql::select(db(), QStringLiteral("SELECT Tecnico, Atendente FROM TOrdemServico")).rows) {
        const QString technician = row.value(0).toString(), attendant = row.value(1).toString();
        if (technician == QLatin1String("JOSE") || technician == QLatin1String("Jose") || attendant == QLatin1String("JOSE"))
            ++unchanged;
    }
    QCOMPARE(unchanged, orders);
    // Reached only when No left the rename pending. Changing the grid row tries the same save,
    // asks again, and after a second No stays on JOSE's record.
    if (form.table().state() == Table::State::Edit) {
        // Moving to another employee in the grid saves too, and asks the same.
        m_prompt->no();
        form.grid()->setCurrentIndex(form.grid()->model()->index(1, 0));
        QCOMPARE(m_prompt->shown.last().kind, ScriptedPrompt::Shown::Question);
        QCOMPARE(line(form, "Nome")->text(), QStringLiteral("JOSE DA SILVA"));
        click(form, RecordBar::Cancel);
    }
}

// Adding is refused when the box is empty or when the typed text is the first letters of a
// registered role, or the whole role, or the role without its accent. A name that only begins like
// a role, such as "ATENDENTE SENIOR", is new and is added.
void TestRegistryScreens::jobRoleAdd_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("added");
    QTest::newRow("empty") << ""
                           << "Preencha o nome da Função para adicionar!" << false;
    QTest::newRow("first letters of a role") << "aten"
                                             << "Função Já Cadastrada" << false;
    QTest::newRow("whole role") << "ATENDENTE"
                                << "Função Já Cadastrada" << false;
    QTest::newRow("accent left out") << "tecnico"
                                     << "Função Já Cadastrada" << false;
    QTest::newRow("new role") << "vendedor"
                              << "" << true;
    QTest::newRow("a role that only begins like one") << "ATENDENTE SENIOR"
                                                      << "" << true;
}

void TestRegistryScreens::jobRoleAdd()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, added);
    TFormFuncao form(db());
    showAndActivate(form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Cadastro Função"));
    QTest::keyClicks(form.nameBox(), typed);
    // The name box upper-cases as it is typed, and it is emptied after every Add, whether the role
    // was accepted or refused.
    QCOMPARE(form.nameBox()->text(), typed.toUpper());
    QTest::mouseClick(form.addButton(), Qt::LeftButton);
    QCOMPARE(m_prompt->messages(), message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(form.nameBox()->text(), QString());
    QStringList expected { roles::technician, roles::attendant };
    if (added)
        expected << typed.toUpper();
    QCOMPARE(roles::all(db()), expected);
    QCOMPARE(form.table().recordCount(), expected.size());
    QCOMPARE(form.table().state(), Table::State::Browse);
}

void TestRegistryScreens::jobRoleProtected_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("message");
    const QString noRemove = QStringLiteral("Não pode ser excluído Função Ligada a Ordem de Serviço");
    const QString noEdit = QStringLiteral("Não pode ser Editado função ligada a Ordem de Serviço");
    QTest::newRow("remove TÉCNICO") << "TÉCNICO" << true << noRemove;
    QTest::newRow("edit TÉCNICO") << "TÉCNICO" << false << noEdit;
    QTest::newRow("remove ATENDENTE") << "ATENDENTE" << true << noRemove;
    QTest::newRow("edit ATENDENTE") << "ATENDENTE" << false << noEdit;
    // A role typed without its accent in an older database is the same role.
    QTest::newRow("remove TECNICO") << "TECNICO" << true << noRemove;
    QTest::newRow("edit TECNICO") << "TECNICO" << false << noEdit;
}

// The extra unaccented TECNICO makes the roles, in table order, TÉCNICO, ATENDENTE and TECNICO.
// The row is picked by its index in roles::all, so the grid must list them in the same order. Edit
// and remove are both refused with a message, the roles are unchanged and the edit box stays
// hidden.
void TestRegistryScreens::jobRoleProtected()
{
    QFETCH(QString, role);
    QFETCH(bool, remove);
    QFETCH(QString, message);
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbFuncao VALUES ('TECNICO')")).ok());
    const QStringList before = roles::all(db());
    TFormFuncao form(db());
    showAndActivate(form);
    form.grid()->setCurrentIndex(form.grid()->model()->index(int(before.indexOf(role)), 0));
    QCOMPARE(form.table().text(QStringLiteral("Funcao")), role);
    QTest::mouseClick(remove ? form.removeButton() : form.editButton(), Qt::LeftButton);
    QCOMPARE(m_prompt->messages(), QStringList { message });
    QCOMPARE(roles::all(db()), before);
    QCOMPARE(form.table().state(), Table::State::Browse);
    QVERIFY(form.editBox()->isHidden());
    QVERIFY(form.editButton()->isEnabled());
}

// Row 2 is VENDEDOR, after the two roles a new database holds. While its edit box is open, Edit
// and Add are disabled. The text typed after End is upper-cased on save, and the role keeps its
// place in the list.
void TestRegistryScreens::jobRoleEditAndRemove()
{
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbFuncao VALUES ('VENDEDOR'), ('CAIXA')")).ok());
    TFormFuncao form(db());
    showAndActivate(form);
    form.grid()->setCurrentIndex(form.grid()->model()->index(2, 0));
    QTest::mouseClick(form.editButton(), Qt::LeftButton);
    QVERIFY(form.editBox()->isVisible());
    QCOMPARE(form.editBox()->text(), QStringLiteral("VENDEDOR"));
    QVERIFY(!form.editButton()->isEnabled());
    QVERIFY(!form.addButton()->isEnabled());
    QTest::keyClick(form.editBox(), Qt::Key_End);
    QTest::keyClicks(form.editBox(), QStringLiteral(" externo"));
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    QCOMPARE(roles::all(db()), QStringList({ "TÉCNICO", "ATENDENTE", "VENDEDOR EXTERNO", "CAIXA" }));
    QVERIFY(form.editBox()->isHidden());
    QVERIFY(form.editButton()->isEnabled());
    QVERIFY(form.addButton()->isEnabled());

    // An edit left pending is saved by moving to another role, and the screen is back to browsing.
    QTest::mouseClick(form.editButton(), Qt::LeftButton);
    QTest::keyClick(form.editBox(), Qt::Key_End);
    QTest::keyClicks(form.editBox(), QStringLiteral("S"));
    // Moving to another row saves the pending "S" and closes the edit box without the save button
    // being pressed.
    form.grid()->setCurrentIndex(form.grid()->model()->index(3, 0));
    QCOMPARE(roles::all(db()).at(2), QStringLiteral("VENDEDOR EXTERNOS"));
    QVERIFY(form.editBox()->isHidden());
    QVERIFY(form.addButton()->isEnabled());

    // No keeps all four roles. Yes then removes the selected row 3, CAIXA, after the "Exclusão"
    // question.
    m_prompt->no();
    QTest::mouseClick(form.removeButton(), Qt::LeftButton);
    QCOMPARE(roles::all(db()).size(), 4);
    m_prompt->yes();
    QTest::mouseClick(form.removeButton(), Qt::LeftButton);
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Exclusão"));
    QCOMPARE(roles::all(db()), QStringList({ "TÉCNICO", "ATENDENTE", "VENDEDOR EXTERNOS" }));
}

// With no company record, the first save inserts one, and later saves update it, so the count
// stays 1. Return moves focus from Empresa to Cnpj. The site is lower-cased, the 8 CEP digits take
// the mask "50050-000", and save is enabled only while there are unsaved changes.
void TestRegistryScreens::companyFirstSaveCreatesRecord()
{
    // A database whose company record was deleted (a new one holds an empty record).
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM empresa")).ok());
    TFormEmpresa form(db());
    showAndActivate(form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Empresa"));
    QVERIFY(!company::read(db()).found);
    auto box = [&form](const char* f) { return qobject_cast<QLineEdit*>(form.box(QLatin1String(f))); };
    box("Empresa")->setFocus(Qt::MouseFocusReason);
    typeText(box("Empresa"), QStringLiteral("consertos do zé"));
    QTest::keyClick(box("Empresa"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), box("Cnpj"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12.345.678/0001-95"));
    QTest::keyClicks(box("Site"), QStringLiteral("WWW.ZE.COM.BR"));
    typeMasked(box("Cep"), QStringLiteral("50050000"));
    QVERIFY(form.saveButton()->isEnabled());
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    company::Company c = company::read(db());
    QVERIFY(c.found);
    QCOMPARE(c.empresa, QStringLiteral("CONSERTOS DO ZÉ"));
    QCOMPARE(c.cnpj, QStringLiteral("12.345.678/0001-95"));
    QCOMPARE(c.site, QStringLiteral("www.ze.com.br"));
    QCOMPARE(c.cep, QStringLiteral("50050-000"));
    QCOMPARE(count(db(), QStringLiteral("empresa")), 1);
    QVERIFY(!form.saveButton()->isEnabled());

    // A later change edits the same record.
    QTest::keyClicks(box("Cidade"), QStringLiteral("recife"));
    QVERIFY(form.saveButton()->isEnabled());
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    QCOMPARE(company::read(db()).cidade, QStringLiteral("RECIFE"));
    QCOMPARE(count(db(), QStringLiteral("empresa")), 1);

    // Deleted, the documents have no company until one is saved again, which the boxes are ready for.
    m_prompt->no();
    QTest::mouseClick(form.deleteButton(), Qt::LeftButton);
    QVERIFY(company::read(db()).found);
    m_prompt->yes();
    QTest::mouseClick(form.deleteButton(), Qt::LeftButton);
    QVERIFY(!company::read(db()).found);
    QCOMPARE(box("Empresa")->text(), QString());
    QTest::keyClicks(box("Empresa"), QStringLiteral("nova"));
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    QCOMPARE(company::read(db()).empresa, QStringLiteral("NOVA"));
}

// Each list holds the captions and values in the order they must appear in the PDF text. Stored
// values are shown in display form: 2.5 as "2,5", code 12 as "0012", and Comissionario "S" as
// "Sim".
void TestRegistryScreens::sheetsReadBackFromPdf_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("supplier") << "suppliers"
                              << "INSERT INTO tbfornecedor (Codigo, Nome, Contato, CNPJ_CPF, TipoServico, Telefone, "
                                 "Transportadora, CndPagamento, Desconto, EntregaDias, Situacao) VALUES (7, 'PEÇAS "
                                 "AÇU LTDA', 'RUI', '12.345.678/0001-95', 'PEÇAS DE CELULAR', '(81)3333-4444', "
                                 "'TRANSNORTE', 'Boleto', 2.5, 10, 'Ativo')"
                              << QStringList { "Fornecedor", "Nome:", "PEÇAS AÇU LTDA", "Contato:", "RUI",
                                     "CPF/CNPJ:", "12.345.678/0001-95", "Tipo Serviço:", "PEÇAS DE CELULAR",
                                     "Telefone:", "(81)3333-4444", "Trasnportadora:", "TRANSNORTE",
                                     "Condição Pagamento:", "Boleto", "Desconto %:", "2,5", "Entrega (Dias):", "10",
                                     "Situação:", "Ativo" };
    QTest::newRow("employee") << "employees"
                              << "INSERT INTO tbFunciocario (Codigo, Nome, Funcao, CPF, RG, Telefone, Celular, "
                                 "Endereco, Bairro, Cidade, UF, CEP, Email, Comissionario, Comissao) VALUES (12, "
                                 "'JOÃO DA SILVA', 'TÉCNICO', '123.456.789-09', '1234567', '(81)3333-4444', "
                                 "'(81)99999-0000', 'RUA DA AURORA 12', 'BOA VISTA', 'RECIFE', 'PE', '50050-000', "
                                 "'joao@loja.com', 'S', 5)"
                              << QStringList { "Funcionário", "Codigo:", "0012", "Nome:", "JOÃO DA SILVA",
                                     "Função:", "TÉCNICO", "CPF:", "123.456.789-09", "RG:", "1234567", "(81)3333-4444",
                                     "(81)99999-0000", "Endereço:", "RUA DA AURORA 12", "BOA VISTA", "RECIFE", "PE",
                                     "50050-000", "joao@loja.com", "Comissionado:", "Sim", "Comissão %:", "5" };
}

void TestRegistryScreens::sheetsReadBackFromPdf()
{
    QFETCH(QString, screen);
    QFETCH(QString, row);
    QFETCH(QStringList, expected);
    QVERIFY(sql::exec(db(), row).ok());
    printing::Report sheet;
    if (screen == QLatin1String("suppliers"))
        sheet = TFormFornecedor(db()).sheet();
    else
        sheet = TFormFuncionario(db()).sheet();
    QCOMPARE(sheet.defaultSaveFormat(), printing::SaveFormat::Pdf);
    QVERIFY(!sheet.page().isLandscape());
    const QString pdf = m_tdb->work().file(QStringLiteral("sheet.pdf"));
    // exportPdf returns an empty string on success; any other text would be the error, printed by
    // QCOMPARE.
    QCOMPARE(printing::exportPdf(sheet, pdf), QString());
    const QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    // Each caption is followed by its value, in the order of the sheet.
    qsizetype at = 0;
    for (const QString& e : expected) {
        const qsizetype found = text.indexOf(e, at);
        QVERIFY2(
            found >= 0, qPrintable(QStringLiteral("\"%1\" not after position %2 in:\n%3").arg(e).arg(at).arg(text)));
        at = found + e.size();
    }
}

QTEST_MAIN(TestRegistryScreens)
#include "tst_registryscreens.moc"
