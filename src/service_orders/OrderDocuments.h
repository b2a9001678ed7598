#pragma once

#include "printing/Report.h"
#include "registries/Company.h"
#include "service_orders/Warranty.h"

#include <QString>
#include <QVariantMap>
#include <optional>

class Database;

// The four A4 documents of a service order, built without a window so that the screen, its PDF
// export and the tests share one layout.
namespace orderdocs {

enum class Kind {
    ServiceOrder, // the work order the client signs
    QuoteWithPrices,
    QuoteWithoutPrices,
    DeliveryReceipt,
};

// The shop's own captions of the order's boxes (tbCamposRef), printed on the order and the quotes.
struct Captions {
    QString defect; // DadosOS
    QString remarks; // Obs
    QString equipment; // Equipamento
    QString serial; // NSerie
    QString services; // Previsao
};

// Everything a document prints, gathered at print time.
struct OrderDocumentData {
    QVariantMap order; // the TOrdemServico record, by field name
    QVariantMap client; // Endereco, CARRO, Cidade, UF, FONE, Celular, Cic, Rg; empty when not found
    QList<QVariantMap> items; // Descricao, Qtd, ValorUni; blank rows left out
    company::Company company;
    std::optional<Captions> captions; // nullopt: the shop has none, the documents keep their own
    QString orderMessage; // Mensagem1, under the service order
    QString deliveryMessage; // Mensagem2, under the delivery receipt
    QString logoFile; // empty: no logo
    QString pixPayload; // paid by PIX: the code printed on the service order
    // The order's warranty as stored when it was delivered or finished; for an order not yet
    // delivered, what it would be if delivered today (warrantyProposed), which only the delivery
    // receipt prints. Quotes have none.
    warranty::OrderWarranty warranty;
    bool warrantyProposed = false;
};

// The order number as the screen shows it: six digits.
QString numberText(const QVariantMap& order);

// The order's item lines. The blank row kept on an order without items is not a line.
QList<QVariantMap> itemLines(Database& db, qint64 orderKey);

// The client's record for the documents, looked up by code; empty when there is none.
QVariantMap client(Database& db, const QVariant& code);

// Reads the client, items, company, captions, footer messages and logo path for an order record.
OrderDocumentData gather(Database& db, const QVariantMap& order);

// The order record with this Chave, by field name; empty when there is none.
QVariantMap readOrder(Database& db, qint64 chave);

// The document, laid out on A4 and ready for the preview or the PDF export.
printing::Report build(Kind kind, const OrderDocumentData& data);

// "Relatório de Serviços" of the state window: one line per order (Data, Codigo, NomeCliente,
// Andamento, VrTotal, Equopamento, DataEntrega, Tecnico), with the dates typed in its period boxes.
printing::Report stateReport(printing::RowsDataSource rows, const QString& from, const QString& to);

// The file name proposed when saving a document as PDF: "O.S 000123", "Orçamento 000123".
QString proposedName(Kind kind, const QVariantMap& order);

// The sum of Qtd × ValorUni over the lines, unrounded.
double itemSum(const QList<QVariantMap>& items);

} // namespace orderdocs
