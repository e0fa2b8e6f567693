/*
 * Runs one installer download through the bulk-fetch plug-in, taken from the plug-in loader or
 * handed in by the second constructor. bindPlugins initialises the plug-in and connects its
 * progress and finish signals by name to this object's slots. Progress reports are stored and
 * flagged, and a 30 ms timer emits at most one downloadProgress per tick. finished follows the
 * plug-in's finish report, or is queued by start when there is no plug-in.
 */
#include "update/download.h"

#include "hostlink/pluginhelp.h"
#include "hostlink/plugininterfaces.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace {
constexpr int progressTickMs = 30;
// Counted only on ticks that carry a new report. The first 30 such ticks move the baseline; ticks
// up to 60 report no rate figures.
constexpr qint64 baselineTicks = 30;
constexpr qint64 warmUpTicks = 60;
} // namespace

Download::Download(QString url, QString filePath, qint64 fileSize)
    : QObject(nullptr)
    , url(std::move(url))
    , filePath(std::move(filePath))
    , fileSize(fileSize)
{
    PluginHelp *loader = PluginHelp::getInstance(QString(), QList<QString>());
    // The root object itself carries the signals, so keep it as a QObject.
    bindPlugins(loader->getTaskRelayInterface(),
                [loader] { return dynamic_cast<QObject *>(loader->getBulkFetchPlugin()); });
}

Download::Download(QString url, QString filePath, qint64 fileSize, TaskRelayInterface *taskRelay,
                   QObject *bulkFetch)
    : QObject(nullptr)
    , url(std::move(url))
    , filePath(std::move(filePath))
    , fileSize(fileSize)
{
    bindPlugins(taskRelay, [bulkFetch] { return bulkFetch; });
}

void Download::bindPlugins(TaskRelayInterface *relay,
                           const std::function<QObject *()> &bulkFetchSource)
{
    taskRelay = relay;
    qDebug() << "TaskOperator::TaskOperator-------------" << dynamic_cast<QObject *>(taskRelay);
    qDebug() << "-----exePath" << QCoreApplication::applicationFilePath() << filePath << fileSize;
    // Without a relay, bulkFetch stays null, so start queues finished and stop does nothing.
    if (!taskRelay) {
        qDebug() << "Error: taskRelayPlugin fail to load";
        return;
    }
    bulkFetch = bulkFetchSource();
    BulkFetchInterface *plugin = fetcher();
    if (!plugin) {
        qWarning() << "Download: the download plug-in is missing; downloads will not start";
        return;
    }
    plugin->initialize(QCoreApplication::applicationFilePath(), taskRelay, nullptr);
    connectPluginSignal(SIGNAL(sigSpeedChange(QString, qreal)),
                        SLOT(onSpeedChange(QString, qreal)));
    connectPluginSignal(SIGNAL(sigProgressChange(QString, quint64, quint64)),
                        SLOT(onProgressChange(QString, quint64, quint64)));
    connectPluginSignal(SIGNAL(sigFinish(QString, QString, QVariantMap)),
                        SLOT(onDownFinish(QString, QString, QVariantMap)));
}

// Connections made with SIGNAL and SLOT strings fail at run time, not compile time, when the names
// do not match; that failure is only logged.
void Download::connectPluginSignal(const char *signal, const char *slot)
{
    if (!connect(bulkFetch, signal, this, slot))
        qWarning() << "Download: could not connect the plug-in signal" << signal << "to" << slot;
}

BulkFetchInterface *Download::fetcher() const
{
    return qobject_cast<BulkFetchInterface *>(bulkFetch);
}

void Download::start()
{
    // Resetting the counters lets a restarted download take a fresh baseline.
    totalSize = 0;
    downSize = 0;
    tickCount = 0;
    baseRemaining = 0;
    baseReceived = 0;
    progressPending = false;
    BulkFetchInterface *plugin = fetcher();
    if (!plugin) {
        qWarning().noquote() << "Download: the download of" << url
                             << "cannot start: the download plug-in is missing";
        // Queued, so the caller has set up its progress display before it hears of the end.
        QMetaObject::invokeMethod(this, &Download::finished, Qt::QueuedConnection);
        return;
    }
    plugin->configure(2, 20);
    plugin->startDownload(filePath, url, fileSize, QString());
}

void Download::stop()
{
    // Without a plug-in, nothing is stopped and finished is not emitted.
    if (BulkFetchInterface *plugin = fetcher())
        plugin->stopDownload(QString(url));
}

void Download::onSpeedChange(QString, double) { }

void Download::onProgressChange(QString, quint64 totalSize, quint64 downSize)
{
    // Reports arriving between ticks overwrite one another, so each tick emits only the latest
    // totals.
    this->totalSize = qint64(totalSize);
    this->downSize = qint64(downSize);
    progressPending = true;
    if (!progressTimer) {
        // Owned by the task: a task destroyed before the process ends takes its ticking timer
        // along.
        progressTimer = new QTimer(this);
        connect(progressTimer, &QTimer::timeout, this, &Download::onProgressTick);
    }
    // Nothing stops the timer, so it keeps firing; a tick with no new report returns at once.
    if (!progressTimer->isActive())
        progressTimer->start(progressTickMs);
}

void Download::onProgressTick()
{
    if (!progressPending)
        return;
    // For example, suppose the baseline ends with 1,000,000 of 10,000,000 bytes received, and a
    // later report has 4,000,000. That tick emits (4,000,000, 10,000,000, 3,000,000, 9,000,000):
    // the bytes received since the baseline, and the bytes that remained then.
    if (tickCount < baselineTicks) {
        ++tickCount;
        emit downloadProgress(downSize, totalSize, 0, 0);
        baseRemaining = totalSize - downSize;
        baseReceived = downSize;
    } else if (tickCount < warmUpTicks) {
        ++tickCount;
        emit downloadProgress(downSize, totalSize, 0, 0);
    } else {
        emit downloadProgress(downSize, totalSize, downSize - baseReceived, baseRemaining);
    }
    progressPending = false;
}

void Download::onDownFinish(QString filePath, QString url, QVariantMap vErrTbl)
{
    // An empty error table means success. Otherwise its errorString, httpStatus and bytesReceived
    // entries are logged.
    if (vErrTbl.isEmpty()) {
        qInfo().noquote() << "Download: the download of" << url << "is complete:" << filePath;
    } else {
        qWarning().noquote() << QStringLiteral("Download: the download of %1 failed: %2 (HTTP "
                                               "status %3, %4 bytes in the partial file)")
                                    .arg(url, vErrTbl.value(QStringLiteral("errorString")).toString())
                                    .arg(vErrTbl.value(QStringLiteral("httpStatus")).toInt())
                                    .arg(vErrTbl.value(QStringLiteral("bytesReceived")).toLongLong());
    }
    // Emitted alike for success and failure; the signal carries no outcome.
    emit finished();
}
