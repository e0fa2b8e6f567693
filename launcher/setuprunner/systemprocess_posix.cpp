#include "systemprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char **environ;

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

SystemProcess::WatchedStart SystemProcess::startWatched(const QString &program, int watchMs)
{
    WatchedStart result;
    QByteArray path = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(QFileInfo(program).absolutePath());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char *argv[] = { path.data(), nullptr };
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return result;
    result.started = true;
    int status = 0;
    for (const QDeadlineTimer deadline(watchMs);; QThread::msleep(50)) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if ((ended < 0 && errno != EINTR) || deadline.hasExpired())
            return result;
    }
    result.ended = true;
    result.crashed = WIFSIGNALED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
