// The host side of the fault benchmark: starts the updater against a local host end and two local
// servers, then
//  1. answers its update check with a flood of <flood MB> megabytes and reads the updater's peak
//     resident memory and the size of its log once the check is over;
//  2. in a second updater, sends one "setUpdate" answered by an offer, reads the settled resident
//     memory, sends <commands - 1> more in a row, and reads it again together with the number of
//     update-information dialogs the log shows were opened.
//   faulthost <flood MB> <commands> <updater> <home>
#include "hostend.h"
#include "procstatus.h"

#include <QDir>
#include <QProcessEnvironment>

#include <cstdio>
#include <memory>

namespace {

// Resident memory once it has stayed within 256 KiB for a second (waiting 30 s at the most).
qint64 settledRssKib(const QString &pid)
{
    qint64 last = procStatusKib(pid, "VmRSS");
    for (int quiet = 0, tries = 0; quiet < 10 && tries < 300; ++tries) {
        pause(100);
        const qint64 now = procStatusKib(pid, "VmRSS");
        quiet = qAbs(now - last) > 256 ? 0 : quiet + 1;
        last = now;
    }
    return last;
}

// Answers every request with total bytes of JSON-looking text and no length, as fast as the
// client reads; or, with total 0, with one update offer.
class AnswerServer : public QTcpServer
{
public:
    explicit AnswerServer(qint64 total)
    {
        answerEachRequest(*this, [this, total](QTcpSocket *socket) {
            ++requests;
            if (total == 0) {
                socket->write(offerAnswer());
                socket->disconnectFromHost();
            } else {
                flood(socket, total);
            }
        });
        listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/update").arg(serverPort()); }

    int requests = 0;
    qint64 sent = 0;
    bool floodOver = false;

private:
    void flood(QTcpSocket *socket, qint64 total)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
        auto written = std::make_shared<qint64>(0);
        auto more = [this, socket, total, written] {
            static const QByteArray block = QByteArray(64 * 1024, 'x');
            while (*written < total && socket->bytesToWrite() < 4 * block.size()) {
                socket->write(block);
                *written += block.size();
                sent += block.size();
            }
            if (*written >= total && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        connect(socket, &QTcpSocket::disconnected, this, [this] { floodOver = true; });
        more();
    }
};

QString logText(const QString &home)
{
    const QDir folder(home + "/cache/Updater/log/Update");
    QString text;
    for (const QString &name : folder.entryList({ "Update_Log_*" }, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

bool startUpdater(QProcess &process, HostEnd &host, const QString &updater, const QString &home)
{
    QDir(home).removeRecursively();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(updater, { "Updater", host.url(), "en", "BenchOrg", "BenchHost" });
    return process.waitForStarted() && host.waitForClient();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: faulthost <flood MB> <commands> <updater> <home>\n");
        return 2;
    }
    const qint64 floodBytes = args.at(1).toLongLong() * 1000 * 1000;
    const int commands = args.at(2).toInt();
    const QString updater = args.at(3);
    const QString home = args.at(4);
    HostEnd host(QStringLiteral("faulthost"));

    {
        AnswerServer flood(floodBytes);
        QProcess process;
        if (!startUpdater(process, host, updater, home + "/flood")) {
            std::fprintf(stderr, "faults: the updater did not connect\n");
            return 1;
        }
        host.send(updateCommand(flood.url()));
        const bool over = waitUntil([&flood] { return flood.floodOver; }, 120000);
        const QString pid = QString::number(process.processId());
        settledRssKib(pid);
        const qint64 peak = procStatusKib(pid, "VmHWM");
        const qint64 logBytes = logText(home + "/flood").toUtf8().size();
        host.closeAndReap(process);
        std::printf("faults: answer of %lld MB: the updater stopped reading after %.1f MiB sent%s; "
                    "peak resident %.1f MiB (target < 100 MiB), log %.1f KiB (target < 1024 KiB)\n",
                    floodBytes / 1000 / 1000, flood.sent / 1048576.0,
                    over ? "" : " (the answer was still running after 120 s)", peak / 1024.0,
                    logBytes / 1024.0);
        std::fflush(stdout);
    }
    {
        AnswerServer offers(0);
        QProcess process;
        if (!startUpdater(process, host, updater, home + "/checks")) {
            std::fprintf(stderr, "faults: the updater did not connect\n");
            return 1;
        }
        const QString pid = QString::number(process.processId());
        host.send(updateCommand(offers.url()));
        waitUntil([&offers] { return offers.requests >= 1; }, 30000);
        const qint64 one = settledRssKib(pid);
        for (int i = 1; i < commands; ++i)
            host.send(updateCommand(offers.url()));
        // A new check aborts the one before it, so not every command reaches the server: wait
        // until no request has come for three seconds.
        for (int seen = -1; seen != offers.requests;) {
            seen = offers.requests;
            pause(3000);
        }
        const qint64 many = settledRssKib(pid);
        const qsizetype dialogs = logText(home + "/checks").count("What's News:");
        host.closeAndReap(process);
        std::printf("faults: %d \"setUpdate\" commands in a row: %d reached the server, %lld "
                    "update-information dialogs opened (target <= 1); resident %.1f MiB after "
                    "one check, %.1f MiB after all, %+.1f MiB (target within 20 MiB)\n",
                    commands, offers.requests, qlonglong(dialogs), one / 1024.0, many / 1024.0,
                    (many - one) / 1024.0);
    }
    return 0;
}
