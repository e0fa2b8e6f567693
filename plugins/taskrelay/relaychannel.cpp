/*
 * Runs either end of a private local-socket link that carries RelayFrame messages between two
 * processes of one user. The listening end makes a random token and endpoint name and screens each
 * arriving socket through RelayPeer::problem. It then holds the socket as pending until its first
 * frame is a hello with the token, adopts the first that passes, closes the endpoint and drops the
 * rest. The connecting end checks the listener's process id first, then sends the hello. On both
 * ends endLink runs once: it shuts the channel down, emits gone and tells the listener with
 * relayClosed.
 */
#include "relaychannel.h"

#include "plugininterfaces.h"
#include "relayframe.h"
#include "relaypeer.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// More unproven peers than this at once are dropped on arrival; a slot frees when one leaves,
// fails or is adopted.
constexpr int maxPendingPeers = 4;
// A pending peer that has not shown the token within 5 s is dropped.
constexpr int helloTimeoutMs = 5000;

// Hex doubles the length: 32 random bytes give a 64-character token, and 16 give a 32-character
// endpoint suffix.
QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return raw.toHex();
}

// Compares in time independent of where the first difference is.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // Only the length leaks through timing; tokens made by listen() always have 64 characters.
    if (a.size() != b.size())
        return false;
    // Each differing byte pair leaves a nonzero XOR (for example 'a' ^ 'c' is 2), so any mismatch
    // leaves a bit set.
    char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char(a.at(i) ^ b.at(i));
    return difference == 0;
}

// The first frame the connecting end sends; onPendingReadyRead accepts nothing else as a first
// frame.
QVariantMap hello(const QByteArray &token)
{
    return { { QStringLiteral("type"), QStringLiteral("hello") },
             { QStringLiteral("token"), token } };
}

} // namespace

RelayChannel::RelayChannel(int id, RelayListener *listener, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_listener(listener)
{
}

RelayChannel::~RelayChannel()
{
    shutdown();
}

bool RelayChannel::listen()
{
    m_token = randomHex(32);
    m_serverName = QStringLiteral("updater-relay-") + QString::fromLatin1(randomHex(16));
    m_server = new QLocalServer(this);
#ifdef Q_OS_LINUX
    // An abstract socket has no file in a folder that another user could rename or replace.
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
#else
    // Elsewhere the endpoint is a file; this option limits it to the user's own access.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
#endif
    // On failure the server object stays a child of this channel, and nothing is connected to it.
    if (!m_server->listen(m_serverName)) {
        qWarning() << "TaskRelay: could not open the endpoint" << m_serverName << ":"
                   << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &RelayChannel::onNewConnection);
    return true;
}

void RelayChannel::connectTo(const QString &serverName, const QByteArray &token,
                             qint64 serverProcessId)
{
    m_serverName = serverName;
    m_token = token;
    m_peer = new QLocalSocket(this);
#ifdef Q_OS_LINUX
    m_peer->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
#endif
    // Runs once the socket is connected; the check happens before anything, the token included, is
    // written.
    connect(m_peer, &QLocalSocket::connected, this, [this, serverProcessId] {
        // The token goes only to the process that asked for us, and no job is taken from another.
        const QString problem
            = RelayPeer::problem(m_peer->socketDescriptor(), true, serverProcessId);
        if (!problem.isEmpty()) {
            qWarning().noquote() << QStringLiteral("TaskRelay: the endpoint \"%1\" is refused: %2")
                                        .arg(m_serverName, problem);
            endLink();
            return;
        }
        // Written before relayConnected, so any message the listener sends from that call follows
        // the hello.
        m_peer->write(RelayFrame::encode(hello(m_token)));
        m_listener->relayConnected(m_id);
    });
    // Connected before the connect attempt, so a failure to reach the endpoint also goes through
    // endLink.
    watchPeer();
    // Queued, so that a failure reaches the listener only after the caller has the channel id.
    QMetaObject::invokeMethod(
        m_peer, [peer = m_peer, serverName] { peer->connectToServer(serverName); },
        Qt::QueuedConnection);
}

void RelayChannel::watchPeer()
{
    // disconnected and errorOccurred can both fire for one loss; endLink's m_ended check makes the
    // second call do nothing.
    connect(m_peer, &QLocalSocket::readyRead, this, &RelayChannel::onPeerReadyRead);
    connect(m_peer, &QLocalSocket::disconnected, this, &RelayChannel::endLink);
    connect(m_peer, &QLocalSocket::errorOccurred, this, &RelayChannel::endLink);
}

bool RelayChannel::send(const QVariantMap &message)
{
    // Returns false once ended, before a peer exists, or while still connecting; a short write
    // also counts as failure.
    if (m_ended || !m_peer || m_peer->state() != QLocalSocket::ConnectedState)
        return false;
    const QByteArray frame = RelayFrame::encode(message);
    return m_peer->write(frame) == frame.size();
}

void RelayChannel::shutdown()
{
    // Set first, so a running onPeerReadyRead loop and a later endLink stop at once.
    m_ended = true;
    // keys() is a copy, so drop removing entries from m_pending does not disturb the loop.
    for (QLocalSocket *socket : m_pending.keys())
        drop(socket, "the channel was closed");
    if (m_peer) {
        // Disconnected first, so the abort's signals do not reach endLink and the listener is not
        // told.
        m_peer->disconnect(this);
        m_peer->abort();
    }
    if (m_server)
        m_server->close();
}

void RelayChannel::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // m_peer is set once a peer is adopted, so late arrivals are refused even before the
        // endpoint closes.
        if (m_peer || m_pending.size() >= maxPendingPeers) {
            drop(socket, "the channel takes no further peer");
            continue;
        }
        const QString problem = RelayPeer::problem(socket->socketDescriptor(), false, 0);
        if (!problem.isEmpty()) {
            qWarning().noquote() << "TaskRelay: a peer is refused:" << problem;
            drop(socket, "it is not a process of this user");
            continue;
        }
        m_pending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket] { onPendingReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { drop(socket, "it left before showing the token"); });
        // The timer uses the socket as its context, so it dies with a dropped socket; the contains
        // check skips a socket already adopted.
        QTimer::singleShot(helloTimeoutMs, socket, [this, socket] {
            if (m_pending.contains(socket))
                drop(socket, "it showed no token in time");
        });
    }
}

