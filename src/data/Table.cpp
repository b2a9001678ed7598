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

Table::Table(const QString& tableName, QObject* parent)
    : Table(*Database::current(), tableName, parent)
{
}

Table::Table(Database& db, const QString& tableName, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_def(schema::table(tableName))
{
    if (!m_def)
        qFatal("Table: unknown table %s", qPrintable(tableName));
    connect(&db, &Database::aboutToClose, this, &Table::close);
    // Statements prepared on a connection that is dropped die with it.
    connect(&db, &Database::connectionReset, this, [this] { m_statements.clear(); });
}

Table::~Table() = default;

bool Table::fail(const QString& text)
{
    m_error = text;
    if (m_reportErrors)
        Prompt::instance().error(text, QStringLiteral("Erro"));
    return false;
}

void Table::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

bool Table::checkActive()
{
    if (m_state != State::Inactive)
        return true;
    return fail(QStringLiteral("A tabela %1 não está aberta.").arg(m_def->fileName));
}

// --- Configuration ---------------------------------------------------------------------------

bool Table::setIndexName(const QString& name)
{
    QStringList fields;
    if (!name.isEmpty()) {
        const schema::Index* ix = m_def->index(name);
        if (!ix)
            return fail(QStringLiteral("Índice \"%1\" não encontrado na tabela %2.").arg(name, m_def->fileName));
        fields = ix->fields;
    }
    if (isActive() && !moveGuard())
        return false;
    ++m_generation;
    m_indexName = name;
    m_orderFields = fields;
    if (isActive())
        return refresh();
    return true;
}

bool Table::setIndexFieldNames(const QString& fieldList)
{
    QStringList fields;
    for (const QString& f : fieldList.split(u';', Qt::SkipEmptyParts)) {
        const Field* field = m_def->field(f.trimmed());
        if (!field)
            return fail(QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(f.trimmed(), m_def->fileName));
        fields << field->name;
    }
    if (isActive() && !moveGuard())
        return false;
    ++m_generation;
    m_indexName.clear();
    m_orderFields = fields;
    if (isActive())
        return refresh();
    return true;
}

void Table::setMasterRestriction(const QString& field, const QVariant& value)
{
    if (!m_def->field(field)) {
        fail(QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(field, m_def->fileName));
        return;
    }
    if (isActive() && !moveGuard())
        return;
    ++m_generation;
    m_masterField = m_def->field(field)->name;
    m_masterValue = value;
    m_hasMaster = true;
    if (isActive())
        readFirst();
}

void Table::clearMasterRestriction()
{
    m_hasMaster = false;
    ++m_generation;
    if (isActive() && moveGuard())
        refresh();
}

void Table::setRange(const QVariant& from, const QVariant& to)
{
    if (isActive() && !moveGuard())
        return;
    ++m_generation;
    m_rangeFrom = from;
    m_rangeTo = to;
    m_hasRange = true;
    if (isActive())
        readFirst();
}

void Table::cancelRange()
{
    m_hasRange = false;
    ++m_generation;
    if (isActive() && moveGuard())
        refresh();
}

void Table::setFilter(const Filter& filter)
{
    if (isActive() && !moveGuard())
        return;
    ++m_generation;
    m_filter = filter;
    if (isActive())
        readFirst();
}

// --- SQL of the view ----------------------------------------------------------------------------

QString Table::orderClause(bool forward, const QString& idColumn) const
{
    const Dialect& d = m_db->dialect();
    QStringList parts;
    for (const QString& f : m_orderFields)
        parts << (forward ? d.ascending(schema::quote(f)) : d.descending(schema::quote(f)));
    const QString id = idColumn.isEmpty() ? rowKey() : idColumn;
    parts << (forward ? id : id + QStringLiteral(" DESC"));
    return parts.join(QStringLiteral(", "));
}

QString Table::whereClause(QVariantList& binds, QString* error) const
{
    QStringList parts;
    if (m_hasMaster) {
        const Field* f = m_def->field(m_masterField);
        const QVariant v = schema::toStorage(*f, m_masterValue);
        if (v.isNull())
            parts << QStringLiteral("1 = 0"); // no parent record, no details
        else {
            parts << schema::quote(f->name) + QStringLiteral(" = ?");
            binds << v;
        }
    }
    if (m_hasRange) {
        const QString first = m_orderFields.isEmpty() ? (m_def->key.isEmpty() ? QString() : m_def->key) : m_orderFields.first();
        if (first.isEmpty()) {
            if (error)
                *error = QStringLiteral("A tabela %1 não tem ordem para a faixa pedida.").arg(m_def->fileName);
            return {};
        }
        const Field* f = m_def->field(first);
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
        if (s.isEmpty())
            return {};
        parts << u'(' + s + u')';
    }
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

QString Table::rowKey() const { return m_db->dialect().rowKey(*m_def); }

QString Table::columns() const
{
    QStringList cols;
    for (const Field& f : m_def->fields)
        cols << schema::quote(f.name);
    return cols.join(u',');
}

QVariantList Table::keyOf(const QVariantList& values) const
{
    QVariantList key;
    for (const QString& name : m_orderFields) {
        const int i = m_def->fieldIndex(name);
        key << schema::toStorage(m_def->fields[i], values.value(i));
    }
    return key;
}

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
    const bool withId = id.has_value() && n == int(m_orderFields.size());
    auto column = [&](int j) { return schema::quote(m_def->field(m_orderFields[j])->name); };
    auto prefix = [&](int count) {
        Part p;
        for (int j = 0; j < count; ++j) {
            if (j > 0)
                p.sql += QStringLiteral(" AND ");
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
    auto add = [&](Part p, const QString& condition, const QVariant& bind = {}) {
        p.sql += (p.sql.isEmpty() ? QString() : QStringLiteral(" AND ")) + condition;
        if (bind.isValid())
            p.binds << bind;
        out << p;
    };
    auto all = [](Part p) {
        if (p.sql.isEmpty())
            p.sql = QStringLiteral("1 = 1");
        return p;
    };
    const QString idColumn = rowKey();
    switch (side) {
    case Side::Equal:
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
            add(prefix(j), column(j) + QStringLiteral(" < ?"), key[j]);
            add(prefix(j), column(j) + QStringLiteral(" IS NULL"));
        }
        break;
    }
    return out;
}

QSqlQuery* Table::run(const QString& statement, const QVariantList& binds) const
{
    if (QSqlQuery* q = runOnce(statement, binds))
        return q;
    // A server restarted since the last read: this read opens the connection again and reads once
    // more, so the screen carries on without the program being restarted.
    const QSqlError why = m_lastReadFailure;
    m_db->noteFailure(why);
    if (m_db->transactionDepth() > 0)
        return nullptr;
    // Another computer was storing for longer than the wait (on the file, a commit keeps readers
    // out): one more read, and then a message the operator understands, not the engine's.
    if (m_db->classify(why) == Database::Failure::Busy) {
        if (QSqlQuery* q = runOnce(statement, binds))
            return q;
        if (m_db->classify(m_lastReadFailure) == Database::Failure::Busy)
            m_readError = QStringLiteral("outro computador está usando estes dados e não os liberou a tempo. Tente de "
                                         "novo em alguns instantes.");
        return nullptr;
    }
    if (!m_db->connectionLost(why))
        return nullptr;
    if (!m_db->reconnect()) {
        m_readError = m_db->errorText();
        return nullptr;
    }
    return runOnce(statement, binds);
}

QSqlQuery* Table::runOnce(const QString& statement, const QVariantList& binds) const
{
    auto it = m_statements.find(statement);
    if (it == m_statements.end()) {
        if (m_statements.size() >= 32)
            m_statements.clear();
        QSqlQuery q(m_db->sql());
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
        q->finish();
        return nullptr;
    }
    return q;
}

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
    const auto rows = read({ Walk { { Part { rowKey() + QStringLiteral(" = ?"), { id } } }, true, 1 } });
    if (!rows)
        return std::nullopt;
    return rows->first().isEmpty() ? Row() : rows->first().first();
}

QList<Table::Row> Table::rowsAfter(const Row& row, int count) const
{
    const auto rows = read({ Walk { parts(keyOf(row.values), row.id, Side::After), true, count } });
    return rows ? rows->first() : QList<Row>();
}

QList<Table::Row> Table::rowsBefore(const Row& row, int count) const
{
    const auto rows = read({ Walk { parts(keyOf(row.values), row.id, Side::Before), false, count } });
    return rows ? rows->first() : QList<Row>();
}

QList<Table::Row> Table::rowsFrom(const Row& row, int count) const
{
    const QList<Part> from = row.id < 0 ? QList<Part> { Part { QStringLiteral("1 = 1"), {} } }
                                        : parts(keyOf(row.values), row.id, Side::AtOrAfter);
    const auto rows = read({ Walk { from, true, count } });
    return rows ? rows->first() : QList<Row>();
}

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
    m_winPos = m_window.empty() ? -1 : std::clamp(pos, 0, int(m_window.size()) - 1);
    m_head = head;
    m_tail = tail;
    m_recNo.reset();
    m_current = m_winPos >= 0 ? m_window[size_t(m_winPos)].values : QVariantList();
    if (m_winPos < 0)
        for (int i = 0; i < m_def->fields.size(); ++i)
            m_current << QVariant();
}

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
    connect(owner, &QObject::destroyed, this,
        [this, owner] { std::erase_if(m_pageHints, [owner](const auto& h) { return h.first == owner; }); });
}

