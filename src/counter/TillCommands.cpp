/*
 * Carries out the till commands for one operator at one computer and keeps the counter's status
 * label in step. mine() finds the session this operator has open at m_computer, and each command
 * starts from it. Opening refuses when that session already exists, withdrawals and top-ups need
 * it, and closing uses it or, for an administrator, a session picked from all open ones. maySell
 * and tieSale guard sales. When either refuses for lack of a session it sets m_refused; a later
 * successful opening clears the flag and emits sellingAllowed. refreshStatus rewrites the label
 * only once statusLabel has created it.
 */
#include "counter/TillCommands.h"

#include "counter/TillCloseDialog.h"
#include "counter/TillDialogs.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "widgets/Screens.h"

#include <QLabel>
#include <QMenu>
#include <QSysInfo>
#include <QWidget>

namespace counter {

namespace {

    QString when(const QDateTime& at) { return fmt::date(at.date()) + u' ' + fmt::time(at.time(), false); }

} // namespace

// Parented to the window, so the commands live as long as it does.
TillCommands::TillCommands(Database& db, const QString& operatorName, bool administrator, QWidget* window)
    : QObject(window)
    , m_db(db)
    , m_operator(operatorName)
    , m_administrator(administrator)
    , m_window(window)
    , m_computer(thisComputer())
{
}

QString TillCommands::thisComputer()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    // A blank host name falls back to "COMPUTADOR". Longer names are cut to 100 characters.
    return name.isEmpty() ? QStringLiteral("COMPUTADOR") : name.left(100);
}

void TillCommands::setComputer(const QString& name)
{
    // The session lookup depends on the computer name, so the status label is refreshed with it.
    m_computer = name;
    refreshStatus();
}

std::optional<till::Session> TillCommands::mine() { return till::openSessionOf(m_db, m_operator, m_computer); }

QLabel* TillCommands::statusLabel(QWidget* parent)
{
    // The label is created on the first call only. Later calls return the same label, and their
    // parent argument is ignored.
    if (!m_status) {
        m_status = new QLabel(parent);
        m_status->setObjectName(QStringLiteral("situacaoCaixa"));
        m_status->setToolTip(
            QStringLiteral("Ctrl+B Abrir Caixa, Ctrl+S Sangria, Ctrl+U Suprimento, Ctrl+F Fechar Caixa "
                           "(também no menu do botão direito)"));
        refreshStatus();
    }
    return m_status;
}

QString TillCommands::statusText() const
{
    // Queried from the database on every call, so it reflects sessions opened or closed elsewhere.
    const std::optional<till::Session> s = till::openSessionOf(m_db, m_operator, m_computer);
    if (!s)
        return QStringLiteral("Caixa fechado (Ctrl+B abre)");
    return QStringLiteral("Caixa aberto desde %1").arg(when(s->openedAt));
}

void TillCommands::refreshStatus()
{
    if (m_status)
        m_status->setText(statusText());
}

bool TillCommands::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Control must be held with neither Alt nor Shift, so Ctrl+Shift+S, for example, is left to
    // the caller.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) != Qt::ControlModifier)
        return false;
    switch (key) {
    case Qt::Key_B:
        abrirCaixa();
        return true;
    case Qt::Key_S:
        sangria();
        return true;
    case Qt::Key_U:
        suprimento();
        return true;
    case Qt::Key_F:
        fecharCaixa();
        return true;
    default:
        return false;
    }
}

void TillCommands::addMenuEntries(QMenu& menu)
{
    menu.addSeparator();
    menu.addAction(QStringLiteral("Abrir Caixa\tCtrl+B"), this, &TillCommands::abrirCaixa);
    menu.addAction(QStringLiteral("Sangria\tCtrl+S"), this, &TillCommands::sangria);
    menu.addAction(QStringLiteral("Suprimento\tCtrl+U"), this, &TillCommands::suprimento);
    menu.addAction(QStringLiteral("Fechar Caixa\tCtrl+F"), this, &TillCommands::fecharCaixa);
}

void TillCommands::abrirCaixa()
{
    // An open session blocks a second opening and says since when it has been open.
    if (const std::optional<till::Session> s = mine()) {
        Prompt::instance().information(
            QStringLiteral("O caixa já está aberto desde %1.").arg(when(s->openedAt)), QStringLiteral("Abrir Caixa"));
        return;
    }
    TillAmountDialog dialog(TillAmountDialog::Kind::Opening,
        QStringLiteral("Operador(a): %1 - Computador: %2").arg(m_operator, m_computer), m_window);
    // The dialog accepts only when this returns true, so a refusal from openSession shows its
    // message and leaves the dialog open. The reason is not used for an opening.
    dialog.onConfirm = [this](double amount, const QString&) {
        const till::Outcome o = till::openSession(m_db, m_operator, m_computer, amount, Clock::instance().now());
        if (!o.done)
            Prompt::instance().warning(o.message, QStringLiteral("Abrir Caixa"));
        return o.done;
    };
    if (screens::execModal(&dialog) != QDialog::Accepted)
        return;
    refreshStatus();
    // The signal fires only if a sale had been refused for lack of a session.
    if (m_refused) {
        m_refused = false;
        Q_EMIT sellingAllowed();
    }
}

