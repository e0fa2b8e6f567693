#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

namespace Platform {

// A package held open from its check to its start, so that the bytes checked are the bytes run:
// nobody can change, replace or move it in between.
class PinnedFile
{
public:
    PinnedFile() = default;
    ~PinnedFile();
    PinnedFile(PinnedFile &&other) noexcept;
    PinnedFile &operator=(PinnedFile &&other) noexcept;
    PinnedFile(const PinnedFile &) = delete;
    PinnedFile &operator=(const PinnedFile &) = delete;

    // Opens path (UTF-8) for reading without following a link. POSIX: it must be a regular file
    // owned by this user and writable by nobody else. Windows: it must be a plain file, and
    // writing, deleting and renaming it are refused to everyone while it is held. On failure the
    // result is not open and error says why.
    static PinnedFile open(const std::string &path, std::string *error);

    bool isOpen() const;
    const std::string &path() const { return m_path; }

    // Reads on from the current position: the count read, 0 at the end, -1 on an error.
    long long read(char *buffer, long long size);
    // Back to the first byte, for a reader that comes after another.
    bool rewind();

    // The size in bytes of what is held; -1 when it cannot be read.
    long long size() const;

    // Linux: copies the file into sealed memory that nobody, not even this user, can change any
    // more, and holds that copy instead: everything after reads, maps and runs the copy, whose
    // pages stay mapped (counted against this process when the system chooses what to end for
    // want of memory). Windows: nothing to do, the held handle already refuses writes to
    // everyone. False, with error, when no sealed copy can be made; the file itself is then still
    // held.
    bool sealInMemory(std::string *error);

    // POSIX: the memory this process may still take, in bytes: the smaller of the system's
    // available memory and the room left under the memory limit of its control group and of each
    // group above it (cgroup v2, or the memory controller of v1); basis says which of these
    // decides. -1 when none is known (Windows, or no such information).
    static long long memoryRoom(std::string *basis);

    // Why a sealed copy could not be started here, found by trying to start an empty one: memory
    // files may be refused execution by a system setting (vm.memfd_noexec) or a security policy.
    // Empty when it can be started, and on Windows, where nothing is copied.
    static std::string sealedCopyExecProblem();

    // The whole file mapped read-only, for a check that needs its bytes at once without copying
    // them; valid while the file is held. An empty file gives no bytes. False when the file cannot
    // be mapped.
    bool map(const char **bytes, long long *size);

    // Starts this very file (never whatever its path names by then) in its own folder, as
    // runProcess does, while it stays held.
    ProcessOutcome run(const std::vector<std::string> &arguments, bool elevated,
                       int timeoutMs) const;

private:
    void close();

    std::string m_path;
    const char *m_view = nullptr;
    long long m_viewSize = 0;
#ifdef _WIN32
    void *m_handle = nullptr;
    void *m_mapping = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace Platform
