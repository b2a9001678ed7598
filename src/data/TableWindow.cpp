// The SQL of a table's view and the window of rows it reads: keyset statements on the named order,
// a page at a time, so nothing reads rows it will not show.
#include "data/Table.h"

#include "data/Database.h"
#include "data/RecordRules.h"
#include "platform/Prompt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

using schema::Field;
using schema::FieldType;

// --- SQL of the view ----------------------------------------------------------------------------

QString Table::orderClause(bool forward, const QString& idColumn) const
{
    const Dialect& d = m_db->dialect();
    QStringList parts;
    for (const QString& f : m_orderFields)
        parts << (forward ? d.ascending(schema::quote(f)) : d.descending(schema::quote(f)));
    // The row key comes last, so rows with equal order fields still keep one fixed order. read
    // passes kv_id here because its outer union names the key column by that alias.
    const QString id = idColumn.isEmpty() ? rowKey() : idColumn;
    // Only the key gets a literal DESC. The order fields are wrapped by the dialect's ascending
    // and descending.
    parts << (forward ? id : id + QStringLiteral(" DESC"));
    return parts.join(QStringLiteral(", "));
}

// Joins the master link, the range and the user filter with AND, appending binds in the same order
// as their placeholders. It returns an empty string on error, which every caller treats as a
// failed read. With no condition it returns 1 = 1, so callers can always AND it.
QString Table::whereClause(QVariantList& binds, QString* error) const
{
    QStringList parts;
    if (m_hasMaster) {
        const Field* f = m_def->field(m_masterField);
        const QVariant v = schema::toStorage(*f, m_masterValue);
        // A master value with no storage form makes the view match no rows.
        if (v.isNull())
            parts << QStringLiteral("1 = 0"); // no parent record, no details
        else {
            parts << schema::quote(f->name) + QStringLiteral(" = ?");
            binds << v;
        }
    }
    if (m_hasRange) {
        // The range runs over the first order field, or over the table's key when no order is set.
        // With neither there is nothing to range over.
        const QString first = m_orderFields.isEmpty() ? (m_def->key.isEmpty() ? QString() : m_def->key) : m_orderFields.first();
        if (first.isEmpty()) {
            if (error)
                *error = QStringLiteral("A tabela %1 não tem ordem para a faixa pedida.").arg(m_def->fileName);
            return {};
        }
        const Field* f = m_def->field(first);
        // A bound that is invalid or null leaves that side open. With only m_rangeFrom set the
        // clause is just field >= ?.
        if (m_rangeFrom.isValid() && !m_rangeFrom.isNull()) {
            parts << schema::quote(f->name) + QStringLiteral(" >= ?");
            binds << schema::toStorage(*f, m_rangeFrom);
        }
        if (m_rangeTo.isValid() && !m_rangeTo.isNull()) {
            parts << schema::quote(f->name) + QStringLiteral(" <= ?");
            binds << schema::toStorage(*f, m_rangeTo);
        }
    }
    if (!m_filter.isEmpty()) {
        const QString s = m_filter.toSql(*m_def, binds, error, m_db->dialect());
        // When toSql returns empty the whole clause fails, with the error that toSql wrote.
        if (s.isEmpty())
            return {};
        // The parentheses keep any OR inside the filter from mixing with the ANDs around it.
        parts << u'(' + s + u')';
    }
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

QString Table::rowKey() const { return m_db->dialect().rowKey(*m_def); }

// The fields are listed in definition order. read and readRows rely on this when they map column
// i+2 or i+1 back to field i.
QString Table::columns() const
{
    QStringList cols;
    for (const Field& f : m_def->fields)
        cols << schema::quote(f.name);
    return cols.join(u',');
}

// values is a whole row in field order. The order fields' values are picked out by their index and
// converted to storage form, so they can be bound against the columns.
QVariantList Table::keyOf(const QVariantList& values) const
{
    QVariantList key;
    for (const QString& name : m_orderFields) {
        const int i = m_def->fieldIndex(name);
        key << schema::toStorage(m_def->fields[i], values.value(i));
    }
    return key;
}

// Unlike keyOf, values here already follow the order fields, and the key is cut to the shorter of
// the two lists.
QVariantList Table::storedKey(const QVariantList& values) const
{
    QVariantList key;
    for (int i = 0; i < std::min<int>(int(values.size()), int(m_orderFields.size())); ++i)
        key << schema::toStorage(*m_def->field(m_orderFields[i]), values[i]);
    return key;
}

QList<Table::Part> Table::parts(const QVariantList& key, std::optional<qint64> id, Side side) const
{
    // The view is ordered by its fields and then the row key, with empty values first. The rows on
    // one side of a key are a few ranges of that order: those sharing the first j fields and lying
    // beyond it on field j+1, for each j. Written as separate conditions, each one is a plain range
    // of the order's index on both engines, where one condition joined with OR would not be, and
    // an empty value needs IS NULL where a comparison would say nothing.
    const int n = std::min<int>(int(key.size()), int(m_orderFields.size()));
    // The row key breaks ties only when the key covers every order field. A shorter key compares
    // only its prefix.
    const bool withId = id.has_value() && n == int(m_orderFields.size());
    auto column = [&](int j) { return schema::quote(m_def->field(m_orderFields[j])->name); };
    auto prefix = [&](int count) {
        Part p;
        for (int j = 0; j < count; ++j) {
            if (j > 0)
                p.sql += QStringLiteral(" AND ");
            // An empty key value is matched with IS NULL, because = ? with a null bind matches no
            // row.
            if (key[j].isNull())
                p.sql += column(j) + QStringLiteral(" IS NULL");
            else {
                p.sql += column(j) + QStringLiteral(" = ?");
                p.binds << key[j];
            }
        }
        return p;
    };
    QList<Part> out;
    // An invalid bind means the condition has no placeholder.
    auto add = [&](Part p, const QString& condition, const QVariant& bind = {}) {
        p.sql += (p.sql.isEmpty() ? QString() : QStringLiteral(" AND ")) + condition;
        if (bind.isValid())
            p.binds << bind;
        out << p;
    };
    // With n = 0 the prefix is empty, and 1 = 1 keeps the SQL valid.
    auto all = [](Part p) {
        if (p.sql.isEmpty())
            p.sql = QStringLiteral("1 = 1");
        return p;
    };
    const QString idColumn = rowKey();
    switch (side) {
    case Side::Equal:
        // Without the row key, every row equal on the prefix is taken.
        if (withId)
            add(prefix(n), idColumn + QStringLiteral(" = ?"), *id);
        else
            out << all(prefix(n));
        break;
    case Side::After:
    case Side::AtOrAfter:
        if (withId)
            add(prefix(n), idColumn + (side == Side::After ? QStringLiteral(" > ?") : QStringLiteral(" >= ?")), *id);
        else if (side == Side::AtOrAfter)
            out << all(prefix(n));
        // For order (A, B), key (a, b) and id 7, After gives: A = a AND B = b AND id > 7; then A =
        // a AND B > b; then A > a. When b is empty, the second part becomes B IS NOT NULL, since
        // every value sorts after an empty one.
        for (int j = n - 1; j >= 0; --j) {
            if (key[j].isNull())
                add(prefix(j), column(j) + QStringLiteral(" IS NOT NULL"));
            else
                add(prefix(j), column(j) + QStringLiteral(" > ?"), key[j]);
        }
        break;
    case Side::Before:
        if (withId)
            add(prefix(n), idColumn + QStringLiteral(" < ?"), *id);
        for (int j = n - 1; j >= 0; --j) {
            if (key[j].isNull())
                continue; // nothing sorts before an empty value
            // For the same key, Before gives: id < 7; A = a AND B < b; A = a AND B IS NULL; A < a;
            // A IS NULL.
            add(prefix(j), column(j) + QStringLiteral(" < ?"), key[j]);
            add(prefix(j), column(j) + QStringLiteral(" IS NULL"));
        }
        break;
    }
    return out;
}

QSqlQuery* Table::run(const QString& statement, const QVariantList& binds) const
{
    // On the first failure, runOnce has already set m_lastReadFailure and m_readError.
    if (QSqlQuery* q = runOnce(statement, binds))
        return q;
    // A server restarted since the last read: this read opens the connection again and reads once
    // more, so the screen carries on without the program being restarted.
    const QSqlError why = m_lastReadFailure;
    m_db->noteFailure(why);
    // Inside a transaction the failure is returned as it is, with no retry and no reconnect.
    if (m_db->transactionDepth() > 0)
        return nullptr;
    // Another computer was storing for longer than the wait (on the file, a commit keeps readers
    // out): one more read, and then a message the operator understands, not the engine's.
    if (m_db->classify(why) == Database::Failure::Busy) {
        if (QSqlQuery* q = runOnce(statement, binds))
            return q;
        // The operator's message replaces the engine's text only when the second try is also busy.
        // Otherwise m_readError keeps runOnce's text.
        if (m_db->classify(m_lastReadFailure) == Database::Failure::Busy)
            m_readError = QStringLiteral("outro computador está usando estes dados e não os liberou a tempo. Tente de "
                                         "novo em alguns instantes.");
        return nullptr;
    }
    // A failure that is neither busy nor a lost connection is returned at once.
    if (!m_db->connectionLost(why))
        return nullptr;
    if (!m_db->reconnect()) {
        m_readError = m_db->errorText();
        return nullptr;
    }
    return runOnce(statement, binds);
}

// Prepared queries are cached by their SQL text. Binds are positional, by index. The pointer
// returned points into the cache, and each caller calls finish on it when done reading.
QSqlQuery* Table::runOnce(const QString& statement, const QVariantList& binds) const
{
    auto it = m_statements.find(statement);
    if (it == m_statements.end()) {
        // At 32 statements the whole cache is dropped, not just one entry.
        if (m_statements.size() >= 32)
            m_statements.clear();
        QSqlQuery q(m_db->sql());
        // Forward-only, because each result is read once from start to end.
        q.setForwardOnly(true);
        if (!q.prepare(statement)) {
            m_lastReadFailure = q.lastError();
            m_readError = q.lastError().text();
            return nullptr;
        }
        it = m_statements.insert(statement, q);
    }
    QSqlQuery* q = &it.value();
    for (int i = 0; i < binds.size(); ++i)
        q->bindValue(i, binds[i]);
    if (!q->exec()) {
        m_lastReadFailure = q->lastError();
        m_readError = q->lastError().text();
        // Releases the failed execution, so the cached query can run again.
        q->finish();
        return nullptr;
    }
    return q;
}

// Each part of each walk becomes one SELECT with its own ORDER BY and LIMIT. kv_part tags a row
// with its walk's index, and kv_id carries the row key. All the SELECTs go out as one statement.
std::optional<QList<QList<Table::Row>>> Table::read(const QList<Walk>& walks) const
{
    m_readError.clear();
    QVariantList viewBinds;
    QString error;
    const QString where = whereClause(viewBinds, &error);
    if (where.isEmpty()) {
        m_readError = error;
        return std::nullopt;
    }
    QStringList selects;
    QVariantList binds;
    for (int w = 0; w < walks.size(); ++w) {
        for (const Part& p : walks[w].parts) {
            selects << QStringLiteral(
                "SELECT %1 AS kv_part, %2 AS kv_id, %3 FROM %4 WHERE %5 AND (%6) ORDER BY %7 LIMIT %8")
                           .arg(QString::number(w), rowKey(), columns(), schema::quote(m_def->name), where, p.sql,
                               orderClause(walks[w].forward), QString::number(walks[w].limit));
            binds << viewBinds << p.binds;
        }
    }
    // Sized to the walks, so a walk that brings no rows still has its empty list.
    QList<QList<Row>> out(walks.size());
    if (selects.isEmpty())
        return out;
    QString statement;
    if (selects.size() == 1)
        statement = selects.first();
    else {
        // Each range walks its own stretch of the index and stops at its limit; the few rows they
        // bring are put in view order together.
        for (int i = 0; i < selects.size(); ++i)
            selects[i] = QStringLiteral("SELECT * FROM (%1) AS kv_s%2").arg(selects[i]).arg(i);
        statement = QStringLiteral("SELECT * FROM (%1) AS kv_w ORDER BY %2")
                        .arg(selects.join(QStringLiteral(" UNION ALL ")), orderClause(true, QStringLiteral("kv_id")));
    }
    QSqlQuery* q = run(statement, binds);
    if (!q)
        return std::nullopt;
    const int fieldCount = int(m_def->fields.size());
    // Column 0 is kv_part, column 1 is kv_id, and the table's fields start at column 2.
    while (q->next()) {
        Row row;
        row.id = q->value(1).toLongLong();
        row.values.reserve(fieldCount);
        for (int i = 0; i < fieldCount; ++i)
            row.values << schema::fromStorage(m_def->fields[i], q->value(i + 2));
        out[q->value(0).toInt()] << std::move(row);
    }
    q->finish();
    for (int w = 0; w < walks.size(); ++w) {
        QList<Row>& rows = out[w];
        // A lone SELECT returns a backward walk in descending order, so it is reversed into view
        // order. In the union, the outer ORDER BY has already put the rows in view order.
        if (selects.size() == 1) {
            if (!walks[w].forward)
                std::reverse(rows.begin(), rows.end());
        } else if (rows.size() > walks[w].limit) {
            // In view order: a forward walk keeps the rows nearest its start, a backward one those
            // nearest its end.
            if (walks[w].forward)
                rows.resize(walks[w].limit);
            else
                rows.remove(0, rows.size() - walks[w].limit);
        }
    }
    return out;
}

std::optional<Table::Row> Table::readById(qint64 id) const
{
    // A single forward walk of one row on the row key, still inside the view's conditions. A read
    // error gives nullopt, and a row outside the view gives an empty Row; callers treat an id
    // below zero as not found.
    const auto rows = read({ Walk { { Part { rowKey() + QStringLiteral(" = ?"), { id } } }, true, 1 } });
    if (!rows)
        return std::nullopt;
    return rows->first().isEmpty() ? Row() : rows->first().first();
}

QList<Table::Row> Table::rowsAfter(const Row& row, int count) const
{
    const auto rows = read({ Walk { parts(keyOf(row.values), row.id, Side::After), true, count } });
    // A read error gives an empty list, the same as when no rows follow.
    return rows ? rows->first() : QList<Row>();
}

QList<Table::Row> Table::rowsBefore(const Row& row, int count) const
{
    const auto rows = read({ Walk { parts(keyOf(row.values), row.id, Side::Before), false, count } });
    return rows ? rows->first() : QList<Row>();
}

QList<Table::Row> Table::rowsFrom(const Row& row, int count) const
{
    // A row with a negative id starts from the top of the view.
    const QList<Part> from = row.id < 0 ? QList<Part> { Part { QStringLiteral("1 = 1"), {} } }
                                        : parts(keyOf(row.values), row.id, Side::AtOrAfter);
    const auto rows = read({ Walk { from, true, count } });
    return rows ? rows->first() : QList<Row>();
}

// Serves a block of rows in one of three ways: from the window when it holds the view's start, by
// keyset after the last row read when the block continues the previous one, or else with OFFSET.
QList<QVariantList> Table::readRows(int first, int count) const
{
    QList<QVariantList> out;
    if (!m_db || !isActive() || first < 0 || count <= 0)
        return out;
    QList<Row> rows;
    if (m_head && first + count <= int(m_window.size()))
        rows = QList<Row>(m_window.begin() + first, m_window.begin() + first + count);
    else if (first == m_readEnd && m_readLast.id >= 0)
        rows = rowsAfter(m_readLast, count);
    else {
        // A block somewhere in the middle: the database counts its way there once; the blocks
        // after it continue from the last row read.
        QVariantList binds;
        const QString where = whereClause(binds, nullptr);
        if (where.isEmpty())
            return out;
        QSqlQuery* q = run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT %6 OFFSET %7")
                               .arg(rowKey(), columns(), schema::quote(m_def->name), where, orderClause())
                               .arg(count)
                               .arg(first),
            binds);
        if (!q)
            return out;
        while (q->next()) {
            Row row;
            row.id = q->value(0).toLongLong();
            for (int i = 0; i < m_def->fields.size(); ++i)
                row.values << schema::fromStorage(m_def->fields[i], q->value(i + 1));
            rows << row;
        }
        q->finish();
    }
    // Remembers where this block ended and its last row, so the next consecutive block takes the
    // keyset path. An empty block resets both.
    m_readEnd = rows.isEmpty() ? -1 : first + int(rows.size());
    m_readLast = rows.isEmpty() ? Row() : rows.last();
    for (const Row& r : rows)
        out << r.values;
    return out;
}

