/*
 * Turns an electronic invoice into stock entries. match builds a Plan pairing each item with a
 * product, first by barcode and then by the product remembered for the supplier's own code. Every
 * line must have a product, existing or proposed by proposeProduct, before problem returns
 * nothing. write repeats those checks in one transaction and stores, in order, the access key, any
 * new supplier, new products, entries, supplier-code mappings and the stored stock. It commits
 * only when every step succeeds and otherwise reports just the error.
 */
#include "registries/NfeImport.h"

#include "data/Database.h"
#include "data/Batch.h"
#include "data/Query.h"
#include "data/StockLedger.h"
#include "platform/Formats.h"
#include "platform/TaxId.h"
#include "registries/Ean13Code.h"
#include "registries/Numbering.h"
#include "registries/ProductRules.h"
#include "registries/ProductStock.h"
#include "registries/SupplierRules.h"

#include <QHash>

#include <cmath>

namespace nfeimport {

namespace {

    // The largest value with thirteen digits; wholeCode accepts only positive whole numbers up to
    // it.
    constexpr double largestCode = 9999999999999.0;
    // In-store codes: EAN-13 numbers beginning with 2 are never given to a manufacturer.
    constexpr qint64 inStoreFirst = 200000000000; // twelve digits, before the check digit
    constexpr qint64 inStoreEnd = 300000000000;

    struct Supplier {
        bool found = false;
        QString name;
    };

    // Returns nullopt only when the query fails, and a Supplier with found false when no tax id
    // matches; the first match in Codigo order wins.
    std::optional<Supplier> findSupplier(Database& db, const QString& taxId, QString* error)
    {
        // Tax ids are stored as typed on the suppliers screen, punctuated or not: compare the digits,
        // and the letters of a CNPJ that has them.
        const sql::Result r
            = sql::select(db, QStringLiteral("SELECT Nome, CNPJ_CPF FROM tbfornecedor ORDER BY Codigo"));
        if (!r.ok()) {
            if (error)
                *error = r.error;
            return std::nullopt;
        }
        for (const QVariantList& row : r.rows)
            if (taxid::comparable(row.value(1).toString()) == taxId)
                return Supplier { true, row.value(0).toString() };
        return Supplier {};
    }

    // The name given to a supplier not yet registered: the issuer's name in upper case, cut to 100
    // characters.
    QString newSupplierName(const nfe::Invoice& invoice) { return invoice.issuerName.toUpper().left(100); }

    // The dialect's upsert of one row as the statement of a batch: its row of marks becomes %1. Both
    // engines take many rows in one upsert as long as no two of them share the conflict fields.
    QString upsertRows(QString oneRow, int fields)
    {
        // Rebuilds one row's marks exactly: with fields 4, VALUES (?,?,?,?) becomes VALUES %1,
        // which the batch fills with one group per row it sends.
        QStringList marks;
        for (int i = 0; i < fields; ++i)
            marks << QStringLiteral("?");
        return oneRow.replace(QStringLiteral("VALUES (") + marks.join(u',') + u')', QStringLiteral("VALUES %1"));
    }

    // Rejects zero, negatives and fractions, and anything past thirteen digits, such as a
    // fourteen-digit GTIN that does not start with 0.
    bool wholeCode(double code) { return code > 0 && code <= largestCode && std::floor(code) == code; }

} // namespace

// Keeps only the ASCII digits, so 12.345/0001-99 gives 12345000199.
QString digitsOf(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

std::optional<QString> earlierImport(Database& db, const QString& accessKey)
{
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT DataImportacao, HoraImportacao, NFiscal, Serie, Fornecedor FROM tbNFeImportada "
                       "WHERE ChaveAcesso = ?"),
        { accessKey });
    // A failed check counts as a reason to stop the import, not as the absence of an earlier one.
    if (!r.ok())
        return QStringLiteral("Não foi possível verificar se a NF-e já foi importada: %1").arg(r.error);
    if (r.rows.isEmpty())
        return std::nullopt;
    const QVariantList& row = r.rows.first();
    const QDate when = QDate::fromString(row.value(0).toString(), Qt::ISODate);
    const QString time = row.value(1).toString().left(5);
    // The number and series are printed as whole numbers, and the time is cut to hours and
    // minutes.
    return QStringLiteral("Esta NF-e (nº %1, série %2, de %3) já foi importada em %4 às %5. Nada foi gravado.")
        .arg(qint64(row.value(2).toDouble()))
        .arg(qint64(row.value(3).toDouble()))
        .arg(row.value(4).toString(), fmt::date(when), time);
}

// A query failure reads the same as no such product.
std::optional<Product> findProduct(Database& db, double code)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT Codigo, Descricao FROM tbProdutos WHERE Codigo = ?"), { code });
    if (!r.ok() || r.rows.isEmpty())
        return std::nullopt;
    return Product { r.rows[0][0].toDouble(), r.rows[0][1].toString() };
}

