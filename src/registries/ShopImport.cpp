/*
 * Imports the earlier edition's Paradox tables from a folder into a new shop database.
 * importFolder first opens every table it finds and plans its columns against the schema
 * catalogue, collecting every problem. Any problem, or shop data already present (shopData), ends
 * the import before anything is written. Inside one transaction the tables are then written in
 * earlierNames order through Inserter batches. Parents go one row at a time with RETURNING, so the
 * items' links can be moved to the new keys. Passwords are hashed, delivered settings replaced,
 * stock recomputed and the product code index restored. Summary::text and saveSummary report the
 * counts and notes.
 */
#include "registries/ShopImport.h"

#include "data/ProductCodes.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "registries/ParadoxTable.h"
#include "registries/ProductStock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
extern "C" {
#include <paradox.h>
}

namespace shopimport {

namespace {

    // The earlier edition's 25 tables, in the catalogue's order: a sale and an order come before
    // their items, so that the items find their new Chave.
    const char* const earlierNames[] = { "USUARIOS", "Checkbox", "configExt", "tb_mensagems", "logo",
        "tbPortaImpressora", "tbCamposRef", "empresa", "tbCliente", "tbfornecedor", "tbFunciocario", "tbFuncao",
        "tbProdutos", "tbCategoria", "tbMarcas", "tbMedidas", "tbReposicao", "TOrdemServico", "tbitemsordem",
        "tbVendas", "tbItems", "tbreceber", "tbpagar", "cadastro", "BD_NP" };

    // What a new database is delivered with, and the import replaces.
    const QStringList settingsTables { QStringLiteral("Checkbox"), QStringLiteral("configExt"),
        QStringLiteral("tb_mensagems"), QStringLiteral("logo"), QStringLiteral("tbPortaImpressora"),
        QStringLiteral("tbCamposRef"), QStringLiteral("empresa") };
    // The roles table is emptied and refilled like the settings, and shopData ignores the two
    // delivered roles when it looks for existing data.
    const QString rolesTable = QStringLiteral("tbFuncao");
    const QString usersTable = QStringLiteral("USUARIOS");
    const QStringList deliveredRoles { QStringLiteral("TÉCNICO"), QStringLiteral("ATENDENTE") };
    // shopData ignores this login, matched exactly, when it counts users. A source that brings it
    // replaces the users that were there before.
    const QString builtInAdministrator = QStringLiteral("QZW");

    // Items point at their sale or order by its Chave.
    struct Relation {
        const char* child;
        const char* field;
        const char* parent;
    };
    // Each parent precedes its child in earlierNames (TOrdemServico before tbitemsordem, tbVendas
    // before tbItems), so the parent's new keys exist when the child's rows are written.
    const Relation relations[] = { { "tbItems", "Link", "tbVendas" }, { "tbitemsordem", "CodVenda", "TOrdemServico" } };

    // Case-insensitive, since source field and table names may differ in case from the
    // catalogue's.
    bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

    bool isText(int t) { return t == pxfAlpha || t == pxfMemoBLOb; }
    bool isWhole(int t) { return t == pxfShort || t == pxfLong || t == pxfAutoInc; }
    // Not the decimal (BCD) kind: its 32 digits do not all fit a double.
    bool isNumber(int t) { return isWhole(t) || t == pxfNumber || t == pxfCurrency; }

    // Whether values of a source field can arrive in a field of ours. Each value is still checked as
    // it is taken: a wider text must fit, a number must be whole where ours is an integer, and so on.
    bool accepts(const schema::Field& f, int source)
    {
        using schema::FieldType;
        switch (f.type) {
        case FieldType::Text:
            // A logical value becomes "True" or "False", so a text field needs room for the five
            // letters of "False".
            return isText(source) || (source == pxfLogical && f.width >= 5);
        case FieldType::Memo:
            return isText(source) || source == pxfLogical;
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Integer:
        case FieldType::AutoInc:
            // An alpha source is parsed value by value by decimal().
            return isNumber(source) || source == pxfAlpha;
        case FieldType::Date:
            return source == pxfDate || source == pxfTimestamp;
        case FieldType::Time:
            return source == pxfTime;
        case FieldType::Graphic:
            return source == pxfGraphic || source == pxfBLOb;
        }
        // Any field type outside the cases above accepts nothing.
        return false;
    }

    // The source type as ours would be spelled, for the conversions the summary lists.
    bool converted(const schema::Field& f, int source)
    {
        using schema::FieldType;
        // True when the source kind is not the one ours stores natively. For example, a pxfShort
        // going into an Integer field counts as converted and is told in the table's notes.
        switch (f.type) {
        case FieldType::Text:
            return source != pxfAlpha;
        case FieldType::Memo:
            return source != pxfMemoBLOb;
        case FieldType::Number:
            return source != pxfNumber;
        case FieldType::Money:
            return source != pxfCurrency;
        case FieldType::Integer:
            return source != pxfLong;
        case FieldType::AutoInc:
            return source != pxfAutoInc;
        case FieldType::Date:
            return source != pxfDate;
        case FieldType::Time:
            return source != pxfTime;
        case FieldType::Graphic:
            return source != pxfGraphic;
        }
        return false;
    }

