#include "data/Table.h"

#include "data/Database.h"
#include "data/RecordRules.h"
#include "platform/Prompt.h"

#include <QSqlError>
#include <QSqlQuery>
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
    m_masterField = m_def->field(field)->name;
    m_masterValue = value;
    m_hasMaster = true;
    if (isActive()) {
        loadIds();
        positionAt(m_ids.empty() ? -1 : 0, true, m_ids.empty());
    }
}

void Table::clearMasterRestriction()
{
    m_hasMaster = false;
    if (isActive() && moveGuard())
        refresh();
}

void Table::setRange(const QVariant& from, const QVariant& to)
{
    if (isActive() && !moveGuard())
        return;
    m_rangeFrom = from;
    m_rangeTo = to;
    m_hasRange = true;
    if (isActive()) {
        loadIds();
        positionAt(m_ids.empty() ? -1 : 0, true, m_ids.empty());
    }
}

void Table::cancelRange()
{
    m_hasRange = false;
    if (isActive() && moveGuard())
        refresh();
}

void Table::setFilter(const Filter& filter)
{
    if (isActive() && !moveGuard())
        return;
    m_filter = filter;
    if (isActive()) {
        loadIds();
        positionAt(m_ids.empty() ? -1 : 0, true, m_ids.empty());
    }
}

// --- SQL of the view ----------------------------------------------------------------------------

QString Table::orderClause() const
{
    QStringList parts;
    for (const QString& f : m_orderFields)
        parts << m_db->dialect().ascending(schema::quote(f));
    parts << rowKey();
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

bool Table::loadIds()
{
    QVariantList binds;
    QString error;
    const QString where = whereClause(binds, &error);
    m_ids.clear();
    if (where.isEmpty())
        return fail(error);
    QSqlQuery q(m_db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4").arg(rowKey(), schema::quote(m_def->name), where, orderClause()));
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(m_def->fileName, q.lastError().text()));
    while (q.next())
        m_ids.push_back(q.value(0).toLongLong());
    Q_EMIT rowsChanged();
    return true;
}

bool Table::loadCurrent()
{
    m_current.clear();
    if (m_pos < 0 || m_pos >= int(m_ids.size()))
        return true;
    const QList<QVariantList> rows = readRows(m_pos, 1);
    if (rows.isEmpty()) {
        // Removed by another cursor since the view was read: show it as empty.
        for (int i = 0; i < m_def->fields.size(); ++i)
            m_current << QVariant();
        return false;
    }
    m_current = rows.first();
    return true;
}

QList<QVariantList> Table::readRows(int first, int count) const
{
    QList<QVariantList> out;
    if (!m_db || first < 0 || count <= 0 || first >= int(m_ids.size()))
        return out;
    const int n = std::min(count, int(m_ids.size()) - first);
    QStringList cols;
    for (const Field& f : m_def->fields)
        cols << schema::quote(f.name);
    QSqlQuery q(m_db->sql());
    q.setForwardOnly(true);
    if (n == 1) {
        q.prepare(QStringLiteral("SELECT %3, %1 FROM %2 WHERE %3 = ?").arg(cols.join(u','), schema::quote(m_def->name), rowKey()));
        q.addBindValue(m_ids[size_t(first)]);
    } else {
        QStringList marks;
        for (int i = 0; i < n; ++i)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("SELECT %4, %1 FROM %2 WHERE %4 IN (%3)")
                      .arg(cols.join(u','), schema::quote(m_def->name), marks.join(u','), rowKey()));
        for (int i = 0; i < n; ++i)
            q.addBindValue(m_ids[size_t(first + i)]);
    }
    if (!q.exec())
        return out;
    QHash<qint64, QVariantList> byId;
    while (q.next()) {
        QVariantList row;
        row.reserve(m_def->fields.size());
        for (int i = 0; i < m_def->fields.size(); ++i)
            row << schema::fromStorage(m_def->fields[i], q.value(i + 1));
        byId.insert(q.value(0).toLongLong(), row);
    }
    for (int i = 0; i < n; ++i) {
        auto it = byId.constFind(m_ids[size_t(first + i)]);
        if (it == byId.constEnd()) {
            if (n == 1)
                return out;
            QVariantList blank;
            for (int k = 0; k < m_def->fields.size(); ++k)
                blank << QVariant();
            out << blank;
        } else
            out << *it;
    }
    return out;
}