std::optional<Plan> match(Database& db, const nfe::Invoice& invoice, QString* error)
{
    Plan plan;
    plan.invoice = invoice;
    const auto supplier = findSupplier(db, invoice.issuerTaxId, error);
    if (!supplier)
        return std::nullopt;
    plan.supplierKnown = supplier->found;
    plan.supplierName = supplier->found ? supplier->name : newSupplierName(invoice);
    const QString byMapping = QStringLiteral("SELECT m.Fator, p.Codigo, p.Descricao FROM tbFornecedorProduto m LEFT "
                                             "JOIN tbProdutos p ON p.Codigo = m.Codigo "
                                             "WHERE m.CNPJ = ? AND m.CodFornecedor = ?");
    plan.lines.reserve(invoice.items.size());
    for (const nfe::Item& item : invoice.items) {
        Line line;
        line.item = item;
        // Only a GTIN of up to 14 characters that reads as a whole code of at most 13 digits is
        // looked up; 07891234567895 reads as 7891234567895, and text that is not a number reads as
        // 0 and is skipped.
        if (!item.gtin.isEmpty() && item.gtin.size() <= 14) {
            const double code = item.gtin.toDouble();
            if (wholeCode(code)) {
                if (const auto p = findProduct(db, code)) {
                    line.match = Match::Barcode;
                    line.product = p->code;
                    line.productDescription = p->description;
                }
            }
        }
        // The mapping is read even after a barcode match, because its packing factor still
        // applies; only its product is ignored then.
        const sql::Result m = sql::select(db, byMapping, { invoice.issuerTaxId, item.supplierCode });
        if (!m.ok()) {
            if (error)
                *error = m.error;
            return std::nullopt;
        }
        if (!m.rows.isEmpty()) {
            const QVariantList& row = m.rows.first();
            // Only a positive stored factor replaces the line's own.
            if (row.value(0).toDouble() > 0)
                line.factor = row.value(0).toDouble();
            // A product deleted since leaves the item to be chosen again.
            if (line.match == Match::None && !row.value(1).isNull()) {
                line.match = Match::SupplierCode;
                line.product = row.value(1).toDouble();
                line.productDescription = row.value(2).toString();
            }
        }
        plan.lines << line;
    }
    return plan;
}

NewProduct proposeProduct(Database& db, const Line& line, double margin, const QSet<qint64>& taken)
{
    NewProduct p;
    const double gtin = line.item.gtin.isEmpty() ? 0 : line.item.gtin.toDouble();
    // The invoice's barcode becomes the new code when it is a whole code of at most 13 digits and
    // is not already in taken.
    if (line.item.gtin.size() <= 14 && wholeCode(gtin) && !taken.contains(stock::codeKey(gtin))) {
        p.code = gtin;
    } else {
        const sql::Result r
            = sql::select(db, QStringLiteral("SELECT MAX(Codigo) FROM tbProdutos WHERE Codigo >= ? AND Codigo < ?"),
                { double(inStoreFirst) * 10, double(inStoreEnd) * 10 });
        // The highest code in the in-store range, 2000000000000 to 2999999999999, loses its check
        // digit and is stepped by one, so 2000000000057 leads to 200000000006; with no such code
        // yet, the search starts at 200000000000.
        qint64 twelve = r.scalar().isNull() ? inStoreFirst : stock::codeKey(r.scalar().toDouble()) / 10 + 1;
        for (; twelve < inStoreEnd; ++twelve) {
            // completeEan13 adds the check digit, and candidates that fail or are already in taken
            // are passed over.
            const barcodes::Ean13Completion c = barcodes::completeEan13(QString::number(twelve));
            const double code = c.code.toDouble();
            if (c.ok() && !taken.contains(stock::codeKey(code))) {
                p.code = code;
                break;
            }
        }
    }
    // The description is cut to the 50 characters that problem allows.
    p.description = line.item.description.toUpper().left(50);
    const sql::Result unit
        = sql::select(db, QStringLiteral("SELECT UnMedida FROM tbMedidas WHERE UnMedida = ?"), { line.item.unit });
    // A unit missing from the units list stays empty, and write then stores no unit.
    if (unit.ok() && !unit.rows.isEmpty())
        p.unit = unit.scalar().toString();
    p.cost = line.unitCost();
    p.margin = margin;
    p.price = products::salePrice(p.cost, margin);
    return p;
}

