/*
 * Serves canned raw HTTP replies to tests over a loopback TCP or TLS server. start() hooks each
 * accepted socket so that readyRead feeds onReadyRead. That buffers until the blank line ending
 * the request head, records the request target, and then either answers at once or, while silent,
 * holds the request for answerHeld(). answer() picks a flood or a fixed reply by the target's path
 * without its query, falls back to 404, and closes the connection. When a socket is destroyed, its
 * buffer and any held request are dropped, and each held request dropped this way counts as
 * abandoned.
 */
#include "rawhttpserver.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

RawHttpServer::RawHttpServer(QObject *parent)
    : QObject(parent)
{
}

bool RawHttpServer::listen()
{
    // Parented to this object, so the server is deleted with it.
    return start(new QTcpServer(this));
}

bool RawHttpServer::listenTls(const QSslConfiguration &configuration)
{
    auto *server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    return start(server);
}

bool RawHttpServer::start(QTcpServer *server)
{
    m_server = server;
    // One signal may stand for several connections, so nextPendingConnection is drained until it
    // returns null.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QIODevice::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            // Runs once deleteLater has freed a disconnected socket. removeIf returns how many
            // held entries named this socket, so a client that hung up while silent adds one per
            // request still held.
            connect(socket, &QObject::destroyed, this, [this, socket] {
                m_buffers.remove(socket);
                m_abandoned += int(
                    m_held.removeIf([socket](const auto &held) { return held.first == socket; }));
            });
        }
    });
    // No port is given, so the system picks a free one; url() reads it back.
    return server->listen(QHostAddress::LocalHost);
}

QUrl RawHttpServer::url(const QString &path) const
{
    const bool tls = qobject_cast<QSslServer *>(m_server);
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_server->serverPort())
                    .arg(path));
}

void RawHttpServer::setReply(const QByteArray &path, const QByteArray &rawReply)
{
    m_replies.insert(path, rawReply);
}

void RawHttpServer::setFlood(const QByteArray &path, qint64 total, bool announce)
{
    m_floods.insert(path, { total, announce });
}

void RawHttpServer::answerHeld()
{
    // m_held is emptied before answering, so a socket destroyed after its answer no longer finds
    // itself there and is not counted as abandoned.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, target] : held)
        answer(socket, target);
}

QByteArray RawHttpServer::reply(int status, const QByteArray &reason, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray RawHttpServer::redirect(const QByteArray &location)
{
    return "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void RawHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Only the request head matters: a body, or anything after the blank line, is dropped with the
    // buffer.
    if (!buffer.contains("\r\n\r\n"))
        return;
    // For "GET /a?x=1 HTTP/1.1" the target is "/a?x=1"; a request line without a space gives an
    // empty target.
    const QByteArray target = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
    buffer.clear();
    m_targets << target;
    if (m_silent)
        m_held.append({ socket, target });
    else
        answer(socket, target);
}

void RawHttpServer::answer(QTcpSocket *socket, const QByteArray &target)
{
    // "/a?x=1" gives the path "/a"; a target without '?' is its own path.
    const QByteArray path = target.split('?').constFirst();
    if (m_floods.contains(path)) {
        const auto [total, announce] = m_floods.value(path);
        flood(socket, total, announce);
        return;
    }
    socket->write(m_replies.value(path, reply(404, "Not Found")));
    socket->disconnectFromHost();
}

void RawHttpServer::flood(QTcpSocket *socket, qint64 total, bool announce)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    if (announce)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n");
    // The counter is shared because the lambda is copied into the connection and also called once
    // directly; both copies must advance the same count.
    auto sent = std::make_shared<qint64>(0);
    auto more = [this, socket, total, sent] {
        static const QByteArray block = "{\"x\":\"" + QByteArray(64 * 1024, 'x');
        // Only what the client reads is written, so the test's own memory stays flat.
        while (*sent < total && socket->bytesToWrite() < 4 * block.size()) {
            // The block is 65,542 bytes: six bytes of JSON opening plus 64 KiB. With a total of
            // 100,000, the first write is a whole block and the second is the remaining 34,458
            // bytes.
            const QByteArray part = block.left(qMin<qint64>(block.size(), total - *sent));
            socket->write(part);
            *sent += part.size();
            m_floodSent += part.size();
        }
        // The socket is closed only after everything queued has gone out. Without announce, this
        // close is what ends the body for the client.
        if (*sent >= total && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    // The socket is the context, so this connection ends when the socket is destroyed.
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}
