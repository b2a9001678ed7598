#include "../printing/PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "cash/Words.h"
#include "counter/ExchangeRules.h"
#include "counter/ExchangeScreen.h"
#include "counter/OpenSales.h"
#include "counter/SaleRules.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "printing/Painting.h"
#include "registries/ProductStock.h"
#include "widgets/TRealEdit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using printing::test::runTool;

namespace {

const double pen = 7891000000017.0; // price 10,00, stock-tracked
const double cable = 7891000000024.0; // price 5,50, stock-tracked

// A stored counter sale with its items; returns its Chave.
qint64 addSale(Database& db, int number, const QString& finalized, const QVariant& discount,
    const QList<std::pair<double, double>>& items, const QString& client = QStringLiteral("ANA LIMA"))
{
    const bool ok = sql::exec(db,
        QStringLiteral(
            "INSERT INTO tbVendas (CodVenda, Finalizada, VenOs, VLDesconto, VrVenda, NomeCliente, CodCliente, "
            "ForPagamento, DtVenda) VALUES (?, ?, 'PV', ?, 0, ?, 1, 'DINHEIRO', ?)"),
        { number, finalized, discount, client, sql::date(QDate(2026, 3, 10)) })
                        .ok();
    if (!ok)
        return -1;
    const qint64 key = sql::select(db, QStringLiteral("SELECT Chave FROM tbVendas WHERE CodVenda = ?"), { number })
                           .scalar()
                           .toLongLong();
    for (const auto& [code, qty] : items) {
        const bool isPen = code == pen;
        sql::exec(db,
            QStringLiteral("INSERT INTO tbItems (Link, CodVenda, CodBarra, Descricao, Qtd, ValorUni, Monitorar) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'S')"),
            { key, number, code, isPen ? QStringLiteral("CANETA AZUL") : QStringLiteral("CABO USB"), qty,
                isPen ? 10.0 : 5.5 });
    }
    return key;
}

double saleField(Database& db, qint64 key, const char* field)
{
    return sql::select(db, QStringLiteral("SELECT %1 FROM tbVendas WHERE Chave = ?").arg(QLatin1String(field)), { key })
        .scalar()
        .toDouble();
}

qint64 itemKey(Database& db, qint64 sale, double code)
{
    return sql::select(db, QStringLiteral("SELECT Chave FROM tbItems WHERE Link = ? AND CodBarra = ?"), { sale, code })
        .scalar()
        .toLongLong();
}

int count(Database& db, const QString& statement, const QVariantList& binds)
{
    return sql::select(db, statement, binds).scalar().toInt();
}

double stockOf(Database& db, double code) { return stock::of(db, code)->stock(); }

// Selects the grid row of the item with that description, as a click does.
bool selectItem(TFTrocaDev& screen, const QString& description)
{
    QAbstractItemModel* model = screen.grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 1).data().toString() == description) {
            screen.grid()->setCurrentIndex(model->index(row, 1));
            return true;
        }
    return false;
}

QString pdfText(const printing::Report& report)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("vale.pdf"));
    const QString error = printing::exportPdf(report, pdf);
    if (!error.isEmpty())
        return error;
    return QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void removingItemsTotalsTheSaleAgain_data();
    void removingItemsTotalsTheSaleAgain();
    void screenFindsASaleAndTakesAnItemBack();
    void finalizedSaleCancelledWithItsItemsAndStockComesBack();
    void nothingToRemoveAsksNothing();
    void secondScreenFindsTheExchangeMade_data();
    void secondScreenFindsTheExchangeMade();
    void itemTakenBackOnceByTwoComputers();
    void voucherRefusals_data();
    void voucherRefusals();
    void voucherReadBackFromItsPdf();

private:
    Database& db() { return m_tdb->db(); }
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
};

void TestExchange::init()
{
    m_tdb = std::make_unique<TestDatabase>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                       "VALUES (?, 'CANETA AZUL', 10, 'S', 'N'), (?, 'CABO USB', 5.5, 'S', 'N')"),
        { pen, cable })
                .ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, 20, 'S'), (?, 20, 'S')"),
        { pen, cable })
                .ok());
}

