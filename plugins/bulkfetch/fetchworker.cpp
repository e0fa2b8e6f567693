/*
 * The worker process's side of a download. run connects to the updater over the relay and blocks
 * in a local event loop. The first job message creates a Transfer, whose state, progress and
 * finish signals go back over the link as protocol messages. The loop ends with an exit code when
 * the updater sends stop, when the link closes, or when the farewell timer runs out after the
 * finish.
 */
#include "fetchworker.h"

#include "fetchprotocol.h"
#include "transfer.h"

#include <QDebug>

namespace {
// After its finish report the worker waits this long for the updater to close the link.
constexpr int farewellMs = 5000;
} // namespace

FetchWorker::FetchWorker(TaskRelayInterface *relay, QObject *parent)
    : QObject(parent)
    , m_relay(relay)
{
    m_farewell.setSingleShot(true);
    m_farewell.setInterval(farewellMs);
    // If the updater does not close the link within farewellMs after the finish, the worker ends
    // on its own.
    connect(&m_farewell, &QTimer::timeout, this, [this] { end(Done); });
}

int FetchWorker::run(const QString &serverName, const QByteArray &token, qint64 updaterProcessId)
{
    // The updater's process id goes along with the token for connecting. The loop runs until end
    // calls exit, and its code is the worker's result.
    m_channel = m_relay->connectTo(serverName, token, updaterProcessId, this);
    return m_loop.exec();
}

void FetchWorker::relayConnected(int) { }

void FetchWorker::relayMessage(int, const QVariantMap &message)
{
    const QString type = message.value(FetchProtocol::type).toString();
    // Only one job is run: a second job, or one after the finish, falls through to the warning.
    if (type == FetchProtocol::job && !m_transfer && !m_reportedFinish) {
        startJob(message);
    } else if (type == FetchProtocol::stop) {
        qInfo() << "BulkFetch worker: stopped by the updater";
        end(Done);
    } else {
        qWarning() << "BulkFetch worker: ignored an unexpected message" << type;
    }
}

void FetchWorker::relayClosed(int)
{
    m_channel = -1;
    // A close after the finish is the normal end, while one before it means the link was lost.
    if (!m_reportedFinish)
        qWarning() << "BulkFetch worker: the link to the updater is gone; stopping";
    end(m_reportedFinish ? Done : LinkLost);
}

void FetchWorker::startJob(const QVariantMap &message)
{
    TransferJob job;
    job.url = QUrl(message.value(FetchProtocol::url).toString());
    job.target = message.value(FetchProtocol::filePath).toString();
    job.expectedSize = message.value(FetchProtocol::size).toLongLong();
    job.retries = message.value(FetchProtocol::retries).toInt();
    job.validator = message.value(FetchProtocol::validator).toByteArray();
    // The worker is the parent, so the Transfer lives as long as the worker.
    m_transfer = new Transfer(job, this);
    connect(m_transfer, &Transfer::stateChanged, this,
            [this](int retriesLeft, const QByteArray &validator, const QString &why) {
                m_relay->send(m_channel,
                              { { FetchProtocol::type, FetchProtocol::state },
                                { FetchProtocol::retries, retriesLeft },
                                { FetchProtocol::validator, validator },
                                { FetchProtocol::reason, why } });
            });
    connect(m_transfer, &Transfer::progress, this,
            [this](qint64 total, qint64 received, double bytesPerSecond) {
                m_relay->send(m_channel,
                              { { FetchProtocol::type, FetchProtocol::progress },
                                { FetchProtocol::total, total },
                                { FetchProtocol::received, received },
                                { FetchProtocol::speed, bytesPerSecond } });
            });
    connect(m_transfer, &Transfer::finished, this, [this](const QVariantMap &errors) {
        // Set before the send, so a close that follows counts as a normal end.
        m_reportedFinish = true;
        m_relay->send(
            m_channel,
            { { FetchProtocol::type, FetchProtocol::finish }, { FetchProtocol::errors, errors } });
        m_farewell.start();
    });
    m_transfer->start();
}

void FetchWorker::end(int exitCode)
{
    // Stops any running transfer and closes the link at most once, then makes run return exitCode.
    if (m_transfer)
        m_transfer->stop();
    if (m_channel >= 0) {
        m_relay->close(m_channel);
        m_channel = -1;
    }
    m_loop.exit(exitCode);
}