std::optional<QString> problem(Database& db, const Plan& plan)
{
    // Holds the new codes met so far, so two lines proposing the same new code are caught before
    // either reaches the database.
    QSet<qint64> created;
    for (const Line& line : plan.lines) {
        const QString item = QStringLiteral("%1 (%2)").arg(line.item.number).arg(line.item.description);
        if (line.match == Match::None)
            return QStringLiteral("Escolha ou cadastre o produto do item %1.").arg(item);
        // Written as "not greater than zero" so that a NaN factor fails too.
        if (!(line.factor > 0) || !std::isfinite(line.factor))
            return QStringLiteral("A quantidade por embalagem do item %1 deve ser maior que zero.").arg(item);
        if (line.item.supplierCode.size() > 60)
            return QStringLiteral("O código do fornecedor do item %1 tem mais de 60 caracteres.").arg(item);
        // Lines matched to an existing product need only the checks above.
        if (line.match != Match::New)
            continue;
        const NewProduct& p = line.created;
        if (!wholeCode(p.code))
            return QStringLiteral("O código do novo produto do item %1 deve ter de 1 a 13 dígitos.").arg(item);
        if (created.contains(stock::codeKey(p.code)) || products::codeExists(db, p.code))
            return QStringLiteral("O código %1 do item %2 já foi cadastrado.").arg(products::codeText(p.code), item);
        created.insert(stock::codeKey(p.code));
        if (p.description.trimmed().isEmpty() || p.description.size() > 50)
            return QStringLiteral("A descrição do novo produto do item %1 deve ter de 1 a 50 caracteres.").arg(item);
        if (!std::isfinite(p.price) || p.price < 0)
            return QStringLiteral("O preço de venda do novo produto do item %1 é inválido.").arg(item);
    }
    return std::nullopt;
}

