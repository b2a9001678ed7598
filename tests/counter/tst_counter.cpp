#include "../printing/PrintingTestSupport.h"
#include "ForwardingPrompt.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "counter/CounterPanels.h"
#include "counter/CounterScreen.h"
#include "counter/OpenSales.h"
#include "counter/PixWindow.h"
#include "counter/SaleDocument.h"
#include "counter/SaleRules.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/PortWriter.h"
#include "printing/Painting.h"
#include "printing/ReportPreview.h"
#include "registries/PixSettings.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"
#include "widgets/WidgetPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using printing::test::runTool;

namespace {

const double pen = 7891000000017.0; // tracked, not sold short
const double cable = 7891000000024.0; // price 5,50
const QString lateSale = QStringLiteral("Quantidade que deseja vender Maior que estoque atual Corrija!");
const QString noStock = QStringLiteral("Produto Sem Estoque!E o mesmo não permite venda nesta condição!");

void addProduct(Database& db, double code, const QString& description, double price, const QString& monitor,
    const QString& allowSale)
{
    QVERIFY(sql::exec(db,
        QStringLiteral(
            "INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) VALUES (?, ?, ?, ?, ?)"),
        { code, description, price, monitor, allowSale })
                .ok());
}

void addEntry(Database& db, double code, double qty)
{
    QVERIFY(sql::exec(
        db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"), { code, qty })
                .ok());
}

// A finalized sale of an earlier day that took qty of code.
void addSoldItem(Database& db, double code, double qty)
{
    QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO tbVendas (CodVenda, Finalizada, VenOs) VALUES (900, 'S', 'PV')"))
                .ok());
    const qint64 key = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Qtd, ValorUni, Monitorar) "
                       "VALUES (?, 900, ?, ?, 1, 'S')"),
        { key, code, qty })
                .ok());
}

int count(Database& db, const QString& statement, const QVariantList& binds = {})
{
    return sql::select(db, statement, binds).scalar().toInt();
}

void setDiscountPercent(Database& db, double percent)
{
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM configExt")) == 0)
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO configExt (Desconto) VALUES (?)"), { percent }).ok());
    else
        QVERIFY(sql::exec(db, QStringLiteral("UPDATE configExt SET Desconto = ?"), { percent }).ok());
}

void key(TFormFrenteCaixa& form, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target && target->window() == &form ? target : form.codeBox(), Qt::Key(k), m);
}

// What a scanner does: the quantity stays, the digits are typed into the code box and Enter follows.
void scan(TFormFrenteCaixa& form, const QString& code, const QString& quantity = QStringLiteral("01"))
{
    form.quantityBox()->setText(quantity);
    form.codeBox()->setFocus(Qt::OtherFocusReason);
    form.codeBox()->clear();
    QTest::keyClicks(form.codeBox(), code);
    QTest::keyClick(form.codeBox(), Qt::Key_Return);
}

void typeReceived(TFormFrenteCaixa& form, const QString& amount)
{
    form.receivedBox()->setFocus(Qt::OtherFocusReason);
    form.receivedBox()->selectAll();
    QTest::keyClick(form.receivedBox(), Qt::Key_Backspace);
    QTest::keyClicks(form.receivedBox(), amount);
}

void typeDiscount(TFormFrenteCaixa& form, const QString& amount)
{
    QTest::keyClick(form.codeBox(), Qt::Key_F1);
    QVERIFY(form.discountPanel()->isVisible());
    auto* box = form.discountPanel()->amount;
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, amount);
    QTest::keyClick(box, Qt::Key_Return);
}

// A counter of another computer (or of this one, by its id) on a connection of its own.
std::unique_ptr<TFormFrenteCaixa> counterAt(Database& db, const QString& installation, const QString& operatorName)
{
    auto form = std::make_unique<TFormFrenteCaixa>(db, operatorName, QStringLiteral("S"));
    form->setInstallation(installation);
    form->show();
    return form;
}

qint64 saleKeyOf(const TFormFrenteCaixa& form) { return form.sales().value(QStringLiteral("Chave")).toLongLong(); }

QList<QVariantList> owners(Database& db)
{
    QList<QVariantList> out;
    for (const QVariantList& row :
        sql::select(db, QStringLiteral("SELECT Venda, Computador FROM tbVendaAberta ORDER BY Venda")).rows)
        out << QVariantList { row.value(0).toLongLong(), row.value(1).toString() };
    return out;
}

// The real boxes, made before the prompt that forwards to them.
struct RealBoxes {
    WidgetPrompt real;
};

// The programs' own boxes, shown for real, with a note of every message's text.
class ShownPrompt final : private RealBoxes, public ForwardingPrompt {
public:
    ShownPrompt()
        : ForwardingPrompt(real)
    {
    }
    QStringList messages;
    void message(const QString& text, const QString& title, PromptIcon icon) override
    {
        messages.append(text);
        ForwardingPrompt::message(text, title, icon);
    }
    // No file dialog of the counter is wanted here: one would wait for a user who is not there.
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

// A cashier with a scanner who does not look at the screen. "q:N" types N into the quantity box and
// Enter; "qscan:CODE" fires the scanner with the focus in the quantity box; anything else is a code
// scanned (digits typed fast, then Enter) into whatever has the focus, an open message included. The
// scanner never waits for a message to close: the next step comes while it is still open. A message
// left open at the end is closed with Enter, as the cashier would.
class Scanner : public QObject {
public:
    Scanner(TFormFrenteCaixa& form, const QStringList& steps)
        : m_form(form)
        , m_steps(steps)
    {
    }
    void start() { next(); }
    bool finished() const { return m_steps.isEmpty() && m_pending == 0 && !QApplication::activeModalWidget(); }

private:
    void next()
    {
        ++m_pending;
        QTimer::singleShot(0, this, [this] {
            --m_pending;
            step();
        });
    }
    void step()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (m_steps.isEmpty()) {
            if (box)
                QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        const QString s = m_steps.first();
        if (s.startsWith(QLatin1String("q:"))) {
            // A person reads the message, closes it and only then types the quantity.
            if (box) {
                next();
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            m_steps.removeFirst();
            next();
            m_form.quantityBox()->setFocus(Qt::TabFocusReason);
            m_form.quantityBox()->selectAll();
            QTest::keyClicks(m_form.quantityBox(), s.mid(2));
            QTest::keyClick(m_form.quantityBox(), Qt::Key_Return);
            return;
        }
        m_steps.removeFirst();
        next();
        QString code = s;
        QWidget* target = box;
        if (s.startsWith(QLatin1String("qscan:"))) {
            code = s.mid(6);
            if (!box) {
                m_form.quantityBox()->setFocus(Qt::TabFocusReason);
                m_form.quantityBox()->selectAll();
                target = m_form.quantityBox();
            }
        }
        if (!target) {
            QWidget* focus = QApplication::focusWidget();
            target = focus && focus->window() == &m_form ? focus : m_form.codeBox();
        }
        QPointer<QWidget> guard(target);
        QTest::keyClicks(target, code);
        if (guard)
            QTest::keyClick(guard, Qt::Key_Return);
    }

    TFormFrenteCaixa& m_form;
    QStringList m_steps;
    int m_pending = 0;
};

// The sale's stored items as "code x quantity", in the order they were rung up.
QStringList storedItems(Database& db, qint64 sale)
{
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT CodBarra, Qtd FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL ORDER BY Chave"),
        { sale });
    QStringList out;
    for (const QVariantList& row : r.rows)
        out.append(QString::number(row[0].toDouble(), 'f', 0) + QLatin1Char('x') + QString::number(row[1].toDouble()));
    return out;
}

QPushButton* buttonOf(TFormFrenteCaixa& form, const QString& caption)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

} // namespace

