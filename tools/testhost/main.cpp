// testhost: a stand-in host application for trying and testing the updater without the real one.

#include "testhost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// Shown by --help through setApplicationDescription; the step keys and exit codes it lists are the
// ones TestHost and main act on.
const char *description = R"(A stand-in for the host application of the updater.

Listens on ws://127.0.0.1:<port>, starts the updater with the five arguments
  <name> <ws-url> <language> <organisation> <application>
prints every frame the updater sends ("recv: ..."), plays a script of host
commands ("send: ...") and exits with the updater's exit code when it ends.

Script: a JSON file holding {"steps": [...]} or just the array. Steps run in
order once the updater has sent its registration frame. Each step may have:
  "waitFor": "text"   wait until a frame containing text arrives
                      (frames are matched in order, each at most once)
  "delay": ms         then wait this long
  "send": {...}       then send this object as one JSON text frame
  "sendText": "..."   or send this text as it is (for bad input)
  "close": true       then close the link
Example:
  {"steps": [
    {"send": {"code": "setStyle", "font": "Noto Sans", "style": {}}},
    {"delay": 200, "send": {"code": "setUpdate", "strVersion": "1.0.0",
                            "strServerAddr": "http://127.0.0.1:8080/update"}},
    {"waitFor": "closeApp", "close": true}
  ]}

Exit code: the updater's, 2 on --timeout, 3 if the updater crashed or could
not start, 1 on a bad command line or script.)";

// Returns the script's steps; on failure it sets *error and returns an empty array, so callers
// test error rather than the array, since an empty script is valid.
QJsonArray readSteps(const QString &path, QString *error)
{
    QFile file(path);
    // An unreadable file is an error; no steps are returned.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1 is not JSON: %2").arg(path, parseError.errorString());
        return {};
    }
    // A bare top-level array is taken as the step list.
    if (document.isArray())
        return document.array();
    const QJsonValue steps = document.object().value(QLatin1String("steps"));
    // A missing or non-array "steps" sets the error; toArray then yields an empty array. Elements
    // are not checked here: a non-object step becomes an empty object later and does nothing.
    if (!steps.isArray())
        *error = QStringLiteral("%1 has no \"steps\" array").arg(path);
    return steps.toArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("testhost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    parser.addHelpOption();
    // The default updater is "Updater" in the same folder as the testhost executable.
    const QString defaultUpdater
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Updater"));
    const QCommandLineOption updater("updater",
                                     "The updater program (default: Updater beside testhost).",
                                     "path", defaultUpdater);
    // Defaults for the updater's arguments 1, 3, 4 and 5; argument 2, the WebSocket URL, is
    // inserted by TestHost::start.
    const QCommandLineOption name("name", "Module name, argument 1.", "name", "UpdaterModule");
    const QCommandLineOption language("language", "Language code, argument 3.", "code", "en");
    const QCommandLineOption organisation("organisation", "Organisation name, argument 4.", "name",
                                          "TestHostOrg");
    const QCommandLineOption application("application", "Application name, argument 5.", "name",
                                         "TestHostApp");
    // With 0 the system picks a free port, and the actual URL is printed when the server listens.
    const QCommandLineOption port("port", "Port to listen on (default: one the system picks).",
                                  "port", "0");
    const QCommandLineOption noStart("no-start",
                                     "Do not start the updater; print its command line and exit "
                                     "when the link closes.");
    const QCommandLineOption timeout("timeout", "Stop everything after this many ms (exit 2).",
                                     "ms", "0");
    parser.addOptions(
        { updater, name, language, organisation, application, port, noStart, timeout });
    parser.addPositionalArgument("script", "JSON script of host commands (optional).",
                                 "[script.json]");
    // Handles --help and rejects unknown options, exiting the program in either case.
    parser.process(app);

    TestHost::Settings settings;
    settings.updaterPath = parser.value(updater);
    // The order matters: TestHost::start inserts the URL at index 1, between name and language.
    settings.updaterArguments = { parser.value(name), parser.value(language),
                                  parser.value(organisation), parser.value(application) };
    settings.startUpdater = !parser.isSet(noStart);
    bool portOk = false;
    bool timeoutOk = false;
    // toUShort fails for non-numbers and values above 65535, so "--port 70000" ends with exit 1.
    settings.port = parser.value(port).toUShort(&portOk);
    settings.timeout = parser.value(timeout).toInt(&timeoutOk);
    QTextStream err(stderr);
    // A negative timeout or more than one script is rejected; a timeout of 0 means none.
    if (!portOk || !timeoutOk || settings.timeout < 0 || parser.positionalArguments().size() > 1) {
        err << "testhost: bad command line, see --help" << Qt::endl;
        return 1;
    }
    if (!parser.positionalArguments().isEmpty()) {
        QString error;
        settings.steps = readSteps(parser.positionalArguments().constFirst(), &error);
        // A non-empty error means failure, even though an empty step list would be valid.
        if (!error.isEmpty()) {
            err << "testhost: " << error << Qt::endl;
            return 1;
        }
    }

    TestHost host(settings);
    // Queued because finished can be emitted before app.exec() runs, for example when the updater
    // fails to start during start(); QCoreApplication::exit does nothing before the loop runs, and
    // the queued call is delivered once it does.
    QObject::connect(&host, &TestHost::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    // start() returns false only when the port cannot be opened.
    if (!host.start())
        return 1;
    return app.exec();
}
