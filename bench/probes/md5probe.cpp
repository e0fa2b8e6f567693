// Runs the controller's package check once and reports what it cost:
//   md5probe <file> <hex digest>
// prints "idle_kib=<resident before> peak_kib=<resident high-water mark after> msec=<check time>"
// and exits 0 when the digest matched.
#include "controller/installhandoff.h"
#include "procstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: md5probe <file> <hex digest>\n");
        return 2;
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    const QString self = QStringLiteral("self");
    const qint64 idle = procStatusKib(self, "VmRSS");
    QElapsedTimer timer;
    timer.start();
    const bool match = InstallHandoff::checkMd5(args.at(1), args.at(2));
    const qint64 msec = timer.elapsed();
    const qint64 peak = procStatusKib(self, "VmHWM");
    std::printf("idle_kib=%lld peak_kib=%lld msec=%lld\n", idle, peak, msec);
    return match ? 0 : 1;
}