class TestCounter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void numberingTakesADeletedLastNumberAgain();
    void stockRule_data();
    void stockRule();
    void itemsOfTheSaleInProgressCount();
    void totalsAndDiscountLimit();
    void discountThenRemovedItemIsCheckedAtFinalizing();
    void unconfirmedDiscountIsPutBack();
    void scannerCodeWithLeadingZerosAndBlankFirstRow();
    void quantityMustBeAPositiveNumber_data();
    void quantityMustBeAPositiveNumber();
    void consumerAndFinalizedSaleRefusesReads();
    void clientAndSellerByKeyboard();
    void changeAndFinalizing_data();
    void changeAndFinalizing();
    void leavingNeedsAClosedSale();
    void printerSettingDecidesTheCouponAfterFinalizing_data();
    void printerSettingDecidesTheCouponAfterFinalizing();
    void portThatHoldsUsBackCostsOnlyTheCoupon();
    void reprintingTheLastCoupon();
    void welcomeLineSpellsOut();
    void locatingASale();
    void cancellingRemovesEveryItemRow();
    void deletingNeedsTheAdministratorsPassword();
    void orderDocumentOfAConsumerSale();
    void smallPaperCouponOfASale();
    void pixShowsTheCodeOfTheAmountToPay();
    void pixAmountFollowsTheTotal();
    void refusalLeavesAnEmptyCodeBoxOfOneUnit_data();
    void refusalLeavesAnEmptyCodeBoxOfOneUnit();
    void scannerAtFullPaceThroughMessages_data();
    void scannerAtFullPaceThroughMessages();
    void removingAndLeavingAskOpeningOnNo();
    void escClosesThePanelOnTop_data();
    void escClosesThePanelOnTop();
    void paymentPanelLeavesReceivedAndChangeInSight();
    void finalizedSaleGreysItsCommands();
    void eachComputerWorksOnItsOwnSale();
    void saleLeftOpenByAnEarlierCounterGoesToOneComputer();
    void secondCounterFindsTheSaleChanged_data();
    void secondCounterFindsTheSaleChanged();
    void stateChangesTakeEffectOnce_data();
    void stateChangesTakeEffectOnce();
    void finalizingIsOneUnitWithTheTill();

private:
    Database& db() { return m_tdb->db(); }
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
    std::unique_ptr<TFormFrenteCaixa> m_form;
    TFormFrenteCaixa& openCounter();
    qint64 currentSaleKey() { return m_form->sales().value(QStringLiteral("Chave")).toLongLong(); }
};

void TestCounter::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_tdb->unlockUsers();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    addProduct(db(), pen, QStringLiteral("CANETA AZUL"), 10.0, QStringLiteral("S"), QStringLiteral("N"));
    addProduct(db(), cable, QStringLiteral("CABO USB"), 5.5, QStringLiteral("N"), QStringLiteral("N"));
    addEntry(db(), pen, 100);
    setDiscountPercent(db(), 10);
}

void TestCounter::cleanup()
{
    m_form.reset();
    screens::setInterceptor({});
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

TFormFrenteCaixa& TestCounter::openCounter()
{
    m_form = std::make_unique<TFormFrenteCaixa>(db(), QStringLiteral("MARIA"), QStringLiteral("S"));
    m_form->show();
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form.get()))
        qWarning("the counter did not become the active window");
    return *m_form;
}

void TestCounter::numberingTakesADeletedLastNumberAgain()
{
    TFormFrenteCaixa& form = openCounter();
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 1.0);
    QCOMPARE(form.titleText(), QStringLiteral("CAIXA LIVRE"));
    // The first scan goes straight in: the client panel waits for Ctrl+C.
    QVERIFY(!form.clientPanel()->isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    QCOMPARE(form.sales().text(QStringLiteral("ForPagamento")), QStringLiteral("DINHEIRO"));

    // F5 refuses while the sale is open.
    key(form, Qt::Key_F5);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Finalize a venda iniciada para inciar outra!"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 1);

    for (int n = 1; n <= 10; ++n) {
        QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), double(n));
        scan(form, QStringLiteral("7891000000024"));
        typeReceived(form, QStringLiteral("10"));
        key(form, Qt::Key_F11);
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
        if (n < 10)
            key(form, Qt::Key_F5);
    }
    QCOMPARE(form.titleText(), QStringLiteral("VENDA FINALIZADA"));
    // Sale 10 goes with the administrator's password; the next sale takes its number again.
    key(form, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClicks(form.passwordPanel()->password, TestDatabase::adminPassword);
    QTest::keyClick(form.passwordPanel()->password, Qt::Key_Return);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 9);
    QCOMPARE(form.titleText(), QStringLiteral("VENDA JÁ FINALIZADA"));
    key(form, Qt::Key_F5);
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 10.0);
}

void TestCounter::stockRule_data()
{
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<QString>("allowSale");
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("usedByWorkshop");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("refusal");

    const QString S = QStringLiteral("S"), N = QStringLiteral("N");
    QTest::newRow("2 of 2 left") << S << N << 3.0 << 0.0 << QStringLiteral("2") << QString();
    QTest::newRow("3 of 2 left") << S << N << 3.0 << 0.0 << QStringLiteral("3") << lateSale;
    QTest::newRow("all sold, 1") << S << N << 5.0 << 0.0 << QStringLiteral("1") << noStock;
    QTest::newRow("all sold, 4") << S << N << 5.0 << 0.0 << QStringLiteral("4") << noStock;
    QTest::newRow("fraction is never checked") << S << N << 5.0 << 0.0 << QStringLiteral("2,5") << QString();
    QTest::newRow("may be sold short") << S << S << 5.0 << 0.0 << QStringLiteral("9") << QString();
    QTest::newRow("not tracked") << N << N << 5.0 << 0.0 << QStringLiteral("9") << QString();
    QTest::newRow("workshop took the rest") << S << N << 3.0 << 2.0 << QStringLiteral("1") << noStock;
}

void TestCounter::stockRule()
{
    QFETCH(QString, monitor);
    QFETCH(QString, allowSale);
    QFETCH(double, sold);
    QFETCH(double, usedByWorkshop);
    QFETCH(QString, quantity);
    QFETCH(QString, refusal);

    const double code = 1234567.0;
    addProduct(db(), code, QStringLiteral("PILHA AA"), 4.0, monitor, allowSale);
    addEntry(db(), code, 5);
    addSoldItem(db(), code, sold);
    if (usedByWorkshop > 0) {
        QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO TOrdemServico (OsOc) VALUES ('PV')")).ok());
        const qint64 order
            = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM TOrdemServico")).scalar().toLongLong();
        QVERIFY(sql::exec(db(),
            QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Qtd, Monitorar) VALUES (?, ?, ?, 'S')"),
            { order, code, usedByWorkshop })
                    .ok());
    }
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("1234567"), quantity);
    const int items = count(db(),
        QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL"), { currentSaleKey() });
    if (refusal.isEmpty()) {
        QCOMPARE(m_prompt->messages(), QStringList());
        QCOMPARE(items, 1);
    } else {
        QCOMPARE(m_prompt->lastMessage(), refusal);
        QCOMPARE(items, 0);
    }
}

void TestCounter::itemsOfTheSaleInProgressCount()
{
    const double code = 1234567.0;
    addProduct(db(), code, QStringLiteral("PILHA AA"), 4.0, QStringLiteral("S"), QStringLiteral("N"));
    addEntry(db(), code, 5);
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("1234567"), QStringLiteral("3"));
    QCOMPARE(form.lastStock(), 2.0);
    scan(form, QStringLiteral("1234567"), QStringLiteral("3"));
    QCOMPARE(m_prompt->lastMessage(), lateSale);
    scan(form, QStringLiteral("1234567"), QStringLiteral("2"));
    QCOMPARE(form.lastStock(), 0.0);
    scan(form, QStringLiteral("1234567"), QStringLiteral("1"));
    QCOMPARE(m_prompt->lastMessage(), noStock);
    QCOMPARE(m_prompt->messages().size(), 2);
    QCOMPARE(count(db(), QStringLiteral("SELECT SUM(Qtd) FROM tbItems WHERE CodBarra = ?"), { code }), 5);
}

void TestCounter::totalsAndDiscountLimit()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 25.5);
    QCOMPARE(form.subTotalText(), QStringLiteral("25,50"));

    typeDiscount(form, QStringLiteral("2,56"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !"));
    QVERIFY(form.discountPanel()->isVisible());
    QCOMPARE(form.sales().number(QStringLiteral("VLDesconto")), 0.0);
    m_prompt->clear();
    auto* box = form.discountPanel()->amount;
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("2,55"));
    QTest::keyClick(box, Qt::Key_F1);
    QCOMPARE(m_prompt->messages(), QStringList());
    QVERIFY(!form.discountPanel()->isVisible());
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 25.5 - 2.55);

    // A new discount is measured against the total less the one given before: 23,50 allows 2,35.
    typeDiscount(form, QStringLiteral("2"));
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 23.5);
    typeDiscount(form, QStringLiteral("2,40"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !"));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT VLDesconto FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toDouble(),
        2.0);
}

