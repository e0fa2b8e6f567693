#include "reportfile.h"

#include "systemfiles.h"

#include "platform/platform.h"

std::string ReportFile::problem(const std::string &path, const std::string &packagePath)
{
#ifdef _WIN32
    const bool absolute = path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
#else
    const bool absolute = !path.empty() && path.front() == '/';
#endif
    // Compared as written with the package's folder: no "." or ".." may stand in between.
    const std::string slashed = "/" + path + "/";
    bool plain = absolute;
    for (const char *step :
         { "/./", "/../", "\\.\\", "\\..\\", "/.\\", "/..\\", "\\./", "\\../", "//" })
        plain = plain && slashed.find(step, 1) == std::string::npos;
    const size_t name = path.find_last_of("/\\");
    if (!plain || name == std::string::npos || name + 1 == path.size())
        return "\"" + path + "\" is not an absolute file path";
    const std::string folder = SystemFiles::folderOf(path);
    if (folder != SystemFiles::folderOf(packagePath))
        return "\"" + path + "\" is not in the package's folder";
    return Platform::folderChainProblem(folder);
}

bool ReportFile::write(const std::string &path, const std::string &content, std::string *error)
{
    return SystemFiles::writeReplacing(path, content, error);
}
