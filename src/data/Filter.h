#pragma once

#include "data/Dialect.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace schema {
struct TableDef;
}

// A filter over a table's fields, built in code and turned into SQL with bound values. Empty
// fields behave as the shop's data has always behaved: an empty value is smaller than any other,
// so "earlier than 01/01/1990" holds for an empty payment date (the open-bill convention).
class Filter {
public:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge, IsNull, NotNull, BeginsWith, Contains, OpenBill };

    Filter() = default; // matches everything

    static Filter eq(const QString& field, const QVariant& value) { return cond(field, Op::Eq, value); }
    static Filter ne(const QString& field, const QVariant& value) { return cond(field, Op::Ne, value); }
    static Filter lt(const QString& field, const QVariant& value) { return cond(field, Op::Lt, value); }
    static Filter le(const QString& field, const QVariant& value) { return cond(field, Op::Le, value); }
    static Filter gt(const QString& field, const QVariant& value) { return cond(field, Op::Gt, value); }
    static Filter ge(const QString& field, const QVariant& value) { return cond(field, Op::Ge, value); }
    static Filter isNull(const QString& field) { return cond(field, Op::IsNull, {}); }
    static Filter notNull(const QString& field) { return cond(field, Op::NotNull, {}); }
    static Filter beginsWith(const QString& field, const QString& text) { return cond(field, Op::BeginsWith, text); }
    static Filter contains(const QString& field, const QString& text) { return cond(field, Op::Contains, text); }
    // An open bill: payment date empty or earlier than 01/01/1990. Written with the date as a
    // constant, word for word the condition of the open-bills index, so both engines' planners
    // may answer it from that index instead of walking every settled bill.
    static Filter openBill(const QString& field = QStringLiteral("DataPagamento"));

    static Filter all(const QList<Filter>& parts);
    static Filter any(const QList<Filter>& parts);
    Filter operator&&(const Filter& other) const { return all({ *this, other }); }
    Filter operator||(const Filter& other) const { return any({ *this, other }); }

    bool isEmpty() const { return m_kind == Kind::All && m_children.isEmpty(); }

    // SQL for the WHERE clause (without the word), appending the values to bind. Fields are checked
    // against the table; an unknown field gives an empty text and sets error.
    QString toSql(
        const schema::TableDef& table, QVariantList& binds, QString* error, const Dialect& dialect = Dialect()) const;

private:
    enum class Kind { All, Any, Cond };
    static Filter cond(const QString& field, Op op, const QVariant& value);

    Kind m_kind = Kind::All;
    QString m_field;
    Op m_op = Op::Eq;
    QVariant m_value;
    QList<Filter> m_children;
};