void TestCounter::discountThenRemovedItemIsCheckedAtFinalizing()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    typeDiscount(form, QStringLiteral("2,55"));
    QVERIFY(!form.discountPanel()->isVisible());

    // Remove the pens: 5,50 of items cannot carry a discount of 2,55.
    QVERIFY(form.items().first());
    QCOMPARE(form.items().text(QStringLiteral("Descricao")), QStringLiteral("CANETA AZUL"));
    m_prompt->yes();
    form.excluirItem();
    QCOMPARE(m_prompt->shown.at(0).text, QStringLiteral("Remover Item: CANETA AZUL Total de R$ 20,00 ?"));
    QCOMPARE(m_prompt->shown.at(1).title, QStringLiteral("Exclusão"));
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 5.5 - 2.55);

    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !"));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toString(),
        QStringLiteral("N"));
    QVERIFY(form.discountPanel()->isVisible());
    auto* box = form.discountPanel()->amount;
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // Measured against the 2,95 now on the sale: 0,29 at most.
    QTest::keyClicks(box, QStringLiteral("0,25"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!form.discountPanel()->isVisible());
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT VrVenda FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toDouble(),
        5.25);
}

void TestCounter::unconfirmedDiscountIsPutBack()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("3"));
    typeDiscount(form, QStringLiteral("1"));
    // Typed above the limit, refused, then closed with "Fechar (x)": the sale keeps 1,00.
    typeDiscount(form, QStringLiteral("9"));
    QVERIFY(form.discountPanel()->isVisible());
    form.fecharDesconto();
    typeReceived(form, QStringLiteral("30"));
    key(form, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT VLDesconto, VrVenda, VrRecebido FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { 1.0, 29.0, 30.0 }));
}

void TestCounter::scannerCodeWithLeadingZerosAndBlankFirstRow()
{
    addProduct(db(), 42.0, QStringLiteral("BALA"), 0.25, QStringLiteral("N"), QStringLiteral("N"));
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    // Totalled before the first product: one blank row, which the first read fills.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { currentSaleKey() }), 1);
    scan(form, QStringLiteral("0000000000042"), QStringLiteral("4"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { currentSaleKey() }), 1);
    QCOMPARE(form.titleText(), QStringLiteral("BALA"));
    QCOMPARE(form.itemTotalText(), QStringLiteral("1,00"));
    QCOMPARE(form.codeBox()->text(), QString());
    QCOMPARE(form.quantityBox()->text(), QStringLiteral("01"));
    scan(form, QStringLiteral("42"));
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT CodBarra, Descricao, Qtd, ValorUni, Monitorar, CodVenda FROM tbItems WHERE Link = ? "
                       "ORDER BY Chave"),
        { currentSaleKey() });
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.rows.at(0), (QVariantList { 42.0, QStringLiteral("BALA"), 4.0, 0.25, QStringLiteral("N"), 1.0 }));
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 1.25);

    scan(form, QStringLiteral("999"));
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Codigo 999 não cadastrado digite novamente!"));
    QCOMPARE(form.titleText(), QStringLiteral("Codigo Não Cadastrado"));
    QCOMPARE(form.codeBox()->text(), QString());
}

void TestCounter::quantityMustBeAPositiveNumber_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-2");
    QTest::newRow("not a number") << QStringLiteral("2x");
    QTest::newRow("empty") << QString();
}

void TestCounter::quantityMustBeAPositiveNumber()
{
    QFETCH(QString, quantity);
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), quantity);
    QCOMPARE(m_prompt->messages().size(), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 0);
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")), 0.0);
}

void TestCounter::consumerAndFinalizedSaleRefusesReads()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(form.clientPanel()->clientCode->hasFocus());
    key(form, Qt::Key_F9);
    QVERIFY(!form.clientPanel()->isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    const sql::Result r = sql::select(
        db(), QStringLiteral("SELECT NomeCliente, CodCliente FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("CONSUMIDOR"), 0.0 }));

    scan(form, QStringLiteral("7891000000024"));
    typeReceived(form, QStringLiteral("5,50"));
    key(form, Qt::Key_F11);
    m_prompt->clear();
    scan(form, QStringLiteral("7891000000024"));
    QCOMPARE(m_prompt->lastMessage(),
        QStringLiteral(
            "Prezado Operador:\r\nVenda ja finalizada Não Possivel mais Alteração!\r\n     Para Inserir Nova "
            "Venda Tecle (F5)!"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 1);
    QCOMPARE(form.codeBox()->text(), QString());
    form.excluirItem();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Ja finalizada não é Possivel Modificações!"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 1);
}

void TestCounter::clientAndSellerByKeyboard()
{
    QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (7, 'ANA LIMA')")).ok());
    TFormFrenteCaixa& form = openCounter();
    auto* panel = form.clientPanel();
    key(form, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(panel->clientCode->hasFocus());
    QTest::keyClicks(panel->clientCode, QStringLiteral("8"));
    m_prompt->no();
    QTest::keyClick(panel->clientCode, Qt::Key_Return);
    QCOMPARE(
        m_prompt->shown.last().text, QStringLiteral("Este código de cliente não foi cadastrado, cadastrar agora?"));
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Erro"));

    panel->clientCode->selectAll();
    QTest::keyClicks(panel->clientCode, QStringLiteral("7"));
    QTest::keyClick(panel->clientCode, Qt::Key_Return);
    QCOMPARE(panel->clientName->text(), QStringLiteral("ANA LIMA"));
    QVERIFY(panel->sellerCode->hasFocus());
    QTest::keyClicks(panel->sellerCode, QStringLiteral("12"));
    QTest::keyClick(panel->sellerCode, Qt::Key_Return);
    QVERIFY(!panel->isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT CodCliente, NomeCliente, CodVendedor FROM tbVendas WHERE Chave = ?"),
            { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { 7.0, QStringLiteral("ANA LIMA"), 12.0 }));

    // Ctrl+V brings the panel back at the seller code; tabbing away from it confirms the panel.
    key(form, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->sellerCode->hasFocus());
    QTest::keyClicks(panel->sellerCode, QStringLiteral("3"));
    form.quantityBox()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!panel->isVisible());
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT CodVendedor FROM tbVendas WHERE Chave = ?"), { currentSaleKey() })
                 .scalar()
                 .toDouble(),
        3.0);
    QCOMPARE(m_prompt->messages(), QStringList());
}

void TestCounter::changeAndFinalizing_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("stored");
    QTest::newRow("30,00 in cash") << QStringLiteral("30") << 0 << QStringLiteral("4,50") << QStringLiteral("DINHEIRO");
    QTest::newRow("too little, still finalized")
        << QStringLiteral("20") << 6 << QStringLiteral("-5,50") << QStringLiteral("PARCELADO");
    QTest::newRow("nothing received") << QString() << 0 << QStringLiteral("0,00") << QString();
    QTest::newRow("0 received") << QStringLiteral("0") << 0 << QStringLiteral("-25,50") << QString();
}

void TestCounter::changeAndFinalizing()
{
    QFETCH(QString, received);
    QFETCH(int, form);
    QFETCH(QString, change);
    QFETCH(QString, stored);

    TFormFrenteCaixa& counter = openCounter();
    key(counter, Qt::Key_F9);
    scan(counter, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(counter, QStringLiteral("7891000000024"));
    key(counter, Qt::Key_F6);
    QVERIFY(counter.paymentPanel()->isVisible());
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("25,50"));
    counter.paymentPanel()->forms->button(form)->click();
    QVERIFY(counter.receivedBox()->hasFocus());
    typeReceived(counter, received);
    QCOMPARE(counter.changeText(), change);
    key(counter, Qt::Key_F11);
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT Finalizada, ForPagamento, VrRecebido, VrVenda FROM tbVendas WHERE Chave = ?"),
        { currentSaleKey() });
    if (stored.isEmpty()) {
        QCOMPARE(m_prompt->lastMessage(), QStringLiteral("É necessario digitar o valor recebido!"));
        QCOMPARE(r.rows.at(0).at(0).toString(), QStringLiteral("N"));
        return;
    }
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("S"), stored, received.toDouble(), 25.5 }));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbreceber")), 0);
}

void TestCounter::leavingNeedsAClosedSale()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"));
    key(form, Qt::Key_F12);
    QCOMPARE(m_prompt->lastMessage(),
        QStringLiteral(
            "Prezado Operador:\r\nPara fechar o modulo Caixa terá que Comfirmar a venda(F11) ou Cancelar (F4) a "
            "venda já iniciada!"));
    QVERIFY(form.isVisible());
    form.close();
    QVERIFY(form.isVisible());

    typeReceived(form, QStringLiteral("6"));
    key(form, Qt::Key_F11);
    m_prompt->no();
    key(form, Qt::Key_F12);
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Sair da tela de Venda?"));
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Sair"));
    QVERIFY(form.isVisible());
    m_prompt->yes();
    key(form, Qt::Key_F12);
    QVERIFY(!form.isVisible());
}

void TestCounter::printerSettingDecidesTheCouponAfterFinalizing_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<int>("messages");
    QTest::newRow("prints") << QStringLiteral("S") << 2;
    QTest::newRow("does not print") << QStringLiteral("N") << 1;
}

