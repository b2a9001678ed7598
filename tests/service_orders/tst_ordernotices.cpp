/*
 * Tests the WhatsApp notice and the order warranty. The pure functions come first: normalising a
 * typed mobile number, percent-encoding the chat address, filling the message template and
 * counting warranty days. The rest goes through Shop, which bundles a fixed clock at 12/05/2026
 * 9:30, a fresh database, scripted prompts and a hook that records opened URLs instead of opening
 * them. With Shop the tests open the service order screen, press keys and read back what
 * tbGarantiaOS stores and what documents and panels print. Shop's open must come before key,
 * chave, finish or finishedOrder, since they all use the screen it creates.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/System.h"
#include "printing/Layout.h"
#include "service_orders/OrderDocuments.h"
#include "service_orders/OrderPanels.h"
#include "service_orders/OrderSearchPanels.h"
#include "service_orders/ServiceOrderScreen.h"
#include "service_orders/Warranty.h"
#include "service_orders/WhatsAppNotice.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// Telling the client by WhatsApp how the order stands, and the warranty an order carries from its
// delivery: the address the browser is given, the days counted, and what the screens and the
// client's copy show of them.
namespace {

// Every expected date below counts from this day, such as 12/05/2026 + 30 = 11/06/2026 and + 90 =
// 10/08/2026.
const QDateTime now(QDate(2026, 5, 12), QTime(9, 30, 0));

void exec(Database& db, const QString& statement, const QVariantList& binds = {})
{
    // QVERIFY2 returns only from this helper; the calling test goes on after a failure.
    const sql::Result r = sql::exec(db, statement, binds);
    QVERIFY2(r.ok(), qPrintable(r.error));
}

QVariant scalar(Database& db, const QString& statement, const QVariantList& binds = {})
{
    // The first value of the first row, as QVariant, so callers pick the type.
    return sql::select(db, statement, binds).scalar();
}

// The addresses the program asked the system to open, instead of opening them.
struct OpenedUrls {
    // Every address passed to the hook, in the order asked.
    QStringList urls;
    OpenedUrls()
    {
        // The second hook records the address and returns true, so the program goes on as if the
        // browser opened it.
        sys::setHooks({ {}, [this](const QString& url) {
                           urls << url;
                           return true;
                       } });
    }
    // Hands setHooks an empty set again, so the capture lasts only as long as this object.
    ~OpenedUrls() { sys::setHooks({}); }
};

} // namespace

class TestOrderNotices : public QObject {
    Q_OBJECT

    struct Shop {
        // Members are built in this order and destroyed in reverse. The screen goes first, while
        // the database, prompts and clock it uses still exist.
        ScopedClock clock { now };
        TestDatabase t;
        ScriptedPrompt prompt;
        OpenedUrls opened;
        std::unique_ptr<TFormOrdem> screen;
        Database& db() { return t.db(); }

        Shop()
        {
            // Lets the screen's save and finish steps run without asking who is logged in.
            t.unlockUsers();
            // The accent and the ampersand test the encoding of the {loja} placeholder.
            exec(db(), QStringLiteral("UPDATE empresa SET Empresa = 'ZÉ & FILHOS CELULARES'"));
            exec(db(),
                QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) VALUES "
                               "(10, 'TELA', 200, 'S', 'S'), (90, 'MAO DE OBRA', 50, 'N', 'N')"));
            exec(db(), QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (10, 5, 'S')"));
        }
        void open()
        {
            // Created here rather than in the constructor, so tests can insert orders first and
            // the screen opens at the last one.
            screen = std::make_unique<TFormOrdem>(db());
            screen->show();
            screen->activateWindow();
            // Only warns; the key presses that follow may then miss the screen.
            if (!QTest::qWaitForWindowActive(screen.get()))
                qWarning("the service order screen did not become active");
        }
        // Every key goes to the code box, where the screen takes its shortcuts.
        void key(int k) { QTest::keyClick(screen->codeBox(), Qt::Key(k)); }
        // The key of the order the screen currently shows.
        qint64 chave() { return screen->order().value(QStringLiteral("Chave")).toLongLong(); }
        // F5 and "Ordem de Serviço", these items, then F2, Yes and F12: finished and paid today.
        void finishedOrder(const QStringList& codes)
        {
            key(Qt::Key_F5);
            screen->kindGroup()->button(0)->click();
            for (const QString& code : codes) {
                // The quantity is set for each item because adding an item may clear the box.
                screen->quantityBox()->setText(QStringLiteral("01"));
                screen->codeBox()->setText(code);
                key(Qt::Key_Return);
            }
            finish();
        }
        void finish()
        {
            // Queued before F2 because finishing asks a question that this answers Yes.
            prompt.yes();
            key(Qt::Key_F2);
            // F2 must open the receiving panel, where F12 records the payment.
            QVERIFY(screen->receivingPanel()->isVisible());
            key(Qt::Key_F12);
        }
        // Start, end of the services', end of the parts' ("" for none); empty without a warranty.
        QStringList stored(qint64 order)
        {
            const sql::Result r = sql::select(db(),
                QStringLiteral("SELECT Inicio, FimServico, FimProduto FROM tbGarantiaOS WHERE Ordem = ?"), { order });
            QStringList out;
            // rows.value(0) is an empty row when there is no warranty, giving an empty list.
            // left(10) keeps only the date from a date-time text.
            for (const QVariant& v : r.rows.value(0))
                out << (v.isNull() ? QString() : v.toString().left(10));
            return out;
        }
    };

private Q_SLOTS:
    void mobileNumber_data()
    {
        QTest::addColumn<QString>("typed");
        // Each valid row gives 55, the area code and nine digits starting with 9. Brackets, dots,
        // blanks, a leading 0, a leading + and a country code already typed are dropped. A missing
        // area code, a landline, eight digits, an unknown area code, an extra digit and letters
        // all give an empty result.
        QTest::addColumn<QString>("number"); // empty: not a Brazilian mobile
        QTest::newRow("area code in brackets") << "(81) 99876-5432"
                                               << "5581998765432";
        QTest::newRow("digits only") << "81998765432"
                                     << "5581998765432";
        QTest::newRow("long-distance 0") << "081 99876 5432"
                                         << "5581998765432";
        QTest::newRow("country code") << "+55 (11) 91234-5678"
                                      << "5511912345678";
        QTest::newRow("country code, digits only") << "5511912345678"
                                                   << "5511912345678";
        QTest::newRow("dots") << "21.98765.4321"
                              << "5521987654321";
        QTest::newRow("without the area code") << "99876-5432"
                                               << "";
        QTest::newRow("landline") << "(81) 3333-4444"
                                  << "";
        QTest::newRow("eight digits, before the 9") << "(81) 8876-5432"
                                                    << "";
        QTest::newRow("no such area code") << "(20) 99876-5432"
                                           << "";
        QTest::newRow("a digit too many") << "(81) 998765-4321"
                                          << "";
        QTest::newRow("a note") << "RECADO 81998765432"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void mobileNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, number);
        QCOMPARE(whatsapp::mobileNumber(typed), number);
    }

    void address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        // Every row shares the number 5581998765432; only the text after ?text= changes.
        const QString base = QStringLiteral("https://wa.me/5581998765432?text=");
        QTest::newRow("spaces and accents")
            << "Olá, José! Peça pronta" << base + "Ol%C3%A1%2C%20Jos%C3%A9%21%20Pe%C3%A7a%20pronta";
        QTest::newRow("& and = stay inside the text")
            << "Zé & Filhos: a=b?c#d+e" << base + "Z%C3%A9%20%26%20Filhos%3A%20a%3Db%3Fc%23d%2Be";
        // \n goes as %0A, and \r\n as %0D%0A, unchanged.
        QTest::newRow("line breaks") << "Linha 1\nLinha 2\r\nFim" << base + "Linha%201%0ALinha%202%0D%0AFim";
        QTest::newRow("money and percent")
            << "Total: R$ 1.234,56 (10% off)" << base + "Total%3A%20R%24%201.234%2C56%20%2810%25%20off%29";
    }

    void address()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QCOMPARE(whatsapp::address(QStringLiteral("5581998765432"), text), url);
    }

    void fill_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filled");
        // All six placeholders filled from the same facts; the total 1234.5 becomes R$ 1.234,50.
        QTest::newRow("every placeholder") << "{cliente}|{ordem}|{equipamento}|{situacao}|{total}|{loja}"
                                           << "JOSÉ DA SILVA|123|CELULAR X|FINALIZADO|R$ 1.234,50|ZÉ & FILHOS";
        // Placeholders match whatever their case.
        QTest::newRow("written in capitals") << "{CLIENTE} {Ordem}"
                                             << "JOSÉ DA SILVA 123";
        // An unknown name and an unclosed brace are left as written.
        QTest::newRow("unknown ones stay") << "{nome} {ordem"
                                           << "{nome} {ordem";
        QTest::newRow("the default") << whatsapp::defaultTemplate()
                                     << "Olá, JOSÉ DA SILVA!\nAqui é da ZÉ & FILHOS.\nSua ordem de serviço nº 123 "
                                        "(CELULAR X) está: FINALIZADO.\nValor total: R$ 1.234,50.\nObrigado pela "
                                        "preferência!";
    }

    void fill()
    {
        QFETCH(QString, text);
        QFETCH(QString, filled);
        // The name has a trailing blank, which the filled text drops.
        const whatsapp::OrderFacts facts { QStringLiteral("JOSÉ DA SILVA "), QStringLiteral("123"),
            QStringLiteral("CELULAR X"), QStringLiteral("FINALIZADO"), 1234.5, QStringLiteral("ZÉ & FILHOS") };
        QCOMPARE(whatsapp::fill(text, facts), filled);
    }

    // F9 on the order: the browser gets the client's chat with the shop's message; without a mobile
    // that will do, the user is told why and nothing is opened.
    void announceFromTheOrder_data()
    {
        // An empty value here is stored as NULL.
        QTest::addColumn<QString>("onOrder"); // the order's Celular
        QTest::addColumn<QString>("onClient"); // the client's Celular
        QTest::addColumn<QString>("url"); // empty: refused with `message`
        QTest::addColumn<QString>("message");
        // The template saved in the test, filled in and encoded: MARIA JOSÉ, order 42, NOTEBOOK,
        // FINALIZADO, R$ 250,00 (VrTotal 250 less a discount of 0) and the shop's name.
        const QString text = QStringLiteral("?text=Ol%C3%A1%20MARIA%20JOS%C3%89%2C%20OS%2042%20%28NOTEBOOK%29%3A%20"
                                            "FINALIZADO%2C%20R%24%20250%2C00%20-%20Z%C3%89%20%26%20FILHOS%20"
                                            "CELULARES");
        // The order's own mobile wins over the client's.
        QTest::newRow("the order's mobile") << "(81) 99876-5432"
                                            << "(11) 91234-5678"
                                            << "https://wa.me/5581998765432" + text << "";
        QTest::newRow("the client's, when the order has none") << ""
                                                               << "(11) 91234-5678"
                                                               << "https://wa.me/5511912345678" + text << "";
        QTest::newRow("no mobile at all") << ""
                                          << ""
                                          << ""
                                          << "Este cliente não tem celular cadastrado. Informe o celular (com DDD) "
                                             "na O.S ou no cadastro do cliente para avisá-lo pelo WhatsApp.";
        // A landline on the order is refused with the number quoted, rather than falling back to
        // the client's, which is empty here anyway.
        QTest::newRow("a landline") << "(81) 3333-4444"
                                    << ""
                                    << ""
                                    << "O celular \"(81) 3333-4444\" não parece um celular válido do Brasil (DDD e "
                                       "nove dígitos, começando por 9). Corrija o número para avisar o cliente pelo "
                                       "WhatsApp.";
    }

    void announceFromTheOrder()
    {
        QFETCH(QString, onOrder);
        QFETCH(QString, onClient);
        QFETCH(QString, url);
        QFETCH(QString, message);
        Shop shop;
        // Saved before the screen opens, so F9 uses this template rather than the default.
        QVERIFY(whatsapp::saveTemplate(shop.db(),
            QStringLiteral("Olá {cliente}, OS {ordem} ({equipamento}): "
                           "{situacao}, {total} - {loja}")));
        exec(shop.db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Celular) VALUES (5, 'MARIA JOSÉ', ?)"),
            { onClient.isEmpty() ? QVariant() : QVariant(onClient) });
        exec(shop.db(),
            QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Data, CodCliente, NomeCliente, "
                           "Celular, Equopamento, VrTotal, Desconto) VALUES (42, 'PV', 'FINALIZADO', ?, 5, "
                           "'MARIA JOSÉ', ?, 'NOTEBOOK', 250, 0)"),
            { now.date(), onOrder.isEmpty() ? QVariant() : QVariant(onOrder) });
        // The screen opens at order 42, the only one.
        shop.open();
        QCOMPARE(shop.screen->whatsAppButton()->text(), QStringLiteral("Avisar Cliente (WhatsApp)"));
        QVERIFY(shop.screen->whatsAppButton()->toolTip().contains(QStringLiteral("(F9)")));
        shop.key(Qt::Key_F9);
        // A refused number opens nothing, and a valid one opens exactly one address.
        QCOMPARE(shop.opened.urls, url.isEmpty() ? QStringList() : QStringList { url });
        QCOMPARE(shop.prompt.messages(), message.isEmpty() ? QStringList() : QStringList { message });
        // The button does what the key does.
        shop.opened.urls.clear();
        shop.prompt.clear();
        // Clicking the button records the same address as F9 did.
        shop.screen->whatsAppButton()->click();
        QCOMPARE(shop.opened.urls, url.isEmpty() ? QStringList() : QStringList { url });
    }

    void warrantyEnd_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("end");
        // Calendar days counted from the start: 12/05/2026 + 90 is 10/08/2026, with February's
        // length and leap days taken as they fall, and 0 days giving an invalid QDate for no
        // warranty.
        QTest::newRow("90 days") << QDate(2026, 5, 12) << 90 << QDate(2026, 8, 10);
        QTest::newRow("from a month's end") << QDate(2027, 1, 31) << 30 << QDate(2027, 3, 2);
        QTest::newRow("into a leap February") << QDate(2028, 1, 31) << 29 << QDate(2028, 2, 29);
        QTest::newRow("over a leap February") << QDate(2028, 1, 31) << 30 << QDate(2028, 3, 1);
        QTest::newRow("from the leap day, a year") << QDate(2028, 2, 29) << 365 << QDate(2029, 2, 28);
        QTest::newRow("over the year's end") << QDate(2026, 12, 15) << 90 << QDate(2027, 3, 15);
        QTest::newRow("no days, no warranty") << QDate(2026, 5, 12) << 0 << QDate();
    }

    void warrantyEnd()
    {
        QFETCH(QDate, start);
        QFETCH(int, days);
        QFETCH(QDate, end);
        QCOMPARE(warranty::endOf(start, days), end);
    }

    // Finishing starts the warranty, its services and parts each with their own days; reopening
    // takes it back, and finishing again another day starts it from that day.
    void finishingStartsTheWarranty()
    {
        Shop shop;
        // Terms, then service days (30), then parts days (90), as the stored ends 11/06 and 10/08
        // show.
        QCOMPARE(warranty::save(shop.db(), { QStringLiteral("Garantia só com este recibo."), 30, 90 }), QString());
        shop.open();
        // A part (10) and labour (90), so both ends are stored.
        shop.finishedOrder({ QStringLiteral("10"), QStringLiteral("90") });
        const qint64 order = shop.chave();
        QCOMPARE(shop.stored(order), (QStringList { "2026-05-12", "2026-06-11", "2026-08-10" }));
        const warranty::OrderWarranty w = warranty::forOrder(shop.db(), order);
        // With two ends the text names each one with its kind.
        QCOMPARE(warranty::untilText(w), QStringLiteral("Garantia até 11/06/2026 (serviços) e 10/08/2026 (peças)"));
        QCOMPARE(w.terms, QStringLiteral("Garantia só com este recibo."));

        shop.screen->reopenButton()->click();
        // Reopening a finished order needs the admin password.
        QTest::keyClicks(shop.screen->reopenPanel()->password, TestDatabase::adminPassword);
        shop.screen->reopenPanel()->ok->click();
        // Saving the reopened order removes its warranty row.
        QVERIFY(shop.screen->gravar());
        QCOMPARE(shop.stored(order), QStringList());
        // Three days later, finishing again stores 15/05, 14/06 and 13/08.
        shop.clock.clock().set(now.addDays(3));
        shop.finish();
        QCOMPARE(shop.stored(order), (QStringList { "2026-05-15", "2026-06-14", "2026-08-13" }));

        // Labour only: the parts' days do not count.
        shop.finishedOrder({ QStringLiteral("90") });
        QCOMPARE(shop.stored(shop.chave()), (QStringList { "2026-05-15", "2026-06-14", "" }));
        QCOMPARE(warranty::untilText(warranty::forOrder(shop.db(), shop.chave())),
            QStringLiteral("Garantia até 14/06/2026"));
    }

    // "ENTREGUE" chosen in the state list starts it as well; a quote never has one.
    void deliveredStartsItTooQuotesNever()
    {
        Shop shop;
        exec(shop.db(),
            QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Data, NomeCliente, Desconto, VrTotal) "
                           "VALUES (1, 'OC', 'EM ABERTO', ?, 'ANA', 0, 0), (2, 'PV', 'EM ABERTO', ?, 'BIA', 0, 0)"),
            { now.date(), now.date() });
        // Order 1 is a quote (OC) and order 2 an order (PV), both open.
        const qint64 quote
            = scalar(shop.db(), QStringLiteral("SELECT Chave FROM TOrdemServico WHERE Codigo = 1")).toLongLong();
        const qint64 order
            = scalar(shop.db(), QStringLiteral("SELECT Chave FROM TOrdemServico WHERE Codigo = 2")).toLongLong();
        // Succeeds on a quote but stores nothing, as the check at the end of this test shows.
        QVERIFY(warranty::follow(shop.db(), quote, now.date()));
        shop.open();
        // The screen opens at the newest order, not at the quote.
        QCOMPARE(shop.chave(), order);
        // The arrow key steps from the state before it to "ENTREGUE".
        QComboBox* state = shop.screen->stateCombo();
        // The combo needs focus for the arrow key to reach it.
        state->setFocus();
        state->setCurrentIndex(state->findText(QStringLiteral("ENTREGUE")) - 1);
        QTest::keyClick(state, Qt::Key_Down);
        QCOMPARE(state->currentText(), QStringLiteral("ENTREGUE"));
        // Saving records ENTREGUE, and that starts the warranty.
        QVERIFY(shop.screen->gravar());
        QCOMPARE(scalar(shop.db(), QStringLiteral("SELECT Andamento FROM TOrdemServico WHERE Chave = ?"), { order })
                     .toString(),
            QStringLiteral("ENTREGUE"));
        // No warranty settings were saved here, and this order has no items, so the services end
        // 90 days on and there is no parts' end.
        QCOMPARE(shop.stored(order), (QStringList { "2026-05-12", "2026-08-10", "" }));
        // Even a finished quote gets no warranty.
        exec(shop.db(), QStringLiteral("UPDATE TOrdemServico SET Andamento = 'FINALIZADO' WHERE Chave = ?"), { quote });
        QVERIFY(warranty::follow(shop.db(), quote, now.date()));
        QCOMPARE(shop.stored(quote), QStringList());
    }

    // The client's copy says until when: the A4 order once delivered or finished, the delivery
    // receipt always (printed at the counter, it counts from today until the order is marked).
    void documentsPrintTheWarranty_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("kind");
        // Services 30 and parts 90 days, saved in the test, for every row.
        QTest::addColumn<QString>("until"); // empty: no warranty printed
        QTest::newRow("order, finished") << "FINALIZADO" << int(orderdocs::Kind::ServiceOrder)
                                         << "Garantia até 11/06/2026 (serviços) e 10/08/2026 (peças)";
        QTest::newRow("order, open") << "EM ABERTO" << int(orderdocs::Kind::ServiceOrder) << "";
        QTest::newRow("receipt, finished") << "FINALIZADO" << int(orderdocs::Kind::DeliveryReceipt)
                                           << "Garantia até 11/06/2026 (serviços) e 10/08/2026 (peças)";
        // Not stored, so the receipt counts from the printing day, 15/05/2026: + 30 is 14/06 and +
        // 90 is 13/08.
        QTest::newRow("receipt, not marked yet") << "PENDENTE" << int(orderdocs::Kind::DeliveryReceipt)
                                                 << "Garantia até 14/06/2026 (serviços) e 13/08/2026 (peças)";
        QTest::newRow("quote") << "OC" << int(orderdocs::Kind::QuoteWithPrices) << "";
    }

    void documentsPrintTheWarranty()
    {
        QFETCH(QString, state);
        QFETCH(int, kind);
        QFETCH(QString, until);
        Shop shop;
        const QString terms = QStringLiteral("Não cobre quedas nem contato com líquidos.");
        QCOMPARE(warranty::save(shop.db(), { terms, 30, 90 }), QString());
        // The quote row is stored as OsOc 'OC' but FINALIZADO, so only its kind keeps the warranty
        // off.
        const bool quote = state == QLatin1String("OC");
        exec(shop.db(),
            QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Data, CodCliente, NomeCliente, "
                           "Desconto, VrTotal) VALUES (1, ?, ?, '2026-05-12', 3, 'ANA', 0, 250)"),
            { quote ? "OC" : "PV", quote ? "FINALIZADO" : state });
        const qint64 order = scalar(shop.db(), QStringLiteral("SELECT Chave FROM TOrdemServico")).toLongLong();
        exec(shop.db(),
            QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Descricao, Qtd, ValorUni, Monitorar) VALUES "
                           "(?, 10, 'TELA', 1, 200, 'S'), (?, 90, 'MAO DE OBRA', 1, 50, 'N')"),
            { order, order });
        // Stores a warranty only for the finished order; the open, pending and quote rows stay
        // without one.
        QVERIFY(warranty::follow(shop.db(), order, now.date()));
        // Printed three days later: a stored warranty keeps its days; one not stored starts then.
        shop.clock.clock().set(now.addDays(3));
        // The shop changes its terms afterwards: the order keeps those it was given.
        QCOMPARE(warranty::save(shop.db(), { QStringLiteral("OUTROS TERMOS"), 30, 90 }), QString());
        const printing::LayoutResult laid = printing::layoutReport(orderdocs::build(
            orderdocs::Kind(kind), orderdocs::gather(shop.db(), orderdocs::readOrder(shop.db(), order))));
        QVERIFY2(laid.ok(), qPrintable(laid.error));
        // The warranty shows on the last page; the page texts are joined with | to search them at
        // once.
        const QString text = laid.document.pages.last().textList().join(u'|');
        if (until.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("Garantia até")), qPrintable(text));
            return;
        }
        QVERIFY2(text.contains(until), qPrintable(text));
        // Only a stored warranty keeps the terms saved when it started; the pending receipt shows
        // the terms in force when it prints.
        const bool stored = state == QLatin1String("FINALIZADO");
        QVERIFY2(text.contains(stored ? terms : QStringLiteral("OUTROS TERMOS")), qPrintable(text));
    }

    // The earlier services (F7) and the order search say which orders are still guaranteed.
    void panelsShowTheWarranty()
    {
        Shop shop;
        exec(shop.db(),
            QStringLiteral("INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Data, CodCliente, NomeCliente, "
                           "Desconto, VrTotal) VALUES (1, 'PV', 'FINALIZADO', '2026-01-05', 3, 'ANA', 0, 10), "
                           "(2, 'PV', 'FINALIZADO', '2026-03-01', 3, 'ANA', 0, 20), "
                           "(3, 'PV', 'EM ABERTO', '2026-04-01', 3, 'ANA', 0, 30), "
                           "(4, 'PV', 'EM ABERTO', '2026-05-12', 3, 'ANA', 0, 0)"));
        auto chaveOf = [&](int codigo) {
            // Returned as QVariant so it goes straight into the binds list.
            return scalar(shop.db(), QStringLiteral("SELECT Chave FROM TOrdemServico WHERE Codigo = ?"), { codigo });
        };
        // The first ended yesterday; the second runs to today, its parts beyond its services.
        exec(shop.db(),
            QStringLiteral("INSERT INTO tbGarantiaOS (Ordem, Inicio, FimServico, FimProduto) VALUES "
                           "(?, '2026-02-10', '2026-05-11', NULL), (?, '2026-03-01', '2026-04-01', '2026-05-12')"),
            { chaveOf(1), chaveOf(2) });
        shop.open();
        shop.key(Qt::Key_F7);
        PreviousServicesPanel* panel = shop.screen->previousPanel();
        QVERIFY(panel->isVisible());
        // The warranty is the seventh column of the earlier services list.
        QCOMPARE(panel->orders->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Garantia"));
        QStringList shown;
        // Column 0 holds the entry date.
        for (int row = 0; row < panel->orderCount(); ++row)
            shown << panel->orders->model()->index(row, 0).data().toString() + QStringLiteral(": ")
                    + panel->orders->model()->index(row, 6).data().toString();
        // Newest first, without order 4, the one on screen. Order 2 shows the later of its two
        // ends, 12/05, which is today and so still running. Order 1 ended on 11/05, with no parts'
        // end, so it shows as expired.
        QCOMPARE(
            shown, (QStringList { "01/04/2026: ", "01/03/2026: até 12/05/2026", "05/01/2026: vencida em 11/05/2026" }));
        panel->close->click();

        // The search lists all four orders by their padded codes in column 1, and its Garantia
        // column is found by its header.
        shop.screen->localizar();
        SearchPanel* search = shop.screen->searchPanel();
        QVERIFY(search->isVisible());
        QAbstractItemModel* model = search->grid->model();
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Garantia"))
                column = c;
        QVERIFY(column >= 0);
        QStringList listed;
        for (int row = 0; row < model->rowCount(); ++row)
            listed << model->index(row, 1).data().toString() + QStringLiteral(": ")
                    + model->index(row, column).data().toString();
        // Order 2 shows the same "até 12/05/2026" as in the earlier services list, and the orders
        // without a stored warranty show nothing.
        QCOMPARE(listed, (QStringList { "000001: ", "000002: até 12/05/2026", "000003: ", "000004: " }));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_MAIN(TestOrderNotices)
#include "tst_ordernotices.moc"