void Table::clearWindow() { setWindow({}, -1, true, true); }

void Table::viewChanged()
{
    m_count.reset();
    m_readEnd = -1;
    Q_EMIT rowsChanged();
}

bool Table::readEdge(bool atEnd)
{
    const int limit = pageSize();
    const auto rows = read({ Walk { { Part { QStringLiteral("1 = 1"), {} } }, !atEnd, limit } });
    if (!rows) {
        clearWindow();
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    }
    const QList<Row>& r = rows->first();
    const bool whole = r.size() < limit;
    setWindow(std::vector<Row>(r.begin(), r.end()), atEnd ? int(r.size()) - 1 : 0, !atEnd || whole, atEnd || whole);
    return true;
}

bool Table::readFirst()
{
    const bool ok = readEdge(false);
    viewChanged();
    m_bof = true;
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
    const bool head = before.size() < walks[0].limit;
    std::vector<Row> window(before.begin(), before.end());
    window.insert(window.end(), after.begin(), after.end());
    if (!after.isEmpty()) {
        setWindow(std::move(window), int(before.size()), head, tail);
        return exact || !id || after.first().id == *id ? Landing::Found : Landing::Following;
    }
    if (before.isEmpty()) {
        clearWindow();
        return Landing::None;
    }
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
    return landing;
}

