/*
 * Runs bound SQL statements for the free functions and for Batch. select and exec differ only in
 * whether rows are collected. Both go through run, which calls runOnce and, outside a transaction,
 * retries once after a lost connection or a busy lock. bindable converts values on the way in and
 * asStored converts results on the way out, so dates and times read as ISO text on both engines.
 * Batch prepares one statement per chunk size and reuses it.
 */
#include "data/Query.h"

#include "data/Batch.h"

#include "data/Database.h"
#include "data/Schema.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sql {

namespace {

QVariant bindable(const QVariant& v)
{
    // Dates and times are stored as ISO text; a QDate bound directly would not compare with them.
    switch (v.typeId()) {
    case QMetaType::QDate:
        // An invalid date binds as NULL rather than as empty text.
        return v.toDate().isValid() ? QVariant(v.toDate().toString(Qt::ISODate)) : QVariant();
    case QMetaType::QTime:
        // Times are written to the second, with no milliseconds.
        return v.toTime().isValid() ? QVariant(v.toTime().toString(QStringLiteral("HH:mm:ss"))) : QVariant();
    default:
        return v;
    }
}

// Results read the same on both engines: dates and times as SQLite keeps them (ISO text), where
// PostgreSQL hands over typed values.
QVariant asStored(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
        // A null typed date or time stays a null QVariant; a valid one becomes the same text
        // bindable would bind.
        return v.isNull() ? QVariant() : bindable(v);
    default:
        return v;
    }
}

template <typename Bind> Result runOnce(Database& db, const QString& statement, bool wantRows, bool hasValues, Bind bind)
{
    Result r;
    // Any statement whose text mentions "usuarios", in any case, needs permission to open
    // USUARIOS. The test is on the text, so a column or alias containing the word triggers it too.
    if (statement.contains(QLatin1String("usuarios"), Qt::CaseInsensitive) && !db.mayOpen(QStringLiteral("USUARIOS"))) {
        r.error = db.errorText();
        return r;
    }
    QSqlQuery q(db.sql());
    q.setForwardOnly(true);
    // A statement without values runs as it is (PostgreSQL prepares only queries, not DDL).
    const bool direct = !hasValues;
    if (!direct && !q.prepare(statement)) {
        r.failure = q.lastError();
        r.error = q.lastError().text();
        return r;
    }
    if (!direct)
        bind(q);
    // A direct run hands the text to exec, while a prepared run executes what prepare() accepted.
    if (direct ? !q.exec(statement) : !q.exec()) {
        r.failure = q.lastError();
        r.error = q.lastError().text();
        return r;
    }
    if (wantRows && q.isSelect()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << asStored(q.value(i));
            r.rows << row;
        }
        // An error while stepping through rows keeps the rows read so far, but it sets error, so
        // ok() is false.
        if (q.lastError().isValid()) {
            r.failure = q.lastError();
            r.error = q.lastError().text();
        }
    }
    r.affected = q.numRowsAffected();
    return r;
}

template <typename Bind> Result run(Database& db, const QString& statement, bool wantRows, bool hasValues, Bind bind)
{
    Result r = runOnce(db, statement, wantRows, hasValues, bind);
    if (r.ok())
        return r;
    // Every failure is passed to noteFailure before any retry is decided, and the second failure
    // is passed on as well.
    db.noteFailure(r.failure);
    // Outside a transaction the statement is a unit of its own: after a lost connection or a lock
    // held too long it runs once more. Inside one, the unit that holds it repeats the whole.
    if (db.transactionDepth() > 0)
        return r;
    // After a lost connection the statement runs again only if reconnect succeeds. Any other
    // failure runs again only when it is classified as Busy.
    if (db.connectionLost(r.failure)) {
        if (!db.reconnect()) {
            r.error = db.errorText();
            return r;
        }
    } else if (db.classify(r.failure) != Database::Failure::Busy)
        return r;
    // There is at most one retry. The same bind callable is used, so the same values are bound
    // again.
    r = runOnce(db, statement, wantRows, hasValues, bind);
    if (!r.ok()) {
        db.noteFailure(r.failure);
        // Said to the operator after "Não foi possível ...:", in place of the engine's words.
        if (db.classify(r.failure) == Database::Failure::Busy)
            r.error = QStringLiteral("outro computador está usando estes dados e não os liberou a tempo. Tente de novo "
                                     "em alguns instantes.");
    }
    return r;
}

} // namespace

