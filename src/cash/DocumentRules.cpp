/*
 * Registers the stored-record rules for receipts (cadastro) and promissory notes (BD_NP) with
 * recordrules. Each rule gets the table, does nothing unless recordrules::touches reports one of
 * its fields, and otherwise returns a Refusal naming the message, the field to go back to and an
 * icon. Two rules check an amount against its words and one checks the note's due date against its
 * words.
 */
#include "cash/DocumentRules.h"

#include "cash/AmountEntry.h"
#include "cash/Words.h"
#include "data/RecordRules.h"
#include "data/Table.h"

namespace receipts {

namespace {

    // The amount box and its words: the amount must be one the words can say, and the words must be
    // its own (figures typed after the words were written would otherwise print under other words).
    std::optional<recordrules::Refusal> amountAndWords(
        const Table& t, const QString& figures, const QString& inWords, const QString& caption)
    {
        // The check is skipped entirely unless recordrules::touches reports either of the two
        // fields for this table.
        if (!recordrules::touches(t, { figures, inWords }))
            return std::nullopt;
        const AmountEntry amount = readAmount(t.text(figures));
        // A figure that readAmount cannot read is refused, and the refusal points at the figures
        // field.
        if (!amount.ok())
            return recordrules::Refusal { amount.error, figures, PromptIcon::Error, {} };
        // The stored words must match exactly the words readAmount gives for the stored figures;
        // any difference refuses the record.
        if (t.text(inWords) != amount.words)
            return recordrules::Refusal {
                QStringLiteral(
                    "O valor por extenso não corresponde ao campo \"%1\". Saia do campo para escrevê-lo de novo.")
                    .arg(caption),
                figures, PromptIcon::Error, {}
            };
        return std::nullopt;
    }

} // namespace

QString incompleteDateMessage() { return QStringLiteral("Preencha data corretamente!"); }

// Each part goes through trimmed text and toInt, so numbers and numeric text such as "02" both
// work, while blank or non-numeric input gives an invalid date. Example: 31, "02", 2024 builds
// QDate(2024, 2, 31), which is invalid.
QDate noteDueDate(const QVariant& day, const QVariant& month, const QVariant& year)
{
    bool dayOk = false, monthOk = false, yearOk = false;
    const int d = day.toString().trimmed().toInt(&dayOk);
    const int m = month.toString().trimmed().toInt(&monthOk);
    const int y = year.toString().trimmed().toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return {};
    return QDate(y, m, d);
}

void installRules()
{
    recordrules::install(QStringLiteral("cadastro"), QStringLiteral("amount"), [](const Table& t) {
        return amountAndWords(
            t, QStringLiteral("Valor2"), QStringLiteral("Importancia"), QStringLiteral("Valor do Recibo"));
    });
    recordrules::install(
        QStringLiteral("BD_NP"), QStringLiteral("due date"), [](const Table& t) -> std::optional<recordrules::Refusal> {
            // The due-date rule is triggered by the day, month, year or the words field "Aos".
            if (!recordrules::touches(
                    t, { QStringLiteral("Dia"), QStringLiteral("Mes"), QStringLiteral("Ano"), QStringLiteral("Aos") }))
                return std::nullopt;
            const QDate due = noteDueDate(
                t.value(QStringLiteral("Dia")), t.value(QStringLiteral("Mes")), t.value(QStringLiteral("Ano")));
            // A date that does not exist and words that differ from words::dateInWords(due) give
            // the same refusal. It points at "Dia" with no icon.
            if (!due.isValid() || t.text(QStringLiteral("Aos")) != words::dateInWords(due))
                return recordrules::Refusal { incompleteDateMessage(), QStringLiteral("Dia"), PromptIcon::None, {} };
            return std::nullopt;
        });
    recordrules::install(QStringLiteral("BD_NP"), QStringLiteral("amount"), [](const Table& t) {
        return amountAndWords(t, QStringLiteral("Valor"), QStringLiteral("Ou"), QStringLiteral("Valor da nota"));
    });
}

} // namespace receipts
