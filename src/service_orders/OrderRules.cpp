/*
 * Holds the service-order rules that run without a window: the fixed texts and the state list, the
 * record rules that refuse a store of an order or of its items, and the database helpers the
 * screen calls. installRules registers per-table checks with recordrules; each check returns a
 * Refusal carrying the message and the field to blame, or nothing to let the store through.
 * followStateChanges hooks a Table cursor so that a stale save gets a message naming the state
 * change, and the warranty update runs inside the post. insertNew locks the numbering before
 * nextNumber reads the last number, and does both inside db.atomically. The discount and number
 * rules reuse itemSum, maxDiscountPercent, discountAllowed and numberTaken, defined further down.
 */
#include "service_orders/OrderRules.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "data/RecordRules.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "registries/ValueRanges.h"
#include "service_orders/Warranty.h"

#include <cmath>

namespace orders {

QStringList states()
{
    // The last entry is the shared finished constant, so the state that isLocked recognises is the
    // same text this list offers.
    return { QStringLiteral("EM ABERTO"), QStringLiteral("PENDENTE"), QStringLiteral("CANCELADO"),
        QStringLiteral("ABANDONADA PELO CLIENTE"), QStringLiteral("ENTREGUE"), QStringLiteral("RETORNOU"),
        QStringLiteral("NA BANCADA"), QStringLiteral("FALTANDO PEÇAS"), QStringLiteral("AGUARDANDO PEÇAS"), finished };
}

// Trims and upper-cases first, so " finalizado " counts as locked; every other text, including an
// empty one, does not.
bool isLocked(const QString& andamento) { return andamento.trimmed().toUpper() == finished; }

QString lockedMessage()
{
    return QStringLiteral("Prezado Operador:\nRegistro já finalizada Não Possivel mais Alteração!\n     Para Inserir "
                          "um Novo Tecle (F5)!");
}

QString kindMessage() { return QStringLiteral("Selecione se é Orçamento ou Ordem de Serviço"); }

QString discountRefusal() { return QStringLiteral("Prezado Operador: Valor do Desconto não Permitido !"); }

namespace {

    using recordrules::Refusal;

    // Every refusal here uses the information icon; the last member is left at its default.
    std::optional<Refusal> told(const QString& text, const QString& field)
    {
        return Refusal { text, field, PromptIcon::Information, {} };
    }

