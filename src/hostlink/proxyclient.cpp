#include "proxyclient.h"

#include "hostlink/jsontext.h"
#include "hostlink/processingmoduleproxy.h"

#include <QDebug>

ProxyClient::ProxyClient(const QUrl &url, const QString &name, QObject *parent)
    : QObject(parent)
    , m_webSocket(QString(), QWebSocketProtocol::Version13)
    , m_url(url)
    , m_name(name)
{
    qDebug() << "ProxyClient" << m_url.toString() << m_name;

    const auto unique = Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection);
    connect(&m_webSocket, &QWebSocket::connected, this, &ProxyClient::onConnected, unique);
    connect(&m_webSocket, &QWebSocket::disconnected, this, &ProxyClient::closed, unique);
    connect(this, &ProxyClient::sRequest, this, &ProxyClient::onTextMessageSendRequest, unique);
    // Queued: a command handler may run a modal box, and the socket reads no further frames
    // while one of its own signals is still being handled.
    connect(&m_webSocket, &QWebSocket::textMessageReceived, this,
            &ProxyClient::onTextMessageReceived,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(this, &ProxyClient::sOpenWebSocket, this, &ProxyClient::onOpenWebSocket, unique);
    // Errors only get a log line: a refused connection still ends in disconnected (and so
    // closed), and an unusable address leaves the client unconnected.
    connect(&m_webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                qWarning().noquote() << "ProxyClient: host link error on" << m_url.toString() << "-"
                                     << m_webSocket.errorString();
            });

    emit sOpenWebSocket(m_url);
}

void ProxyClient::sendRequest(const QVariantMap &request)
{
    emit sRequest(mapToJsonText(request));
}

void ProxyClient::onOpenWebSocket(const QUrl &url)
{
    m_webSocket.open(url);
}

void ProxyClient::onConnected()
{
    qDebug() << "ProxyClient::onConnected";
    emit connected();
    m_webSocket.sendTextMessage(m_name + QStringLiteral("|1"));
}

void ProxyClient::onTextMessageReceived(const QString &message)
{
    if (message.isEmpty())
        return;

    const QVariantMap map = jsonTextToMap(message);
    const QString code = map.value(QStringLiteral("code")).toString();
    if (map.contains(QStringLiteral("code")) && code == QLatin1String("CupInfo")) {
        qDebug() << "CupInfo----------";
        return;
    }
    if (code == QLatin1String("register")) {
        const bool registered = map.value(QStringLiteral("registerStateChange")).toBool();
        qDebug() << "ProxyClient::onTextMessageReceived registerStateChange----------"
                 << registered;
        ProcessingModuleProxy::instance()->applyRegisterState(registered);
        return;
    }
    emit receivedDate(map);
}

void ProxyClient::onTextMessageSendRequest(const QString &message)
{
    m_webSocket.sendTextMessage(message);
}
