/*
 * Exercises the till (cash drawer) sessions of the counter screen through their functions, their
 * dialogs and their printouts, against a fresh database per test with the clock fixed at
 * 14/03/2026 08:00. Helpers insert finalized sales directly, turn closing lines to and from
 * "FORM=V;..." text and drive dialogs by key presses. `DialogScript` queues one answering step per
 * modal dialog the code under test is expected to open, and `previewOf` inspects report previews.
 * Some cases open a second connection, or two threads, to show that a session is closed once and
 * that a lock held elsewhere yields a Portuguese message and no stored rows.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "counter/CounterScreen.h"
#include "counter/ExchangeRules.h"
#include "counter/SaleRules.h"
#include "counter/TillCloseDialog.h"
#include "counter/TillCommands.h"
#include "counter/TillDialogs.h"
#include "counter/TillReports.h"
#include "counter/TillSessions.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "printing/Layout.h"
#include "printing/ReportPreview.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <latch>
#include <thread>

namespace {

// The two computer names the cases use; sessions are kept per computer and per operator, so `here`
// and `there` let one operator or one computer meet two sessions.
const QString here = QStringLiteral("CAIXA-01");
const QString there = QStringLiteral("CAIXA-02");
const double pen = 7891000000017.0; // 10,00, stock tracked

// Two decimals with the comma the cases expect, so 125.5 reads "125,50" and -9.9 reads "-9,90";
// figures are compared through this text rather than as doubles.
QString amountText(double v) { return fmt::formatFloat(QStringLiteral("0.00"), v); }

// "DINHEIRO=125,50;PIX=25,50", the lines of a closing as the cases write them.
QString linesText(const QList<till::FormLine>& lines, bool counted = false)
{
    QStringList out;
    for (const till::FormLine& l : lines)
        out << l.forma + u'=' + amountText(counted ? l.contado : l.esperado);
    return out.join(u';');
}

// Parses "DINHEIRO=160,00;PIX=25,50" back into a map keyed by form; empty parts are skipped, so
// empty text yields an empty map.
QMap<QString, double> amounts(const QString& text)
{
    QMap<QString, double> out;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts))
        out.insert(part.section(u'=', 0, 0), fmt::parseNumber(part.section(u'=', 1)).value);
    return out;
}

// A finalized counter sale of items of the given values (one unit each); returns its Chave.
qint64 finalizedSale(Database& db, const QString& form, const QList<double>& items)
{
    // The sale total is the plain sum of the item values, for example 45.50 + 4.50 = 50.00.
    double total = 0;
    for (double v : items)
        total += v;
    // The next sale number is one past the largest, and 1 on an empty table because of the
    // COALESCE.
    const int number
        = sql::select(db, QStringLiteral("SELECT COALESCE(MAX(CodVenda), 0) + 1 FROM tbVendas")).scalar().toInt();
    // The date, finalized flag and 'PV' origin are fixed, the discount is zero and VrVenda is the
    // item sum; only the form of payment and the values vary.
    const bool ok = sql::exec(db,
        QStringLiteral("INSERT INTO tbVendas (CodVenda, DtVenda, Finalizada, VenOs, ForPagamento, VrVenda, VLDesconto) "
                       "VALUES (?, '2026-03-14', 'S', 'PV', ?, ?, 0)"),
        { number, form, total })
                        .ok();
    // A failed insert is recorded as a test failure; the helper still goes on to read a key and
    // insert items.
    if (!ok)
        QTest::qFail("sale not inserted", __FILE__, __LINE__);
    // The new sale's key is taken as the largest Chave right after the insert, so no other
    // connection may insert a sale in between.
    const qint64 key = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    // Each value becomes its own item of quantity one, tied to the sale by Link = key, which is
    // how the exchange case later finds the sale's last item.
    for (double v : items)
        sql::exec(db,
            QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Descricao, Qtd, ValorUni) "
                           "VALUES (?, ?, 1, 'ITEM', 1, ?)"),
            { key, number, v });
    return key;
}

// Runs a query and reads its first value as an int, as the COUNT(*) checks need.
int count(Database& db, const QString& statement, const QVariantList& binds = {})
{
    return sql::select(db, statement, binds).scalar().toInt();
}

// The modal dialogs a test expects, in order, each answered by a step that drives it as a user
// would; a dialog nobody expects fails the test.
class DialogScript {
public:
    // While the script lives, every modal dialog the screens open is handed to `next` instead of
    // running its own loop; the interceptor is a single setting, so only one script can be active
    // at a time.
    DialogScript()
    {
        screens::setInterceptor([this](QDialog* d) { return next(d); });
    }
    // Clears the interceptor so dialogs opened after the script is gone run normally.
    ~DialogScript() { screens::setInterceptor({}); }

    // Queues a step for a dialog of type D and returns the script, so steps chain as in the
    // administrator case; a dialog of another type fails the test and is answered as rejected.
    template <typename D> DialogScript& then(std::function<void(D&)> answer)
    {
        m_steps.push_back([answer = std::move(answer)](QDialog* d) {
            auto* dialog = qobject_cast<D*>(d);
            if (!dialog) {
                QTest::qFail(
                    qPrintable(QStringLiteral("unexpected dialog %1").arg(d->objectName())), __FILE__, __LINE__);
                return int(QDialog::Rejected);
            }
            // The dialog is shown before the answer runs, and whatever result the answer leaves on
            // it is what the intercepted exec returns to the code under test.
            dialog->show();
            answer(*dialog);
            return dialog->result();
        });
        return *this;
    }
    // Counts every dialog that reached the script, expected or not; a script with no steps and
    // `opened` at 0 proves no dialog appeared.
    int opened = 0;
    // True once every queued step was used; a test checks it after the key press that should have
    // opened the dialogs.
    bool finished() const { return m_steps.empty(); }

private:
    // Takes the oldest queued step for each dialog in the order they open; with none left the
    // dialog is unexpected, fails the test and is rejected.
    int next(QDialog* d)
    {
        ++opened;
        if (m_steps.empty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected dialog %1").arg(d->objectName())), __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        // The step leaves the queue before it runs, so a dialog opened from inside an answer meets
        // the next step rather than the same one again.
        const std::function<int(QDialog*)> step = std::move(m_steps.front());
        m_steps.pop_front();
        return step(d);
    }
    std::deque<std::function<int(QDialog*)>> m_steps;
};

// Replaces a box's text through key events: focus, select all, Backspace, then the characters, so
// the box receives the edit as typing rather than as a set text.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// Types an amount (and a reason) and confirms with Enter, as at the till.
std::function<void(counter::TillAmountDialog&)> amountAnswer(const QString& amount, const QString& reason = {})
{
    // Enter confirms the amount; the reason is typed and confirmed only when the dialog has a
    // reason box, so the same answer serves the float, which has none, and the movements, which
    // do.
    return [amount, reason](counter::TillAmountDialog& d) {
        typeInto(d.amountBox(), amount);
        QTest::keyClick(d.amountBox(), Qt::Key_Return);
        // A null reason box means the dialog asks for no reason and the `reason` argument is
        // ignored.
        if (d.reasonBox()) {
            QTest::keyClicks(d.reasonBox(), reason);
            QTest::keyClick(d.reasonBox(), Qt::Key_Return);
        }
    };
}

// The texts of the preview a command opens, which is closed at once.
QStringList previewOf(const std::function<void()>& command)
{
    // Collects the preview window titles and every page's texts, then closes each preview so the
    // command can return.
    QStringList seen;
    QObject watch;
    // The zero-time timer fires only once the command processes events, that is while its preview
    // is up; it belongs to `watch`, so if the command never processes events the timer dies with
    // `watch` and `seen` stays empty.
    QTimer::singleShot(0, &watch, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                seen << preview->windowTitle();
                for (const printing::Page& p : preview->document().pages)
                    seen << p.textList();
                preview->close();
            }
    });
    // Runs the command after the timer is armed; its texts are read back once it returns.
    command();
    return seen;
}

} // namespace

// Each slot runs against its own database, prompt and clock built in `init` and dropped in
// `cleanup`; `_data` slots feed the rows of the slot of the same name.
class TestTill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void init();
    void cleanup();

    void amountsAsTyped_data();
    void amountsAsTyped();
    void expectedAgainstCounted_data();
    void expectedAgainstCounted();
    void oneOpenSessionPerComputerAndOperator();
    void movementsRefused_data();
    void movementsRefused();
    void twoComputersCloseOnce();
    void twoComputersRacingToClose();
    void closingAfterASaleCameInChecksAgain();
    void closingCouponBytes_data();
    void closingCouponBytes();
    void closingReportOnA4();
    void sellingWithOrWithoutTheSettingByKeys_data();
    void sellingWithOrWithoutTheSettingByKeys();
    void dayAtTheCounterByKeys();
    void administratorClosesAnotherOperatorsSession();
    void lockHeldByAnotherComputerIsSaidInPortuguese();

private:
    // The connection of the current test's database, valid only between `init` and `cleanup`.
    Database& db() { return m_tdb->db(); }
    qint64 open(double troco, const QString& op = QStringLiteral("MARIA"), const QString& computer = here);
    // Recreated for each test, so no case sees another's sessions, sales or settings.
    std::unique_ptr<TestDatabase> m_tdb;
    // Stands in for message boxes: records every message and supplies the answers queued with
    // `yes()`.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Holds the clock at the time set in `init`; cases move it with `clock().set` to give closings
    // a time apart from the opening.
    std::unique_ptr<ScopedClock> m_clock;
};

// Users are unlocked before the screens are built, and the clock is set to 08:00, which is why the
// messages read "desde 14/03/2026 08:00".
void TestTill::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_tdb->unlockUsers();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 3, 14), QTime(8, 0)));
}

void TestTill::cleanup()
{
    // The interceptor is cleared here as well, so a test that left a dialog script behind does not
    // route the next test's dialogs.
    screens::setInterceptor({});
    // Torn down in the reverse order of `init`, the database last.
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

// Opens a session with the given float at the fixed clock time and fails the test if it is
// refused, returning the new session's key.
qint64 TestTill::open(double troco, const QString& op, const QString& computer)
{
    const till::Outcome o = till::openSession(db(), op, computer, troco, Clock::instance().now());
    if (!o.done)
        QTest::qFail(qPrintable(o.message), __FILE__, __LINE__);
    return o.key;
}

// `zeroAllowed` is true where a zero or empty amount is acceptable, as for the opening float, and
// false where it is not, as for a withdrawal.
void TestTill::amountsAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("zeroAllowed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("reais and cents") << "150,00" << false << 150.0 << "";
    QTest::newRow("thousands") << "1.234,56" << false << 1234.56 << "";
    // 9.999.999,99 is the largest accepted amount; one cent above gives the maximum message
    // instead of a value.
    QTest::newRow("largest") << "9.999.999,99" << false << 9999999.99 << "";
    QTest::newRow("above the largest") << "10.000.000,00" << false << 0.0 << "O valor máximo é R$ 9.999.999,99.";
    QTest::newRow("negative") << "-5,00" << true << 0.0 << "O valor não pode ser negativo.";
    // A third decimal is refused rather than rounded.
    QTest::newRow("fraction of a cent") << "12,345" << false << 0.0
                                        << "Informe o valor em reais e centavos (duas casas decimais).";
    // The same "0,00" passes as a float and fails as a withdrawal; empty text behaves the same way
    // with its own message.
    QTest::newRow("no float") << "0,00" << true << 0.0 << "";
    QTest::newRow("zero withdrawal") << "0,00" << false << 0.0 << "Informe um valor maior que zero.";
    QTest::newRow("empty float") << "" << true << 0.0 << "";
    QTest::newRow("empty withdrawal") << "" << false << 0.0 << "Informe o valor.";
}

// Only the error is compared on refused rows; the value matters only when no error is expected.
void TestTill::amountsAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, zeroAllowed);
    QFETCH(double, value);
    QFETCH(QString, error);
    const till::Amount a = till::readAmount(typed, zeroAllowed);
    QCOMPARE(a.error, error);
    if (error.isEmpty())
        QCOMPARE(a.value, value);
}

void TestTill::expectedAgainstCounted_data()
{
    // Events, in order: "troco|V" opens the session, "venda|FORM|V1|V2..." a sale tied to it,
    // "solta|FORM|V" a sale of nobody's session, "sangria|V" and "suprimento|V", "troca|N" takes the
    // last item of the session's Nth sale back at the exchanges, "cancela|N" deletes that sale.
    QTest::addColumn<QStringList>("events");
    // Both are `linesText` strings; `expected` must match what the session's figures give, and
    // `counted` is what the operator types for each form.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("counted");
    // The counted total minus the expected total; in "sales in several forms" 160,00 - 169,90
    // gives -9,90.
    QTest::addColumn<double>("difference");
    QTest::newRow("float only") << QStringList { "troco|100" } << "DINHEIRO=100,00"
                                << "DINHEIRO=100,00" << 0.0;
    // DINHEIRO is the float plus both cash sales, 100 + 50 + 19,90 = 169,90; the other forms hold
    // only their own sales.
    QTest::newRow("sales in several forms") << QStringList { "troco|100", "venda|DINHEIRO|50", "venda|CARTAO DEBITO|80",
        "venda|PIX|25,50", "venda|DINHEIRO|19,90" }
                                            << "DINHEIRO=169,90;CARTAO DEBITO=80,00;PIX=25,50"
                                            << "DINHEIRO=160,00;CARTAO DEBITO=80,00;PIX=25,50" << -9.9;
    // 100 + 50 - 120 + 30 = 60; a withdrawal may exceed the float once sales have filled the
    // drawer.
    QTest::newRow("withdrawal and top-up")
        << QStringList { "troco|100", "venda|DINHEIRO|50", "sangria|120", "suprimento|30" } << "DINHEIRO=60,00"
        << "DINHEIRO=60,00" << 0.0;
    // The first sale's last item of 20 goes back, so DINHEIRO is 50 + 30 + 20 - 20 = 80 and
    // counting 100 leaves 20 over.
    QTest::newRow("exchange gives money back")
        << QStringList { "troco|50", "venda|DINHEIRO|30|20", "venda|CARTAO CREDITO|40", "troca|1" }
        << "DINHEIRO=80,00;CARTAO CREDITO=40,00"
        << "DINHEIRO=100,00;CARTAO CREDITO=40,00" << 20.0;
    // Sales tied to no session are left out: only the 10 of MARIA's session counts, and BOLETO
    // gets no line.
    QTest::newRow("sales outside the session")
        << QStringList { "troco|0", "venda|DINHEIRO|10", "solta|DINHEIRO|70", "solta|BOLETO|30" } << "DINHEIRO=10,00"
        << "DINHEIRO=10,00" << 0.0;
    // Deleting the second sale removes its 60 and with it the BOLETO line: 20 + 15 = 35.
    QTest::newRow("cancelled sale") << QStringList { "troco|20", "venda|DINHEIRO|15", "venda|BOLETO|60", "cancela|2" }
                                    << "DINHEIRO=35,00"
                                    << "DINHEIRO=35,00" << 0.0;
    // 100 + 45,50 + 4,50 + 20 - 40 - 4,50 (the last item of sale 1 returned) = 125,50; counting
    // 120 leaves -5,50.
    QTest::newRow("a whole day") << QStringList { "troco|100", "venda|DINHEIRO|45,50|4,50", "venda|CARTAO DEBITO|80",
        "venda|PIX|25,50", "sangria|40", "suprimento|20", "troca|1" }
                                 << "DINHEIRO=125,50;CARTAO DEBITO=80,00;PIX=25,50"
                                 << "DINHEIRO=120,00;CARTAO DEBITO=80,00;PIX=25,50" << -5.5;
}

// Replays the events, compares the expected lines, closes with the counted amounts and then reads
// the stored closing back to check each of its figures.
void TestTill::expectedAgainstCounted()
{
    QFETCH(QStringList, events);
    QFETCH(QString, expected);
    QFETCH(QString, counted);
    QFETCH(double, difference);
    qint64 session = 0;
    QList<qint64> sales;
    for (const QString& event : events) {
        const QStringList p = event.split(u'|');
        // Every event's last field is read as a number, though only the float, the movements and
        // the sale index use it.
        const double v = fmt::parseNumber(p.last()).value;
        if (p[0] == QLatin1String("troco")) {
            // Opens MARIA's session at `here`; later events assume "troco" came first.
            session = open(v);
        } else if (p[0] == QLatin1String("venda") || p[0] == QLatin1String("solta")) {
            QList<double> items;
            for (const QString& item : p.mid(2))
                items << fmt::parseNumber(item).value;
            // Sales are inserted already finalized, then tied to a session in a separate step.
            const qint64 sale = finalizedSale(db(), p[1], items);
            if (p[0] == QLatin1String("venda")) {
                // A "venda" ties to MARIA's open session at `here` and is kept in order, so
                // "troca|N" and "cancela|N" count from 1 among these only.
                QCOMPARE(till::tieSale(db(), QStringLiteral("MARIA"), here, sale), till::Tie::Tied);
                sales << sale;
            } else {
                // A "solta" sale is offered to JOAO at `there`, where no session is open, so it
                // stays outside every session.
                QCOMPARE(till::tieSale(db(), QStringLiteral("JOAO"), there, sale), till::Tie::NoSession);
            }
        } else if (p[0] == QLatin1String("sangria") || p[0] == QLatin1String("suprimento")) {
            const till::Outcome o = till::addMovement(db(), session,
                p[0] == QLatin1String("sangria") ? till::Movement::Withdrawal : till::Movement::TopUp, v,
                QStringLiteral("motivo"), QStringLiteral("MARIA"), Clock::instance().now());
            QVERIFY2(o.done, qPrintable(o.message));
        } else if (p[0] == QLatin1String("troca")) {
            // The sale's last item is the one with the largest key among those linked to it, the
            // last one inserted.
            const qint64 item = sql::select(
                db(), QStringLiteral("SELECT MAX(Chave) FROM tbItems WHERE Link = ?"), { sales[int(v) - 1] })
                                    .scalar()
                                    .toLongLong();
            QVERIFY(exchange::removeItem(db(), item));
        } else if (p[0] == QLatin1String("cancela")) {
            QVERIFY(counter::removeSale(db(), sales[int(v) - 1]));
        }
    }

    const till::Expected e = till::expected(db(), session);
    QVERIFY2(e.ok(), qPrintable(e.error));
    QCOMPARE(linesText(e.lines), expected);

    const QMap<QString, double> typed = amounts(counted);
    // Forms the operator did not type get 0 from the map's default value.
    QList<till::FormLine> lines = e.lines;
    for (till::FormLine& l : lines)
        l.contado = typed.value(l.forma);
    // The closing happens at 18:30, so `closedAt` can be told apart from the 08:00 opening.
    m_clock->clock().set(QDateTime(QDate(2026, 3, 14), QTime(18, 30)));
    const till::CloseResult r
        = till::closeSession(db(), session, lines, QStringLiteral("MARIA"), QString(), Clock::instance().now());
    QCOMPARE(r.status, till::CloseStatus::Closed);

    // What is stored is what the printed closing reads back.
    const till::Closing c = till::closing(db(), session);
    QVERIFY2(c.ok(), qPrintable(c.error));
    QVERIFY(c.session.closed);
    QCOMPARE(c.session.closedAt, QDateTime(QDate(2026, 3, 14), QTime(18, 30)));
    QCOMPARE(linesText(c.lines), expected);
    // The counted amounts stored must be the ones passed to the closing, in the same form order.
    QCOMPARE(linesText(c.lines, true), linesText(lines, true));
    // Compared as two-decimal text, so a sum such as -9.9 need not match to the last bit.
    QCOMPARE(amountText(c.session.diferenca), amountText(difference));
    double sumExpected = 0;
    for (const till::FormLine& l : c.lines)
        sumExpected += l.esperado;
    // The session's expected total is stored, and it must equal the sum of its form lines.
    QCOMPARE(amountText(c.session.esperado), amountText(sumExpected));
    QCOMPARE(amountText(c.cashSales), amountText(e.cashSales));
    // One counting row is stored per form line of the closing.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbCaixaContagem WHERE Sessao = ?"), { session }),
        int(e.lines.size()));
}

void TestTill::oneOpenSessionPerComputerAndOperator()
{
    // MARIA's session at `here` blocks both JOAO at `here` and MARIA at `there`; each refusal
    // names the session it runs into.
    const qint64 first = open(100);
    // Another operator at the same computer, the same operator at another one.
    const till::Outcome sameComputer
        = till::openSession(db(), QStringLiteral("JOAO"), here, 50, Clock::instance().now());
    QVERIFY(!sameComputer.done);
    QCOMPARE(sameComputer.message,
        QStringLiteral("Já existe um caixa aberto neste computador por MARIA desde 14/03/2026 08:00. Feche-o antes "
                       "de abrir outro."));
    const till::Outcome sameOperator
        = till::openSession(db(), QStringLiteral("MARIA"), there, 50, Clock::instance().now());
    QVERIFY(!sameOperator.done);
    QCOMPARE(sameOperator.message,
        QStringLiteral("MARIA já tem um caixa aberto no computador CAIXA-01 desde 14/03/2026 08:00. Feche-o antes de "
                       "abrir outro."));
    // A different operator at a different computer is accepted, leaving two sessions open.
    QVERIFY(till::openSession(db(), QStringLiteral("JOAO"), there, 50, Clock::instance().now()).done);
    QCOMPARE(till::openSessions(db()).size(), 2);

    // Closed, the computer takes a new session.
    const till::Expected e = till::expected(db(), first);
    // Closing with the expected lines unchanged stores their default counted amounts; only the
    // status matters here.
    QCOMPARE(till::closeSession(db(), first, e.lines, QStringLiteral("MARIA"), {}, Clock::instance().now()).status,
        till::CloseStatus::Closed);
    // Once closed, the computer takes a session from another operator, so JOAO's and ANA's remain
    // open.
    QVERIFY(till::openSession(db(), QStringLiteral("ANA"), here, 0, Clock::instance().now()).done);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbCaixaSessao WHERE Fechado = 'N'")), 2);
}

void TestTill::movementsRefused_data()
{
    QTest::addColumn<bool>("withdrawal");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("message");
    // The drawer holds the float of 100 plus the cash sale of 30 made in the test, 130,00, so one
    // cent more is refused.
    QTest::newRow("more than the drawer") << true << 130.01 << "BANCO" << false
                                          << "A sangria de R$ 130,01 é maior que o dinheiro esperado na gaveta (R$ "
                                             "130,00).";
    // A reason of blanks only counts as no reason.
    QTest::newRow("withdrawal without reason") << true << 10.0 << " " << false << "Informe o motivo da sangria.";
    // A movement must lie between one cent and the largest amount, bounds shown in the message.
    QTest::newRow("nothing") << false << 0.0 << "TROCO" << false
                             << "O valor deve estar entre R$ 0,01 e R$ 9.999.999,99.";
    QTest::newRow("too much") << false << 10000000.0 << "TROCO" << false
                              << "O valor deve estar entre R$ 0,01 e R$ 9.999.999,99.";
    QTest::newRow("closed session") << false << 10.0 << "TROCO" << true << "Este caixa já foi fechado.";
}

// Each row opens a session with 100, ties a cash sale of 30 to it and optionally closes it before
// trying the movement.
void TestTill::movementsRefused()
{
    QFETCH(bool, withdrawal);
    QFETCH(double, amount);
    QFETCH(QString, reason);
    QFETCH(bool, closed);
    QFETCH(QString, message);
    const qint64 session = open(100);
    QCOMPARE(
        till::tieSale(db(), QStringLiteral("MARIA"), here, finalizedSale(db(), QStringLiteral("DINHEIRO"), { 30 })),
        till::Tie::Tied);
    if (closed)
        QCOMPARE(till::closeSession(db(), session, till::expected(db(), session).lines, QStringLiteral("MARIA"), {},
                     Clock::instance().now())
                     .status,
            till::CloseStatus::Closed);
    const till::Outcome o
        = till::addMovement(db(), session, withdrawal ? till::Movement::Withdrawal : till::Movement::TopUp, amount,
            reason, QStringLiteral("MARIA"), Clock::instance().now());
    QVERIFY(!o.done);
    QCOMPARE(o.message, message);
    // A refused movement leaves no row behind.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbCaixaMovimento")), 0);
    // The whole drawer can go.
    if (!closed)
        QVERIFY(till::addMovement(db(), session, till::Movement::Withdrawal, 130, QStringLiteral("BANCO"),
            QStringLiteral("MARIA"), Clock::instance().now())
                    .done);
}

void TestTill::twoComputersCloseOnce()
{
    // Both computers show the session open with the same figures; the one that confirms second
    // finds it closed and stores nothing of its own count.
    const qint64 session = open(100);
    QCOMPARE(till::tieSale(db(), QStringLiteral("MARIA"), here, finalizedSale(db(), QStringLiteral("PIX"), { 15 })),
        till::Tie::Tied);
    // A second connection to the same database plays the other computer.
    std::unique_ptr<Database> other = m_tdb->openAnother();
    QList<till::FormLine> mine = till::expected(db(), session).lines;
    QList<till::FormLine> theirs = till::expected(*other, session).lines;
    QCOMPARE(linesText(theirs), linesText(mine));
    // The two computers count different cash, 100 here and 90 there, so the stored count shows
    // whose closing won.
    mine[0].contado = 100;
    theirs[0].contado = 90;
    QCOMPARE(till::closeSession(db(), session, mine, QStringLiteral("MARIA"), {}, Clock::instance().now()).status,
        till::CloseStatus::Closed);
    // The late closing also brings a different operator and a remark; none of these may reach the
    // stored session.
    const till::CloseResult late = till::closeSession(
        *other, session, theirs, QStringLiteral("QZW"), QStringLiteral("DE NOVO"), Clock::instance().now());
    QCOMPARE(late.status, till::CloseStatus::AlreadyClosed);
    // The refusal names who closed the session and when.
    QCOMPARE(late.message, QStringLiteral("Este caixa já foi fechado por MARIA em 14/03/2026 08:00."));
    // Two counting rows, DINHEIRO and PIX, from the first closing only.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbCaixaContagem WHERE Sessao = ?"), { session }), 2);
    const till::Closing c = till::closing(db(), session);
    QCOMPARE(c.session.closedBy, QStringLiteral("MARIA"));
    QCOMPARE(c.session.obs, QString());
    // This computer's counts: 100 for cash and the default 0 for PIX, not the other computer's 90.
    QCOMPARE(linesText(c.lines, true), QStringLiteral("DINHEIRO=100,00;PIX=0,00"));
    // Nor does a sale or a movement join it afterwards, from either computer.
    QCOMPARE(
        till::tieSale(*other, QStringLiteral("MARIA"), here, finalizedSale(db(), QStringLiteral("DINHEIRO"), { 5 })),
        till::Tie::NoSession);
    QVERIFY(!till::addMovement(
        *other, session, till::Movement::TopUp, 5, {}, QStringLiteral("MARIA"), Clock::instance().now())
                 .done);
}

// Two threads with their own connections close one session at once, over four rounds, each round
// opening a new session for MARIA.
void TestTill::twoComputersRacingToClose()
{
    // Two connections confirm the same closing at the same moment, round after round.
    const DatabaseLocation where = m_tdb->location();
    // Each round can open a new session at `here` because the previous round left MARIA's closed.
    for (int round = 0; round < 4; ++round) {
        const qint64 session = open(50);
        const QList<till::FormLine> lines = till::expected(db(), session).lines;
        // Both workers meet at the latch, so the two closings start as close together as the
        // threads allow.
        std::latch start(2);
        // Status starts as Failed, so a worker that never closes cannot pass as Closed.
        till::CloseStatus status[2] = { till::CloseStatus::Failed, till::CloseStatus::Failed };
        QString errors[2];
        auto worker = [&](int who) {
            Database connection;
            // A worker that cannot connect still counts down the latch, so the other is not left
            // waiting forever.
            if (!connection.open(where)) {
                errors[who] = connection.errorText();
                start.count_down();
                return;
            }
            start.arrive_and_wait();
            // The operators differ per thread and the time is fixed, so the winner is told only by
            // the status.
            const till::CloseResult r = till::closeSession(connection, session, lines,
                who == 0 ? QStringLiteral("MARIA") : QStringLiteral("QZW"), {},
                QDateTime(QDate(2026, 3, 14), QTime(18, 0)));
            status[who] = r.status;
            if (r.status == till::CloseStatus::Failed)
                errors[who] = r.message;
        };
        std::thread a(worker, 0);
        std::thread b(worker, 1);
        a.join();
        b.join();
        // After the threads the test's own connection is made current again before it is queried.
        db().makeCurrent();
        QCOMPARE(errors[0] + errors[1], QString());
        // With min Closed and max AlreadyClosed the pair holds exactly one of each: one thread
        // closes and the other is told it was already closed.
        QCOMPARE(qMin(int(status[0]), int(status[1])), int(till::CloseStatus::Closed));
        QCOMPARE(qMax(int(status[0]), int(status[1])), int(till::CloseStatus::AlreadyClosed));
        // One counting row, the DINHEIRO line of a float-only session, proves the loser stored
        // nothing.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbCaixaContagem WHERE Sessao = ?"), { session }), 1);
    }
}

void TestTill::closingAfterASaleCameInChecksAgain()
{
    const qint64 session = open(100);
    QList<till::FormLine> shown = till::expected(db(), session).lines;
    // The operator counts 100, the figure shown before the sale arrives.
    shown[0].contado = 100;
    // While the drawer is counted, a sale is finalized at this computer through another connection.
    std::unique_ptr<Database> other = m_tdb->openAnother();
    QCOMPARE(
        till::tieSale(*other, QStringLiteral("MARIA"), here, finalizedSale(*other, QStringLiteral("DINHEIRO"), { 12 })),
        till::Tie::Tied);
    // The closing compares the figures it was given with the current ones and answers Changed when
    // they differ.
    const till::CloseResult r
        = till::closeSession(db(), session, shown, QStringLiteral("MARIA"), {}, Clock::instance().now());
    QCOMPARE(r.status, till::CloseStatus::Changed);
    // A Changed answer leaves the session open and stores no counting rows.
    QVERIFY(!till::session(db(), session)->closed);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbCaixaContagem")), 0);
    // Reading the figures again gives 100 + 12 = 112, and counting that closes the session.
    shown = till::expected(db(), session).lines;
    QCOMPARE(linesText(shown), QStringLiteral("DINHEIRO=112,00"));
    shown[0].contado = 112;
    QCOMPARE(till::closeSession(db(), session, shown, QStringLiteral("MARIA"), {}, Clock::instance().now()).status,
        till::CloseStatus::Closed);
}

namespace {

// A closed session with two movements and three form lines, shared by the coupon and A4 cases.
till::Closing sampleClosing()
{
    till::Closing c;
    c.session.key = 7;
    c.session.operador = QStringLiteral("MARIA");
    c.session.computador = QStringLiteral("CAIXA-01");
    c.session.openedAt = QDateTime(QDate(2026, 3, 14), QTime(8, 0));
    c.session.troco = 100;
    c.session.closed = true;
    c.session.closedAt = QDateTime(QDate(2026, 3, 14), QTime(18, 30));
    c.session.closedBy = QStringLiteral("ADMINISTRADOR");
    c.session.obs = QStringLiteral("FALTOU MOEDA");
    // Each line is form, expected, counted: cash 125,50 expected and 120 counted, the cards and
    // PIX even.
    c.lines = { { QStringLiteral("DINHEIRO"), 125.5, 120 }, { QStringLiteral("CARTAO DEBITO"), 80, 80 },
        { QStringLiteral("PIX"), 25.5, 25.5 } };
    // Each movement is time, type, amount, reason and user.
    c.movements = { { QDateTime(QDate(2026, 3, 14), QTime(10, 15)), QStringLiteral("SANGRIA"), 40,
                        QStringLiteral("DEPOSITO NO BANCO"), QStringLiteral("MARIA") },
        { QDateTime(QDate(2026, 3, 14), QTime(11, 0)), QStringLiteral("SUPRIMENTO"), 20, QStringLiteral("TROCO"),
            QStringLiteral("MARIA") } };
    // The cash summary: float 100 + sales 45,50 + top-ups 20 - withdrawals 40 = 125,50, the
    // DINHEIRO expected amount.
    c.cashSales = 45.5;
    c.topUps = 20;
    c.withdrawals = 40;
    return c;
}

} // namespace

// Each row is a printer model and code page, the bytes that model ends the coupon with, and the
// byte the accented letter becomes in that code page.
void TestTill::closingCouponBytes_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QByteArray>("accented"); // "É" in the page
    const int w1252 = int(coupon::CodePage::Windows1252);
    QTest::newRow("Epson") << int(coupon::Model::Epson) << w1252 << QByteArray("\x1D\x56\x4D\r\n")
                           << QByteArray("\xC9");
    QTest::newRow("Daruma") << int(coupon::Model::Daruma) << w1252 << QByteArray("\x1B\x6D\r\n") << QByteArray("\xC9");
    // A model outside the named ones ends the coupon with no extra bytes.
    QTest::newRow("no cut") << int(coupon::Model::Other) << w1252 << QByteArray() << QByteArray("\xC9");
    // A different code page changes only the accented byte.
    QTest::newRow("PC850") << int(coupon::Model::Other) << int(coupon::CodePage::Pc850) << QByteArray()
                           << QByteArray("\x90");
}

// Builds the whole coupon byte by byte and compares it with what `closingCoupon` produces for the
// sample closing.
void TestTill::closingCouponBytes()
{
    QFETCH(int, model);
    QFETCH(int, page);
    QFETCH(QByteArray, cut);
    QFETCH(QByteArray, accented);
    const coupon::Company company { QStringLiteral("LOJA DO ZÉ"), QStringLiteral("RUA A 10"), QStringLiteral("CENTRO"),
        QStringLiteral("CAMPINAS"), QStringLiteral("SP"), QStringLiteral("3333-4444"), QStringLiteral("9999-0000"),
        QStringLiteral("12.345.678/0001-90"), QStringLiteral("123") };
    const QByteArray bytes = till::closingCoupon(company, sampleClosing(),
        coupon::Printer(coupon::Model(model), coupon::CodePage(page)), QDateTime(QDate(2026, 3, 14), QTime(18, 31, 5)));
    // A line padded with blanks to 50 characters and ended with CR LF.
    const auto l50 = [](const char* text) { return QByteArray(text).leftJustified(50, ' ') + "\r\n"; };
    // The dividing rule is 54 dashes and is not padded.
    const QByteArray rule = QByteArray(54, '-') + "\r\n";
    QByteArray expected;
    expected += '\x0F';
    // The accented letter of the company name is a single byte in the chosen code page, placed
    // before padding.
    expected += (QByteArray("LOJA DO Z") + accented).leftJustified(50, ' ') + "\r\n";
    expected += l50("RUA A 10 - CENTRO");
    expected += l50("CAMPINAS-SP - Fone: 3333-4444 / 9999-0000");
    expected += l50("CNPJ:12.345.678/0001-90 - IE:123");
    expected += rule;
    expected += "----------------FECHAMENTO DE CAIXA------------------\r\n";
    expected += rule;
    // The session key 7 is printed padded to four digits.
    expected += l50("Caixa No....: 0007");
    expected += l50("Operador(a).: MARIA");
    expected += l50("Computador..: CAIXA-01");
    expected += l50("Abertura....: 14/03/2026 08:00");
    expected += l50("Fechamento..: 14/03/2026 18:30");
    expected += l50("Fechado por.: ADMINISTRADOR");
    // The print time comes from the last argument, 18:31:05, not from the closing time.
    expected += "Data........: 14/03/2026 Hora: 18:31:05\r\n";
    expected += "\r\n";
    expected += l50("DINHEIRO NA GAVETA");
    expected += rule;
    // The drawer summary lines start and end with the two control bytes around the amount, and the
    // amounts follow the sample closing figures.
    expected += "\x0F"
                "TROCO INICIAL R$...:                \x12R$ 100,00\r\n";
    expected += "\x0F"
                "VENDAS DINHEIRO R$.:                \x12R$ 45,50\r\n";
    expected += "\x0F"
                "SUPRIMENTOS R$.....:                \x12R$ 20,00\r\n";
    // Withdrawals are printed with a minus sign.
    expected += "\x0F"
                "SANGRIAS R$........:                \x12-R$ 40,00\r\n";
    expected += "\x0F" + rule;
    expected += l50("HORA  TIPO       MOTIVO                      VALOR");
    expected += rule;
    // Movements keep their order: time, type, reason and amount in fixed columns.
    expected += "10:15 SANGRIA    DEPOSITO NO BANCO           R$ 40,00\r\n";
    expected += "11:00 SUPRIMENTO TROCO                       R$ 20,00\r\n";
    expected += rule;
    expected += l50("FORMA PAGTO.     ESPERADO    CONTADO     DIFERENCA");
    expected += rule;
    // The difference is counted minus expected, 120 - 125,50 = -5,50.
    expected += "DINHEIRO         R$ 125,50   R$ 120,00   -R$ 5,50\r\n";
    expected += "CARTAO DEBITO    R$ 80,00    R$ 80,00    R$ 0,00\r\n";
    expected += "PIX              R$ 25,50    R$ 25,50    R$ 0,00\r\n";
    expected += rule;
    // Totals: 125,50 + 80 + 25,50 = 231,00 expected and 120 + 80 + 25,50 = 225,50 counted.
    expected += "\x0F"
                "TOTAL ESPERADO R$..:                \x12R$ 231,00\r\n";
    expected += "\x0F"
                "TOTAL CONTADO R$...:                \x12R$ 225,50\r\n";
    expected += "\x0F"
                "DIFERENCA R$.......:                \x12-R$ 5,50\r\n";
    expected += "\x0F" + rule;
    // The remark follows the figures on its own line.
    expected += "Obs: FALTOU MOEDA\r\n";
    expected += rule;
    expected += "\r\n\r\n";
    expected += l50("______________________  ______________________");
    expected += l50("     Operador(a)               Conferente");
    expected += rule;
    // The decorative line is encoded in the same code page and padded like the other lines.
    expected += coupon::encode(coupon::decorativeLine(), coupon::CodePage(page)).leftJustified(50, ' ') + "\r\n";
    // Five blank lines, then the model's cut bytes, which are empty for models without them.
    expected += "\r\n\r\n\r\n\r\n\r\n";
    expected += cut;
    QCOMPARE(bytes, expected);
}

void TestTill::closingReportOnA4()
{
    company::Company shop;
    shop.empresa = QStringLiteral("LOJA DO ZÉ");
    // The A4 report of the sample closing is laid out, and its texts must fit on one page.
    const printing::LayoutResult laid = printing::layoutReport(
        till::closingReport(sampleClosing(), shop, QDateTime(QDate(2026, 3, 14), QTime(18, 31))));
    QVERIFY2(laid.ok(), qPrintable(laid.error));
    QCOMPARE(laid.document.pages.size(), 1);
    const QStringList texts = laid.document.pages.first().textList();
    // Each listed text must appear as a whole text item on the page, among them figures and labels
    // from every part of the report.
    for (const char* text : { "LOJA DO ZÉ", "Fechamento de Caixa", "Caixa Nº 0007", "Operador(a): MARIA",
             "Fechado por: ADMINISTRADOR", "Abertura: 14/03/2026 08:00", "Fechamento: 14/03/2026 18:30", "45,50",
             "-40,00", "DINHEIRO", "CARTAO DEBITO", "125,50", "-5,50", "231,00", "225,50", "DEPOSITO NO BANCO",
             "SUPRIMENTO", "Observação: FALTOU MOEDA", "Conferente" })
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
}

void TestTill::sellingWithOrWithoutTheSettingByKeys_data()
{
    QTest::addColumn<bool>("required");
    QTest::newRow("not required: as always") << false;
    QTest::newRow("required") << true;
}

// The same sale by keys with the setting off and on; only with it on must a session be opened
// first.
void TestTill::sellingWithOrWithoutTheSettingByKeys()
{
    QFETCH(bool, required);
    // A product priced 10,00 that is not stock tracked, read by its code.
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq) VALUES (?, "
                       "'CANETA', 10, 'N')"),
        { pen })
                .ok());
    // The setting is stored and read back before the screen is built.
    QVERIFY(till::setRequired(db(), required));
    QCOMPARE(till::required(db()), required);
    // The screen is built for MARIA with "O"; the administrator case passes "S".
    TFormFrenteCaixa form(db(), QStringLiteral("MARIA"), QStringLiteral("O"));
    form.tillCommands()->setComputer(here);
    form.show();
    // Types the product's code into the code box and confirms with Enter.
    const auto scan = [&form] {
        form.codeBox()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(form.codeBox(), QStringLiteral("7891000000017"));
        QTest::keyClick(form.codeBox(), Qt::Key_Return);
    };
    if (required) {
        // No session: no sale is started and nothing is read.
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Caixa fechado! Abra o caixa (Ctrl+B) antes de vender."));
        QCOMPARE(form.titleText(), QStringLiteral("CAIXA FECHADO"));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 0);
        // F5 adds no sale row either while the till is closed.
        QTest::keyClick(form.codeBox(), Qt::Key_F5);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 0);
        m_prompt->clear();
        DialogScript script;
        // Ctrl+B opens the float dialog, answered with 150,00.
        script.then<counter::TillAmountDialog>(amountAnswer(QStringLiteral("150,00")));
        QTest::keyClick(form.codeBox(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(script.finished());
        QCOMPARE(m_prompt->messages(), QStringList());
        // Opening the session starts the sale with no message shown.
        QCOMPARE(form.titleText(), QStringLiteral("CAIXA LIVRE")); // the sale starts at once
        QCOMPARE(till::openSessionOf(db(), QStringLiteral("MARIA"), here)->troco, 150.0);
    }
    // Either way one unfinished sale exists by now.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 1);
    // F9, a scan and 10 received, then F11 finalizes the sale of 10,00.
    QTest::keyClick(form.codeBox(), Qt::Key_F9);
    scan();
    QCOMPARE(form.subTotalText(), QStringLiteral("10,00"));
    typeInto(form.receivedBox(), QStringLiteral("10"));
    QTest::keyClick(form.codeBox(), Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Finalizada = 'S'")), 1);
    // With a session the sale is the session's; without one it is nobody's, as before.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbCaixaVenda")), required ? 1 : 0);
    // The status line tells whether a session is open and since when.
    QCOMPARE(form.tillCommands()->statusText(),
        required ? QStringLiteral("Caixa aberto desde 14/03/2026 08:00")
                 : QStringLiteral("Caixa fechado (Ctrl+B abre)"));
}

void TestTill::dayAtTheCounterByKeys()
{
    // The printer port is a file in a temporary directory, so the coupon's bytes can be read back.
    QTemporaryDir printer;
    const QString port = printer.filePath(QStringLiteral("lp0"));
    QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbPortaImpressora SET Porta = ?, Daruma = 'B'"), { port }).ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq) VALUES (?, "
                       "'CANETA', 10, 'N')"),
        { pen })
                .ok());
    // A full day by keys: float, a cash sale, a top-up, a withdrawal and the closing with its
    // printouts.
    TFormFrenteCaixa form(db(), QStringLiteral("MARIA"), QStringLiteral("O"));
    form.tillCommands()->setComputer(here);
    form.show();
    DialogScript script;
    // Morning: the float.
    script.then<counter::TillAmountDialog>(amountAnswer(QStringLiteral("50,00")));
    QTest::keyClick(form.codeBox(), Qt::Key_B, Qt::ControlModifier);
    // A sale of two pens paid in money.
    QTest::keyClick(form.codeBox(), Qt::Key_F9);
    form.quantityBox()->setText(QStringLiteral("2"));
    form.codeBox()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(form.codeBox(), QStringLiteral("7891000000017"));
    QTest::keyClick(form.codeBox(), Qt::Key_Return);
    typeInto(form.receivedBox(), QStringLiteral("50"));
    QTest::keyClick(form.codeBox(), Qt::Key_F11);
    // Change for the drawer, then money to the bank.
    script.then<counter::TillAmountDialog>(amountAnswer(QStringLiteral("20"), QStringLiteral("troco")));
    QTest::keyClick(form.codeBox(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Suprimento registrado!"));
    script.then<counter::TillAmountDialog>(amountAnswer(QStringLiteral("30"), QStringLiteral("deposito")));
    QTest::keyClick(form.codeBox(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Sangria registrada!"));
    // Reasons are stored in upper case.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Motivo FROM tbCaixaMovimento ORDER BY Chave")).rows,
        QList<QVariantList>({ { "TROCO" }, { "DEPOSITO" } }));

    // Night: 45,00 counted where 60,00 were expected (50 + 20 + 20 - 30).
    m_clock->clock().set(QDateTime(QDate(2026, 3, 14), QTime(18, 30)));
    QStringList seen;
    QByteArray printed;
    // The closing dialog step checks the figures, types the count, confirms and prints before
    // leaving.
    script.then<counter::TillCloseDialog>([&](counter::TillCloseDialog& d) {
        // Only DINHEIRO is listed, the one form used that day.
        QCOMPARE(d.forms(), QStringList({ QStringLiteral("DINHEIRO") }));
        QCOMPARE(d.expectedText(QStringLiteral("DINHEIRO")), QStringLiteral("60,00"));
        // A4 printing is not offered before the session is closed.
        QVERIFY(!d.printA4Button()->isEnabled());
        typeInto(d.countedBox(QStringLiteral("DINHEIRO")), QStringLiteral("45"));
        // The difference updates as the count is typed: 45 - 60 = -15,00.
        QCOMPARE(d.differenceText(QStringLiteral("DINHEIRO")), QStringLiteral("-15,00"));
        QTest::keyClick(d.countedBox(QStringLiteral("DINHEIRO")), Qt::Key_Return);
        QTest::keyClicks(d.remarkBox(), QStringLiteral("nota falsa"));
        // Queues the yes answer for the confirmation the closing asks for.
        m_prompt->yes();
        // F11 confirms the closing from the remark box.
        QTest::keyClick(d.remarkBox(), Qt::Key_F11);
        QVERIFY(d.isClosed());
        // After confirming, the dialog stays open and reports the closing.
        QVERIFY(d.stateText().contains(QStringLiteral("CAIXA FECHADO EM 14/03/2026 18:30 POR MARIA")));
        QCOMPARE(d.totalDifferenceText(), QStringLiteral("-15,00"));
        // Ctrl+A opens the A4 preview, whose texts are collected and which is closed at once.
        seen = previewOf(
            [&] { QTest::keyClick(d.countedBox(QStringLiteral("DINHEIRO")), Qt::Key_A, Qt::ControlModifier); });
        // Ctrl+P sends the coupon to the port file.
        QTest::keyClick(&d, Qt::Key_P, Qt::ControlModifier);
        QFile written(port);
        // The file is read only if it exists; otherwise `printed` stays empty and the later
        // comparison fails.
        if (written.open(QIODevice::ReadOnly))
            printed = written.readAll();
        // The dialog is dismissed to end the step.
        d.reject();
    });
    // Ctrl+F opens the closing dialog that the queued step answers.
    QTest::keyClick(form.codeBox(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(script.finished());
    // The confirmation comes second to last because the print message follows it.
    QCOMPARE(m_prompt->shown.at(m_prompt->shown.size() - 2).text,
        QStringLiteral("O caixa fecha com diferença de -R$ 15,00. Confirma o fechamento?"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Impressão Enviada com Sucesso!"));

    // The test's only session.
    const qint64 session = sql::select(db(), QStringLiteral("SELECT Chave FROM tbCaixaSessao")).scalar().toLongLong();
    const till::Closing c = till::closing(db(), session);
    QCOMPARE(c.session.contado, 45.0);
    QCOMPARE(c.session.diferenca, -15.0);
    // The remark is stored in upper case.
    QCOMPARE(c.session.obs, QStringLiteral("NOTA FALSA"));
    // Cash sales are the 20,00 of two pens.
    QCOMPARE(c.cashSales, 20.0);
    QVERIFY2(seen.contains(QStringLiteral("Fechamento de Caixa")), qPrintable(seen.join(u'|')));
    QVERIFY(seen.contains(QStringLiteral("Observação: NOTA FALSA")));
    // The coupon bytes written to the port match those built from the stored closing, with an
    // empty company, the given model and the current clock time.
    QCOMPARE(printed,
        till::closingCoupon(coupon::Company { {}, {}, {}, {}, {}, {}, {}, {}, {} }, c, coupon::Model::Bematech,
            Clock::instance().now()));
    QCOMPARE(form.tillCommands()->statusText(), QStringLiteral("Caixa fechado (Ctrl+B abre)"));
}

// JOAO's session at `there` is closed from `here` by the administrator, while an operator gets
// nowhere.
void TestTill::administratorClosesAnotherOperatorsSession()
{
    // JOAO opens at `there` with a float of 80.
    const qint64 joao = open(80, QStringLiteral("JOAO"), there);
    // An operator cannot reach it.
    {
        // ANA, with "O", at `here` has no session of her own there, and Ctrl+F opens no dialog.
        TFormFrenteCaixa counter(db(), QStringLiteral("ANA"), QStringLiteral("O"));
        counter.tillCommands()->setComputer(here);
        counter.show();
        m_prompt->clear();
        DialogScript none;
        QTest::keyClick(counter.codeBox(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(none.opened, 0);
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Nenhum caixa aberto por ANA neste computador."));
    }
    // The administrator, with "S", at `here` gets a session picker instead.
    TFormFrenteCaixa counter(db(), QStringLiteral("ADMINISTRADOR"), QStringLiteral("S"));
    counter.tillCommands()->setComputer(here);
    counter.show();
    DialogScript script;
    script
        .then<counter::TillSessionPicker>([&](counter::TillSessionPicker& picker) {
            QCOMPARE(picker.list()->count(), 1);
            QCOMPARE(picker.list()->item(0)->text(),
                QStringLiteral("Nº %1 - JOAO - CAIXA-02 - aberto em 14/03/2026 08:00")
                    .arg(fmt::formatFloat(QStringLiteral("0000"), double(joao))));
            QTest::keyClick(picker.list(), Qt::Key_Return);
        })
        .then<counter::TillCloseDialog>([&](counter::TillCloseDialog& d) {
            typeInto(d.countedBox(QStringLiteral("DINHEIRO")), QStringLiteral("80"));
            m_prompt->yes();
            d.confirmButton()->click();
            QVERIFY(d.isClosed());
        });
    QTest::keyClick(counter.codeBox(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(script.finished());
    // With no difference, the confirmation asks plainly, without the difference text.
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Confirma o fechamento do caixa?"));
    // The session keeps JOAO as its operator while recording the administrator as the one who
    // closed it.
    const till::Session s = *till::session(db(), joao);
    QVERIFY(s.closed);
    QCOMPARE(s.operador, QStringLiteral("JOAO"));
    QCOMPARE(s.closedBy, QStringLiteral("ADMINISTRADOR"));
    QCOMPARE(s.diferenca, 0.0);
}

// Another computer holds the till's table past the wait: opening a till, a top-up and the closing
// each try once more, then say in Portuguese what could not be done, and store nothing. Once the
// other lets go the same closing goes through.
void TestTill::lockHeldByAnotherComputerIsSaidInPortuguese()
{
    // MARIA's session with a float of 50, plus its expected lines, read before the lock is taken.
    const qint64 session = open(50);
    const QList<till::FormLine> lines = till::expected(db(), session).lines;
    auto other = m_tdb->openAnother();
    // Shortens how long this connection waits for a lock, so each refused call returns soon.
    db().setLockWait(200);
    QSqlQuery hold(other->sql());
    // The other connection begins a transaction that holds the lock; on Postgres the table is
    // locked explicitly, otherwise BEGIN IMMEDIATE is the hold.
    QVERIFY(hold.exec(testengine::postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
    if (testengine::postgres())
        QVERIFY2(hold.exec(QStringLiteral("LOCK TABLE tbcaixasessao IN EXCLUSIVE MODE")),
            qPrintable(hold.lastError().text()));
    const QDateTime now = Clock::instance().now();
    // Each message must start with "Não foi possível" followed by the operation and the words
    // about another computer.
    const auto saysWhy = [](const QString& message, const QString& operation) {
        return message.startsWith(QStringLiteral("Não foi possível %1: outro computador").arg(operation));
    };

    // A new session for JOAO at another computer is refused while the lock is held.
    const till::Outcome opened = till::openSession(db(), QStringLiteral("JOAO"), QStringLiteral("OUTRO"), 10, now);
    QVERIFY(!opened.done);
    QVERIFY2(saysWhy(opened.message, QStringLiteral("abrir o caixa")), qPrintable(opened.message));
    // A top-up on MARIA's session is refused the same way.
    const till::Outcome topUp
        = till::addMovement(db(), session, till::Movement::TopUp, 5, {}, QStringLiteral("MARIA"), now);
    QVERIFY(!topUp.done);
    QVERIFY2(saysWhy(topUp.message, QStringLiteral("gravar o suprimento")), qPrintable(topUp.message));
    // The closing answers Failed rather than Closed or AlreadyClosed.
    const till::CloseResult closed = till::closeSession(db(), session, lines, QStringLiteral("MARIA"), {}, now);
    QCOMPARE(closed.status, till::CloseStatus::Failed);
    QVERIFY2(saysWhy(closed.message, QStringLiteral("fechar o caixa")), qPrintable(closed.message));

    // Releasing the hold lets the same calls reach the tables.
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    // Nothing was stored: one session, no movements, and MARIA's still open.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT count(*) FROM tbCaixaSessao")).scalar().toInt(), 1);
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT count(*) FROM tbCaixaMovimento")).scalar().toInt(), 0);
    QCOMPARE(till::session(db(), session)->closed, false);
    // The same closing with the same lines now goes through.
    QCOMPARE(
        till::closeSession(db(), session, lines, QStringLiteral("MARIA"), {}, now).status, till::CloseStatus::Closed);
}

QTEST_MAIN(TestTill)
#include "tst_till.moc"
