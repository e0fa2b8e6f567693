/*
 * Serves one package file over HTTP by running nginx as a child process with a config written into
 * a private temporary folder. start calls startOnce, with several attempts when the port is left
 * to the system; each attempt picks a port, writes the config, launches nginx and polls the
 * package URL with HEAD requests until it answers 200. A 403 or 404, nginx ending, or no answer in
 * time makes the attempt fail with a message, often including the tail of nginx's error log. stop
 * terminates nginx and the destructor calls it; m_rateLimit goes into the config as limit_rate.
 */
#include "packageserver.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Attempts are made only when the port is picked here; a given port gets one.
constexpr int StartAttempts = 5;
// Up to 10 s of probing per attempt, one probe every 50 ms.
constexpr int ReadyTimeout = 10000;
constexpr int ProbeInterval = 50;

// IPv6 addresses are bracketed for nginx's listen directive, for example ::1 becomes [::1] in
// [::1]:8080.
QString hostText(const QHostAddress &address)
{
    const QString text = address.toString();
    return address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + text + ']' : text;
}

// nginx reads "$" as a variable and "\" and quotes as escapes inside its quoted strings.
bool fitsNginxString(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == '"' || c == '\\' || c == '$')
            return false;
    }
    return true;
}

quint16 freePort(const QHostAddress &address)
{
    // Binds port 0, reads the port the system gave and frees it when server is destroyed; 0 means
    // the bind failed.
    QTcpServer server;
    return server.listen(address, 0) ? server.serverPort() : 0;
}

} // namespace

PackageServer::PackageServer(QObject *parent)
    : QObject(parent)
{
    // No proxy, so probes go straight to the local nginx even when the environment sets one.
    m_network.setProxy(QNetworkProxy::NoProxy);
    // nginx must not outlive this server, even when it is killed.
    m_nginx.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // nginx's own output goes to this process's standard output and error.
    m_nginx.setProcessChannelMode(QProcess::ForwardedChannels);
}

PackageServer::~PackageServer()
{
    stop();
}

bool PackageServer::start(const QString &packagePath, const QHostAddress &address, quint16 port,
                          QString *error)
{
    // The temporary folder is created with the object; if it could not be, nothing can be served.
    if (!m_workDir.isValid()) {
        *error
            = QStringLiteral("cannot create a temporary folder: %1").arg(m_workDir.errorString());
        return false;
    }
    // As root, nginx's worker runs as nobody and must reach the folder.
    QFile::setPermissions(m_workDir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // A port picked here may be taken before nginx binds it: try again with another.
    const int attempts = port == 0 ? StartAttempts : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (startOnce(packagePath, address, port, error))
            return true;
    }
    return false;
}