bool Table::rereadCurrent()
{
    if (m_winPos < 0)
        return false;
    const Row current = m_window[size_t(m_winPos)];
    const auto fresh = readById(current.id);
    if (!fresh)
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    if (fresh->id < 0) {
        // Gone from the view since: the row that followed it takes its place.
        const Landing l = jump(keyOf(current.values), current.id, false);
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
        const QList<Row> before = rowsBefore(m_window.front(), 1);
        if (before.isEmpty())
            m_head = true;
        else {
            m_window.insert(m_window.begin(), before.first());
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
    if (m_head && m_tail)
        return int(m_window.size());
    if (!m_count) {
        QVariantList binds;
        const QString where = whereClause(binds, nullptr);
        QSqlQuery* q = where.isEmpty()
            ? nullptr
            : run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(schema::quote(m_def->name), where), binds);
        if (!q)
            return int(m_window.size());
        m_count = q->next() ? q->value(0).toInt() : 0;
        q->finish();
    }
    return *m_count;
}

int Table::recNo() const
{
    if (m_winPos < 0)
        return -1;
    if (m_head)
        return m_winPos;
    if (!m_recNo) {
        // The rows before the window's first one, counted, and the window's own.
        QVariantList binds;
        const QString where = whereClause(binds, nullptr);
        QStringList conditions;
        for (const Part& p : parts(keyOf(m_window.front().values), m_window.front().id, Side::Before)) {
            conditions << u'(' + p.sql + u')';
            binds << p.binds;
        }
        if (conditions.isEmpty())
            conditions << QStringLiteral("1 = 0");
        QSqlQuery* q = where.isEmpty()
            ? nullptr
            : run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND (%3)")
                      .arg(schema::quote(m_def->name), where, conditions.join(QStringLiteral(" OR "))),
                binds);
        if (!q)
            return m_winPos;
        m_recNo = (q->next() ? q->value(0).toInt() : 0) + m_winPos;
        q->finish();
    }
    return *m_recNo;
}

// --- Life -------------------------------------------------------------------------------------

bool Table::open()
{
    if (isActive())
        return true;
    if (!m_db || !m_db->isOpen())
        return fail(QStringLiteral("O banco de dados não está aberto."));
    if (!m_db->mayOpen(m_def->name))
        return fail(m_db->errorText());
    m_state = State::Browse;
    ++m_generation;
    if (!readEdge(false)) {
        m_state = State::Inactive;
        return false;
    }
    viewChanged();
    Q_EMIT stateChanged(m_state);
    m_bof = true;
    m_eof = m_window.empty();
    Q_EMIT recordChanged();
    return true;
}

bool Table::openAtLast()
{
    if (isActive())
        return last();
    if (!m_db || !m_db->isOpen())
        return fail(QStringLiteral("O banco de dados não está aberto."));
    if (!m_db->mayOpen(m_def->name))
        return fail(m_db->errorText());
    m_state = State::Browse;
    ++m_generation;
    if (!readEdge(true)) {
        m_state = State::Inactive;
        return false;
    }
    viewChanged();
    Q_EMIT stateChanged(m_state);
    m_bof = m_window.empty();
    m_eof = true;
    Q_EMIT recordChanged();
    return true;
}