void TestExchange::cleanup()
{
    m_clock.reset();
    m_prompt.reset();
    m_tdb.reset();
}

// 2 × 10,00 and 1 × 5,50 less the discount; the 5,50 item goes, then the last one.
void TestExchange::removingItemsTotalsTheSaleAgain_data()
{
    QTest::addColumn<QVariant>("discount");
    QTest::addColumn<double>("full");
    QTest::addColumn<double>("withoutCable");
    QTest::addColumn<double>("empty");
    QTest::newRow("discount 1,00") << QVariant(1.0) << 24.5 << 19.0 << -1.0;
    QTest::newRow("no discount stored") << QVariant() << 25.5 << 20.0 << 0.0;
}

void TestExchange::removingItemsTotalsTheSaleAgain()
{
    QFETCH(QVariant, discount);
    QFETCH(double, full);
    QFETCH(double, withoutCable);
    QFETCH(double, empty);
    const qint64 sale = addSale(db(), 7, QStringLiteral("S"), discount, { { pen, 2 }, { cable, 1 } });
    QVERIFY(exchange::retotal(db(), sale));
    QCOMPARE(saleField(db(), sale, "VrVenda"), full);

    QVERIFY(exchange::removeItem(db(), itemKey(db(), sale, cable)));
    QCOMPARE(saleField(db(), sale, "VrVenda"), withoutCable);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 1);

    QVERIFY(exchange::removeItem(db(), itemKey(db(), sale, pen)));
    QCOMPARE(saleField(db(), sale, "VrVenda"), empty);
    QVERIFY(!sql::select(db(), QStringLiteral("SELECT VLDesconto FROM tbVendas WHERE Chave = ?"), { sale })
                 .scalar()
                 .isNull());
}

