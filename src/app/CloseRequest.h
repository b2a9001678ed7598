#pragma once

#include <QLocalServer>
#include <QObject>

// The updater asks the running main program to close through a local socket named after the main
// window's title. Only the same user's processes may connect.
class CloseRequestListener : public QObject {
    Q_OBJECT
public:
    explicit CloseRequestListener(QObject* parent = nullptr);
    bool listen(const QString& name);
    QString serverName() const { return m_server.fullServerName(); }

    // Sends the close request; false when no program listens under that name.
    static bool send(const QString& name, int timeoutMs = 3000);

Q_SIGNALS:
    void closeRequested();

private:
    QLocalServer m_server;
};
