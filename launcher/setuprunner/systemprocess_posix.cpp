#include "systemprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool SystemProcess::isExecutableRunning(const QString &path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    const QStringList pids
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid == ownPid || pid.front() < u'0' || pid.front() > u'9')
            continue;
        QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        // A binary replaced while it runs still counts as that host.
        target.remove(QStringLiteral(" (deleted)"));
        if (target == wanted)
            return true;
    }
    return false;
}

bool SystemProcess::runElevatedAndWait(const QString &, int *, QString *error)
{
    *error = QStringLiteral("elevation is only available on Windows");
    return false;
}
