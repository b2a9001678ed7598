#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

// An HTTP server on 127.0.0.1 for tests of code that makes requests, honest or not: besides plain
// answers it can announce a length it does not send, send for ever, trickle a byte at a time, go
// quiet half-way, or never answer at all. It remembers the request targets it was sent
// ("/path?query").
class LocalHttpServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        qint64 announced = -2; // -2: the body's length; -1: no length (the body ends with the connection)
        bool endless = false; // after the body, filler for as long as the client reads
        int trickleMs = 0; // above 0: the body one byte at a time, at this interval
        int stopAfter = -1; // at or above 0: this many body bytes, then silence with the connection open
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
    // Silent: requests are read and remembered but never answered.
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
        m_buffers.remove(socket);
        const bool head = requestLine.value(0) == "HEAD";
        const QByteArray target = requestLine.value(1);
        requests << target;
        if (m_silent)
            return;
        const Reply reply = m_handler ? m_handler(target) : Reply {};
        QByteArray out
            = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType + "\r\n";
        const qint64 length = reply.announced == -2 ? reply.body.size() : reply.announced;
        if (length >= 0)
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        if (head) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray body = reply.stopAfter >= 0 ? reply.body.left(reply.stopAfter) : reply.body;
        const bool close = reply.stopAfter < 0 && !reply.endless;
        if (reply.trickleMs > 0) {
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket, timer, body, close, at = qsizetype(0)]() mutable {
                if (at < body.size()) {
                    socket->write(body.mid(at++, 1));
                    return;
                }
                timer->stop();
                if (close)
                    socket->disconnectFromHost();
            });
            timer->start(reply.trickleMs);
            return;
        }
        socket->write(body);
        if (reply.endless) {
            // More whenever the last lot has gone, so the client decides how much it takes.
            const QByteArray filler(1 << 16, 'z');
            connect(socket, &QTcpSocket::bytesWritten, socket, [socket, filler] {
                if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < filler.size())
                    socket->write(filler);
            });
            socket->write(filler);
        } else if (close) {
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    Handler m_handler;
    bool m_silent = false;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
