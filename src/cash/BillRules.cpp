/*
 * Holds the bill rules shared by the receivables and payables screens. These cover the table each
 * book uses, the filters behind its lists and search buttons, its record rules and stale-row
 * messages, and the booklet and next-month copy written straight into the database. Filters are
 * built on the payment and due dates, and whether a bill counts as open or settled comes from
 * comparing its payment date with a threshold. checkBooklet turns a form into a Booklet, which
 * storeBooklet then inserts one row per instalment in a single atomic unit.
 */
#include "cash/BillRules.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/RecordRules.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "registries/Numbering.h"
#include "registries/ValueRanges.h"

namespace bills {

namespace {

    const QString pagamento = QStringLiteral("DataPagamento");
    const QString vencimento = QStringLiteral("DataVencimento");

    // Quotes the schema's own spelling of the field; the field has to exist in the definition, as
    // the lookup's result is dereferenced unchecked.
    QString column(const schema::TableDef& def, const char* field)
    {
        return schema::quote(def.field(QLatin1String(field))->name);
    }

} // namespace

QString tableName(Book book)
{
    return book == Book::Receivables ? QStringLiteral("tbreceber") : QStringLiteral("tbpagar");
}

// A bill counts as settled when its payment date is later than the threshold.
Filter paidAfter(const QDate& threshold) { return Filter::gt(pagamento, threshold); }

Filter paidBefore(const QDate& threshold)
{
    // At the usual threshold the filter is Filter::openBill rather than a plain comparison; any
    // other date selects bills paid before it.
    return threshold == usualThreshold() ? Filter::openBill(pagamento) : Filter::lt(pagamento, threshold);
}

Filter dueBetween(const QDate& from, const QDate& to)
{
    // Without both dates there is no range, only an empty filter, the same value ListFilter::All
    // returns.
    if (!from.isValid() || !to.isValid())
        return {};
    return Filter::ge(vencimento, from) && Filter::le(vencimento, to);
}

// Due on that day and still open at the usual threshold.
Filter dueOn(const QDate& day) { return Filter::eq(vencimento, day) && paidBefore(); }

// Strictly before today, so bills due today are not yet overdue.
Filter overdue(const QDate& today) { return Filter::lt(vencimento, today) && paidBefore(); }

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

// Uses the month's own length: a day in a 30-day month gives day 30.
QDate lastOfMonth(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

Filter listFilter(ListFilter which, const QDate& from, const QDate& to, const QDate& today)
{
    // Open and Settled combine the due range with the usual payment threshold; Overdue ignores the
    // range and uses today.
    switch (which) {
    case ListFilter::Open:
        return Filter::all({ dueBetween(from, to), paidBefore() });
    case ListFilter::Settled:
        return Filter::all({ dueBetween(from, to), paidAfter() });
    case ListFilter::All:
        return {};
    case ListFilter::Overdue:
        return overdue(today);
    case ListFilter::Range:
        return dueBetween(from, to);
    }
    // Reached only for a value outside the enum, which gives the empty filter.
    return {};
}

// Receivables have no Overdue button, and buttons with an empty prompt ask for no name.
QList<SearchButton> searchButtons(Book book)
{
    using K = SearchButton::Kind;
    if (book == Book::Receivables) {
        const QString prompt = QStringLiteral("Entre com o nome da referência");
        return { { K::Settled, QStringLiteral("Pagas"), {} }, { K::Open, QStringLiteral("Não Pago"), {} },
            { K::Reference, QStringLiteral("Entrada (Geral)"), prompt },
            { K::ReferenceSettled, QStringLiteral("Entrada (Pago)"), prompt },
            { K::ReferenceOpen, QStringLiteral("Entrada (Não Pago)"), prompt },
            { K::Creditor, QStringLiteral("Credor"), prompt }, { K::All, QStringLiteral("Todas"), {} } };
    }
    return { { K::Settled, QStringLiteral("Pago"), {} }, { K::Open, QStringLiteral("Não Pago"), {} },
        { K::Reference, QStringLiteral("Contas (Geral)"), QStringLiteral("Entre com o nome da conta") },
        { K::ReferenceSettled, QStringLiteral("Contas (Paga)"), QStringLiteral("Entre com o nome do cliente") },
        { K::ReferenceOpen, QStringLiteral("Contas (Não Paga)"), QStringLiteral("Entre com o nome do cliente") },
        { K::Creditor, QStringLiteral("Credor (Geral)"), QStringLiteral("Entre com o nome do credor") },
        { K::Overdue, QStringLiteral("Vencidas"), {} }, { K::All, QStringLiteral("Todos"), {} } };
}

Filter searchFilter(
    Book book, SearchButton::Kind kind, const QString& name, const QDate& from, const QDate& to, const QDate& today)
{
    using K = SearchButton::Kind;
    // Trimmed and upper-cased before the equality test, so a search matches only names stored in
    // upper case.
    const QString typed = name.trimmed().toUpper();
    const Filter range = dueBetween(from, to);
    const Filter reference = Filter::eq(QStringLiteral("Fantasia"), typed);
    // The receivables' searches by name have always taken a bill paid before 1900 for an open one,
    // the payables' before 1930: both kept, as shops rely on what these buttons show.
    const QDate openBefore = book == Book::Receivables ? QDate(1900, 1, 1) : QDate(1930, 1, 1);
    switch (kind) {
    case K::Settled:
        return Filter::all({ range, paidAfter() });
    case K::Open:
        return Filter::all({ range, paidBefore() });
    case K::Reference:
        return Filter::all({ range, reference });
    case K::ReferenceSettled:
        // Settled by reference uses the later threshold in both books, unlike ReferenceOpen.
        return Filter::all({ range, reference, paidAfter(QDate(1930, 1, 1)) });
    case K::ReferenceOpen:
        return Filter::all({ range, reference, paidBefore(openBefore) });
    case K::Creditor: {
        const Filter creditor = Filter::eq(QStringLiteral("Nome"), typed);
        // Only receivables limit a creditor search to open bills; the payables' creditor search
        // takes every payment state within the range.
        if (book == Book::Receivables)
            return Filter::all({ range, creditor, paidBefore(QDate(1900, 1, 1)) });
        return Filter::all({ range, creditor });
    }
    case K::Overdue:
        return overdue(today);
    case K::All:
        return {};
    }
    return {};
}

// Inside storeNextMonthCopy this is called only after sql::lockNumbering, within the same atomic
// unit as the insert.
qint64 nextDocument(Database& db, Book book) { return registry::nextCode(db, tableName(book)); }

QString blankAmountMessage(Book book)
{
    return book == Book::Receivables ? QStringLiteral("Valor da Entrada em branco. Preencha!")
                                     : QStringLiteral("Valor da saída em branco. Preencha!");
}

QString blankReferenceMessage(Book book)
{
    return book == Book::Receivables ? QStringLiteral("Preencha o Nome do Credor!")
                                     : QStringLiteral("Preencha o Nome da Saída!");
}

void installRules()
{
    for (const Book book : { Book::Receivables, Book::Payables }) {
        const QString table = tableName(book);
        // Each book's table gets cent rounding on its three amount fields, then a "required" rule
        // and a "ranges" rule.
        recordrules::roundToCents(table,
            { QStringLiteral("Valordocumento"), QStringLiteral("ValorTitulo"), QStringLiteral("ValorChequeTerc") });
        recordrules::install(
            table, QStringLiteral("required"), [book](const Table& t) -> std::optional<recordrules::Refusal> {
                // The amount is tested first, so a record missing both the amount and the
                // reference reports only the amount.
                if (t.value(QStringLiteral("Valordocumento")).isNull())
                    return recordrules::Refusal { blankAmountMessage(book), QStringLiteral("Valordocumento"),
                        PromptIcon::Error, {} };
                // The screens have always sent the user to the name box with this message.
                if (t.text(QStringLiteral("Fantasia")).trimmed().isEmpty())
                    return recordrules::Refusal { blankReferenceMessage(book), QStringLiteral("Nome"),
                        PromptIcon::Error, {} };
                return std::nullopt;
            });
        // Tested in order: amount (any sign), code, instalment, cheque amount; the first refusal
        // is returned and the later checks are skipped.
        recordrules::install(table, QStringLiteral("ranges"), [book](const Table& t) {
            auto r = ranges::money(t, QStringLiteral("Valordocumento"), QStringLiteral("Valor"), ranges::Sign::Any);
            if (!r)
                r = ranges::recordNumber(t, QStringLiteral("Codigo"),
                    book == Book::Receivables ? QStringLiteral("Código") : QStringLiteral("Documento"));
            if (!r)
                r = ranges::quantity(t, QStringLiteral("DocParcela"), QStringLiteral("Parcela"));
            if (!r)
                r = ranges::money(t, QStringLiteral("ValorChequeTerc"), QStringLiteral("Valor do cheque"));
            return r;
        });
    }
}

void watchSettling(Table& bills)
{
    // The column index is looked up once and captured by the message function.
    const int paid = bills.def().fieldIndex(QStringLiteral("DataPagamento"));
    // Compares the payment date as shown with the one stored now. Open to paid and paid to open
    // each get a message; any other difference, such as a paid bill's date changing, gets an empty
    // one.
    bills.setStaleMessage([paid](const QVariantList& shown, const QVariantList& stored) {
        const bool wasOpen = shown.value(paid).isNull();
        const bool isOpen = stored.value(paid).isNull();
        if (wasOpen && !isOpen)
            return QStringLiteral("Esta conta já foi quitada em outro computador.");
        if (!wasOpen && isOpen)
            return QStringLiteral("O pagamento desta conta foi desfeito em outro computador.");
        return QString();
    });
}

// Instalment k falls due k months after the base date.
QDate Booklet::dueOf(int instalment) const { return fmt::addMonths(base, instalment); }

double Booklet::total() const { return fmt::roundTo(valor * double(lastInstalment - firstInstalment + 1), 2); }

// Every instalment but the last takes the rounded amount, and the last takes the rest of the
// rounded total. E.g. valor 10.004 over instalments 1 to 3: total 30.01, so 10.00, 10.00, then
// 30.01 − 20.00 = 10.01.
double Booklet::amountOf(int instalment) const
{
    const double each = fmt::roundTo(valor, 2);
    if (instalment < lastInstalment)
        return each;
    return fmt::roundTo(total() - each * double(lastInstalment - firstInstalment), 2);
}

BookletCheck checkBooklet(const BookletForm& form, const QDate& today)
{
    // The first failing test is the only refusal, and the booklet stays untouched unless every
    // test passes.
    BookletCheck check;
    const fmt::DateResult base = fmt::parseDate(form.baseDate);
    if (!base.ok()) {
        check.refusal = QStringLiteral("Data Inválida!");
        return check;
    }
    if (!base.value.isValid() || form.document.trimmed().isEmpty() || form.name.trimmed().isEmpty()
        || form.reference.trimmed().isEmpty()) {
        check.refusal = QStringLiteral("Campo Data, Nº Documento, Cliente(Credor), Referência Não pode ser nulo!");
        return check;
    }
    const fmt::NumberResult count = fmt::parseNumber(form.instalments, true);
    // Text that does not parse and a count below 2 get the same refusal.
    if (!count.ok() || count.value < 2) {
        check.refusal = QStringLiteral("So é possivel gerar parcelas ! se campo Nº Parcelas for Igual ou Maior que 2 "
                                       "! \r\n Cadastre esse numero de parcela desejada manualmente!");
        return check;
    }
    const fmt::NumberResult document = fmt::parseNumber(form.document);
    if (!document.ok() || ranges::recordNumberProblem(document.value, QStringLiteral("Nº Documento"))) {
        check.refusal = QStringLiteral("'%1' não é um número válido.").arg(form.document.trimmed());
        return check;
    }
    const fmt::NumberResult amount = fmt::parseNumber(form.amount);
    if (!amount.ok()) {
        check.refusal = QStringLiteral("'%1' não é um valor válido.").arg(form.amount.trimmed());
        return check;
    }
    if (const auto problem = ranges::moneyProblem(amount.value, QStringLiteral("Valor Parcela R$"))) {
        check.refusal = *problem;
        return check;
    }
    // Tested after the amount, so a form with both a bad amount and too many instalments reports
    // the amount.
    if (count.value > ranges::maxQuantity) {
        check.refusal = *ranges::quantityProblem(count.value, QStringLiteral("Nº Parcelas"));
        return check;
    }
    Booklet& b = check.booklet;
    b.codigo = qint64(document.value);
    b.nome = form.name.trimmed();
    b.fantasia = form.reference.trimmed();
    b.observacoes = form.notes;
    b.valor = amount.value;
    b.issued = today;
    b.base = base.value;
    // Any value other than 1 numbers from 0, so a count of 3 then gives four instalments, 0 to 3.
    b.firstInstalment = form.firstInstalment == 1 ? 1 : 0;
    b.lastInstalment = int(count.value);
    return check;
}

bool storeBooklet(Database& db, Book book, const Booklet& booklet, QString* error)
{
    const schema::TableDef& def = *schema::table(tableName(book));
    const QString statement
        = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
              .arg(schema::quote(def.name), column(def, "Codigo"), column(def, "Nome"), column(def, "Fantasia"),
                  column(def, "DocParcela"), column(def, "DataEmissao"), column(def, "DataVencimento"),
                  column(def, "Valordocumento"), column(def, "Observacoes"));
    const auto fits = [&](const char* field, const QVariant& value) {
        const std::optional<QString> refused = schema::check(def, *def.field(QLatin1String(field)), value);
        if (refused && error)
            *error = *refused;
        return !refused;
    };
    // Text fields are checked against the schema before the unit opens, so a refused value writes
    // nothing; error, when given, gets the schema's or the database's message.
    if (!fits("Nome", booklet.nome) || !fits("Fantasia", booklet.fantasia) || !fits("Observacoes", booklet.observacoes))
        return false;
    // One unit: nothing of the booklet stays unless all of it does, and a lock another computer held
    // past the wait runs it once more before the message.
    const bool stored = db.atomically(QStringLiteral("gravar as parcelas em %1").arg(def.fileName), [&] {
        for (int k = booklet.firstInstalment; k <= booklet.lastInstalment; ++k) {
            // Each row repeats the document code and differs in DocParcela, due date and amount;
            // empty notes are stored as NULL.
            const sql::Result r = sql::exec(db, statement,
                { booklet.codigo, booklet.nome, booklet.fantasia, k, sql::date(booklet.issued),
                    sql::date(booklet.dueOf(k)), booklet.amountOf(k),
                    booklet.observacoes.isEmpty() ? QVariant() : QVariant(booklet.observacoes) });
            if (!r.ok()) {
                // Kept on the database so errorText() can report it after the unit ends.
                db.setError(r.error);
                return false;
            }
        }
        return true;
    });
    if (!stored && error)
        *error = db.errorText();
    return stored;
}

// Copies a remembered bill a month on. The due date must parse and the amount, of any sign, must
// be in range; the copy then gets a fresh code and today's issue date. result.due is set before
// the unit runs, so it is filled even when storing fails.
CopyResult storeNextMonthCopy(Database& db, Book book, const Remembered& remembered, const QDate& today)
{
    CopyResult result;
    const fmt::DateResult due = fmt::parseDate(remembered.vencimento);
    if (!due.ok() || !due.value.isValid()) {
        result.error = QStringLiteral("Data Vencimento em branco ou não cadastrada!");
        return result;
    }
    const fmt::NumberResult amount = fmt::parseNumber(remembered.valor, true);
    if (!amount.ok()) {
        result.error = QStringLiteral("'%1' não é um valor válido.").arg(remembered.valor);
        return result;
    }
    if (const auto problem = ranges::moneyProblem(amount.value, QStringLiteral("Valor"), ranges::Sign::Any)) {
        result.error = *problem;
        return result;
    }
    result.due = fmt::addMonths(due.value, 1);
    const schema::TableDef& def = *schema::table(tableName(book));
    // Numbered and stored as one unit, repeated whole if another computer held the table too long.
    const bool stored = db.atomically(QStringLiteral("cadastrar a conta do mês seguinte"), [&] {
        QString lockError;
        // Numbering is locked before the next code is read, inside the same unit as the insert; on
        // a lock failure result.codigo is never set.
        if (!sql::lockNumbering(db, def.name, &lockError)) {
            db.setError(lockError);
            return false;
        }
        result.codigo = nextDocument(db, book);
        const sql::Result r = sql::exec(db,
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)")
                .arg(schema::quote(def.name), column(def, "Codigo"), column(def, "Fantasia"), column(def, "Nome"),
                    column(def, "Valordocumento"), column(def, "DataEmissao"), column(def, "DataVencimento")),
            { result.codigo, remembered.fantasia.isEmpty() ? QVariant() : QVariant(remembered.fantasia),
                remembered.nome.isEmpty() ? QVariant() : QVariant(remembered.nome), fmt::roundTo(amount.value, 2),
                sql::date(today), sql::date(result.due) });
        // The message names the operation and carries the database's own text.
        if (!r.ok())
            db.setError(QStringLiteral("Não foi possível cadastrar a conta do mês seguinte: %1").arg(r.error));
        return r.ok();
    });
    if (!stored)
        result.error = db.errorText();
    return result;
}

// Reads rows in blocks of 256, e.g. 600 rows as 256, 256 and 88; a null amount adds 0.
double total(const Table& table)
{
    const int field = table.def().fieldIndex(QStringLiteral("Valordocumento"));
    double sum = 0;
    constexpr int block = 256;
    for (int first = 0; first < table.recordCount(); first += block)
        for (const QVariantList& row : table.readRows(first, block))
            sum += row.value(field).toDouble();
    return sum;
}

QString totalCaption(double amount)
{
    // Two decimals with digit grouping, as the mask gives.
    return QStringLiteral("Total: ") + fmt::formatFloat(QStringLiteral("#,##0.00"), amount);
}

} // namespace bills
