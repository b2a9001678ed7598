/*
 * Ties one editing control to one field of a Table. Each bind overload prepares the control from
 * the field's type and width, marks the link dirty on the user's edits, and registers with the
 * table through attach. The table's signals reload the control from the record. The table calls
 * flush, handed over through addEditor, to convert the control's text and store it. m_loading
 * keeps the link's own loads and stores from being taken as user edits, and m_dirty records that
 * the control holds text not yet stored.
 */
#include "widgets/FieldLink.h"

#include "data/Table.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "widgets/Captioned.h"
#include "widgets/TRealEdit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

using schema::FieldType;

FieldLink::FieldLink(Kind kind, QWidget* widget, Table& table, const QString& field)
    : QObject(widget)
    , m_kind(kind)
    , m_widget(widget)
    , m_table(table)
    , m_field(field)
{
    // A field missing from the definition ends the program here; every later lookup of m_field
    // dereferences the field without checking it.
    if (!table.def().field(field))
        qFatal("FieldLink: no field %s in %s", qPrintable(field), qPrintable(table.def().name));
    m_field = table.def().field(field)->name;
}

FieldLink* FieldLink::bind(QLineEdit* edit, Table& table, const QString& field, const Options& options)
{
    auto* link = new FieldLink(Kind::Line, edit, table, field);
    link->m_options = options;
    const schema::Field* f = table.def().field(field);
    // A mask sets the Qt input mask and takes the place of the width limit; without one, a text
    // field's width becomes the maximum length.
    if (!options.editMask.isEmpty()) {
        link->m_mask = EditMask::parse(options.editMask);
        edit->setInputMask(link->m_mask.qtInputMask());
    } else if (f->type == FieldType::Text && f->width > 0) {
        edit->setMaxLength(f->width);
    }
    if (link->m_mask.isPhone()) {
        // Both lengths of a Brazilian phone, typed as the user likes and shown in the stored form
        // once the box is left.
        edit->setMaxLength(std::min(f->width > 0 ? f->width : 16, 16));
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9() -]*")), edit));
        edit->setPlaceholderText(QStringLiteral("(99)99999-9999"));
        connect(edit, &QLineEdit::editingFinished, link, [link, edit] {
            const EditMask::Result r = link->m_mask.read(edit->text());
            // The box is rewritten only for a whole phone whose stored form differs from what was
            // typed; a partial number stays as typed, and widgetValue refuses it.
            if (r.complete && !r.value.isEmpty() && r.value != edit->text())
                edit->setText(r.value);
        });
    }
    if (options.readOnly)
        edit->setReadOnly(true);
    if (f->isNumeric())
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // textEdited fires on the user's typing, not on load's setText, so case is applied and the
    // link marked dirty only for real edits.
    connect(edit, &QLineEdit::textEdited, link, [link, edit] {
        link->applyCase(edit);
        link->userChanged();
    });
    link->attach();
    return link;
}

FieldLink* FieldLink::bind(TRealEdit* edit, Table& table, const QString& field)
{
    auto* link = new FieldLink(Kind::Real, edit, table, field);
    connect(edit, &QLineEdit::textEdited, link, &FieldLink::userChanged);
    link->attach();
    return link;
}

