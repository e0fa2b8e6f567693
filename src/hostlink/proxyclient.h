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
    // How long the host may take to complete the WebSocket handshake.
    static constexpr int DefaultHandshakeTimeout = 5000;

    // Starts connecting to url at once.
    ProxyClient(const QUrl &url, const QString &name, QObject *parent = nullptr);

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
