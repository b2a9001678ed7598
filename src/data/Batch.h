#pragma once

#include "data/Query.h"

#include <map>
#include <memory>

class QSqlQuery;

namespace sql {

// One statement for many rows, for work that writes or looks up hundreds of rows at once (one round
// trip per chunk on a server instead of one per row): the statement's %1 takes up to
// rowsPerStatement copies of rowMarks ("(?, ?, ?)" for rows of VALUES, "?" for an IN list), joined
// by commas. Each shape (a full chunk, the last one) is prepared once and run again for every chunk
// of that size. Meant for the caller's transaction: a failure is noted for Database::atomically and
// ends the run, leaving what ran to the transaction's rollback.
class Batch {
public:
    Batch(
        Database& db, const QString& statement, const QString& rowMarks, int valuesPerRow, int rowsPerStatement = 200);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Every row holds valuesPerRow values. A query's rows come back in the result, chunk after chunk;
    // affected adds up the rows each chunk changed.
    Result run(const QList<QVariantList>& rows);

private:
    Database& m_db;
    QString m_statement;
    QString m_rowMarks;
    int m_valuesPerRow;
    int m_rowsPerStatement;
    std::map<int, std::unique_ptr<QSqlQuery>> m_prepared;
};

} // namespace sql
