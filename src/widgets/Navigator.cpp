/*
 * Builds a row of ten tool buttons, one per record command, and wires each click straight to the
 * matching Table call; only Delete asks the user first. The table's stateChanged and recordChanged
 * signals rerun updateButtons, so which buttons are enabled always follows the table's state and
 * position. setVisibleButtons only shows or hides buttons and never touches whether they are
 * enabled.
 */
#include "widgets/Navigator.h"

#include "data/Table.h"
#include "platform/Prompt.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

Navigator::Navigator(Table& table, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    struct Look {
        QStyle::StandardPixmap icon;
        const char* hint;
    };
    // Indexed by the Button enum, so these entries must stay in the enum's order from First to
    // Refresh; ButtonCount sets the size.
    const Look looks[ButtonCount] = {
        { QStyle::SP_MediaSkipBackward, "Primeiro" },
        { QStyle::SP_MediaSeekBackward, "Anterior" },
        { QStyle::SP_MediaSeekForward, "Próximo" },
        { QStyle::SP_MediaSkipForward, "Último" },
        { QStyle::SP_FileDialogNewFolder, "Novo" },
        { QStyle::SP_TrashIcon, "Excluir" },
        { QStyle::SP_FileDialogDetailedView, "Alterar" },
        { QStyle::SP_DialogSaveButton, "Gravar" },
        { QStyle::SP_DialogCancelButton, "Cancelar" },
        { QStyle::SP_BrowserReload, "Atualizar" },
    };
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(looks[i].icon));
        b->setToolTip(QString::fromUtf8(looks[i].hint));
        b->setAutoRaise(true);
        // With no focus, clicking a button leaves the keyboard focus in the box the user was
        // typing in.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    layout->addStretch();
    connect(m_buttons[First], &QToolButton::clicked, this, [this] { m_table.first(); });
    connect(m_buttons[Prior], &QToolButton::clicked, this, [this] { m_table.prior(); });
    connect(m_buttons[Next], &QToolButton::clicked, this, [this] { m_table.next(); });
    connect(m_buttons[Last], &QToolButton::clicked, this, [this] { m_table.last(); });
    connect(m_buttons[Insert], &QToolButton::clicked, this, [this] { m_table.insert(); });
    connect(m_buttons[Delete], &QToolButton::clicked, this, [this] {
        // Only a Yes answer removes the record; any other answer leaves it as it is.
        if (Prompt::instance().ask(QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"),
                PromptIcon::Question, false)
            == PromptAnswer::Yes)
            m_table.remove();
    });
    connect(m_buttons[Edit], &QToolButton::clicked, this, [this] { m_table.edit(); });
    connect(m_buttons[Post], &QToolButton::clicked, this, [this] { m_table.post(); });
    connect(m_buttons[Cancel], &QToolButton::clicked, this, [this] { m_table.cancel(); });
    connect(m_buttons[Refresh], &QToolButton::clicked, this, [this] { m_table.refresh(); });
    connect(&table, &Table::stateChanged, this, &Navigator::updateButtons);
    connect(&table, &Table::recordChanged, this, &Navigator::updateButtons);
    // Sets the buttons once at construction, before the table has sent any signal.
    updateButtons();
}

void Navigator::setVisibleButtons(const QList<Button>& buttons)
{
    // A button not in the list is hidden, so an empty list hides them all.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(buttons.contains(Button(i)));
}

void Navigator::updateButtons()
{
    const bool active = m_table.isActive();
    const bool browsing = m_table.state() == Table::State::Browse;
    const bool editing = m_table.state() == Table::State::Edit || m_table.state() == Table::State::Insert;
    // Example: browsing an open table on its first record of five gives back false and ahead true,
    // so First and Prior are off while Next and Last are on.
    const bool any = active && !m_table.isEmpty();
    const bool back = browsing && any && !m_table.atFirst();
    const bool ahead = browsing && any && !m_table.atLast();
    m_buttons[First]->setEnabled(back);
    m_buttons[Prior]->setEnabled(back);
    m_buttons[Next]->setEnabled(ahead);
    m_buttons[Last]->setEnabled(ahead);
    // Insert needs only an open table in Browse, so a new record can be started even when the
    // table is empty.
    m_buttons[Insert]->setEnabled(active && browsing);
    // Delete does not check browsing, so it stays enabled while a record is being edited or
    // inserted.
    m_buttons[Delete]->setEnabled(any && m_table.hasCurrent());
    m_buttons[Edit]->setEnabled(browsing && any);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(active && browsing);
}
