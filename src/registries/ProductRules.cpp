/*
 * Product validation and helper functions. installRules registers checks with recordrules:
 * rounding for three price fields of tbProdutos, then code, required and range checks, and a name
 * check on each of the three lookup tables. Each check returns either a Refusal naming the message
 * and the field, or nullopt to let the store go on. The remaining free functions compute a sale
 * price, count codes and stock entries in the database, choose the picture file and format codes
 * two ways.
 */
#include "registries/ProductRules.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/RecordRules.h"
#include "data/Table.h"
#include "registries/JobRoles.h"
#include "registries/ValueRanges.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>

namespace products {

// There is no rounding here; the roundToCents rule rounds Valor when it is stored. For example,
// cost 80 with margin 25 gives 80 + 20 = 100.
double salePrice(double cost, double margin) { return cost + cost * margin / 100.0; }

std::optional<QString> missingFields(const QString& code, const QString& description, const QString& price)
{
    if (code.trimmed().isEmpty() || description.trimmed().isEmpty() || price.trimmed().isEmpty())
        return QStringLiteral("Campos Codigo*, Produto*, Preço Venda* são obrigatórios preencha!");
    return std::nullopt;
}

bool codeExists(Database& db, double code, qint64 exceptRow)
{
    // The row-key column comes from the dialect so that the product being edited can be left out
    // of the count.
    const QString rowKey = db.dialect().rowKey(*schema::table(QStringLiteral("tbProdutos")));
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbProdutos WHERE Codigo = ? AND %1 <> ?").arg(rowKey),
            { code, exceptRow });
    // A failed query counts as "not taken", unlike hasStockEntries, which treats a failure as "has
    // entries".
    return r.ok() && r.scalar().toInt() > 0;
}

QString codeTakenMessage() { return QStringLiteral("Esse Codigo de Produto Já foi Cadastrado!"); }

namespace {

    using recordrules::Refusal;

    std::optional<Refusal> shown(const QString& text, const QString& field)
    {
        return Refusal { text, field, PromptIcon::None, {} };
    }

    struct LookupList {
        const char* table;
        const char* field;
        const char* what; // "marca": how the messages name an entry
    };
    // what names the entry in the messages. For example, "%1 já cadastrada!" becomes "Marca já
    // cadastrada!".
    const LookupList lookupLists[] = { { "tbMarcas", "Marca", "Marca" }, { "tbMedidas", "UnMedida", "Medida" },
        { "tbCategoria", "Categoria", "Categoria" } };

} // namespace

void installRules()
{
    const QString table = QStringLiteral("tbProdutos");
    recordrules::roundToCents(
        table, { QStringLiteral("Valor"), QStringLiteral("PrecoCusto"), QStringLiteral("PrecoAtacado") });
    // In the order the screen has always checked: the code first, then what is missing.
    recordrules::install(table, QStringLiteral("code"), [](const Table& t) -> std::optional<Refusal> {
        // This check runs only when the store touches Codigo and a code is present. An empty code
        // is left to the "required" rule.
        if (!recordrules::touches(t, { QStringLiteral("Codigo") }) || t.value(QStringLiteral("Codigo")).isNull())
            return std::nullopt;
        const double code = t.number(QStringLiteral("Codigo"));
        // Only a range problem uses the Warning icon; the other refusals here use none.
        if (const auto problem = ranges::recordNumberProblem(code, QStringLiteral("Codigo")))
            return Refusal { *problem, QStringLiteral("Codigo"), PromptIcon::Warning, {} };
        // Passing the record's own rowId keeps re-saving an edited product from counting as a
        // duplicate.
        if (codeExists(t.database(), code, t.rowId()))
            return shown(codeTakenMessage(), QStringLiteral("Codigo"));
        return std::nullopt;
    });
    recordrules::install(table, QStringLiteral("required"), [](const Table& t) -> std::optional<Refusal> {
        const QStringList required = { QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Valor") };
        if (!recordrules::touches(t, required))
            return std::nullopt;
        for (const QString& f : required)
            if (t.text(f).trimmed().isEmpty())
                return shown(*missingFields({}, {}, {}), f);
        return std::nullopt;
    });
    recordrules::install(table, QStringLiteral("ranges"), [](const Table& t) {
        // The checks stop at the first problem, in the order sale price, cost, margin (either sign
        // allowed), minimum stock.
        auto r = ranges::money(t, QStringLiteral("Valor"), QStringLiteral("Preço Venda R$"));
        if (!r)
            r = ranges::money(t, QStringLiteral("PrecoCusto"), QStringLiteral("Preço (Custo) R$"));
        if (!r)
            r = ranges::quantity(t, QStringLiteral("Margem"), QStringLiteral("Margem Venda %"), ranges::Sign::Any);
        if (!r)
            r = ranges::quantity(t, QStringLiteral("EstoqueMinimo"), QStringLiteral("Estoque Mínimo"));
        return r;
    });

    for (const LookupList& l : lookupLists) {
        const QString field = QLatin1String(l.field);
        const QString what = QLatin1String(l.what);
        recordrules::install(
            QLatin1String(l.table), QStringLiteral("name"), [field, what](const Table& t) -> std::optional<Refusal> {
                if (!recordrules::touches(t, { field }))
                    return std::nullopt;
                const QString name = t.text(field).trimmed();
                if (name.isEmpty())
                    // The words the lists have always had for an empty box, on all three.
                    return shown(t.state() == Table::State::Insert
                            ? QStringLiteral("Preencha o nome da marca para adicionar!")
                            : QStringLiteral("O nome da %1 não pode ficar em branco!").arg(what.toLower()),
                        field);
                // The record's own rowId is excluded so that saving an unchanged name is not
                // refused.
                if (roles::nameTaken(t.database(), t.def().name, field, name, t.rowId()))
                    return shown(QStringLiteral("%1 já cadastrada!").arg(what), field);
                return std::nullopt;
            });
    }
}

bool hasStockEntries(Database& db, double code)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbReposicao WHERE Codigo = ?"), { code });
    // When the database cannot answer, keep the product: deleting it could orphan its entries.
    return !r.ok() || r.scalar().toInt() > 0;
}

QString noPictureFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/sem_img.jpg"); }

QString pictureFile(const QString& stored)
{
    // An empty name, or a path that is not an existing regular file, gives the fallback image.
    if (!stored.isEmpty() && QFileInfo(stored).isFile())
        return stored;
    return noPictureFile();
}

// The code is rounded and then padded to at least 13 digits. For example, 789123 gives
// "0000000789123", while plainCode gives "789123".
QString codeText(double code) { return QStringLiteral("%1").arg(std::llround(code), 13, 10, QLatin1Char('0')); }

QString plainCode(double code) { return QString::number(std::llround(code)); }

} // namespace products
