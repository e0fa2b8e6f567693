/*
 * POSIX process helpers for the setup runner, built on posix_spawn, waitpid and /proc. spawnIn
 * starts a program with its path as its only argument, in a given folder and, if asked, in a new
 * session. runAndWait blocks until that child ends. startWatched polls it for a limited time and
 * leaves it running if it outlives the watch. isExecutableRunning scans /proc and compares each
 * process's executable with the resolved path.
 */
#include "systemprocess.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "systemfiles.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

// The current environment is handed unchanged to every spawned program.
extern char **environ;

namespace {

// Starts program in folder, in a session of its own when newSession; its process id, or 0 (error
// set) when it did not start.
pid_t spawnIn(const std::string &program, const std::string &folder, bool newSession,
              std::string *error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes into folder before it runs the program, so relative paths inside it
    // resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (newSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // The program's own path is argv[0], and no other arguments follow.
    char *argv[] = { const_cast<char *>(program.c_str()), nullptr };
    pid_t pid = 0;
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result == 0)
        return pid;
    // posix_spawn returns the error number itself instead of setting errno, so strerror takes the
    // result.
    if (error)
        *error = std::strerror(result);
    return 0;
}

} // namespace

std::vector<std::string> SystemProcess::arguments(int argc, char *argv[])
{
    // Drops argv[0] when present. With argc 0 both ends are argv, giving an empty list.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool SystemProcess::isExecutableRunning(const std::string &path)
{
    char resolved[PATH_MAX];
    // realpath resolves symlinks and relative parts, so the path compares equal to the absolute
    // targets read for running processes. A path that does not exist means nothing runs it.
    if (!realpath(path.c_str(), resolved))
        return false;
    const std::string wanted = resolved;
    const std::string deleted = " (deleted)";
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    const long long ownPid = getpid();
    bool found = false;
    while (const dirent *entry = readdir(proc)) {
        // Only the numeric entries of /proc are processes.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const long long pid = std::atoll(entry->d_name);
        if (pid == ownPid)
            continue;
        std::string target = Platform::processExecutable(pid);
        // A binary replaced while it runs still counts as that host.
        if (target.size() > deleted.size()
            && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
            target.resize(target.size() - deleted.size());
        if (target == wanted) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// The elevated flag has no effect here; the program runs with the launcher's own rights.
Platform::ProcessOutcome SystemProcess::runAndWait(const std::string &program,
                                                   const std::string &folder, bool,
                                                   std::string *error)
{
    Platform::ProcessOutcome outcome;
    const pid_t pid = spawnIn(program, folder, false, error);
    if (pid == 0)
        return outcome;
    outcome.started = true;
    outcome.id = pid;
    int status = 0;
    pid_t ended = 0;
    // A wait interrupted by a signal is retried, so an EINTR is not mistaken for an unknown end.
    do {
        ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended != pid)
        return outcome;
    outcome.finished = true;
    outcome.crashed = WIFSIGNALED(status);
    // A signal death is shown shell-style as 128 plus the signal number; for example, SIGKILL (9)
    // gives 137.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

SystemProcess::WatchedStart SystemProcess::startWatched(const std::string &program, int watchMs)
{
    WatchedStart result;
    const pid_t pid = spawnIn(program, SystemFiles::folderOf(program), true, nullptr);
    if (pid == 0)
        return result;
    result.started = true;
    // With watchMs 0 the deadline is already due, so the loop checks the child once and returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchMs);
    int status = 0;
    // The sleep runs only between rounds, so the first check comes at once and later ones about
    // every 50 ms.
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        // On a timeout the child is not reaped and keeps running, and the result has started set
        // but ended unset.
        if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return result;
    }
    result.ended = true;
    result.crashed = WIFSIGNALED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
