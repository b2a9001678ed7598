/*
 * Builds the printed documents of a service order (order, quote with and without prices, delivery
 * receipt) and checks them by their text, read back from exported PDFs, from laid-out pages or
 * from the preview the screen opens. The data always takes the path readOrder, then gather, then
 * build, then exportPdf or layoutReport. Before each test, init creates a fixed clock at
 * 12/05/2026 10:00 and a fresh TestDatabase holding the shop, client 7 and the two printed
 * messages; addOrder then inserts order 123. Screen tests answer every prompt through
 * ScriptedPrompt, and the external tools pdftotext, pdftoppm and zbarimg run through runTool.
 */
#include "../printing/PrintingTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "data/Query.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "printing/ReportPreview.h"
#include "registries/PixSettings.h"
#include "service_orders/OrderDocuments.h"
#include "service_orders/OrderPanels.h"
#include "service_orders/PdfExport.h"
#include "service_orders/ServiceOrderScreen.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using orderdocs::Kind;
using printing::test::runTool;

namespace {

void exec(Database& db, const QString& statement, const QVariantList& binds = {})
{
    // QVERIFY2 returns only from this helper, so a failed statement marks the test failed while
    // the caller goes on with its next step.
    const sql::Result r = sql::exec(db, statement, binds);
    QVERIFY2(r.ok(), qPrintable(r.error));
}

qint64 lastChave(Database& db)
{
    // The highest Chave is taken as the key of the row just inserted, so this holds only while new
    // orders get the highest key.
    return sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM TOrdemServico")).scalar().toLongLong();
}

} // namespace