// --- The window --------------------------------------------------------------------------------

void Table::setWindow(std::vector<Row> rows, int pos, bool head, bool tail)
{
    m_window = std::move(rows);
    // pos is clamped into the window: pos 5 with 3 rows becomes 2. An empty window gives -1.
    m_winPos = m_window.empty() ? -1 : std::clamp(pos, 0, int(m_window.size()) - 1);
    m_head = head;
    m_tail = tail;
    // The record number is dropped because the position changed. recNo computes it again on
    // demand.
    m_recNo.reset();
    m_current = m_winPos >= 0 ? m_window[size_t(m_winPos)].values : QVariantList();
    // With no current row, the current record is one null per field.
    if (m_winPos < 0)
        for (int i = 0; i < m_def->fields.size(); ++i)
            m_current << QVariant();
}

// The page is the largest row count asked for by any hint, and never below 2.
int Table::pageSize() const
{
    int rows = 2; // the record and the one after it: enough to know whether it is the last
    for (const auto& hint : m_pageHints)
        rows = std::max(rows, hint.second());
    return rows;
}

void Table::addPageHint(QObject* owner, std::function<int()> rows)
{
    m_pageHints.emplace_back(owner, std::move(rows));
    // A hint is removed when its owner is destroyed, so pageSize never calls back into an object
    // that is gone.
    connect(owner, &QObject::destroyed, this,
        [this, owner] { std::erase_if(m_pageHints, [owner](const auto& h) { return h.first == owner; }); });
}