void Table::close()
{
    if (!isActive())
        return;
    clearWindow();
    ++m_generation;
    m_statements.clear();
    m_bof = m_eof = true;
    m_current.clear();
    m_buffer.clear();
    m_modified = false;
    setState(State::Inactive);
    viewChanged();
    Q_EMIT recordChanged();
}

qint64 Table::rowId() const { return m_winPos >= 0 && m_state != State::Insert ? m_window[size_t(m_winPos)].id : -1; }

// --- Moving -------------------------------------------------------------------------------------

bool Table::moveGuard()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        if (!flushEditors())
            return false;
        if (m_modified)
            return post();
        cancel();
    }
    return true;
}

bool Table::first()
{
    if (!checkActive() || !moveGuard())
        return false;
    readEdge(false);
    m_bof = true;
    m_eof = m_window.empty();
    Q_EMIT recordChanged();
    return !m_window.empty();
}

bool Table::last()
{
    if (!checkActive() || !moveGuard())
        return false;
    readEdge(true);
    m_bof = m_window.empty();
    m_eof = true;
    Q_EMIT recordChanged();
    return !m_window.empty();
}

bool Table::next()
{
    if (!checkActive() || !moveGuard())
        return false;
    if (m_winPos < 0 || (m_tail && m_winPos + 1 >= int(m_window.size()))) {
        m_eof = true;
        return false;
    }
    // Read afresh even when the window holds the next row: it is shown as it is now.
    const Row current = m_window[size_t(m_winPos)];
    const QList<Row> rows = rowsAfter(current, 2);
    if (rows.isEmpty() && !m_readError.isEmpty())
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    if (rows.isEmpty()) {
        m_window.resize(size_t(m_winPos) + 1);
        m_tail = true;
        m_eof = true;
        return false;
    }
    std::vector<Row> window { current };
    window.insert(window.end(), rows.begin(), rows.end());
    setWindow(std::move(window), 1, m_head && m_winPos == 0, rows.size() < 2);
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

bool Table::prior()
{
    if (!checkActive() || !moveGuard())
        return false;
    if (m_winPos < 0 || (m_head && m_winPos == 0)) {
        m_bof = true;
        return false;
    }
    const Row current = m_window[size_t(m_winPos)];
    const QList<Row> rows = rowsBefore(current, 2);
    if (rows.isEmpty() && !m_readError.isEmpty())
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    if (rows.isEmpty()) {
        m_window.erase(m_window.begin(), m_window.begin() + m_winPos);
        m_winPos = 0;
        m_head = true;
        m_bof = true;
        return false;
    }
    const bool tail = m_tail && m_winPos + 1 == int(m_window.size());
    std::vector<Row> window(rows.begin(), rows.end());
    window.push_back(current);
    setWindow(std::move(window), int(rows.size()) - 1, rows.size() < 2, tail);
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

bool Table::moveBy(int distance)
{
    if (!checkActive() || !moveGuard() || m_window.empty())
        return false;
    for (; distance > 0 && next(); --distance) { }
    for (; distance < 0 && prior(); ++distance) { }
    return true;
}

bool Table::moveTo(int row)
{
    if (!checkActive() || !moveGuard() || row < 0)
        return false;
    if (row == recNo() && m_winPos >= 0)
        return true;
    // The database counts its way to the position; the rows on both sides come with it.
    QVariantList binds;
    const QString where = whereClause(binds, nullptr);
    const int from = std::max(0, row - 1);
    QSqlQuery* q = where.isEmpty() ? nullptr
                                   : run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT 3 OFFSET %6")
                                             .arg(rowKey(), columns(), schema::quote(m_def->name), where, orderClause())
                                             .arg(from),
                                       binds);
    if (!q)
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    std::vector<Row> rows;
    while (q->next()) {
        Row r;
        r.id = q->value(0).toLongLong();
        for (int i = 0; i < m_def->fields.size(); ++i)
            r.values << schema::fromStorage(m_def->fields[i], q->value(i + 1));
        rows.push_back(std::move(r));
    }
    q->finish();
    const int pos = row - from;
    if (pos >= int(rows.size()))
        return false;
    const bool tail = int(rows.size()) < 3;
    setWindow(std::move(rows), pos, from == 0, tail);
    m_recNo = row;
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

bool Table::moveToRow(const Row& row)
{
    if (!checkActive() || !moveGuard() || row.id < 0)
        return false;
    if (m_winPos >= 0 && m_window[size_t(m_winPos)].id == row.id)
        return true;
    const Landing l = seek(row.id, row.values);
    if (l == Landing::Error)
        return false;
    m_bof = m_eof = m_window.empty();
    Q_EMIT recordChanged();
    return l == Landing::Found;
}

std::optional<Table::Row> Table::firstInView(const std::function<QString(QVariantList&)>& condition)
{
    Part p;
    p.sql = condition(p.binds);
    if (p.sql.isEmpty()) {
        fail(QStringLiteral("A tabela %1 não tem índice para a busca.").arg(m_def->fileName));
        return std::nullopt;
    }
    // Ordered as the view is, the first match comes straight from the order's index, so a large
    // table answers at once.
    const auto rows = read({ Walk { { p }, true, 1 } });
    if (!rows) {
        fail(m_readError);
        return std::nullopt;
    }
    return rows->first().isEmpty() ? Row() : rows->first().first();
}

bool Table::findKey(const QVariantList& values)
{
    if (!checkActive() || !moveGuard())
        return false;
    if (values.isEmpty())
        return fail(QStringLiteral("A tabela %1 não tem índice para a busca.").arg(m_def->fileName));
    Landing l;
    if (m_orderFields.isEmpty())
        l = jump({}, values.first().toLongLong(), true); // the primary order: the row key itself
    else
        l = jump(storedKey(values), std::nullopt, true);
    if (l != Landing::Found)
        return false;
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

void Table::findNearest(const QVariantList& values)
{
    if (!checkActive() || !moveGuard())
        return;
    Landing l;
    if (m_orderFields.isEmpty())
        l = jump({}, values.value(0).toLongLong(), false);
    else
        l = jump(storedKey(values), std::nullopt, false);
    if (l == Landing::Error)
        return;
    m_bof = l == Landing::None;
    m_eof = l == Landing::Preceding || l == Landing::None;
    Q_EMIT recordChanged();
}

bool Table::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    if (!checkActive() || !moveGuard())
        return false;
    const Field* f = m_def->field(fieldName);
    if (!f)
        return fail(QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(fieldName, m_def->fileName));
    const auto row = firstInView([&](QVariantList& binds) {
        const QString col = schema::quote(f->name);
        const QVariant stored = schema::toStorage(*f, value);
        if (stored.isNull())
            return col + QStringLiteral(" IS NULL");
        if (f->isText() && options.partialKey) {
            // A range on the field's own (case-blind) order finds the prefix through its index;
            // the exact comparison, when case matters, only checks the few rows the range leaves.
            const QString text = value.toString();
            QString cond = QStringLiteral("%1 >= ? AND %1 < ?").arg(col);
            binds << text << text + QChar(0xFFFF);
            if (!options.caseInsensitive) {
                cond += QStringLiteral(" AND ") + m_db->dialect().exactEquals(QStringLiteral("substr(%1, 1, ?)").arg(col));
                binds << text.size() << text;
            }
            return cond;
        }
        QString cond = col + QStringLiteral(" = ?");
        binds << stored;
        if (f->isText() && !options.caseInsensitive) {
            cond += QStringLiteral(" AND ") + m_db->dialect().exactEquals(col);
            binds << stored;
        }
        return cond;
    });
    if (!row || row->id < 0)
        return false;
    // Its neighbours are not known yet: atFirst() and atLast() ask when someone wants to know.
    setWindow({ *row }, 0, false, false);
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

// --- Values -------------------------------------------------------------------------------------

QVariant Table::value(const QString& fieldName) const
{
    const int i = m_def->fieldIndex(fieldName);
    if (i < 0)
        return {};
    const QVariantList& src = (m_state == State::Edit || m_state == State::Insert) ? m_buffer : m_current;
    return i < src.size() ? src[i] : QVariant();
}

QVariantList Table::record() const
{
    return (m_state == State::Edit || m_state == State::Insert) ? m_buffer : m_current;
}

bool Table::isFieldModified(const QString& field) const
{
    const int i = m_def->fieldIndex(field);
    return i >= 0 && size_t(i) < m_dirty.size() && m_dirty[size_t(i)];
}

bool Table::setValue(const QString& fieldName, const QVariant& v)
{
    const int i = m_def->fieldIndex(fieldName);
    if (i < 0)
        return fail(QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(fieldName, m_def->fileName));
    const Field& f = m_def->fields[i];
    if (f.type == FieldType::AutoInc && f.name == m_def->key)
        return fail(QStringLiteral("O campo \"%1\" é numerado automaticamente e não pode ser alterado.").arg(f.name));
    if (const auto problem = schema::check(*m_def, f, v))
        return fail(*problem);
    if (m_state == State::Browse && !edit())
        return false;
    if (m_state != State::Edit && m_state != State::Insert)
        return checkActive();
    // Keep the value in the field's own type, so what is read back is what will be stored.
    const QVariant normal = schema::fromStorage(f, schema::toStorage(f, v));
    if (m_buffer[i] == normal && m_buffer[i].isNull() == normal.isNull())
        return true;
    m_buffer[i] = normal;
    m_dirty[size_t(i)] = true;
    m_modified = true;
    Q_EMIT fieldChanged(f.name);
    return true;
}

// --- Editing -------------------------------------------------------------------------------------

bool Table::edit()
{
    if (!checkActive())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (m_winPos < 0)
        return insert();
    // The edit starts from the record as the screen shows it: that is what a save compares with
    // the stored one, so a change made elsewhere since it was shown is never overwritten.
    m_buffer = m_current;
    m_dirty.assign(size_t(m_def->fields.size()), false);
    m_modified = false;
    setState(State::Edit);
    return true;
}

bool Table::insert()
{
    if (!checkActive() || !moveGuard())
        return false;
    m_buffer.clear();
    for (int i = 0; i < m_def->fields.size(); ++i)
        m_buffer << QVariant();
    m_dirty.assign(size_t(m_def->fields.size()), false);
    m_modified = false;
    setState(State::Insert);
    if (m_hasMaster) {
        const int i = m_def->fieldIndex(m_masterField);
        m_buffer[i] = schema::fromStorage(m_def->fields[i], schema::toStorage(m_def->fields[i], m_masterValue));
        m_dirty[size_t(i)] = true;
    }
    if (m_onNewRecord)
        m_onNewRecord(*this);
    Q_EMIT recordChanged();
    return true;
}

void Table::addEditor(QObject* owner, std::function<bool()> flush)
{
    m_editors.emplace_back(owner, std::move(flush));
    connect(owner, &QObject::destroyed, this, [this, owner] { removeEditor(owner); });
}

void Table::removeEditor(QObject* owner)
{
    std::erase_if(m_editors, [owner](const auto& e) { return e.first == owner; });
}

bool Table::flushEditors()
{
    const auto editors = m_editors; // a flush may bind or unbind editors
    for (const auto& e : editors)
        if (!e.second())
            return false;
    return true;
}

bool Table::post()
{
    if (!checkActive())
        return false;
    if (!flushEditors())
        return false;
    if (m_state == State::Browse)
        return true;
    for (int i = 0; i < m_def->fields.size(); ++i)
        if (const auto problem = schema::check(*m_def, m_def->fields[i], m_buffer[i])) {
            fail(*problem);
            Q_EMIT postRefused(m_def->fields[i].name);
            return false;
        }
    if (m_beforePost && !m_beforePost(*this))
        return false;
    // The record's own rules, whichever command or move is storing it.
    if (const auto refusal = recordrules::apply(*this)) {
        m_error = refusal->message;
        if (m_reportErrors && !refusal->answered)
            Prompt::instance().message(refusal->message, refusal->title, refusal->icon);
        Q_EMIT postRefused(refusal->field);
        return false;
    }

    return m_state == State::Insert ? postInsert() : postEdit();
}

void Table::setNumberedField(const QString& field)
{
    const Field* f = m_def->field(field);
    if (!f) {
        fail(QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(field, m_def->fileName));
        return;
    }
    m_numberedField = f->name;
}

bool Table::postInsert()
{
    const QString table = schema::quote(m_def->name);
    // What went wrong with a statement, for the unit to judge and for the message's detail.
    auto failed = [this](const char* what, const QSqlQuery& q) {
        m_db->noteFailure(q.lastError());
        m_db->setError(QStringLiteral("Não foi possível %1 o registro em %2: %3")
                           .arg(QLatin1String(what), m_def->fileName, q.lastError().text()));
        return false;
    };
    qint64 id = 0;
    const bool stored = m_db->atomically(QStringLiteral("gravar o registro em %1").arg(m_def->fileName), [&] {
        if (!m_numberedField.isEmpty()) {
            const QString lock = m_db->dialect().lockNumbering(*m_def);
            QSqlQuery q(m_db->sql());
            if (!lock.isEmpty() && !q.exec(lock))
                return failed("numerar", q);
            const int i = m_def->fieldIndex(m_numberedField);
            const Field& f = m_def->fields[i];
            const QVariant proposed = schema::toStorage(f, m_buffer[i]);
            // A prepare can wait for a lock too (the server locks the table while it plans).
            if (!q.prepare(QStringLiteral("SELECT MAX(%1), SUM(CASE WHEN %1 = ? THEN 1 ELSE 0 END) FROM %2")
                               .arg(schema::quote(f.name), table)))
                return failed("numerar", q);
            q.addBindValue(proposed);
            if (!q.exec() || !q.next())
                return failed("numerar", q);
            // The number shown when the record was begun may have been taken since by another
            // computer: the record gets the next free one instead.
            if (proposed.isNull() || q.value(1).toLongLong() > 0) {
                const double next = q.value(0).isNull() ? 1.0 : q.value(0).toDouble() + 1.0;
                m_buffer[i] = schema::fromStorage(f, schema::toStorage(f, next));
                m_dirty[size_t(i)] = true;
                Q_EMIT fieldChanged(f.name);
            }
        }
        QStringList cols, marks;
        QVariantList binds;
        for (int i = 0; i < m_def->fields.size(); ++i) {
            const Field& f = m_def->fields[i];
            if (f.type == FieldType::AutoInc && f.name == m_def->key)
                continue;
            const QVariant v = schema::toStorage(f, m_buffer[i]);
            if (v.isNull())
                continue;
            cols << schema::quote(f.name);
            marks << QStringLiteral("?");
            binds << v;
        }
        // The new row's key comes back with the insert itself: nothing another computer inserts at
        // the same moment can be taken for it.
        QSqlQuery q(m_db->sql());
        if (!q.prepare((cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(table, cols.join(u','), marks.join(u',')))
                + QStringLiteral(" RETURNING ") + rowKey()))
            return failed("gravar", q);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        if (!q.exec() || !q.next())
            return failed("gravar", q);
        id = q.value(0).toLongLong();
        q.finish();
        return !m_withinPost || m_withinPost(*this, id);
    });
    if (!stored)
        return fail(m_db->errorText());
    const QVariantList posted = m_buffer;
    m_buffer.clear();
    m_modified = false;
    m_refused.clear();
    m_state = State::Browse;
    // The new record takes its place in the view; one the view does not show leaves the cursor on
    // the record it was on.
    const std::vector<Row> window = m_window;
    const int pos = m_winPos;
    const bool head = m_head, tail = m_tail;
    if (seek(id, posted) != Landing::Found)
        setWindow(window, pos, head, tail);
    viewChanged();
    m_bof = m_eof = m_window.empty();
    Q_EMIT recordChanged();
    Q_EMIT stateChanged(m_state);
    Q_EMIT afterPost();
    return true;
}

bool Table::readForWrite(qint64 id, QVariantList& out, bool& found)
{
    QStringList cols;
    for (const Field& f : m_def->fields)
        cols << schema::quote(f.name);
    QSqlQuery q(m_db->sql());
    q.setForwardOnly(true);
    const bool prepared = q.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(u','), schema::quote(m_def->name), rowKey())
        + m_db->dialect().forUpdate());
    q.addBindValue(id);
    if (!prepared || !q.exec()) {
        m_db->noteFailure(q.lastError());
        m_db->setError(
            QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, q.lastError().text()));
        return false;
    }
    found = q.next();
    out.clear();
    if (found)
        for (int i = 0; i < m_def->fields.size(); ++i)
            out << schema::fromStorage(m_def->fields[i], q.value(i));
    return true;
}

