#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

// Enter moves to the next control of a window, as on the shop's record screens, so a form is
// filled in without reaching for the mouse or Tab. Buttons keep their own Enter, and so does any
// control for which `keeps` answers true (a memo that breaks lines, a grid that opens a row).
// It watches the application's key presses for that window, so it sees them before the controls.
class EnterMovesFocus : public QObject {
    Q_OBJECT
public:
    using Keeps = std::function<bool(QWidget* focus, QKeyEvent* event)>;
    explicit EnterMovesFocus(QWidget* window, Keeps keeps = {});
    ~EnterMovesFocus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    Keeps m_keeps;
};
