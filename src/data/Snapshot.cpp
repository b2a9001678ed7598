#include "data/Snapshot.h"

#include "data/Database.h"
#include "data/ProductCodes.h"
#include "data/Schema.h"
#include "data/StockLedger.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString fieldList(const schema::TableDef& t)
{
    QStringList cols;
    for (const schema::Field& f : t.fields)
        cols << schema::quote(f.name);
    return cols.join(u',');
}

// The highest numbered key the table ever gave out (deleted rows included); 0 when none.
qint64 lastKeyGiven(Database& db, const schema::TableDef& t, bool* ok)
{
    QSqlQuery q(db.sql());
    if (db.engine() == Engine::PostgreSQL) {
        q.prepare(QStringLiteral("SELECT pg_sequence_last_value(CAST(pg_get_serial_sequence(?, ?) AS regclass))"));
        q.addBindValue(t.name.toLower());
        q.addBindValue(t.key.toLower());
    } else {
        q.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
        q.addBindValue(t.name);
    }
    *ok = q.exec();
    return *ok && q.next() ? q.value(0).toLongLong() : 0;
}

bool setLastKeyGiven(Database& db, const schema::TableDef& t, qint64 last)
{
    QSqlQuery q(db.sql());
    if (db.engine() == Engine::PostgreSQL) {
        // The next key is the higher of the snapshot's counter and its highest row, plus one.
        q.prepare(QStringLiteral("SELECT setval(CAST(pg_get_serial_sequence(?, ?) AS regclass), GREATEST(?, (SELECT "
                                 "COALESCE(MAX(%1), 0) FROM %2), 1), "
                                 "GREATEST(?, (SELECT COALESCE(MAX(%1), 0) FROM %2)) > 0)")
                      .arg(schema::quote(t.key), schema::quote(t.name)));
        q.addBindValue(t.name.toLower());
        q.addBindValue(t.key.toLower());
        q.addBindValue(last);
        q.addBindValue(last);
        return q.exec();
    }
    q.prepare(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"));
    q.addBindValue(t.name);
    if (!q.exec())
        return false;
    q.prepare(QStringLiteral(
        "INSERT INTO sqlite_sequence (name, seq) VALUES (?, MAX(?, (SELECT COALESCE(MAX(%1), 0) FROM %2)))")
                  .arg(schema::quote(t.key), schema::quote(t.name)));
    q.addBindValue(t.name);
    q.addBindValue(last);
    return q.exec();
}

// Copies every table (and the table password) from one open database to another, inside
// transactions the caller holds on both.
bool copyAll(Database& from, Database& to, QString* error)
{
    auto failed = [&](const QString& what, const QSqlQuery& q) {
        if (error)
            *error = what + QStringLiteral(": ") + q.lastError().text();
        return false;
    };
    // A database still holding repeated product codes is copied as it is (see productcodes).
    if (!productcodes::beforeCopy(from, to, error))
        return false;
    for (const schema::TableDef& t : schema::tables()) {
        QSqlQuery clear(to.sql());
        if (!clear.exec(QStringLiteral("DELETE FROM %1").arg(schema::quote(t.name))))
            return failed(t.fileName, clear);
        QSqlQuery read(from.sql());
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                           .arg(fieldList(t), schema::quote(t.name), from.dialect().rowKey(t))))
            return failed(t.fileName, read);
        QStringList marks;
        for (int i = 0; i < t.fields.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery write(to.sql());
        if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(schema::quote(t.name), fieldList(t), marks.join(u','))))
            return failed(t.fileName, write);
        while (read.next()) {
            for (int i = 0; i < t.fields.size(); ++i) {
                const schema::Field& f = t.fields[i];
                write.addBindValue(schema::toStorage(f, schema::fromStorage(f, read.value(i))));
            }
            if (!write.exec())
                return failed(t.fileName, write);
        }
        if (read.lastError().isValid())
            return failed(t.fileName, read);
        if (!t.key.isEmpty()) {
            bool ok = false;
            const qint64 last = lastKeyGiven(from, t, &ok);
            if (!ok || !setLastKeyGiven(to, t, last)) {
                if (error)
                    *error = QStringLiteral("%1: numeração das chaves").arg(t.fileName);
                return false;
            }
        }
    }
    if (!productcodes::afterCopy(from, to, error))
        return false;
    QSqlQuery pw(from.sql());
    if (!pw.exec(QStringLiteral("SELECT valor FROM %1 WHERE chave = 'table_password'").arg(from.metaTableName()))
        || !pw.next())
        return failed(QStringLiteral("senha de tabela"), pw);
    QSqlQuery set(to.sql());
    set.prepare(QStringLiteral("UPDATE %1 SET valor = ? WHERE chave = 'table_password'").arg(to.metaTableName()));
    set.addBindValue(pw.value(0));
    if (!set.exec())
        return failed(QStringLiteral("senha de tabela"), set);

    // The shop's own settings travel with its data; an archive made before there were any
    // leaves none behind.
    const QString like = QLatin1String(Database::shopSettingPrefix) + u'%';
    QSqlQuery clear(to.sql());
    clear.prepare(QStringLiteral("DELETE FROM %1 WHERE chave LIKE ?").arg(to.metaTableName()));
    clear.addBindValue(like);
    if (!clear.exec())
        return failed(QStringLiteral("configurações da loja"), clear);
    QSqlQuery shop(from.sql());
    shop.prepare(QStringLiteral("SELECT chave, valor FROM %1 WHERE chave LIKE ?").arg(from.metaTableName()));
    shop.addBindValue(like);
    if (!shop.exec())
        return failed(QStringLiteral("configurações da loja"), shop);
    QSqlQuery add(to.sql());
    add.prepare(QStringLiteral("INSERT INTO %1 (chave, valor) VALUES (?, ?)").arg(to.metaTableName()));
    while (shop.next()) {
        add.addBindValue(shop.value(0));
        add.addBindValue(shop.value(1));
        if (!add.exec())
            return failed(QStringLiteral("configurações da loja"), add);
    }
    return true;
}

