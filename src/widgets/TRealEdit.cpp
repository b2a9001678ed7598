/*
 * The box keeps its number only as text. Each setter reads the current value through value(),
 * changes the kind or size, and writes the text back through format(), so the number survives the
 * change. Keystrokes are filtered so the typed text stays something value() can read. Gaining
 * focus selects everything, so typing replaces the whole value, and leaving the box rewrites
 * whatever was typed in its formatted form.
 */
#include "widgets/TRealEdit.h"

#include "platform/Formats.h"

#include <QKeyEvent>
#include <QTimer>

TRealEdit::TRealEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(format(0));
}

void TRealEdit::setFormatReal(FormatReal kind)
{
    // Read before the change and written back after it, so switching kind only changes how the
    // same number is shown.
    const double v = value();
    m_kind = kind;
    setText(format(v));
}

void TRealEdit::setFormatSize(const QString& size)
{
    const double v = value();
    m_size = size;
    const QStringList parts = size.split(u'.');
    // "12.3" gives width 12 and 3 decimals; a size without a point, or with no number, gives at
    // least width 1 and 0 decimals. Decimals are clamped to 0..15.
    m_width = qMax(1, parts.value(0).toInt());
    m_decimals = parts.size() > 1 ? qBound(0, parts[1].toInt(), 15) : 0;
    setText(format(v));
}

QString TRealEdit::format(double v) const
{
    // With 2 decimals the mask becomes "#,##0.00"; with 0 it is "#,##0" and no separator is shown.
    const QString decimals = m_decimals > 0 ? u'.' + QString(m_decimals, u'0') : QString();
    switch (m_kind) {
    case fNumero:
        return fmt::formatFloat(QStringLiteral("#,##0") + decimals, v).trimmed();
    case fDinheiro: {
        // The body is formatted from the absolute value so the minus can go before "R$" rather
        // than after it.
        const QString body = fmt::formatFloat(QStringLiteral("#,##0") + decimals, std::abs(v));
        // The minus is shown only when the value is still non-zero after fmt::roundTo at the shown
        // decimals, so -0.004 with 2 decimals shows "R$ 0,00".
        const bool negative = v < 0 && fmt::roundTo(v, m_decimals) != 0;
        return ((negative ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + body).trimmed();
    }
    case fFixo:
        return fmt::formatFloat(QStringLiteral("0") + decimals, v).trimmed();
    }
    return {};
}

double TRealEdit::value() const
{
    // "-R$ 1.234,50" loses its blanks, "R$" and thousands points to become "-1234,50", then
    // "-1234.50", which reads as -1234.5.
    QString t = text();
    t.remove(u' ');
    t.remove(QStringLiteral("R$"));
    t.remove(fmt::thousandSeparator);
    if (t.isEmpty() || t == u"-")
        return 0;
    t.replace(fmt::decimalSeparator, u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

void TRealEdit::setValue(double v) { setText(format(v)); }

void TRealEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Keys with no text, editing keys and any Ctrl or Alt combination go to QLineEdit unchanged,
    // so cursor moves, deletion and shortcuts keep working.
    const bool navigation = typed.isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab
        || event->key() == Qt::Key_Escape || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (navigation) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed.at(0);
    if (c == fmt::thousandSeparator)
        c = fmt::decimalSeparator; // the numeric keypad's point types the decimal comma
    const bool wholeSelected = selectedText() == text();
    if (c.isDigit()) {
        insert(QString(c));
    } else if (c == fmt::decimalSeparator) {
        // The separator is taken only if the text left after the selection is replaced holds none
        // yet.
        const QString remaining = wholeSelected ? QString() : QString(text()).remove(selectionStart(), selectedText().size());
        if (!remaining.contains(fmt::decimalSeparator))
            insert(QString(c));
    } else if (c == u'-') {
        // A minus is accepted only as the first character: in an empty box, or over a fully
        // selected text.
        if (text().isEmpty() || wholeSelected)
            insert(QStringLiteral("-"));
    }
    event->accept(); // anything else is refused
}

void TRealEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Selecting on the next turn, or the mouse click that gave the focus would clear it again.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
    selectAll();
}

void TRealEdit::focusOutEvent(QFocusEvent* event)
{
    setText(format(value()));
    QLineEdit::focusOutEvent(event);
}
