/*
 * Implements the launcher's file helpers on POSIX with stat, getcwd, mkdir and chmod.
 */
#include "systemfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

bool SystemFiles::isFile(const std::string &path)
{
    struct stat info = {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SystemFiles::exists(const std::string &path)
{
    struct stat info = {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::string SystemFiles::folderOf(const std::string &path)
{
    std::string absolute = path;
    // A relative path is first joined to the working directory; an empty path gives the working
    // directory itself, because only the added "/" is cut off.
    if (path.empty() || path.front() != '/') {
        char *current = getcwd(nullptr, 0);
        absolute = std::string(current ? current : "") + "/" + path;
        std::free(current);
    }
    const size_t slash = absolute.rfind('/');
    // For example, "/a" gives "/" rather than an empty string.
    return slash == 0 ? "/" : absolute.substr(0, slash);
}

std::string SystemFiles::genericCacheFolder()
{
    const char *cache = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored and ~/.cache is used instead.
    if (cache && cache[0] == '/')
        return cache;
    const char *home = std::getenv("HOME");
    return home && home[0] ? std::string(home) + "/.cache" : std::string();
}

bool SystemFiles::makeFolders(const std::string &folder)
{
    // Each prefix up to a "/" is made in turn; the search starts past the first character, so the
    // root itself is skipped. An existing folder (EEXIST) is passed over, and the final round
    // makes the whole path.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::FILE *SystemFiles::openForAppending(const std::string &path)
{
    // The "e" flag asks for close-on-exec, so the installer and the host do not inherit the log.
    return std::fopen(path.c_str(), "ae");
}

void SystemFiles::makeExecutable(const std::string &path)
{
    struct stat info = {};
    // Only the owner's execute bit is added; all other permission bits stay as they were.
    if (stat(path.c_str(), &info) == 0)
        chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR);
}
