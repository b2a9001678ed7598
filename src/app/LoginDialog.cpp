/*
 * A login dialog that closes only on a successful login or on "Cancelar"; Esc, close events and
 * the title bar are all ignored. Before it reads users, it hands the table password to the
 * database: at construction, on each prepare, before filling the login list and before each login
 * attempt. Once the database has accepted the password, that step is skipped. Enter moves the
 * focus from the user box to the password box and then to OK, and OK, being autoDefault, takes the
 * next Enter.
 */
#include "app/LoginDialog.h"

#include "app/Startup.h"
#include "data/Database.h"
#include "data/Query.h"
#include "platform/Prompt.h"
#include "widgets/PopupComboBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

} // namespace

TFLogin::TFLogin(Database& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_db(db)
{
    setWindowTitle(QStringLiteral("Login do Sistema"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 14, 18, 14);
    grid->setHorizontalSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Logando no Sistema..."));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    heading->setFont(f);
    grid->addWidget(heading, 0, 0, 1, 3);

    auto* combo = new PopupComboBox;
    // The login list is read when the list first pops up, not at construction.
    combo->beforePopup = [this] { fillLogins(); };
    m_user = combo;
    m_user->setEditable(true);
    m_user->setInsertPolicy(QComboBox::NoInsert);
    m_user->lineEdit()->setMaxLength(15);
    m_user->setMinimumWidth(200);
    // User names are forced to upper case as they are typed. setText moves the cursor to the end,
    // so its old position is put back; passwords below are handled the same way in lower case.
    connect(m_user->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = m_user->lineEdit()->cursorPosition();
            m_user->lineEdit()->setText(t.toUpper());
            m_user->lineEdit()->setCursorPosition(pos);
        }
    });
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(15);
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toLower()) {
            const int pos = m_password->cursorPosition();
            m_password->setText(t.toLower());
            m_password->setCursorPosition(pos);
        }
    });
    grid->addWidget(new QLabel(QStringLiteral("Usuário :")), 1, 0);
    grid->addWidget(m_user, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Senha :")), 2, 0);
    grid->addWidget(m_password, 2, 1, 1, 2);
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_cancel = new QPushButton(QStringLiteral("Cancelar"));
    // Enter on a focused button presses it, as the rest of the program's dialogs do.
    m_ok->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    grid->addWidget(m_ok, 3, 1);
    grid->addWidget(m_cancel, 3, 2);
    connect(m_ok, &QPushButton::clicked, this, &TFLogin::login);
    // "Cancelar" is the only way out without a login; the main window then ends the program.
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The filter is installed on both the combo box and its line edit, because key presses go to
    // the line edit while the user types there.
    m_user->installEventFilter(this);
    m_user->lineEdit()->installEventFilter(this);
    m_password->installEventFilter(this);
    handOverTablePassword();
}

void TFLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

bool TFLogin::handOverTablePassword()
{
    if (m_db.tablePasswordAccepted())
        return true;
    if (m_db.setTablePassword(startup::tablePassword()))
        return true;
    Prompt::instance().error(m_db.errorText(), QStringLiteral("Login não autorizado"));
    return false;
}

void TFLogin::fillLogins()
{
    // The list is filled only once: after a successful fill, later popups keep the same items. If
    // the table password is refused, the flag stays false and the next popup tries again.
    if (m_loginsFilled || !handOverTablePassword())
        return;
    const auto r = sql::select(m_db, QStringLiteral("SELECT LOGIN FROM USUARIOS ORDER BY ID"));
    const QString typed = m_user->currentText();
    for (const QVariantList& row : r.rows)
        m_user->addItem(row.value(0).toString());
    // Adding the first item to an editable combo box makes it current and replaces the edit text,
    // so the text typed before is put back.
    m_user->setEditText(typed);
    m_loginsFilled = true;
}

void TFLogin::prepare()
{
    handOverTablePassword();
    m_user->setEditText(QString());
    m_password->clear();
    m_user->setFocus();
}

void TFLogin::login()
{
    if (!handOverTablePassword())
        return;
    const auto r = permissions::checkLogin(m_db, m_user->currentText(), m_password->text());
    if (!r)
        return;
    if (r->outcome == permissions::LoginResult::Invalid) {
        Prompt::instance().error(QStringLiteral("Nome ou senha do usuário inválidos.\n\nSe você esqueceu sua senha, consulte\no "
                                                "administrador do sistema."),
            QStringLiteral("Login não autorizado"));
        // On a wrong name or password only the password box is cleared. A blocked user keeps both
        // boxes as they were.
        m_password->clear();
        m_user->setFocus();
        return;
    }
    if (r->outcome == permissions::LoginResult::Blocked) {
        Prompt::instance().error(QStringLiteral("Você foi Bloqueado!\nConsulte o administrador do sistema."),
            QStringLiteral("Login não autorizado"));
        return;
    }
    // Both are stored before accept, so the caller can read loginResult and currentLogin as soon
    // as the modal call returns.
    m_result = *r;
    m_currentLogin = m_user->currentText();
    accept();
}

// Empty, so Esc does nothing. "Cancelar" calls done(Rejected) directly and so still closes the
// dialog.
void TFLogin::reject() { }

void TFLogin::closeEvent(QCloseEvent* event) { event->ignore(); }

bool TFLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_password)
                m_ok->setFocus();
            else
                m_password->setFocus();
            // The Enter is consumed so the dialog's default button does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