void TestCounter::printerSettingDecidesTheCouponAfterFinalizing()
{
    QFETCH(QString, print);
    QFETCH(int, messages);
    QTemporaryDir printer;
    const QString port = printer.filePath(QStringLiteral("lp0"));
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Imprimir, Daruma) VALUES (?, ?, 'B')"), { port, print })
                .ok());
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    key(form, Qt::Key_F11);
    const QStringList shown = m_prompt->messages();
    QCOMPARE(shown.size(), messages);
    QCOMPARE(shown.first(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(QFile::exists(port), messages == 2);
    if (messages == 1)
        key(form, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_prompt->messages().last(), QStringLiteral("Impressão Enviada com Sucesso!"));
    QFile written(port);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY(bytes.startsWith("\x0F"));
    QVERIFY(bytes.contains("\r\n2     CABO USB                    R$ 5,50     R$ 11,00\r\n"));
    QVERIFY(bytes.contains("\x0F"
                           "VALOR TOTAL R$.:                    \x12R$ 11,00\r\n"));
    QVERIFY(bytes.contains("Operador(a).: MARIA"));
    QVERIFY(bytes.endsWith("\r\n\x1B\x77\r\n"));
}

// A port that keeps us waiting (here a pipe nobody reads) costs the coupon, never the sale or the
// counter: the finalized sale stays as stored, the reason is shown, nothing claims the coupon went
// out, the window's own events run while it waits, and the counter takes the next sale.
void TestCounter::portThatHoldsUsBackCostsOnlyTheCoupon()
{
    QTemporaryDir printer;
    const QString port = printer.filePath(QStringLiteral("impressora.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(port).constData(), 0600), 0);
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
    QVERIFY(sql::exec(
        db(), QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Imprimir, Daruma) VALUES (?, 'S', 'E')"), { port })
                .ok());
    struct ShortDeadlines {
        port::Deadlines before = port::defaultDeadlines();
        ShortDeadlines() { port::setDefaultDeadlines({ 300, 300 }); }
        ~ShortDeadlines() { port::setDefaultDeadlines(before); }
    } shortDeadlines;

    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    bool ticked = false;
    QTimer::singleShot(50, &form, [&ticked] { ticked = true; });
    key(form, Qt::Key_F11);
    QVERIFY(ticked);
    key(form, Qt::Key_P, Qt::ControlModifier);

    const QStringList shown = m_prompt->messages();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.first(), QStringLiteral("Venda Finalizada com Sucesso!"));
    for (const QString& failure : shown.mid(1))
        QVERIFY2(failure.startsWith(
                     QStringLiteral("Não foi possível abrir %1: nenhum programa está recebendo os dados").arg(port)),
            qPrintable(failure));
    const sql::Result r = sql::select(db(),
        QStringLiteral("SELECT Finalizada, VrRecebido, VrVenda FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("S"), 20.0, 11.0 }));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra IS NOT NULL")), 1);

    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 2.0);
}

// "Reimprimir último cupom" (Alt+U, or the right-click menu) prints the sale this counter finalized
// last again, "2ª VIA" at its head, whatever sale is on the screen; a counter opened since takes the
// finalized sale with the highest number.
void TestCounter::reprintingTheLastCoupon()
{
    QTemporaryDir printer;
    const QString port = printer.filePath(QStringLiteral("lp0"));
    const auto printed = [&port] {
        QFile f(port);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        QFile::remove(port);
        return bytes;
    };
    const QByteArray head = QByteArray("\x0F") + "2\xAA VIA" + QByteArray(44, ' ') + "\r\n";
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM tbPortaImpressora")).ok());
    QVERIFY(sql::exec(
        db(), QStringLiteral("INSERT INTO tbPortaImpressora (Porta, Imprimir, Daruma) VALUES (?, 'N', 'B')"), { port })
                .ok());

    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Nenhuma venda finalizada para reimprimir."));
    QVERIFY(!QFile::exists(port));

    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    key(form, Qt::Key_F11);
    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"));
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    // Another computer of the shop finalizes a sale with a higher number meanwhile.
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbVendas (CodVenda, Finalizada, NomeCliente, VrVenda, VLDesconto, ForPagamento, "
                       "VenOs) VALUES (3, 'S', 'OUTRO CAIXA', 0, 0, 'DINHEIRO', 'PV')"))
                .ok());
    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"));

    key(form, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Impressão Enviada com Sucesso!"));
    QByteArray bytes = printed();
    QVERIFY(bytes.startsWith(head));
    QVERIFY(bytes.contains("\r\nVenda No....: 0002"));
    QVERIFY(bytes.contains("\r\n1     CABO USB                    R$ 5,50     R$ 5,50\r\n"));
    QVERIFY(bytes.endsWith("\r\n\x1B\x77\r\n"));
    // The sale on the screen is still the open one, untouched.
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 4.0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE CodVenda = 4 AND Finalizada = 'N'")), 1);

    m_form.reset();
    TFormFrenteCaixa& reopened = openCounter();
    QTimer::singleShot(0, &reopened, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("Reimprimir último cupom")))
                menu->setActiveAction(a);
        QVERIFY(menu->activeAction());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), reopened.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&reopened, &click);
    bytes = printed();
    QVERIFY(bytes.startsWith(head));
    QVERIFY(bytes.contains("\r\nVenda No....: 0003"));
    QVERIFY(bytes.contains("\r\nCliente.....: OUTRO CAIXA"));
}

void TestCounter::welcomeLineSpellsOut()
{
    TFormFrenteCaixa& form = openCounter();
    QCOMPARE(form.welcomeText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(form.welcomeText(), QStringLiteral("S"), 2500);
    QTRY_COMPARE_WITH_TIMEOUT(form.welcomeText(), QStringLiteral("SE"), 2500);
}

void TestCounter::locatingASale()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000024"));
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    key(form, Qt::Key_F5);
    key(form, Qt::Key_F9);
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 2.0);

    m_prompt->input(QStringLiteral("1"));
    key(form, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Digite aqui, o numéro da venda a ser localizado:"));
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 1.0);
    QCOMPARE(form.titleText(), QStringLiteral("VENDA JÁ FINALIZADA"));
    QCOMPARE(form.changeText(), QStringLiteral("4,50"));
    QCOMPARE(form.items().recordCount(), 1);

    m_prompt->input(QStringLiteral("7"));
    key(form, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Não localizado !!!"));
    QCOMPARE(form.sales().number(QStringLiteral("CodVenda")), 1.0);

    m_prompt->input(QStringLiteral("2"));
    key(form, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(form.titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    // The blank row the open sale got when it was totalled.
    QCOMPARE(form.items().recordCount(), 1);
    QVERIFY(form.items().value(QStringLiteral("CodBarra")).isNull());
}

void TestCounter::cancellingRemovesEveryItemRow()
{
    addSoldItem(db(), pen, 1); // another sale's item stays
    TFormFrenteCaixa& form = openCounter();
    QTest::keyClicks(form.clientPanel()->clientCode, QString());
    key(form, Qt::Key_F4); // confirms the panel as "CONSUMIDOR" first
    QVERIFY(form.isVisible());
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    scan(form, QStringLiteral("7891000000024"));
    const qint64 sale = currentSaleKey();
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 3);
    m_prompt->no();
    key(form, Qt::Key_F4);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { sale }), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems")), 1);
    // The sale that is now last is finalized: leaving is asked.
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Sair da tela de Venda?"));
    QVERIFY(form.isVisible());
}

void TestCounter::deletingNeedsTheAdministratorsPassword()
{
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    typeReceived(form, QStringLiteral("20"));
    key(form, Qt::Key_F11);
    const qint64 sale = currentSaleKey();

    key(form, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(form.passwordPanel()->isVisible());
    for (const QString& wrong : { QString(), QStringLiteral("errada") }) {
        QTest::keyClicks(form.passwordPanel()->password, wrong);
        key(form, Qt::Key_F7);
        QCOMPARE(m_prompt->lastMessage(),
            QStringLiteral(
                "Senha Do Administrador Errada! Digite a Senha do Usuário QZW Corretamente para continuar!"));
        QVERIFY(form.passwordPanel()->isVisible());
        QCOMPARE(form.passwordPanel()->password->text(), QString());
    }
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { sale }), 1);
    // The box shows capitals; the password was saved in lower case and still matches.
    QTest::keyClicks(form.passwordPanel()->password, TestDatabase::adminPassword);
    QCOMPARE(form.passwordPanel()->password->text(), TestDatabase::adminPassword.toUpper());
    key(form, Qt::Key_F7);
    QVERIFY(!form.passwordPanel()->isVisible());
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { sale }), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
    // The pens of the deleted sale are back in stock.
    QCOMPARE(counter::counterStock(db(), pen).value(), 100.0);
}