void Table::refuseStale(bool gone, const QVariantList& stored)
{
    // What the other computer saved stays; this screen shows the record as it is now and keeps
    // what the operator typed, to be offered back.
    m_refused.clear();
    for (int i = 0; i < m_def->fields.size(); ++i)
        if (size_t(i) < m_dirty.size() && m_dirty[size_t(i)])
            m_refused.insert(m_def->fields[i].name, m_buffer[i]);
    const Row current = m_window[size_t(m_winPos)];
    const QString particular = !gone && m_staleMessage ? m_staleMessage(m_current, stored) : QString();
    m_refusedId = current.id;
    m_buffer.clear();
    m_modified = false;
    m_dirty.clear();
    m_state = State::Browse;
    if (gone) {
        const Landing l = jump(keyOf(current.values), current.id, false);
        m_bof = l == Landing::None;
        m_eof = l == Landing::Preceding || l == Landing::None;
        viewChanged();
    } else {
        m_window[size_t(m_winPos)].values = stored;
        m_current = stored;
    }
    Q_EMIT recordChanged();
    Q_EMIT stateChanged(m_state);
    fail(!particular.isEmpty() ? particular
            : gone             ? QStringLiteral("Este registro foi excluído em outro computador depois de ser lido. "
                               "As alterações não foram gravadas.")
              : QStringLiteral(
                  "Este registro foi alterado em outro computador depois de ser lido. As alterações não "
                  "foram gravadas; o registro foi lido de novo, refaça as alterações se ainda forem necessárias."));
    Q_EMIT saveRefused();
}

