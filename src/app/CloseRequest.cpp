/*
 * Local-socket channel for asking a running copy to close. listen() accepts connections and emits
 * closeRequested when a client's first line is exactly "close\n". send() connects and writes that
 * line.
 */
#include "app/CloseRequest.h"

#include <QLocalSocket>

namespace {
const QByteArray request = QByteArrayLiteral("close\n");
}

CloseRequestListener::CloseRequestListener(QObject* parent)
    : QObject(parent)
{
    // Only the same user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server.nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // Waits until a whole line has arrived before reading.
                if (!s->canReadLine())
                    return;
                const QByteArray line = s->readLine(64);
                // Every client is dropped after its first line, whether it matched or not.
                s->disconnectFromServer();
                if (line == request)
                    Q_EMIT closeRequested();
            });
        }
    });
}

bool CloseRequestListener::listen(const QString& name)
{
    if (m_server.listen(name))
        return true;
    // A socket left behind by a copy that crashed: this copy holds the single-instance lock, so
    // nobody else is listening there.
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(name);
        return m_server.listen(name);
    }
    return false;
}

bool CloseRequestListener::send(const QString& name, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(timeoutMs))
        return false;
    s.write(request);
    // True once the bytes are written; the listener's reaction is not awaited.
    return s.waitForBytesWritten(timeoutMs);
}