void Table::clearWindow() { setWindow({}, -1, true, true); }

// Drops the cached count and the sequential read position, both tied to the view's contents.
void Table::viewChanged()
{
    m_count.reset();
    m_readEnd = -1;
    Q_EMIT rowsChanged();
}

bool Table::readEdge(bool atEnd)
{
    const int limit = pageSize();
    // A backward walk from the end comes back from read already in view order.
    const auto rows = read({ Walk { { Part { QStringLiteral("1 = 1"), {} } }, !atEnd, limit } });
    if (!rows) {
        clearWindow();
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    }
    const QList<Row>& r = rows->first();
    // Fewer rows than the limit means the whole view was read, so both ends are known. With a
    // limit of 2 and 1 row, head and tail are both true.
    const bool whole = r.size() < limit;
    setWindow(std::vector<Row>(r.begin(), r.end()), atEnd ? int(r.size()) - 1 : 0, !atEnd || whole, atEnd || whole);
    return true;
}

bool Table::readFirst()
{
    const bool ok = readEdge(false);
    viewChanged();
    m_bof = true;
    // After readFirst, m_bof is always set, and m_eof is set only when the view is empty.
    m_eof = m_window.empty();
    Q_EMIT recordChanged();
    return ok;
}

Table::Landing Table::jump(const QVariantList& key, std::optional<qint64> id, bool exact)
{
    // One statement brings the row the cursor lands on, with its neighbours on both sides: enough
    // to know at once whether it is the first or the last.
    QList<Walk> walks { Walk { parts(key, id, Side::Before), false, 2 } };
    if (exact) {
        // In exact mode, the equal rows and the rows past them are read as separate walks.
        // Otherwise one walk of 3 takes the landing row and two after it.
        walks << Walk { parts(key, id, Side::Equal), true, 2 } << Walk { parts(key, id, Side::After), true, 2 };
    } else
        walks << Walk { parts(key, id, Side::AtOrAfter), true, 3 };
    const auto rows = read(walks);
    if (!rows) {
        fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
        return Landing::Error;
    }
    const QList<Row>& before = (*rows)[0];
    QList<Row> after = (*rows)[1];
    // Fewer rows than the limit means the view ends within this walk.
    bool tail = after.size() < walks[1].limit;
    if (exact) {
        if (after.isEmpty())
            return Landing::None;
        // Rows past the key continue the equal ones only when every equal row was read.
        if (after.size() < walks[1].limit) {
            after << (*rows)[2];
            tail = (*rows)[2].size() < walks[2].limit;
        }
    }
    // Fewer than 2 rows before means the window starts at the view's first row.
    const bool head = before.size() < walks[0].limit;
    std::vector<Row> window(before.begin(), before.end());
    window.insert(window.end(), after.begin(), after.end());
    if (!after.isEmpty()) {
        // The cursor sits on the first row at or after the key, just past the rows read before it.
        setWindow(std::move(window), int(before.size()), head, tail);
        // Following means the row with this id was not found and the cursor is on the next row in
        // its place.
        return exact || !id || after.first().id == *id ? Landing::Found : Landing::Following;
    }
    if (before.isEmpty()) {
        clearWindow();
        return Landing::None;
    }
    // Nothing lies at or after the key, so the cursor lands on the view's last row.
    setWindow(std::move(window), int(before.size()) - 1, head, true);
    return Landing::Preceding;
}

