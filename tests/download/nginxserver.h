#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// nginx from the system serving root on 127.0.0.1, with everything it writes in a temporary
// folder of its own; with tls, over HTTPS with a fresh self-signed certificate. isRunning() is
// false when nginx (or, for tls, openssl) is missing or would not start.
class NginxServer
{
public:
    explicit NginxServer(const QString &root, bool tls = false);
    ~NginxServer();

    bool isRunning() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString url(const QString &fileName) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_tls = false;
};