Outcome write(Database& db, const Plan& plan, const QDateTime& now)
{
    Outcome out;
    // Drops whatever out had counted, so a failure reports only its error.
    auto fail = [&](const QString& why) {
        out = Outcome();
        out.error = why;
        return out;
    };
    // Everything from the re-checks to the stock update runs inside this transaction.
    Transaction tx(db);
    if (!tx.ok())
        return fail(db.errorText());
    // Checked again inside the transaction: another computer may have taken it in meanwhile.
    if (const auto earlier = earlierImport(db, plan.invoice.accessKey))
        return fail(*earlier);
    if (const auto why = problem(db, plan))
        return fail(*why);
    const nfe::Invoice& inv = plan.invoice;

    QString error;
    // The supplier is looked up again inside the transaction, because one with this tax id may
    // have been added since match.
    auto supplier = findSupplier(db, inv.issuerTaxId, &error);
    if (!supplier)
        return fail(error);
    const QString supplierName = supplier->found ? supplier->name : newSupplierName(inv);
    // The access key first: a second computer taking the same invoice in at this moment waits here
    // on its unique key and is then refused, before it has written anything.
    const sql::Result key = sql::exec(db,
        QStringLiteral("INSERT INTO tbNFeImportada (ChaveAcesso, NFiscal, Serie, Emissao, CNPJ, Fornecedor, Itens, "
                       "DataImportacao, HoraImportacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { inv.accessKey, double(inv.number), double(inv.series), inv.issueDate, inv.issuerTaxId, supplierName,
            qint64(plan.lines.size()), now.date(), now.time() });
    if (!key.ok())
        return fail(QStringLiteral("Esta NF-e acaba de ser importada em outro computador. Nada foi gravado.\n(%1)")
                        .arg(key.error));
    if (!supplier->found) {
        // The numbering is locked before nextCode is asked for the new supplier's Codigo.
        if (!sql::lockNumbering(db, QStringLiteral("tbfornecedor"), &error))
            return fail(error);
        const sql::Result r = sql::exec(db,
            QStringLiteral("INSERT INTO tbfornecedor (Codigo, Nome, CNPJ_CPF, Situacao) VALUES (?, ?, ?, ?)"),
            { double(registry::nextCode(db, QStringLiteral("tbfornecedor"))), supplierName,
                suppliers::normaliseTaxId(inv.issuerTaxId), QStringLiteral("Ativo") });
        if (!r.ok())
            return fail(r.error);
        out.supplierAdded = true;
    }

    // Every statement below runs for all the lines at once, a few hundred rows a statement: an
    // invoice of a thousand items is a handful of round trips to a server, not thousands.
    QList<QVariantList> newProducts;
    for (const Line& line : plan.lines) {
        if (line.match != Match::New)
            continue;
        const NewProduct& p = line.created;
        // Each new product starts with stock and minimum stock at zero and both flags set to S,
        // with no unit when none was found; the batch's 10 matches the ten marks in each row.
        newProducts << QVariantList { p.code, p.description, p.price, 0.0,
            p.unit.isEmpty() ? QVariant() : QVariant(p.unit), p.cost, 0.0, p.margin, QStringLiteral("S"),
            QStringLiteral("S") };
    }
    if (!newProducts.isEmpty()) {
        sql::Batch insertProducts(db,
            QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, Estoque, Unidade, PrecoCusto, "
                           "EstoqueMinimo, Margem, MonitorarEstq, PermiteVenda) VALUES %1"),
            QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), 10);
        const sql::Result r = insertProducts.run(newProducts);
        if (!r.ok())
            return fail(r.error);
        out.productsCreated = int(newProducts.size());
    }

    // The entries copy the products' records; a product deleted since the review stops it all.
    QList<double> touched;
    QSet<qint64> seen;
    QList<QVariantList> codes;
    // One code per product, however many lines share it; codes feeds both the read below and the
    // stock update at the end.
    for (const Line& line : plan.lines) {
        const double code = line.match == Match::New ? line.created.code : line.product;
        if (!seen.contains(stock::codeKey(code))) {
            seen.insert(stock::codeKey(code));
            touched << code;
            codes << QVariantList { code };
        }
    }
    sql::Batch readProducts(db,
        QStringLiteral("SELECT Codigo, Descricao, Marca, Categoria FROM tbProdutos WHERE Codigo IN (%1)"),
        QStringLiteral("?"), 1);
    const sql::Result found = readProducts.run(codes);
    if (!found.ok())
        return fail(found.error);
    QHash<qint64, QVariantList> productRows;
    // Rows are keyed by codeKey, the same key the lines' codes are looked up by.
    for (const QVariantList& row : found.rows)
        productRows.insert(stock::codeKey(row.value(0).toDouble()), row);

    QList<QVariantList> entries;
    QList<QVariantList> mappings;
    QHash<QString, qsizetype> mappingOf; // the last line of a supplier code decides, as it always did
    for (const Line& line : plan.lines) {
        const double code = line.match == Match::New ? line.created.code : line.product;
        const auto product = productRows.constFind(stock::codeKey(code));
        if (product == productRows.cend())
            return fail(QStringLiteral("O produto %1 do item %2 não está mais cadastrado. Nada foi gravado.")
                            .arg(products::codeText(code))
                            .arg(line.item.number));
        // Each entry copies the product's current description, brand and category.
        entries << QVariantList { inv.issueDate, inv.issueTime.isValid() ? QVariant(inv.issueTime) : QVariant(), code,
            product->value(1), product->value(2), product->value(3), line.quantity(), line.unitCost(),
            double(inv.number), QStringLiteral("S"), supplierName };
        const QVariantList mapping { inv.issuerTaxId, line.item.supplierCode, code, line.factor };
        // A repeated supplier code overwrites its earlier mapping in place, so the upsert never
        // carries two rows with the same CNPJ and supplier code.
        if (const auto earlier = mappingOf.constFind(line.item.supplierCode); earlier != mappingOf.cend())
            mappings[*earlier] = mapping;
        else {
            mappingOf.insert(line.item.supplierCode, mappings.size());
            mappings << mapping;
        }
    }
    // Each entry reaches the running stock through the database's own triggers.
    sql::Batch insertEntries(db,
        QStringLiteral("INSERT INTO tbReposicao (Data, Hora, Codigo, Descricao, Marca, Categoria, Qtd, PrecoCompra, "
                       "NFiscal, Finalizada, Fornecedor) VALUES %1"),
        QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), 11);
    if (const sql::Result r = insertEntries.run(entries); !r.ok())
        return fail(r.error);
    out.entries = int(entries.size());
    sql::Batch remember(db,
        upsertRows(db.dialect().upsert(QStringLiteral("tbFornecedorProduto"),
                       { QStringLiteral("CNPJ"), QStringLiteral("CodFornecedor"), QStringLiteral("Codigo"),
                           QStringLiteral("Fator") },
                       { QStringLiteral("CNPJ"), QStringLiteral("CodFornecedor") }),
            4),
        QStringLiteral("(?, ?, ?, ?)"), 4);
    if (const sql::Result r = remember.run(mappings); !r.ok())
        return fail(r.error);

    // The stored stock follows, as the products screen keeps it, for the lists that read it: taken
    // from the running figures the triggers just moved, never summed again.
    sql::Batch storeStock(db,
        QStringLiteral("UPDATE tbProdutos SET Estoque = COALESCE((SELECT e.Entradas - e.Vendidos - e.UsadosOS FROM "
                       "%1 e WHERE e.Codigo = tbProdutos.Codigo), 0) WHERE Codigo IN (%2)")
            .arg(QLatin1String(stockledger::tableName), QStringLiteral("%1")),
        QStringLiteral("?"), 1);
    if (const sql::Result r = storeStock.run(codes); !r.ok())
        return fail(r.error);

    // A failed commit is reported like any other failed step, with the database's error.
    if (!tx.commit())
        return fail(db.errorText());
    out.ok = true;
    return out;
}

} // namespace nfeimport
