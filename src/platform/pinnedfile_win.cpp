#include "pinnedfile.h"
#include "widetext_win.h"

#include <windows.h>

namespace Platform {

namespace {

std::string systemError(const std::string &what)
{
    return what + ": error " + std::to_string(GetLastError());
}

} // namespace

PinnedFile PinnedFile::open(const std::string &path, std::string *error)
{
    PinnedFile file;
    // Others may read it (the system does, to start it), but nobody may write, delete or rename
    // it while we hold it; a link or junction is opened as itself, never followed.
    const HANDLE handle
        = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = systemError("it cannot be opened without sharing writes or deletion");
        return file;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info)) {
        *error = systemError("its attributes cannot be read");
        CloseHandle(handle);
        return file;
    }
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        *error = "it is not a plain file";
        CloseHandle(handle);
        return file;
    }
    file.m_handle = handle;
    file.m_path = path;
    return file;
}

bool PinnedFile::isOpen() const
{
    return m_handle != nullptr;
}

long long PinnedFile::read(char *buffer, long long size)
{
    DWORD got = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : DWORD(size);
    if (!ReadFile(static_cast<HANDLE>(m_handle), buffer, wanted, &got, nullptr))
        return -1;
    return got;
}

bool PinnedFile::rewind()
{
    LARGE_INTEGER start = {};
    return SetFilePointerEx(static_cast<HANDLE>(m_handle), start, nullptr, FILE_BEGIN) != 0;
}

bool PinnedFile::sealInMemory(std::string *)
{
    return isOpen();
}

long long PinnedFile::size() const
{
    LARGE_INTEGER length = {};
    if (!m_handle || !GetFileSizeEx(static_cast<HANDLE>(m_handle), &length))
        return -1;
    return length.QuadPart;
}

long long PinnedFile::memoryRoom(std::string *)
{
    return -1;
}

std::string PinnedFile::sealedCopyExecProblem()
{
    return {};
}

bool PinnedFile::map(const char **bytes, long long *size)
{
    LARGE_INTEGER length = {};
    if (!m_view && (!m_handle || !GetFileSizeEx(static_cast<HANDLE>(m_handle), &length)))
        return false;
    if (!m_view && length.QuadPart > 0) {
        m_mapping = CreateFileMappingW(static_cast<HANDLE>(m_handle), nullptr, PAGE_READONLY, 0, 0,
                                       nullptr);
        const void *view = m_mapping ? MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (!view)
            return false;
        m_view = static_cast<const char *>(view);
        m_viewSize = length.QuadPart;
    }
    *bytes = m_view;
    *size = m_viewSize;
    return true;
}

void PinnedFile::close()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    m_view = nullptr;
    m_viewSize = 0;
    if (m_mapping)
        CloseHandle(m_mapping);
    m_mapping = nullptr;
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

// While the handle is held the path can only name this file: it cannot be written, deleted or
// renamed, and neither can a folder above it. The system reads it again to start it.
ProcessOutcome PinnedFile::run(const std::vector<std::string> &arguments, bool elevated,
                               int timeoutMs) const
{
    if (!m_handle)
        return {};
    const size_t separator = m_path.find_last_of("\\/");
    const std::string folder
        = separator == std::string::npos ? std::string() : m_path.substr(0, separator);
    ProcessOutcome outcome = runProcess(m_path, arguments, elevated, timeoutMs, folder);
    // An unhandled exception ends a process with its status code (0xC0000005 and the like).
    outcome.crashed
        = outcome.finished && (unsigned(outcome.exitCode) & 0xF0000000u) == 0xC0000000u;
    return outcome;
}

} // namespace Platform
