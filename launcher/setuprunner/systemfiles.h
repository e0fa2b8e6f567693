#pragma once

#include <cstdio>
#include <string>

// The few file-system matters of the launcher, on paths in UTF-8.
namespace SystemFiles {

// Whether path names a regular file (a link to one counts, as it is opened and checked later).
bool isFile(const std::string &path);

// Whether anything is at path (a link counts when what it names exists).
bool exists(const std::string &path);

// The absolute path of the folder that holds path.
std::string folderOf(const std::string &path);

// Whether path is absolute (POSIX: from "/"; Windows: from a drive's root or a share).
bool isAbsolute(const std::string &path);

// path with "/" as its separator, without empty or "." parts, and with each ".." taken against
// the part before it; nothing on disk is looked at.
std::string cleanPath(const std::string &path);

// The user's cache folder shared by applications: $XDG_CACHE_HOME or ~/.cache; on Windows
// <local application data>\cache. Empty when there is none.
std::string genericCacheFolder();

// Makes folder and any missing folder above it; true when it exists afterwards.
bool makeFolders(const std::string &folder);

// Opens path for appending text, not handed to the processes the launcher starts; null on
// failure.
std::FILE *openForAppending(const std::string &path);

// Lets the owner execute path (a download never carries that permission); nothing on Windows.
void makeExecutable(const std::string &path);

} // namespace SystemFiles
