/*
 * Keeps the unique index on product codes in step with the data. repeated and indexed read the
 * database's current state. ensureIndex makes the index only when no code repeats, taking its
 * CREATE statement from the dialect's statements for the products table. dropIndex, beforeCopy and
 * afterCopy bracket a bulk copy between two databases. migrate either makes the index or reports
 * the repeats and writes them to a file.
 */
#include "data/ProductCodes.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace productcodes {

namespace {

    const schema::TableDef& products() { return *schema::table(QStringLiteral("tbProdutos")); }

    const schema::Index& uniqueIndex()
    {
        for (const schema::Index& ix : products().indexes)
            if (ix.unique)
                return ix;
        // qFatal does not return, so a catalogue without a unique index on the products table
        // stops the program at the first call.
        qFatal("productcodes: the catalogue has no unique index on the product code");
    }

    // The index's name as the engine keeps it.
    QString storedName(Database& db)
    {
        const QString name = products().name + u'_' + uniqueIndex().name;
        // PostgreSQL keeps the name in lower case, so the lookup in pg_indexes needs the folded
        // form. SQLite keeps it as written.
        return db.engine() == Engine::PostgreSQL ? name.toLower() : name;
    }

    // Codes are held as numbers and shown rounded and padded to 13 digits, so 789123 reads
    // "0000000789123".
    QString codeText(double code) { return QStringLiteral("%1").arg(std::llround(code), 13, 10, QLatin1Char('0')); }

    bool fail(QString* error, const QSqlQuery& q)
    {
        if (error)
            *error = q.lastError().text();
        return false;
    }

    bool exec(Database& db, const QString& statement, QString* error)
    {
        QSqlQuery q(db.sql());
        // fail runs only when exec fails, and it always yields false.
        return q.exec(statement) || fail(error, q);
    }

} // namespace

QList<double> repeated(Database& db)
{
    QSqlQuery q(db.sql());
    QList<double> out;
    // NULL codes are left out, so products without a code never count as repeated. A failed query
    // gives an empty list, the same as no repeats.
    if (q.exec(QStringLiteral("SELECT Codigo FROM tbProdutos WHERE Codigo IS NOT NULL GROUP BY Codigo "
                              "HAVING COUNT(*) > 1 ORDER BY Codigo")))
        while (q.next())
            out << q.value(0).toDouble();
    return out;
}

bool indexed(Database& db)
{
    QSqlQuery q(db.sql());
    q.prepare(db.engine() == Engine::PostgreSQL
            ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?")
            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"));
    q.addBindValue(storedName(db));
    // A query that fails counts as "not indexed".
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

bool ensureIndex(Database& db, QString* error)
{
    if (indexed(db))
        return true;
    // Repeated codes would make the unique index fail. Returning false with error untouched lets
    // afterCopy fill in the list of repeats.
    if (!repeated(db).isEmpty())
        return false;
    const schema::Index& ix = uniqueIndex();
    for (QString s : db.dialect().createStatements(products())) {
        // Only the dialect's CREATE UNIQUE INDEX statement that names this index is used, with the
        // name matched without regard to case.
        if (!s.startsWith(QLatin1String("CREATE UNIQUE INDEX")) || !s.contains(ix.name, Qt::CaseInsensitive))
            continue;
        // Another computer may have made it a moment ago.
        s.replace(QLatin1String("CREATE UNIQUE INDEX"), QLatin1String("CREATE UNIQUE INDEX IF NOT EXISTS"));
        return exec(db, s, error);
    }
    // When no statement matched, the result is false and error is left unset.
    return false;
}

QString repeatedMessage(const QList<double>& codes)
{
    QStringList shown;
    for (double c : codes)
        shown << codeText(c);
    return QStringLiteral("Há produtos cadastrados com o mesmo código: %1.\n"
                          "Cada código deve pertencer a um só produto (ele é o código de barras impresso). Exclua "
                          "ou cadastre de novo com outro código os produtos repetidos.")
        .arg(shown.join(QStringLiteral(", ")));
}

bool dropIndex(Database& db, QString* error)
{
    return exec(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(db.dialect().identifier(storedName(db))), error);
}

bool beforeCopy(Database& from, Database& to, QString* error)
{
    // Only a target that has the index, copying from a source without it, needs the drop. The
    // source is the side that may hold repeats.
    if (indexed(from) || !indexed(to))
        return true;
    return dropIndex(to, error);
}

bool afterCopy(Database& from, Database& to, QString* error)
{
    // Nothing is restored when the source had no index. Otherwise a failure without an engine
    // error is the repeated-codes case, told with the target's own repeats.
    if (!indexed(from) || ensureIndex(to, error))
        return true;
    if (error && error->isEmpty())
        *error = repeatedMessage(repeated(to));
    return false;
}

bool migrate(Database& db, QString* report, QString* error)
{
    const QList<double> codes = repeated(db);
    if (codes.isEmpty())
        return ensureIndex(db, error);
    // The shop keeps working: the codes are told, written down, and the index waits for them.
    *report = repeatedMessage(codes);
    QStringList lines;
    for (double c : codes)
        lines << codeText(c);
    const QString path = folders::work() + QStringLiteral("/codigos_repetidos.txt");
    // QSaveFile replaces the file only on commit, so a failed write leaves an earlier list whole.
    // A failure only drops the note saying where the list is.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write((QStringLiteral("Códigos de produto repetidos (cada um deve pertencer a um só produto):\n")
            + lines.join(u'\n') + u'\n')
                       .toUtf8());
        if (file.commit())
            *report += QStringLiteral("\n\nA lista foi gravada em \"%1\".").arg(QDir::toNativeSeparators(path));
    }
    // The result is true even with repeats: the step succeeds, and the index waits.
    return true;
}

} // namespace productcodes
