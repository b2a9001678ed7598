#pragma once

// What the counter tests share: products and sales written straight into the tables, a printer
// port that can be told to hold us back, and the fixture with its database, prompt and clock.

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

namespace countertest {

const double pen = 7891000000017.0; // tracked, not sold short
const double cable = 7891000000024.0; // price 5,50
const QString lateSale = QStringLiteral("Quantidade que deseja vender Maior que estoque atual Corrija!");
const QString noStock = QStringLiteral("Produto Sem Estoque!E o mesmo não permite venda nesta condição!");

inline void addProduct(Database& db, double code, const QString& description, double price, const QString& monitor,
    const QString& allowSale)
{
    QVERIFY(sql::exec(db,
        QStringLiteral(
            "INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) VALUES (?, ?, ?, ?, ?)"),
        { code, description, price, monitor, allowSale })
                .ok());
}

inline void addEntry(Database& db, double code, double qty)
{
    QVERIFY(sql::exec(
        db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"), { code, qty })
                .ok());
}

// A finalized sale of an earlier day that took qty of code.
inline void addSoldItem(Database& db, double code, double qty)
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

inline int count(Database& db, const QString& statement, const QVariantList& binds = {})
{
    return sql::select(db, statement, binds).scalar().toInt();
}

inline void setDiscountPercent(Database& db, double percent)
{
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM configExt")) == 0)
        QVERIFY(sql::exec(db, QStringLiteral("INSERT INTO configExt (Desconto) VALUES (?)"), { percent }).ok());
    else
        QVERIFY(sql::exec(db, QStringLiteral("UPDATE configExt SET Desconto = ?"), { percent }).ok());
}

inline void key(TFormFrenteCaixa& form, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target && target->window() == &form ? target : form.codeBox(), Qt::Key(k), m);
}

// What a scanner does: the quantity stays, the digits are typed into the code box and Enter follows.
inline void scan(TFormFrenteCaixa& form, const QString& code, const QString& quantity = QStringLiteral("01"))
{
    form.quantityBox()->setText(quantity);
    form.codeBox()->setFocus(Qt::OtherFocusReason);
    form.codeBox()->clear();
    QTest::keyClicks(form.codeBox(), code);
    QTest::keyClick(form.codeBox(), Qt::Key_Return);
}

inline void typeReceived(TFormFrenteCaixa& form, const QString& amount)
{
    form.receivedBox()->setFocus(Qt::OtherFocusReason);
    form.receivedBox()->selectAll();
    QTest::keyClick(form.receivedBox(), Qt::Key_Backspace);
    QTest::keyClicks(form.receivedBox(), amount);
}

inline void typeDiscount(TFormFrenteCaixa& form, const QString& amount)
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
inline std::unique_ptr<TFormFrenteCaixa> counterAt(
    Database& db, const QString& installation, const QString& operatorName)
{
    auto form = std::make_unique<TFormFrenteCaixa>(db, operatorName, QStringLiteral("S"));
    form->setInstallation(installation);
    form->show();
    return form;
}

inline qint64 saleKeyOf(const TFormFrenteCaixa& form)
{
    return form.sales().value(QStringLiteral("Chave")).toLongLong();
}

inline QList<QVariantList> owners(Database& db)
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
inline QStringList storedItems(Database& db, qint64 sale)
{
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT CodBarra, Qtd FROM tbItems WHERE Link = ? AND CodBarra IS NOT NULL ORDER BY Chave"),
        { sale });
    QStringList out;
    for (const QVariantList& row : r.rows)
        out.append(QString::number(row[0].toDouble(), 'f', 0) + QLatin1Char('x') + QString::number(row[1].toDouble()));
    return out;
}

inline QPushButton* buttonOf(TFormFrenteCaixa& form, const QString& caption)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

} // namespace countertest

using namespace countertest;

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
