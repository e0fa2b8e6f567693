// The baseline of the start-up benchmark: a Qt program that does nothing but open a WebSocket to
// the host and send a registration text, and ends when the host closes the link.
//   bareclient <name> <ws url>
#include <QCoreApplication>
#include <QUrl>
#include <QWebSocket>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QWebSocket socket;
    QObject::connect(&socket, &QWebSocket::connected, &socket,
                     [&] { socket.sendTextMessage(args.at(1) + QLatin1String("|1")); });
    QObject::connect(&socket, &QWebSocket::disconnected, &app, &QCoreApplication::quit);
    socket.open(QUrl(args.at(2)));
    return app.exec();
}
