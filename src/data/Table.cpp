/*
 * Table is a cursor over one schema table. It keeps only a small window of rows around the current
 * one (m_window and m_winPos, with m_head and m_tail marking the view's true ends) and reads
 * neighbours afresh on each move. Changes to the order, master restriction, range or filter first
 * settle pending edits through moveGuard, then bump m_generation and re-read when the table is
 * open. Browsing shows m_current, while Edit and Insert work in m_buffer with per-field m_dirty
 * flags. Every failure goes through fail, which stores the text and shows it only when
 * m_reportErrors is set.
 */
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

// Dereferences Database::current(), so a current database must exist.
Table::Table(const QString& tableName, QObject* parent)
    : Table(*Database::current(), tableName, parent)
{
}

Table::Table(Database& db, const QString& tableName, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_def(schema::table(tableName))
{
    // An unknown table name ends the program instead of leaving the object half made.
    if (!m_def)
        qFatal("Table: unknown table %s", qPrintable(tableName));
    // The table closes itself before the database closes.
    connect(&db, &Database::aboutToClose, this, &Table::close);
    // Statements prepared on a connection that is dropped die with it.
    connect(&db, &Database::connectionReset, this, [this] { m_statements.clear(); });
}

Table::~Table() = default;

// It always returns false, so callers can write return fail(...).
bool Table::fail(const QString& text)
{
    m_error = text;
    if (m_reportErrors)
        Prompt::instance().error(text, QStringLiteral("Erro"));
    return false;
}

// stateChanged is emitted only on a real change.
void Table::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

// Edit and Insert count as active, as Browse does.
bool Table::checkActive()
{
    if (m_state != State::Inactive)
        return true;
    return fail(QStringLiteral("A tabela %1 não está aberta.").arg(m_def->fileName));
}

// --- Configuration ---------------------------------------------------------------------------

bool Table::setIndexName(const QString& name)
{
    // An empty name means the primary order, with no order fields.
    QStringList fields;
    if (!name.isEmpty()) {
        const schema::Index* ix = m_def->index(name);
        // The name is checked before moveGuard, so an unknown index leaves pending edits and the
        // current order as they were.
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

// Names are split on ';', blank parts are skipped, and each name is trimmed and replaced with the
// schema's spelling. "codigo; Nome;" gives two fields, and an empty list gives the primary order.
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

// The field is checked before any edit is settled, and its schema spelling is stored. After the
// change the cursor goes to the first row of the restricted view.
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
    // The restriction is dropped before the guard runs, so it stays dropped even if posting fails.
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

// --- Life -------------------------------------------------------------------------------------

bool Table::open()
{
    // The state is Browse during the first read and goes back to Inactive on failure. stateChanged
    // goes out directly, because m_state is already set, and only after success, so listeners
    // never see a failed open.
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
    // The cursor rests on the first row: bof is true, and eof is true only when the view is empty.
    m_bof = true;
    m_eof = m_window.empty();
    Q_EMIT recordChanged();
    return true;
}

// The same as open, but reading from the far end. When already open it just moves to the last row.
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

// Pending edits are dropped, not posted, and the prepared statements go with the window.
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

// -1 when there is no current row, or while inserting, since the new row has no key yet.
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
    // No current row, or the last row of a window known to end at the view's tail, means there is
    // nothing after it.
    if (m_winPos < 0 || (m_tail && m_winPos + 1 >= int(m_window.size()))) {
        m_eof = true;
        return false;
    }
    // Read afresh even when the window holds the next row: it is shown as it is now.
    const Row current = m_window[size_t(m_winPos)];
    // Two rows are asked for, so the new window also knows whether another row follows. With one
    // row back, the window becomes [current, r1] at position 1 and is marked as the tail.
    const QList<Row> rows = rowsAfter(current, 2);
    if (rows.isEmpty() && !m_readError.isEmpty())
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    // With no error, the current row is the last. The window is cut just after it and marked as
    // the tail.
    if (rows.isEmpty()) {
        m_window.resize(size_t(m_winPos) + 1);
        m_tail = true;
        m_eof = true;
        return false;
    }
    std::vector<Row> window { current };
    window.insert(window.end(), rows.begin(), rows.end());
    // The window starts at the head only if the current row was already the view's first.
    setWindow(std::move(window), 1, m_head && m_winPos == 0, rows.size() < 2);
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

bool Table::prior()
{
    if (!checkActive() || !moveGuard())
        return false;
    // Mirrors next: no current row, or the first row of a head window, means there is nothing
    // before.
    if (m_winPos < 0 || (m_head && m_winPos == 0)) {
        m_bof = true;
        return false;
    }
    const Row current = m_window[size_t(m_winPos)];
    const QList<Row> rows = rowsBefore(current, 2);
    if (rows.isEmpty() && !m_readError.isEmpty())
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    if (rows.isEmpty()) {
        // Rows before the current one are discarded, so it becomes the window's first row and the
        // head.
        m_window.erase(m_window.begin(), m_window.begin() + m_winPos);
        m_winPos = 0;
        m_head = true;
        m_bof = true;
        return false;
    }
    // The tail mark survives only if the current row was the last of a tail window.
    const bool tail = m_tail && m_winPos + 1 == int(m_window.size());
    std::vector<Row> window(rows.begin(), rows.end());
    window.push_back(current);
    // rowsBefore gives rows in view order, so [a, b] becomes [a, b, current] at position 1, which
    // is b.
    setWindow(std::move(window), int(rows.size()) - 1, rows.size() < 2, tail);
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

// Steps one row at a time through next and prior, each doing its own read. It stops quietly at
// either end and still returns true. For example, moveBy(3) with one row ahead moves once.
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
    // row counts from 0 in the current view.
    if (!checkActive() || !moveGuard() || row < 0)
        return false;
    if (row == recNo() && m_winPos >= 0)
        return true;
    // The database counts its way to the position; the rows on both sides come with it.
    QVariantList binds;
    const QString where = whereClause(binds, nullptr);
    // Starting one row early brings the target and both its neighbours. Row 5 reads OFFSET 4 LIMIT
    // 3, giving rows 4, 5 and 6 at position 1. Row 0 reads from 0 at position 0 and is the head.
    const int from = std::max(0, row - 1);
    QSqlQuery* q = where.isEmpty() ? nullptr
                                   : run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT 3 OFFSET %6")
                                             .arg(rowKey(), columns(), schema::quote(m_def->name), where, orderClause())
                                             .arg(from),
                                       binds);
    // An empty condition also ends up here.
    if (!q)
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, m_readError));
    std::vector<Row> rows;
    while (q->next()) {
        Row r;
        // Column 0 is the row key, and the rest are the schema fields in order, converted from
        // storage.
        r.id = q->value(0).toLongLong();
        for (int i = 0; i < m_def->fields.size(); ++i)
            r.values << schema::fromStorage(m_def->fields[i], q->value(i + 1));
        rows.push_back(std::move(r));
    }
    // Releases the result, so the prepared statement can run again.
    q->finish();
    const int pos = row - from;
    // A row past the end returns false and leaves the window untouched.
    if (pos >= int(rows.size()))
        return false;
    // Fewer than three rows means the view ended within the read.
    const bool tail = int(rows.size()) < 3;
    setWindow(std::move(rows), pos, from == 0, tail);
    // Known exactly here, so recNo() can answer without counting.
    m_recNo = row;
    m_bof = m_eof = false;
    Q_EMIT recordChanged();
    return true;
}

