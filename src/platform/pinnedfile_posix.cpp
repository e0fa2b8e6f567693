#include "pinnedfile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace Platform {

namespace {

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a file with these attributes must not be run for this user; empty when it may.
std::string attributeProblem(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    if (info.st_uid != geteuid())
        return "it belongs to user " + std::to_string(info.st_uid) + ", not to user "
            + std::to_string(geteuid());
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return "others may write to it";
    return {};
}

} // namespace

PinnedFile PinnedFile::open(const std::string &path, std::string *error)
{
    PinnedFile file;
    // No link is followed at the end of the path, and a FIFO planted there cannot block us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? "it is a symbolic link" : systemError("it cannot be opened");
        return file;
    }
    struct stat info = {};
    if (fstat(fd, &info) != 0) {
        *error = systemError("its attributes cannot be read");
        ::close(fd);
        return file;
    }
    const std::string problem = attributeProblem(info);
    if (!problem.empty()) {
        *error = problem;
        ::close(fd);
        return file;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.m_fd = fd;
    file.m_path = path;
    return file;
}

bool PinnedFile::isOpen() const
{
    return m_fd >= 0;
}

long long PinnedFile::read(char *buffer, long long size)
{
    ssize_t got = 0;
    do {
        got = ::read(m_fd, buffer, size_t(size));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool PinnedFile::rewind()
{
    return lseek(m_fd, 0, SEEK_SET) == 0;
}

bool PinnedFile::sealInMemory(std::string *error)
{
    struct stat info = {};
    if (m_fd < 0 || fstat(m_fd, &info) != 0 || !rewind()) {
        *error = systemError("it cannot be read from its start");
        return false;
    }
    const int copy = memfd_create("package", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0) {
        *error = systemError("no sealed copy can be made");
        return false;
    }
    for (off_t copied = 0; copied < info.st_size;) {
        const ssize_t sent = sendfile(copy, m_fd, nullptr, size_t(info.st_size - copied));
        if (sent <= 0) {
            *error = sent < 0 ? systemError("it cannot be copied into sealed memory")
                              : "it shrank while it was copied into sealed memory";
            ::close(copy);
            return false;
        }
        copied += sent;
    }
    // From here on nobody can write, grow or shrink the copy, nor lift the seals again.
    if (fcntl(copy, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        *error = systemError("its copy cannot be sealed");
        ::close(copy);
        return false;
    }
    close();
    m_fd = copy;
    return true;
}

bool PinnedFile::map(const char **bytes, long long *size)
{
    struct stat info = {};
    if (!m_view && (m_fd < 0 || fstat(m_fd, &info) != 0))
        return false;
    if (!m_view && info.st_size > 0) {
        void *view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, m_fd, 0);
        if (view == MAP_FAILED)
            return false;
        m_view = static_cast<const char *>(view);
        m_viewSize = info.st_size;
    }
    *bytes = m_view;
    *size = m_viewSize;
    return true;
}

void PinnedFile::close()
{
    if (m_view)
        munmap(const_cast<char *>(m_view), size_t(m_viewSize));
    m_view = nullptr;
    m_viewSize = 0;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ProcessOutcome PinnedFile::run(const std::vector<std::string> &arguments, bool, int timeoutMs) const
{
    ProcessOutcome outcome;
    if (m_fd < 0)
        return outcome;
    // A download never carries the execute permission; the file is ours, so we may add it.
    struct stat info = {};
    if (fstat(m_fd, &info) == 0 && !(info.st_mode & S_IXUSR))
        fchmod(m_fd, (info.st_mode & 07777) | S_IXUSR);

    // The child runs the open file through its own descriptor table: the descriptor is kept open
    // across the start (dup2 onto itself clears close-on-exec), so a script's interpreter can
    // read the same file too. Its first argument still names the package.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(m_path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, m_fd, m_fd);
    posix_spawn_file_actions_addchdir_np(&actions, folderOf(m_path).c_str());
    pid_t pid = 0;
    const int started = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return outcome;
    outcome.started = true;
    outcome.id = pid;
    if (timeoutMs == 0)
        return outcome;

    int status = 0;
    for (int waited = 0;; waited += 20) {
        const pid_t ended = waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            return outcome;
        if (timeoutMs >= 0 && waited >= timeoutMs)
            return outcome;
        if (timeoutMs >= 0)
            usleep(20 * 1000);
    }
    outcome.finished = true;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

} // namespace Platform
