/*
 * Builds the data behind each printed report and cash-flow coupon from the shop's sales,
 * service-order, receivable, payable, product and employee tables. Most functions run one
 * parameterized select through run(), which renames the columns to the names the layouts expect
 * and turns the listed date columns into QDate values. A period that is not valid yields
 * nothing(): the right columns with no rows, so a layout can still print. Totals come from
 * sumOf(), where only the first error is kept and a failed sum counts as 0. recomputeStock is the
 * one writer: it rebuilds and stores every product's stock inside a single transaction.
 */
#include "reports/ReportQueries.h"

#include "data/Database.h"
#include "platform/Formats.h"
#include "printing/Coupons.h"
#include "printing/Report.h"
#include "registries/ProductStock.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

namespace reports {

namespace {

    // The literal codes the tables store: the PV kind for sales and orders, the S/N flags, and the
    // finished state of an order. Every query binds them as values rather than writing them into
    // the SQL text.
    const QString kindPV = QStringLiteral("PV");
    const QString yes = QStringLiteral("S");
    const QString no = QStringLiteral("N");
    const QString finished = QStringLiteral("FINALIZADO");

    // Runs a constant statement with bound values and names its columns as the callers know them
    // (PostgreSQL would hand them back in lower case); the named date columns become QDate values.
    sql::Result run(Database& db, const QString& statement, const QVariantList& binds, const QStringList& names,
        const QStringList& dates = {})
    {
        // A failed select goes back to the caller as it is, with its error and the driver's column
        // names.
        sql::Result r = sql::select(db, statement, binds);
        if (!r.ok())
            return r;
        // The names replace the driver's column names by position, so names must list exactly the
        // selected columns, in select order.
        r.columns = names;
        for (const QString& d : dates) {
            // Each name in dates must be one of names; the conversion reads the stored text as an
            // ISO date, and a null cell stays null.
            const int c = int(names.indexOf(d));
            for (QVariantList& row : r.rows)
                row[c] = row[c].isNull() ? QVariant() : QVariant(QDate::fromString(row[c].toString(), Qt::ISODate));
        }
        return r;
    }

    // What a function gives for a period with an empty date: its columns and no rows.
    sql::Result nothing(const QStringList& names)
    {
        // An empty result that still has its columns, so a layout can print its headings for an
        // invalid period.
        sql::Result r;
        r.columns = names;
        return r;
    }

    // The two bound values for a BETWEEN ? AND ? filter, in from-to order.
    QVariantList bounds(const Period& p) { return { sql::date(p.from), sql::date(p.to) }; }