// A read-only transaction that sees one moment of the source for the whole copy.
bool beginSnapshot(Database& db)
{
    QSqlQuery q(db.sql());
    return q.exec(db.engine() == Engine::PostgreSQL ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                                    : QStringLiteral("BEGIN"));
}

void endSnapshot(Database& db) { QSqlQuery(db.sql()).exec(QStringLiteral("ROLLBACK")); }

// Opening a second database makes it the program's current one; the program's own stays current.
// Copies into target inside one transaction, with the running stock made once from the copied
// movements instead of row by row as they arrive.
bool copyInto(Database& source, Database& target, QString* error)
{
    Transaction tx(target);
    if (!tx.ok()) {
        if (error)
            *error = target.errorText();
        return false;
    }
    stockledger::Suspended stock(target);
    return stock.ok() && copyAll(source, target, error) && stock.finish(error) && tx.commit();
}

} // namespace

namespace snapshot {

bool write(Database& source, const QString& folder, QString* error)
{
    if (Database::existsIn(folder)) {
        if (error)
            *error = QStringLiteral("Já existe um banco de dados em \"%1\".").arg(folder);
        return false;
    }
    KeepCurrentDatabase keep;
    Database target;
    // The new file starts as a delivered database; everything in it is replaced by the copy.
    const Database::Provisioning p { QStringLiteral("-"), QStringLiteral("-") };
    if (!target.open(folder, &p)) {
        if (error)
            *error = target.errorText();
        return false;
    }
    if (source.transactionDepth() > 0 || !beginSnapshot(source)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler o banco de dados de uma só vez.");
        return false;
    }
    const bool ok = copyInto(source, target, error);
    endSnapshot(source);
    return ok;
}

bool load(Database& target, const QString& folder, QString* error)
{
    KeepCurrentDatabase keep;
    Database source;
    if (!source.open(folder)) {
        if (error)
            *error = source.errorText();
        return false;
    }
    if (!beginSnapshot(source)) {
        if (error)
            *error = source.errorText();
        return false;
    }
    const bool ok = copyInto(source, target, error);
    endSnapshot(source);
    return ok;
}

} // namespace snapshot
