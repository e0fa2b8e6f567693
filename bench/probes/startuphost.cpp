// The host side of the start-up benchmark. Starts the updater and the bare client alternately,
// times each from the process start to its registration frame, reads the updater's resident memory
// once it is idle, then sends it an update command answered by a local update server and reads the
// memory again with the update-information dialog open. Closing the link ends both programs.
//   startuphost <rounds> <settle ms> <updater> <bareclient>
#include "procstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cstdio>

namespace {

const int WaitLimitMs = 30000;

// Runs the event loop until done() holds or the limit passes; returns done().
template<typename Done> bool waitUntil(Done done, int limitMs = WaitLimitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Answers every request with one update offer, as the vendor's server would.
class OfferServer : public QTcpServer
{
public:
    OfferServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->peek(64 * 1024).contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    socket->write(response());
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

private:
    static QByteArray response()
    {
        const QByteArray body
            = QJsonDocument(QJsonObject {
                                { "NeedUpdate", 1 },
                                { "Version", "9.9.9" },
                                { "DownloadURL", "http://127.0.0.1:9/setup.exe" },
                                { "FileSize", 1 },
                                { "LanchApplication", "setup.exe" },
                                { "MD5", "00000000000000000000000000000000" },
                                { "Release Date", "Tue, 08 Dec 2026 10:00:00 GMT" },
                                { "What's News", "Benchmark release." },
                            })
                  .toJson(QJsonDocument::Compact);
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
};

// Resident memory once it has stopped growing for a second.
qint64 settledRssKib(const QString &pid, int settleMs)
{
    pause(settleMs);
    qint64 last = procStatusKib(pid, "VmRSS");
    for (int quiet = 0, tries = 0; quiet < 10 && tries < 100; ++tries) {
        pause(100);
        const qint64 now = procStatusKib(pid, "VmRSS");
        quiet = now - last > 256 ? 0 : quiet + 1;
        last = std::max(last, now);
    }
    return last;
}

class Host
{
public:
    Host()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                m_socket = socket;
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [this](const QString &text) { m_frames.append(text); });
            }
        });
    }

    QString url() const { return m_server.serverUrl().toString(); }

    // Starts the program and returns the milliseconds until its first frame, or -1.
    double startAndTime(QProcess &process, const QString &program, const QStringList &args)
    {
        m_frames.clear();
        m_socket = nullptr;
        // The programs' own logging is not what is measured.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, args);
        if (!waitUntil([this] { return !m_frames.isEmpty(); }))
            return -1;
        return timer.nsecsElapsed() / 1e6;
    }

    bool waitForFrameContaining(const QString &part)
    {
        return waitUntil([this, part] {
            return std::any_of(m_frames.cbegin(), m_frames.cend(),
                               [&part](const QString &frame) { return frame.contains(part); });
        });
    }

    void send(const QJsonObject &command)
    {
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson()));
    }

    // Closing the link is how the host ends the updater; the bare client ends the same way.
    void closeAndReap(QProcess &process)
    {
        if (m_socket)
            m_socket->close();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }

private:
    QWebSocketServer m_server { QStringLiteral("startuphost"), QWebSocketServer::NonSecureMode };
    QWebSocket *m_socket = nullptr;
    QStringList m_frames;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: startuphost <rounds> <settle ms> <updater> <bareclient>\n");
        return 2;
    }
    const int rounds = args.at(1).toInt();
    const int settleMs = args.at(2).toInt();
    const QString updater = args.at(3);
    const QString bare = args.at(4);
    const double linkDelayMs = 150.0;

    Host host;
    OfferServer offers;
    const QStringList updaterArgs { "Updater", host.url(), "en", "BenchOrg", "BenchHost" };
    const QStringList bareArgs { "bareclient", host.url() };

    QList<double> updaterMs, bareMs, idleKib, dialogKib;
    for (int round = 1; round <= rounds; ++round) {
        QProcess bareProcess;
        const double b = host.startAndTime(bareProcess, bare, bareArgs);
        host.closeAndReap(bareProcess);

        QProcess updaterProcess;
        const double u = host.startAndTime(updaterProcess, updater, updaterArgs);
        if (b < 0 || u < 0) {
            std::fprintf(stderr, "startup: no registration frame within %d ms\n", WaitLimitMs);
            return 1;
        }
        const QString pid = QString::number(updaterProcess.processId());
        const qint64 idle = settledRssKib(pid, settleMs);
        host.send({ { "code", "setUpdate" },
                    { "strServerAddr",
                      QStringLiteral("http://127.0.0.1:%1/update").arg(offers.serverPort()) },
                    { "strVersion", "1.0.0" },
                    { "isMandatoryCheck", true },
                    { "isCheck", false } });
        const bool offered = host.waitForFrameContaining(QStringLiteral("isUpdateReminder"));
        const qint64 dialog = offered ? settledRssKib(pid, settleMs) : -1;
        host.closeAndReap(updaterProcess);

        updaterMs.append(u);
        bareMs.append(b);
        idleKib.append(idle);
        dialogKib.append(dialog);
        std::printf("startup: round %d: bare client %.1f ms, updater %.1f ms (%.1f ms after the "
                    "%.0f ms link delay); updater resident %lld KiB idle, %lld KiB with the "
                    "update information open\n",
                    round, b, u, u - linkDelayMs, linkDelayMs, idle, dialog);
        std::fflush(stdout);
    }

    const double u = median(updaterMs) - linkDelayMs;
    const double b = median(bareMs);
    const double ratio = u / b;
    std::printf("startup: medians of %d rounds: bare client %.1f ms, updater %.1f ms without the "
                "link delay\n",
                rounds, b, u);
    std::printf("startup: time ratio updater/bare client %.2f (target <= 1.5): %s\n", ratio,
                ratio <= 1.5 ? "met" : "MISSED");
    std::printf("startup: updater idle memory %.1f MiB with no dialog, %.1f MiB with the update "
                "information open (medians)\n",
                median(idleKib) / 1024, median(dialogKib) / 1024);
    return 0;
}
