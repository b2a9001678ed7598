/*
 * Provides the two small dialogs behind the till commands. TillAmountDialog asks for one amount,
 * plus a reason for withdrawals and top-ups. Its confirm validates them and passes them to the
 * onConfirm callback, closing only when the callback accepts, so a refusal leaves the typed values
 * in place. TillSessionPicker lists open sessions and returns the key of the selected one through
 * the static choose, which gives nullopt when cancelled.
 */
#include "counter/TillDialogs.h"

#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"
#include "widgets/UpperCaseBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace counter {

namespace {

    QString caption(TillAmountDialog::Kind kind)
    {
        switch (kind) {
        case TillAmountDialog::Kind::Opening:
            return QStringLiteral("Abrir Caixa");
        case TillAmountDialog::Kind::Withdrawal:
            return QStringLiteral("Sangria");
        case TillAmountDialog::Kind::TopUp:
            return QStringLiteral("Suprimento");
        }
        // Reached only for a value outside the enum; the title is then empty.
        return {};
    }

    bool isEnter(QEvent* event)
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter count.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }

} // namespace

TillAmountDialog::TillAmountDialog(Kind kind, const QString& context, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("TillAmountDialog"));
    setWindowTitle(caption(kind));
    auto* layout = new QVBoxLayout(this);
    // With an empty context, no line is added at all.
    if (!context.isEmpty()) {
        auto* line = new QLabel(context, this);
        line->setObjectName(QStringLiteral("context"));
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    auto* form = new QFormLayout;
    m_amount = new TRealEdit(this);
    m_amount->setObjectName(QStringLiteral("valor"));
    m_amount->setFormatReal(TRealEdit::fNumero);
    QFont big = m_amount->font();
    big.setPointSize(14);
    m_amount->setFont(big);
    form->addRow(
        kind == Kind::Opening ? QStringLiteral("Troco inicial (fundo de caixa) R$:") : QStringLiteral("Valor R$:"),
        m_amount);
    m_amount->installEventFilter(this);
    // m_reason stays null for an opening; eventFilter and confirm both check for that.
    if (kind != Kind::Opening) {
        m_reason = new QLineEdit(this);
        m_reason->setObjectName(QStringLiteral("motivo"));
        m_reason->setMaxLength(100);
        keepUpperCase(m_reason);
        m_reason->installEventFilter(this);
        form->addRow(QStringLiteral("Motivo:"), m_reason);
    }
    layout->addLayout(form);
    m_confirm = new QPushButton(QStringLiteral("&Confirmar"), this);
    // Auto-default is off on both buttons, so Enter is routed by eventFilter rather than pressing
    // a focused button.
    m_confirm->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("C&ancelar"), this);
    cancel->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, &TillAmountDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    m_amount->setFocus(Qt::OtherFocusReason);
    resize(420, sizeHint().height());
}

bool TillAmountDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (!isEnter(event))
        return QDialog::eventFilter(watched, event);
    // Enter goes from the amount to the reason, and from the last box to the confirmation.
    if (watched == m_amount && m_reason) {
        m_reason->setFocus(Qt::OtherFocusReason);
        m_reason->selectAll();
        return true;
    }
    if (watched == m_amount || watched == m_reason) {
        confirm();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TillAmountDialog::confirm()
{
    // The second argument is true only for an opening, the same value the closing count passes.
    const till::Amount amount = till::readAmount(m_amount->text(), m_kind == Kind::Opening);
    if (!amount.ok()) {
        Prompt::instance().warning(amount.error, windowTitle());
        // On a bad amount, the amount box is focused and selected so it can be retyped.
        m_amount->setFocus(Qt::OtherFocusReason);
        m_amount->selectAll();
        return;
    }
    const QString reason = m_reason ? m_reason->text().trimmed() : QString();
    // Only a withdrawal needs a reason; a top-up may be saved without one.
    if (m_kind == Kind::Withdrawal && reason.isEmpty()) {
        Prompt::instance().warning(QStringLiteral("Informe o motivo da sangria."), windowTitle());
        m_reason->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Without a callback the dialog just accepts. With one, it closes only when the callback
    // reports success.
    if (!onConfirm || onConfirm(amount.value, reason))
        accept();
}

TillSessionPicker::TillSessionPicker(const QList<till::Session>& sessions, qint64 preferred, QWidget* parent)
    : QDialog(parent)
    , m_sessions(sessions)
{
    setObjectName(QStringLiteral("TillSessionPicker"));
    setWindowTitle(QStringLiteral("Caixas Abertos"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selecione o caixa a fechar:"), this));
    m_list = new QListWidget(this);
    for (const till::Session& s : sessions) {
        m_list->addItem(QStringLiteral("Nº %1 - %2 - %3 - aberto em %4 %5")
                            .arg(fmt::formatFloat(QStringLiteral("0000"), double(s.key)), s.operador, s.computador,
                                fmt::date(s.openedAt.date()), fmt::time(s.openedAt.time(), false)));
        // The preferred session, if it is in the list, starts selected. Otherwise the first row
        // does.
        if (s.key == preferred)
            m_list->setCurrentRow(m_list->count() - 1);
    }
    if (m_list->currentRow() < 0 && m_list->count() > 0)
        m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto* ok = new QPushButton(QStringLiteral("&Fechar este caixa"), this);
    auto* cancel = new QPushButton(QStringLiteral("C&ancelar"), this);
    // As the default button, it takes Enter. Activating an item, by double-click or Enter, also
    // accepts.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    m_list->setFocus(Qt::OtherFocusReason);
    resize(520, 280);
}

std::optional<qint64> TillSessionPicker::chosen() const
{
    const int row = m_list->currentRow();
    // The list rows were added in the order of m_sessions, so a row index maps straight to a
    // session. No selection gives nullopt.
    if (row < 0 || row >= m_sessions.size())
        return std::nullopt;
    return m_sessions[row].key;
}

std::optional<qint64> TillSessionPicker::choose(const QList<till::Session>& sessions, qint64 preferred, QWidget* parent)
{
    TillSessionPicker picker(sessions, preferred, parent);
    if (screens::execModal(&picker) != QDialog::Accepted)
        return std::nullopt;
    return picker.chosen();
}

} // namespace counter
