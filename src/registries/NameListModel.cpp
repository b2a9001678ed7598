/*
 * A list model of the tbCliente names that contain a search text, filled a page at a time through
 * Qt's canFetchMore and fetchMore. setSearch resets the model and reads the first page. Each later
 * fetch continues after the last name and key held, and a page shorter than pageSize marks the
 * list complete.
 */
#include "registries/NameListModel.h"

#include "data/Database.h"

#include <QSqlQuery>

NameListModel::NameListModel(Database& db, QObject* parent)
    : QAbstractListModel(parent)
    , m_db(&db)
{
}

namespace {

// Escapes the LIKE wildcards and the backslash with a backslash, then wraps the text in % so it
// matches anywhere: 50%_A becomes %50\%\_A%, and an empty text gives %%, which matches every name.
QString likePattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

} // namespace

QList<std::pair<QString, qint64>> NameListModel::readPage() const
{
    QList<std::pair<QString, qint64>> rows;
    // With no database, or a closed one, the page comes back empty, which the callers take as the
    // end of the list.
    if (!m_db || !m_db->isOpen())
        return rows;
    QSqlQuery q(m_db->sql());
    q.setForwardOnly(true);
    // Keyset paging on the name order (Nome, then the key, as the index keeps them): the query walks
    // the byNome index from where the last page ended and stops after one page of matches.
    const QString order = m_db->dialect().ascending(QStringLiteral("Nome")) + QStringLiteral(", Chave");
    if (m_names.isEmpty()) {
        q.prepare(QStringLiteral("SELECT Nome, Chave FROM tbCliente WHERE Nome LIKE ? ESCAPE '\\' "
                                 "ORDER BY %1 LIMIT ?")
                      .arg(order));
        q.addBindValue(likePattern(m_search));
        q.addBindValue(pageSize);
    } else {
        // Continues after the last pair held: if a page ended at SILVA with key 57, the next takes
        // the other SILVAs with keys above 57 and then the names after SILVA, so equal names are
        // neither repeated nor skipped.
        q.prepare(QStringLiteral("SELECT Nome, Chave FROM tbCliente WHERE Nome LIKE ? ESCAPE '\\' "
                                 "AND (Nome > ? OR (Nome = ? AND Chave > ?)) ORDER BY %1 LIMIT ?")
                      .arg(order));
        q.addBindValue(likePattern(m_search));
        q.addBindValue(m_names.last());
        q.addBindValue(m_names.last());
        q.addBindValue(m_lastRowId);
        q.addBindValue(pageSize);
    }
    if (!q.exec())
        return rows;
    while (q.next())
        rows.append({ q.value(0).toString(), q.value(1).toLongLong() });
    return rows;
}

void NameListModel::setSearch(const QString& text)
{
    beginResetModel();
    m_search = text;
    m_names.clear();
    m_lastRowId = -1;
    const auto rows = readPage();
    for (const auto& [name, id] : rows)
        m_names.append(name);
    if (!rows.isEmpty())
        m_lastRowId = rows.last().second;
    // A page of exactly pageSize rows leaves the list open; the next fetch then reads nothing and
    // closes it.
    m_complete = rows.size() < pageSize;
    endResetModel();
}

int NameListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_names.size()); }

QVariant NameListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_names[index.row()];
}

bool NameListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !m_complete; }

void NameListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_complete)
        return;
    const auto rows = readPage();
    m_complete = rows.size() < pageSize;
    if (rows.isEmpty())
        return;
    // New rows go after those already held: with 200 held and 150 read, rows 200 to 349 are
    // inserted.
    beginInsertRows({}, int(m_names.size()), int(m_names.size() + rows.size() - 1));
    for (const auto& [name, id] : rows)
        m_names.append(name);
    m_lastRowId = rows.last().second;
    endInsertRows();
}
