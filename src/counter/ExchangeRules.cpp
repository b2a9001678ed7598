/*
 * Supports exchanges and returns at the counter. retotal rebuilds a stored sale's total from its
 * items less its discount. removeItem takes one item back inside a database transaction and
 * retotals that item's sale. voucherTexts checks a typed amount and builds the strings of an
 * exchange voucher. voucherReport takes those strings and lays them out on a detail band printed
 * once per company name, so voucherTexts must succeed before the report is built.
 */
#include "counter/ExchangeRules.h"

#include "cash/Words.h"
#include "counter/SaleRules.h"
#include "data/Database.h"
#include "data/Query.h"
#include "platform/Formats.h"

namespace exchange {

namespace {

    QString framed(const QString& text) { return QStringLiteral("*** ") + text + QStringLiteral(" ***"); }

} // namespace

bool retotal(Database& db, qint64 saleKey, QString* error)
{
    Transaction t(db);
    // A null discount is set to 0 first; otherwise the subtraction in the next update would store
    // a null total.
    sql::Result r = sql::exec(
        db, QStringLiteral("UPDATE tbVendas SET VLDesconto = 0 WHERE Chave = ? AND VLDesconto IS NULL"), { saleKey });
    if (r.ok()) {
        const double items = counter::itemsTotal(db, saleKey);
        r = sql::exec(
            db, QStringLiteral("UPDATE tbVendas SET VrVenda = ? - VLDesconto WHERE Chave = ?"), { items, saleKey });
    }
    // Both updates stand or fall together. A failed commit reports the database's error text, and
    // the error is written only when a pointer is given.
    if (r.ok() && !t.commit())
        r.error = db.errorText();
    if (!r.ok() && error)
        *error = r.error;
    return r.ok();
}

counter::Outcome removeItem(Database& db, qint64 itemKey, qint64 saleKey)
{
    using counter::Outcome;
    Outcome out;
    const bool done = db.atomically(QStringLiteral("cancelar o item da venda"), [&] {
        // Cleared at the start of each run, so only a ChangedElsewhere outcome set in this run
        // survives.
        out = {};
        sql::Result r = sql::select(db, QStringLiteral("SELECT Link FROM tbItems WHERE Chave = ?"), { itemKey });
        // The sale to retotal comes from the item row's Link rather than from saleKey, which may
        // be 0. A missing row or a null Link skips the retotal.
        const QVariant sale = r.scalar();
        if (!r.ok())
            return false;
        // Only a row still there goes: the second of two computers taking the same item back
        // deletes nothing and is told the exchange was made.
        r = sql::exec(db, QStringLiteral("DELETE FROM tbItems WHERE Chave = ?"), { itemKey });
        if (!r.ok())
            return false;
        if (r.affected != 1) {
            // With a known sale that no longer has a stored state, the message says the sale was
            // cancelled elsewhere. Otherwise it says the exchange was done elsewhere.
            const bool saleGone = saleKey != 0 && counter::storedState(db, saleKey).isNull();
            out = { Outcome::Kind::ChangedElsewhere,
                saleGone ? counter::saleCancelledElsewhere : counter::exchangeDoneElsewhere };
            db.setError(out.message);
            // Returning false makes atomically report failure, and the message set here is kept in
            // out.
            return false;
        }
        QString retotalError;
        if (!sale.isNull() && !retotal(db, sale.toLongLong(), &retotalError)) {
            db.setError(retotalError);
            return false;
        }
        return true;
    });
    // Any other failure becomes Failed with the database's text, so a caller can tell a plain
    // error from a change made on another computer.
    if (!done && out.kind == Outcome::Kind::Done)
        out = { Outcome::Kind::Failed, db.errorText() };
    return out;
}

QString placeAndDate(const company::Company& company, const QDate& today)
{
    // Day and year are zero-padded: the 5th gives "05", and a year is padded to four digits. The
    // city and state are joined by "-", then ", " and the date follow.
    const QString date = QStringLiteral("%1 de %2 de %3")
                             .arg(today.day(), 2, 10, QLatin1Char('0'))
                             .arg(fmt::monthName(today.month()))
                             .arg(today.year(), 4, 10, QLatin1Char('0'));
    return printing::joinFilled(
        { printing::joinFilled({ company.cidade, company.uf }, QStringLiteral("-")), date }, QStringLiteral(", "));
}

VoucherTexts voucherTexts(const Voucher& voucher)
{
    VoucherTexts out;
    const QString typed = voucher.typedValue.trimmed();
    // Checks run in order: empty, unparsable, out of range for words, and no words. The first that
    // fails sets error and leaves every other text empty.
    if (typed.isEmpty()) {
        out.error = QStringLiteral("Valor não Preenchido!");
        return out;
    }
    const fmt::NumberResult n = fmt::parseNumber(typed);
    if (!n.ok()) {
        out.error = n.error;
        return out;
    }
    const words::AmountWords w = words::amountInWords(n.value);
    if (w.outOfRange) {
        out.error = words::outOfRangeMessage();
        return out;
    }
    // A voucher worth nothing would go out with a blank amount in words.
    if (w.text.isEmpty()) {
        out.error = QStringLiteral("Valor não Preenchido!");
        return out;
    }
    out.value = framed(QStringLiteral("R$ ") + fmt::formatFloat(QStringLiteral("#,##0.00"), n.value));
    out.words = framed(w.text);
    // Any choice other than Cash prints as "Compras".
    out.valueIn = voucher.valueIn == ValueIn::Cash ? QStringLiteral("Dinheiro") : QStringLiteral("Compras");
    out.notes = QStringLiteral("Obs: ") + voucher.notes;
    return out;
}

printing::Report voucherReport(const Voucher& voucher, const VoucherTexts& texts, const QStringList& companies)
{
    printing::Report report;
    report.setTitle(QStringLiteral("Vale Troca & Devoluções"));
    report.setFileName(QStringLiteral("Vale"));
    report.setPage(printing::PageSetup::a4().margins(10));
    report.setPreviewZoom(printing::PreviewZoom::PageWidth);
    // Each company is one data row, so the band below prints once per name, with that name in the
    // Empresa field.
    printing::RowsDataSource rows({ QStringLiteral("Empresa") });
    for (const QString& name : companies)
        rows.append({ name });
    // Without a company record the voucher still goes out once, unsigned by a shop name.
    if (companies.isEmpty())
        rows.append({ QString() });
    report.setData(std::move(rows));

    printing::Band& band = report.detail();
    // The height covers the frame, which ends at 80, and the notes, which run from 82 to 94.
    band.setHeight(96);
    band.rectangle(QRectF(0, 2, 190, 78), 0.5);
    band.label(QRectF(4, 7, 112, 9), QStringLiteral("BÔNUS TROCA E DEVOLUÇÕES ")).pointSize(16).bold();
    band.label(QRectF(118, 7, 4, 9), QStringLiteral("|")).pointSize(16).bold();
    band.rectangle(QRectF(123, 6, 60, 11), 0.3);
    // Over a fixed frame: a text longer than its place prints in smaller type.
    const double smallest = 6;
    // The value sits inside the boxed frame drawn just above it.
    band.label(QRectF(124, 8, 58, 7), texts.value).pointSize(12).bold().align(Qt::AlignHCenter).fit(smallest);
    band.label(QRectF(184, 7, 4, 9), QStringLiteral("|")).pointSize(16).bold();

    band.label(QRectF(4, 22, 60, 6), QStringLiteral("Pague por este")).pointSize(11);
    band.label(QRectF(4, 29, 38, 6), QStringLiteral("Vale a quantia de ")).pointSize(11);
    band.memoText(QRectF(42, 29, 144, 12), texts.words).pointSize(11).bold().fit(smallest);
    band.label(QRectF(4, 42, 8, 6), QStringLiteral("em")).pointSize(11);
    band.label(QRectF(12, 42, 50, 6), texts.valueIn).pointSize(11).bold();

    band.label(QRectF(4, 56, 6, 6), QStringLiteral("A")).pointSize(11);
    band.label(QRectF(11, 56, 98, 6), voucher.clientName).pointSize(11).fit(smallest);
    band.hline(62, 11, 110, 0.2);

    band.label(QRectF(114, 50, 72, 6), voucher.placeAndDate).pointSize(10).align(Qt::AlignHCenter).fit(smallest);
    band.hline(56, 114, 186, 0.2);
    band.hline(70, 114, 186, 0.25);
    band.field(QRectF(114, 71, 72, 6), QStringLiteral("Empresa"))
        .pointSize(10)
        .bold()
        .align(Qt::AlignHCenter)
        .fit(smallest);

    band.label(QRectF(0, 82, 190, 12), texts.notes).pointSize(10).fit(smallest);
    return report;
}

} // namespace exchange
