/*
 * Holds the counter's sale logic that needs no window: product lookup, stock and discount checks,
 * change, quantity parsing, record rules, and the two writes that end a sale. removeSale and
 * finalizeSale each run inside db.atomically, with their first statement guarded by the Finalizada
 * state the screen showed. A miss becomes a ChangedElsewhere outcome through refuseChanged, and
 * finished maps any other failure of the unit to Failed with the database's error text.
 */
#include "counter/SaleRules.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "data/RecordRules.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "registries/ProductStock.h"
#include "registries/ValueRanges.h"

#include <cmath>

namespace counter {

std::optional<Product> findProduct(Database& db, const QString& typed)
{
    // Digits are kept, spaces and underscores are skipped, and any other character means there is
    // no code: "0 0789_1" gives 007891, which is looked up as 7891.
    QString digits;
    for (const QChar c : typed)
        if (c.isDigit())
            digits += c;
        else if (!c.isSpace() && c != u'_')
            return std::nullopt;
    // More than 13 digits is refused before the lookup.
    if (digits.isEmpty() || digits.size() > 13)
        return std::nullopt;
    const double code = digits.toDouble();
    const sql::Result r = sql::select(db,
        QStringLiteral(
            "SELECT Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda FROM tbProdutos WHERE Codigo = ? LIMIT 1"),
        { code });
    if (!r.ok() || r.size() == 0)
        return std::nullopt;
    const QVariantList& row = r.rows.first();
    return Product { row[0].toDouble(), row[1].toString(), row[2].toDouble(), row[3].toString(), row[4].toString() };
}

StockVerdict stockVerdict(const Product& product, double stock, double quantity)
{
    const bool whole = std::floor(quantity) == quantity;
    // Fractions, untracked products and products allowed to sell short pass without looking at the
    // stock.
    if (!whole || product.monitor == QLatin1String("N") || product.allowSale == QLatin1String("S"))
        return StockVerdict::Accepted;
    // With tracking on, stock 0,5 and quantity 1 gives NoStock, stock 3 and quantity 5 gives
    // AboveStock, and stock 3 and quantity 3 gives Accepted.
    if (stock < 1)
        return StockVerdict::NoStock;
    if (quantity > stock)
        return StockVerdict::AboveStock;
    return StockVerdict::Accepted;
}

std::optional<double> counterStock(Database& db, double code)
{
    const auto r = stock::of(db, code, stock::Uses::SalesAndOrders);
    if (!r)
        return std::nullopt;
    return r->stock();
}

double itemsTotal(Database& db, qint64 saleKey)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT SUM(Qtd * ValorUni) FROM tbItems WHERE Link = ?"), { saleKey });
    // A sale without items sums to NULL, which reads as 0.
    return r.scalar().toDouble();
}

double discountLimit(double amount, double percent) { return amount * percent / 100.0; }

bool discountAllowed(double discount, double limit)
{
    // Both sides go to whole cents. The limit is floored after adding 1e-6, so 2,55 computed as
    // 254,99999… cents still counts as 255, while 2,559 floors to 255 and refuses a discount of
    // 2,56.
    const qint64 d = std::llround(discount * 100.0);
    const qint64 l = std::llround(std::floor(limit * 100.0 + 1e-6));
    return d >= 0 && d <= l;
}

double maxDiscountPercent(Database& db)
{
    return sql::select(db, QStringLiteral("SELECT Desconto FROM configExt LIMIT 1")).scalar().toDouble();
}

double change(const QString& receivedText, double total)
{
    if (receivedText.trimmed().isEmpty())
        return 0;
    const fmt::NumberResult n = fmt::parseNumber(receivedText, true);
    // Text that does not parse counts as 0 received, giving −total; 50 received against a total of
    // 42,30 gives 7,70.
    return (n.ok() ? n.value : 0) - total;
}

std::optional<QString> receivedProblem(double received)
{
    return ranges::moneyProblem(received, QStringLiteral("Valor Recebido"));
}

void installRules()
{
    const QString sales = QStringLiteral("tbVendas");
    recordrules::roundToCents(sales, { QStringLiteral("VLDesconto"), QStringLiteral("VrRecebido") });
    // The checks run in order and the first problem found is returned; each later field is checked
    // only while r is still empty.
    recordrules::install(sales, QStringLiteral("ranges"), [](const Table& t) {
        auto r = ranges::money(t, QStringLiteral("VrRecebido"), QStringLiteral("Valor Recebido"));
        if (!r)
            r = ranges::money(t, QStringLiteral("VLDesconto"), QStringLiteral("Valor Desconto R$"));
        // A return may leave a sale below zero.
        if (!r)
            r = ranges::money(t, QStringLiteral("VrVenda"), QStringLiteral("Total da Venda"), ranges::Sign::Any);
        for (const char* f : { "CodVenda", "CodCliente", "CodVendedor" })
            if (!r)
                r = ranges::recordNumber(t, QLatin1String(f), QLatin1String(f));
        return r;
    });
    const QString items = QStringLiteral("tbItems");
    recordrules::roundToCents(items, { QStringLiteral("ValorUni") });
    recordrules::install(items, QStringLiteral("ranges"), [](const Table& t) {
        auto r = ranges::quantity(t, QStringLiteral("Qtd"), QStringLiteral("Quantidade"), ranges::Sign::Any);
        if (!r)
            r = ranges::money(t, QStringLiteral("ValorUni"), QStringLiteral("Valor Unitário"), ranges::Sign::Any);
        if (!r)
            r = ranges::recordNumber(t, QStringLiteral("CodBarra"), QStringLiteral("Codigo"));
        return r;
    });
}

