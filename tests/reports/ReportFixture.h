/*
 * Each helper inserts one row through sql::exec with positional parameters, passing dates through
 * sql::date. sale and order hand back the newest Chave from lastKey, which callers pass to
 * saleItem or orderItem to attach item rows. sale and order report a failed insert with
 * QTest::qFail and still return a key. The void helpers use QVERIFY, which returns from the helper
 * only, so the calling test keeps running with the failure recorded.
 */
#pragma once

// Rows for the report tests: sales, service orders, bills, products and employees, inserted as
// the screens that own them would leave them.
#include "TestDatabase.h"
#include "data/Query.h"

#include <QDate>
#include <QTest>

namespace reportfixture {

// Takes MAX(Chave) rather than a last-insert id, so it is the row just inserted only while keys
// grow with each insert. The table name is spliced into the SQL text, so only literal table names
// belong here.
inline QVariant lastKey(Database& db, const char* table)
{
    return sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM %1").arg(QLatin1String(table))).scalar();
}

// A counter sale; returns its Chave.
inline QVariant sale(Database& db, const QDate& day, double value, const QString& finalized = QStringLiteral("S"),
    const QString& kind = QStringLiteral("PV"), int seller = 1, int number = 1)
{
    // Seller and number default to 1, so several default sales share CodVenda 1. HrVenda, customer
    // and payment are fixed literals.
    const bool ok = sql::exec(db,
        QStringLiteral("INSERT INTO tbVendas (DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, "
                       "VrVenda, VLDesconto, Finalizada, VenOs) VALUES (?, '10:00:00', ?, ?, 'CONSUMIDOR', "
                       "'DINHEIRO', ?, 0, ?, ?)"),
        { sql::date(day), number, seller, value, finalized, kind })
                        .ok();
    // qFail marks the test failed without leaving this function, so the MAX(Chave) below is read
    // even when nothing was inserted.
    if (!ok)
        QTest::qFail("sale not inserted", __FILE__, __LINE__);
    return lastKey(db, "tbVendas");
}

// A service order opened on `opened`, received on `received` (null: not received); returns its Chave.
inline QVariant order(Database& db, const QDate& opened, const QDate& received, double total,
    const QString& state = QStringLiteral("FINALIZADO"), const QString& kind = QStringLiteral("PV"), int seller = 1,
    const QString& technician = {}, int number = 1)
{
    // A null `received` goes to DtOs through sql::date. `kind` fills OsOc and `state` fills
    // Andamento.
    const bool ok = sql::exec(db,
        QStringLiteral("INSERT INTO TOrdemServico (Data, DtOs, HrOs, Codigo, OsOc, Andamento, NomeCliente, "
                       "ForPagamento, VrTotal, Desconto, CodVendedor, Tecnico) "
                       "VALUES (?, ?, '11:00:00', ?, ?, ?, 'CLIENTE', 'DINHEIRO', ?, 0, ?, ?)"),
        { sql::date(opened), sql::date(received), number, kind, state, total, seller, technician })
                        .ok();
    if (!ok)
        QTest::qFail("order not inserted", __FILE__, __LINE__);
    return lastKey(db, "TOrdemServico");
}

// orderKey is the Chave returned by order and is stored in CodVenda. code is the barcode, passed
// as a double.
inline void orderItem(Database& db, const QVariant& orderKey, double code, const QString& description, double qty,
    double unit, const QString& monitored = QStringLiteral("S"))
{
    // On failure QVERIFY returns from this void helper, not from the test that called it.
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbitemsordem (CodVenda, CodBarra, Descricao, Qtd, ValorUni, Monitorar) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        { orderKey, code, description, qty, unit, monitored })
                .ok());
}

// saleKey is the Chave returned by sale and is stored in Link.
inline void saleItem(Database& db, const QVariant& saleKey, double code, const QString& description, double qty,
    double unit, const QString& monitored = QStringLiteral("S"))
{
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO tbItems (Link, CodBarra, Descricao, Qtd, ValorUni, Monitorar) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        { saleKey, code, description, qty, unit, monitored })
                .ok());
}

// A receivable or payable due on `due`, paid on `paid` (null: open).
inline void bill(
    Database& db, const char* table, const QString& name, const QDate& due, const QDate& paid, double value)
{
    // `table` is spliced into the SQL text, so it must name a table with these four columns, as
    // tbreceber and tbpagar do in the demo.
    QVERIFY(sql::exec(db,
        QStringLiteral("INSERT INTO %1 (Fantasia, DataVencimento, DataPagamento, Valordocumento) VALUES (?, ?, ?, ?)")
            .arg(QLatin1String(table)),
        { name, sql::date(due), sql::date(paid), value })
                .ok());
}

// `price` fills Valor and `cost` fills PrecoCusto. `monitored` is the S/N flag in MonitorarEstq,
// and Unidade is always 'UN'.
inline void product(Database& db, double code, const QString& description, double price, double cost,
    const QString& monitored = QStringLiteral("S"), const QString& category = {})
{
    QVERIFY(sql::exec(db,
        QStringLiteral(
            "INSERT INTO tbProdutos (Codigo, Descricao, Unidade, Valor, PrecoCusto, MonitorarEstq, Categoria) "
            "VALUES (?, ?, 'UN', ?, ?, ?, ?)"),
        { code, description, price, cost, monitored, category })
                .ok());
}

// commission is a QVariant, so a caller can store a null Comissao. earnsOnSales fills
// Comissionario.
inline void employee(Database& db, int code, const QString& name, const QVariant& commission,
    const QString& earnsOnSales = QStringLiteral("S"), const QString& role = QStringLiteral("TÉCNICO"))
{
    QVERIFY(sql::exec(db,
        QStringLiteral(
            "INSERT INTO tbFunciocario (Codigo, Nome, Comissao, Comissionario, Funcao) VALUES (?, ?, ?, ?, ?)"),
        { code, name, commission, earnsOnSales, role })
                .ok());
}

} // namespace reportfixture
