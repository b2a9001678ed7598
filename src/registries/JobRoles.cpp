#include "registries/JobRoles.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Schema.h"

namespace roles {

QString comparable(const QString& role)
{
    const QString decomposed = role.trimmed().toUpper().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

bool isProtected(const QString& role)
{
    const QString r = comparable(role);
    return r == comparable(technician) || r == comparable(attendant);
}

bool isRegistered(Database& db, const QString& typed)
{
    // Few roles: comparing each in the program lets the comparison ignore accents, which the
    // database's own case folding does not.
    const QString t = comparable(typed);
    for (const QString& role : all(db))
        if (comparable(role).startsWith(t))
            return true;
    return false;
}

QStringList staffNames(Database& db, const QString& role)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT Nome, Funcao FROM tbFunciocario ORDER BY Nome, Chave"));
    const QString wanted = comparable(role);
    QStringList names;
    for (const QVariantList& row : r.rows)
        if (comparable(row.value(1).toString()) == wanted)
            names << row.value(0).toString();
    return names;
}

QStringList all(Database& db)
{
    // In the order they were registered: the table has no key of its own, only the engine's row key.
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT Funcao FROM tbFuncao ORDER BY %1")
            .arg(db.dialect().rowKey(*schema::table(QStringLiteral("tbFuncao")))));
    QStringList out;
    for (const QVariantList& row : r.rows)
        out << row.value(0).toString();
    return out;
}

} // namespace roles
