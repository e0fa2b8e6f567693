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

    // Linux: copies the file into sealed memory that nobody, not even this user, can change any
    // more, and holds that copy instead: everything after reads, maps and runs the copy. Windows:
    // nothing to do, the held handle already refuses writes to everyone. False, with error, when
    // no sealed copy can be made.
    bool sealInMemory(std::string *error);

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