QString Table::rowKey() const { return m_db->dialect().rowKey(*m_def); }

int Table::indexOfId(qint64 id) const
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : int(it - m_ids.begin());
}

void Table::positionAt(int pos, bool bof, bool eof)
{
    m_pos = m_ids.empty() ? -1 : std::clamp(pos, 0, int(m_ids.size()) - 1);
    m_bof = bof || m_ids.empty();
    m_eof = eof || m_ids.empty();
    loadCurrent();
    Q_EMIT recordChanged();
}

bool Table::placeNew(qint64 id)
{
    // A new row usually sorts after every other (the next number, today's date): then it joins
    // the end of the view without reading the whole view again. Asking the database to order the
    // last row and the new one keeps exactly the view's own ordering rules.
    QVariantList binds;
    const QString where = whereClause(binds, nullptr);
    if (where.isEmpty())
        return false;
    const qint64 last = m_ids.empty() ? id : m_ids.back();
    QSqlQuery q(m_db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %4 FROM %1 WHERE %4 IN (?, ?) AND %2 ORDER BY %3")
                  .arg(schema::quote(m_def->name), where, orderClause(), rowKey()));
    q.addBindValue(last);
    q.addBindValue(id);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        return false;
    QList<qint64> order;
    while (q.next())
        order << q.value(0).toLongLong();
    if (!order.contains(id)) {
        positionAt(m_insertPos, false, false); // outside the view: the cursor goes back where it was
        return true;
    }
    if (order.last() != id)
        return false;
    m_ids.push_back(id);
    Q_EMIT rowsChanged();
    positionAt(int(m_ids.size()) - 1, false, false);
    return true;
}

bool Table::reload(qint64 keepId, int fallbackPos)
{
    if (!loadIds())
        return false;
    int pos = keepId >= 0 ? indexOfId(keepId) : -1;
    if (pos < 0)
        pos = fallbackPos;
    positionAt(pos, false, false);
    return true;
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
    m_state = State::Browse; // loadIds needs an active table for its signals' receivers
    if (!loadIds()) {
        m_state = State::Inactive;
        return false;
    }
    Q_EMIT stateChanged(m_state);
    positionAt(0, true, m_ids.empty());
    return true;
}

void Table::close()
{
    if (!isActive())
        return;
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_pos = -1;
    m_bof = m_eof = true;
    m_current.clear();
    m_buffer.clear();
    m_modified = false;
    setState(State::Inactive);
    Q_EMIT rowsChanged();
    Q_EMIT recordChanged();
}

qint64 Table::rowId() const { return m_pos >= 0 && m_state != State::Insert ? m_ids[size_t(m_pos)] : -1; }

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
    positionAt(0, true, m_ids.empty());
    return !m_ids.empty();
}

bool Table::last()
{
    if (!checkActive() || !moveGuard())
        return false;
    positionAt(int(m_ids.size()) - 1, m_ids.empty(), true);
    return !m_ids.empty();
}

bool Table::next()
{
    if (!checkActive() || !moveGuard())
        return false;
    if (m_pos + 1 >= int(m_ids.size())) {
        m_eof = true;
        return false;
    }
    positionAt(m_pos + 1, false, false);
    return true;
}

bool Table::prior()
{
    if (!checkActive() || !moveGuard())
        return false;
    if (m_pos <= 0) {
        m_bof = true;
        return false;
    }
    positionAt(m_pos - 1, false, false);
    return true;
}

bool Table::moveBy(int distance)
{
    if (!checkActive() || !moveGuard() || m_ids.empty())
        return false;
    const long target = long(m_pos) + distance;
    positionAt(int(std::clamp<long>(target, 0, long(m_ids.size()) - 1)), target < 0, target >= long(m_ids.size()));
    return true;
}

