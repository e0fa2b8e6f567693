// updateserver: the local update server of the tests and the demo.
#include "packageserver.h"
#include "updateserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2];

// A signal only writes a byte; the event loop then quits, so nginx and the temporary folder
// are cleaned up as on a normal exit.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    };
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// The port given for option, or -1 when it is no port number.
int portOption(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    bool ok = false;
    const uint port = parser.value(option).toUInt(&ok);
    return ok && port <= 65535 ? int(port) : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("updateserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local update server on 127.0.0.1: answers the updater's signed GET /update with the "
        "release of a JSON config and serves the package file (with Range requests) through "
        "nginx. When both listen it prints one line to standard output:\n"
        "  listening update-port=<port> package-port=<port>\n"
        "Config keys: \"version\" and \"package\" (a path, relative to the config's folder) "
        "are required; \"notes\", \"releaseDate\" (\"ddd, dd MMM yyyy hh:mm:ss GMT\"), "
        "\"downloadUrl\" (replaces the served package address), \"md5\" (replaces the "
        "package's digest), \"salt\" and \"company\" (the signing salt and the name put in "
        "its %7) are optional; \"rateLimit\" serves the package at most that many bytes per "
        "second. The text of <package>.minisig, when that file exists, goes into the answer as "
        "\"Signature\"."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("The release config (JSON)."),
                                          QStringLiteral("file"));
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("Port of /update; 0 lets the system pick."),
                                     QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption packagePortOpt(
        QStringLiteral("package-port"), QStringLiteral("Port of the package; 0 picks a free one."),
        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOptions({ configOption, portOpt, packagePortOpt });
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(configOption)) {
        err << "updateserver: --config is required (see --help)\n";
        return 2;
    }
    const int updatePortWanted = portOption(parser, portOpt);
    const int packagePortWanted = portOption(parser, packagePortOpt);
    if (updatePortWanted < 0 || packagePortWanted < 0) {
        err << "updateserver: a port must be a number from 0 to 65535\n";
        return 2;
    }
    UpdateServer updateServer;
    QString error;
    if (!updateServer.loadConfig(parser.value(configOption), &error)) {
        err << "updateserver: " << error << '\n';
        return 1;
    }
    const QHostAddress address(QHostAddress::LocalHost);
    PackageServer packageServer;
    packageServer.setRateLimit(updateServer.rateLimit());
    if (!packageServer.start(updateServer.packagePath(), address, quint16(packagePortWanted),
                             &error)) {
        err << "updateserver: " << error << '\n';
        return 1;
    }
    updateServer.setPackageUrl(packageServer.packageUrl());
    const quint16 updatePort = updateServer.listen(address, quint16(updatePortWanted));
    if (updatePort == 0) {
        err << "updateserver: cannot listen for /update\n";
        return 1;
    }
    quitOnSignals(app);
    QTextStream(stdout) << "listening update-port=" << updatePort
                        << " package-port=" << packageServer.port() << Qt::endl;
    return app.exec();
}