bool Table::restoreRefusedEdits()
{
    // Only over the record they were typed for; a record deleted elsewhere takes them nowhere.
    if (m_refused.isEmpty() || m_state != State::Browse || rowId() != m_refusedId)
        return false;
    const QVariantMap typed = m_refused;
    if (!edit())
        return false;
    for (auto it = typed.begin(); it != typed.end(); ++it)
        if (!setValue(it.key(), it.value()))
            return false;
    m_refused.clear();
    return true;
}

bool Table::postEdit()
{
    // Edit: write only what changed, so fields the screen never touched stay exactly as stored.
    QStringList sets;
    QVariantList binds;
    bool touchesView = !m_filter.isEmpty() || m_hasRange;
    for (int i = 0; i < m_def->fields.size(); ++i) {
        if (!m_dirty[size_t(i)])
            continue;
        const Field& f = m_def->fields[i];
        sets << schema::quote(f.name) + QStringLiteral(" = ?");
        binds << schema::toStorage(f, m_buffer[i]);
        if (m_orderFields.contains(f.name, Qt::CaseInsensitive)
            || f.name.compare(m_masterField, Qt::CaseInsensitive) == 0)
            touchesView = true;
    }
    const qint64 id = m_window[size_t(m_winPos)].id;
    if (!sets.isEmpty()) {
        QVariantList stored;
        bool found = false;
        bool stale = false;
        const bool written = m_db->atomically(QStringLiteral("gravar o registro em %1").arg(m_def->fileName), [&] {
            // The record must still be what this screen showed: a record saved by another computer
            // (or program) since then is not overwritten.
            if (!readForWrite(id, stored, found))
                return false;
            stale = !found || stored != m_current;
            if (stale)
                return true; // nothing is written; the commit ends the lock
            QSqlQuery q(m_db->sql());
            const bool prepared
                = q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(schema::quote(m_def->name), sets.join(QStringLiteral(", ")), rowKey()));
            for (const QVariant& b : binds)
                q.addBindValue(b);
            q.addBindValue(id);
            if (!prepared || !q.exec()) {
                m_db->noteFailure(q.lastError());
                m_db->setError(QStringLiteral("Não foi possível gravar o registro em %1: %2")
                                   .arg(m_def->fileName, q.lastError().text()));
                return false;
            }
            return !m_withinPost || m_withinPost(*this, id);
        });
        if (!written)
            return fail(m_db->errorText());
        if (stale) {
            refuseStale(!found, stored);
            return false;
        }
    }
    const QVariantList posted = m_buffer;
    m_buffer.clear();
    m_modified = false;
    m_refused.clear();
    m_state = State::Browse;
    if (touchesView && !sets.isEmpty()) {
        // The record may sort elsewhere now, or have left the view.
        const Landing l = seek(id, posted);
        m_bof = l == Landing::None;
        m_eof = l == Landing::Preceding || l == Landing::None;
        viewChanged();
    } else
        rereadCurrent();
    Q_EMIT recordChanged();
    Q_EMIT stateChanged(m_state);
    Q_EMIT afterPost();
    return true;
}

