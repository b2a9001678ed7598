/*
 * Builds the modal "RECIBO" dialog: a tab widget holding the receipt page and the promissory note
 * page, both built on the same database, plus key handling shared by both pages. The constructor
 * leaves Enter in the client code box to the receipt page and installs an application-wide event
 * filter so that Esc steps the focus back. The destructor removes that filter again. open() builds
 * one dialog on the stack, selects the tab by the Page value and runs it modally.
 */
#include "cash/ReceiptsScreen.h"

#include "cash/NotePage.h"
#include "cash/ReceiptPage.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TFormReciboNP::TFormReciboNP(Database& db, const QString& accessLevel, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("RECIBO"));
    setObjectName(QStringLiteral("TFormReciboNP"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_receipts = new ReceiptPage(db, accessLevel, this);
    m_notes = new NotePage(db, this);
    m_pages = new QTabWidget(this);
    m_pages->addTab(m_receipts, QStringLiteral("Emitir Recibo"));
    m_pages->addTab(m_notes, QStringLiteral("Emitir Nota Promissória "));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);

    // Enter in "Codigo Cliente" looks the client up instead of moving on.
    QWidget* clientCode = m_receipts->box(QStringLiteral("Codigo2"));
    // The lambda copies the box pointer, fetched once here, so the receipt page must already have
    // built its "Codigo2" box when the dialog is constructed.
    new EnterMovesFocus(this, [clientCode](QWidget* focus, QKeyEvent*) { return focus == clientCode; });
    // The filter sees key presses for every object in the application, hence the window check in
    // eventFilter and the removal in the destructor.
    qApp->installEventFilter(this);
    resize(1000, 640);
}

TFormReciboNP::~TFormReciboNP() { qApp->removeEventFilter(this); }

int TFormReciboNP::open(Database& db, const QString& accessLevel, Page page, QWidget* parent)
{
    TFormReciboNP form(db, accessLevel, parent);
    // Page's values 0 and 1 match the order in which the constructor added the tabs.
    form.m_pages->setCurrentIndex(page);
    return screens::execModal(&form);
}

bool TFormReciboNP::eventFilter(QObject* watched, QEvent* event)
{
    // Esc goes back to the previous control, as Enter goes on to the next.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        QWidget* focus = QApplication::focusWidget();
        // The watched object must be the focus widget itself, so a key press seen again on its way
        // to parent widgets moves the focus only once. Keys in other windows, such as message
        // boxes, pass through.
        if (watched == focus && focus && focus->window() == this) {
            focusPreviousChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormReciboNP::keyPressEvent(QKeyEvent* event)
{
    // Escape never throws the screen away with what is being typed in it.
    if (event->key() == Qt::Key_Escape) {
        // Accepting without calling QDialog's handler keeps QDialog from rejecting, and so
        // closing, the dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