void RelayChannel::onPendingReadyRead(QLocalSocket *socket)
{
    // Only pending sockets are connected to this slot, so operator[] finds the existing buffer
    // rather than making one.
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    QVariantMap message;
    const RelayFrame::Status status = RelayFrame::take(buffer, message);
    // Too few bytes so far for a whole first frame; wait for more.
    if (status == RelayFrame::Status::Incomplete)
        return;
    // An Invalid frame, a frame of another type or a wrong token all count as failing the
    // handshake.
    const bool valid = status == RelayFrame::Status::Complete
        && message.value(QStringLiteral("type")).toString() == QLatin1String("hello")
        && sameSecret(message.value(QStringLiteral("token")).toByteArray(), m_token);
    if (!valid) {
        drop(socket, "it did not show the channel's token");
        return;
    }
    // Whatever followed the hello in the same read stays in rest and is handed on as the start of
    // the peer's message buffer.
    const QByteArray rest = m_pending.take(socket);
    adoptPeer(socket, rest);
}

void RelayChannel::adoptPeer(QLocalSocket *socket, const QByteArray &rest)
{
    for (QLocalSocket *other : m_pending.keys())
        drop(other, "the channel already has its peer");
    // The endpoint has served its purpose; nobody else can reach the channel from now on.
    m_server->close();
    // Removes the pending-stage handlers, so a later disconnect reaches endLink through watchPeer
    // instead of drop.
    socket->disconnect(this);
    m_peer = socket;
    m_buffer = rest;
    watchPeer();
    m_listener->relayConnected(m_id);
    // relayConnected may have ended the channel; then the buffered rest is not delivered.
    if (!m_ended)
        onPeerReadyRead();
}

void RelayChannel::onPeerReadyRead()
{
    m_buffer += m_peer->readAll();
    // Checked on every turn, since relayMessage may end the link from inside the loop.
    while (!m_ended) {
        QVariantMap message;
        switch (RelayFrame::take(m_buffer, message)) {
        case RelayFrame::Status::Incomplete:
            return;
        // take leaves an invalid frame in the buffer, so looping again would only see it again.
        case RelayFrame::Status::Invalid:
            qWarning() << "TaskRelay: the peer on" << m_serverName
                       << "sent a malformed frame; closing the link";
            endLink();
            return;
        case RelayFrame::Status::Complete:
            m_listener->relayMessage(m_id, message);
            break;
        }
    }
}

// Signals are removed before the abort, so its disconnected signal cannot call drop a second time;
// deleteLater lets a socket be dropped from inside its own signal.
void RelayChannel::drop(QLocalSocket *socket, const char *reason)
{
    qWarning() << "TaskRelay: dropped a peer of" << m_serverName << "because" << reason;
    m_pending.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RelayChannel::endLink()
{
    if (m_ended)
        return;
    // Shut down before telling anyone, so the owner and listener see a channel that sends nothing
    // more.
    shutdown();
    emit gone(m_id);
    m_listener->relayClosed(m_id);
}
