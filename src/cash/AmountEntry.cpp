#include "cash/AmountEntry.h"

#include "cash/Words.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"

#include <QLineEdit>

namespace receipts {

QString blankValueMessage() { return QStringLiteral("Valor Não pode ser nulo!"); }

AmountEntry readAmount(const QString& typed)
{
    AmountEntry out;
    if (typed.trimmed().isEmpty()) {
        out.error = blankValueMessage();
        return out;
    }
    const fmt::NumberResult number = fmt::parseNumber(typed);
    if (!number.ok()) {
        out.error = number.error;
        return out;
    }
    const words::AmountWords w = words::amountInWords(number.value);
    if (w.outOfRange) {
        out.error = words::outOfRangeMessage();
        return out;
    }
    // A document for nothing is no document: an amount that comes to 0,00 is refused like a blank one.
    if (w.text.isEmpty()) {
        out.error = blankValueMessage();
        return out;
    }
    out.words = w.text;
    out.figures = fmt::formatFloat(QStringLiteral("###,##0.00"), fmt::roundTo(number.value, 2));
    return out;
}

bool applyAmount(Table& t, QLineEdit* valueBox, const AmountFields& fields)
{
    const AmountEntry amount = readAmount(valueBox->text());
    if (!amount.ok()) {
        Prompt::instance().error(amount.error);
        valueBox->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (t.text(fields.figures) != amount.figures)
        t.setValue(fields.figures, amount.figures);
    if (t.text(fields.words) != amount.words)
        t.setValue(fields.words, amount.words);
    if (t.text(fields.issueDate).isEmpty())
        t.setValue(fields.issueDate, words::issueDateText(Clock::instance().today()));
    return true;
}

} // namespace receipts