    // The Portuguese names used in problems and conversion notes; a text field includes its width.
    QString ourType(const schema::Field& f)
    {
        using schema::FieldType;
        switch (f.type) {
        case FieldType::Text:
            return QStringLiteral("texto de %1 caracteres").arg(f.width);
        case FieldType::Memo:
            return QStringLiteral("memorando");
        case FieldType::Number:
            return QStringLiteral("número");
        case FieldType::Money:
            return QStringLiteral("monetário");
        case FieldType::Integer:
            return QStringLiteral("inteiro");
        case FieldType::AutoInc:
            return QStringLiteral("autoincremento");
        case FieldType::Date:
            return QStringLiteral("data");
        case FieldType::Time:
            return QStringLiteral("hora");
        case FieldType::Graphic:
            return QStringLiteral("gráfico");
        }
        return {};
    }

    // A number written as text: digits with the decimal comma the earlier edition wrote, and no
    // more significant digits than a double keeps exactly. A point is refused: "1.234" may be a
    // thousand or one and a bit.
    std::optional<double> decimal(const QString& text, QString* why)
    {
        // Optional sign, digits, and an optional comma followed by digits. Anything else,
        // including a point, fails the match.
        static const QRegularExpression shape(QStringLiteral("^([+-]?)(\\d+)(?:,(\\d+))?$"));
        const QString s = text.trimmed();
        const auto m = shape.match(s);
        if (!m.hasMatch()) {
            *why = QStringLiteral("\"%1\" não é um número").arg(s);
            return std::nullopt;
        }
        // Significant digits only: " -12,50 " gives "1250", then "125" once the zeros are
        // stripped, which is 3 digits. Since trailing integer zeros are stripped too, "1000"
        // counts as a single digit.
        QString digits = m.captured(2) + m.captured(3);
        while (digits.startsWith(u'0'))
            digits.remove(0, 1);
        while (digits.endsWith(u'0'))
            digits.chop(1);
        if (digits.size() > 15) {
            *why = QStringLiteral("%1 tem mais algarismos do que o campo guarda sem arredondar").arg(s);
            return std::nullopt;
        }
        return QString(
            m.captured(1) + m.captured(2) + u'.' + (m.captured(3).isEmpty() ? QStringLiteral("0") : m.captured(3)))
            .toDouble();
    }

    // A source value as our field takes it; the problem when it cannot be taken without loss.
    std::optional<QString> convert(const schema::Field& f, int source, const QVariant& v, QVariant& out)
    {
        using schema::FieldType;
        // Returns a problem text or nullopt; out holds the value. A null or invalid source value
        // gives a null out and no problem.
        out = QVariant();
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        const QString where = QStringLiteral("o campo \"%1\"").arg(f.name);
        QString why;
        switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo:
            out = source == pxfLogical ? QVariant(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                       : QVariant(v.toString());
            return std::nullopt;
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Integer:
        case FieldType::AutoInc: {
            double d = 0;
            if (v.typeId() == QMetaType::QString) {
                // A blank text in a numeric field becomes null rather than zero.
                if (v.toString().trimmed().isEmpty())
                    return std::nullopt;
                const auto n = decimal(v.toString(), &why);
                if (!n)
                    return QStringLiteral("%1: %2.").arg(where, why);
                d = *n;
            } else {
                d = v.toDouble();
            }
            if (f.type == FieldType::Integer || f.type == FieldType::AutoInc) {
                // The value must be whole and within 32-bit range: 3.0 is stored as 3, while 2.5
                // or 3e9 are refused. Such a value is shown with 17 significant digits, so the
                // message displays it in full.
                if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
                    return QStringLiteral("%1 guarda números inteiros e o valor é %2.").arg(where).arg(d, 0, 'g', 17);
                out = qlonglong(d);
            } else {
                out = d;
            }
            return std::nullopt;
        }
        case FieldType::Date:
            if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime t = v.toDateTime();
                // A timestamp is taken only at midnight; any other time of day would be lost, so
                // it is refused.
                if (t.time() != QTime(0, 0))
                    return QStringLiteral("%1 guarda só a data e o valor tem a hora %2.")
                        .arg(where, t.time().toString(QStringLiteral("HH:mm:ss")));
                out = t.date();
            } else {
                out = v.toDate();
            }
            return std::nullopt;
        case FieldType::Time:
            out = v.toTime();
            return std::nullopt;
        case FieldType::Graphic:
            out = v.toByteArray();
            return std::nullopt;
        }
        // Any other type leaves out null with no problem.
        return std::nullopt;
    }

    // One written column: our field, its index in the source record and the source field's type,
    // which convert() needs.
    struct Column {
        const schema::Field* field = nullptr;
        int from = -1; // its place in the source record
        int sourceType = 0;
    };