void TestCounter::orderDocumentOfAConsumerSale()
{
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Endereco, CIC, CARRO) "
                       "VALUES (1, 'ANA LIMA', 'RUA DAS FLORES 10', '123.456.789-09', 'CENTRO')"))
                .ok());
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));

    counter::SaleDocumentData d;
    const QVariantList record = form.sales().record();
    for (int i = 0; i < record.size(); ++i)
        d.sale.insert(form.sales().def().fields[i].name, record[i]);
    d.client = counter::clientFor(db(), 0);
    QVERIFY(d.client.isEmpty());
    d.items = counter::saleItems(db(), currentSaleKey());
    d.company.empresa = QStringLiteral("LOJA DO ZÉ");
    d.operatorName = QStringLiteral("MARIA");
    d.discountText = QStringLiteral("0,00");
    d.totalText = form.subTotalText();
    d.printedAt = QDateTime(QDate(2026, 3, 14), QTime(9, 45));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("venda.pdf"));
    QVERIFY(printing::exportPdf(counter::saleDocument(d), pdf).isEmpty());
    const QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    for (const char* expected : { "Nº 0001", "Documento sem valor Fiscal", "LOJA DO ZÉ", "Venda no Estado", "DINHEIRO",
             "MARIA", "CONSUMIDOR", "CANETA AZUL", "CABO USB", "7891000000017", "Total de Itens: 3,00",
             "SubTotal R$ 25,50", "Valor Total: 25,50", "DADOS ADICIONAIS / OBS:", "Recebi(emos) de LOJA DO ZÉ" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // No client is found for "CONSUMIDOR", not even the first one: its boxes print empty.
    QVERIFY(!text.contains(QStringLiteral("RUA DAS FLORES")));
    QVERIFY(!text.contains(QStringLiteral("123.456.789-09")));
    d.client = counter::clientFor(db(), 1);
    QVERIFY(printing::exportPdf(counter::saleDocument(d), pdf).isEmpty());
    const QString withClient = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    QVERIFY(withClient.contains(QStringLiteral("RUA DAS FLORES 10")));
    QVERIFY(withClient.contains(QStringLiteral("123.456.789-09")));
    QVERIFY(withClient.contains(QStringLiteral("CENTRO")));

    // Ctrl+A on the screen previews the document.
    bool previewed = false;
    QTimer::singleShot(100, [&previewed] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                previewed = preview->windowTitle().contains(QStringLiteral("Impressão c\\ Logo"));
                preview->close();
            }
    });
    key(form, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(previewed);
    QCOMPARE(m_prompt->messages(), QStringList());
}

void TestCounter::smallPaperCouponOfASale()
{
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM empresa")).ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO empresa (Empresa, \"end\", Bairro, Cidade, Uf, Telefone, Telefone2, Cnpj, IE) "
                       "VALUES ('LOJA DO ZÉ', 'RUA A 10', 'CENTRO', 'CAMPINAS', 'SP', '3333-4444', '9999-0000', "
                       "'12.345.678/0001-90', '123')"))
                .ok());
    TFormFrenteCaixa& form = openCounter();
    key(form, Qt::Key_F9);
    scan(form, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(form, QStringLiteral("7891000000024"));
    typeDiscount(form, QStringLiteral("1,5"));

    QString title;
    QStringList texts;
    printing::PageSetup page;
    QTimer::singleShot(100, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                title = preview->windowTitle();
                page = preview->document().setup;
                for (const printing::Page& p : preview->document().pages)
                    texts << p.textList();
                preview->close();
            }
    });
    key(form, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(title.contains(QStringLiteral("Impressão para Impressoras Não Fiscal!")));
    QCOMPARE(page.widthMm, 77.5);
    QCOMPARE(page.heightMm, 118.8);
    QCOMPARE(page.leftMm + page.topMm + page.rightMm + page.bottomMm, 0.0);
    for (const char* expected : { "LOJA DO ZÉ", "RUA A 10, CENTRO, CAMPINAS-SP", "Fones:3333-4444/9999-0000",
             "P.V Nº : 0001", "Data / Hora 14/03/2026 09:30:00", "CLIENTE: CONSUMIDOR", "Cupom Não Fiscal",
             "CANETA AZUL", "2,00", "10,00", "20,00", "CABO USB", "5,50", "25,50", "1,50", "24,00" })
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(u'|')));
}

