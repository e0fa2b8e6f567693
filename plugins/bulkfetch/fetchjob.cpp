/*
 * The updater's side of one download. Each launch opens a relay channel, starts the worker with
 * four arguments, and writes the channel token to the worker's stdin. On connection it sends the
 * job, including the retries left and the validator that earlier workers reported. It re-emits
 * progress, and it restarts a worker that dies early until no retries are left. m_finished and
 * m_stopped make sure at most one finished signal is sent. ended is emitted only once the worker
 * is gone, with a timer that kills a worker that lingers.
 */
#include "fetchjob.h"

#include "fetchprotocol.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
// How long a worker may take to end after it was told to stop or lost its link.
constexpr int workerGraceMs = 1000;
} // namespace

FetchJob::FetchJob(QString workerPath, TaskRelayInterface *relay, QString filePath, QString url,
                   qint64 size, int retries, QObject *parent)
    : QObject(parent)
    , m_workerPath(std::move(workerPath))
    , m_relay(relay)
    , m_filePath(std::move(filePath))
    , m_url(std::move(url))
    , m_size(size)
    , m_retriesLeft(retries)
{
    // The worker's output goes straight to the updater's own stdout and stderr.
    m_worker.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&m_worker, &QProcess::finished, this, &FetchJob::onWorkerFinished);
    connect(&m_worker, &QProcess::errorOccurred, this, &FetchJob::onWorkerError);
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(workerGraceMs);
    // Each use of the kill timer gives the worker workerGraceMs, one second, to end on its own
    // before it is killed.
    connect(&m_killTimer, &QTimer::timeout, &m_worker, &QProcess::kill);
}

// The link is closed first and the process's signals are cut, so a worker killed here calls back
// into no half-destroyed job. The wait for it to end lasts at most one second.
FetchJob::~FetchJob()
{
    closeLink();
    m_worker.disconnect(this);
    if (m_worker.state() != QProcess::NotRunning) {
        m_worker.kill();
        m_worker.waitForFinished(workerGraceMs);
    }
}

QStringList FetchJob::workerArguments(const QString &serverName)
{
    // These four entries give the worker an argc of 5, which is what BulkFetchPlugin::runWorker
    // checks for.
    return { FetchProtocol::workerMarker, serverName, FetchProtocol::version,
             QString::number(QCoreApplication::applicationPid()) };
}

void FetchJob::start()
{
    launchWorker();
}

void FetchJob::stop()
{
    // Calling stop again, or after a finish, does nothing; a finished job is already shutting its
    // worker down.
    if (m_stopped || m_finished)
        return;
    m_stopped = true;
    m_relay->send(m_channel, { { FetchProtocol::type, FetchProtocol::stop } });
    closeLink();
    // With no worker process running, nothing more will come, so ended is emitted now. Otherwise
    // it comes from onWorkerFinished or from the kill.
    if (m_worker.state() == QProcess::NotRunning)
        emit ended();
    else
        m_killTimer.start();
}

void FetchJob::launchWorker()
{
    // Every launch, including each retry, listens on a new channel with its own token.
    m_channel = m_relay->listen(this);
    if (m_channel < 0) {
        finishWith(errorTable(QStringLiteral("cannot open a link for the download worker")));
        emit ended();
        return;
    }
    m_worker.start(m_workerPath, workerArguments(m_relay->serverName(m_channel)));
    // If the process could not start, onWorkerError has already run.
    if (m_worker.state() == QProcess::NotRunning)
        return; // errorOccurred has had its say
    // The token goes through the pipe, out of sight of other users' process listings.
    m_worker.write(m_relay->token(m_channel) + '\n');
    m_worker.closeWriteChannel();
}

void FetchJob::relayConnected(int)
{
    // A restarted worker resumes with the retries and validator that its predecessor reported
    // last.
    m_relay->send(m_channel,
                  { { FetchProtocol::type, FetchProtocol::job },
                    { FetchProtocol::url, m_url },
                    { FetchProtocol::filePath, m_filePath },
                    { FetchProtocol::size, m_size },
                    { FetchProtocol::retries, m_retriesLeft },
                    { FetchProtocol::validator, m_validator } });
}

