#pragma once

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

// Serves one package file through nginx, run in the foreground from a config in a temporary
// folder: Range requests, and a memory use that does not grow with the package.
class PackageServer : public QObject
{
    Q_OBJECT

public:
    explicit PackageServer(QObject *parent = nullptr);
    ~PackageServer() override;

    // Starts nginx on address:port (0: a free port) and waits until it serves the file.
    // False, with the reason in *error, when it does not.
    bool start(const QString &packagePath, const QHostAddress &address, quint16 port,
               QString *error);
    // Serves the file at most that fast (bytes per second; 0, the default, for no limit), so a
    // person can watch a small download. Takes effect at start.
    void setRateLimit(qint64 bytesPerSecond) { m_rateLimit = bytesPerSecond; }
    QUrl packageUrl() const { return m_url; }
    quint16 port() const { return quint16(m_url.port()); }

private:
    bool startOnce(const QString &packagePath, const QHostAddress &address, quint16 port,
                   QString *error);
    bool writeConfig(const QString &packagePath, const QHostAddress &address, quint16 port,
                     QString *error) const;
    int probe();
    QString errorLogTail() const;
    void stop();

    QTemporaryDir m_workDir;
    QProcess m_nginx;
    QNetworkAccessManager m_network;
    QUrl m_url;
    qint64 m_rateLimit = 0;
};