    struct Plan {
        const schema::TableDef* def = nullptr;
        TableSummary* summary = nullptr;
        std::unique_ptr<ParadoxTable> source;
        QList<Column> columns;
        QList<int> extras; // source fields the catalogue does not have
        int keyFrom = -1; // the source's Chave, for a table whose items follow it
        int nameFrom = -1; // what names a record in messages (its number, a login)
        int passwordAt = -1; // the column of the users' passwords
        int linkAt = -1; // the column that points at the parent's Chave
        const Relation* relation = nullptr;
        bool parent = false; // items follow this table's records
    };

    QString describe(const Plan& p, int n, const QVariantList& values)
    {
        // Records are numbered from 1 in messages, e.g. "tbProdutos.db, registro 3 (Codigo 17)"
        // when a naming field holds a value.
        QString who = QStringLiteral("%1, registro %2").arg(p.def->fileName).arg(n + 1);
        if (p.nameFrom >= 0 && !values.value(p.nameFrom).isNull())
            who += QStringLiteral(" (%1 %2)")
                       .arg(p.source->field(p.nameFrom).name, values.value(p.nameFrom).toString());
        return who;
    }

    bool filled(const QVariant& v)
    {
        // Blank text and empty byte arrays count as empty; any other non-null value, including 0
        // or false, counts as filled.
        if (v.isNull() || !v.isValid())
            return false;
        if (v.typeId() == QMetaType::QString)
            return !v.toString().trimmed().isEmpty();
        if (v.typeId() == QMetaType::QByteArray)
            return !v.toByteArray().isEmpty();
        return true;
    }

    // Inserts rows a batch at a time: one prepared statement of many rows, prepared once.
    class Inserter {
    public:
        Inserter(Database& db, const Plan& plan)
            : m_db(db)
            , m_table(schema::quote(plan.def->name))
            , m_width(int(plan.columns.size()))
        {
            QStringList names;
            for (const Column& c : plan.columns)
                names << schema::quote(c.field->name);
            m_names = names.join(u',');
            // One row's placeholder list, e.g. "(?,?,?)" for three columns.
            m_row = u'(' + QStringList(m_width, QStringLiteral("?")).join(u',') + u')';
            // Few enough values per statement for either engine's limit on parameters.
            m_perBatch = plan.parent ? 1 : std::max(1, std::min(200, 1000 / std::max(1, m_width)));
            if (plan.parent)
                m_returning = QStringLiteral(" RETURNING ") + schema::quote(plan.def->key);
        }

        // Adds a row; for a parent, newKey receives its Chave. False with error() on failure.
        bool add(const QVariantList& row, qint64* newKey = nullptr)
        {
            // Values accumulate flat; a statement runs only once a full batch is pending, and only
            // then is newKey written.
            m_pending += row;
            if (m_pending.size() < qsizetype(m_perBatch) * m_width)
                return true;
            return flush(newKey);
        }

        bool flush(qint64* newKey = nullptr)
        {
            // Zero pending rows (or zero columns) means nothing to run, which makes a trailing
            // flush() harmless.
            const int rows = m_width ? int(m_pending.size() / m_width) : 0;
            if (rows == 0)
                return true;
            // Two statements are kept: m_full for full batches and m_tail for the shorter last
            // one. Each is prepared again only when its row count differs from the count it was
            // last prepared for.
            QSqlQuery& q = rows == m_perBatch ? m_full : m_tail;
            if (rows != m_preparedRows[&q == &m_full ? 0 : 1]) {
                q = QSqlQuery(m_db.sql());
                q.setForwardOnly(true);
                const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES %3%4")
                                              .arg(m_table, m_names, QStringList(rows, m_row).join(u','), m_returning);
                if (!q.prepare(statement)) {
                    m_error = q.lastError().text();
                    return false;
                }
                m_preparedRows[&q == &m_full ? 0 : 1] = rows;
            }
            // Bound by position in row order, matching the placeholders the statement was built
            // with.
            for (int i = 0; i < m_pending.size(); ++i)
                q.bindValue(i, m_pending[i]);
            // Cleared before exec; on failure importFolder abandons the whole import anyway.
            m_pending.clear();
            if (!q.exec()) {
                m_error = q.lastError().text();
                return false;
            }
            if (newKey) {
                // Only the first returned row is read, which is why parents run one row per
                // statement.
                if (!q.next()) {
                    m_error = QStringLiteral("o banco de dados não informou a chave do registro gravado");
                    return false;
                }
                *newKey = q.value(0).toLongLong();
            }
            // Releases the result so the same prepared statement can be executed again.
            q.finish();
            return true;
        }

        QString error() const { return m_error; }

    private:
        Database& m_db;
        QString m_table;
        QSqlQuery m_full, m_tail;
        QString m_names, m_row, m_returning, m_error;
        int m_width = 0;
        int m_perBatch = 1;
        QVariantList m_pending;
        int m_preparedRows[2] = { 0, 0 };
    };

    bool execute(Database& db, const QString& statement, const QVariantList& binds, QString* error)
    {
        QSqlQuery q(db.sql());
        // Without binds the statement runs directly; with binds it is prepared and bound by
        // position.
        bool ok = binds.isEmpty() ? q.exec(statement) : q.prepare(statement);
        if (ok && !binds.isEmpty()) {
            for (int i = 0; i < binds.size(); ++i)
                q.bindValue(i, binds[i]);
            ok = q.exec();
        }
        // Error text is written only on failure and only if the caller asked for it.
        if (!ok && error)
            *error = q.lastError().text();
        return ok;
    }