Table::Landing Table::seek(qint64 id, const QVariantList& values)
{
    // Where the row was, or where it moved to when its key was changed since.
    const Landing landing = jump(keyOf(values), id, false);
    if (landing == Landing::Found || landing == Landing::Error)
        return landing;
    const auto fresh = readById(id);
    if (fresh && fresh->id >= 0)
        return jump(keyOf(fresh->values), id, false);
    // When the row has left the view, the first landing (Following, Preceding or None) is kept.
    return landing;
}

bool Table::rereadCurrent()
{
    // Returns true only when the current row was refreshed in place.
    if (m_winPos < 0)
        return false;
    const Row current = m_window[size_t(m_winPos)];
    const auto fresh = readById(current.id);
    if (!fresh)
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    if (fresh->id < 0) {
        // Gone from the view since: the row that followed it takes its place.
        const Landing l = jump(keyOf(current.values), current.id, false);
        // m_eof is set when no row follows the one that is gone.
        m_eof = l == Landing::Preceding || l == Landing::None;
        viewChanged();
        return false;
    }
    m_window[size_t(m_winPos)].values = fresh->values;
    m_current = fresh->values;
    return true;
}

bool Table::atFirst()
{
    if (m_winPos < 0)
        return true;
    if (m_winPos > 0)
        return false;
    if (!m_head) {
        // At the window's first row with the view's start unknown, one row is read before it and
        // added to the window.
        const QList<Row> before = rowsBefore(m_window.front(), 1);
        if (before.isEmpty())
            m_head = true;
        else {
            m_window.insert(m_window.begin(), before.first());
            // The insert shifted every row by one, so the cursor moves with the row it was on.
            ++m_winPos;
        }
    }
    return m_winPos == 0;
}