void Table::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_modified = false;
    m_dirty.clear();
    setState(State::Browse);
    if (wasInsert)
        m_bof = m_eof = m_window.empty(); // back on the record the insert began from
    else
        rereadCurrent();
    Q_EMIT recordChanged();
}

bool Table::remove()
{
    if (!checkActive())
        return false;
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_winPos < 0)
        return fail(QStringLiteral("Não há registro para excluir em %1.").arg(m_def->fileName));
    const Row current = m_window[size_t(m_winPos)];
    const bool deleted = m_db->atomically(QStringLiteral("excluir o registro de %1").arg(m_def->fileName), [&] {
        QSqlQuery q(m_db->sql());
        const bool prepared
            = q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(schema::quote(m_def->name), rowKey()));
        q.addBindValue(current.id);
        if (prepared && q.exec())
            return true;
        m_db->noteFailure(q.lastError());
        m_db->setError(
            QStringLiteral("Não foi possível excluir o registro de %1: %2").arg(m_def->fileName, q.lastError().text()));
        return false;
    });
    if (!deleted)
        return fail(m_db->errorText());
    // The record that followed takes its place; after the last one, the one before it.
    const Landing l = jump(keyOf(current.values), current.id, false);
    viewChanged();
    m_bof = l == Landing::None;
    m_eof = l == Landing::Preceding || l == Landing::None;
    Q_EMIT recordChanged();
    Q_EMIT afterDelete();
    return true;
}

bool Table::refresh()
{
    if (!checkActive())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        if (!moveGuard())
            return false;
    bool ok = true;
    if (m_winPos < 0)
        ok = readEdge(false);
    else {
        const Row current = m_window[size_t(m_winPos)];
        // The current record as it is now, or (removed elsewhere) the one that followed it.
        ok = seek(current.id, current.values) != Landing::Error;
    }
    viewChanged();
    m_bof = m_eof = m_window.empty();
    Q_EMIT recordChanged();
    return ok;
}