void TestExchange::screenFindsASaleAndTakesAnItemBack()
{
    const qint64 first = addSale(db(), 1, QStringLiteral("S"), 1.0, { { pen, 2 }, { cable, 1 } });
    addSale(db(), 2, QStringLiteral("N"), 0.0, { { pen, 1 } }, QStringLiteral("BIA"));
    TFTrocaDev screen(db());
    screen.show();
    // It opens on the last sale.
    QCOMPARE(screen.shown(QStringLiteral("Nº da Venda ")), QStringLiteral("0002"));
    QCOMPARE(screen.shown(QStringLiteral("Dados Cliente: ")), QStringLiteral("001 BIA"));

    QTest::keyClicks(screen.saleCodeBox(), QStringLiteral("99"));
    QTest::keyClick(screen.saleCodeBox(), Qt::Key_Return);
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Venda não Encontrada !"));
    QCOMPARE(screen.shown(QStringLiteral("Nº da Venda ")), QStringLiteral("0002"));

    screen.saleCodeBox()->clear();
    QTest::keyClicks(screen.saleCodeBox(), QStringLiteral("1"));
    screen.button(QStringLiteral("ok"))->click();
    QCOMPARE(screen.shown(QStringLiteral("Nº da Venda ")), QStringLiteral("0001"));
    QCOMPARE(screen.grid()->model()->rowCount(), 2);
    QCOMPARE(screen.shown(QStringLiteral("Total Desconto: ")), QStringLiteral("1,00"));

    // No keeps the item; the total is written all the same.
    QVERIFY(selectItem(screen, QStringLiteral("CABO USB")));
    m_prompt->no();
    screen.button(QStringLiteral("Cancelar Item Selecionado"))->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Remover Item: CABO USB Total de R$ 5,50 ?"));
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Comfirme o cancelamento do item?"));
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Exclusão"));
    QVERIFY(m_prompt->shown.last().opensOnNo);
    QCOMPARE(screen.grid()->model()->rowCount(), 2);
    QCOMPARE(screen.shown(QStringLiteral("Total da Venda: ")), QStringLiteral("24,50"));

    // The command has a key of its own, told in its tip.
    QPushButton* cancelItem = screen.button(QStringLiteral("Cancelar Item Selecionado"));
    QCOMPARE(cancelItem->shortcut(), QKeySequence(Qt::ALT | Qt::Key_I));
    QVERIFY(cancelItem->toolTip().contains(QStringLiteral("(Alt+I)")));
    QVERIFY(selectItem(screen, QStringLiteral("CABO USB")));
    m_prompt->yes();
    cancelItem->click();
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Comfirme o cancelamento do item?"));
    QCOMPARE(screen.grid()->model()->rowCount(), 1);
    QCOMPARE(screen.shown(QStringLiteral("Total da Venda: ")), QStringLiteral("19,00"));
    QCOMPARE(saleField(db(), first, "VrVenda"), 19.0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE CodBarra = ?"), { cable }), 0);
    QCOMPARE(stockOf(db(), cable), 20.0);

    // A discount changed here reaches the stored total when saved.
    auto* discount = qobject_cast<QLineEdit*>(screen.findChild<TRealEdit*>(QStringLiteral("VLDesconto")));
    QVERIFY(discount);
    discount->setFocus(Qt::OtherFocusReason);
    discount->selectAll();
    QTest::keyClick(discount, Qt::Key_Backspace);
    QTest::keyClicks(discount, QStringLiteral("2,5"));
    screen.button(QStringLiteral("Sal&var"))->click();
    QCOMPARE(m_prompt->lastMessage(), QStringLiteral("Modificações salva com sucesso!"));
    QCOMPARE(saleField(db(), first, "VLDesconto"), 2.5);
    QCOMPARE(saleField(db(), first, "VrVenda"), 17.5);
    QVERIFY(m_prompt->queueEmpty());
}

void TestExchange::finalizedSaleCancelledWithItsItemsAndStockComesBack()
{
    const qint64 older = addSale(db(), 1, QStringLiteral("S"), 0.0, { { cable, 1 } });
    const qint64 last = addSale(db(), 2, QStringLiteral("S"), 0.0, { { pen, 3 }, { cable, 2 } });
    QCOMPARE(stockOf(db(), pen), 17.0);
    QCOMPARE(stockOf(db(), cable), 17.0);
    TFTrocaDev screen(db());
    screen.show();
    QCOMPARE(screen.shown(QStringLiteral("Nº da Venda ")), QStringLiteral("0002"));

    m_prompt->no();
    screen.button(QStringLiteral("&Cancelar Cupom"))->click();
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { last }), 1);

    // No password is asked: the screen is reached by administrators only.
    m_prompt->yes();
    screen.button(QStringLiteral("&Cancelar Cupom"))->click();
    QCOMPARE(m_prompt->shown.last().text, QStringLiteral("Comfirme o cancelamento do cupom?"));
    QVERIFY(m_prompt->shown.last().opensOnNo);
    QCOMPARE(m_prompt->shown.last().title, QStringLiteral("Exclusão"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { last }), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { last }), 0);
    QCOMPARE(stockOf(db(), pen), 20.0);
    QCOMPARE(stockOf(db(), cable), 19.0);
    // The sale now shown is the one left, totalled.
    QCOMPARE(screen.shown(QStringLiteral("Nº da Venda ")), QStringLiteral("0001"));
    QCOMPARE(saleField(db(), older, "VrVenda"), 5.5);
    QCOMPARE(screen.grid()->model()->rowCount(), 1);
    QVERIFY(m_prompt->messages().isEmpty());
}

// With no sale, or a sale without items, the buttons have nothing to act on and ask nothing (an
// unexpected question would fail here).
void TestExchange::nothingToRemoveAsksNothing()
{
    {
        TFTrocaDev screen(db());
        screen.show();
        screen.button(QStringLiteral("Cancelar Item Selecionado"))->click();
        screen.button(QStringLiteral("&Cancelar Cupom"))->click();
        QCOMPARE(screen.shown(QStringLiteral("Nº da Venda ")), QString());
    }
    const qint64 sale = addSale(db(), 1, QStringLiteral("S"), 0.0, {});
    TFTrocaDev screen(db());
    screen.show();
    QCOMPARE(screen.shown(QStringLiteral("Nº da Venda ")), QStringLiteral("0001"));
    screen.button(QStringLiteral("Cancelar Item Selecionado"))->click();
    QVERIFY(m_prompt->shown.isEmpty());
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbVendas WHERE Chave = ?"), { sale }), 1);
}