void FetchJob::relayMessage(int, const QVariantMap &message)
{
    const QString type = message.value(FetchProtocol::type).toString();
    if (type == FetchProtocol::progress) {
        // The last byte count is kept for the error table if the download fails later.
        m_received = message.value(FetchProtocol::received).toULongLong();
        emit speedChanged(m_url, message.value(FetchProtocol::speed).toDouble());
        emit progressChanged(m_url, message.value(FetchProtocol::total).toULongLong(), m_received);
    } else if (type == FetchProtocol::state) {
        // These values are stored so a worker launched by workerLost carries on from them.
        m_retriesLeft = message.value(FetchProtocol::retries).toInt();
        m_validator = message.value(FetchProtocol::validator).toByteArray();
        // The worker has no log of its own: its reasons for trying again go into the updater's.
        const QString why = message.value(FetchProtocol::reason).toString();
        if (!why.isEmpty())
            qInfo().noquote() << "BulkFetch: the download of" << m_url << "goes on after:" << why
                              << "- retries left:" << m_retriesLeft;
    } else if (type == FetchProtocol::finish) {
        // Closing the link is what lets the worker end.
        closeLink();
        // If the worker ends before the timer runs out, onWorkerFinished stops the timer.
        m_killTimer.start();
        finishWith(message.value(FetchProtocol::errors).toMap());
    } else {
        qWarning() << "BulkFetch: ignored an unexpected message from the worker:" << type;
    }
}

void FetchJob::relayClosed(int)
{
    // The other side has already closed the channel, so only the number is cleared.
    m_channel = -1;
    // A worker without its link is no use; make sure it is gone, then judge by its end.
    if (m_worker.state() != QProcess::NotRunning)
        m_killTimer.start();
}

void FetchJob::onWorkerFinished(int exitCode, QProcess::ExitStatus status)
{
    // Any end of the worker cancels a pending kill and closes the link.
    m_killTimer.stop();
    closeLink();
    // After a stop or a finish the end was expected, so only ended follows.
    if (m_stopped || m_finished) {
        emit ended();
        return;
    }
    // An end before any finish message counts as a lost worker, which leads to a retry or an
    // error.
    workerLost(status == QProcess::CrashExit
                   ? QStringLiteral("the download worker crashed")
                   : QStringLiteral("the download worker ended with code %1").arg(exitCode));
}

void FetchJob::onWorkerError(QProcess::ProcessError error)
{
    // Other errors, such as a crash, are always followed by finished, which handles them.
    if (error != QProcess::FailedToStart)
        return; // the end of a started worker arrives through finished
    closeLink();
    const QString why = QStringLiteral("cannot start the download worker \"%1\": %2")
                            .arg(m_workerPath, m_worker.errorString());
    // A stopped job reports no error, only that it has ended.
    if (m_stopped) {
        emit ended();
        return;
    }
    finishWith(errorTable(why));
    emit ended();
}

void FetchJob::workerLost(const QString &why)
{
    // With 2 retries there are two relaunches, and the third loss reports the error. Note that
    // state messages from the worker can also lower m_retriesLeft.
    if (m_retriesLeft <= 0) {
        finishWith(errorTable(why));
        emit ended();
        return;
    }
    --m_retriesLeft;
    qWarning() << "BulkFetch:" << why << "while fetching" << m_url
               << "; starting another one, retries left:" << m_retriesLeft;
    launchWorker();
}

void FetchJob::finishWith(const QVariantMap &errors)
{
    // After a stop, or after the first finish, nothing more is reported.
    if (m_finished || m_stopped)
        return;
    m_finished = true;
    emit finished(m_filePath, m_url, errors);
}

void FetchJob::closeLink()
{
    // Closing twice is harmless; -1 marks a channel that is not open.
    if (m_channel < 0)
        return;
    m_relay->close(m_channel);
    m_channel = -1;
}

QVariantMap FetchJob::errorTable(const QString &why) const
{
    qWarning() << "BulkFetch: download of" << m_url << "failed:" << why;
    // httpStatus 0 means no HTTP answer; bytesReceived is the last count the worker reported.
    return { { FetchProtocol::errorString, why },
             { FetchProtocol::httpStatus, 0 },
             { FetchProtocol::bytesReceived, m_received } };
}
