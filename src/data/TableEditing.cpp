// Editing a table's record: the pending buffer, the record's rules, and the saves that refuse to
// overwrite what another computer stored since the screen read it.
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