    std::optional<qint64> scalar(Database& db, const QString& statement, const QVariantList& binds, QString* error)
    {
        QSqlQuery q(db.sql());
        q.setForwardOnly(true);
        bool ok = q.prepare(statement);
        for (int i = 0; ok && i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        ok = ok && q.exec();
        if (!ok) {
            if (error)
                *error = q.lastError().text();
            return std::nullopt;
        }
        // No row gives 0, and so does a NULL value, such as MAX over an empty table.
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    QString nothingWritten() { return QStringLiteral("A importação não foi feita; nada foi gravado."); }

} // namespace

// The file names of the 25 tables, in import order.
QStringList earlierTables()
{
    QStringList out;
    for (const char* name : earlierNames)
        out << schema::table(QLatin1String(name))->fileName;
    return out;
}

// Counts every table whose file was found, including one that then failed to open.
int Summary::found() const
{
    int n = 0;
    for (const TableSummary& t : tables)
        n += t.source.isEmpty() ? 0 : 1;
    return n;
}

QString Summary::text() const
{
    QStringList lines;
    lines << QStringLiteral("Importação da base anterior — %1").arg(at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    lines << QStringLiteral("Pasta de origem: %1").arg(QDir::toNativeSeparators(folder));
    lines << (ok() ? QStringLiteral("Resultado: importação concluída.") : QStringLiteral("Resultado: %1").arg(error));
    lines << QString();
    // Fixed columns: the name left-aligned in 22 characters, then the read and written counts
    // right-aligned in 9 and 10. Names longer than 22 push the row to the right, and trimmed()
    // drops the trailing spaces of an empty status.
    const auto row = [](const QString& a, const QString& b, const QString& c, const QString& d) {
        return (a.leftJustified(22) + b.rightJustified(9) + c.rightJustified(10) + QStringLiteral("  ") + d).trimmed();
    };
    lines << row(
        QStringLiteral("Tabela"), QStringLiteral("Lidos"), QStringLiteral("Gravados"), QStringLiteral("Situação"));
    qint64 read = 0, written = 0;
    int skipped = 0;
    QStringList notes;
    for (const TableSummary& t : tables) {
        QString state;
        // A table absent from the folder shows "-" for both counts and adds to the ignored total.
        if (t.source.isEmpty()) {
            ++skipped;
            state = QStringLiteral("não encontrada na pasta: ignorada");
        } else if (ok()) {
            state = t.notes.isEmpty() ? QStringLiteral("importada") : QStringLiteral("importada (ver observações)");
        } else {
            state = t.notes.isEmpty() ? QStringLiteral("não gravada") : QStringLiteral("não gravada (ver observações)");
        }
        lines << row(t.table, t.source.isEmpty() ? QStringLiteral("-") : QString::number(t.read),
            t.source.isEmpty() ? QStringLiteral("-") : QString::number(t.written), state);
        read += t.read;
        written += t.written;
        for (const QString& n : t.notes)
            notes << QStringLiteral("- %1: %2").arg(t.table, n);
    }
    lines << row(QStringLiteral("Total"), QString::number(read), QString::number(written),
        skipped == 0       ? QString()
            : skipped == 1 ? QStringLiteral("1 tabela ignorada")
                           : QStringLiteral("%1 tabelas ignoradas").arg(skipped));
    if (!notes.isEmpty())
        lines << QString() << QStringLiteral("Observações:") << notes;
    // The password note appears only for a completed import that brought users.
    if (ok() && users > 0)
        lines << QString()
              << QStringLiteral("Usuários importados: %1. As senhas da edição anterior, que ela guardava às claras, "
                                "foram gravadas cifradas; recomenda-se que cada usuário troque a sua senha agora "
                                "(menu \"Senha de Acesso\", \"Alterar Senha\").")
                     .arg(users);
    return lines.join(u'\n') + u'\n';
}

QStringList shopData(Database& db, QString* error)
{
    QStringList out;
    for (const schema::TableDef& t : schema::tables()) {
        // Settings tables are delivered with every new database, so rows in them do not count as
        // shop data.
        if (settingsTables.contains(t.name))
            continue;
        // The inner LIMIT 1 makes the count 0 or 1, so no table is scanned past its first matching
        // row.
        QString statement = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1").arg(schema::quote(t.name));
        QVariantList binds;
        if (t.name == rolesTable) {
            // Roles other than the two delivered ones, or a role with no name, count as shop data.
            statement += QStringLiteral(" WHERE %1 IS NULL OR %2 NOT IN (?, ?)")
                             .arg(schema::quote(QStringLiteral("Funcao")),
                                 db.dialect().asText(schema::quote(QStringLiteral("Funcao"))));
            binds << deliveredRoles[0] << deliveredRoles[1];
        } else if (t.name == usersTable) {
            // Every user except the built-in administrator, compared exactly, counts as shop data.
            statement += QStringLiteral(" WHERE %1 IS NULL OR NOT (%2)")
                             .arg(schema::quote(QStringLiteral("LOGIN")),
                                 db.dialect().exactEquals(schema::quote(QStringLiteral("LOGIN"))));
            binds << builtInAdministrator;
        }
        statement += QStringLiteral(" LIMIT 1) AS x");
        const auto n = scalar(db, statement, binds, error);
        // On a query error the list is empty and error is set; the caller tells the two apart by
        // the error text.
        if (!n)
            return {};
        if (*n > 0)
            out << t.fileName;
    }
    return out;
}

Summary importFolder(Database& db, const QString& folder, const Progress& progress)
{
    Summary s;
    s.folder = folder;
    s.at = Clock::instance().now();
    for (const char* name : earlierNames)
        s.tables.append({ schema::table(QLatin1String(name))->fileName, {}, 0, 0, {} });
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        s.error
            = QStringLiteral("A pasta \"%1\" não existe. %2").arg(QDir::toNativeSeparators(folder), nothingWritten());
        return s;
    }

    // Every table is opened and its fields compared with ours before anything is written.
    std::vector<Plan> plans;
    QStringList problems;
    qint64 total = 0;
    for (int i = 0; i < s.tables.size(); ++i) {
        TableSummary& ts = s.tables[i];
        ts.source = ParadoxTable::findFile(folder, ts.table);
        // A table absent from the folder is skipped, not treated as a problem.
        if (ts.source.isEmpty())
            continue;
        Plan p;
        p.def = schema::table(ts.table);
        p.summary = &ts;
        p.source = std::make_unique<ParadoxTable>();
        // A file that cannot be opened is a problem, and it gets no plan.
        if (!p.source->open(ts.source)) {
            ts.notes << p.source->error();
            problems << p.source->error();
            continue;
        }
        ts.read = 0;
        // The sum of all record counts, for the progress callback's overall figure.
        total += p.source->recordCount();
        QStringList tableProblems;
        // Fields converted the same way are told together.
        QHash<QString, QStringList> conversions;
        QStringList conversionOrder;
        for (int from = 0; from < p.source->fieldCount(); ++from) {
            const ParadoxTable::Field& sf = p.source->field(from);
            const schema::Field* f = p.def->field(sf.name);
            if (!f) {
                // Extra source fields are not refused here: each record is checked later, and the
                // import stops only if one of them holds a value.
                p.extras << from;
                ts.notes << QStringLiteral("o campo \"%1\" da origem não existe neste banco de dados; a importação "
                                           "só prossegue se ele estiver vazio em todos os registros")
                                .arg(sf.name);
                continue;
            }
            if (!accepts(*f, sf.type)) {
                tableProblems << QStringLiteral("o campo \"%1\" é %2 de %3 bytes na origem e %4 neste banco de dados; "
                                                "seus valores não podem ser convertidos sem perda")
                                     .arg(sf.name, ParadoxTable::typeName(sf.type))
                                     .arg(sf.length)
                                     .arg(ourType(*f));
                continue;
            }
            // The source key is kept only for mapping old keys to new; the new row takes a key of
            // its own.
            if (f->name == p.def->key) {
                p.keyFrom = from;
                continue; // given anew
            }
            if (converted(*f, sf.type)) {
                // The "%1" passed in is literal, left for the verb filled in at 874. For example
                // "(Long na origem) %1 em inteiro" gives "o campo "Qtd" (Long na origem) foi
                // convertido em inteiro".
                const QString how = QStringLiteral("(%1 na origem) %2 em %3")
                                        .arg(ParadoxTable::typeName(sf.type), QStringLiteral("%1"), ourType(*f));
                if (!conversions.contains(how))
                    conversionOrder << how;
                conversions[how] << QStringLiteral("\"%1\"").arg(f->name);
            }
            if (p.def->name == usersTable && same(f->name, "SENHA"))
                p.passwordAt = int(p.columns.size());
            p.columns.append({ f, from, sf.type });
        }
        for (const QString& how : conversionOrder) {
            const QStringList& names = conversions[how];
            // Several names read as "os campos "A", "B" e "C" …", with the last one joined by "e".
            ts.notes << (names.size() == 1
                    ? QStringLiteral("o campo %1 ").arg(names[0]) + how.arg(QStringLiteral("foi convertido"))
                    : QStringLiteral("os campos %1 e %2 ")
                            .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last())
                        + how.arg(QStringLiteral("foram convertidos")));
        }
        for (const schema::Field& f : p.def->fields)
            if (f.name != p.def->key && p.source->fieldIndex(f.name) < 0)
                ts.notes << QStringLiteral("o campo \"%1\" não existe na origem e ficou vazio").arg(f.name);
        // A record is named in messages by its number, a user by the login (never the password).
        const QStringList naming = p.def->name == usersTable
            ? QStringList { QStringLiteral("LOGIN") }
            : QStringList { QStringLiteral("CodVenda"), QStringLiteral("Codigo") };
        // The first name found wins, so CodVenda is used before Codigo where a table has both.
        for (const QString& name : naming)
            if (p.nameFrom < 0)
                p.nameFrom = p.source->fieldIndex(name);
        for (const Relation& r : relations) {
            if (same(p.def->name, r.parent))
                p.parent = true;
            if (same(p.def->name, r.child)) {
                p.relation = &r;
                // A child without its link field keeps linkAt at -1, and none of its values are
                // remapped.
                for (int c = 0; c < p.columns.size(); ++c)
                    if (same(p.columns[c].field->name, r.field))
                        p.linkAt = c;
            }
        }
        // Without the source key, this table's items could not be matched to their new parents; an
        // empty table needs none.
        if (p.parent && p.keyFrom < 0 && p.source->recordCount() > 0)
            tableProblems << QStringLiteral("falta o campo \"%1\", pelo qual os itens apontam para cada registro")
                                 .arg(p.def->key);
        if (p.columns.isEmpty() && p.source->recordCount() > 0)
            tableProblems << QStringLiteral("nenhum campo confere com os deste banco de dados");
        for (const QString& why : tableProblems)
            problems << QStringLiteral("%1: %2").arg(ts.table, why);
        ts.notes << tableProblems;
        // A plan is kept even when it has problems, because any problem ends the import below
        // before a plan is used.
        plans.push_back(std::move(p));
    }
    if (s.found() == 0) {
        s.error = QStringLiteral("Nenhuma tabela da edição anterior foi encontrada em \"%1\". %2")
                      .arg(QDir::toNativeSeparators(folder), nothingWritten());
        return s;
    }
    if (!problems.isEmpty()) {
        s.error = nothingWritten() + QStringLiteral("\n") + problems.join(u'\n');
        return s;
    }
    bool usersToo = false;
    for (const Plan& p : plans)
        usersToo = usersToo || p.def->name == usersTable;
    // Checked before the transaction begins, so refusal leaves everything as it was.
    if (usersToo && !db.mayOpen(usersTable)) {
        s.error = db.errorText() + u' ' + nothingWritten();
        return s;
    }

    Transaction tx(db);
    if (!tx.ok()) {
        s.error = QStringLiteral("Não foi possível iniciar a importação: %1 %2").arg(db.errorText(), nothingWritten());
        return s;
    }
    QString why;
    // Checked after the transaction has begun and before the first write; any shop data refuses
    // the import.
    const QStringList present = shopData(db, &why);
    if (!why.isEmpty()) {
        s.error = QStringLiteral("Não foi possível ler o banco de dados: %1 %2").arg(why, nothingWritten());
        return s;
    }
    if (!present.isEmpty()) {
        s.error = QStringLiteral("O banco de dados já tem dados da loja (%1). A base anterior só é importada num banco "
                                 "de dados novo, sem clientes, produtos, vendas, ordens, contas nem outros usuários; "
                                 "nada foi alterado.")
                      .arg(present.join(QStringLiteral(", ")));
        return s;
    }

    // Filled while a parent is written and read when its items follow.
    QHash<QString, QHash<qint64, qint64>> newKeys; // old Chave to new, by parent table
    // The stock each product had in the source, by stock::codeKey of its code, for comparison with
    // the recomputed stock.
    QHash<qint64, double> storedStock;
    qint64 done = 0;
    // Every failure after this point goes through here. It clears the written counts and users,
    // sets the error and returns without committing tx.
    auto fail = [&](const QString& text) {
        for (TableSummary& t : s.tables)
            t.written = 0;
        s.users = 0;
        s.error = text;
        return s;
    };
    // The earlier edition never kept a product's code unique: its products come over as they are,
    // and the unique index comes back at the end only when no code is repeated (until then the
    // products screen names the repeated codes, as after an update).
    const bool productsToo = std::any_of(
        plans.begin(), plans.end(), [](const Plan& p) { return p.def->name == QLatin1String("tbProdutos"); });
    // Dropped before products are written, since repeated codes would stop the inserts.
    if (productsToo && !productcodes::dropIndex(db, &why))
        return fail(QStringLiteral("tbProdutos.db: %1 %2").arg(why, nothingWritten()));
    for (Plan& p : plans) {
        TableSummary& ts = *p.summary;
        const QString table = schema::quote(p.def->name);
        // What the database was delivered with makes way for the shop's own.
        if (settingsTables.contains(p.def->name) || p.def->name == rolesTable) {
            // Emptied so that the source's rows replace what was delivered, instead of being added
            // beside it.
            if (!execute(db, QStringLiteral("DELETE FROM %1").arg(table), {}, &why))
                return fail(QStringLiteral("%1: %2 %3").arg(ts.table, why, nothingWritten()));
        }
        std::optional<qint64> usersBefore;
        bool administratorCame = false;
        int capitals = 0;
        if (p.def->name == usersTable) {
            // The highest key among the users present before the import; rows at or below it are
            // the ones it found there.
            usersBefore
                = scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(schema::quote(p.def->key), table), {}, &why);
            if (!usersBefore)
                return fail(QStringLiteral("%1: %2 %3").arg(ts.table, why, nothingWritten()));
        }
        // No map for a child whose parent table was not imported, so every link it has becomes
        // null and counts as an orphan.
        QHash<qint64, qint64>* keys = p.parent ? &newKeys[p.def->name] : nullptr;
        const QHash<qint64, qint64>* parentKeys = p.relation && newKeys.contains(QLatin1String(p.relation->parent))
            ? &newKeys[QLatin1String(p.relation->parent)]
            : nullptr;
        int orphans = 0;
        const int loginFrom = p.def->name == usersTable ? p.source->fieldIndex(QStringLiteral("LOGIN")) : -1;
        const bool products = p.def->name == QLatin1String("tbProdutos");
        const int codeFrom = products ? p.source->fieldIndex(QStringLiteral("Codigo")) : -1;
        const int stockFrom = products ? p.source->fieldIndex(QStringLiteral("Estoque")) : -1;

        Inserter insert(db, p);
        const int count = p.source->recordCount();
        QVariantList values, row;
        row.reserve(p.columns.size());
        for (int n = 0; n < count; ++n) {
            if (!p.source->read(n, values))
                return fail(QStringLiteral("%1 %2").arg(p.source->error(), nothingWritten()));
            ++ts.read;
            // A value in a field we lack would be lost, so the whole import stops at the first
            // such record.
            for (int extra : p.extras)
                if (filled(values.value(extra)))
                    return fail(QStringLiteral("%1: o campo \"%2\" da origem não existe neste banco de dados e tem "
                                               "valor; ele se perderia. %3")
                                    .arg(describe(p, n, values), p.source->field(extra).name, nothingWritten()));
            row.clear();
            for (int c = 0; c < p.columns.size(); ++c) {
                const Column& col = p.columns[c];
                const QVariant& v = values.value(col.from);
                QVariant taken;
                if (c == p.passwordAt) {
                    // The clear text goes no further than its hash; a password is typed in lower
                    // case, so it is hashed as the login will present it.
                    const QString clear = filled(v) ? v.toString() : QString();
                    if (clear != clear.toLower())
                        ++capitals;
                    row << (clear.isEmpty() ? QVariant() : QVariant(passwords::hash(clear.toLower())));
                    continue;
                }
                if (const auto problem = convert(*col.field, col.sourceType, v, taken))
                    return fail(QStringLiteral("%1: %2 %3").arg(describe(p, n, values), *problem, nothingWritten()));
                // The catalogue's own rules, such as a text field's width, are applied after
                // conversion.
                if (const auto problem = schema::check(*p.def, *col.field, taken))
                    return fail(QStringLiteral("%1: %2 %3").arg(describe(p, n, values), *problem, nothingWritten()));
                if (c == p.linkAt && !taken.isNull()) {
                    // The old key is rounded, since it may arrive as a double. It is replaced by
                    // the parent's new key, or cleared if that parent was never imported.
                    const qint64 old = std::llround(taken.toDouble());
                    if (parentKeys && parentKeys->contains(old)) {
                        taken = parentKeys->value(old);
                    } else {
                        // An item whose sale or order is gone must not be adopted by a new one.
                        taken = QVariant();
                        ++orphans;
                    }
                }
                row << schema::toStorage(*col.field, taken);
            }
            if (loginFrom >= 0 && values.value(loginFrom).toString() == builtInAdministrator)
                administratorCame = true;
            // A missing stock field reads as 0, because QList::value gives a default value for
            // index -1.
            if (codeFrom >= 0 && !values.value(codeFrom).isNull())
                storedStock.insert(
                    stock::codeKey(values.value(codeFrom).toDouble()), values.value(stockFrom).toDouble());
            qint64 newKey = 0;
            if (!insert.add(row, keys ? &newKey : nullptr))
                return fail(QStringLiteral("%1: %2 %3").arg(describe(p, n, values), insert.error(), nothingWritten()));
            // A source row whose key is null gets no entry, so any item pointing at it becomes an
            // orphan.
            if (keys && p.keyFrom >= 0 && !values.value(p.keyFrom).isNull())
                keys->insert(std::llround(values.value(p.keyFrom).toDouble()), newKey);
            ++done;
            // Reported every 256 records and at the last one; n == 255 reports 256 read. A false
            // return from the callback cancels the import.
            if (progress && (n % 256 == 255 || n + 1 == count) && !progress({ ts.table, n + 1, count, done, total }))
                return fail(QStringLiteral("A importação foi cancelada. %1").arg(nothingWritten()));
        }
        // Writes the last, shorter batch.
        if (!insert.flush())
            return fail(QStringLiteral("%1: %2 %3").arg(ts.table, insert.error(), nothingWritten()));
        // An empty table is still reported once, so the progress display passes over it.
        if (count == 0 && progress && !progress({ ts.table, 0, 0, done, total }))
            return fail(QStringLiteral("A importação foi cancelada. %1").arg(nothingWritten()));
        // Every record read was written, since any failure returns before this point.
        ts.written = ts.read;
        if (orphans > 0)
            ts.notes << (orphans == 1
                    ? QStringLiteral("%1 item apontava para um registro de %2 que não existe na origem e "
                                     "ficou sem vínculo")
                    : QStringLiteral("%1 itens apontavam para registros de %2 que não existem na origem "
                                     "e ficaram sem vínculo"))
                            .arg(orphans)
                            .arg(schema::table(QLatin1String(p.relation->parent))->fileName);
        if (p.def->name == usersTable) {
            s.users = ts.written;
            if (administratorCame) {
                // The source brought its own administrator, so every user that was there before is
                // deleted, leaving only the imported users.
                if (!execute(db, QStringLiteral("DELETE FROM %1 WHERE %2 <= ?").arg(table, schema::quote(p.def->key)),
                        { *usersBefore }, &why))
                    return fail(QStringLiteral("%1: %2 %3").arg(ts.table, why, nothingWritten()));
            } else {
                ts.notes << QStringLiteral("o administrador \"%1\" não veio da origem; ficou o deste banco de dados, "
                                           "com a senha que ele já tinha")
                                .arg(builtInAdministrator);
            }
            if (capitals > 0)
                ts.notes << (capitals == 1 ? QStringLiteral("1 senha tinha letras maiúsculas; como as senhas são "
                                                            "digitadas em minúsculas, ela vale agora em minúsculas")
                                           : QStringLiteral("%1 senhas tinham letras maiúsculas; como as senhas são "
                                                            "digitadas em minúsculas, elas valem agora em minúsculas")
                                                 .arg(capitals));
        }
    }