// Two computers show the same sale and take the same thing back: the first one's exchange stands,
// the second is told and shows the sale as it is now.
void TestExchange::secondScreenFindsTheExchangeMade_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("itemsLeft");
    QTest::addColumn<int>("rowsShown");
    QTest::addColumn<QString>("numberShown");
    QTest::newRow("the same item") << QStringLiteral("Cancelar Item Selecionado") << counter::exchangeDoneElsewhere << 1
                                   << 1 << QStringLiteral("0001");
    QTest::newRow("the same coupon") << QStringLiteral("&Cancelar Cupom") << counter::saleCancelledElsewhere << 0 << 0
                                     << QString();
}

void TestExchange::secondScreenFindsTheExchangeMade()
{
    QFETCH(QString, button);
    QFETCH(QString, told);
    QFETCH(int, itemsLeft);
    QFETCH(int, rowsShown);
    QFETCH(QString, numberShown);
    const qint64 sale = addSale(db(), 1, QStringLiteral("S"), 0.0, { { pen, 2 }, { cable, 1 } });
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    TFTrocaDev here(db());
    TFTrocaDev there(*other);
    for (TFTrocaDev* screen : { &here, &there }) {
        screen->show();
        QCOMPARE(screen->grid()->model()->rowCount(), 2);
        QVERIFY(selectItem(*screen, QStringLiteral("CABO USB")));
    }

    m_prompt->yes();
    here.button(button)->click();
    QVERIFY(!m_prompt->messages().contains(told));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), itemsLeft);
    const QList<QVariantList> afterFirst
        = sql::select(db(), QStringLiteral("SELECT Chave, VrVenda FROM tbVendas ORDER BY Chave")).rows;

    m_prompt->clear();
    m_prompt->yes();
    there.button(button)->click();
    QCOMPARE(m_prompt->lastMessage(), told);
    QVERIFY(m_prompt->queueEmpty());
    // Nothing more went: the items, the sale and its total are as the first computer left them.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), itemsLeft);
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Chave, VrVenda FROM tbVendas ORDER BY Chave")).rows, afterFirst);
    QCOMPARE(stockOf(db(), cable), 20.0);
    QCOMPARE(stockOf(db(), pen), itemsLeft == 0 ? 20.0 : 18.0);
    QCOMPARE(there.grid()->model()->rowCount(), rowsShown);
    QCOMPARE(there.shown(QStringLiteral("Nº da Venda ")), numberShown);
}

// The rule itself, on two connections: the second removal of one item deletes nothing, totals
// nothing again, and says why.
void TestExchange::itemTakenBackOnceByTwoComputers()
{
    const qint64 sale = addSale(db(), 1, QStringLiteral("S"), 1.0, { { pen, 2 }, { cable, 1 } });
    const qint64 item = itemKey(db(), sale, cable);
    const std::unique_ptr<Database> other = m_tdb->openAnother();
    const counter::Outcome first = exchange::removeItem(db(), item, sale);
    QVERIFY(first);
    QCOMPARE(saleField(db(), sale, "VrVenda"), 19.0);
    QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbVendas SET VLDesconto = 2 WHERE Chave = ?"), { sale }).ok());
    const counter::Outcome second = exchange::removeItem(*other, item, sale);
    QVERIFY(!second);
    QVERIFY(second.changedElsewhere());
    QCOMPARE(second.message, counter::exchangeDoneElsewhere);
    // Not totalled again either: the second computer wrote nothing.
    QCOMPARE(saleField(db(), sale, "VrVenda"), 19.0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { sale }), 1);

    // An item of a sale cancelled elsewhere names the cancelling.
    const qint64 pens = itemKey(db(), sale, pen);
    QVERIFY(counter::removeSale(db(), sale));
    const counter::Outcome third = exchange::removeItem(*other, pens, sale);
    QVERIFY(third.changedElsewhere());
    QCOMPARE(third.message, counter::saleCancelledElsewhere);
}