    // Returns the single summed value of the statement. On failure it writes the error only when
    // *error is still empty, so a caller that chains several sums into one error field reports the
    // first failure, and the failed sum counts as 0.
    double sumOf(Database& db, const QString& statement, const QVariantList& binds, QString* error)
    {
        const sql::Result r = sql::select(db, statement, binds);
        if (!r.ok()) {
            if (error && error->isEmpty())
                *error = r.error;
            return 0;
        }
        return r.scalar().toDouble(); // a sum over no rows is 0
    }

} // namespace

Period monthOf(const QDate& day)
{
    // The last day is first + daysInMonth − 1. In a 30-day month that is first + 29, the 30th.
    const QDate first(day.year(), day.month(), 1);
    return { first, first.addDays(first.daysInMonth() - 1) };
}

// --- Cash flow ---------------------------------------------------------------------------------

CashFlow cashFlow(Database& db, const Period& period)
{
    // Entries come from settled receivables and exits from settled payables, both filtered by
    // payment date; finished PV orders and finished PV sales add to the money in.
    CashFlow f;
    const QStringList entryNames { QStringLiteral("Cliente"), QStringLiteral("Entrada"), QStringLiteral("Valor") };
    const QStringList exitNames { QStringLiteral("Cliente"), QStringLiteral("saida"), QStringLiteral("Valor") };
    // With no valid period, both lists are empty but keep their columns. The totals stay at their
    // defaults and no day is listed.
    if (!period.isValid()) {
        f.entries = nothing(entryNames);
        f.exits = nothing(exitNames);
        return f;
    }
    const QVariantList b = bounds(period);
    f.entries = run(db,
        QStringLiteral("SELECT Fantasia, DataPagamento, Valordocumento FROM tbreceber "
                       "WHERE DataPagamento BETWEEN ? AND ? ORDER BY DataPagamento, Chave"),
        b, entryNames, { QStringLiteral("Entrada") });
    f.exits = run(db,
        QStringLiteral("SELECT Fantasia, DataPagamento, Valordocumento FROM tbpagar "
                       "WHERE DataPagamento BETWEEN ? AND ? ORDER BY DataPagamento, Chave"),
        b, exitNames, { QStringLiteral("saida") });
    // Orders and sales are already summed per day in SQL, so each of their rows is one date and
    // one total.
    const sql::Result orders = run(db,
        QStringLiteral("SELECT DtOs, SUM(VrTotal) FROM TOrdemServico "
                       "WHERE DtOs BETWEEN ? AND ? AND OsOc = ? AND Andamento = ? GROUP BY DtOs"),
        b + QVariantList { kindPV, finished }, { QStringLiteral("Dia"), QStringLiteral("Total") },
        { QStringLiteral("Dia") });
    const sql::Result sales = run(db,
        QStringLiteral("SELECT DtVenda, SUM(VrVenda) FROM tbVendas "
                       "WHERE DtVenda BETWEEN ? AND ? AND VenOs = ? AND Finalizada = ? GROUP BY DtVenda"),
        b + QVariantList { kindPV, yes }, { QStringLiteral("Dia"), QStringLiteral("Total") },
        { QStringLiteral("Dia") });
    // Reads all four results and keeps the first error. If any query failed, nothing is totalled
    // and the caller sees f.error.
    for (const sql::Result* r : std::initializer_list<const sql::Result*> { &f.entries, &f.exits, &orders, &sales })
        if (!r->ok() && f.error.isEmpty())
            f.error = r->error;
    if (!f.ok())
        return f;

    // QMap keeps the days in ascending date order, which the running balance below depends on.
    QMap<QDate, DayFlow> days;
    // Indexing the map creates a zeroed DayFlow on a date's first use, and its day field is set so
    // the listed entry carries its date.
    auto day = [&](const QVariant& d) -> DayFlow& {
        DayFlow& x = days[d.toDate()];
        x.day = d.toDate();
        return x;
    };
    // Entries and exits give their date in column 1 and value in column 2; the grouped orders and
    // sales give date in 0 and total in 1.
    for (const QVariantList& r : f.entries.rows) {
        f.receivables += r[2].toDouble();
        day(r[1]).in += r[2].toDouble();
    }
    for (const QVariantList& r : f.exits.rows) {
        f.payables += r[2].toDouble();
        day(r[1]).out += r[2].toDouble();
    }
    for (const QVariantList& r : orders.rows) {
        f.orders += r[1].toDouble();
        day(r[0]).in += r[1].toDouble();
    }
    for (const QVariantList& r : sales.rows) {
        f.sales += r[1].toDouble();
        day(r[0]).in += r[1].toDouble();
    }
    // The balance carries from one day to the next. For example, in 100 and out 30 on the first
    // day gives 70; out 50 on the next gives 20.
    double running = 0;
    for (DayFlow& d : days) {
        running += d.in - d.out;
        d.balance = running;
        f.days << d;
    }
    return f;
}

sql::Result orderDetails(Database& db, const Period& period)
{
    // These names are what the order-details layout reads. Data_OS is turned into a date.
    const QStringList names { QStringLiteral("Chave"), QStringLiteral("Data_OS"), QStringLiteral("HrOS"),
        QStringLiteral("Cod_OS"), QStringLiteral("NomeCliente"), QStringLiteral("ForPagamento"),
        QStringLiteral("VLDesconto"), QStringLiteral("Total_Venda") };
    if (!period.isValid())
        return nothing(names);
    // Binds must follow the placeholders: state and kind first, then the period.
    return run(db,
        QStringLiteral("SELECT Chave, DtOs, HrOs, Codigo, NomeCliente, ForPagamento, Desconto, SUM(VrTotal) "
                       "FROM TOrdemServico WHERE Andamento = ? AND OsOc = ? AND DtOs BETWEEN ? AND ? "
                       "GROUP BY Chave, CodVendedor, DtOs, HrOs, Codigo, NomeCliente, Desconto, ForPagamento "
                       "ORDER BY DtOs DESC, Chave DESC"),
        QVariantList { finished, kindPV } + bounds(period), names, { QStringLiteral("Data_OS") });
}

sql::Result saleDetails(Database& db, const Period& period)
{
    // The names for the sale-details layout, with Data_Venda as the date column.
    const QStringList names { QStringLiteral("Chave"), QStringLiteral("Data_Venda"), QStringLiteral("HrVenda"),
        QStringLiteral("CodVenda"), QStringLiteral("CodVendedor"), QStringLiteral("NomeCliente"),
        QStringLiteral("ForPagamento"), QStringLiteral("VLDesconto"), QStringLiteral("Total_Venda") };
    if (!period.isValid())
        return nothing(names);
    // Only finished PV sales are listed, newest sale code first.
    return run(db,
        QStringLiteral("SELECT Chave, DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, VLDesconto, "
                       "SUM(VrVenda) FROM tbVendas WHERE VenOs = ? AND Finalizada = ? AND DtVenda BETWEEN ? AND ? "
                       "GROUP BY Chave, DtVenda, HrVenda, CodVendedor, ForPagamento, CodVenda, NomeCliente, VLDesconto "
                       "ORDER BY CodVenda DESC, Chave DESC"),
        QVariantList { kindPV, yes } + bounds(period), names, { QStringLiteral("Data_Venda") });
}

namespace {
    // Shared by orderItems and saleItems, whose selects both give description, quantity, unit
    // price and their product.
    const QStringList itemNames { QStringLiteral("Descricao"), QStringLiteral("Qtd"), QStringLiteral("ValorUni"),
        QStringLiteral("SubTotal") };
}

sql::Result orderItems(Database& db, qint64 orderKey)
{
    // The order's items are the rows of tbitemsordem whose CodVenda holds the order's key, in
    // insertion order.
    return run(db,
        QStringLiteral("SELECT Descricao, Qtd, ValorUni, Qtd * ValorUni FROM tbitemsordem WHERE CodVenda = ? "
                       "ORDER BY Chave"),
        { orderKey }, itemNames);
}

sql::Result saleItems(Database& db, qint64 saleKey)
{
    // A sale's items are linked through Link instead of CodVenda.
    return run(db,
        QStringLiteral("SELECT Descricao, Qtd, ValorUni, Qtd * ValorUni FROM tbItems WHERE Link = ? ORDER BY Chave"),
        { saleKey }, itemNames);
}

QString totalInText(const CashFlow& flow)
{
    // Used on the coupon's closing totals. It prints flow.totalIn() with thousands separators and
    // two decimals.
    return QStringLiteral("Total das Entradas: ") + fmt::formatFloat(QStringLiteral("###,##0.00"), flow.totalIn());
}

QString totalOutText(const CashFlow& flow)
{
    // The exits total is the payables alone.
    return QStringLiteral("Total das Saídas: ") + fmt::formatFloat(QStringLiteral("###,##0.00"), flow.payables);
}

QString balanceText(const CashFlow& flow)
{
    return QStringLiteral("Saldo Caixa: ") + fmt::formatFloat(QStringLiteral("###,##0.00"), flow.balance());
}

// Builds the cash-flow coupon as text and encodes it in the given code page. Condensed mode is
// switched on at the start, off around each total caption and back on after it, so the bulk of the
// coupon prints condensed.
QByteArray cashFlowCoupon(const CouponHeader& c, const CashFlow& flow, const Period& period, const QDateTime& now,
    bool darumaCut, coupon::CodePage page)
{
    using namespace coupon;
    QString s;
    const QString crlf = QStringLiteral("\r\n");
    const QString on = QString(QLatin1Char(condensedOn));
    const QString off = QString(QLatin1Char(condensedOff));
    auto line = [&](const QString& text = {}) { s += text + crlf; };
    // Each settled entry or exit prints its date from dateColumn, the name cut to 28 characters
    // from column 0, and the value from column 2. The list ends with a blank line and a rule.
    auto rows = [&](const sql::Result& r, int dateColumn) {
        for (const QVariantList& row : r.rows)
            s += L(fmt::date(row[dateColumn].toDate()), 12) + L(row[0].toString().left(28), 32)
                + L(M(row[2].toDouble()), 18);
        line();
        line(rule());
    };
    // The caption prints out of condensed mode and the amount follows on the same line. Condensed
    // mode is turned on again for what comes next.
    auto total = [&](const QString& caption, double amount) {
        s += on + T36(caption) + off;
        line(M(amount));
        s += on;
    };

    s += on;
    // The company header, with the two phone numbers joined by joinFilled and a " / " separator.
    line(L(c.empresa, 50));
    line(L(c.end + QStringLiteral(" - ") + c.bairro, 50));
    line(L(c.cidade + u'-' + c.uf + QStringLiteral(" - Fone: ")
            + printing::joinFilled({ c.telefone, c.telefone2 }, QStringLiteral(" / ")),
        50));
    line(L(QStringLiteral("CNPJ:") + c.cnpj + QStringLiteral(" - IE:") + c.ie, 50));
    line(rule());
    line(QStringLiteral("-------------- FLUXO DE CAIXA RELATORIO --------------"));
    line(rule());
    line(L(QStringLiteral("Periodo de ....: ") + fmt::date(period.from) + QStringLiteral(" a ") + fmt::date(period.to),
        50));
    line(L(QStringLiteral("Data........: ") + fmt::date(now.date()) + QStringLiteral(" Hora: ") + fmt::time(now.time()),
        30));
    line();

    line(QStringLiteral("------------- Relatorio Contas a Receber -------------"));
    line(rule());
    line(QStringLiteral("DATA PG.      ENTRADA                      VALOR TOTAL"));
    line(rule());
    rows(flow.entries, 1);
    total(QStringLiteral("TOTAL ENTRADAS R$.:"), flow.receivables);
    line();
    line(rule());
    line();

    line(QStringLiteral("------------- RELATORIOS CONTAS A PAGAR --------------"));
    line();
    line(rule());
    line(QStringLiteral("DATA PG.      SAIDA                         VALOR TOTAL"));
    line(rule());
    rows(flow.exits, 1);
    total(QStringLiteral("TOTAL SAIDAS R$.:"), flow.payables);
    line();
    line(rule());
    line();

    // Orders and sales print only their totals, since the flow keeps them as daily sums, not
    // individual documents.
    line(QStringLiteral("-----------------RELATORIOS ENTRADA OS----------------"));
    line();
    line(rule());
    total(QStringLiteral("TOTAL ORDEM SERVICO R$.:"), flow.orders);
    line();
    line(rule());
    line();

    line(QStringLiteral("----------------RELATORIOS VENDAS CAIXA---------------"));
    line();
    line(rule());
    total(QStringLiteral("TOTAL VENDAS CAIXA R$.:"), flow.sales);
    line();

    line(QStringLiteral("---------------------TOTAL GERAL---------------------"));
    s += on;
    // The closing totals reuse the same texts as the screen. Condensed mode is turned on again
    // after each line.
    for (const QString& t : { totalInText(flow), totalOutText(flow), balanceText(flow) }) {
        line(L(t, 50));
        s += on;
    }
    line(QString(53, u'-'));
    line(decorativeLine());
    // Five blank lines feed the paper past the print head before any cut.
    for (int i = 0; i < 5; ++i)
        line();
    // This control sequence is written only when darumaCut is set.
    if (darumaCut)
        line(QStringLiteral("\x1Bm"));
    return encode(s, page);
}

// --- Report centre ------------------------------------------------------------------------------

sql::Result priceList(Database& db)
{
    // Every product, ordered by description, with the code breaking ties.
    return run(db,
        QStringLiteral("SELECT Codigo, Descricao, Unidade, Valor FROM tbProdutos ORDER BY Descricao, Codigo"), {},
        { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Unidade"), QStringLiteral("Valor") });
}

// Returns how many products were updated, or nullopt with *error set on failure. A cancel from
// progress also gives nullopt, with an empty error.
std::optional<int> recomputeStock(Database& db, const std::function<bool(int, int)>& progress, QString* error)
{
    // Records the reason when the caller asked for one, and returns the failure value.
    auto fail = [&](const QString& why) -> std::optional<int> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // One transaction: the running figures are made again from the sums over every movement (the
    // rule's own definition) and the stock of every product is written, or nothing is.
    Transaction tx(db);
    // Every step below runs inside this one transaction, and the function returns before the
    // commit on any failure.
    if (!tx.ok())
        return fail(db.errorText());
    QString why;
    if (!stock::rebuild(db, &why))
        return fail(why);
    // The per-product stock counts both sales and service orders. It is read after the rebuild so
    // it reflects the rebuilt figures.
    const auto stocks = stock::ofAll(db, stock::Uses::SalesAndOrders, &why);
    if (!stocks)
        return fail(why);
    const sql::Result codes = sql::select(db, QStringLiteral("SELECT DISTINCT Codigo FROM tbProdutos ORDER BY Codigo"));
    if (!codes.ok())
        return fail(codes.error);
    // One prepared update is reused for every product; only the bound values change.
    QSqlQuery update(db.sql());
    if (!update.prepare(QStringLiteral("UPDATE tbProdutos SET Estoque = ? WHERE Codigo = ?")))
        return fail(update.lastError().text());
    const int total = codes.size();
    int done = 0;
    for (const QVariantList& row : codes.rows) {
        // A product row with no code is skipped and not counted in done.
        if (row[0].isNull())
            continue;
        // The code is looked up by stock::codeKey so the numeric code matches the key used by the
        // stock map.
        const double code = row[0].toDouble();
        update.bindValue(0, stocks->value(stock::codeKey(code)));
        update.bindValue(1, code);
        if (!update.exec())
            return fail(update.lastError().text());
        ++done;
        // Progress is reported every 250 products and at the last one. For 600 codes the calls
        // come at 250, 500 and 600. A false return stops the run before the commit.
        if (progress && (done % 250 == 0 || done == total) && !progress(done, total))
            return fail(QString());
    }
    if (!tx.commit())
        return fail(db.errorText());
    return done;
}

sql::Result stockList(Database& db)
{
    // Lists products whose monitoring flag starts with S. outOfStock instead requires the flag to
    // equal it exactly.
    return run(db,
        QStringLiteral("SELECT Codigo, Descricao, Marca, Categoria, Valor, Estoque FROM tbProdutos "
                       "WHERE MonitorarEstq LIKE ? ORDER BY Codigo"),
        { QStringLiteral("S%") },
        { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Marca"), QStringLiteral("Categoria"),
            QStringLiteral("Valor"), QStringLiteral("Estoque") });
}

sql::Result outOfStock(Database& db)
{
    // A stock never computed is empty, and nothing on the shelf as far as anyone knows.
    return run(db,
        QStringLiteral("SELECT Codigo, Descricao, Estoque FROM tbProdutos "
                       "WHERE MonitorarEstq = ? AND COALESCE(Estoque, 0) <= 0 ORDER BY Codigo"),
        { yes }, { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Estoque") });
}

namespace {
    // Shared by counterSales and orderEntries, so both results reach the layout with the same
    // column names.
    const QStringList saleListNames { QStringLiteral("DtVenda"), QStringLiteral("HrVenda"), QStringLiteral("CodVenda"),
        QStringLiteral("CodVendedor"), QStringLiteral("NomeCliente"), QStringLiteral("ForPagamento"),
        QStringLiteral("VLDesconto"), QStringLiteral("Total") };
}

sql::Result counterSales(Database& db, const Period& period)
{
    // Only finished PV sales are listed, grouped so each sale is one line with its total, newest
    // first.
    if (!period.isValid())
        return nothing(saleListNames);
    return run(db,
        QStringLiteral("SELECT DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, VLDesconto, "
                       "SUM(VrVenda) FROM tbVendas WHERE DtVenda BETWEEN ? AND ? AND VenOs = ? AND Finalizada = ? "
                       "GROUP BY DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, VLDesconto "
                       "ORDER BY DtVenda DESC, CodVenda DESC"),
        bounds(period) + QVariantList { kindPV, yes }, saleListNames, { QStringLiteral("DtVenda") });
}

sql::Result saleEntries(Database& db, const Period& period)
{
    // One row per day and payment method, with the day's total for that method.
    const QStringList names { QStringLiteral("DtVenda"), QStringLiteral("ForPagamento"), QStringLiteral("Total") };
    if (!period.isValid())
        return nothing(names);
    return run(db,
        QStringLiteral("SELECT DtVenda, ForPagamento, SUM(VrVenda) FROM tbVendas "
                       "WHERE DtVenda BETWEEN ? AND ? AND VenOs = ? AND Finalizada = ? "
                       "GROUP BY DtVenda, ForPagamento ORDER BY DtVenda, ForPagamento"),
        bounds(period) + QVariantList { kindPV, yes }, names, { QStringLiteral("DtVenda") });
}

sql::Result orderEntries(Database& db, const Period& period)
{
    // Lists finished PV orders dated in the period, named with the sale-list columns. The first
    // column, named DtVenda, is the one turned into a date.
    if (!period.isValid())
        return nothing(saleListNames);
    return run(db,
        QStringLiteral("SELECT Data, HrOs, Codigo, CodVendedor, NomeCliente, ForPagamento, Desconto, SUM(VrTotal) "
                       "FROM TOrdemServico WHERE Andamento = ? AND OsOc = ? AND DtOs BETWEEN ? AND ? "
                       "GROUP BY Chave, Data, HrOs, Codigo, CodVendedor, NomeCliente, ForPagamento, Desconto "
                       "ORDER BY Data DESC, Codigo DESC"),
        QVariantList { finished, kindPV } + bounds(period), saleListNames, { QStringLiteral("DtVenda") });
}

// state picks the orders' progress state, one of orderStates(). Each payment method gets one row
// with its number of orders and their total, most used first.
sql::Result orderReceipts(Database& db, const Period& period, const QString& state)
{
    const QStringList names { QStringLiteral("ForPagamento"), QStringLiteral("Quantidade"), QStringLiteral("Total") };
    if (!period.isValid())
        return nothing(names);
    return run(db,
        QStringLiteral("SELECT ForPagamento, COUNT(*), SUM(VrTotal) FROM TOrdemServico "
                       "WHERE Andamento = ? AND OsOc = ? AND DtOs BETWEEN ? AND ? "
                       "GROUP BY Andamento, ForPagamento ORDER BY COUNT(*) DESC, ForPagamento"),
        QVariantList { state, kindPV } + bounds(period), names);
}

QStringList orderStates()
{
    // The progress states an order can be filtered by in orderReceipts.
    return { QStringLiteral("EM ABERTO"), QStringLiteral("PENDENTE"), QStringLiteral("CANCELADO"),
        QStringLiteral("ABANDONADA PELO CLIENTE"), QStringLiteral("ENTREGUE"), QStringLiteral("RETORNOU"),
        QStringLiteral("NA BANCADA"), QStringLiteral("FALTANDO PEÇAS"), QStringLiteral("AGUARDANDO PEÇAS"),
        QStringLiteral("FINALIZADO") };
}

// Lists items of PV orders dated in the period by total quantity, highest first. Without a
// category, rows are grouped by description alone, and MAX picks one barcode per description.
sql::Result bestSellers(Database& db, const Period& period, const std::optional<QString>& category)
{
    const QStringList names { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Qtd"),
        QStringLiteral("Total") };
    if (!period.isValid())
        return nothing(names);
    if (!category)
        return run(db,
            QStringLiteral("SELECT MAX(i.CodBarra), i.Descricao, SUM(i.Qtd), SUM(i.Qtd * i.ValorUni) "
                           "FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                           "WHERE o.OsOc = ? AND o.DtOs BETWEEN ? AND ? "
                           "GROUP BY i.Descricao ORDER BY SUM(i.Qtd) DESC, i.Descricao"),
            QVariantList { kindPV } + bounds(period), names);
    // With a category, items join their product by barcode. Only products in that category count,
    // grouped by description and product code.
    return run(db,
        QStringLiteral("SELECT MAX(i.CodBarra), i.Descricao, SUM(i.Qtd), SUM(i.Qtd * i.ValorUni) "
                       "FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                       "JOIN tbProdutos p ON p.Codigo = i.CodBarra "
                       "WHERE o.OsOc = ? AND o.DtOs BETWEEN ? AND ? AND p.Categoria = ? "
                       "GROUP BY i.Descricao, p.Codigo ORDER BY SUM(i.Qtd) DESC, i.Descricao"),
        QVariantList { kindPV } + bounds(period) + QVariantList { *category }, names);
}

QStringList categories(Database& db)
{
    QStringList out;
    // A failed select is not reported here; the list holds only the rows that came back.
    const sql::Result r = sql::select(db, QStringLiteral("SELECT Categoria FROM tbCategoria ORDER BY Categoria"));
    for (const QVariantList& row : r.rows)
        out << row[0].toString();
    return out;
}

GeneralCash generalCash(Database& db, const Period& period)
{
    // Sums finished PV sales and finished PV orders for the period. An invalid period leaves both
    // totals at their defaults.
    GeneralCash g;
    if (!period.isValid())
        return g;
    g.sales = sumOf(db,
        QStringLiteral(
            "SELECT SUM(VrVenda) FROM tbVendas WHERE DtVenda BETWEEN ? AND ? AND VenOs = ? AND Finalizada = ?"),
        bounds(period) + QVariantList { kindPV, yes }, &g.error);
    g.orders = sumOf(db,
        QStringLiteral(
            "SELECT SUM(VrTotal) FROM TOrdemServico WHERE DtOs BETWEEN ? AND ? AND OsOc = ? AND Andamento = ?"),
        bounds(period) + QVariantList { kindPV, finished }, &g.error);
    return g;
}

sql::Result profit(Database& db, const Period& period)
{
    // The first seven columns come from SQL; Lucro and Percentual are added per row below.
    const QStringList names { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Qtd"),
        QStringLiteral("Valor"), QStringLiteral("PrecoCusto"), QStringLiteral("CustoTotal"),
        QStringLiteral("TotalVenda"), QStringLiteral("Lucro"), QStringLiteral("Percentual") };
    if (!period.isValid())
        return nothing(names);
    // Items of PV orders are joined to their products for the cost price. Rows are grouped by
    // description, cost and price, so a product sold at a changed price shows on separate lines.
    sql::Result r = run(db,
        QStringLiteral("SELECT MAX(i.CodBarra), i.Descricao, SUM(i.Qtd), p.Valor, p.PrecoCusto, "
                       "SUM(p.PrecoCusto * i.Qtd), SUM(i.ValorUni * i.Qtd) "
                       "FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                       "JOIN tbProdutos p ON p.Codigo = i.CodBarra "
                       "WHERE o.OsOc = ? AND o.Data BETWEEN ? AND ? "
                       "GROUP BY i.Descricao, p.PrecoCusto, p.Valor ORDER BY i.Descricao, p.PrecoCusto, p.Valor"),
        QVariantList { kindPV } + bounds(period), names.mid(0, 7));
    if (!r.ok())
        return r;
    r.columns = names;
    for (QVariantList& row : r.rows) {
        const double cost = row[5].toDouble();
        const double sold = row[6].toDouble();
        // The sums are stored back as doubles, so profit and the later columns all work on the
        // same numbers.
        row[5] = cost;
        row[6] = sold;
        // Profit is sold minus cost. The percentage is the markup over cost: sold 100 on cost 80
        // gives (100/80 − 1) × 100 = 25.
        row << sold - cost;
        // Nothing was paid for what was sold: there is no percentage to show.
        row << (cost == 0 ? QVariant() : QVariant((sold / cost - 1) * 100));
    }
    return r;
}

// --- Commissions --------------------------------------------------------------------------------

namespace {

    // Takes only the first row. A failed query or no match gives found == false. The commission
    // flag is true for S in any case and with spaces around it, so " s " counts.
    Employee employeeFrom(const sql::Result& r)
    {
        Employee e;
        if (!r.ok() || r.rows.isEmpty())
            return e;
        const QVariantList& row = r.rows.first();
        e.found = true;
        e.codigo = row[0].toDouble();
        e.nome = row[1].toString();
        e.comissao = row[2].toDouble(); // an empty percentage earns nothing
        e.comissionario = row[3].toString().trimmed().compare(yes, Qt::CaseInsensitive) == 0;
        return e;
    }

} // namespace

Employee employeeByCode(Database& db, double codigo)
{
    // When codes repeat, ORDER BY Chave makes the first row the earliest record.
    return employeeFrom(sql::select(db,
        QStringLiteral(
            "SELECT Codigo, Nome, Comissao, Comissionario FROM tbFunciocario WHERE Codigo = ? ORDER BY Chave"),
        { codigo }));
}

Employee employeeByName(Database& db, const QString& nome)
{
    // With duplicate names, the lowest code wins.
    return employeeFrom(sql::select(db,
        QStringLiteral("SELECT Codigo, Nome, Comissao, Comissionario FROM tbFunciocario WHERE Nome = ? "
                       "ORDER BY Codigo, Chave"),
        { nome }));
}

QStringList employeeNames(Database& db)
{
    QStringList out;
    // The names are offered in alphabetical order, with record order breaking ties.
    const sql::Result r = sql::select(db, QStringLiteral("SELECT Nome FROM tbFunciocario ORDER BY Nome, Chave"));
    for (const QVariantList& row : r.rows)
        out << row[0].toString();
    return out;
}

// Finds the seller first. An unknown code or invalid period returns the commission with only
// seller filled in.
SellerCommission sellerCommission(Database& db, double sellerCode, const Period& period, CommissionKind kind)
{
    SellerCommission c;
    c.seller = employeeByCode(db, sellerCode);
    if (!c.seller.found || !period.isValid())
        return c;
    const QVariantList b = bounds(period);
    // For All, only an employee flagged as commissioned gets totals. It sums all of the seller's
    // PV sales and orders in the period, with no filter on finished or monitored items.
    if (kind == CommissionKind::All) {
        if (!c.seller.comissionario)
            return c;
        c.sales = sumOf(db,
            QStringLiteral("SELECT SUM(VrVenda) FROM tbVendas WHERE CodVendedor = ? AND VenOs = ? "
                           "AND DtVenda BETWEEN ? AND ?"),
            QVariantList { sellerCode, kindPV } + b, &c.error);
        c.orders = sumOf(db,
            QStringLiteral("SELECT SUM(VrTotal) FROM TOrdemServico WHERE CodVendedor = ? AND OsOc = ? "
                           "AND Data BETWEEN ? AND ?"),
            QVariantList { sellerCode, kindPV } + b, &c.error);
        return c;
    }
    // For other kinds, only item lines whose Monitorar flag is S (Products) or N (otherwise) are
    // summed, across both sales and orders.
    const QString monitored = kind == CommissionKind::Products ? yes : no;
    c.sales = sumOf(db,
        QStringLiteral("SELECT SUM(i.Qtd * i.ValorUni) FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link "
                       "WHERE v.CodVendedor = ? AND v.VenOs = ? AND v.DtVenda BETWEEN ? AND ? AND i.Monitorar = ?"),
        QVariantList { sellerCode, kindPV } + b + QVariantList { monitored }, &c.error);
    c.orders = sumOf(db,
        QStringLiteral(
            "SELECT SUM(i.Qtd * i.ValorUni) FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
            "WHERE o.CodVendedor = ? AND o.OsOc = ? AND o.Data BETWEEN ? AND ? AND i.Monitorar = ?"),
        QVariantList { sellerCode, kindPV } + b + QVariantList { monitored }, &c.error);
    return c;
}

sql::Result technicianCommission(Database& db, const Period& period)
{
    // The result has one row per technician. Comissao is first the percentage, then replaced by
    // the amount earned.
    const QStringList names { QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("Total"),
        QStringLiteral("Comissao") };
    if (!period.isValid())
        return nothing(names);
    // Technicians are matched to orders by name, limited to the TÉCNICO function and to
    // unmonitored items of PV orders.
    sql::Result r = run(db,
        QStringLiteral("SELECT f.Codigo, f.Nome, SUM(i.Qtd * i.ValorUni), f.Comissao "
                       "FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                       "JOIN tbFunciocario f ON f.Nome = o.Tecnico "
                       "WHERE f.Funcao = ? AND i.Monitorar = ? AND o.OsOc = ? AND o.Data BETWEEN ? AND ? "
                       "GROUP BY f.Chave, f.Codigo, f.Nome, f.Comissao ORDER BY f.Nome, f.Codigo"),
        QVariantList { QStringLiteral("TÉCNICO"), no, kindPV } + bounds(period), names);
    // The amount is total × percentage / 100. For example, 500 at 10 gives 50.
    for (QVariantList& row : r.rows) {
        const double total = row[2].toDouble();
        row[2] = total;
        row[3] = total * row[3].toDouble() / 100.0;
    }
    return r;
}

} // namespace reports
