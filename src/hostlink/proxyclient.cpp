#include "proxyclient.h"

#include "hostlink/jsontext.h"
#include "hostlink/processingmoduleproxy.h"

#include <QDebug>

namespace {

// Tests shorten the handshake time-out through the environment; the default is what ships.
int handshakeTimeoutMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("UPDATER_HANDSHAKE_TIMEOUT_MS", &ok);
    return ok && value > 0 ? value : ProxyClient::DefaultHandshakeTimeout;
}

} // namespace

ProxyClient::ProxyClient(const QUrl &url, const QString &name, QObject *parent)
    : QObject(parent)
    , m_webSocket(QString(), QWebSocketProtocol::Version13)
    , m_url(url)
    , m_name(name)
{
    qDebug() << "ProxyClient" << m_url.toString() << m_name;

    const auto unique = Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection);
    connect(&m_webSocket, &QWebSocket::connected, this, &ProxyClient::onConnected, unique);
    connect(&m_webSocket, &QWebSocket::disconnected, this, &ProxyClient::onDisconnected, unique);
    connect(this, &ProxyClient::sRequest, this, &ProxyClient::onTextMessageSendRequest, unique);
    // Queued: a command handler may run a modal box, and the socket reads no further frames
    // while one of its own signals is still being handled.
    connect(&m_webSocket, &QWebSocket::textMessageReceived, this,
            &ProxyClient::onTextMessageReceived,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(this, &ProxyClient::sOpenWebSocket, this, &ProxyClient::onOpenWebSocket, unique);
    // Before the link is up, any error ends it: a refused connection, an address that is no
    // WebSocket URL, a handshake the host answered wrongly. Later ones end in disconnected.
    connect(&m_webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &ProxyClient::onLinkError);
    m_handshakeTimer.setSingleShot(true);
    m_handshakeTimer.setInterval(handshakeTimeoutMs());
    connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
        linkFailed(QStringLiteral("the host did not complete the WebSocket handshake within %1 ms")
                       .arg(m_handshakeTimer.interval()));
    });

    emit sOpenWebSocket(m_url);
}

ProxyClient::~ProxyClient()
{
    // The socket's destructor ends a live link and emits "disconnected" into this object, half
    // destroyed by then; and this side letting go is not the host closing the link.
    m_webSocket.disconnect(this);
}

void ProxyClient::sendRequest(const QVariantMap &request)
{
    emit sRequest(mapToJsonText(request));
}

void ProxyClient::onOpenWebSocket(const QUrl &url)
{
    m_handshakeTimer.start();
    m_webSocket.open(url);
}

void ProxyClient::onLinkError()
{
    const QString why = m_webSocket.errorString();
    qWarning().noquote() << "ProxyClient: host link error on" << m_url.toString() << "-" << why;
    if (!m_connected)
        linkFailed(why);
}

// A link that never came up counts as one the host closed.
void ProxyClient::linkFailed(const QString &why)
{
    if (m_over)
        return;
    m_over = true;
    m_handshakeTimer.stop();
    qWarning().noquote() << "ProxyClient: no link to the host at" << m_url.toString() << "-" << why;
    m_webSocket.disconnect(this);
    m_webSocket.abort();
    // Queued: the failure may come from inside the constructor, before anyone listens.
    QMetaObject::invokeMethod(this, &ProxyClient::closed, Qt::QueuedConnection);
}

void ProxyClient::onDisconnected()
{
    if (m_over)
        return;
    m_over = true;
    m_handshakeTimer.stop();
    emit closed();
}

void ProxyClient::onConnected()
{
    qDebug() << "ProxyClient::onConnected";
    m_connected = true;
    m_handshakeTimer.stop();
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