    // The stock of every product is what its entries, sales and orders make it.
    const bool stockTables = std::any_of(plans.begin(), plans.end(), [](const Plan& p) {
        return p.def->name == QLatin1String("tbProdutos") || p.def->name == QLatin1String("tbReposicao")
            || p.def->name == QLatin1String("tbItems") || p.def->name == QLatin1String("tbitemsordem");
    });
    if (stockTables) {
        const auto stocks = stock::ofAll(db, stock::Uses::SalesAndOrders, &why);
        if (!stocks)
            return fail(QStringLiteral("tbProdutos.db: %1 %2").arg(why, nothingWritten()));
        QSqlQuery update(db.sql());
        if (!update.prepare(QStringLiteral("UPDATE tbProdutos SET Estoque = ? WHERE Codigo = ?")))
            return fail(QStringLiteral("tbProdutos.db: %1 %2").arg(update.lastError().text(), nothingWritten()));
        int differ = 0;
        for (auto it = stocks->constBegin(); it != stocks->constEnd(); ++it) {
            update.bindValue(0, it.value());
            // Bound as a double, in the numeric form used for codes.
            update.bindValue(1, double(it.key()));
            if (!update.exec())
                return fail(QStringLiteral("tbProdutos.db: %1 %2").arg(update.lastError().text(), nothingWritten()));
            const auto stored = storedStock.constFind(it.key());
            // Only products the source gave a stock for can differ, and differences within 1e-6
            // are ignored.
            if (stored != storedStock.constEnd() && std::abs(*stored - it.value()) > 1e-6)
                ++differ;
        }
        // The note goes only on the tbProdutos.db line, and only when some product differed.
        for (TableSummary& t : s.tables)
            if (t.table == QLatin1String("tbProdutos.db") && differ > 0)
                t.notes
                    << QStringLiteral("o estoque foi calculado pelas entradas, vendas e ordens importadas; %1")
                           .arg(differ == 1
                                   ? QStringLiteral("1 produto tinha outro valor gravado na origem")
                                   : QStringLiteral("%1 produtos tinham outro valor gravado na origem").arg(differ));
    }