bool PackageServer::startOnce(const QString &packagePath, const QHostAddress &address, quint16 port,
                              QString *error)
{
    // A given port is used as it is; otherwise a free one is looked up on each attempt.
    const quint16 chosen = port != 0 ? port : freePort(address);
    if (chosen == 0) {
        *error = QStringLiteral("no free port on %1").arg(address.toString());
        return false;
    }
    // Rewritten on every attempt, since the chosen port is part of the config.
    if (!writeConfig(packagePath, address, chosen, error))
        return false;
    // Only /usr/sbin and /usr/local/sbin are searched, not PATH.
    const QString nginx = QStandardPaths::findExecutable(
        QStringLiteral("nginx"),
        { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin") });
    if (nginx.isEmpty()) {
        *error = QStringLiteral("nginx is not installed");
        return false;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.toString());
    url.setPort(chosen);
    url.setPath(QLatin1Char('/') + QFileInfo(packagePath).fileName());
    m_url = url;

    const QString work = m_workDir.path() + QLatin1Char('/');
    // -p sets the prefix to the work folder, -c the config written above, and -e sends startup
    // errors to the same error.log that errorLogTail reads.
    m_nginx.start(nginx,
                  { QStringLiteral("-p"), work, QStringLiteral("-c"), work + "nginx.conf",
                    QStringLiteral("-e"), work + "error.log" });
    if (!m_nginx.waitForStarted()) {
        *error = QStringLiteral("cannot start nginx: %1").arg(m_nginx.errorString());
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ReadyTimeout) {
        // probe returns 0 while nginx does not answer yet, which falls through to the pause.
        const int status = probe();
        if (status == 200)
            return true;
        if (status == 403 || status == 404) {
            *error = QStringLiteral("nginx answers %1 for the package: it and its folders must "
                                    "be readable by nginx's worker (user nobody when run as root)")
                         .arg(status);
            stop();
            return false;
        }
        // nginx ended, for example because the port was taken meanwhile; with a picked port start
        // then tries again with another.
        if (m_nginx.state() == QProcess::NotRunning) {
            *error = QStringLiteral("nginx ended: %1").arg(errorLogTail());
            return false;
        }
        // The pause ends after 50 ms, or at once if nginx ends; its connection goes away with
        // pause at the end of each pass.
        QEventLoop pause;
        QTimer::singleShot(ProbeInterval, &pause, &QEventLoop::quit);
        connect(&m_nginx, &QProcess::finished, &pause, &QEventLoop::quit);
        pause.exec();
    }
    *error = QStringLiteral("nginx did not answer within %1 ms: %2")
                 .arg(ReadyTimeout)
                 .arg(errorLogTail());
    stop();
    return false;
}

bool PackageServer::writeConfig(const QString &packagePath, const QHostAddress &address,
                                quint16 port, QString *error) const
{
    const QString fileName = QFileInfo(packagePath).fileName();
    // The whole path is checked, and it includes the file name that also appears in the location
    // string.
    if (!fitsNginxString(packagePath)) {
        *error = QStringLiteral("the package path \"%1\" holds a character nginx cannot take")
                     .arg(packagePath);
        return false;
    }
    const QString work = m_workDir.path();
    // The config runs nginx in the foreground so QProcess follows it, keeps its pid, logs and
    // temporary paths inside the work folder, and answers only the exact package path, every other
    // path getting 404. %6 is the rate in bytes per second, where 0 means no limit to nginx.
    QString config = QStringLiteral("daemon off;\n"
                                    "worker_processes 1;\n"
                                    "pid \"%1/nginx.pid\";\n"
                                    "error_log \"%1/error.log\" warn;\n"
                                    "events { worker_connections 256; }\n"
                                    "http {\n"
                                    "    access_log off;\n"
                                    "    client_body_temp_path \"%1/client_body\";\n"
                                    "    proxy_temp_path \"%1/proxy\";\n"
                                    "    fastcgi_temp_path \"%1/fastcgi\";\n"
                                    "    uwsgi_temp_path \"%1/uwsgi\";\n"
                                    "    scgi_temp_path \"%1/scgi\";\n"
                                    "    default_type application/octet-stream;\n"
                                    "    sendfile on;\n"
                                    "    server {\n"
                                    "        listen %2:%3;\n"
                                    "        limit_rate %6;\n"
                                    "        location = \"/%4\" { alias \"%5\"; }\n"
                                    "        location / { return 404; }\n"
                                    "    }\n"
                                    "}\n")
                         .arg(work, hostText(address), QString::number(port), fileName, packagePath,
                              QString::number(m_rateLimit));
    QFile file(work + QStringLiteral("/nginx.conf"));
    // Fails unless every byte of the config is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(config.toUtf8()) != config.toUtf8().size()) {
        *error = QStringLiteral("cannot write the nginx config: %1").arg(file.errorString());
        return false;
    }
    return true;
}

int PackageServer::probe()
{
    // A synchronous HEAD request: the local loop runs until the reply finishes.
    QNetworkReply *reply = m_network.head(QNetworkRequest(m_url));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    // Without an HTTP answer, for example when the connection is refused, the attribute is invalid
    // and toInt gives 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString PackageServer::errorLogTail() const
{
    QFile log(m_workDir.path() + QStringLiteral("/error.log"));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no error log)");
    // At most the last 2000 bytes of the log, trimmed.
    return QString::fromUtf8(log.readAll().right(2000)).trimmed();
}

void PackageServer::stop()
{
    // Does nothing when nginx is not running, so the destructor's call after a failed start is
    // harmless.
    if (m_nginx.state() == QProcess::NotRunning)
        return;
    m_nginx.terminate();
    // SIGTERM first with 5 s to exit, then a kill, and a final wait so the process has ended
    // before stop returns.
    if (!m_nginx.waitForFinished(5000))
        m_nginx.kill();
    m_nginx.waitForFinished();
}
