/*
 * The download plug-in, which works in two roles. In the updater it queues FetchJobs in m_jobs in
 * arrival order. It starts them while fewer than m_maxParallel are running and no running job
 * writes the same file. It forwards their speed, progress and finish signals, deletes each job
 * once it reports it has ended, and then starts waiting jobs. In a worker process, runWorker
 * checks the command line that FetchJob::workerArguments builds, reads the link token from stdin,
 * and hands control to a FetchWorker until it ends.
 */
#include "bulkfetchplugin.h"

#include "fetchjob.h"
#include "fetchprotocol.h"
#include "fetchworker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QTimer>

int BulkFetchPlugin::runWorker(int argc, char **argv, TaskRelayInterface *taskRelay)
{
    // The expected argv is the program, the marker, the server name, the protocol version and the
    // updater's process id, which is five entries. The id is parsed only when all five are
    // present.
    const qint64 updaterProcessId = argc == 5 ? QByteArray(argv[4]).toLongLong() : 0;
    if (argc != 5 || !QString::fromLocal8Bit(argv[1]).contains(FetchProtocol::workerMarker)
        || QString::fromLocal8Bit(argv[3]) != FetchProtocol::version || !taskRelay
        || !QCoreApplication::instance() || updaterProcessId <= 0) {
        qWarning() << "BulkFetch worker: not started the way this build starts its workers";
        return FetchWorker::BadCommandLine;
    }
    // The token arrives on stdin as the first line. trimmed drops the newline that FetchJob writes
    // after it.
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        qWarning() << "BulkFetch worker: cannot read the link's token";
        return FetchWorker::BadCommandLine;
    }
    const QByteArray token = input.readLine().trimmed();
    qInfo() << "BulkFetch worker: started for the updater with process id" << updaterProcessId;
    // Requests from the worker use the system's proxy settings.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    FetchWorker worker(taskRelay);
    // Blocks in the worker's event loop, and its exit code becomes the process's.
    return worker.run(QString::fromLocal8Bit(argv[2]), token, updaterProcessId);
}

void BulkFetchPlugin::initialize(const QString &applicationFilePath, TaskRelayInterface *taskRelay,
                                 void *)
{
    // The application's own path is kept so it can be started again in worker mode.
    m_workerPath = applicationFilePath;
    m_relay = taskRelay;
}

void BulkFetchPlugin::configure(int maxParallelDownloads, int retriesPerDownload)
{
    // Values are clamped: configure(0, -3) gives one parallel download and no retries.
    m_maxParallel = qMax(1, maxParallelDownloads);
    m_retries = qMax(0, retriesPerDownload);
}

void BulkFetchPlugin::startDownload(const QString &filePath, const QString &url, qint64 size,
                                    const QString &)
{
    // Only jobs still in m_jobs are checked; a stopped or finished job has left it, so its url can
    // be requested again.
    if (findJob(url)) {
        qWarning() << "BulkFetch: already fetching" << url << "; the second request is ignored";
        return;
    }
    if (!m_relay) {
        qWarning() << "BulkFetch: not initialized; cannot fetch" << url;
        const QVariantMap errors { { FetchProtocol::errorString,
                                     QStringLiteral("the download plug-in is not initialized") },
                                   { FetchProtocol::httpStatus, 0 },
                                   { FetchProtocol::bytesReceived, 0 } };
        // Queued, so the caller always hears of the end after its call returned.
        QMetaObject::invokeMethod(
            this, [this, filePath, url, errors] { emit sigFinish(filePath, url, errors); },
            Qt::QueuedConnection);
        return;
    }
    // Each job is parented to the plug-in.
    auto *job = new FetchJob(m_workerPath, m_relay, filePath, url, size, m_retries, this);
    connect(job, &FetchJob::speedChanged, this, &BulkFetchPlugin::sigSpeedChange);
    connect(job, &FetchJob::progressChanged, this, &BulkFetchPlugin::sigProgressChange);
    connect(job, &FetchJob::finished, this,
            [this, job](const QString &path, const QString &address, const QVariantMap &errors) {
                onJobFinished(job, path, address, errors);
            });
    connect(job, &FetchJob::ended, this, [this, job] { onJobEnded(job); });
    m_jobs << job;
    // Keeps the flag up while jobs start, so a job that finishes during its own start has its
    // finish queued.
    m_starting = true;
    startWaitingJobs();
    m_starting = false;
}

void BulkFetchPlugin::stopDownload(const QString &url)
{
    FetchJob *job = findJob(url);
    if (!job)
        return;
    // Removing the job frees its url at once. A running job stays in m_running until its worker
    // ends, while a waiting one has no worker and is deleted.
    m_jobs.removeOne(job);
    if (m_running.contains(job))
        job->stop();
    else
        job->deleteLater();
}

FetchJob *BulkFetchPlugin::findJob(const QString &url) const
{
    for (FetchJob *job : m_jobs) {
        if (job->url() == url)
            return job;
    }
    return nullptr;
}

// One worker per target file at a time: a download started again right after its stop waits
// for the old worker to let go of the partial file.
bool BulkFetchPlugin::mayStart(const FetchJob *job) const
{
    // With m_maxParallel 2 and two jobs in m_running, nothing more starts until one of them ends.
    if (m_running.contains(job) || m_running.size() >= m_maxParallel)
        return false;
    for (const FetchJob *running : m_running) {
        if (running->filePath() == job->filePath())
            return false;
    }
    return true;
}

void BulkFetchPlugin::startWaitingJobs()
{
    // A start may end a job at once and change the list.
    const QList<FetchJob *> jobs = m_jobs;
    // A job removed from m_jobs during this pass is skipped.
    for (FetchJob *job : jobs) {
        if (!m_jobs.contains(job) || !mayStart(job))
            continue;
        // The job is added before start, so an ended signal during start finds it in m_running to
        // remove.
        m_running << job;
        job->start();
    }
}

void BulkFetchPlugin::onJobFinished(FetchJob *job, const QString &filePath, const QString &url,
                                    const QVariantMap &errors)
{
    // The url is free again as soon as the finish is known, even if the worker is still shutting
    // down.
    m_jobs.removeOne(job);
    if (!m_starting) {
        emit sigFinish(filePath, url, errors);
        return;
    }
    // A download that cannot even start ends after startDownload returned, as the caller may
    // connect to the end only then.
    QMetaObject::invokeMethod(
        this, [this, filePath, url, errors] { emit sigFinish(filePath, url, errors); },
        Qt::QueuedConnection);
}

void BulkFetchPlugin::onJobEnded(FetchJob *job)
{
    // The object is deleted later because this runs inside the job's own signal. The next start is
    // pushed to the event loop so no new worker starts from inside that signal.
    m_jobs.removeOne(job);
    m_running.removeOne(job);
    job->deleteLater();
    QTimer::singleShot(0, this, &BulkFetchPlugin::startWaitingJobs);
}