void TestCounter::pixShowsTheCodeOfTheAmountToPay()
{
    TFormFrenteCaixa& counter = openCounter();
    key(counter, Qt::Key_F9);
    scan(counter, QStringLiteral("7891000000017"), QStringLiteral("2"));
    scan(counter, QStringLiteral("7891000000024"));
    key(counter, Qt::Key_F6);
    QVERIFY(counter.paymentPanel()->isVisible());

    // No receiver set up: the message says who sets it, and no code is shown.
    bool shown = false;
    screens::ScopedInterceptor none([&](QDialog*) {
        shown = true;
        return 0;
    });
    counter.paymentPanel()->forms->button(counter::PaymentPanel::pix)->click();
    QVERIFY(!shown);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("chave PIX da loja não foi configurada")));

    QCOMPARE(pixsettings::save(db(),
                 { QStringLiteral("loja@exemplo.com.br"), QStringLiteral("Loja do Zé"), QStringLiteral("Recife") }),
        QString());
    QString payload;
    QString copyText;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("pix.png"));
    screens::ScopedInterceptor grab([&](QDialog* d) {
        auto* window = qobject_cast<PixWindow*>(d);
        if (!window)
            return 0;
        payload = window->payload();
        // The whole window as the screen shows it, not only the code.
        window->adjustSize();
        window->grab().toImage().save(png);
        copyText = window->textBox()->text();
        return 1;
    });
    counter.paymentPanel()->forms->button(counter::PaymentPanel::pix)->click();
    // The amount to pay (2 x 10,00 + 5,50), the sale's number as reference, the shop as receiver.
    QVERIFY(payload.contains(QStringLiteral("540525.50")));
    QVERIFY(payload.contains(QStringLiteral("0119loja@exemplo.com.br")));
    QVERIFY(payload.contains(QStringLiteral("5910LOJA DO ZE")));
    QVERIFY(payload.contains(
        QStringLiteral("62080504") + counter.sales().text(QStringLiteral("CodVenda")).rightJustified(4, u'0')));
    QCOMPARE(copyText, payload);
    // What the screen shows is what a phone reads.
    QCOMPARE(
        QString::fromUtf8(runTool(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), png }))
            .trimmed(),
        payload);
    // Paid to the cent: no change, and F11 finalizes the sale as paid by PIX.
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("25,50"));
    key(counter, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    const sql::Result r = sql::select(
        db(), QStringLiteral("SELECT ForPagamento, VrRecebido FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("PIX"), 25.5 }));
}

void TestCounter::pixAmountFollowsTheTotal()
{
    QCOMPARE(pixsettings::save(db(),
                 { QStringLiteral("loja@exemplo.com.br"), QStringLiteral("Loja do Zé"), QStringLiteral("Recife") }),
        QString());
    QStringList codes;
    screens::ScopedInterceptor grab([&](QDialog* d) {
        if (auto* window = qobject_cast<PixWindow*>(d))
            codes << window->payload();
        return 1;
    });
    TFormFrenteCaixa& counter = openCounter();
    key(counter, Qt::Key_F9);
    scan(counter, QStringLiteral("7891000000024"));
    key(counter, Qt::Key_F6);
    counter.paymentPanel()->forms->button(counter::PaymentPanel::pix)->click();
    QCOMPARE(codes.size(), 1);
    QVERIFY(codes.last().contains(QStringLiteral("54045.50")));
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("5,50"));

    // Another item after the code was shown: the amount received follows the new total at once.
    scan(counter, QStringLiteral("7891000000017"));
    QCOMPARE(counter.receivedBox()->text(), QStringLiteral("15,50"));

    // F11 does not take the sale on the code the customer scanned: it says why and shows the new one.
    m_prompt->clear();
    key(counter, Qt::Key_F11);
    QVERIFY2(
        m_prompt->lastMessage().contains(QStringLiteral("mudou para R$ 15,50")), qPrintable(m_prompt->lastMessage()));
    QCOMPARE(codes.size(), 2);
    QVERIFY(codes.last().contains(QStringLiteral("540515.50")));
    const QString pending
        = QStringLiteral("SELECT Finalizada, ForPagamento, VrVenda, VrRecebido FROM tbVendas WHERE Chave = ?");
    QCOMPARE(sql::select(db(), pending, { currentSaleKey() }).rows.at(0).at(0).toString(), QStringLiteral("N"));

    // With the new code shown, F11 stores what the code asked for.
    key(counter, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(codes.size(), 2);
    QCOMPARE(sql::select(db(), pending, { currentSaleKey() }).rows.at(0),
        (QVariantList { QStringLiteral("S"), QStringLiteral("PIX"), 15.5, 15.5 }));
}

void TestCounter::refusalLeavesAnEmptyCodeBoxOfOneUnit_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("unknown code") << QStringLiteral("7890000000001") << QStringLiteral("01")
                                  << QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!");
    QTest::newRow("above the stock") << QStringLiteral("7891000000017") << QStringLiteral("200") << lateSale;
    QTest::newRow("out of stock") << QStringLiteral("1234567") << QStringLiteral("01") << noStock;
    QTest::newRow("quantity zero") << QStringLiteral("7891000000024") << QStringLiteral("0")
                                   << QStringLiteral("Quantidade: A quantidade deve ser maior que zero!");
}

void TestCounter::refusalLeavesAnEmptyCodeBoxOfOneUnit()
{
    QFETCH(QString, code);
    QFETCH(QString, quantity);
    QFETCH(QString, refusal);
    addProduct(db(), 1234567.0, QStringLiteral("PILHA AA"), 4.0, QStringLiteral("S"), QStringLiteral("N"));
    TFormFrenteCaixa& form = openCounter();
    scan(form, code, quantity);
    QCOMPARE(m_prompt->messages(), QStringList { refusal });
    QCOMPARE(form.codeBox()->text(), QString());
    QVERIFY(form.codeBox()->hasFocus());
    QCOMPARE(form.quantityBox()->text(), QStringLiteral("01"));
    // The next scan, typed without a look at the screen, is one unit of the next product.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7891000000024"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(storedItems(db(), currentSaleKey()), QStringList { QStringLiteral("7891000000024x1") });
    QCOMPARE(m_prompt->messages().size(), 1);
}

void TestCounter::scannerAtFullPaceThroughMessages_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    const QString penCode = QStringLiteral("7891000000017"), cableCode = QStringLiteral("7891000000024");
    const QString unknown = QStringLiteral("7890000000001");
    const QString empty = QStringLiteral("1234567");
    QTest::newRow("unknown code between scans")
        << QStringList { penCode, unknown, cableCode, cableCode }
        << QStringList { penCode + "x1", cableCode + "x1", cableCode + "x1" }
        << QStringList { QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!") };
    QTest::newRow("above the stock, then scans")
        << QStringList { QStringLiteral("q:200"), penCode, cableCode, penCode }
        << QStringList { cableCode + "x1", penCode + "x1" } << QStringList { lateSale };
    QTest::newRow("out of stock twice in a row")
        << QStringList { empty, empty, cableCode } << QStringList { cableCode + "x1" }
        << QStringList { noStock, noStock };
    QTest::newRow("refused last, closed by the cashier")
        << QStringList { cableCode, unknown } << QStringList { cableCode + "x1" }
        << QStringList { QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!") };
    QTest::newRow("scanned into the quantity box") << QStringList { QStringLiteral("qscan:") + cableCode, penCode }
                                                   << QStringList { cableCode + "x1", penCode + "x1" } << QStringList();
    QTest::newRow("quantity typed, then refused, then scans")
        << QStringList { QStringLiteral("q:3"), cableCode, unknown, penCode }
        << QStringList { cableCode + "x3", penCode + "x1" }
        << QStringList { QStringLiteral("Codigo 7890000000001 não cadastrado digite novamente!") };
}

void TestCounter::scannerAtFullPaceThroughMessages()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    addProduct(db(), 1234567.0, QStringLiteral("PILHA AA"), 4.0, QStringLiteral("S"), QStringLiteral("N"));
    TFormFrenteCaixa& form = openCounter();
    ShownPrompt boxes;
    Scanner scanner(form, steps);
    scanner.start();
    QTRY_VERIFY_WITH_TIMEOUT(scanner.finished(), 20000);
    QCOMPARE(storedItems(db(), currentSaleKey()), stored);
    QCOMPARE(boxes.messages, shown);
    QCOMPARE(form.codeBox()->text(), QString());
    QCOMPARE(form.quantityBox()->text(), QStringLiteral("01"));
    QCOMPARE(form.sales().number(QStringLiteral("VrVenda")),
        sql::select(
            db(), QStringLiteral("SELECT SUM(Qtd * ValorUni) FROM tbItems WHERE Link = ?"), { currentSaleKey() })
            .scalar()
            .toDouble());
}

void TestCounter::removingAndLeavingAskOpeningOnNo()
{
    TFormFrenteCaixa& form = openCounter();
    scan(form, QStringLiteral("7891000000024"));
    scan(form, QStringLiteral("7891000000017"));
    // Ctrl+E removes the item shown in the grid, the last one read, after a question opening on "Não".
    m_prompt->no();
    key(form, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_prompt->shown.at(0).text, QStringLiteral("Remover Item: CANETA AZUL Total de R$ 10,00 ?"));
    QCOMPARE(m_prompt->shown.at(1).text, QStringLiteral("Comfirme a remoção do item!"));
    QVERIFY(m_prompt->shown.at(1).opensOnNo);
    QCOMPARE(storedItems(db(), currentSaleKey()).size(), 2);
    m_prompt->yes();
    key(form, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(storedItems(db(), currentSaleKey()), QStringList { QStringLiteral("7891000000024x1") });
    QVERIFY(buttonOf(form, QStringLiteral("Excluir Item (Ctrl+E)")));

    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    m_prompt->no();
    key(form, Qt::Key_F12);
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Deseja Sair da tela de Venda?"));
    QVERIFY(m_prompt->shown.last().opensOnNo);
    QVERIFY(form.isVisible());
    // The question that only looks a client up keeps "Sim" first.
    key(form, Qt::Key_F5);
    key(form, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClicks(form.clientPanel()->clientCode, QStringLiteral("8"));
    m_prompt->no();
    QTest::keyClick(form.clientPanel()->clientCode, Qt::Key_Return);
    QCOMPARE(
        m_prompt->shown.last().text, QStringLiteral("Este código de cliente não foi cadastrado, cadastrar agora?"));
    QVERIFY(!m_prompt->shown.last().opensOnNo);
}

void TestCounter::escClosesThePanelOnTop_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("panel");
    QTest::newRow("client") << int(Qt::Key_C) << int(Qt::ControlModifier) << QStringLiteral("client");
    QTest::newRow("seller") << int(Qt::Key_V) << int(Qt::ControlModifier) << QStringLiteral("client");
    QTest::newRow("discount") << int(Qt::Key_F1) << int(Qt::NoModifier) << QStringLiteral("discount");
    QTest::newRow("payment") << int(Qt::Key_F6) << int(Qt::NoModifier) << QStringLiteral("payment");
    QTest::newRow("password") << int(Qt::Key_X) << int(Qt::ControlModifier) << QStringLiteral("password");
}

void TestCounter::escClosesThePanelOnTop()
{
    QFETCH(int, opener);
    QFETCH(int, modifiers);
    QFETCH(QString, panel);
    TFormFrenteCaixa& form = openCounter();
    scan(form, QStringLiteral("7891000000024"));
    QWidget* shown = panel == QLatin1String("client") ? static_cast<QWidget*>(form.clientPanel())
        : panel == QLatin1String("discount")          ? static_cast<QWidget*>(form.discountPanel())
        : panel == QLatin1String("payment")           ? static_cast<QWidget*>(form.paymentPanel())
                                                      : static_cast<QWidget*>(form.passwordPanel());
    key(form, opener, Qt::KeyboardModifiers(modifiers));
    QVERIFY(shown->isVisible());
    key(form, Qt::Key_Escape);
    QVERIFY(!shown->isVisible());
    QVERIFY(form.isVisible());
    QVERIFY(form.codeBox()->hasFocus());
    QCOMPARE(m_prompt->messages(), QStringList());
    // With nothing on top, Esc is leaving, refused while the sale is open.
    key(form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(m_prompt->messages().size(), 1);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("Para fechar o modulo Caixa")));
}

void TestCounter::paymentPanelLeavesReceivedAndChangeInSight()
{
    TFormFrenteCaixa& form = openCounter();
    form.resize(1366 - 40, 768 - 80);
    scan(form, QStringLiteral("7891000000024"));
    key(form, Qt::Key_F6);
    QVERIFY(form.paymentPanel()->isVisible());
    QVERIFY(form.receivedBox()->hasFocus());
    auto onForm = [&form](QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
    auto* change = form.findChild<QLabel*>(QStringLiteral("fldTotalRecibido"));
    QVERIFY(change);
    QVERIFY(!form.paymentPanel()->geometry().intersects(onForm(form.receivedBox())));
    QVERIFY(!form.paymentPanel()->geometry().intersects(onForm(change)));
    QVERIFY(form.rect().contains(form.paymentPanel()->geometry()));
    QTest::keyClick(form.receivedBox(), Qt::Key_Backspace);
    QTest::keyClicks(form.receivedBox(), QStringLiteral("20"));
    QCOMPARE(form.changeText(), QStringLiteral("14,50"));
    // F2 shows the panel in the same place.
    key(form, Qt::Key_F2);
    QVERIFY(!form.paymentPanel()->isVisible());
    key(form, Qt::Key_F2);
    QVERIFY(!form.paymentPanel()->geometry().intersects(onForm(change)));
}

void TestCounter::finalizedSaleGreysItsCommands()
{
    const QStringList changing = { QStringLiteral("Desconto (F1)"), QStringLiteral("Forma Pg (F2)"),
        QStringLiteral("Cancelar (F4)"), QStringLiteral("Finalizar (F6)"), QStringLiteral("Excluir Item (Ctrl+E)") };
    const QStringList always = { QStringLiteral("F3 - Busca Produto "), QStringLiteral("Nova Venda (F5)"),
        QStringLiteral("Cupom Ñ Fiscal"), QStringLiteral("Imprimir A4"), QStringLiteral("Sair (F12)") };
    auto enabled = [this](const QStringList& captions) {
        QList<bool> out;
        for (const QString& c : captions) {
            QPushButton* b = buttonOf(*m_form, c);
            out.append(b && b->isEnabled());
        }
        return out;
    };
    const QList<bool> on(5, true), off(5, false);
    TFormFrenteCaixa& form = openCounter();
    scan(form, QStringLiteral("7891000000024"));
    QCOMPARE(enabled(changing), on);
    typeReceived(form, QStringLiteral("10"));
    key(form, Qt::Key_F11);
    QCOMPARE(form.titleText(), QStringLiteral("VENDA FINALIZADA"));
    QCOMPARE(enabled(changing), off);
    QCOMPARE(enabled(always), on);
    // Finalized without anyone identified: the consumer's sale, as the empty panel would have made it.
    const sql::Result r = sql::select(
        db(), QStringLiteral("SELECT NomeCliente, CodCliente FROM tbVendas WHERE Chave = ?"), { currentSaleKey() });
    QCOMPARE(r.rows.at(0), (QVariantList { QStringLiteral("CONSUMIDOR"), 0.0 }));
    key(form, Qt::Key_F5);
    QCOMPARE(form.titleText(), QStringLiteral("CAIXA LIVRE"));
    QCOMPARE(enabled(changing), on);
}

// Two counters on one server: each rings up, finalizes and resumes only its own sale.
void TestCounter::eachComputerWorksOnItsOwnSale()
{
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    auto a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    QCOMPARE(a->titleText(), QStringLiteral("CAIXA LIVRE"));
    const qint64 saleA = saleKeyOf(*a);
    scan(*a, QStringLiteral("7891000000024"));

    // The second counter opens on a sale of its own, not on the first one's unfinished sale.
    auto b = counterAt(*other, QStringLiteral("CAIXA-2"), QStringLiteral("JOAO"));
    QCOMPARE(b->titleText(), QStringLiteral("CAIXA LIVRE"));
    const qint64 saleB = saleKeyOf(*b);
    QVERIFY(saleB != saleA);
    QCOMPARE(b->sales().number(QStringLiteral("CodVenda")), 2.0);
    scan(*b, QStringLiteral("7891000000017"), QStringLiteral("2"));
    QCOMPARE(b->subTotalText(), QStringLiteral("20,00"));
    const QString codes = QStringLiteral("SELECT CodBarra FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL");
    QCOMPARE(sql::select(db(), codes, { saleA }).rows, (QList<QVariantList> { { cable } }));
    QCOMPARE(sql::select(db(), codes, { saleB }).rows, (QList<QVariantList> { { pen } }));
    QCOMPARE(owners(db()),
        (QList<QVariantList> { { saleA, QStringLiteral("CAIXA-1") }, { saleB, QStringLiteral("CAIXA-2") } }));

    // The first counter finalizes exactly what it rang up, and F5 starts its next sale although the
    // other counter's sale is still open.
    typeReceived(*a, QStringLiteral("10"));
    key(*a, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    const QString stored = QStringLiteral("SELECT Finalizada, VrVenda, VrRecebido FROM tbVendas WHERE Chave = ?");
    QCOMPARE(sql::select(db(), stored, { saleA }).rows.value(0), (QVariantList { QStringLiteral("S"), 5.5, 10.0 }));
    QCOMPARE(sql::select(db(), stored, { saleB }).rows.value(0).value(0).toString(), QStringLiteral("N"));
    m_prompt->clear();
    key(*a, Qt::Key_F5);
    QVERIFY(m_prompt->shown.isEmpty());
    QCOMPARE(a->titleText(), QStringLiteral("CAIXA LIVRE"));
    QCOMPARE(a->sales().number(QStringLiteral("CodVenda")), 3.0);
    const qint64 nextA = saleKeyOf(*a);

    // The same for the second counter, with the first one's new sale open.
    typeReceived(*b, QStringLiteral("20"));
    key(*b, Qt::Key_F11);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda Finalizada com Sucesso!"));
    QCOMPARE(sql::select(db(), stored, { saleB }).rows.value(0), (QVariantList { QStringLiteral("S"), 20.0, 20.0 }));
    key(*b, Qt::Key_F5);
    QCOMPARE(m_prompt->messages(), QStringList { QStringLiteral("Venda Finalizada com Sucesso!") });
    QCOMPARE(b->sales().number(QStringLiteral("CodVenda")), 4.0);
    const qint64 nextB = saleKeyOf(*b);
    QCOMPARE(owners(db()),
        (QList<QVariantList> { { nextA, QStringLiteral("CAIXA-1") }, { nextB, QStringLiteral("CAIXA-2") } }));

    // The first computer goes down mid-sale: opened again, it resumes its own sale, not the last one.
    scan(*a, QStringLiteral("7891000000024"));
    a.reset();
    a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    QCOMPARE(saleKeyOf(*a), nextA);
    QCOMPARE(a->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    QCOMPARE(a->subTotalText(), QStringLiteral("5,50"));
    // Its own open sale still holds F5 and leaving back; the other counter's does not.
    key(*a, Qt::Key_F5);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Finalize a venda iniciada para inciar outra!"));
    QCOMPARE(saleKeyOf(*a), nextA);
    QCOMPARE(saleKeyOf(*b), nextB);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas")), 4);
}

// A sale an earlier counter left unfinished has no owner: the first counter to open takes it over,
// as one computer always resumed it; a second counter starts its own.
void TestCounter::saleLeftOpenByAnEarlierCounterGoesToOneComputer()
{
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, Finalizada, VrVenda, VLDesconto, VenOs) VALUES (1, 'N', 5.5, 0, "
            "'PV')"))
                .ok());
    const qint64 left = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Qtd, ValorUni, Monitorar) VALUES (?, 1, ?, 1, "
                       "5.5, 'N')"),
        { left, cable })
                .ok());
    QCOMPARE(owners(db()), QList<QVariantList>());

    const std::unique_ptr<Database> other = m_tdb->openAnother();
    auto a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    QCOMPARE(saleKeyOf(*a), left);
    QCOMPARE(a->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    QCOMPARE(a->subTotalText(), QStringLiteral("5,50"));
    auto b = counterAt(*other, QStringLiteral("CAIXA-2"), QStringLiteral("JOAO"));
    QCOMPARE(b->titleText(), QStringLiteral("CAIXA LIVRE"));
    QCOMPARE(b->sales().number(QStringLiteral("CodVenda")), 2.0);
    QCOMPARE(owners(db()),
        (QList<QVariantList> { { left, QStringLiteral("CAIXA-1") }, { saleKeyOf(*b), QStringLiteral("CAIXA-2") } }));
    QVERIFY(m_prompt->shown.isEmpty());
}

