/*
 * Generates the SQL that keeps tbEstoqueProduto's three running figures (Entradas, Vendidos,
 * UsadosOS) up to date inside the database. SQLite gets one trigger per event with the upsert
 * written into it, and PostgreSQL gets plpgsql functions that share one upsert function,
 * kv_stock_add. The itemKinds table drives the triggers, the lists of names to drop and the sums
 * in rebuild, so a row added there reaches all of them. Suspended needs the caller's transaction
 * to be open already, and its calls must run in this order: drop the triggers, do the bulk writes,
 * then finish, which rebuilds the figures and creates the triggers again.
 */
#include "data/StockLedger.h"

#include "data/Database.h"
#include "data/Dialect.h"
#include "data/Query.h"

namespace stockledger {

namespace {

    // One kind of item that takes from stock: its table, the field that links it to its parent, the
    // parent (a sale or a service order) with the field that says whether it counts, and which running
    // figure it moves.
    struct ItemKind {
        // Becomes part of every trigger and function name, as in kv_stock_sale_item_insert, so it
        // must be unique within itemKinds.
        const char* name; // for the triggers' and functions' names
        // The items table, whose rows carry the product (CodBarra), the quantity (Qtd) and the
        // tracking flag (Monitorar).
        const char* items;
        // The items field that holds its parent's Chave.
        const char* link;
        // The parent table, joined to the items on its Chave field.
        const char* parent;
        // The parent field whose value 'PV' makes its items count.
        const char* kind;
        // The index into amounts(). 0 is Entradas, which only the stock entries use, so item kinds
        // take 1 or 2.
        int column; // 1 Vendidos, 2 UsadosOS
        // The first key of pg_advisory_xact_lock. Each kind has its own class, so a sale and an
        // order with the same Chave do not share a lock.
        int lockClass; // PostgreSQL: advisory locks that keep an item and its parent's kind in step
    };

    // Each kind yields six SQLite triggers, two PostgreSQL functions with four triggers, and one
    // SELECT in rebuild.
    const ItemKind itemKinds[] = {
        { "sale", "tbItems", "Link", "tbVendas", "VenOs", 1, 1263293011 },
        { "order", "tbitemsordem", "CodVenda", "TOrdemServico", "OsOc", 2, 1263293012 },
    };