    // A finished order, as stored, keeps its data: only reopening (its state), the receipt of its
    // payment and the total recomputed from its items may change it. The boxes are locked too;
    // this holds for whatever else writes the record.
    std::optional<Refusal> finishedKept(const Table& t)
    {
        // Only an edit whose state, as it now stands in the cursor, is finished goes on. Inserts,
        // and edits that reopen the order by changing its state, pass at once.
        if (t.state() != Table::State::Edit || !isLocked(t.text(QStringLiteral("Andamento"))))
            return std::nullopt;
        // Field names are matched case-insensitively against the schema's names.
        static const QStringList mayChange = { QStringLiteral("Andamento"), QStringLiteral("ForPagamento"),
            QStringLiteral("DtOs"), QStringLiteral("HrAlteracao"), QStringLiteral("VrTotal") };
        QStringList changed;
        // Only modified fields outside the allowed list are collected; when there are none, no
        // query is run.
        for (const schema::Field& f : t.def().fields)
            if (t.isFieldModified(f.name) && !mayChange.contains(f.name, Qt::CaseInsensitive))
                changed << f.name;
        if (changed.isEmpty())
            return std::nullopt;
        QStringList columns;
        for (const QString& f : std::as_const(changed))
            columns << schema::quote(f);
        // Reads the stored state and only the changed columns, each quoted by schema::quote.
        // Result column i + 1 matches changed[i].
        const sql::Result stored = sql::select(t.database(),
            QStringLiteral("SELECT Andamento, %1 FROM TOrdemServico WHERE Chave = ?").arg(columns.join(u',')),
            { t.value(QStringLiteral("Chave")) });
        // A failed read, a missing row or a stored state that is not finished lets the store
        // through, because the order is being finished now rather than changed afterwards. For
        // example, stored "EM ABERTO" and typed "FINALIZADO" with a new Desconto passes here.
        if (!stored.ok() || stored.size() == 0 || !isLocked(stored.rows[0][0].toString()))
            return std::nullopt;
        for (int i = 0; i < changed.size(); ++i) {
            const schema::Field& f = *t.def().field(changed[i]);
            // Both values go through the field's storage form, the stored one after being read
            // back with fromStorage. This way a difference of type or format alone is not taken
            // for a change.
            const QVariant before = schema::toStorage(f, schema::fromStorage(f, stored.rows[0][i + 1]));
            const QVariant after = schema::toStorage(f, t.value(f.name));
            // A discount a finished order never had is written as 0,00 by its totals.
            if (before.isNull() && f.name == QLatin1String("Desconto") && after.toDouble() == 0)
                continue;
            // The first differing field, in schema order, refuses the whole store. Nullness is
            // compared as well, so a value set to or from null counts as a change.
            if (before != after || before.isNull() != after.isNull())
                return told(lockedMessage(), f.name);
        }
        return std::nullopt;
    }

} // namespace

void installRules()
{
    const QString order = QStringLiteral("TOrdemServico");
    // The recordrules layer rounds Desconto of every order store to cents.
    recordrules::roundToCents(order, { QStringLiteral("Desconto") });
    recordrules::install(order, QStringLiteral("finished kept"), finishedKept);
    recordrules::install(order, QStringLiteral("kind"), [](const Table& t) -> std::optional<Refusal> {
        // Finishing needs the kind, whichever way it is done: an order without it is never counted.
        if (recordrules::touches(t, { QStringLiteral("Andamento"), QStringLiteral("OsOc") })
            && isLocked(t.text(QStringLiteral("Andamento"))) && t.text(QStringLiteral("OsOc")).isEmpty())
            return told(kindMessage(), QStringLiteral("OsOc"));
        return std::nullopt;
    });
    recordrules::install(order, QStringLiteral("number"), [](const Table& t) -> std::optional<Refusal> {
        // A number typed over (the number panel) may not be another order's.
        if (!t.isFieldModified(QStringLiteral("Codigo")))
            return std::nullopt;
        const QVariant number = t.value(QStringLiteral("Codigo"));
        // A null number, a number below 1 and a number that recordNumberProblem rejects are all
        // refused before the duplicate lookup.
        if (number.isNull() || number.toDouble() < 1
            || ranges::recordNumberProblem(number.toDouble(), QStringLiteral("Nº Ordem")))
            return told(QStringLiteral("Digite um número de O.S válido!"), QStringLiteral("Codigo"));
        // The order's own Chave is excluded, so typing an order's own number back passes; a record
        // without a Chave yet passes 0.
        if (numberTaken(t.database(), number.toDouble(), t.value(QStringLiteral("Chave")).toLongLong()))
            return told(
                QStringLiteral("Já existe uma O.S com o número %1! Digite outro número.").arg(number.toLongLong()),
                QStringLiteral("Codigo"));
        return std::nullopt;
    });
    recordrules::install(order, QStringLiteral("seller"), [](const Table& t) -> std::optional<Refusal> {
        const QVariant seller = t.value(QStringLiteral("CodVendedor"));
        // An empty seller is allowed; the employee lookup runs only when CodVendedor is touched
        // and holds a value.
        if (recordrules::touches(t, { QStringLiteral("CodVendedor") }) && !seller.isNull()
            && !isEmployee(t.database(), seller.toDouble()))
            return told(QStringLiteral("Código de vendedor não cadastrado! Informe o código de um funcionário."),
                QStringLiteral("CodVendedor"));
        return std::nullopt;
    });
    recordrules::install(order, QStringLiteral("discount"), [](const Table& t) -> std::optional<Refusal> {
        // A refusal from the money range check is returned as it is, before the limit is measured.
        if (auto r = ranges::money(t, QStringLiteral("Desconto"), QStringLiteral("Valor Desconto R$")))
            return r;
        // The discount was measured against the items of its time; items removed since may leave it
        // above what the order now allows. Finishing measures it again.
        if (!recordrules::touches(t, { QStringLiteral("Andamento"), QStringLiteral("Desconto") })
            || !isLocked(t.text(QStringLiteral("Andamento"))))
            return std::nullopt;
        Database& db = t.database();
        // The limit is measured against the items stored now for this Chave. With items of 25,50
        // and a 10 % maximum the limit is 2,55, so 2,56 is refused.
        if (!discountAllowed(t.number(QStringLiteral("Desconto")),
                itemSum(db, t.value(QStringLiteral("Chave")).toLongLong()), maxDiscountPercent(db)))
            return told(discountRefusal(), QStringLiteral("Desconto"));
        return std::nullopt;
    });

    const QString items = QStringLiteral("tbitemsordem");
    // Unit price and line value are rounded to cents on each item store.
    recordrules::roundToCents(items, { QStringLiteral("ValorUni"), QStringLiteral("Valor") });
    // The checks run in turn and stop at the first refusal: quantity, then unit price, then the
    // product code in CodBarra.
    recordrules::install(items, QStringLiteral("ranges"), [](const Table& t) {
        // A negative line is a return: quantities and prices are taken with their sign.
        auto r = ranges::quantity(t, QStringLiteral("Qtd"), QStringLiteral("Qtd"), ranges::Sign::Any);
        if (!r)
            r = ranges::money(t, QStringLiteral("ValorUni"), QStringLiteral("Preço Unitario"), ranges::Sign::Any);
        if (!r)
            r = ranges::recordNumber(t, QStringLiteral("CodBarra"), QStringLiteral("Codigo"));
        return r;
    });
}

// A state change takes precedence over payment. Finished wins over reopened, which wins over
// delivered. For a stored "OC" record that moved from "NA BANCADA" to "FINALIZADO" the text is
// "Este orçamento já foi finalizado em outro computador.".
QString staleMessage(const StateView& shown, const StateView& stored)
{
    // The kind is taken from the stored row; anything other than "OC" gets the order wording.
    const bool quote = stored.kind.trimmed().toUpper() == kindQuote;
    const QString what = quote ? QStringLiteral("Este orçamento") : QStringLiteral("Esta ordem de serviço");
    // Quotes are masculine in Portuguese, orders feminine.
    auto done = [&](const char* masculine, const char* feminine) {
        return QStringLiteral("%1 já foi %2 em outro computador.")
            .arg(what, QLatin1String(quote ? masculine : feminine));
    };
    const QString before = shown.state.trimmed().toUpper();
    const QString now = stored.state.trimmed().toUpper();
    if (before != now) {
        if (isLocked(now))
            return done("finalizado", "finalizada");
        if (isLocked(before))
            return done("reaberto", "reaberta");
        if (now == QLatin1String("ENTREGUE"))
            return done("entregue", "entregue");
        // Any other state change names the new state, trimmed and upper-cased, in quotes.
        return QStringLiteral("O andamento %1 foi alterado em outro computador para \"%2\".")
            .arg(quote ? QStringLiteral("deste orçamento") : QStringLiteral("desta ordem de serviço"), now);
    }
    // Only a receipt added elsewhere is reported; a receipt removed elsewhere, with the state
    // unchanged, gives the empty text.
    if (!shown.received && stored.received)
        return QStringLiteral("O recebimento %1 já foi registrado em outro computador.")
            .arg(quote ? QStringLiteral("deste orçamento") : QStringLiteral("desta ordem de serviço"));
    return {};
}

void followStateChanges(Table& orders)
{
    const schema::TableDef& def = orders.def();
    // The field positions are looked up once and captured by value. A missing field gives -1, so
    // row.value yields an invalid variant, which reads as an empty text or as not received.
    const int kind = def.fieldIndex(QStringLiteral("OsOc"));
    const int state = def.fieldIndex(QStringLiteral("Andamento"));
    const int received = def.fieldIndex(QStringLiteral("DtOs"));
    auto view = [=](const QVariantList& row) {
        return StateView { row.value(kind).toString(), row.value(state).toString(), !row.value(received).isNull() };
    };
    orders.setStaleMessage(
        [=](const QVariantList& shown, const QVariantList& stored) { return staleMessage(view(shown), view(stored)); });
    // The warranty follows the state using today's date from Clock. On failure the warranty's own
    // error text, when there is one, is wrapped into the message set on the database, and false is
    // returned.
    orders.setWithinPost([](Table& t, qint64 chave) {
        Database& db = t.database();
        if (warranty::follow(db, chave, Clock::instance().today()))
            return true;
        const QString why = db.errorText();
        db.setError(why.isEmpty() ? QStringLiteral("Não foi possível gravar a garantia desta O.S.")
                                  : QStringLiteral("Não foi possível gravar a garantia desta O.S: %1").arg(why));
        return false;
    });
}

qint64 nextNumber(Database& db)
{
    // The last order is chosen by Chave, not by the highest Codigo. If the last Codigo is 41 the
    // result is 42; llround absorbs a stored 41.9999.
    const sql::Result last
        = sql::select(db, QStringLiteral("SELECT Codigo FROM TOrdemServico ORDER BY Chave DESC LIMIT 1"));
    if (last.ok() && last.size() > 0 && !last.rows[0][0].isNull())
        return qint64(std::llround(last.rows[0][0].toDouble())) + 1;
    // An empty table starts at 1.
    if (last.ok() && last.size() == 0)
        return 1;
    // This is reached when the last order has no number or the first query failed. MAX skips
    // nulls, and a table of unnumbered orders gives 1.
    const QVariant highest = sql::select(db, QStringLiteral("SELECT MAX(Codigo) FROM TOrdemServico")).scalar();
    return highest.isNull() ? 1 : qint64(std::llround(highest.toDouble())) + 1;
}

std::optional<qint64> insertNew(Database& db, const QDate& today, const QTime& now, QString* error)
{
    auto failed = [&](const QString& why) -> std::optional<qint64> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    qint64 chave = 0;
    // Numbered and stored as one unit, repeated whole if another computer held the table too long.
    const bool stored = db.atomically(QStringLiteral("abrir uma nova ordem de serviço"), [&] {
        // Two computers opening an order at the same moment must not read the same last number.
        QString lockError;
        // The numbering lock is taken before the last number is read; if it fails, its error
        // becomes the database error.
        if (!sql::lockNumbering(db, QStringLiteral("TOrdemServico"), &lockError)) {
            db.setError(lockError);
            return false;
        }
        const qint64 number = nextNumber(db);
        // Data and DataEntrega are both today; Desconto and VrTotal start at 0.
        const sql::Result r = sql::exec(db,
            QStringLiteral("INSERT INTO TOrdemServico (Codigo, Andamento, Data, HrOs, DataEntrega, ForPagamento, "
                           "Desconto, VrTotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            { number, open, sql::date(today), QVariant(now), sql::date(today), cashPayment, 0.0, 0.0 });
        // The new Chave is read as the highest Chave, and only after the insert succeeded.
        const sql::Result key
            = r.ok() ? sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM TOrdemServico")) : sql::Result();
        if (!r.ok() || !key.ok() || key.scalar().isNull()) {
            // The message carries the error of whichever step failed, the insert or the key read.
            db.setError(QStringLiteral("Não foi possível abrir uma nova ordem de serviço: %1")
                            .arg(r.ok() ? key.error : r.error));
            return false;
        }
        chave = key.scalar().toLongLong();
        return true;
    });
    if (!stored)
        return failed(db.errorText());
    return chave;
}

bool numberTaken(Database& db, double number, qint64 except)
{
    const sql::Result r = sql::select(
        db, QStringLiteral("SELECT COUNT(*) FROM TOrdemServico WHERE Codigo = ? AND Chave <> ?"), { number, except });
    // A failed count is treated as taken, so the number rule refuses rather than risk a duplicate.
    return !r.ok() || r.scalar().toInt() > 0;
}

bool deleteOrder(Database& db, qint64 chave, QString* error)
{
    Transaction tx(db);
    // The item rows go first, and the order row is deleted only if that succeeded.
    sql::Result r = sql::exec(db, QStringLiteral("DELETE FROM tbitemsordem WHERE CodVenda = ?"), { chave });
    if (r.ok())
        r = sql::exec(db, QStringLiteral("DELETE FROM TOrdemServico WHERE Chave = ?"), { chave });
    if (!r.ok() || !tx.commit()) {
        if (error)
            *error = r.ok() ? db.errorText() : r.error;
        return false;
    }
    return true;
}

StockCheck checkStock(double stock, double quantity, const QString& monitorarEstq, const QString& permiteVenda)
{
    // For example, 1,5 is accepted whatever the stock.
    if (quantity != std::trunc(quantity))
        return StockCheck::Accepted;
    // With a stock of 3, a quantity of 4 is AboveStock and 3 is Accepted.
    if (stock >= 1)
        return quantity > stock ? StockCheck::AboveStock : StockCheck::Accepted;
    // With a stock of 0,5 or below, only "N" in monitorarEstq or "S" in permiteVenda passes.
    if (monitorarEstq == QLatin1String("N") || permiteVenda == QLatin1String("S"))
        return StockCheck::Accepted;
    return StockCheck::NoStock;
}

double itemSum(Database& db, qint64 chave)
{
    // An order without items gives a null SUM, which reads as 0. Negative return lines lower the
    // sum.
    return sql::select(db,
        QStringLiteral("SELECT SUM(COALESCE(Qtd, 0) * COALESCE(ValorUni, 0)) FROM tbitemsordem WHERE CodVenda = ?"),
        { chave })
        .scalar()
        .toDouble();
}

double maxDiscountPercent(Database& db)
{
    // Reads the first configExt row; with no maximum set, only a zero discount passes
    // discountAllowed.
    return sql::select(db, QStringLiteral("SELECT Desconto FROM configExt LIMIT 1")).scalar().toDouble();
}

bool discountAllowed(double discount, double itemSum, double percent)
{
    // Amounts are cents: compare at a tenth of a cent so that 25,50 × 10 % allows exactly 2,55.
    constexpr double slack = 0.0005;
    // A negative discount is always refused, since the slack applies only to the upper limit.
    return discount >= 0 && discount <= itemSum * percent / 100.0 + slack;
}

bool administratorPasswordMatches(Database& db, const QString& typed)
{
    // An empty password fails without touching the database.
    if (typed.isEmpty())
        return false;
    // The users' table opens only with the installation's table password, as at the login.
    if (!db.tablePasswordAccepted()
        && !db.setTablePassword(settings::value(QLatin1String(settings::tablePassword)).toString()))
        return false;
    const sql::Result r = sql::select(
        db, QStringLiteral("SELECT SENHA FROM USUARIOS WHERE LOGIN = ? ORDER BY ID"), { QStringLiteral("QZW") });
    // No matching user, several matching users, or a failed read all fail.
    if (!r.ok() || r.size() != 1)
        return false;
    return passwords::verify(r.rows[0][0].toString(), typed.toLower());
}

bool isEmployee(Database& db, double code)
{
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbFunciocario WHERE Codigo = ?"), { code })
               .scalar()
               .toInt()
        > 0;
}

QString plainNumber(double value)
{
    // 15 significant digits and no trailing zeros: 12.5 becomes "12,5" and 3.0 becomes "3".
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', u',');
    return s;
}

} // namespace orders
