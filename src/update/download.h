#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QTimer;
class BulkFetchInterface;
class TaskRelayInterface;

// One download of the installer package, carried out by the download plug-in in its worker
// process. Turns the plug-in's stream of progress reports into one paced report per tick.
class Download : public QObject
{
    Q_OBJECT

public:
    Download(QString url, QString filePath, qint64 fileSize);
    // Binds to the given plug-in objects instead of the loader's (a fixture, in tests).
    Download(QString url, QString filePath, qint64 fileSize, TaskRelayInterface *taskRelay,
             QObject *bulkFetch);

    void start();
    void stop();

signals:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal, qint64 bytesTimeReceived,
                          qint64 bytesTimeTotal);
    void finished();

public slots:
    void onSpeedChange(QString url, double speedValue);
    void onProgressChange(QString url, quint64 totalSize, quint64 downSize);
    void onDownFinish(QString filePath, QString url, QVariantMap vErrTbl);
    void onProgressTick();

private:
    void bindPlugins(TaskRelayInterface *relay, const std::function<QObject *()> &bulkFetchSource);
    void connectPluginSignal(const char *signal, const char *slot);
    BulkFetchInterface *fetcher() const;

    QTimer *progressTimer = nullptr;
    QString url;
    QString filePath;
    qint64 fileSize;
    qint64 totalSize = 0;
    qint64 downSize = 0;
    qint64 tickCount = 0;
    qint64 baseRemaining = 0;
    qint64 baseReceived = 0;
    bool progressPending = false;
    QObject *bulkFetch = nullptr;
    TaskRelayInterface *taskRelay = nullptr;
};