    // The three amounts of a movement, with the amount in its own column and zeros in the others.
    QString amounts(int column, const QString& amount)
    {
        // The slots follow insertHead's column order, so column must be 0, 1 or 2. For example,
        // amounts(1, "-x") gives "0, -x, 0".
        QStringList out { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
        out[column] = amount;
        return out.join(QStringLiteral(", "));
    }

    // Adds a movement to a product's running figures, making its row when it has none. Adding 0 to the
    // other two figures leaves them exactly as they were.
    const QString upsertTail = QStringLiteral(
        " ON CONFLICT (Codigo) DO UPDATE SET Entradas = tbEstoqueProduto.Entradas + excluded.Entradas, "
        "Vendidos = tbEstoqueProduto.Vendidos + excluded.Vendidos, "
        "UsadosOS = tbEstoqueProduto.UsadosOS + excluded.UsadosOS");
    // The column order here must match amounts() and every SELECT list fed into it.
    const QString insertHead = QStringLiteral("INSERT INTO tbEstoqueProduto (Codigo, Entradas, Vendidos, UsadosOS) ");

    // --- SQLite: the movements are written out in each trigger ---------------------------------------

    // Text compares as the fields do (without regard to case), whatever the trigger's own rules are.
    QString sqliteIs(const QString& expression, const char* value)
    {
        // COLLATE NOCASE on the right operand decides the comparison. For example,
        // sqliteIs("NEW.VenOs", "PV") gives "NEW.VenOs = 'PV' COLLATE NOCASE".
        return QStringLiteral("%1 = '%2' COLLATE NOCASE").arg(expression, QLatin1String(value));
    }

    // A row counts when it has a product, is tracked, and its parent exists with kind PV at the
    // moment the trigger runs. An item stored before its parent therefore adds nothing, and the
    // parent's insert trigger counts it later.
    QString sqliteItemCounts(const ItemKind& k, const QString& row)
    {
        return QStringLiteral(
            "%1.CodBarra IS NOT NULL AND %2 AND EXISTS (SELECT 1 FROM %3 p WHERE p.Chave = %1.%4 AND %5)")
            .arg(row, sqliteIs(row + QStringLiteral(".Monitorar"), "S"), QLatin1String(k.parent), QLatin1String(k.link),
                sqliteIs(QStringLiteral("p.") + QLatin1String(k.kind), "PV"));
    }

    // A SELECT without FROM whose WHERE is false yields no row, so an item that does not count
    // inserts nothing. For example, deleting a counted sale item with Qtd 3 adds -3 to Vendidos.
    QString sqliteItemMove(const ItemKind& k, const QString& row, const char* sign)
    {
        return insertHead
            + QStringLiteral("SELECT %1.CodBarra, %2 WHERE %3")
                  .arg(row, amounts(k.column, QStringLiteral("%1COALESCE(%2.Qtd, 0)").arg(QLatin1String(sign), row)),
                      sqliteItemCounts(k, row))
            + upsertTail + u';';
    }

    // Every stock-tracked item of one parent, by product: what the parent's kind brings in or takes out.
    QString sqliteParentMove(const ItemKind& k, const QString& row, const char* sign)
    {
        // GROUP BY turns all of one parent's items for a product into a single upsert row. Two
        // items of product 7 with Qtd 2 and 5 give one row adding 7.
        return insertHead
            + QStringLiteral(
                "SELECT i.CodBarra, %1 FROM %2 i WHERE %3 AND i.%4 = %5.Chave AND %6 AND i.CodBarra IS NOT NULL "
                "GROUP BY i.CodBarra")
                  .arg(amounts(k.column, QStringLiteral("%1COALESCE(SUM(i.Qtd), 0)").arg(QLatin1String(sign))),
                      QLatin1String(k.items), sqliteIs(row + u'.' + QLatin1String(k.kind), "PV"), QLatin1String(k.link),
                      row, sqliteIs(QStringLiteral("i.Monitorar"), "S"))
            + upsertTail + u';';
    }

    // Three triggers for the stock entries plus six per item kind. Their names must stay in step
    // with sqliteTriggerNames.
    QStringList sqliteTriggers()
    {
        QStringList out;
        // An empty condition leaves out the WHEN clause, so the trigger fires on every event of
        // its kind.
        auto trigger = [&](const QString& name, const QString& event, const QString& when, const QString& body) {
            out << QStringLiteral("CREATE TRIGGER kv_stock_%1 AFTER %2%3 BEGIN %4 END")
                       .arg(name, event, when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when, body);
        };
        // A NULL Qtd counts as 0, and a NULL Codigo adds nothing.
        const QString entryIn = insertHead
            + QStringLiteral("SELECT NEW.Codigo, %1 WHERE NEW.Codigo IS NOT NULL")
                  .arg(amounts(0, QStringLiteral("COALESCE(NEW.Qtd, 0)")))
            + upsertTail + u';';
        // The mirror of entryIn: it takes away what the old row had added.
        const QString entryOut = insertHead
            + QStringLiteral("SELECT OLD.Codigo, %1 WHERE OLD.Codigo IS NOT NULL")
                  .arg(amounts(0, QStringLiteral("-COALESCE(OLD.Qtd, 0)")))
            + upsertTail + u';';
        trigger(QStringLiteral("entry_insert"), QStringLiteral("INSERT ON tbReposicao"), {}, entryIn);
        trigger(QStringLiteral("entry_delete"), QStringLiteral("DELETE ON tbReposicao"), {}, entryOut);
        // The old row is removed and then the new one added, so a change of Codigo moves the
        // quantity between products. If Qtd goes from 5 to 7 on the same Codigo, -5 then +7 gives
        // a net +2. IS NOT treats NULL as a value, and edits to other columns skip the trigger.
        trigger(QStringLiteral("entry_update"), QStringLiteral("UPDATE ON tbReposicao"),
            QStringLiteral("OLD.Codigo IS NOT NEW.Codigo OR OLD.Qtd IS NOT NEW.Qtd"), entryOut + u' ' + entryIn);
        for (const ItemKind& k : itemKinds) {
            const QString name = QLatin1String(k.name);
            const QString items = QLatin1String(k.items);
            const QString link = QLatin1String(k.link);
            const QString parent = QLatin1String(k.parent);
            const QString kind = QLatin1String(k.kind);
            trigger(name + QStringLiteral("_item_insert"), QStringLiteral("INSERT ON ") + items, {},
                sqliteItemMove(k, QStringLiteral("NEW"), ""));
            trigger(name + QStringLiteral("_item_delete"), QStringLiteral("DELETE ON ") + items, {},
                sqliteItemMove(k, QStringLiteral("OLD"), "-"));
            // Each half is judged against the parent as it stands then, so an item that starts or
            // stops counting by this update is handled too.
            trigger(name + QStringLiteral("_item_update"), QStringLiteral("UPDATE ON ") + items,
                QStringLiteral("OLD.CodBarra IS NOT NEW.CodBarra OR OLD.Qtd IS NOT NEW.Qtd OR OLD.Monitorar IS NOT "
                               "NEW.Monitorar OR OLD.%1 IS NOT NEW.%1")
                    .arg(link),
                sqliteItemMove(k, QStringLiteral("OLD"), "-") + u' ' + sqliteItemMove(k, QStringLiteral("NEW"), ""));
            // The WHEN clause spares non-PV parents a needless sum.
            trigger(name + QStringLiteral("_insert"), QStringLiteral("INSERT ON ") + parent,
                sqliteIs(QStringLiteral("NEW.") + kind, "PV"), sqliteParentMove(k, QStringLiteral("NEW"), ""));
            trigger(name + QStringLiteral("_delete"), QStringLiteral("DELETE ON ") + parent,
                sqliteIs(QStringLiteral("OLD.") + kind, "PV"), sqliteParentMove(k, QStringLiteral("OLD"), "-"));
            // UPDATE OF fires only when kind or Chave is among the columns set. COALESCE turns a
            // NULL kind into "not PV", so 'pv' to 'PV' does not fire while 'PV' to 'XX' does.
            // sqliteParentMove's own PV check then applies only the side that counted.
            trigger(name + QStringLiteral("_update"), QStringLiteral("UPDATE OF %1, Chave ON %2").arg(kind, parent),
                QStringLiteral("COALESCE(%1, 0) <> COALESCE(%2, 0) OR OLD.Chave IS NOT NEW.Chave")
                    .arg(sqliteIs(QStringLiteral("OLD.") + kind, "PV"), sqliteIs(QStringLiteral("NEW.") + kind, "PV")),
                sqliteParentMove(k, QStringLiteral("OLD"), "-") + u' '
                    + sqliteParentMove(k, QStringLiteral("NEW"), ""));
        }
        return out;
    }

    // These must name exactly the suffixes sqliteTriggers creates. dropTriggers adds the kv_stock_
    // prefix.
    QStringList sqliteTriggerNames()
    {
        QStringList out { QStringLiteral("entry_insert"), QStringLiteral("entry_delete"),
            QStringLiteral("entry_update") };
        for (const ItemKind& k : itemKinds)
            for (const char* what : { "_item_insert", "_item_delete", "_item_update", "_insert", "_delete", "_update" })
                out << QLatin1String(k.name) + QLatin1String(what);
        return out;
    }

    // --- PostgreSQL: one function per table ----------------------------------------------------------

    // Text fields are citext there: "= 'PV'" already compares without regard to case.
    QStringList postgresTriggers()
    {
        // Opens the list with the one upsert shared by every function below, taking the amounts in
        // insertHead's column order.
        QStringList out;
        out << QStringLiteral("CREATE OR REPLACE FUNCTION kv_stock_add(code double precision, e double precision, v "
                              "double precision, "
                              "u double precision) RETURNS void LANGUAGE sql AS $$ ")
                + insertHead + QStringLiteral("VALUES (code, e, v, u)") + upsertTail + QStringLiteral(" $$");
        // One function serves all three events: TG_OP picks which of OLD and NEW apply, and on
        // UPDATE it first removes the old row and then adds the new one. The result of an AFTER
        // row trigger is ignored, hence RETURN NULL.
        out << QStringLiteral(
            "CREATE OR REPLACE FUNCTION kv_stock_entry() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF TG_OP <> 'INSERT' AND OLD.codigo IS NOT NULL THEN "
            "PERFORM kv_stock_add(OLD.codigo, -COALESCE(OLD.qtd, 0), 0, 0); END IF; "
            "IF TG_OP <> 'DELETE' AND NEW.codigo IS NOT NULL THEN "
            "PERFORM kv_stock_add(NEW.codigo, COALESCE(NEW.qtd, 0), 0, 0); END IF; "
            "RETURN NULL; END $$");
        out << QStringLiteral("CREATE TRIGGER kv_stock_entry_change AFTER INSERT OR DELETE ON tbreposicao FOR EACH ROW "
                              "EXECUTE FUNCTION kv_stock_entry()");
        // The WHEN clause keeps edits to other columns from calling the function.
        out << QStringLiteral("CREATE TRIGGER kv_stock_entry_update AFTER UPDATE ON tbreposicao FOR EACH ROW "
                              "WHEN (OLD.codigo IS DISTINCT FROM NEW.codigo OR OLD.qtd IS DISTINCT FROM NEW.qtd) "
                              "EXECUTE FUNCTION kv_stock_entry()");
        for (const ItemKind& k : itemKinds) {
            const QString name = QLatin1String(k.name);
            // The PostgreSQL text uses lower-case identifiers throughout. postgresTriggerNames
            // lowers the table names the same way for DROP.
            const QString items = QString::fromLatin1(k.items).toLower();
            const QString link = QString::fromLatin1(k.link).toLower();
            const QString parent = QString::fromLatin1(k.parent).toLower();
            const QString kind = QString::fromLatin1(k.kind).toLower();
            // An item and a change of its parent's kind (or the parent's coming and going) take the
            // same lock, so that each sees the other once it is committed and nothing is counted
            // twice or missed when two computers write them at once.
            auto lock = [&](const QString& key) {
                // hashfloat8 gives an int4, which suits the two-key form of the lock. The lock is
                // held until the transaction ends. Two keys that hash alike only make unrelated
                // writes wait.
                return QStringLiteral("PERFORM pg_advisory_xact_lock(%1, hashfloat8(CAST(%2 AS double precision))); ")
                    .arg(k.lockClass)
                    .arg(key);
            };
            // The lock comes before the EXISTS check, so the parent's kind is read only once any
            // writer holding the same key has finished.
            auto itemMove = [&](const QString& row, const char* sign) {
                return QStringLiteral("IF %1.codbarra IS NOT NULL AND %1.monitorar = 'S' AND %1.%2 IS NOT NULL THEN ")
                           .arg(row, link)
                    + lock(row + u'.' + link)
                    + QStringLiteral("IF EXISTS (SELECT 1 FROM %1 p WHERE p.chave = %2.%3 AND p.%4 = 'PV') THEN "
                                     "PERFORM kv_stock_add(%2.codbarra, %5); END IF; END IF; ")
                          .arg(parent, row, link, kind,
                              amounts(k.column, QStringLiteral("%1COALESCE(%2.qtd, 0)").arg(QLatin1String(sign), row)));
            };
            // The lock is taken only when this side is PV. Both a change to PV and a change away
            // from PV therefore lock, because one of OLD and NEW is PV. PERFORM with GROUP BY
            // calls kv_stock_add once per product.
            auto parentMove = [&](const QString& row, const char* sign) {
                return QStringLiteral("IF %1.%2 = 'PV' THEN ").arg(row, kind) + lock(row + QStringLiteral(".chave"))
                    + QStringLiteral("PERFORM kv_stock_add(i.codbarra, %1) FROM %2 i WHERE i.%3 = %4.chave AND "
                                     "i.monitorar = 'S' AND i.codbarra IS NOT NULL GROUP BY i.codbarra; END IF; ")
                          .arg(amounts(k.column, QStringLiteral("%1COALESCE(SUM(i.qtd), 0)").arg(QLatin1String(sign))),
                              items, link, row);
            };
            // On UPDATE both branches run, so the old item is taken out before the new one is put
            // in.
            out << QStringLiteral(
                "CREATE OR REPLACE FUNCTION kv_stock_%1_item() RETURNS trigger LANGUAGE plpgsql AS $$ "
                "BEGIN IF TG_OP <> 'INSERT' THEN %2END IF; IF TG_OP <> 'DELETE' THEN %3END IF; "
                "RETURN NULL; END $$")
                       .arg(name, itemMove(QStringLiteral("OLD"), "-"), itemMove(QStringLiteral("NEW"), ""));
            out << QStringLiteral("CREATE OR REPLACE FUNCTION kv_stock_%1() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                  "BEGIN IF TG_OP <> 'INSERT' THEN %2END IF; IF TG_OP <> 'DELETE' THEN %3END IF; "
                                  "RETURN NULL; END $$")
                       .arg(name, parentMove(QStringLiteral("OLD"), "-"), parentMove(QStringLiteral("NEW"), ""));
            out << QStringLiteral("CREATE TRIGGER kv_stock_%1_item_change AFTER INSERT OR DELETE ON %2 FOR EACH ROW "
                                  "EXECUTE FUNCTION kv_stock_%1_item()")
                       .arg(name, items);
            // Lists the same columns as the SQLite item update trigger.
            out << QStringLiteral("CREATE TRIGGER kv_stock_%1_item_update AFTER UPDATE ON %2 FOR EACH ROW WHEN "
                                  "(OLD.codbarra IS DISTINCT FROM NEW.codbarra OR OLD.qtd IS DISTINCT FROM NEW.qtd OR "
                                  "OLD.monitorar IS DISTINCT FROM NEW.monitorar OR OLD.%3 IS DISTINCT FROM NEW.%3) "
                                  "EXECUTE FUNCTION kv_stock_%1_item()")
                       .arg(name, items, link);
            out << QStringLiteral("CREATE TRIGGER kv_stock_%1_change AFTER INSERT OR DELETE ON %2 FOR EACH ROW "
                                  "EXECUTE FUNCTION kv_stock_%1()")
                       .arg(name, parent);
            // This compares whether each side is PV. A NULL kind gives NULL, which IS DISTINCT
            // FROM false, so NULL to 'XX' fires, but neither IF in the function applies and
            // nothing moves.
            out << QStringLiteral("CREATE TRIGGER kv_stock_%1_update AFTER UPDATE OF %3, chave ON %2 FOR EACH ROW WHEN "
                                  "((OLD.%3 = 'PV') IS DISTINCT FROM (NEW.%3 = 'PV') OR OLD.chave IS DISTINCT FROM "
                                  "NEW.chave) EXECUTE FUNCTION kv_stock_%1()")
                       .arg(name, parent, kind);
        }
        return out;
    }

    // PostgreSQL's DROP TRIGGER needs the table as well, hence the pairs: two for the entries and
    // four per item kind.
    QList<QPair<QString, QString>> postgresTriggerNames()
    {
        QList<QPair<QString, QString>> out { { QStringLiteral("kv_stock_entry_change"), QStringLiteral("tbreposicao") },
            { QStringLiteral("kv_stock_entry_update"), QStringLiteral("tbreposicao") } };
        for (const ItemKind& k : itemKinds) {
            const QString name = QStringLiteral("kv_stock_") + QLatin1String(k.name);
            const QString items = QString::fromLatin1(k.items).toLower();
            const QString parent = QString::fromLatin1(k.parent).toLower();
            out << qMakePair(name + QStringLiteral("_item_change"), items)
                << qMakePair(name + QStringLiteral("_item_update"), items)
                << qMakePair(name + QStringLiteral("_change"), parent)
                << qMakePair(name + QStringLiteral("_update"), parent);
        }
        return out;
    }

} // namespace

// The statements are meant to run in list order, since each PostgreSQL trigger needs its function
// to exist first.
QStringList createTriggers(const Dialect& dialect)
{
    return dialect.isPostgres() ? postgresTriggers() : sqliteTriggers();
}

// IF EXISTS makes dropping twice, or before the triggers were made, no error. The PostgreSQL
// functions are left in place.
QStringList dropTriggers(const Dialect& dialect)
{
    QStringList out;
    if (dialect.isPostgres()) {
        for (const auto& [trigger, table] : postgresTriggerNames())
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, table);
    } else {
        for (const QString& name : sqliteTriggerNames())
            out << QStringLiteral("DROP TRIGGER IF EXISTS kv_stock_") + name;
    }
    return out;
}

// The statements must run in this order inside one transaction: lock, empty the table, then insert
// the sums.
QStringList rebuild(const Dialect& dialect)
{
    QStringList out;
    // Movements written meanwhile by other computers wait for the new figures and add to them.
    if (dialect.isPostgres())
        out << QStringLiteral("LOCK TABLE tbestoqueproduto IN EXCLUSIVE MODE");
    out << QStringLiteral("DELETE FROM tbEstoqueProduto");
    // Every SELECT returns the product and then the three amounts in the same order. UNION ALL
    // takes the column names c, e, v and u from this first one.
    QStringList sums { QStringLiteral(
        "SELECT Codigo AS c, COALESCE(SUM(Qtd), 0) AS e, 0 AS v, 0 AS u FROM tbReposicao WHERE Codigo IS NOT NULL "
        "GROUP BY Codigo") };
    // The same rule the triggers apply, written as a join to parents with kind PV.
    for (const ItemKind& k : itemKinds)
        sums << QStringLiteral(
            "SELECT i.CodBarra, %1 FROM %2 i JOIN %3 p ON p.Chave = i.%4 WHERE i.CodBarra IS NOT NULL "
            "AND i.Monitorar = 'S' AND p.%5 = 'PV' GROUP BY i.CodBarra")
                    .arg(amounts(k.column, QStringLiteral("COALESCE(SUM(i.Qtd), 0)")), QLatin1String(k.items),
                        QLatin1String(k.parent), QLatin1String(k.link), QLatin1String(k.kind));
    // The outer GROUP BY merges a product found in several sources into one row, so after the
    // DELETE the insert meets no conflict. For example, (7,10,0,0) and (7,0,3,0) become
    // (7,10,3,0).
    out << insertHead
            + QStringLiteral("SELECT c, SUM(e), SUM(v), SUM(u) FROM (%1) m GROUP BY c")
                  .arg(sums.join(QStringLiteral(" UNION ALL ")));
    return out;
}

// If the transaction cannot begin, ok stays false, the loop stops at once and the error is the
// database's text. A failing statement returns its own error and leaves the transaction
// uncommitted.
bool rebuildNow(Database& db, QString* error)
{
    Transaction tx(db);
    bool ok = tx.ok();
    for (const QString& s : rebuild(db.dialect())) {
        if (!ok)
            break;
        const sql::Result r = sql::exec(db, s);
        if (!r.ok()) {
            if (error)
                *error = r.error;
            return false;
        }
    }
    if (ok)
        ok = tx.commit();
    if (!ok && error)
        *error = db.errorText();
    return ok;
}

// The triggers are dropped only inside an open transaction. The && stops at the first failed drop,
// so the later ones are not run.
Suspended::Suspended(Database& db)
    : m_db(db)
{
    m_ok = db.transactionDepth() > 0;
    for (const QString& s : dropTriggers(db.dialect()))
        m_ok = m_ok && sql::exec(db, s).ok();
}

// This fails at once with a fixed message when the constructor failed.
bool Suspended::finish(QString* error)
{
    if (!m_ok) {
        if (error)
            *error = QStringLiteral("o estoque corrente não pôde ser refeito");
        return false;
    }
    // Cleared before running, so ok() is false afterwards and a second call does nothing but
    // report the fixed error.
    m_ok = false;
    // The rebuild runs before the triggers return, so the bulk rows are summed once and not also
    // counted by triggers.
    for (const QString& s : rebuild(m_db.dialect()) + createTriggers(m_db.dialect())) {
        const sql::Result r = sql::exec(m_db, s);
        if (!r.ok()) {
            if (error)
                *error = r.error;
            return false;
        }
    }
    return true;
}

} // namespace stockledger
