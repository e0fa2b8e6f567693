#pragma once

#include "plugininterfaces.h"

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

// The updater's side of one download: runs a worker process for it, restarts the worker when
// it dies early, and turns the worker's messages into reports. It reports one finish, or
// nothing at all once stopped.
class FetchJob : public QObject, public RelayListener
{
    Q_OBJECT

public:
    FetchJob(QString workerPath, TaskRelayInterface *relay, QString filePath, QString url,
             qint64 size, int retries, QObject *parent = nullptr);
    ~FetchJob() override;

    QString url() const { return m_url; }
    QString filePath() const { return m_filePath; }
    void start();
    // Tells the worker to stop and makes sure it ends within a second; reports nothing more.
    void stop();

    // The worker's command line after the program: exactly four entries, the first of which
    // carries the marker that makes the program start in worker mode.
    static QStringList workerArguments(const QString &serverName);

    void relayConnected(int channel) override;
    void relayMessage(int channel, const QVariantMap &message) override;
    void relayClosed(int channel) override;

signals:
    void speedChanged(const QString &url, double bytesPerSecond);
    void progressChanged(const QString &url, quint64 totalSize, quint64 downSize);
    void finished(const QString &filePath, const QString &url, const QVariantMap &errors);
    // The worker is gone and nothing more will come from this job.
    void ended();

private:
    void launchWorker();
    void onWorkerFinished(int exitCode, QProcess::ExitStatus status);
    void onWorkerError(QProcess::ProcessError error);
    void workerLost(const QString &why);
    void finishWith(const QVariantMap &errors);
    void closeLink();
    QVariantMap errorTable(const QString &why) const;

    const QString m_workerPath;
    TaskRelayInterface *m_relay;
    const QString m_filePath;
    const QString m_url;
    const qint64 m_size;
    int m_retriesLeft;
    QByteArray m_validator;
    quint64 m_received = 0;
    int m_channel = -1;
    bool m_finished = false;
    bool m_stopped = false;
    QProcess m_worker;
    QTimer m_killTimer;
};