int Result::column(const QString& name) const
{
    // When two columns share a name, the first one wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Result::value(int row, const QString& columnName) const
{
    const int c = column(columnName);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows[row][c];
}

// A first row with no columns also gives a null QVariant.
QVariant Result::scalar() const { return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first(); }

Result select(Database& db, const QString& statement, const QVariantList& binds)
{
    // An empty bind list makes run execute the text directly, without prepare.
    return run(db, statement, true, !binds.isEmpty(), [&](QSqlQuery& q) {
        for (const QVariant& v : binds)
            q.addBindValue(bindable(v));
    });
}

Result select(Database& db, const QString& statement, const QVariantMap& named)
{
    return run(db, statement, true, !named.isEmpty(), [&](QSqlQuery& q) {
        for (auto it = named.begin(); it != named.end(); ++it)
            q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), bindable(it.value()));
    });
}

Result exec(Database& db, const QString& statement, const QVariantList& binds)
{
    return run(db, statement, false, !binds.isEmpty(), [&](QSqlQuery& q) {
        for (const QVariant& v : binds)
            q.addBindValue(bindable(v));
    });
}

Result exec(Database& db, const QString& statement, const QVariantMap& named)
{
    return run(db, statement, false, !named.isEmpty(), [&](QSqlQuery& q) {
        for (auto it = named.begin(); it != named.end(); ++it)
            q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), bindable(it.value()));
    });
}

Batch::Batch(Database& db, const QString& statement, const QString& rowMarks, int valuesPerRow, int rowsPerStatement)
    : m_db(db)
    , m_statement(statement)
    , m_rowMarks(rowMarks)
    , m_valuesPerRow(valuesPerRow)
    , m_rowsPerStatement(qMax(1, rowsPerStatement))
{
}

Batch::~Batch() = default;

Result Batch::run(const QList<QVariantList>& rows)
{
    Result r;
    auto failed = [&](const QSqlQuery& q) {
        r.failure = q.lastError();
        r.error = q.lastError().text();
        m_db.noteFailure(r.failure);
        return r;
    };
    // Rows go in chunks: with 250 rows and 100 per statement the chunks are 100, 100 and 50. The
    // last chunk needs its own prepared statement.
    for (qsizetype first = 0; first < rows.size(); first += m_rowsPerStatement) {
        const int count = int(qMin<qsizetype>(m_rowsPerStatement, rows.size() - first));
        // One prepared statement is cached for each chunk size. The reference lets a newly made
        // one be stored in the map.
        std::unique_ptr<QSqlQuery>& q = m_prepared[count];
        if (!q) {
            // Only the number of marks comes from here: the statement and its marks are the caller's
            // text, the values are all bound.
            QStringList marks;
            for (int i = 0; i < count; ++i)
                marks << m_rowMarks;
            q = std::make_unique<QSqlQuery>(m_db.sql());
            q->setForwardOnly(true);
            // The statement's %1 is replaced by the row marks repeated count times. With marks
            // "(?, ?)" and count 3 it becomes "(?, ?), (?, ?), (?, ?)".
            if (!q->prepare(m_statement.arg(marks.join(QStringLiteral(", ")))))
                return failed(*q);
        }
        for (qsizetype row = first; row < first + count; ++row) {
            const QVariantList& values = rows[row];
            for (int i = 0; i < m_valuesPerRow; ++i)
                q->addBindValue(bindable(values.value(i)));
        }
        // A failure returns at once. Earlier chunks stay executed, and the result carries the rows
        // collected so far.
        if (!q->exec())
            return failed(*q);
        if (q->isSelect()) {
            const int columns = q->record().count();
            while (q->next()) {
                QVariantList out;
                out.reserve(columns);
                for (int i = 0; i < columns; ++i)
                    out << asStored(q->value(i));
                r.rows << out;
            }
            if (q->lastError().isValid())
                return failed(*q);
        } else {
            // affected is summed over all chunks.
            r.affected += q->numRowsAffected();
        }
        // finish() releases the current result, so the cached statement can run again for the next
        // chunk of the same size.
        q->finish();
    }
    return r;
}

QVariant date(const QDate& d) { return bindable(d); }

bool lockNumbering(Database& db, const QString& tableName, QString* error)
{
    const schema::TableDef* def = schema::table(tableName);
    if (!def) {
        if (error)
            *error = QStringLiteral("tabela desconhecida: %1").arg(tableName);
        return false;
    }
    // SQLite's transactions start with the write lock already held; the server needs its own.
    const QString statement = db.dialect().lockNumbering(*def);
    // On SQLite the statement is empty, so nothing runs and the lock counts as taken.
    if (statement.isEmpty())
        return true;
    // The statement runs through exec, and it is meant to be inside a transaction, where run does
    // not retry a failure.
    const Result r = exec(db, statement);
    if (!r.ok() && error)
        *error = r.error;
    return r.ok();
}

} // namespace sql
