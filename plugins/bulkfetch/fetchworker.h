#pragma once

#include "plugininterfaces.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Transfer;

// The worker process's side: connects back to the updater, runs the one job it is given and
// reports on it. It lives only as long as its link: when the updater goes, so does the worker.
class FetchWorker : public QObject, public RelayListener
{
    Q_OBJECT

public:
    enum ExitCode { Done = 0, BadCommandLine = 1, LinkLost = 2 };

    explicit FetchWorker(TaskRelayInterface *relay, QObject *parent = nullptr);

    // Runs until the job is over and the updater has let go, or the link drops. Only the process
    // updaterProcessId, of this user, is given the token and may hand over a job.
    int run(const QString &serverName, const QByteArray &token, qint64 updaterProcessId);

    void relayConnected(int channel) override;
    void relayMessage(int channel, const QVariantMap &message) override;
    void relayClosed(int channel) override;

private:
    void startJob(const QVariantMap &message);
    void end(int exitCode);

    TaskRelayInterface *m_relay;
    int m_channel = -1;
    QPointer<Transfer> m_transfer;
    bool m_reportedFinish = false;
    QEventLoop m_loop;
    QTimer m_farewell;
};
