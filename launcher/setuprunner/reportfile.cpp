/*
 * Writes the launcher's report files in one step: a private file is created beside the target and
 * filled completely, then renamed over the target, and it is deleted if either step fails.
 * problem() checks beforehand that the target lies in the package's folder and that the folder
 * chain is acceptable; write() does not repeat that check.
 */
#include "reportfile.h"

#include "systemfiles.h"

#include "platform/platform.h"

#ifdef _WIN32
#include "platform/widetext_win.h"

#include <windows.h>

#include <sodium.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace {

#ifdef _WIN32
// A new file of a random name beside path, written whole; its name, or empty (error set).
std::string writeBeside(const std::string &path, const std::string &content, std::string *error)
{
    // CREATE_NEW refuses an existing name, so a name already taken is retried with a new random
    // suffix, at most 16 times; any other failure stops at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = path + "." + std::to_string(randombytes_random());
        // Share mode 0 keeps others from opening the file while it is being written.
        const HANDLE file = CreateFileW(Platform::toWide(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            continue;
        if (file == INVALID_HANDLE_VALUE)
            break;
        DWORD written = 0;
        const bool whole = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr)
            && written == content.size();
        CloseHandle(file);
        if (whole)
            return name;
        DeleteFileW(Platform::toWide(name).c_str());
        break;
    }
    *error = "error " + std::to_string(GetLastError());
    return {};
}

bool replaceFile(const std::string &from, const std::string &to)
{
    return MoveFileExW(Platform::toWide(from).c_str(), Platform::toWide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING);
}

void removeFile(const std::string &path)
{
    DeleteFileW(Platform::toWide(path).c_str());
}
#else
// A new file beside path (mode 0600), written whole; its name, or empty (error set).
std::string writeBeside(const std::string &path, const std::string &content, std::string *error)
{
    std::string name = path + ".XXXXXX";
    // mkostemp fills in the six X's and creates the file exclusively, so nothing placed there
    // beforehand is opened.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return {};
    }
    size_t done = 0;
    // write() may take only part of the content, so the loop continues from where it stopped and
    // retries when a signal interrupts it.
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += size_t(written);
    }
    if (done != content.size())
        *error = std::strerror(errno);
    ::close(fd);
    if (done == content.size())
        return name;
    unlink(name.c_str());
    return {};
}

bool replaceFile(const std::string &from, const std::string &to)
{
    // The temporary file lies beside path, on the same file system, so rename swaps it in one step
    // and replaces a link at path rather than the link's target.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const std::string &path)
{
    unlink(path.c_str());
}
#endif

} // namespace

std::string ReportFile::problem(const std::string &path, const std::string &packagePath)
{
    const size_t separator = path.find_last_of(
#ifdef _WIN32
        "/\\"
#else
        "/"
#endif
    );
    // A path ending in a separator, such as "/data/pkg/", names no file and is refused.
    if (!SystemFiles::isAbsolute(path) || separator == std::string::npos
        || separator + 1 == path.size())
        return "\"" + path + "\" is not an absolute file path";
    // The folder keeps its trailing separator, and both sides pass through cleanPath before they
    // are compared.
    const std::string folder = SystemFiles::cleanPath(path.substr(0, separator + 1));
    if (folder != SystemFiles::cleanPath(SystemFiles::folderOf(packagePath)))
        return "\"" + path + "\" is not in the package's folder";
    return Platform::folderChainProblem(folder);
}

bool ReportFile::write(const std::string &path, const std::string &content, std::string *error)
{
    // Made anew (never opening what another placed there), readable by this user only.
    const std::string written = writeBeside(path, content, error);
    if (written.empty())
        return false;
    if (!replaceFile(written, path)) {
        *error = "it cannot take the place of \"" + path + "\"";
        removeFile(written);
        return false;
    }
    return true;
}