bool Table::atLast()
{
    if (m_winPos < 0)
        return true;
    if (m_winPos + 1 < int(m_window.size()))
        return false;
    if (!m_tail) {
        // Same as atFirst at the other end: one row after the window's last, appended when it
        // exists.
        const QList<Row> after = rowsAfter(m_window.back(), 1);
        if (after.isEmpty())
            m_tail = true;
        else
            m_window.push_back(after.first());
    }
    return m_winPos + 1 == int(m_window.size());
}

int Table::recordCount() const
{
    if (!isActive())
        return 0;
    // When both ends are known, the window is the whole view and no count is needed.
    if (m_head && m_tail)
        return int(m_window.size());
    if (!m_count) {
        QVariantList binds;
        const QString where = whereClause(binds, nullptr);
        QSqlQuery* q = where.isEmpty()
            ? nullptr
            : run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(schema::quote(m_def->name), where), binds);
        // On a failed count the window size is returned and nothing is cached, so the next call
        // tries again.
        if (!q)
            return int(m_window.size());
        // The count stays cached until viewChanged clears it.
        m_count = q->next() ? q->value(0).toInt() : 0;
        q->finish();
    }
    return *m_count;
}

int Table::recNo() const
{
    if (m_winPos < 0)
        return -1;
    // Positions start at 0. With the view's start in the window, the position in the window is the
    // record number.
    if (m_head)
        return m_winPos;
    if (!m_recNo) {
        // The rows before the window's first one, counted, and the window's own.
        QVariantList binds;
        const QString where = whereClause(binds, nullptr);
        QStringList conditions;
        // Joined with OR because this counts rows; it does not walk the index.
        for (const Part& p : parts(keyOf(m_window.front().values), m_window.front().id, Side::Before)) {
            conditions << u'(' + p.sql + u')';
            binds << p.binds;
        }
        // When nothing can sort before the window's first row, parts returns no condition, and 1 =
        // 0 counts zero.
        if (conditions.isEmpty())
            conditions << QStringLiteral("1 = 0");
        QSqlQuery* q = where.isEmpty()
            ? nullptr
            : run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND (%3)")
                      .arg(schema::quote(m_def->name), where, conditions.join(QStringLiteral(" OR "))),
                binds);
        if (!q)
            return m_winPos;
        // The cached number stays until setWindow resets it.
        m_recNo = (q->next() ? q->value(0).toInt() : 0) + m_winPos;
        q->finish();
    }
    return *m_recNo;
}
