/*
 * Reads a stored sale and its items into a coupon::Sale for printing, and picks which finalized
 * sale a reprint should use. saleCoupon runs two queries by Chave: the head row from tbVendas and
 * the item rows from tbItems. It then asks pixsettings for the printed PIX code, passing the
 * payment, the total and the formatted number.
 */
#include "counter/SaleCoupon.h"

#include "data/Query.h"
#include "platform/Formats.h"
#include "registries/PixSettings.h"

namespace counter {

coupon::Sale saleCoupon(Database& db, qint64 saleKey, const QString& operatorName)
{
    coupon::Sale sale;
    const sql::Result head = sql::select(db,
        QStringLiteral("SELECT CodVenda, NomeCliente, VLDesconto, VrVenda, ForPagamento, CodVendedor FROM tbVendas "
                       "WHERE Chave = ?"),
        { saleKey });
    // An unknown key gives an empty, default coupon.
    if (head.rows.isEmpty())
        return sale;
    const QVariantList& r = head.rows.first();
    // The number is masked with four zeros, so 42 becomes 0042.
    sale.codVenda = fmt::formatFloat(QStringLiteral("0000"), r.value(0).toDouble());
    sale.nomeCliente = r.value(1).toString();
    // An empty discount is printed as 0,00 rather than dropping the whole coupon.
    sale.desconto = r.value(2).toDouble();
    sale.vrVenda = r.value(3).toDouble();
    sale.forPagamento = r.value(4).toString();
    // A null seller stays empty instead of printing as 0.
    sale.codVendedor = r.value(5).isNull() ? QString() : QString::number(r.value(5).toLongLong());
    sale.operador = operatorName;
    const sql::Result rows = sql::select(
        db, QStringLiteral("SELECT Qtd, Descricao, ValorUni FROM tbItems WHERE Link = ? ORDER BY Chave"), { saleKey });
    for (const QVariantList& row : rows.rows)
        sale.items.append({ row.value(0).toDouble(), row.value(1).toString(), row.value(2).toDouble() });
    sale.pixPayload = pixsettings::printedCode(db, sale.forPagamento, sale.vrVenda, sale.codVenda);
    return sale;
}

qint64 lastFinalizedSale(Database& db, qint64 finalizedHere)
{
    if (finalizedHere > 0
        && sql::select(db, QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?"), { finalizedHere })
                .scalar()
                .toString()
            == QLatin1String("S"))
        return finalizedHere;
    // When no sale is finalized the scalar is null, which converts to 0.
    return sql::select(db,
        QStringLiteral("SELECT Chave FROM tbVendas WHERE Finalizada = 'S' ORDER BY CodVenda DESC, Chave DESC LIMIT 1"))
        .scalar()
        .toLongLong();
}

} // namespace counter
