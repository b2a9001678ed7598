#include "widgets/EnterMovesFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

EnterMovesFocus::EnterMovesFocus(QWidget* window, Keeps keeps)
    : QObject(window)
    , m_window(window)
    , m_keeps(std::move(keeps))
{
    qApp->installEventFilter(this);
}

EnterMovesFocus::~EnterMovesFocus() { qApp->removeEventFilter(this); }

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // The event reaches the filter once per object it passes; act on the one aimed at the focus.
    if (watched != focus || !focus || focus->window() != m_window)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(focus);
    if (button && !qobject_cast<QCheckBox*>(focus) && !qobject_cast<QRadioButton*>(focus))
        return false;
    if (m_keeps && m_keeps(focus, key))
        return false;
    // The next control Tab would reach; the walk ends where it began.
    for (QWidget* w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain()) {
        if (w->window() == m_window && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled()
            && w->isVisible()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}
