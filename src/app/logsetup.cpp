/*
 * Places the GUI run's logs under a per-executable cache folder, names each run's file after its
 * start time, and keeps the Update folder pruned to the newest few.
 */
#include "logsetup.h"

#include <logmanager.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr int keptLogs = 12;

QString updateLogDir()
{
    return getLogDirPath() + QLatin1String("/Update");
}

} // namespace

QString getLogDirPath()
{
    // baseName stops at the first dot, so an executable named Updater.v2.exe gives a folder called
    // Updater.
    const QString base = QDir::cleanPath(
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QDir::separator()
        + QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    QDir().mkpath(base);
    const QString log = QDir::cleanPath(base + QDir::separator() + QLatin1String("log"));
    if (!QDir(log).exists())
        QDir().mkpath(log);
    return log;
}

void removeOldLogs(int keep, const QString &folder)
{
    QDir dir(folder);
    // Newest first, "." and ".." included: the count below relies on both being in the list.
    QFileInfoList entries = dir.entryInfoList(dir.filter(), QDir::Time);
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        // With keep at 12, a list of 17 entries including the two dots loses its oldest until 13
        // remain, that is 11 besides the dots.
        if (entries.size() - 2 <= keep - 1)
            return;
        const QString name = entries.at(i).fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        QFile::remove(folder + QDir::separator() + name);
        entries.removeAt(i);
    }
}

QString logFileName(const QDateTime &start)
{
    return QStringLiteral("Update_Log_%1").arg(start.toString(QStringLiteral("yyyyMMddhhmmss")));
}

void startLog(LogManager &logManager)
{
    logManager.InitLog(updateLogDir(), logFileName(QDateTime::currentDateTime()), true);
    removeOldLogs(keptLogs, updateLogDir());
}
