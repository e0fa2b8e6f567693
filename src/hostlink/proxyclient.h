#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QWebSocket>

// The program's only link to the host: a WebSocket client that registers under the module name,
// turns host frames into maps and sends requests as JSON text. It never reconnects.
class ProxyClient : public QObject
{
    Q_OBJECT

public:
    // How long the host may take to complete the WebSocket handshake: 3 minutes. A host busy
    // with its own start-up (a cold start, a virus scan, a loaded machine) may not serve its
    // socket for tens of seconds, and losing the updater then loses the update; the limit only
    // ends a host address that accepts the connection and never answers, whose updater nobody
    // sees anyway. Errors and an address that is no URL still end the link at once.
    static constexpr int DefaultHandshakeTimeout = 3 * 60 * 1000;

    // Starts connecting to url at once.
    ProxyClient(const QUrl &url, const QString &name, QObject *parent = nullptr);
    ~ProxyClient() override;

    void sendRequest(const QVariantMap &request);

signals:
    void receivedDate(QVariantMap vMap);
    void closed();
    void connected();
    void sOpenWebSocket(QUrl url);
    void sRequest(QString message);

private slots:
    void onOpenWebSocket(const QUrl &url);
    void onConnected();
    void onTextMessageReceived(const QString &message);
    void onTextMessageSendRequest(const QString &message);

private:
    void onLinkError();
    void linkFailed(const QString &why);
    void onDisconnected();

    QWebSocket m_webSocket;
    QTimer m_handshakeTimer;
    bool m_connected = false;
    bool m_over = false;
    QUrl m_url;
    QString m_name;
};
