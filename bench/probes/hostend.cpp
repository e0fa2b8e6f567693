/*
 * Holds the helpers the host probes share: a timed pause, an HTTP answerer for a QTcpServer, the
 * canned offer answer and "setUpdate" command, and HostEnd, the WebSocket end the program connects
 * to. HostEnd keeps only the latest connection in m_socket and every text frame in m_frames. send
 * uses m_socket, so waitForClient must have succeeded first. reset or closeAndReap clear the link
 * before the next program starts.
 */
#include "hostend.h"

#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

void pause(int ms)
{
    // A nested event loop keeps sockets and timers served during the pause, which a plain sleep
    // would not.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void answerEachRequest(QTcpServer &server, const std::function<void(QTcpSocket *)> &answer)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, answer] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                // A request counts as in once its blank line shows in the first 64 KiB; until then
                // nothing is read, so the next readyRead sees the whole header again.
                if (!socket->peek(64 * 1024).contains("\r\n\r\n"))
                    return;
                // Drops the header and any body that came with it; the answer does not depend on
                // what was asked.
                socket->readAll();
                answer(socket);
            });
        }
    });
}

QByteArray offerAnswer()
{
    const QByteArray body = QJsonDocument(QJsonObject {
                                              { "NeedUpdate", 1 },
                                              { "Version", "9.9.9" },
                                              { "DownloadURL", "http://127.0.0.1:9/setup.exe" },
                                              { "FileSize", 1 },
                                              { "LanchApplication", "setup.exe" },
                                              { "MD5", "00000000000000000000000000000000" },
                                              { "Release Date", "Tue, 08 Dec 2026 10:00:00 GMT" },
                                              { "What's News", "Benchmark release." },
                                          })
                                .toJson(QJsonDocument::Compact);
    // Content-Length is the compact body's byte count, e.g. "Content-Length: 180" for a 180-byte
    // body.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QJsonObject updateCommand(const QString &server)
{
    return { { "code", "setUpdate" },
             { "strServerAddr", server },
             { "strVersion", "1.0.0" },
             { "isMandatoryCheck", true },
             { "isCheck", false } };
}

HostEnd::HostEnd(const QString &name)
    : m_server(name, QWebSocketServer::NonSecureMode)
{
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
        // A later connection replaces m_socket, but its frames still append to the same m_frames.
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            m_socket = socket;
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [this](const QString &text) { m_frames.append(text); });
        }
    });
}

void HostEnd::reset()
{
    m_frames.clear();
    m_socket = nullptr;
}

bool HostEnd::waitForClient()
{
    return waitUntil([this] { return m_socket != nullptr; });
}

bool HostEnd::waitForFrameContaining(const QString &part)
{
    return waitUntil([this, part] {
        return std::any_of(m_frames.cbegin(), m_frames.cend(),
                           [&part](const QString &frame) { return frame.contains(part); });
    });
}

void HostEnd::send(const QJsonObject &command)
{
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson()));
}

void HostEnd::closeAndReap(QProcess &process)
{
    if (m_socket)
        m_socket->close();
    m_socket = nullptr;
    // The program gets 10 s to end after the link closes; only then is it killed and awaited
    // again.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}
