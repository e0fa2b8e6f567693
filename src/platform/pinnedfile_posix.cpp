#include "pinnedfile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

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

// Kernels since 6.3 take an explicit choice of whether a memory file may be executed; older ones
// refuse the flag, and their memory files may always be.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

int createMemoryFile(const char *name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (fd >= 0 || errno != EINVAL)
        return fd;
    return memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

// Starts the open file fd through the child's own descriptor table (dup2 onto itself clears
// close-on-exec, so a script's interpreter can read it too). The posix_spawn result: 0 or the
// error of the start.
int spawnOpenFile(int fd, char *const argv[], const std::string &folder, pid_t *pid)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, fd);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int started = posix_spawn(pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// A number read from the first word of a file; -1 when it is missing or not a number ("max").
long long numberIn(const std::string &path)
{
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(word);
}

long long availableMemory()
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    long long kiB = 0;
    std::string unit;
    while (in >> name >> kiB >> unit) {
        if (name == "MemAvailable:")
            return kiB * 1024;
    }
    return -1;
}

// The least room left under the limits of group and of every group above it in the hierarchy
// mounted at root, or -1 when none has a limit. v1 writes "no limit" as a huge number.
long long groupRoom(const std::string &root, std::string group, const char *limitName,
                    const char *usageName)
{
    long long room = -1;
    for (;;) {
        const std::string folder = root + (group == "/" ? "" : group);
        const long long limit = numberIn(folder + "/" + limitName);
        const long long usage = numberIn(folder + "/" + usageName);
        if (limit >= 0 && limit < (1LL << 62) && usage >= 0) {
            const long long left = std::max(0LL, limit - usage);
            room = room < 0 ? left : std::min(room, left);
        }
        if (group.empty() || group == "/")
            return room;
        group = folderOf(group);
    }
}

// The room under this process's control groups: lines "0::<group>" (v2) and
// "<n>:<controllers>:<group>" (v1, of which only the memory controller's counts).
long long controlGroupRoom()
{
    std::ifstream in("/proc/self/cgroup");
    long long room = -1;
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        std::vector<long long> found;
        if (controllers.empty()) {
            for (const char *root : { "/sys/fs/cgroup", "/sys/fs/cgroup/unified" })
                found.push_back(groupRoom(root, group, "memory.max", "memory.current"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            found.push_back(groupRoom("/sys/fs/cgroup/memory", group, "memory.limit_in_bytes",
                                      "memory.usage_in_bytes"));
        }
        for (const long long left : found) {
            if (left >= 0)
                room = room < 0 ? left : std::min(room, left);
        }
    }
    return room;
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

long long PinnedFile::size() const
{
    struct stat info = {};
    if (m_fd < 0 || fstat(m_fd, &info) != 0)
        return -1;
    return info.st_size;
}

bool PinnedFile::sealInMemory(std::string *error)
{
    struct stat info = {};
    if (m_fd < 0 || fstat(m_fd, &info) != 0 || !rewind()) {
        *error = systemError("it cannot be read from its start");
        return false;
    }
    const int copy = createMemoryFile("package");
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
    // Mapped with every page in place, the copy counts as this process's own memory when the
    // system must end something for want of memory: it is never another program that pays.
    void *view = nullptr;
    if (info.st_size > 0) {
        view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED | MAP_POPULATE, copy, 0);
        if (view == MAP_FAILED) {
            *error = systemError("its sealed copy cannot be mapped");
            ::close(copy);
            return false;
        }
    }
    close();
    m_fd = copy;
    m_view = static_cast<const char *>(view);
    m_viewSize = info.st_size;
    return true;
}

long long PinnedFile::memoryRoom(std::string *basis)
{
    const long long available = availableMemory();
    const long long inGroup = controlGroupRoom();
    if (inGroup >= 0 && (available < 0 || inGroup < available)) {
        *basis = "the memory limit of its control group";
        return inGroup;
    }
    *basis = "the system's available memory";
    return available;
}

std::string PinnedFile::sealedCopyExecProblem()
{
    const int probe = createMemoryFile("probe");
    if (probe < 0)
        return systemError("memory files may not be executed here: none that may be can be made");
    fchmod(probe, S_IRWXU);
    // An empty file passes the permission checks of a start and then fails as no program
    // (ENOEXEC); a refusal to execute memory files fails the permission check itself.
    char name[] = "probe";
    char *argv[] = { name, nullptr };
    pid_t pid = 0;
    const int started = spawnOpenFile(probe, argv, {}, &pid);
    ::close(probe);
    if (started == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {};
    }
    if (started == ENOEXEC)
        return {};
    return std::string("memory files may not be executed here: ") + std::strerror(started);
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

    // Its first argument still names the package.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(m_path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int started = spawnOpenFile(m_fd, argv.data(), folderOf(m_path), &pid);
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
    outcome.crashed = WIFSIGNALED(status);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

} // namespace Platform
