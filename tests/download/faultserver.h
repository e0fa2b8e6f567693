#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// An HTTP server on 127.0.0.1 that serves one payload and misbehaves on cue: each request takes
// the next step of its script (plain serving once the script is used up) and is recorded.
class FaultServer : public QTcpServer
{
    Q_OBJECT

public:
    enum class Action { Serve, IgnoreRange, Status, DropAfter, StallAfter };
    struct Step
    {
        Action action = Action::Serve;
        qint64 value = 0; // the status, or the bytes of body sent before the drop or stall
    };
    struct Request
    {
        QByteArray range;
        QByteArray ifRange;
        int status = 0;
        qint64 bodyBytes = 0;
    };

    explicit FaultServer(QByteArray payload, QList<Step> script = {}, QObject *parent = nullptr);

    QString url() const;
    const QByteArray etag = "\"payload-1\"";
    bool honourRange = true;
    QList<Request> requests;

signals:
    void requestServed();

private:
    void onNewConnection();
    void answer(QTcpSocket *socket, const QByteArray &head);

    QByteArray m_payload;
    QList<Step> m_script;
};

Q_DECLARE_METATYPE(FaultServer::Step)