void TillCommands::sangria() { movement(till::Movement::Withdrawal); }

void TillCommands::suprimento() { movement(till::Movement::TopUp); }

void TillCommands::movement(till::Movement kind)
{
    const bool withdrawal = kind == till::Movement::Withdrawal;
    const QString title = withdrawal ? QStringLiteral("Sangria") : QStringLiteral("Suprimento");
    const std::optional<till::Session> s = mine();
    if (!s) {
        Prompt::instance().warning(
            QStringLiteral("Nenhum caixa aberto por %1 neste computador. Abra o caixa (Ctrl+B).").arg(m_operator),
            title);
        return;
    }
    // The expected drawer amount is read once, when the dialog is shown.
    const till::Expected e = till::expected(m_db, s->key);
    TillAmountDialog dialog(withdrawal ? TillAmountDialog::Kind::Withdrawal : TillAmountDialog::Kind::TopUp,
        QStringLiteral("Dinheiro esperado na gaveta: %1").arg(fmt::currency(e.drawer())), m_window);
    // Stays open on a refusal, as with the opening dialog. The session key and kind come from this
    // call.
    dialog.onConfirm = [&](double amount, const QString& reason) {
        const till::Outcome o
            = till::addMovement(m_db, s->key, kind, amount, reason, m_operator, Clock::instance().now());
        if (!o.done)
            Prompt::instance().warning(o.message, title);
        return o.done;
    };
    if (screens::execModal(&dialog) != QDialog::Accepted)
        return;
    Prompt::instance().information(
        withdrawal ? QStringLiteral("Sangria registrada!") : QStringLiteral("Suprimento registrado!"), title);
}

void TillCommands::fecharCaixa()
{
    const QString title = QStringLiteral("Fechar Caixa");
    const std::optional<till::Session> own = mine();
    // A key of 0 means this operator has no session here. It is used only as the picker's
    // preferred row.
    qint64 key = own ? own->key : 0;
    if (m_administrator) {
        // An administrator may close the session of an operator who went home without closing it.
        const QList<till::Session> open = till::openSessions(m_db);
        if (open.isEmpty()) {
            Prompt::instance().information(QStringLiteral("Nenhum caixa aberto."), title);
            return;
        }
        // The picker is skipped only when exactly one session is open and it is this operator's
        // own.
        if (open.size() > 1 || !own) {
            const std::optional<qint64> chosen = TillSessionPicker::choose(open, key, m_window);
            if (!chosen)
                return;
            key = *chosen;
        }
    } else if (!own) {
        Prompt::instance().warning(
            QStringLiteral("Nenhum caixa aberto por %1 neste computador.").arg(m_operator), title);
        return;
    }
    // The closer recorded is the logged-in operator, which is the administrator when closing
    // someone else's session.
    TillCloseDialog dialog(m_db, key, m_operator, m_window);
    screens::execModal(&dialog);
    // Refreshed however the dialog ended, since a session may have been closed.
    refreshStatus();
}

bool TillCommands::maySell()
{
    // Selling is allowed when the shop does not require a session, or when this operator has one
    // here.
    if (!till::required(m_db) || mine())
        return true;
    m_refused = true;
    Prompt::instance().warning(QStringLiteral("Caixa fechado! Abra o caixa (Ctrl+B) antes de vender."));
    return false;
}

bool TillCommands::tieSale(qint64 saleKey)
{
    QString error;
    switch (till::tieSale(m_db, m_operator, m_computer, saleKey, &error)) {
    case till::Tie::Tied:
        return true;
    case till::Tie::NoSession:
        // The session was lost, for example closed from another computer. When sessions are not
        // required, the sale still goes through untied.
        if (!till::required(m_db))
            return true;
        m_refused = true;
        // The status label is refreshed at once so it shows the till as closed.
        refreshStatus();
        Prompt::instance().warning(
            QStringLiteral("O caixa deste computador foi fechado. Abra o caixa (Ctrl+B) para finalizar a venda."));
        return false;
    case till::Tie::Failed:
        Prompt::instance().error(error);
        return false;
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace counter
