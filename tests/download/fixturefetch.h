#pragma once

#include "hostlink/plugininterfaces.h"

#include <QObject>
#include <QStringList>

// Stands in for the download plug-in where only the calls made on it and the signals it emits
// matter: it records every call and emits whatever the test asks.
class FixtureFetch : public QObject, public BulkFetchInterface
{
    Q_OBJECT
    Q_INTERFACES(BulkFetchInterface)

public:
    QStringList calls;

    QString fetchName() const override { return QStringLiteral("FixtureFetch"); }
    int runWorker(int, char **, TaskRelayInterface *) override { return 0; }
    void initialize(const QString &applicationFilePath, TaskRelayInterface *, void *) override
    {
        calls << QStringLiteral("initialize %1").arg(applicationFilePath);
    }
    void configure(int maxParallelDownloads, int retriesPerDownload) override
    {
        calls
            << QStringLiteral("configure %1 %2").arg(maxParallelDownloads).arg(retriesPerDownload);
    }
    void startDownload(const QString &filePath, const QString &url, qint64 size,
                       const QString &extra) override
    {
        calls << QStringLiteral("startDownload %1 %2 %3 [%4]")
                     .arg(filePath, url)
                     .arg(size)
                     .arg(extra);
    }
    void stopDownload(const QString &url) override
    {
        calls << QStringLiteral("stopDownload %1").arg(url);
    }

signals:
    void sigSpeedChange(QString url, qreal bytesPerSecond);
    void sigProgressChange(QString url, quint64 totalSize, quint64 downSize);
    void sigFinish(QString filePath, QString url, QVariantMap errors);
};

// A relay that is only handed on, never used: the download task never calls it.
class FixtureRelay : public QObject, public TaskRelayInterface
{
    Q_OBJECT
    Q_INTERFACES(TaskRelayInterface)

public:
    QString relayName() const override { return QStringLiteral("FixtureRelay"); }
    int listen(RelayListener *) override { return -1; }
    QString serverName(int) const override { return QString(); }
    QByteArray token(int) const override { return QByteArray(); }
    int connectTo(const QString &, const QByteArray &, qint64, RelayListener *) override
    {
        return -1;
    }
    bool send(int, const QVariantMap &) override { return false; }
    void close(int) override { }
};