    // A failure with an error text stops the import. A failure without one means codes repeat: the
    // index stays off and the note names the repeated codes.
    if (productsToo && !productcodes::ensureIndex(db, &why)) {
        if (!why.isEmpty())
            return fail(QStringLiteral("tbProdutos.db: %1 %2").arg(why, nothingWritten()));
        for (TableSummary& t : s.tables)
            if (t.table == QLatin1String("tbProdutos.db"))
                t.notes << productcodes::repeatedMessage(productcodes::repeated(db));
    }

    // Only here does anything become permanent; a failed commit is reported like any other
    // failure.
    if (!tx.commit())
        return fail(
            QStringLiteral("Não foi possível gravar a importação: %1 %2").arg(db.errorText(), nothingWritten()));
    return s;
}

QString saveSummary(const Summary& summary, QString* error)
{
    // The summary goes to the work folder, which is created if it does not exist.
    const QString folder = folders::work();
    if (!folders::ensure(folder, error))
        return {};
    // Named by the import's time, e.g. importacao-base-anterior-20240131-154500.txt, so later
    // imports do not overwrite it.
    const QString path = QDir(folder).filePath(
        QStringLiteral("importacao-base-anterior-%1.txt").arg(summary.at.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QFile file(path);
    // Created private: it names the shop's tables, users' count and folders.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(summary.text().toUtf8()) < 0 || !file.flush()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o resumo em \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return {};
    }
    file.close();
    // Made private again after closing, in addition to the owner-only permissions given when the
    // file was created.
    folders::makePrivate(path);
    return path;
}

} // namespace shopimport
