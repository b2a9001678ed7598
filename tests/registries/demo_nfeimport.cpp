// Runs "Entrada de Estoque" by hand on a throw-away shop with a supplier's NF-e file written beside
// it (its path is printed): one item known by its barcode, one by the supplier's code remembered
// from an earlier invoice, one box of twelve without a barcode and one new product. Not a test;
// built on request (target demo_nfeimport) to try the import under a real display.
#include "TestDatabase.h"
#include "data/Query.h"
#include "registries/StockEntryScreen.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    theme::apply();
    translations::install();
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);
    // db is a reference into tdb, so it stays valid as long as tdb does, which is the whole of
    // main.
    TestDatabase tdb;
    Database& db = tdb.db();
    // Three known products, one for each way an invoice item is matched. The invoice's fourth item
    // has no product here.
    const struct {
        double code;
        const char* description;
        double price;
    } products[] = {
        { 7891234567895, "CABO USB TIPO C 1 METRO", 12.5 },
        { 7896543210982, "BATERIA 9V ALCALINA", 14.0 },
        { 7893333333333, "PILHA AA PALITO", 2.5 },
    };
    // Every product is inserted with stock monitoring and sale allowed set to 'S'.
    for (const auto& p : products)
        sql::exec(db,
            QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, Marca, MonitorarEstq, PermiteVenda) "
                           "VALUES (?, ?, ?, 'GENÉRICA', 'S', 'S')"),
            { p.code, QString::fromUtf8(p.description), p.price });
    // Both units used by the invoice, UN and CX, are registered beforehand.
    sql::exec(db, QStringLiteral("INSERT INTO tbMedidas (UnMedida) VALUES ('UN'), ('CX')"));
    // This links the supplier's code BAT-9V to the battery. That link is the only way invoice item
    // 2 is recognised, since its cEAN reads SEM GTIN.
    sql::exec(db,
        QStringLiteral("INSERT INTO tbFornecedorProduto (CNPJ, CodFornecedor, Codigo, Fator) VALUES "
                       "('11222333000181', 'BAT-9V', 7896543210982, 1)"));

    // The file name's digits repeat the Id of infNFe after "NFe", and they contain the emitter's
    // CNPJ 11222333000181.
    const QString path = tdb.work().file(QStringLiteral("35261211222333000181550010000045211123456786-procNFe.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Each vProd equals qCom times vUnCom: 10 × 6.90 = 69.00, 6 × 7.50 = 45.00, 3 × 14.40 = 43.20
    // and 2 × 45.00 = 90.00. Item 3 is three boxes in CX. The text is written as UTF-8 to match
    // its declaration.
    f.write(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe>"
        "<infNFe versao=\"4.00\" Id=\"NFe35261211222333000181550010000045211123456786\">"
        "<ide><cUF>35</cUF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie><nNF>4521</nNF>"
        "<dhEmi>2026-12-10T14:32:00-03:00</dhEmi></ide>"
        "<emit><CNPJ>11222333000181</CNPJ><xNome>Distribuidora Sul de Eletrônicos Ltda</xNome></emit>"
        "<det nItem=\"1\"><prod><cProd>CB-USBC-1M</cProd><cEAN>7891234567895</cEAN><xProd>Cabo USB-C 1m</xProd>"
        "<NCM>85444200</NCM><uCom>UN</uCom><qCom>10.0000</qCom><vUnCom>6.9000000000</vUnCom><vProd>69.00</vProd>"
        "</prod></det>"
        "<det nItem=\"2\"><prod><cProd>BAT-9V</cProd><cEAN>SEM GTIN</cEAN><xProd>Bateria 9V alcalina</xProd>"
        "<NCM>85061019</NCM><uCom>UN</uCom><qCom>6.0000</qCom><vUnCom>7.5000000000</vUnCom><vProd>45.00</vProd>"
        "</prod></det>"
        "<det nItem=\"3\"><prod><cProd>PL-AA-12</cProd><cEAN>SEM GTIN</cEAN><xProd>Pilha AA palito cx c/12</xProd>"
        "<NCM>85061019</NCM><uCom>CX</uCom><qCom>3.0000</qCom><vUnCom>14.4000000000</vUnCom><vProd>43.20</vProd>"
        "</prod></det>"
        "<det nItem=\"4\"><prod><cProd>FN-BT-X</cProd><cEAN>SEM GTIN</cEAN><xProd>Fone bluetooth X-200</xProd>"
        "<NCM>85183000</NCM><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>45.0000000000</vUnCom><vProd>90.00</vProd>"
        "</prod></det>"
        "</infNFe></NFe><protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt></protNFe></nfeProc>\n")
                .toUtf8());
    f.close();
    // The path is flushed before the event loop starts, so it can be seen and picked in the
    // screen's file dialog at once.
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);

    // The screen is shown without a modal loop; app.exec keeps it running until it is closed.
    TFormReposicao screen(db);
    screen.show();
    return app.exec();
}
