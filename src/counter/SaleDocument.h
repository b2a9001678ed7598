#pragma once

#include "printing/Report.h"
#include "registries/Company.h"

#include <QDateTime>
#include <QVariantMap>

class Database;

namespace counter {

// What the A4 order document of a sale shows, gathered by the counter at print time.
struct SaleDocumentData {
    QVariantMap sale; // the tbVendas record, by field name
    QVariantMap client; // Codigo, Nome, CIC, Endereco, CARRO, CEP, Cidade, UF, Fone, RG; empty when unknown
    QList<QVariantMap> items; // CodBarra, Descricao, Qtd, ValorUni
    company::Company company;
    QString operatorName;
    QString discountText; // as the discount box shows it
    QString totalText; // as the total display shows it
    QString logoFile; // empty: no logo
    QDateTime printedAt;
    QString pixPayload; // paid by PIX: the code printed under the totals
};

// The sale as an order document on A4 ("Impressão c\ Logo"): header with the shop, the sale's
// number and dates, the client, the items in a ruled frame, the totals, the notes and a receipt
// slip to be signed.
printing::Report saleDocument(const SaleDocumentData& data);

// The sale on a 77,5 × 118,8 mm roll page for the system printer ("Impressão para Impressoras Não
// Fiscal!"): the shop, the sale, one line per item and the totals.
printing::Report smallPaperCoupon(const SaleDocumentData& data);

// The items of a sale for the document, in the order they were rung up.
QList<QVariantMap> saleItems(Database& db, qint64 saleKey);

} // namespace counter