// Each test slot gets its own clock and database from init, and cleanup drops both, so no slot
// sees another's orders.
class TestOrderDocuments : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedClock> m_clock;
    // Dropped in cleanup before the clock, the reverse of the order init creates them in.
    std::unique_ptr<TestDatabase> m_t;
    // Lives as long as the test object, so every slot writes into the same folder and doc.pdf is
    // overwritten on each pdfText call.
    QTemporaryDir m_dir;
    Database& db() { return m_t->db(); }

    // Order 123 of ANA LIMA with two items (2 × 10,00 and 1 × 5,50) and a discount of 3,00.
    qint64 addOrder(bool withItems)
    {
        // The dates are bound as parameters. VrTotal 22.5 is the items' 2 × 10,00 + 1 × 5,50 =
        // 25,50 less the discount of 3,00; Codigo 123 is printed as 000123.
        exec(db(),
            QStringLiteral(
                "INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Data, CodCliente, NomeCliente, Equopamento, "
                "NumSerie, DefeitoReclama, Obs, DataEntrega, HoraEntrega, Atendente, Tecnico, Desconto, VrTotal) "
                "VALUES (123, 'PV', 'EM ABERTO', ?, 7, 'ANA LIMA', 'NOTEBOOK X', 'SN-998', 'NAO LIGA', "
                "'SEM CARREGADOR', ?, ?, 'CARLA', 'PEDRO', 3, 22.5)"),
            { QDate(2026, 5, 12), QDate(2026, 5, 20), QTime(16, 30) });
        // The item rows below need the new order's key in CodVenda.
        const qint64 chave = lastChave(db());
        // The blank row an order without items keeps is never a line of the document.
        exec(db(), QStringLiteral("INSERT INTO tbitemsordem (CodVenda) VALUES (?)"), { chave });
        // Without items the order keeps only the blank row, which gather must drop, leaving no
        // items.
        if (withItems) {
            // The only row with a product code and Monitorar 'S': 2 × 10,00 gives the 20,00 line.
            // The next row has no code and adds 5,50.
            exec(db(),
                QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Descricao, Qtd, ValorUni, Monitorar) "
                               "VALUES (?, 10, 'CABO DE FORCA', 2, 10, 'S')"),
                { chave });
            exec(db(),
                QStringLiteral("INSERT INTO tbitemsordem (CodVenda, Descricao, Qtd, ValorUni) "
                               "VALUES (?, 'LIMPEZA INTERNA', 1, 5.5)"),
                { chave });
        }
        return chave;
    }

    // On a failed export it returns the error as text instead of failing, so the caller's contains
    // check fails and prints that error.
    QString pdfText(const printing::Report& report)
    {
        const QString pdf = m_dir.filePath(QStringLiteral("doc.pdf"));
        const QString error = printing::exportPdf(report, pdf);
        if (!error.isEmpty())
            return QStringLiteral("export failed: ") + error;
        // -layout keeps the columns on one line as on the page, and "-" sends the text to standard
        // output, which runTool returns.
        return QString::fromUtf8(
            runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    }

private Q_SLOTS:

    void init()
    {
        // The fixed date is the one the expected texts count from, such as the entry date
        // 12/05/2026 and the receipt's warranty date.
        m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
        m_t = std::make_unique<TestDatabase>();
        exec(db(),
            QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Endereco, CARRO, Cidade, UF, Fone, Celular, CIC, RG) "
                           "VALUES (7, 'ANA LIMA', 'RUA DAS FLORES 10', 'CENTRO', 'CAMPINAS', 'SP', '(19) 3333-4444', "
                           "'(19) 99999-0000', '123.456.789-09', '12.345.678-9')"));
        exec(db(),
            QStringLiteral("UPDATE empresa SET Empresa = 'ASSISTENCIA DO ZE', Cnpj = '12.345.678/0001-90', "
                           "IE = '244.555.666.777', \"end\" = 'AV BRASIL 500', Cep = '13000-000', Cidade = 'CAMPINAS', "
                           "Telefone = '3232-1000', Telefone2 = '3232-2000', Telefone3 = '99888-7777', "
                           "Site = 'www.zeassist.com.br', Email = 'ze@zeassist.com.br'"));
        // Mensagem1 carries a line break. The expected rows show it on the service order but not
        // on the receipt, while Mensagem2 shows only on the receipt.
        exec(db(), QStringLiteral("UPDATE tb_mensagems SET Mensagem1 = ?, Mensagem2 = ?"),
            { QStringLiteral(
                  "GARANTIA DE 90 DIAS NOS SERVIÇOS.\nAPARELHOS NÃO RETIRADOS EM 90 DIAS SERÃO DESCARTADOS."),
                QStringLiteral("RECEBI O APARELHO EM PERFEITO ESTADO.") });
    }

    void cleanup()
    {
        m_t.reset();
        m_clock.reset();
    }

    void documentTexts_data()
    {
        // Each row names strings the document must contain and strings it must not; both are
        // compared against text with its runs of blanks reduced to one.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // Printed on every kind. The client code 7 shows padded as 0007.
        const QStringList common = { "ASSISTENCIA DO ZE", "CNPJ: 12.345.678/0001-90", "Insc. Estadual: 244.555.666.777",
            "AV BRASIL 500", "Cep: 13000-000 CAMPINAS", "Fone(s): 3232-1000 / 3232-2000 / 99888-7777",
            "www.zeassist.com.br / ze@zeassist.com.br", "0007", "ANA LIMA", "12.345.678-9", "123.456.789-09",
            "RUA DAS FLORES 10", "CENTRO", "(19) 99999-0000", "(19) 3333-4444", "NAO LIGA", "SEM CARREGADOR",
            "NOTEBOOK X", "SN-998" };
        // Uses the captions set in documentTexts (DEFEITO:, ACESSÓRIOS: and the rest) in place of
        // the receipt's own "Problema reclamado:". It shows 25,50 as the subtotal, 3,00 as the
        // discount and 22,50 to pay.
        QTest::newRow("service order") << int(Kind::ServiceOrder)
                                       << common
                + QStringList { "ORDEM DE SERVIÇO Nº 000123", "Data Entrada: 12/05/2026", "Tecnico: PEDRO",
                      "DEFEITO:", "ACESSÓRIOS:", "APARELHO:", "SÉRIE:", "PEÇAS E SERVIÇOS", "Preço unitario",
                      "CABO DE FORCA", "10,00", "20,00", "LIMPEZA INTERNA", "5,50",
                      "Previsão de Entrega: 20/05/2026 às 16:30", "Atendente: CARLA", "25,50", "3,00",
                      "Valor à Pagar:", "22,50", "GARANTIA DE 90 DIAS NOS SERVIÇOS.", "SERÃO DESCARTADOS.",
                      "Recebemos: _______/_______/______", "Assinatura do Cliente" }
                                       << QStringList { "Problema reclamado:", "SERVIÇOS / PEÇAS",
                                              "RECEBI O APARELHO" };
        // The quote's validity date is the order's delivery date 20/05/2026. It shows neither the
        // warranty message nor a signature line.
        QTest::newRow("quote with prices")
            << int(Kind::QuoteWithPrices)
            << common
                + QStringList { "ORÇAMENTO Nº 000123", "Data Entrada: 12/05/2026", "DEFEITO:", "PEÇAS E SERVIÇOS",
                      "CABO DE FORCA", "Validade Desse Orçamento : 20/05/2026", "R$ 25,50", "R$ 3,00",
                      "Valor Total:", "22,50", "NÃO TEM VALOR FISCAL" }
            << QStringList { "Problema reclamado:", "GARANTIA", "Assinatura do Cliente" };
        // Lists quantities and descriptions only: no unit price, no subtotal and no total.
        QTest::newRow("quote without prices") << int(Kind::QuoteWithoutPrices)
                                              << common
                + QStringList { "ORÇAMENTO Nº 000123", "Quantidade", "CABO DE FORCA", "LIMPEZA INTERNA",
                      "Validade Desse Orçamento : 20/05/2026", "Atendente: CARLA", "NÃO TEM VALOR FISCAL" }
                                              << QStringList { "Preço unitario", "10,00", "25,50", "22,50" };
        // Keeps its own captions and prints no item lines, no entry date, no technician and no
        // total. "Garantia até 10/08/2026" is 90 days after the clock's 12/05/2026.
        QTest::newRow("delivery receipt")
            << int(Kind::DeliveryReceipt)
            << common
                + QStringList { "RECIBO DE ENTREGA O.S Nº 000123", "Atendente: CARLA",
                      "Problema reclamado:", "Observações:", "Equipamento: NOTEBOOK X", "Nº Serie: SN-998",
                      "Previsão de Entrega: 20/05/2026 às 16:30", "RECEBI O APARELHO EM PERFEITO ESTADO.",
                      "Garantia até 10/08/2026", "A garantia cobre os serviços executados" }
            << QStringList { "DEFEITO:", "CABO DE FORCA", "Tecnico:", "Data Entrada:", "GARANTIA", "22,50" };
    }

    // Each document read back from its PDF, with the shop's own captions on the order and quotes.
    void documentTexts()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        // The captions must be in place before gather reads them.
        exec(db(),
            QStringLiteral("UPDATE tbCamposRef SET DadosOS = 'DEFEITO:', Obs = 'ACESSÓRIOS:', Equipamento = "
                           "'APARELHO:', NSerie = 'SÉRIE:', Previsao = 'PEÇAS E SERVIÇOS'"));
        const qint64 chave = addOrder(true);
        const auto data = orderdocs::gather(db(), orderdocs::readOrder(db(), chave));
        const QString text = pdfText(orderdocs::build(Kind(kind), data));
        // pdftotext lays a line out with runs of blanks; one blank is enough to compare.
        QString simple = text;
        simple.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        for (const QString& e : expected)
            QVERIFY2(simple.contains(e), qPrintable(e + QStringLiteral("\n---\n") + text));
        for (const QString& a : absent)
            QVERIFY2(!simple.contains(a), qPrintable(a + QStringLiteral("\n---\n") + text));
    }

    // Without items the order prints no lines (not even the blank row kept for it) and 0,00.
    void orderWithoutItems()
    {
        const qint64 chave = addOrder(false);
        const auto data = orderdocs::gather(db(), orderdocs::readOrder(db(), chave));
        // The blank row is the only item row, and gather leaves it out.
        QCOMPARE(data.items.size(), 0);
        const printing::Report report = orderdocs::build(Kind::ServiceOrder, data);
        // No item rows means no table rows in the report either.
        QCOMPARE(report.rowCount(), 0);
        QString text = pdfText(report);
        text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        QVERIFY2(text.contains(QStringLiteral("SubTotal R$ 0,00")), qPrintable(text));
        // With no items the subtotal is 0,00, and taking the 3,00 discount off it leaves -3,00.
        QVERIFY2(text.contains(QStringLiteral("Valor à Pagar: R$ -3,00")), qPrintable(text));
    }

    // Paid by PIX: the order carries the code of its total, which a phone reads off the page; the
    // quotes and orders paid otherwise carry none.
    void paidByPix()
    {
        // An empty string back means the settings were saved.
        QCOMPARE(pixsettings::save(db(), { QStringLiteral("+55 19 99999-0000"), QStringLiteral("Assistência do Zé"),
                                             QStringLiteral("Campinas") }),
            QString());
        const qint64 chave = addOrder(true);
        auto data = orderdocs::gather(db(), orderdocs::readOrder(db(), chave));
        // With settings saved but no payment form recorded yet, no payload is made.
        QVERIFY(data.pixPayload.isEmpty());
        exec(db(), QStringLiteral("UPDATE TOrdemServico SET ForPagamento = 'PIX' WHERE Chave = ?"), { chave });
        data = orderdocs::gather(db(), orderdocs::readOrder(db(), chave));
        // The payload carries the total as 22.50, with a dot, and the order number as 000123, each
        // inside a longer run of characters.
        QVERIFY(data.pixPayload.contains(QStringLiteral("540522.50")));
        QVERIFY(data.pixPayload.contains(QStringLiteral("0506000123")));
        QVERIFY(pdfText(orderdocs::build(Kind::ServiceOrder, data)).contains(QStringLiteral("PAGAMENTO VIA PIX")));
        // The same data printed as a quote carries no PIX block.
        QVERIFY(!pdfText(orderdocs::build(Kind::QuoteWithPrices, data)).contains(QStringLiteral("PAGAMENTO VIA PIX")));
        QVERIFY(printing::exportPdf(orderdocs::build(Kind::ServiceOrder, data), m_dir.filePath(QStringLiteral("os.pdf"))).isEmpty());
        // Renders the page at 150 dpi to os.png. With -singlefile the file name gets no page
        // suffix.
        runTool(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                                QStringLiteral("-singlefile"), m_dir.filePath(QStringLiteral("os.pdf")),
                                                m_dir.filePath(QStringLiteral("os")) });
        const QByteArray decoded
            = runTool(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), m_dir.filePath(QStringLiteral("os.png")) });
        // The code read back from the image must equal the payload exactly, which proves the
        // printed symbol can be scanned.
        QCOMPARE(QString::fromUtf8(decoded).trimmed(), data.pixPayload);
    }

    // The logo: none when the path is empty, drawn when it reads, refused when it does not.
    void logo()
    {
        const qint64 chave = addOrder(true);
        auto data = orderdocs::gather(db(), orderdocs::readOrder(db(), chave));
        // The logo path starts empty in a fresh database.
        QVERIFY(data.logoFile.isEmpty());
        printing::LayoutResult laid = printing::layoutReport(orderdocs::build(Kind::ServiceOrder, data));
        QVERIFY(laid.ok());
        QCOMPARE(laid.document.pages.at(0).pictures.size(), 0);

        const QString file = m_dir.filePath(QStringLiteral("logo.png"));
        // Any picture that loads will do; 120 × 40 in a flat colour is enough.
        QImage picture(120, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(file));
        exec(db(), QStringLiteral("UPDATE logo SET LogoCaminho = ?"), { file });
        data = orderdocs::gather(db(), orderdocs::readOrder(db(), chave));
        QCOMPARE(data.logoFile, file);
        // The order and the receipt both draw the logo once on their first page.
        for (Kind kind : { Kind::ServiceOrder, Kind::DeliveryReceipt }) {
            laid = printing::layoutReport(orderdocs::build(kind, data));
            QVERIFY(laid.ok());
            QCOMPARE(laid.document.pages.at(0).pictures.size(), 1);
        }

        QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        // Set straight on the gathered data, without the database, so only build and layout see
        // the file.
        data.logoFile = broken.fileName();
        laid = printing::layoutReport(orderdocs::build(Kind::QuoteWithPrices, data));
        QVERIFY(!laid.ok());
        // The layout fails, and its error names the file that could not be read.
        QVERIFY(laid.error.contains(QStringLiteral("broken.png")));
    }

    // Many items run over to a second page, whose table starts with its column heads again.
    void longOrderContinuesOnANewPage()
    {
        const qint64 chave = addOrder(false);
        // Sixty items at 1 × 1,00 each, enough to overflow one page; the last shows as PECA 60,
        // and the subtotal is 60,00.
        for (int i = 0; i < 60; ++i)
            exec(db(),
                QStringLiteral("INSERT INTO tbitemsordem (CodVenda, Descricao, Qtd, ValorUni) VALUES (?, ?, 1, 1)"),
                { chave, QStringLiteral("PECA %1").arg(i + 1) });
        const auto data = orderdocs::gather(db(), orderdocs::readOrder(db(), chave));
        const printing::LayoutResult laid = printing::layoutReport(orderdocs::build(Kind::ServiceOrder, data));
        QVERIFY(laid.ok());
        QCOMPARE(laid.document.pages.size(), 2);
        // The column heads repeat at the top of the second page.
        QVERIFY(laid.document.pages[1].findText(QStringLiteral("Preço unitario")));
        QVERIFY(laid.document.pages[1].findText(QStringLiteral("PECA 60")));
        QVERIFY(laid.document.pages[1].findText(QStringLiteral("60,00")));
    }

    // Printing and saving need the client: without it neither previews nor asks where to save.
    void nothingToPrintWithoutAClient()
    {
        ScriptedPrompt prompt;
        addOrder(true);
        // Clears the client of every order, including the one the screen opens at.
        exec(db(), QStringLiteral("UPDATE TOrdemServico SET CodCliente = NULL"));
        TFormOrdem screen(db());
        screen.show();
        // The text is compared as it stands, trailing blank included.
        const QString nothing = QStringLiteral("Nenhum dado para impresão! ");
        screen.imprimirOrdem();
        screen.imprimirComValores();
        screen.imprimirSemValores();
        screen.imprimirReciboA4();
        screen.salvarOsPdf();
        screen.salvarOrcamentoPdf();
        // Six commands give six identical messages, one each; the two save commands add nothing
        // else.
        QCOMPARE(prompt.messages(), QStringList(6, nothing));
    }

    // The popup saves the order and the quote under their own names, with this order's data.
    void savingAsPdf()
    {
        ScriptedPrompt prompt;
        const qint64 chave = addOrder(true);
        // Another order after it: the screen opens at the last one and is moved back.
        exec(db(),
            QStringLiteral(
                "INSERT INTO TOrdemServico (Codigo, OsOc, CodCliente, NomeCliente) VALUES (124, 'PV', 7, 'OUTRO')"));
        TFormOrdem screen(db());
        screen.show();
        QVERIFY(screen.goToOrder(chave));
        const QString orderFile = m_dir.filePath(QStringLiteral("ordem.pdf"));
        // Queues the answer to the save dialog that comes next.
        prompt.file(orderFile);
        screen.salvarOsPdf();
        QCOMPARE(prompt.shown.at(0).kind, ScriptedPrompt::Shown::SaveFile);
        // The name offered in the dialog ends with the order number.
        QVERIFY2(
            prompt.shown.at(0).text.endsWith(QStringLiteral("/O.S 000123.pdf")), qPrintable(prompt.shown.at(0).text));
        QCOMPARE(prompt.messages(), QStringList { QStringLiteral("PDF Gerado com Sucesso!") });
        QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), { orderFile, QStringLiteral("-") }));
        QVERIFY(text.contains(QStringLiteral("ORDEM DE SERVIÇO Nº 000123")));
        QVERIFY(text.contains(QStringLiteral("RUA DAS FLORES 10")));
        // OUTRO is only on order 124, so its absence shows the PDF holds the order moved to.
        QVERIFY(!text.contains(QStringLiteral("OUTRO")));

        prompt.clear();
        // Given without an extension, so the file is found on disk with .pdf added.
        const QString quoteFile = m_dir.filePath(QStringLiteral("orcamento"));
        prompt.file(quoteFile);
        screen.salvarOrcamentoPdf();
        QVERIFY(prompt.shown.at(0).text.endsWith(QStringLiteral("/Orçamento 000123.pdf")));
        text = QString::fromUtf8(
            runTool(QStringLiteral("pdftotext"), { quoteFile + QStringLiteral(".pdf"), QStringLiteral("-") }));
        QVERIFY(text.contains(QStringLiteral("ORÇAMENTO Nº 000123")));
        QVERIFY(text.contains(QStringLiteral("NÃO TEM VALOR FISCAL")));

        // Cancelled: nothing written, nothing said.
        prompt.clear();
        // An empty file name answers the dialog as cancelled.
        prompt.file(QString());
        screen.salvarOsPdf();
        QCOMPARE(prompt.messages(), QStringList());

        // A logo that cannot be read is reported before anyone is asked where to save.
        exec(db(), QStringLiteral("UPDATE logo SET LogoCaminho = ?"), { m_dir.filePath(QStringLiteral("sumiu.png")) });
        prompt.clear();
        screen.salvarOsPdf();
        // Only the error is shown; the save dialog never opens.
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown.at(0).icon, PromptIcon::Error);
        QVERIFY(prompt.shown.at(0).text.contains(QStringLiteral("sumiu.png")));
    }

    // The quote panel: one option at a time, with its own print button; asked again, it says so.
    void quotePanel()
    {
        ScriptedPrompt prompt;
        addOrder(true);
        TFormOrdem screen(db());
        screen.show();
        QuotePanel* panel = screen.quotePanel();
        // Opens the panel with "with prices" chosen and only its print button shown.
        screen.imprimirOrcamento();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->withPrices->isChecked());
        QVERIFY(panel->printWith->isVisible());
        QVERIFY(!panel->printWithout->isVisible());
        // Choosing the other option swaps which print button is visible.
        panel->withoutPrices->click();
        QVERIFY(!panel->withPrices->isChecked());
        QVERIFY(!panel->printWith->isVisible());
        QVERIFY(panel->printWithout->isVisible());
        // Asked again while the panel is open, it shows the message and goes back to "with
        // prices".
        screen.imprimirOrcamento();
        QCOMPARE(prompt.messages(),
            QStringList { QStringLiteral("Já esta aberta! Selecione a opção desejada e clique no botão imprimir!") });
        QVERIFY(panel->withPrices->isChecked());
        QVERIFY(panel->printWith->isVisible());

        // Its print button previews the quote and puts the panel away.
        QString previewed;
        // The preview opens during the click, so the timer is armed first; it closes the preview
        // after recording its title, and the click then returns.
        QTimer::singleShot(100, [&previewed] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                    previewed = preview->windowTitle();
                    preview->close();
                }
        });
        panel->printWith->click();
        QVERIFY2(previewed.contains(QStringLiteral("Orçamento 000123")), qPrintable(previewed));
        // Printing from the panel also hides the panel.
        QVERIFY(!panel->isVisible());
    }

    void previews_data()
    {
        // command is either the text of a button on the screen or a key chord sent to the code
        // box.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("order") << "Ordem de serviço"
                               << "O.S 000123";
        QTest::newRow("delivery receipt") << "Recibo de Entrega"
                                          << "Recibo de Entrega 000123";
        QTest::newRow("Ctrl+A") << "Ctrl+A"
                                << "Orçamento 000123";
        QTest::newRow("Ctrl+B") << "Ctrl+B"
                                << "Orçamento Sem Valores 000123";
    }

    // Each command opens its own document in the preview.
    void previews()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        ScriptedPrompt prompt;
        addOrder(true);
        TFormOrdem screen(db());
        screen.show();
        screen.activateWindow();
        // The window must be active before keys can reach the code box.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QString previewed;
        QTimer::singleShot(100, [&previewed] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<printing::ReportPreview*>(w)) {
                    previewed = preview->windowTitle();
                    preview->close();
                }
        });
        if (command.startsWith(QLatin1String("Ctrl+"))) {
            // Ctrl+A opens the quote with prices and Ctrl+B the one without, as the titles in
            // previews_data show.
            QTest::keyClick(screen.codeBox(), command.endsWith(u'A') ? Qt::Key_A : Qt::Key_B, Qt::ControlModifier);
        } else {
            QPushButton* button = nullptr;
            // When several buttons share the text, the last one found is clicked.
            for (QPushButton* b : screen.findChildren<QPushButton*>())
                if (b->text() == command)
                    button = b;
            QVERIFY(button);
            button->click();
        }
        // Every preview title has the same prefix followed by the document's name.
        QCOMPARE(previewed, QStringLiteral("Visualização de Impressão - ") + title);
        // A preview that opens raises no message.
        QCOMPARE(prompt.messages(), QStringList());
    }

    void proposedNames()
    {
        // The name needs only the order row, not its items; the Codigo is padded to six digits.
        const qint64 chave = addOrder(false);
        const QVariantMap order = orderdocs::readOrder(db(), chave);
        QCOMPARE(orderdocs::proposedName(Kind::ServiceOrder, order), QStringLiteral("O.S 000123"));
        QCOMPARE(orderdocs::proposedName(Kind::QuoteWithPrices, order), QStringLiteral("Orçamento 000123"));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestOrderDocuments)
#include "tst_orderdocuments.moc"
