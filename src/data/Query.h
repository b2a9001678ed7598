#pragma once

#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class Database;

// Bound statements over the database: aggregates, joins, reports, deletes. The statement text is
// always a constant of the program; every value goes in as a bound parameter, positional ("?")
// or named (":vNome").
namespace sql {

struct Result {
    QStringList columns;
    QList<QVariantList> rows;
    QString error;
    QSqlError failure; // what the engine said, when error came from it
    int affected = 0;

    bool ok() const { return error.isEmpty(); }
    int size() const { return int(rows.size()); }
    int column(const QString& name) const; // without regard to case; -1 when absent
    QVariant value(int row, const QString& columnName) const;
    // First column of the first row; a null QVariant when there is no row (a sum over no rows).
    QVariant scalar() const;
};

Result select(Database& db, const QString& statement, const QVariantList& binds = {});
Result select(Database& db, const QString& statement, const QVariantMap& named);
Result exec(Database& db, const QString& statement, const QVariantList& binds = {});
Result exec(Database& db, const QString& statement, const QVariantMap& named);

// Inside a transaction: holds the numbering of a table until the transaction ends, so that reading
// the last number and inserting the next one never interleaves with another computer doing the
// same. False (with error set) when the lock could not be taken.
bool lockNumbering(Database& db, const QString& tableName, QString* error = nullptr);

// A date as the database keeps it, for binding to a date column.
QVariant date(const QDate& d);

} // namespace sql
