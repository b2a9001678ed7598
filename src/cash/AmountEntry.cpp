/*
 * Turns the text of a document's value box into figures and words, writes them into the record,
 * and can defer a check until the user has left the box. readAmount tests the text in order:
 * blank, unparsable, too large for the words, and zero, and returns the first error it finds.
 * applyAmount relies on readAmount and writes only the fields whose text differs. checkWhenLeft
 * attaches an event filter parented to the box, so the filter lives exactly as long as the box.
 */
#include "cash/AmountEntry.h"

#include "cash/Words.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "widgets/Captioned.h"

#include <QFocusEvent>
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
    // Rounded to cents before formatting, so 1555.234 is kept as 1.555,23.
    out.figures = fmt::formatFloat(QStringLiteral("###,##0.00"), fmt::roundTo(number.value, 2));
    return out;
}

bool applyAmount(Table& t, QLineEdit* valueBox, const AmountFields& fields)
{
    const AmountEntry amount = readAmount(valueBox->text());
    if (!amount.ok()) {
        refuseValue(valueBox, QStringLiteral("Valor"), amount.error);
        return false;
    }
    // Each field is written only when its text differs, so reading an unchanged box sets nothing.
    if (t.text(fields.figures) != amount.figures)
        t.setValue(fields.figures, amount.figures);
    if (t.text(fields.words) != amount.words)
        t.setValue(fields.words, amount.words);
    // An issue date already on the record is kept; only an empty one takes today's date from the
    // clock.
    if (t.text(fields.issueDate).isEmpty())
        t.setValue(fields.issueDate, words::issueDateText(Clock::instance().today()));
    return true;
}

namespace {

    // Parented to the box and used as the context of the queued call, so a box destroyed before
    // the call runs takes the pending check with it.
    class LeaveWatcher : public QObject {
    public:
        LeaveWatcher(QLineEdit* box, std::function<void()> check)
            : QObject(box)
            , m_box(box)
            , m_check(std::move(check))
        {
            box->installEventFilter(this);
        }

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Only a focus loss on the watched box counts, and none while a check runs, so a check
            // that moves the focus cannot start a second one.
            if (watched != m_box || event->type() != QEvent::FocusOut || m_checking)
                return false;
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A window deactivation or an opening popup takes the focus without the user choosing
            // another control, so it is not leaving the box.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
            // Queued so the check runs after the focus change has finished and sees where the
            // focus settled; the event itself is always passed on.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Back in the box already (a command that checked the value sent it there).
                    if (m_box->hasFocus())
                        return;
                    // The flag brackets the check so the filter above ignores any focus-outs the
                    // check causes.
                    m_checking = true;
                    m_check();
                    m_checking = false;
                },
                Qt::QueuedConnection);
            return false;
        }

    private:
        QLineEdit* m_box;
        std::function<void()> m_check;
        bool m_checking = false;
    };

} // namespace

void checkWhenLeft(QLineEdit* valueBox, std::function<void()> check)
{
    new LeaveWatcher(valueBox, std::move(check));
}

} // namespace receipts
