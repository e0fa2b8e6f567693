#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QLocalServer;
class QLocalSocket;
class RelayListener;

// One end of a relay link. The listening end owns a private endpoint and accepts exactly one
// peer of this user: the first that presents the token in its first frame. The connecting end
// presents it, once it has made sure the listener is the process it expects.
class RelayChannel : public QObject
{
    Q_OBJECT

public:
    RelayChannel(int id, RelayListener *listener, QObject *parent = nullptr);
    ~RelayChannel() override;

    bool listen();
    // serverProcessId: the process that must be listening there, as the system tells it.
    void connectTo(const QString &serverName, const QByteArray &token, qint64 serverProcessId);

    int id() const { return m_id; }
    QString serverName() const { return m_serverName; }
    QByteArray token() const { return m_token; }
    bool send(const QVariantMap &message);
    // Ends the link without telling the listener.
    void shutdown();

signals:
    // The link is over; the owner forgets the channel.
    void gone(int id);

private:
    void onNewConnection();
    void onPendingReadyRead(QLocalSocket *socket);
    void adoptPeer(QLocalSocket *socket, const QByteArray &rest);
    void watchPeer();
    void onPeerReadyRead();
    void drop(QLocalSocket *socket, const char *reason);
    void endLink();

    const int m_id;
    RelayListener *m_listener;
    QLocalServer *m_server = nullptr;
    QPointer<QLocalSocket> m_peer;
    QHash<QLocalSocket *, QByteArray> m_pending; // peers that have not shown the token yet
    QString m_serverName;
    QByteArray m_token;
    QByteArray m_buffer;
    bool m_ended = false;
};
