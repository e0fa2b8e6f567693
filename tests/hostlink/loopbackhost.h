#pragma once

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

// A real host endpoint on 127.0.0.1 for tests: accepts one client and records its text frames.
class LoopbackHost
{
public:
    LoopbackHost()
        : m_server(QStringLiteral("loopback host"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return m_server.serverUrl(); }
    bool isListening() const { return m_server.isListening(); }

    // Waits for the next client; its frames are recorded from the first one on.
    bool waitForClient()
    {
        if (!m_server.hasPendingConnections() && !m_connections.wait(5000))
            return false;
        m_client.reset(m_server.nextPendingConnection());
        m_frames = std::make_unique<QSignalSpy>(m_client.get(), &QWebSocket::textMessageReceived);
        m_read = 0;
        return true;
    }

    // The next frame the client sent, waiting for it if needed; empty on time-out.
    QString nextFrame()
    {
        if (m_frames->size() <= m_read && !m_frames->wait(5000))
            return {};
        return m_frames->at(m_read++).at(0).toString();
    }

    void send(const QString &text) { m_client->sendTextMessage(text); }
    void close() { m_client->close(); }
    QWebSocket *client() const { return m_client.get(); }

private:
    QWebSocketServer m_server;
    QSignalSpy m_connections { &m_server, &QWebSocketServer::newConnection };
    std::unique_ptr<QWebSocket> m_client;
    std::unique_ptr<QSignalSpy> m_frames;
    qsizetype m_read = 0;
};