bool Table::moveToRow(const Row& row)
{
    if (!checkActive() || !moveGuard() || row.id < 0)
        return false;
    // Already on that row: there is nothing to read.
    if (m_winPos >= 0 && m_window[size_t(m_winPos)].id == row.id)
        return true;
    const Landing l = seek(row.id, row.values);
    if (l == Landing::Error)
        return false;
    // A landing other than Found may still have moved the cursor. bof and eof are set only when
    // nothing is left.
    m_bof = m_eof = m_window.empty();
    Q_EMIT recordChanged();
    return l == Landing::Found;
}

std::optional<Table::Row> Table::firstInView(const std::function<QString(QVariantList&)>& condition)
{
    // The callback writes its SQL and fills the binds in placeholder order. Empty SQL means no
    // usable condition.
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
    // No match gives a default Row. locate tells a match from none by its id, treating a negative
    // id as none.
    return rows->first().isEmpty() ? Row() : rows->first().first();
}

bool Table::findKey(const QVariantList& values)
{
    if (!checkActive() || !moveGuard())
        return false;
    if (values.isEmpty())
        return fail(QStringLiteral("A tabela %1 não tem índice para a busca.").arg(m_def->fileName));
    Landing l;
    // In the primary order, the first value is taken as the row key itself.
    if (m_orderFields.isEmpty())
        l = jump({}, values.first().toLongLong(), true); // the primary order: the row key itself
    else
        l = jump(storedKey(values), std::nullopt, true);
    // A miss returns false without emitting recordChanged.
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
    // values.value(0) yields an invalid variant, read as 0, when the list is empty.
    if (m_orderFields.isEmpty())
        l = jump({}, values.value(0).toLongLong(), false);
    else
        l = jump(storedKey(values), std::nullopt, false);
    if (l == Landing::Error)
        return;
    // None means the view had nothing to land on. Preceding means the cursor rests on the last row
    // before the key with none after it, so only eof is set.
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
    // The bind values are added in the order their placeholders appear.
    const auto row = firstInView([&](QVariantList& binds) {
        const QString col = schema::quote(f->name);
        const QVariant stored = schema::toStorage(*f, value);
        if (stored.isNull())
            return col + QStringLiteral(" IS NULL");
        if (f->isText() && options.partialKey) {
            // A range on the field's own (case-blind) order finds the prefix through its index;
            // the exact comparison, when case matters, only checks the few rows the range leaves.
            const QString text = value.toString();
            // The upper bound with U+FFFF closes the prefix range. "ab" takes in "abc" and "abz",
            // but not "ac".
            QString cond = QStringLiteral("%1 >= ? AND %1 < ?").arg(col);
            binds << text << text + QChar(0xFFFF);
            if (!options.caseInsensitive) {
                cond += QStringLiteral(" AND ") + m_db->dialect().exactEquals(QStringLiteral("substr(%1, 1, ?)").arg(col));
                // The prefix is compared over the first text.size() characters, whose two
                // placeholders are bound in that order.
                binds << text.size() << text;
            }
            return cond;
        }
        // A NULL value becomes IS NULL, since "= ?" with NULL matches nothing.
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
    // Edit and Insert read the buffer, and Browse reads the current row. An unknown field gives an
    // invalid variant without calling fail.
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
    // m_dirty may be shorter than the field list outside an edit, in which case the answer is
    // false.
    return i >= 0 && size_t(i) < m_dirty.size() && m_dirty[size_t(i)];
}

bool Table::setValue(const QString& fieldName, const QVariant& v)
{
    const int i = m_def->fieldIndex(fieldName);
    if (i < 0)
        return fail(QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(fieldName, m_def->fileName));
    // Every check runs before edit() starts, so a rejected value never puts the table into Edit.
    const Field& f = m_def->fields[i];
    if (f.type == FieldType::AutoInc && f.name == m_def->key)
        return fail(QStringLiteral("O campo \"%1\" é numerado automaticamente e não pode ser alterado.").arg(f.name));
    if (const auto problem = schema::check(*m_def, f, v))
        return fail(*problem);
    if (m_state == State::Browse && !edit())
        return false;
    // Reached only when the table is inactive, so checkActive reports the failure.
    if (m_state != State::Edit && m_state != State::Insert)
        return checkActive();
    // Keep the value in the field's own type, so what is read back is what will be stored.
    const QVariant normal = schema::fromStorage(f, schema::toStorage(f, v));
    // A value equal to the buffered one, with the same nullness, changes nothing: no dirty mark,
    // no signal.
    if (m_buffer[i] == normal && m_buffer[i].isNull() == normal.isNull())
        return true;
    m_buffer[i] = normal;
    m_dirty[size_t(i)] = true;
    m_modified = true;
    Q_EMIT fieldChanged(f.name);
    return true;
}
