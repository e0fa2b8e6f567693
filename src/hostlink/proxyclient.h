#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWebSocket>

// The program's only link to the host: a WebSocket client that registers under the module name,
// turns host frames into maps and sends requests as JSON text. It never reconnects.
class ProxyClient : public QObject
{
    Q_OBJECT

public:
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
    QWebSocket m_webSocket;
    QUrl m_url;
    QString m_name;
};
