#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A loopback HTTP or HTTPS peer with canned raw replies per path; it can also keep silent and
// answer later.
class RawHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit RawHttpServer(QObject *parent = nullptr);

    bool listen();
    bool listenTls(const QSslConfiguration &configuration);
    QUrl url(const QString &path) const;

    // The raw reply for a request path (without its query); others get 404.
    void setReply(const QByteArray &path, const QByteArray &rawReply);
    // While silent, requests get no answer until answerHeld().
    void setSilent(bool silent) { m_silent = silent; }
    void answerHeld();
    // Request targets as they arrived on the wire, oldest first.
    QList<QByteArray> targets() const { return m_targets; }
    // Held requests whose client closed the connection before it was answered.
    int abandoned() const { return m_abandoned; }

    // Answers path with a JSON body of total bytes, written as the client reads it; with
    // announce, the header gives the length, else the body ends when the connection does.
    void setFlood(const QByteArray &path, qint64 total, bool announce);
    // Body bytes written by all floods so far.
    qint64 floodSent() const { return m_floodSent; }

    static QByteArray reply(int status, const QByteArray &reason, const QByteArray &body = {});
    static QByteArray redirect(const QByteArray &location);

private:
    bool start(QTcpServer *server);
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &target);
    void flood(QTcpSocket *socket, qint64 total, bool announce);

    QTcpServer *m_server = nullptr;
    QHash<QByteArray, QByteArray> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QTcpSocket *, QByteArray>> m_held;
    QList<QByteArray> m_targets;
    QHash<QByteArray, QPair<qint64, bool>> m_floods;
    qint64 m_floodSent = 0;
    int m_abandoned = 0;
    bool m_silent = false;
};
