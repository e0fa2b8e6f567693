#include "nginxserver.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

quint16 freePort()
{
    // Listening on port 0 lets the system choose an unused port; the probe closes on return,
    // freeing it for nginx to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(100);
}

} // namespace

NginxServer::NginxServer(const QString &root, bool tls)
    : m_tls(tls)
{
    QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (nginx.isEmpty())
        nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), { "/usr/sbin" });
    if (nginx.isEmpty() || !m_dir.isValid())
        return;
    const QString dir = m_dir.path();
    const quint16 port = freePort();
    QString listen = QStringLiteral("listen 127.0.0.1:%1;").arg(port);
    if (tls) {
        const int made = QProcess::execute(QStringLiteral("openssl"),
                                           { "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                             "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                             dir + "/key.pem", "-out", dir + "/cert.pem", "-days",
                                             "1", "-subj", "/CN=127.0.0.1" });
        if (made != 0)
            return;
        listen = QStringLiteral("listen 127.0.0.1:%1 ssl; ssl_certificate %2/cert.pem; "
                                "ssl_certificate_key %2/key.pem;")
                     .arg(port)
                     .arg(dir);
    }
    // daemon off keeps nginx in the foreground as the QProcess child, and every temp path points
    // into the private directory; %2 becomes the listen directive built above and %3 the served
    // root.
    QString config
        = QStringLiteral(
              "daemon off;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
              "events { worker_connections 64; }\n"
              "http {\n access_log off;\n client_body_temp_path %1/body;\n"
              " proxy_temp_path %1/proxy;\n fastcgi_temp_path %1/fastcgi;\n"
              " uwsgi_temp_path %1/uwsgi;\n scgi_temp_path %1/scgi;\n sendfile on;\n"
              " server { %2 root %3; }\n}\n")
              .arg(dir, listen, root);
    QFile file(dir + QStringLiteral("/nginx.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return;
    file.close();
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(nginx, { "-p", dir, "-c", file.fileName(), "-e", dir + "/error.log" });
    if (!m_process.waitForStarted())
        return;
    // Polls up to 100 times at 50 ms, about five seconds, and stops early if nginx exits; qWait
    // keeps events processed meanwhile.
    for (int attempt = 0; attempt < 100 && m_process.state() == QProcess::Running; ++attempt) {
        if (accepts(port)) {
            m_port = port;
            return;
        }
        QTest::qWait(50);
    }
}

NginxServer::~NginxServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    // Waits once more so that a killed process is reaped before the object goes away.
    m_process.waitForFinished();
}

QString NginxServer::url(const QString &fileName) const
{
    return QStringLiteral("%1://127.0.0.1:%2/%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port)
        .arg(fileName);
}
