/*
 * Path work that never looks at the disk: rootOf finds where a path's root ends, isAbsolute judges
 * a path by that root, and cleanPath rebuilds the rest of the path part by part. On Windows both
 * separators count, and drive and share roots are recognised.
 */
#include "systemfiles.h"

#include <vector>

namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// The part of path that names its root ("/", "//" of a share, "C:/"), with "/" separators;
// empty for a relative path.
std::string rootOf(const std::string &path, size_t *length)
{
    *length = 0;
#ifdef _WIN32
    // For example, "C:\a" gives length 3 and root "C:/", while "C:a" gives length 2 and root "C:",
    // which has no slash, so isAbsolute is false.
    if (path.size() >= 2 && path[1] == ':') {
        *length = path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
        return path.substr(0, 2) + (*length == 3 ? "/" : "");
    }
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        *length = 2;
        return "//";
    }
#endif
    if (!path.empty() && isSeparator(path[0])) {
        *length = 1;
        return "/";
    }
    return {};
}

} // namespace

bool SystemFiles::isAbsolute(const std::string &path)
{
    size_t length = 0;
    const std::string root = rootOf(path, &length);
    return !root.empty() && root.back() == '/';
}

std::string SystemFiles::cleanPath(const std::string &path)
{
    size_t start = 0;
    const std::string root = rootOf(path, &start);
    const std::string parent = "..";
    std::vector<std::string> parts;
    // The loop runs once more with start at path.size(), so the last part is taken; a trailing
    // separator only yields an empty part, which is dropped.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string part = path.substr(start, end - start);
        // For example, "/a/../../b" becomes "/b", because ".." at an absolute root is dropped,
        // while "../x" keeps its ".." because there is nothing before it to remove.
        if (part == parent && !parts.empty() && parts.back() != parent)
            parts.pop_back();
        else if (part == parent && !root.empty() && root.back() == '/')
            ; // Above the root is the root.
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string clean = root;
    for (size_t i = 0; i < parts.size(); ++i)
        clean += (i > 0 ? "/" : "") + parts[i];
    return clean.empty() ? "." : clean;
}
