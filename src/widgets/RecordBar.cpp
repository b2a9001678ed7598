/*
 * recordButtons is a pure rule that maps the table state, the cursor's place and the delete
 * permission to the buttons that should be enabled. RecordBar builds four move buttons that call
 * the Table directly. It also builds five command buttons that only re-emit signals (insertClicked
 * and the rest), so the screen connected to them does the work. updateButtons reapplies the rule
 * whenever the table's state, record or rows change. It never sets the Print button's enabled
 * state.
 */
#include "widgets/RecordBar.h"

#include "platform/Prompt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

RecordButtons recordButtons(Table::State state, RecordPlace place, bool mayDelete)
{
    RecordButtons b;
    // Remove depends only on the permission and an open table, so it stays on while a record is
    // being edited or inserted.
    b.remove = mayDelete && state != Table::State::Inactive;
    // While editing or inserting, only Post and Cancel are added: moving and starting a new record
    // are off until the edit ends.
    if (state == Table::State::Edit || state == Table::State::Insert) {
        b.post = b.cancel = true;
        return b;
    }
    if (state != Table::State::Browse)
        return b;
    b.insert = true;
    // Example: browsing on the first record gives First and Prior off and Next and Last on. With
    // no record (an empty table), only Insert is on.
    b.first = b.prior = place.onRecord && !place.atFirst;
    b.next = b.last = place.onRecord && !place.atLast;
    return b;
}

RecordBar::RecordBar(Table& table, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    const struct {
        QStyle::StandardPixmap icon;
        const char* hint;
        const char* name;
    } moves[] = {
        { QStyle::SP_MediaSkipBackward, "primeiro", "first" },
        { QStyle::SP_MediaSeekBackward, "voltar", "prior" },
        { QStyle::SP_MediaSeekForward, "avançar", "next" },
        { QStyle::SP_MediaSkipForward, "último", "last" },
    };
    // The enum values First to Last index moves directly, so both must keep the same order.
    for (int i = First; i <= Last; ++i) {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(moves[i].icon));
        b->setToolTip(QString::fromUtf8(moves[i].hint));
        b->setObjectName(QLatin1String(moves[i].name));
        b->setIconSize(QSize(22, 22));
        m_buttons[i] = b;
        layout->addWidget(b);
    }
    layout->addSpacing(8);
    const struct {
        QStyle::StandardPixmap icon;
        const char* text;
        const char* name;
    } commands[] = {
        { QStyle::SP_FileIcon, "&Novo", "insert" },
        { QStyle::SP_DialogSaveButton, "&Gravar", "post" },
        { QStyle::SP_TrashIcon, "&Deletar", "remove" },
        { QStyle::SP_FileDialogDetailedView, "&Imprimir", "print" },
        { QStyle::SP_DialogCancelButton, "Cancelar", "cancel" },
    };
    for (int i = Insert; i < ButtonCount; ++i) {
        // Commands are indexed by i - Insert, so the enum must run Insert, Post, Remove, Print,
        // Cancel, in the array's order, right before ButtonCount.
        const auto& c = commands[i - Insert];
        auto* b = new QPushButton(style()->standardIcon(c.icon), QString::fromUtf8(c.text), this);
        b->setObjectName(QLatin1String(c.name));
        // Without this, pressing Enter in a dialog could press one of these buttons.
        b->setAutoDefault(false);
        m_buttons[i] = b;
        layout->addWidget(b);
    }
    layout->addStretch();
    for (QAbstractButton* b : m_buttons)
        b->setFocusPolicy(Qt::NoFocus);

    connect(m_buttons[First], &QAbstractButton::clicked, this, [this] { m_table.first(); });
    connect(m_buttons[Prior], &QAbstractButton::clicked, this, [this] { m_table.prior(); });
    connect(m_buttons[Next], &QAbstractButton::clicked, this, [this] { m_table.next(); });
    connect(m_buttons[Last], &QAbstractButton::clicked, this, [this] { m_table.last(); });
    // These buttons emit the bar's own signals instead of calling the table, leaving what insert,
    // post, delete, print or cancel mean to the screen.
    connect(m_buttons[Insert], &QAbstractButton::clicked, this, &RecordBar::insertClicked);
    connect(m_buttons[Post], &QAbstractButton::clicked, this, &RecordBar::postClicked);
    connect(m_buttons[Remove], &QAbstractButton::clicked, this, &RecordBar::removeClicked);
    connect(m_buttons[Print], &QAbstractButton::clicked, this, &RecordBar::printClicked);
    connect(m_buttons[Cancel], &QAbstractButton::clicked, this, &RecordBar::cancelClicked);
    connect(&table, &Table::stateChanged, this, &RecordBar::updateButtons);
    connect(&table, &Table::recordChanged, this, &RecordBar::updateButtons);
    connect(&table, &Table::rowsChanged, this, &RecordBar::updateButtons);
    connect(&table, &Table::saveRefused, this, [this] {
        // Asks only when the owner has turned this offer on and the table holds edits from the
        // refused save; a Yes brings those edits back.
        if (m_offersRefusedEdits && !m_table.refusedEdits().isEmpty()
            && Prompt::instance().confirm(
                QStringLiteral("Deseja recuperar o que foi digitado, para gravar sobre o registro como está agora?")))
            m_table.restoreRefusedEdits();
    });
    updateButtons();
}

void RecordBar::setCaption(Button b, const QString& caption) { m_buttons[b]->setText(caption); }

void RecordBar::setMayDelete(bool may)
{
    m_mayDelete = may;
    // Recomputes at once, so Remove follows the new permission without waiting for a table signal.
    updateButtons();
}

void RecordBar::updateButtons()
{
    RecordPlace place;
    place.onRecord = m_table.isActive() && !m_table.isEmpty() && m_table.hasCurrent();
    // Asked only while browsing: the answer may cost a look-up.
    if (place.onRecord && m_table.state() == Table::State::Browse) {
        place.atFirst = m_table.atFirst();
        place.atLast = m_table.atLast();
    }
    // Uses the last value given to setMayDelete.
    const RecordButtons b = recordButtons(m_table.state(), place, m_mayDelete);
    m_buttons[First]->setEnabled(b.first);
    m_buttons[Prior]->setEnabled(b.prior);
    m_buttons[Next]->setEnabled(b.next);
    m_buttons[Last]->setEnabled(b.last);
    m_buttons[Insert]->setEnabled(b.insert);
    m_buttons[Post]->setEnabled(b.post);
    m_buttons[Remove]->setEnabled(b.remove);
    m_buttons[Cancel]->setEnabled(b.cancel);
}