// Two counters show the same open sale (the second located it): what the first one does stands,
// the second is told what changed and shows the sale as it is now.
void TestCounter::secondCounterFindsTheSaleChanged_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("finalized"); // what stands: finalized with the first one's amount, or gone
    QTest::newRow("finalized, then finalized")
        << int(Qt::Key_F11) << int(Qt::Key_F11) << counter::saleFinalizedElsewhere << true;
    QTest::newRow("finalized, then cancelled")
        << int(Qt::Key_F11) << int(Qt::Key_F4) << counter::saleFinalizedElsewhere << true;
    QTest::newRow("cancelled, then finalized")
        << int(Qt::Key_F4) << int(Qt::Key_F11) << counter::saleCancelledElsewhere << false;
    QTest::newRow("cancelled, then cancelled")
        << int(Qt::Key_F4) << int(Qt::Key_F4) << counter::saleCancelledElsewhere << false;
}

void TestCounter::secondCounterFindsTheSaleChanged()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, told);
    QFETCH(bool, finalized);
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    auto a = counterAt(db(), QStringLiteral("CAIXA-1"), QStringLiteral("MARIA"));
    key(*a, Qt::Key_F9);
    scan(*a, QStringLiteral("7891000000024"));
    const qint64 sale = saleKeyOf(*a);
    auto b = counterAt(*other, QStringLiteral("CAIXA-2"), QStringLiteral("JOAO"));
    const qint64 own = saleKeyOf(*b);
    m_prompt->input(QStringLiteral("1"));
    key(*b, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(saleKeyOf(*b), sale);
    QCOMPARE(b->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));

    typeReceived(*a, QStringLiteral("10"));
    typeReceived(*b, QStringLiteral("50"));
    if (first == Qt::Key_F4)
        m_prompt->no(); // cancelled, the counter asks about leaving, and stays
    key(*a, first);
    QVERIFY(m_prompt->queueEmpty());
    QVERIFY(!m_prompt->messages().contains(told));

    m_prompt->clear();
    key(*b, second);
    QCOMPARE(m_prompt->messages(), QStringList { told });
    QVERIFY(b->isVisible());
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT Finalizada, VrRecebido FROM tbVendas WHERE Chave = ?"), { sale });
    if (finalized) {
        QCOMPARE(r.rows.value(0), (QVariantList { QStringLiteral("S"), 10.0 }));
        QCOMPARE(saleKeyOf(*b), sale);
        QCOMPARE(b->titleText(), QStringLiteral("VENDA JÁ FINALIZADA"));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL"),
                     { sale }),
            1);
    } else {
        QCOMPARE(r.size(), 0);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
        // The sale is gone: the counter lands on the one that now follows it, its own.
        QCOMPARE(saleKeyOf(*b), own);
        QCOMPARE(b->titleText(), QStringLiteral("ÚLTIMA VENDA NÃO FINALIZADA"));
    }
    // The other counter's own sale was never touched.
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?"), { own }).scalar(),
        QVariant(QStringLiteral("N")));
    QCOMPARE(owners(db()), (QList<QVariantList> { { own, QStringLiteral("CAIXA-2") } }));
}