qint64 nextSaleNumber(Database& db)
{
    const QVariant highest = sql::select(db, QStringLiteral("SELECT MAX(CodVenda) FROM tbVendas")).scalar();
    // When there is no sale, MAX is null and the result is 1; a highest number of 41 gives 42.
    return highest.isNull() ? 1 : qint64(std::llround(highest.toDouble())) + 1;
}

namespace {

    // Inside a unit: the refusal that makes it roll back, saying what another computer changed.
    bool refuseChanged(Database& db, Outcome& out, const QString& message)
    {
        // Setting the database error makes the unit fail and roll back, while out keeps the
        // ChangedElsewhere kind.
        out = { Outcome::Kind::ChangedElsewhere, message };
        db.setError(message);
        return false;
    }

    Outcome finished(Database& db, bool done, Outcome out)
    {
        // A unit that failed with out still Done failed in the database, so the database's error
        // text becomes the message; a ChangedElsewhere outcome, or the Failed outcome set after
        // tie, is kept as it was set.
        if (!done && out.kind == Outcome::Kind::Done)
            out = { Outcome::Kind::Failed, db.errorText() };
        return out;
    }

} // namespace

Outcome removeSale(Database& db, qint64 saleKey, const std::optional<QString>& shownState)
{
    Outcome out;
    const bool done = db.atomically(QStringLiteral("excluir a venda"), [&] {
        out = {};
        // The sale first, and only as it was shown: of two computers removing it, the second one
        // deletes nothing and is told so.
        const sql::Result sale = shownState
            ? sql::exec(db, QStringLiteral("DELETE FROM tbVendas WHERE Chave = ? AND COALESCE(Finalizada, '') = ?"),
                { saleKey, *shownState })
            : sql::exec(db, QStringLiteral("DELETE FROM tbVendas WHERE Chave = ?"), { saleKey });
        if (!sale.ok())
            return false;
        // Anything other than exactly one deleted row means the sale is gone or its state has
        // moved; the message compares the shown state with what is stored now.
        if (sale.affected != 1)
            return refuseChanged(db, out, changedElsewhere(shownState.value_or(QString()), storedState(db, saleKey)));
        // Items are deleted only after the sale row, so a computer that lost the race touches no
        // items; releaseSale then ends the sale's ownership.
        return sql::exec(db, QStringLiteral("DELETE FROM tbItems WHERE Link = ?"), { saleKey }).ok()
            && releaseSale(db, saleKey);
    });
    return finished(db, done, out);
}

Outcome finalizeSale(Database& db, qint64 saleKey, const Finalization& f, const std::function<bool()>& tie)
{
    Outcome out;
    const bool done = db.atomically(QStringLiteral("finalizar a venda"), [&] {
        out = {};
        const sql::Result r = sql::exec(db,
            QStringLiteral("UPDATE tbVendas SET Finalizada = 'S', VrRecebido = ?, CodCliente = ?, NomeCliente = ?, "
                           "DtModifica = ? WHERE Chave = ? AND COALESCE(Finalizada, '') = ?"),
            { fmt::roundTo(f.received, 2), f.clientCode, f.clientName, sql::date(f.day), saleKey, f.shownState });
        if (!r.ok())
            return false;
        // Zero rows updated means another computer finalized or changed the sale first.
        if (r.affected != 1)
            return refuseChanged(db, out, changedElsewhere(f.shownState, storedState(db, saleKey)));
        if (!releaseSale(db, saleKey))
            return false;
        // tie runs last, after the state change and the release, so its refusal rolls all of them
        // back.
        if (!tie()) {
            out = { Outcome::Kind::Failed, {} }; // tie has said why
            return false;
        }
        return true;
    });
    return finished(db, done, out);
}

bool administratorPasswordMatches(Database& db, const QString& typed)
{
    if (typed.isEmpty())
        return false;
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT SENHA FROM USUARIOS WHERE LOGIN = ? ORDER BY ID LIMIT 1"), { QStringLiteral("QZW") });
    if (!r.ok() || r.size() == 0)
        return false;
    const QString stored = r.scalar().toString();
    // The box shows capitals; a password saved in capitals is still taken as typed.
    return passwords::verify(stored, typed.toLower()) || passwords::verify(stored, typed);
}

Quantity readQuantity(const QString& text)
{
    const fmt::NumberResult n = fmt::parseNumber(text);
    // A text that is no number gives 0 with the parser's message; the other problems keep the
    // parsed value.
    if (!n.ok())
        return { 0, n.error };
    if (n.value <= 0)
        return { n.value, QStringLiteral("A quantidade deve ser maior que zero!") };
    if (const auto problem = ranges::quantityProblem(n.value, QStringLiteral("Quantidade")))
        return { n.value, *problem };
    return { n.value, {} };
}

QVariantMap clientFor(Database& db, double clientCode)
{
    // Keyed by the fields' own names: a server reports the columns in lower case.
    static const QStringList fields = { QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("CIC"),
        QStringLiteral("Endereco"), QStringLiteral("CARRO"), QStringLiteral("CEP"), QStringLiteral("Cidade"),
        QStringLiteral("UF"), QStringLiteral("Fone"), QStringLiteral("RG") };
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT %1 FROM tbCliente WHERE Codigo = ? LIMIT 1").arg(fields.join(QStringLiteral(", "))),
        { clientCode });
    QVariantMap out;
    // An unknown client or a failed lookup gives an empty map; a found row carries every listed
    // field under its own name.
    if (!r.ok() || r.size() == 0)
        return out;
    for (int i = 0; i < fields.size(); ++i)
        out.insert(fields[i], r.rows[0].value(i));
    return out;
}

} // namespace counter
