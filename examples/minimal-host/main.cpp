// minimal-host: the host side of the updater in one small file.
//
// It listens on a local WebSocket, starts the updater with the five arguments, sends "setUpdate"
// once the updater has announced itself, and quits when the updater asks it to ("closeApp"), so
// the installer launcher can replace it. It also quits when the updater ends by itself (nothing
// to install). Its settings lie beside it in "minimal-host.ini":
//
//   [Update]
//   Updater=/opt/MyApp/updater/Updater          ; the shipped updater folder's executable
//   Server=https://updates.example.com/update   ; the update service's check address
//   Product=myapp
//   Platform=linux-x64
//   Language=en
//   Admin=false   ; optional: this host runs without administrator rights, so the installer
//                 ; runs with the host's own rights instead of asking for elevation
//   InstallOnQuit=true   ; optional: no dialogs; the updater says "updateReady" and installs when
//                        ; this program quits. This example has no user to wait for, so it quits
//                        ; as soon as the update is ready, as if its user had closed it.
//   MandatoryCheck=false ; optional: a silent check that respects the user's "Close": a release
//                        ; declined once is not offered again, unless it is critical
//   ProductName=Acme Notes ; optional: your product's name on the dialogs' title strips and in
//                          ; their window titles (sent with "setStyle")
//
// and its installed version in the file "version" beside it (a real program compiles it in).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

void say(const QString &line)
{
    QTextStream(stdout) << "minimal-host: " << line << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QDir folder(QCoreApplication::applicationDirPath());
    const QSettings settings(folder.filePath(QStringLiteral("minimal-host.ini")),
                             QSettings::IniFormat);
    const auto setting = [&settings](const char *key, const QString &fallback = {}) {
        return settings.value(QStringLiteral("Update/") + QLatin1String(key), fallback).toString();
    };
    QFile versionFile(folder.filePath(QStringLiteral("version")));
    const QString version = versionFile.open(QIODevice::ReadOnly)
        ? QString::fromUtf8(versionFile.readAll()).trimmed()
        : QStringLiteral("1.0.0");
    const QString language = setting("Language", QStringLiteral("en"));

    // 1. A local WebSocket endpoint for the updater to connect back to.
    QWebSocketServer server(QStringLiteral("minimal-host"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        say(QStringLiteral("cannot listen: %1").arg(server.errorString()));
        return 1;
    }
    const QString address = QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort());

    // 2. What to send once the updater has announced itself. "exePath" is required: it is this
    // program, which the installer launcher waits for and starts again after the install.
    const QJsonObject setUpdate {
        { "code", "setUpdate" },
        { "strServerAddr", setting("Server") },
        { "strPid", setting("Product") },
        { "strPlatForm", setting("Platform") },
        { "strVersion", version },
        { "strLang", language },
        { "exePath", QCoreApplication::applicationFilePath() },
        { "isMandatoryCheck", setting("MandatoryCheck") != QLatin1String("false") },
        { "installTimeout", 65000 },
        { "isAdmini", setting("Admin", QStringLiteral("true")) != QLatin1String("false") },
        { "installOnQuit", setting("InstallOnQuit") == QLatin1String("true") },
    };

    // Your product's name on the dialogs; "setStyle" takes your colours and font too.
    QJsonObject setStyle;
    if (!setting("ProductName").isEmpty()) {
        setStyle = QJsonObject { { "code", "setStyle" },
                                 { "style", QJsonObject { { "产品名称", setting("ProductName") } } } };
    }

    QWebSocket *updater = nullptr;
    QObject::connect(&server, &QWebSocketServer::newConnection, &app, [&] {
        updater = server.nextPendingConnection();
        QObject::connect(updater, &QWebSocket::textMessageReceived, &app,
                         [&](const QString &message) {
                             say(QStringLiteral("received %1").arg(message));
                             if (message.endsWith(QLatin1String("|1"))) {
                                 // Registered: the dialogs' style first, then ask for a check.
                                 if (!setStyle.isEmpty())
                                     updater->sendTextMessage(QString::fromUtf8(
                                         QJsonDocument(setStyle).toJson(QJsonDocument::Compact)));
                                 updater->sendTextMessage(QString::fromUtf8(
                                     QJsonDocument(setUpdate).toJson(QJsonDocument::Compact)));
                                 return;
                             }
                             const QJsonObject command
                                 = QJsonDocument::fromJson(message.toUtf8()).object();
                             if (command.value(QLatin1String("code"))
                                 == QLatin1String("updateReady")) {
                                 // Install on quit: the update waits for this program to quit.
                                 say(QStringLiteral("update %1 ready: quitting, as the user "
                                                    "would, so it installs")
                                         .arg(command.value(QLatin1String("value")).toString()));
                                 updater->close();
                                 QCoreApplication::quit();
                                 return;
                             }
                             if (command.value(QLatin1String("code")) == QLatin1String("closeApp")) {
                                 // 4. The installer is about to run: save your work and quit.
                                 say(QStringLiteral("closeApp: quitting so the update can install"));
                                 updater->close();
                                 QCoreApplication::quit();
                             }
                         });
    });

    // 3. Start the updater: module name, our address, language, organisation, application.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&process, &QProcess::finished, &app, [](int exitCode) {
        say(QStringLiteral("the updater ended with exit code %1").arg(exitCode));
        QCoreApplication::quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &app, [&process](QProcess::ProcessError) {
        say(QStringLiteral("cannot start the updater: %1").arg(process.errorString()));
        QCoreApplication::exit(1);
    });
    say(QStringLiteral("version %1 starts %2").arg(version, setting("Updater")));
    process.start(setting("Updater"), { QStringLiteral("Updater"), address, language,
                                        QStringLiteral("ExampleVendor"),
                                        QStringLiteral("minimal-host") });
    const int result = app.exec();
    // The updater started detached processes of its own (the launcher); ours may go with us.
    process.waitForFinished(3000);
    return result;
}