// The state changes themselves, on two connections, one right after the other as two computers
// racing would run them: exactly one takes effect; the other writes nothing and says why.
void TestCounter::stateChangesTakeEffectOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("told");
    QTest::newRow("finalize, finalize") << QStringLiteral("finalize") << QStringLiteral("finalize")
                                        << counter::saleFinalizedElsewhere;
    QTest::newRow("finalize, cancel the open sale")
        << QStringLiteral("finalize") << QStringLiteral("cancel") << counter::saleFinalizedElsewhere;
    QTest::newRow("cancel, finalize") << QStringLiteral("cancel") << QStringLiteral("finalize")
                                      << counter::saleCancelledElsewhere;
    QTest::newRow("cancel, cancel") << QStringLiteral("cancel") << QStringLiteral("cancel")
                                    << counter::saleCancelledElsewhere;
    QTest::newRow("delete in any state, finalize")
        << QStringLiteral("delete") << QStringLiteral("finalize") << counter::saleCancelledElsewhere;
}

void TestCounter::stateChangesTakeEffectOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, told);
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, Finalizada, VrVenda, VLDesconto, VenOs) VALUES (1, 'N', 5.5, 0, "
            "'PV')"))
                .ok());
    const qint64 sale = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    QVERIFY(counter::ownSale(db(), sale, QStringLiteral("CAIXA-1"), QStringLiteral("MARIA")));
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Qtd, ValorUni, Monitorar) VALUES (?, 1, ?, 1, "
                       "5.5, 'N')"),
        { sale, cable })
                .ok());
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    int ties = 0;
    auto act = [&](Database& on, const QString& what, double received) {
        if (what == QLatin1String("finalize"))
            return counter::finalizeSale(
                on, sale, { received, 0, QStringLiteral("CONSUMIDOR"), QDate(2026, 3, 14), QStringLiteral("N") }, [&] {
                    ++ties;
                    return true;
                });
        return counter::removeSale(
            on, sale, what == QLatin1String("cancel") ? std::optional<QString>(QStringLiteral("N")) : std::nullopt);
    };
    const counter::Outcome one = act(db(), first, 10);
    QVERIFY2(bool(one), qPrintable(one.message));
    const counter::Outcome two = act(*other, second, 50);
    QVERIFY(!two);
    QVERIFY(two.changedElsewhere());
    QCOMPARE(two.message, told);
    QCOMPARE(ties, first == QLatin1String("finalize") ? 1 : 0);
    const sql::Result r
        = sql::select(db(), QStringLiteral("SELECT Finalizada, VrRecebido FROM tbVendas WHERE Chave = ?"), { sale });
    if (first == QLatin1String("finalize")) {
        QCOMPARE(r.rows.value(0), (QVariantList { QStringLiteral("S"), 10.0 }));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 1);
    } else {
        QCOMPARE(r.size(), 0);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 0);
    }
    // Finalized or gone, the sale belongs to nobody any more.
    QCOMPARE(owners(db()), QList<QVariantList>());
}

// Finalizing and the sale's place in the till are one unit: a till that refuses leaves the sale
// open and owned; a lock another computer holds past the wait is tried once more, then named.
void TestCounter::finalizingIsOneUnitWithTheTill()
{
    QVERIFY(sql::exec(db(),
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, Finalizada, VrVenda, VLDesconto, VenOs) VALUES (1, 'N', 5.5, 0, "
            "'PV')"))
                .ok());
    const qint64 sale = sql::select(db(), QStringLiteral("SELECT MAX(Chave) FROM tbVendas")).scalar().toLongLong();
    QVERIFY(counter::ownSale(db(), sale, QStringLiteral("CAIXA-1"), QStringLiteral("MARIA")));
    const counter::Finalization f { 10, 0, QStringLiteral("CONSUMIDOR"), QDate(2026, 3, 14), QStringLiteral("N") };
    const QString state = QStringLiteral("SELECT Finalizada, COALESCE(VrRecebido, 0) FROM tbVendas WHERE Chave = ?");

    const counter::Outcome refused = counter::finalizeSale(db(), sale, f, [] { return false; });
    QVERIFY(!refused);
    QVERIFY(!refused.changedElsewhere());
    QCOMPARE(sql::select(db(), state, { sale }).rows.value(0), (QVariantList { QStringLiteral("N"), 0.0 }));
    QCOMPARE(owners(db()), (QList<QVariantList> { { sale, QStringLiteral("CAIXA-1") } }));

    const std::unique_ptr<Database> other = m_tdb->openAnother();
    db().setLockWait(200);
    QSqlQuery hold(other->sql());
    // The other computer is in the middle of a write: the file's write lock, the server's sales table.
    QVERIFY2(hold.exec(testengine::postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")),
        qPrintable(hold.lastError().text()));
    if (testengine::postgres())
        QVERIFY2(
            hold.exec(QStringLiteral("LOCK TABLE tbvendas IN EXCLUSIVE MODE")), qPrintable(hold.lastError().text()));
    int ties = 0;
    const counter::Outcome busy = counter::finalizeSale(db(), sale, f, [&] {
        ++ties;
        return true;
    });
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    QVERIFY(!busy);
    QVERIFY(!busy.changedElsewhere());
    QVERIFY2(busy.message.startsWith(QStringLiteral("Não foi possível finalizar a venda: outro computador está usando "
                                                    "estes dados")),
        qPrintable(busy.message));
    QCOMPARE(ties, 0);
    QCOMPARE(sql::select(db(), state, { sale }).rows.value(0), (QVariantList { QStringLiteral("N"), 0.0 }));

    QVERIFY(counter::finalizeSale(db(), sale, f, [&] {
        ++ties;
        return true;
    }));
    QCOMPARE(ties, 1);
    QCOMPARE(sql::select(db(), state, { sale }).rows.value(0), (QVariantList { QStringLiteral("S"), 10.0 }));
    QCOMPARE(owners(db()), QList<QVariantList>());
}

QTEST_MAIN(TestCounter)
#include "tst_counter.moc"
