#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A tiny HTTP server on 127.0.0.1 for tests of code that makes GET requests. It answers each
// request with what the handler returns (status 200 unless told otherwise), or never answers at
// all when silent, and remembers the request targets ("/path?query") it was sent.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        bool sendLength = true; // false: no Content-Length, the body ends when the connection does
        int cutAfter = -1;      // at or above 0: the connection drops after this many body bytes
        bool hold = false;      // with cutAfter: the connection stays open instead of dropping
    };
    using Handler = std::function<Reply(const QByteArray& target)>;

    explicit LocalHttpServer(Handler handler = {}, QObject* parent = nullptr)
        : QObject(parent)
        , m_handler(std::move(handler))
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setSilent(bool silent) { m_silent = silent; }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    QList<QByteArray> requests;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray target = requestLine.value(1);
        requests << target;
        m_buffers.remove(socket);
        if (m_silent)
            return;
        const Reply reply = m_handler ? m_handler(target) : Reply {};
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType
            + "\r\n";
        if (reply.sendLength)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n" + (reply.cutAfter >= 0 ? reply.body.left(reply.cutAfter) : reply.body);
        socket->write(out);
        if (!(reply.hold && reply.cutAfter >= 0))
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Handler m_handler;
    bool m_silent = false;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
