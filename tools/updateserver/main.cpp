// updateserver: the local update server of the tests and the demo.
#include "updateservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Filled by socketpair: the signal handler writes to [0] and the notifier watches [1]. It is
// global because the handler is a captureless function.
int signalPipe[2];

// A signal only writes a byte; the event loop then quits, so nginx and the temporary folder
// are cleaned up as on a normal exit.
void quitOnSignals(QCoreApplication &app)
{
    // If the pair cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // Parented to app; any byte arriving makes [1] readable and quits the event loop.
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // A zeroed sigaction: no flags and an empty signal mask.
    struct sigaction action = {};
    // A captureless lambda converts to the function pointer sa_handler needs; it only calls write,
    // which may be called from a signal handler.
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
    // toUInt fails on non-numbers and negatives; values above 65535 are refused too. "8080" gives
    // 8080, "0" gives 0, "70000" gives -1.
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
        "Runs the update service of server/ (nginx with its njs module) on 127.0.0.1, in the "
        "foreground: it answers the updater's signed GET /update and serves the packages (with "
        "Range requests). When it serves it prints one line to standard output:\n"
        "  listening update-port=<port> package-port=<port>\n"
        "and one line per check to standard error.\n"
        "With --config it serves one release described by a JSON config, which it publishes "
        "first. Keys: \"version\" and \"package\" (a path, relative to the config's folder) are "
        "required; \"notes\" (a text, or an object of texts by language), \"releaseDate\" "
        "(\"ddd, dd MMM yyyy hh:mm:ss GMT\"), \"product\" and \"platform\" (default \"*\": any), "
        "\"packageType\", \"downloadUrl\" (replaces the served package address), \"md5\" "
        "(replaces the package's digest), \"salt\" and \"company\" (the signing salt and the "
        "name put in its %7) are optional; \"rateLimit\" serves the package at most that many "
        "bytes per second; \"critical\": true offers it as critical. A <package>.minisig "
        "beside the package is published with it.\n"
        "With --releases it serves a releases folder that server/publish fills, and reloads "
        "its manifest whenever it changes and is usable; a manifest that is not keeps the "
        "service from starting, or leaves the last good one in service."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("One release config (JSON)."),
                                          QStringLiteral("file"));
    const QCommandLineOption releasesOption(
        QStringLiteral("releases"), QStringLiteral("A releases folder filled by server/publish."),
        QStringLiteral("folder"));
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("Port of /update; 0 lets the system pick."),
                                     QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption packagePortOpt(
        QStringLiteral("package-port"), QStringLiteral("Port of the packages; 0 picks a free one."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption saltOption(
        QStringLiteral("salt"), QStringLiteral("The signing salt (default: the updater's)."),
        QStringLiteral("text"));
    const QCommandLineOption companyOption(
        QStringLiteral("company"), QStringLiteral("The company name in the salt (default Kelvane)."),
        QStringLiteral("name"));
    const QCommandLineOption serviceOption(
        QStringLiteral("service-dir"),
        QStringLiteral("The folder of updateservice.js, nginx-config and publish."),
        QStringLiteral("folder"), QStringLiteral(UPDATER_SERVICE_DIR));
    const QCommandLineOption accessLogOption(
        QStringLiteral("access-log"),
        QStringLiteral("nginx's field log: one JSON line per check (its query as received, and "
                       "the install outcome it reported) and per package request."),
        QStringLiteral("file"));
    parser.addOptions({ configOption, releasesOption, portOpt, packagePortOpt, saltOption,
                        companyOption, serviceOption, accessLogOption });
    parser.process(app);

    // nginx writes its lines to standard error through a descriptor of its own: both must
    // append, or one overwrites the other when standard error is a file.
    const int errFlags = ::fcntl(STDERR_FILENO, F_GETFL);
    if (errFlags != -1)
        ::fcntl(STDERR_FILENO, F_SETFL, errFlags | O_APPEND);
    QTextStream err(stderr);
    // Both options given, or neither, is an error: exactly one is required, and it exits with 2
    // like a bad port.
    if (parser.isSet(configOption) == parser.isSet(releasesOption)) {
        err << "updateserver: one of --config and --releases is required (see --help)\n";
        return 2;
    }
    const int updatePortWanted = portOption(parser, portOpt);
    const int packagePortWanted = portOption(parser, packagePortOpt);
    if (updatePortWanted < 0 || packagePortWanted < 0) {
        err << "updateserver: a port must be a number from 0 to 65535\n";
        return 2;
    }
    UpdateService::Options options;
    options.serviceDir = parser.value(serviceOption);
    options.configPath = parser.value(configOption);
    options.releasesDir = parser.value(releasesOption);
    // Both ports are already range-checked, so the narrowing keeps their values.
    options.updatePort = quint16(updatePortWanted);
    options.packagePort = quint16(packagePortWanted);
    // An option that is not given yields an empty string here.
    options.salt = parser.value(saltOption);
    options.company = parser.value(companyOption);
    options.accessLog = parser.value(accessLogOption);

    UpdateService service;
    QString error;
    // A failure to start is printed with its reason and exits with 1.
    if (!service.start(options, &error)) {
        err << "updateserver: " << error << Qt::endl;
        return 1;
    }
    // A failure after a successful start also exits with 1; err is captured by reference and lives
    // until main returns.
    QObject::connect(&service, &UpdateService::failed, &app, [&err](const QString &reason) {
        err << "updateserver: " << reason << Qt::endl;
        QCoreApplication::exit(1);
    });
    // Installed only after a successful start; a signal before this ends the process with the
    // default action.
    quitOnSignals(app);
    // Printed only once the service serves, so the ports are the ones actually bound; Qt::endl
    // flushes it, so a reader waiting for this line gets it at once.
    QTextStream(stdout) << "listening update-port=" << service.updatePort()
                        << " package-port=" << service.packagePort() << Qt::endl;
    // Ends with 0 after a signal and 1 after a failure.
    return app.exec();
}
