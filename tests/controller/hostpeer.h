#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWebSocket>
#include <QWebSocketServer>

// The host's end of the link, on 127.0.0.1: records what the updater sends and sends it commands.
class HostPeer : public QObject
{
    Q_OBJECT

public:
    explicit HostPeer(QObject *parent = nullptr);

    QUrl url() const;
    bool hasClient() const { return m_client != nullptr; }
    void send(const QVariantMap &command);
    void closeClient();

    // Every text frame received, the registration text included.
    QStringList messages;
    // The "code" of every JSON request received, in order.
    QStringList codes() const;

private:
    QWebSocketServer m_server;
    QWebSocket *m_client = nullptr;
};
