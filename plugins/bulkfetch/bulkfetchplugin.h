#pragma once

#include "plugininterfaces.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

class FetchJob;

// Downloads files in worker processes: this same object drives them from the updater
// (initialize … stopDownload) and, inside a worker, runs the transfer (runWorker).
class BulkFetchPlugin : public QObject, public BulkFetchInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BulkFetchInterface_iid)
    Q_INTERFACES(BulkFetchInterface)

public:
    QString fetchName() const override { return QStringLiteral("BulkFetchPlugin"); }

    int runWorker(int argc, char **argv, TaskRelayInterface *taskRelay) override;
    void initialize(const QString &applicationFilePath, TaskRelayInterface *taskRelay,
                    void *reserved) override;
    void configure(int maxParallelDownloads, int retriesPerDownload) override;
    void startDownload(const QString &filePath, const QString &url, qint64 size,
                       const QString &extra) override;
    void stopDownload(const QString &url) override;

signals:
    void sigSpeedChange(QString url, qreal bytesPerSecond);
    void sigProgressChange(QString url, quint64 totalSize, quint64 downSize);
    void sigFinish(QString filePath, QString url, QVariantMap errors);

private:
    FetchJob *findJob(const QString &url) const;
    bool mayStart(const FetchJob *job) const;
    void startWaitingJobs();
    void onJobFinished(FetchJob *job, const QString &filePath, const QString &url,
                       const QVariantMap &errors);
    void onJobEnded(FetchJob *job);

    QString m_workerPath;
    TaskRelayInterface *m_relay = nullptr;
    int m_maxParallel = 1;
    int m_retries = 0;
    // Inside startDownload: a job that ends now is reported once the call has returned.
    bool m_starting = false;
    // Jobs that still answer to their address, started or waiting, in order of arrival.
    QList<FetchJob *> m_jobs;
    // Jobs whose worker may still be running, including stopped ones on their way out.
    QList<FetchJob *> m_running;
};