FieldLink* FieldLink::bind(QPlainTextEdit* memo, Table& table, const QString& field, Case charCase)
{
    auto* link = new FieldLink(Kind::Memo, memo, table, field);
    link->m_options.charCase = charCase;
    const schema::Field* f = table.def().field(field);
    if (f->type == FieldType::Text && f->width > 0) {
        // As a line box's maximum length does: what is typed or pasted beyond the field's width is
        // not taken.
        const int width = f->width;
        connect(memo->document(), &QTextDocument::contentsChange, link, [memo, width](int at, int, int added) {
            // characterCount includes one closing paragraph separator, hence the - 1; excess is
            // how far the text now runs past the width.
            const int excess = memo->document()->characterCount() - 1 - width;
            if (excess <= 0 || added <= 0)
                return;
            QTextCursor c(memo->document());
            const int end = at + added;
            // Removes the last excess characters of the inserted run, never reaching before the
            // insertion point: 5 characters inserted at 10 into a 12-wide field holding 10 make
            // 15, so positions 12 to 14 go.
            c.setPosition(std::max(at, end - excess));
            c.setPosition(end, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        });
    }
    connect(memo, &QPlainTextEdit::textChanged, link, &FieldLink::userChanged);
    link->attach();
    return link;
}

FieldLink* FieldLink::bind(QComboBox* combo, Table& table, const QString& field, Case charCase)
{
    auto* link = new FieldLink(Kind::Combo, combo, table, field);
    link->m_options.charCase = charCase;
    if (combo->isEditable()) {
        const schema::Field* f = table.def().field(field);
        if (f->type == FieldType::Text && f->width > 0)
            combo->lineEdit()->setMaxLength(f->width);
        connect(combo->lineEdit(), &QLineEdit::textEdited, link, [link, combo] {
            link->applyCase(combo->lineEdit());
            link->userChanged();
        });
    }
    // activated fires on the user's choice, not on load's setCurrentIndex.
    connect(combo, &QComboBox::activated, link, &FieldLink::userChanged);
    link->attach();
    return link;
}

FieldLink* FieldLink::bind(QCheckBox* box, Table& table, const QString& field, const QString& checkedValue,
    const QString& uncheckedValue)
{
    auto* link = new FieldLink(Kind::Check, box, table, field);
    link->m_checked = checkedValue;
    link->m_unchecked = uncheckedValue;
    connect(box, &QCheckBox::clicked, link, &FieldLink::userChanged);
    link->attach();
    return link;
}

FieldLink* FieldLink::bind(QButtonGroup* group, Table& table, const QString& field, const QStringList& values)
{
    // The link's widget is the first button's parent; with no buttons it is null, load does
    // nothing and flush returns true.
    QWidget* anchor = group->buttons().isEmpty() ? nullptr : group->buttons().first()->parentWidget();
    auto* link = new FieldLink(Kind::Radio, anchor, table, field);
    link->m_group = group;
    link->m_values = values;
    connect(group, &QButtonGroup::idClicked, link, &FieldLink::userChanged);
    link->attach();
    return link;
}

void FieldLink::attach()
{
    // The table receives flush as this editor's callback, which returns false when the control's
    // text cannot be converted or stored.
    m_table.addEditor(this, [this] { return flush(); });
    // A refused post names a field; only the link for that field, compared without case, takes the
    // focus.
    connect(&m_table, &Table::postRefused, this, [this](const QString& f) {
        if (f.compare(m_field, Qt::CaseInsensitive) == 0)
            focusRefused();
    });
    connect(&m_table, &Table::recordChanged, this, [this] {
        // While the user is typing into this box, the record it edits is the one shown.
        if (!m_dirty || m_table.state() == Table::State::Browse || !m_table.isActive())
            load();
    });
    connect(&m_table, &Table::stateChanged, this, [this](Table::State s) {
        if (s == Table::State::Browse || s == Table::State::Inactive)
            load();
    });
    connect(&m_table, &Table::fieldChanged, this, [this](const QString& f) {
        if (!m_loading && f.compare(m_field, Qt::CaseInsensitive) == 0)
            load();
    });
    load();
}

void FieldLink::focusRefused()
{
    QWidget* w = m_widget;
    // In a radio group the focus goes to the checked button, or to the first button when none is
    // checked.
    if (m_kind == Kind::Radio && !m_group->buttons().isEmpty())
        w = m_group->checkedButton() ? m_group->checkedButton() : m_group->buttons().first();
    // A box on a panel that is closed, disabled or only shown stays as it is; its screen says where to go.
    if (!w || !w->isVisible() || !w->isEnabled())
        return;
    if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
        return;
    w->setFocus(Qt::OtherFocusReason);
}

void FieldLink::applyCase(QLineEdit* edit)
{
    if (m_options.charCase == Case::Normal)
        return;
    const QString t = edit->text();
    // The cursor is put back after setText, which would otherwise move it to the end.
    const QString c = m_options.charCase == Case::Upper ? t.toUpper() : t.toLower();
    if (c != t) {
        const int pos = edit->cursorPosition();
        edit->setText(c);
        edit->setCursorPosition(pos);
    }
}

void FieldLink::userChanged()
{
    if (m_loading || !m_table.isActive())
        return;
    m_dirty = true;
    // The first edit in Browse state asks the table to start editing; when edit() fails, the
    // control is reloaded and the keystroke is undone.
    if (m_table.state() == Table::State::Browse && !m_table.edit()) {
        m_dirty = false;
        load();
    }
}

void FieldLink::load()
{
    if (!m_widget)
        return;
    m_loading = true;
    const schema::Field& f = *m_table.def().field(m_field);
    // An inactive table loads as a null value.
    const QVariant v = m_table.isActive() ? m_table.value(m_field) : QVariant();
    // Read-only and enabled are left as the screen set them.
    switch (m_kind) {
    case Kind::Line: {
        auto* e = static_cast<QLineEdit*>(m_widget.data());
        QString text;
        if (v.isNull())
            text.clear();
        else if (f.type == FieldType::Date)
            text = fmt::date(v.toDate());
        else if (f.type == FieldType::Time)
            text = fmt::time(v.toTime(), m_mask.isNull());
        else if (f.isNumeric())
            text = m_options.displayMask.isEmpty() ? fmt::formatFloat(QStringLiteral("0.###############"), v.toDouble())
                                                   : fmt::formatFloat(m_options.displayMask, v.toDouble());
        else
            text = v.toString();
        e->setText(text);
        break;
    }
    case Kind::Real: {
        auto* e = static_cast<TRealEdit*>(m_widget.data());
        e->setValue(v.toDouble());
        break;
    }
    case Kind::Memo: {
        auto* e = static_cast<QPlainTextEdit*>(m_widget.data());
        e->setPlainText(v.toString());
        break;
    }
    case Kind::Combo: {
        auto* c = static_cast<QComboBox*>(m_widget.data());
        if (c->isEditable())
            c->setEditText(v.toString());
        else
            c->setCurrentIndex(c->findText(v.toString()));
        break;
    }
    case Kind::Check: {
        auto* b = static_cast<QCheckBox*>(m_widget.data());
        b->setChecked(!v.isNull() && v.toString() == m_checked);
        break;
    }
    case Kind::Radio: {
        const int id = m_values.indexOf(v.toString());
        const bool exclusive = m_group->exclusive();
        m_group->setExclusive(false); // an exclusive group cannot show "none chosen" otherwise
        for (QAbstractButton* b : m_group->buttons())
            b->setChecked(m_group->id(b) == id && !v.isNull());
        m_group->setExclusive(exclusive);
        break;
    }
    }
    m_dirty = false;
    m_loading = false;
}

QVariant FieldLink::widgetValue(bool* ok)
{
    *ok = true;
    const schema::Field& f = *m_table.def().field(m_field);
    auto refuse = [&](const QString& text) {
        *ok = false;
        // The message names the box, and the focus goes back to it, so the user knows what to fix.
        Prompt::instance().error(
            QStringLiteral("%1: %2").arg(captionOf(m_widget, m_field), text), QStringLiteral("Erro"));
        focusRefused();
        return QVariant();
    };
    QString text;
    switch (m_kind) {
    case Kind::Real:
        return static_cast<TRealEdit*>(m_widget.data())->value();
    case Kind::Check:
        return static_cast<QCheckBox*>(m_widget.data())->isChecked() ? m_checked : m_unchecked;
    case Kind::Radio: {
        const int id = m_group->checkedId();
        // The checked button's id indexes m_values; no checked button (-1) or an id outside the
        // list stores null.
        return id >= 0 && id < m_values.size() ? QVariant(m_values[id]) : QVariant();
    }
    case Kind::Memo:
        text = static_cast<QPlainTextEdit*>(m_widget.data())->toPlainText();
        // A memo's case is applied only when the value is read, so the text shown keeps the case
        // as typed.
        if (m_options.charCase == Case::Upper)
            text = text.toUpper();
        else if (m_options.charCase == Case::Lower)
            text = text.toLower();
        break;
    case Kind::Combo:
        text = static_cast<QComboBox*>(m_widget.data())->currentText();
        break;
    case Kind::Line: {
        auto* e = static_cast<QLineEdit*>(m_widget.data());
        if (!m_mask.isNull()) {
            // displayText keeps the blank character in each empty position, one character per
            // position, as EditMask::read expects.
            const EditMask::Result r = m_mask.read(e->displayText());
            if (!r.complete)
                return refuse(QStringLiteral("Valor incompleto: \"%1\". Complete o campo ou apague-o.").arg(e->displayText()));
            text = r.value;
        } else
            text = e->text();
        break;
    }
    }
    // A blank or empty box stores null, before any type conversion.
    if (text.trimmed().isEmpty())
        return QVariant();
    switch (f.type) {
    case FieldType::Date: {
        const auto r = fmt::parseDate(text);
        return r.ok() ? QVariant(r.value) : refuse(r.error);
    }
    case FieldType::Time: {
        const auto r = fmt::parseTime(text);
        return r.ok() ? QVariant(r.value) : refuse(r.error);
    }
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Integer: {
        const auto r = fmt::parseNumber(text);
        return r.ok() ? QVariant(r.value) : refuse(r.error);
    }
    default:
        return text;
    }
}

bool FieldLink::flush()
{
    if (!m_dirty || !m_widget)
        return true;
    bool ok = true;
    const QVariant v = widgetValue(&ok);
    if (!ok)
        return false;
    // Held during setValue so the fieldChanged it raises does not reload the box over the value
    // just stored.
    m_loading = true;
    const bool stored = m_table.setValue(m_field, v);
    m_loading = false;
    // A refused store leaves m_dirty set, so the next flush tries again.
    if (stored)
        m_dirty = false;
    return stored;
}