bool Table::moveTo(int row)
{
    if (!checkActive() || !moveGuard() || row < 0 || row >= int(m_ids.size()))
        return false;
    if (row != m_pos)
        positionAt(row, false, false);
    return true;
}

QString Table::orderKeyComparison(const QVariantList& values, const QString& op, QVariantList& binds) const
{
    QStringList fields = m_orderFields;
    if (fields.isEmpty() && !m_def->key.isEmpty())
        fields << m_def->key;
    const int n = std::min<int>(values.size(), fields.size());
    if (n == 0)
        return {};
    QStringList cols, marks;
    for (int i = 0; i < n; ++i) {
        const Field* f = m_def->field(fields[i]);
        cols << schema::quote(f->name);
        marks << QStringLiteral("?");
        binds << schema::toStorage(*f, values[i]);
    }
    if (n == 1)
        return cols.first() + u' ' + op + QStringLiteral(" ?");
    return QStringLiteral("(%1) %2 (%3)").arg(cols.join(u','), op, marks.join(u','));
}

std::optional<int> Table::firstInView(const std::function<QString(QVariantList&)>& condition)
{
    QVariantList binds;
    QString error;
    const QString where = whereClause(binds, &error);
    if (where.isEmpty()) {
        fail(error);
        return std::nullopt;
    }
    const QString cond = condition(binds);
    if (cond.isEmpty()) {
        fail(QStringLiteral("A tabela %1 não tem índice para a busca.").arg(m_def->fileName));
        return std::nullopt;
    }
    // Ordered as the view is, the first match comes straight from the order's index, so a large
    // table answers at once.
    QSqlQuery q(m_db->sql());
    q.prepare(QStringLiteral("SELECT %5 FROM %1 WHERE %2 AND (%3) ORDER BY %4 LIMIT 1")
                  .arg(schema::quote(m_def->name), where, cond, orderClause(), rowKey()));
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        fail(q.lastError().text());
        return std::nullopt;
    }
    return q.next() ? indexOfId(q.value(0).toLongLong()) : -1;
}

bool Table::findKey(const QVariantList& values)
{
    if (!checkActive() || !moveGuard())
        return false;
    const auto pos = firstInView([&](QVariantList& binds) { return orderKeyComparison(values, QStringLiteral("="), binds); });
    if (!pos || *pos < 0)
        return false;
    positionAt(*pos, false, false);
    return true;
}

void Table::findNearest(const QVariantList& values)
{
    if (!checkActive() || !moveGuard())
        return;
    const auto pos = firstInView([&](QVariantList& binds) { return orderKeyComparison(values, QStringLiteral(">="), binds); });
    if (!pos)
        return;
    if (*pos < 0)
        positionAt(int(m_ids.size()) - 1, false, true);
    else
        positionAt(*pos, false, false);
}

bool Table::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    if (!checkActive() || !moveGuard())
        return false;
    const Field* f = m_def->field(fieldName);
    if (!f)
        return fail(QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(fieldName, m_def->fileName));
    const auto pos = firstInView([&](QVariantList& binds) {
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
    if (!pos || *pos < 0)
        return false;
    positionAt(*pos, false, false);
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
    if (m_ids.empty())
        return insert();
    loadCurrent(); // edit what is stored now, not what was read a while ago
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
    m_insertPos = m_pos;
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
        if (m_reportErrors)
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
    Transaction tx(*m_db);
    if (!tx.ok())
        return fail(QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, m_db->errorText()));
    if (!m_numberedField.isEmpty()) {
        const QString lock = m_db->dialect().lockNumbering(*m_def);
        QSqlQuery q(m_db->sql());
        if (!lock.isEmpty() && !q.exec(lock))
            return fail(QStringLiteral("Não foi possível numerar o registro em %1: %2").arg(m_def->fileName, q.lastError().text()));
        const int i = m_def->fieldIndex(m_numberedField);
        const Field& f = m_def->fields[i];
        const QVariant proposed = schema::toStorage(f, m_buffer[i]);
        q.prepare(QStringLiteral("SELECT MAX(%1), SUM(CASE WHEN %1 = ? THEN 1 ELSE 0 END) FROM %2").arg(schema::quote(f.name), table));
        q.addBindValue(proposed);
        if (!q.exec() || !q.next())
            return fail(QStringLiteral("Não foi possível numerar o registro em %1: %2").arg(m_def->fileName, q.lastError().text()));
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
    // The new row's key comes back with the insert itself: nothing another computer inserts at the
    // same moment can be taken for it.
    QSqlQuery q(m_db->sql());
    q.prepare((cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')))
        + QStringLiteral(" RETURNING ") + rowKey());
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec() || !q.next())
        return fail(QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, q.lastError().text()));
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    if (!tx.commit())
        return fail(QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, m_db->errorText()));
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    if (!placeNew(id))
        reload(id, m_insertPos);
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
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(u','), schema::quote(m_def->name), rowKey())
        + m_db->dialect().forUpdate());
    q.addBindValue(id);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    found = q.next();
    out.clear();
    if (found)
        for (int i = 0; i < m_def->fields.size(); ++i)
            out << schema::fromStorage(m_def->fields[i], q.value(i));
    return true;
}

