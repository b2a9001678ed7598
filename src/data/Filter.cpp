/*
 * Builds filter trees of single conditions and AND/OR groups, and turns them into a WHERE clause
 * with bound values. The factories fill a plain value object. toSql walks the tree depth first and
 * checks each field against the table definition. It appends values to binds in the order their
 * marks appear in the text. The first unknown field makes the whole result empty text.
 */
#include "data/Filter.h"

#include "data/Schema.h"

#include <QDate>

Filter Filter::cond(const QString& field, Op op, const QVariant& value)
{
    Filter f;
    f.m_kind = Kind::Cond;
    f.m_field = field;
    f.m_op = op;
    f.m_value = value;
    return f;
}

Filter Filter::openBill(const QString& field) { return cond(field, Op::OpenBill, {}); }

Filter Filter::all(const QList<Filter>& parts)
{
    Filter f;
    f.m_kind = Kind::All;
    // Empty parts are dropped, so all() of only empty filters is itself empty and matches
    // everything. any() keeps its parts as given, so an empty part there turns into "1 = 1" and
    // the whole OR matches every row.
    for (const Filter& p : parts)
        if (!p.isEmpty())
            f.m_children << p;
    return f;
}

Filter Filter::any(const QList<Filter>& parts)
{
    Filter f;
    f.m_kind = Kind::Any;
    f.m_children = parts;
    return f;
}

namespace {
// The backslash is doubled first, so the backslashes added for % and _ are not doubled again. For
// example, "5%_a" becomes "5\%\_a", which the ESCAPE '\' clause reads as literal characters.
QString escapeLike(QString s)
{
    s.replace(u'\\', QLatin1String("\\\\"));
    s.replace(u'%', QLatin1String("\\%"));
    s.replace(u'_', QLatin1String("\\_"));
    return s;
}
}

QString Filter::toSql(const schema::TableDef& table, QVariantList& binds, QString* error, const Dialect& dialect) const
{
    if (m_kind != Kind::Cond) {
        // An empty All matches every row and an empty Any matches none, the identities of AND and
        // OR.
        if (m_children.isEmpty())
            return m_kind == Kind::All ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0");
        QStringList parts;
        for (const Filter& c : m_children) {
            const QString s = c.toSql(table, binds, error, dialect);
            // A failing child ends the whole clause. binds keeps whatever earlier children already
            // appended, so the values must be dropped together with the empty result.
            if (s.isEmpty())
                return {};
            parts << u'(' + s + u')';
        }
        return parts.join(m_kind == Kind::All ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    const schema::Field* f = table.field(m_field);
    if (!f) {
        if (error)
            *error = QStringLiteral("Campo \"%1\" não existe na tabela %2.").arg(m_field, table.fileName);
        return {};
    }
    const QString col = schema::quote(f->name);
    const QString textCol = f->isText() ? col : dialect.asText(col);
    // The value is converted as the field is stored, and its nullness then decides Eq and Ne.
    // BeginsWith and Contains bind the raw text instead.
    const QVariant v = schema::toStorage(*f, m_value);
    auto bound = [&](const QString& op) {
        binds << v;
        return col + op + u'?';
    };
    switch (m_op) {
    case Op::OpenBill:
        return schema::openBillCondition(f->name);
    case Op::IsNull:
        return col + QStringLiteral(" IS NULL");
    case Op::NotNull:
        return col + QStringLiteral(" IS NOT NULL");
    case Op::Eq:
        if (v.isNull())
            return col + QStringLiteral(" IS NULL");
        return bound(QStringLiteral(" = "));
    case Op::Ne:
        if (v.isNull())
            return col + QStringLiteral(" IS NOT NULL");
        return col + QStringLiteral(" IS NULL OR ") + bound(QStringLiteral(" <> "));
    // An empty value counts as smaller than any other: Ne, Lt and Le also match NULL, while Gt and
    // Ge never do. So lt on a payment date holds for an unpaid bill.
    case Op::Lt:
        return col + QStringLiteral(" IS NULL OR ") + bound(QStringLiteral(" < "));
    case Op::Le:
        return col + QStringLiteral(" IS NULL OR ") + bound(QStringLiteral(" <= "));
    case Op::Gt:
        return bound(QStringLiteral(" > "));
    case Op::Ge:
        return bound(QStringLiteral(" >= "));
    case Op::BeginsWith:
        binds << escapeLike(m_value.toString()) + u'%';
        return textCol + QStringLiteral(" LIKE ? ESCAPE '\\'");
    case Op::Contains:
        binds << u'%' + escapeLike(m_value.toString()) + u'%';
        return textCol + QStringLiteral(" LIKE ? ESCAPE '\\'");
    }
    return {};
}
