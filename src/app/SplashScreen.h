#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The splash: the program's picture, who makes it, and "AGUARDE CARREGANDO..." blinking until the
// main window is ready.
class TFormInicial : public QWidget {
    Q_OBJECT
public:
    static constexpr int blinkMs = 500;
    static constexpr int startDelayMs = 3500;

    explicit TFormInicial(QWidget* parent = nullptr);
    void start(); // shows itself and starts both timers
    void stop();  // stops blinking and hides
    void setStartDelay(int ms);

Q_SIGNALS:
    void ready(); // the start delay is over: show the main window

private:
    QLabel* m_loading;
    QTimer* m_blink;
    QTimer* m_delay;
};