void Table::refuseStale(bool gone)
{
    // What the other computer saved stays; this screen drops its pending change and shows the
    // record as it is now.
    m_buffer.clear();
    m_modified = false;
    m_dirty.clear();
    m_state = State::Browse;
    if (gone)
        reload(-1, m_pos);
    else {
        loadCurrent();
        Q_EMIT recordChanged();
    }
    Q_EMIT stateChanged(m_state);
    fail(gone ? QStringLiteral("Este registro foi excluído em outro computador depois de ser lido. "
                               "As alterações não foram gravadas.")
              : QStringLiteral("Este registro foi alterado em outro computador depois de ser lido. As alterações não "
                               "foram gravadas; o registro foi lido de novo, refaça as alterações se ainda forem necessárias."));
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
        if (m_orderFields.contains(f.name, Qt::CaseInsensitive) || f.name.compare(m_masterField, Qt::CaseInsensitive) == 0)
            touchesView = true;
    }
    const qint64 id = m_ids[size_t(m_pos)];
    if (!sets.isEmpty()) {
        Transaction tx(*m_db);
        if (!tx.ok())
            return fail(QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, m_db->errorText()));
        // The record must still be what this screen read when the edit began: a record saved by
        // another computer (or program) since then is not overwritten.
        QVariantList stored;
        bool found = false;
        if (!readForWrite(id, stored, found))
            return fail(QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, m_error));
        if (!found || stored != m_current) {
            tx.commit(); // nothing was written; ends the lock
            refuseStale(!found);
            return false;
        }
        QSqlQuery q(m_db->sql());
        q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(schema::quote(m_def->name), sets.join(QStringLiteral(", ")), rowKey()));
        for (const QVariant& b : binds)
            q.addBindValue(b);
        q.addBindValue(id);
        if (!q.exec())
            return fail(QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, q.lastError().text()));
        if (!tx.commit())
            return fail(QStringLiteral("Não foi possível gravar o registro em %1: %2").arg(m_def->fileName, m_db->errorText()));
    }
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    if (touchesView && !sets.isEmpty())
        reload(id, m_pos);
    else {
        loadCurrent();
        Q_EMIT recordChanged();
    }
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
        positionAt(m_insertPos, m_ids.empty(), m_ids.empty());
    else {
        loadCurrent();
        Q_EMIT recordChanged();
    }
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
    if (m_pos < 0)
        return fail(QStringLiteral("Não há registro para excluir em %1.").arg(m_def->fileName));
    QSqlQuery q(m_db->sql());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(schema::quote(m_def->name), rowKey()));
    q.addBindValue(m_ids[size_t(m_pos)]);
    if (!q.exec())
        return fail(QStringLiteral("Não foi possível excluir o registro de %1: %2").arg(m_def->fileName, q.lastError().text()));
    m_ids.erase(m_ids.begin() + m_pos);
    Q_EMIT rowsChanged();
    positionAt(m_pos, false, m_pos >= int(m_ids.size()));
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
    return reload(rowId(), m_pos);
}
