/*
 * Copies client records from a Paradox table into tbCliente inside one transaction, all or
 * nothing. importClients matches the listed fields against those the source actually has and
 * builds one INSERT for them. It then reads, checks, converts and inserts each record, reporting
 * progress after each row. Any read, check, insert or commit failure returns a message that names
 * the problem and says no client was imported, and it returns before anything is committed.
 */
#include "registries/ClientImport.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "platform/Folders.h"
#include "registries/ParadoxTable.h"

namespace clients {

QStringList importedFields()
{
    return { QStringLiteral("Data"), QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("CIC"),
        QStringLiteral("RG"), QStringLiteral("Fone"), QStringLiteral("Celular"), QStringLiteral("Endereco"),
        QStringLiteral("CEP"), QStringLiteral("CARRO"), QStringLiteral("Cidade"), QStringLiteral("UF"),
        QStringLiteral("Apelido"), QStringLiteral("Email") };
}

QString importSourcePath()
{
    // Looks for tbCliente.DB in the folder that the import alias points to.
    return ParadoxTable::findFile(
        settings::aliasPath(QLatin1String(settings::importAlias)), QStringLiteral("tbCliente.DB"));
}

namespace {

    // Names a record for messages by its 1-based position, adding its code and name when present.
    // Position 4 with code 17 and no name gives "registro 5 da base de origem (código 17)".
    QString describe(int position, const QVariantList& values, int codeAt, int nameAt)
    {
        QString who = QStringLiteral("registro %1 da base de origem").arg(position + 1);
        QStringList parts;
        if (codeAt >= 0 && !values.value(codeAt).isNull())
            parts << QStringLiteral("código %1").arg(values.value(codeAt).toString());
        if (nameAt >= 0 && !values.value(nameAt).toString().isEmpty())
            parts << values.value(nameAt).toString();
        if (!parts.isEmpty())
            who += QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
        return who;
    }

} // namespace

ImportResult importClients(ParadoxTable& source, Database& db, const ImportProgress& progress)
{
    ImportResult result;
    if (!source.isOpen()) {
        result.error = QStringLiteral("A tabela tbCliente.DB da base de origem não está aberta.");
        return result;
    }
    const schema::TableDef& def = *schema::table(QStringLiteral("tbCliente"));

    // The fields both tables have, with their place in the source.
    QList<const schema::Field*> fields;
    QList<int> from;
    QStringList columns, marks;
    for (const QString& name : importedFields()) {
        const int at = source.fieldIndex(name);
        // Fields the source lacks are left out of the INSERT, so the target's column defaults fill
        // them.
        if (at < 0)
            continue;
        fields << def.field(name);
        from << at;
        columns << schema::quote(def.field(name)->name);
        marks << QStringLiteral("?");
    }
    // With no shared field at all, each record still inserts a row of defaults.
    const QString statement = columns.isEmpty()
        ? QStringLiteral("INSERT INTO tbCliente DEFAULT VALUES")
        : QStringLiteral("INSERT INTO tbCliente (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u','));

    const int total = source.recordCount();
    // Looked up apart from the imported list, only to name records in messages. A value of -1
    // means absent, and describe skips it.
    const int codeAt = source.fieldIndex(QStringLiteral("Codigo"));
    const int nameAt = source.fieldIndex(QStringLiteral("Nome"));
    // One transaction for the whole copy: every failure below returns before commit, so the
    // message can say that no client was imported.
    Transaction tx(db);
    if (!tx.ok()) {
        result.error = QStringLiteral("Não foi possível iniciar a importação: %1").arg(db.errorText());
        return result;
    }
    // Reused across records: read refills values, and binds is cleared at the start of each
    // record.
    QVariantList values, binds;
    for (int n = 0; n < total; ++n) {
        if (!source.read(n, values)) {
            result.error = source.error() + QStringLiteral("\nNenhum cliente foi importado.");
            return result;
        }
        binds.clear();
        for (int i = 0; i < fields.size(); ++i) {
            // values.value yields an invalid QVariant for an index past the record's end.
            const QVariant v = values.value(from[i]);
            // Checked against the target field's rules before conversion, so the message can name
            // both the record and the problem.
            if (const auto problem = schema::check(def, *fields[i], v)) {
                result.error = QStringLiteral("O %1 não pôde ser copiado: %2\nNenhum cliente foi importado.")
                                   .arg(describe(n, values, codeAt, nameAt), *problem);
                return result;
            }
            binds << schema::toStorage(*fields[i], v);
        }
        const sql::Result r = sql::exec(db, statement, binds);
        if (!r.ok()) {
            result.error = QStringLiteral("O %1 não pôde ser copiado: %2\nNenhum cliente foi importado.")
                               .arg(describe(n, values, codeAt, nameAt), r.error);
            return result;
        }
        if (progress)
            progress(n + 1, total);
    }
    if (!tx.commit()) {
        result.error = QStringLiteral("Não foi possível gravar a importação: %1\nNenhum cliente foi importado.")
                           .arg(db.errorText());
        return result;
    }
    // copied is set only after a successful commit.
    result.copied = total;
    return result;
}

} // namespace clients
