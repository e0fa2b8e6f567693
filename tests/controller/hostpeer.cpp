#include "hostpeer.h"

#include <QJsonDocument>
#include <QJsonObject>

HostPeer::HostPeer(QObject *parent)
    : QObject(parent)
    , m_server(QStringLiteral("host"), QWebSocketServer::NonSecureMode)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    // Each new connection replaces m_client and is parented to this peer, so send() and
    // closeClient() act on the latest one; hasClient() tells whether one has arrived.
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        m_client = m_server.nextPendingConnection();
        m_client->setParent(this);
        connect(m_client, &QWebSocket::textMessageReceived, this,
                [this](const QString &text) { messages << text; });
    });
}

QUrl HostPeer::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort()));
}

void HostPeer::send(const QVariantMap &command)
{
    m_client->sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(command)).toJson()));
}

void HostPeer::closeClient()
{
    m_client->close();
}

// A frame that is not a JSON object adds nothing, and an object without a code adds an empty
// string.
QStringList HostPeer::codes() const
{
    QStringList out;
    for (const QString &text : messages) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject())
            out << document.object().value(QStringLiteral("code")).toString();
    }
    return out;
}
