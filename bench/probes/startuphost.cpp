// The host side of the start-up benchmark. Starts the updater and the bare client alternately,
// times each from the process start to its registration frame, reads the updater's resident memory
// once it is idle, then sends it an update command answered by a local update server and reads the
// memory again with the update-information dialog open. Closing the link ends both programs.
//   startuphost <rounds> <settle ms> <updater> <bareclient>
#include "hostend.h"
#include "procstatus.h"

#include <algorithm>
#include <cstdio>

namespace {

const int WaitLimitMs = 30000;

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
        answerEachRequest(*this, [](QTcpSocket *socket) {
            socket->write(offerAnswer());
            socket->disconnectFromHost();
        });
        listen(QHostAddress::LocalHost);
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

// Starts the program and returns the milliseconds until its first frame, or -1.
double startAndTime(HostEnd &host, QProcess &process, const QString &program,
                    const QStringList &args)
{
    host.reset();
    // The programs' own logging is not what is measured.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!waitUntil([&host] { return !host.frames().isEmpty(); }, WaitLimitMs))
        return -1;
    return timer.nsecsElapsed() / 1e6;
}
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

    HostEnd host(QStringLiteral("startuphost"));
    OfferServer offers;
    const QStringList updaterArgs { "Updater", host.url(), "en", "BenchOrg", "BenchHost" };
    const QStringList bareArgs { "bareclient", host.url() };

    QList<double> updaterMs, bareMs, idleKib, dialogKib;
    for (int round = 1; round <= rounds; ++round) {
        QProcess bareProcess;
        const double b = startAndTime(host, bareProcess, bare, bareArgs);
        host.closeAndReap(bareProcess);

        QProcess updaterProcess;
        const double u = startAndTime(host, updaterProcess, updater, updaterArgs);
        if (b < 0 || u < 0) {
            std::fprintf(stderr, "startup: no registration frame within %d ms\n", WaitLimitMs);
            return 1;
        }
        const QString pid = QString::number(updaterProcess.processId());
        const qint64 idle = settledRssKib(pid, settleMs);
        host.send(
            updateCommand(QStringLiteral("http://127.0.0.1:%1/update").arg(offers.serverPort())));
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
