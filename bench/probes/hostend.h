#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

// What the benchmark's host probes share: the host's end of the link, the event loop waits, and
// the vendor's server's offer.

// Runs the event loop until done() holds or the limit passes; returns done().
template<typename Done> bool waitUntil(Done done, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

void pause(int ms);

// Calls answer with each request's socket once the request's header is in; the socket goes when
// it disconnects.
void answerEachRequest(QTcpServer &server, const std::function<void(QTcpSocket *)> &answer);
// A whole HTTP answer of the vendor's server offering release 9.9.9, closing the connection.
QByteArray offerAnswer();
// A silent check the host sends, always showing an offered release.
QJsonObject updateCommand(const QString &server);

// The host's end of the link on 127.0.0.1: takes the program's connection, keeps its text frames,
// sends it commands and closes the link, which is how the host ends the updater.
class HostEnd
{
public:
    explicit HostEnd(const QString &name);

    QString url() const { return m_server.serverUrl().toString(); }
    const QStringList &frames() const { return m_frames; }
    // Forgets the last program's link and frames, for the next program to start.
    void reset();
    bool waitForClient();
    bool waitForFrameContaining(const QString &part);
    void send(const QJsonObject &command);
    // Closes the link and waits for the process to end; kills it after 10 s.
    void closeAndReap(QProcess &process);

private:
    QWebSocketServer m_server;
    QWebSocket *m_socket = nullptr;
    QStringList m_frames;
};
