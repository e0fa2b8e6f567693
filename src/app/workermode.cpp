/*
 * Runs the process as the download plug-in's worker: it creates a non-GUI application, prepares
 * the plug-in's folder, looks up both plug-ins and hands over argc, argv and the relay.
 */
#include "workermode.h"

#include "hostlink/pluginhelp.h"
#include "logsetup.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace {

constexpr int missingPluginExitCode = -1;

} // namespace

int runWorkerMode(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QList<QString> names { PluginHelp::pluginFileName(QStringLiteral("BulkFetchPlugin")),
                                 PluginHelp::pluginFileName(QStringLiteral("TaskRelayPlugin")) };

    // The plug-in keeps its own files there; it only has to exist before the plug-in runs.
    QDir().mkpath(getLogDirPath() + QLatin1String("/Update") + QLatin1String("/DownFileProcess"));

    BulkFetchInterface *bulkFetch = PluginHelp::getInstance(QString(), names)->getBulkFetchPlugin();
    TaskRelayInterface *taskRelay
        = PluginHelp::getInstance(QString(), QList<QString>())->getTaskRelayInterface();
    // Only the download plug-in is checked; the relay pointer goes to runWorker as the lookup
    // returned it.
    if (!bulkFetch) {
        qWarning() << "Worker mode: the download plug-in" << names.first()
                   << "is missing, so there is nothing to run";
        return missingPluginExitCode;
    }
    return bulkFetch->runWorker(argc, argv, taskRelay);
}