void TestExchange::voucherRefusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("Valor não Preenchido!");
    QTest::newRow("zero") << QStringLiteral("0,00") << QStringLiteral("Valor não Preenchido!");
    QTest::newRow("beyond the words") << QStringLiteral("1000000") << words::outOfRangeMessage();
    QTest::newRow("two commas") << QStringLiteral("1,2,3") << fmt::parseNumber(QStringLiteral("1,2,3")).error;
}

void TestExchange::voucherRefusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QVERIFY(!message.isEmpty());
    TFTrocaDev screen(db());
    int previewed = 0;
    screen.setPreviewer([&](const printing::Report&) { ++previewed; });
    screen.show();
    screen.button(QStringLiteral("&Gerar Vale Compra"))->click();
    QTest::keyClicks(screen.voucherValue(), typed);
    screen.button(QStringLiteral("Gerar"))->click();
    QCOMPARE(m_prompt->messages(), QStringList { message });
    QCOMPARE(previewed, 0);
}

void TestExchange::voucherReadBackFromItsPdf()
{
    QVERIFY(sql::exec(db(), QStringLiteral("DELETE FROM empresa")).ok());
    QVERIFY(sql::exec(db(),
        QStringLiteral("INSERT INTO empresa (Empresa, Cidade, Uf) VALUES ('LOJA DO ZÉ', 'CAMPINAS', 'SP'), "
                       "('ZÉ ASSISTÊNCIA', 'CAMPINAS', 'SP')"))
                .ok());
    addSale(db(), 1, QStringLiteral("S"), 0.0, { { cable, 1 } }, QStringLiteral("ANA LIMA"));
    TFTrocaDev screen(db());
    QList<printing::Report> reports;
    screen.setPreviewer([&](const printing::Report& r) { reports << r; });
    screen.show();
    QVERIFY(!screen.voucherPanel()->isVisible());
    screen.cash()->setChecked(true);
    screen.button(QStringLiteral("&Gerar Vale Compra"))->click();
    QVERIFY(screen.voucherPanel()->isVisible());
    QVERIFY(screen.purchases()->isChecked());
    QCOMPARE(screen.voucherClient()->text(), QStringLiteral("ANA LIMA"));
    QCOMPARE(screen.voucherPlaceAndDate()->text(), QStringLiteral("CAMPINAS-SP, 14 de março de 2026"));

    // Letters do not go into the value; the money box mirrors it.
    QTest::keyClicks(screen.voucherValue(), QStringLiteral("15a0,00"));
    QCOMPARE(screen.voucherValue()->text(), QStringLiteral("150,00"));
    QCOMPARE(screen.voucherMirror()->text(), QStringLiteral("R$ 150,00"));
    screen.cash()->setChecked(true);
    QTest::keyClicks(screen.voucherNotes(), QStringLiteral("TROCA DO CABO"));
    screen.button(QStringLiteral("Gerar"))->click();
    QCOMPARE(m_prompt->messages(), QStringList());
    QCOMPARE(reports.size(), 1);

    const QString text = pdfText(reports.first());
    for (const char* expected : { "BÔNUS TROCA E DEVOLUÇÕES", "*** R$ 150,00 ***", "*** Cento e Cinqüenta Reais. ***",
             "Pague por este", "Vale a quantia de", "Dinheiro", "ANA LIMA", "CAMPINAS-SP, 14 de março de 2026",
             "LOJA DO ZÉ", "ZÉ ASSISTÊNCIA", "Obs: TROCA DO CABO" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + u'\n' + text));
    // One voucher per company record.
    QCOMPARE(text.count(QStringLiteral("BÔNUS TROCA E DEVOLUÇÕES")), 2);
    QVERIFY(!text.contains(QStringLiteral("Compras")));

    screen.button(QStringLiteral("Fechar"))->click();
    QVERIFY(!screen.voucherPanel()->isVisible());
}

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
