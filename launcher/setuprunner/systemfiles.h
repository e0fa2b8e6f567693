#pragma once

#include <cstdio>
#include <string>

// The few file-system matters of the launcher, on paths in UTF-8.
namespace SystemFiles {

// Whether path names a regular file (a link to one counts, as it is opened and checked later).
bool isFile(const std::string &path);

// The absolute path of the folder that holds path.
std::string folderOf(const std::string &path);

// The user's cache folder shared by applications: $XDG_CACHE_HOME or ~/.cache; on Windows
// <local application data>\cache. Empty when there is none.
std::string genericCacheFolder();

// Makes folder and any missing folder above it; true when it exists afterwards.
bool makeFolders(const std::string &folder);

// Opens path for appending text, not handed to the processes the launcher starts; null on
// failure.
std::FILE *openForAppending(const std::string &path);

// Writes content to a new file beside path (made exclusively, readable by this user alone), then
// renames it over path, replacing a file or link there without following it. False, with error,
// when it could not; nothing is left behind then.
bool writeReplacing(const std::string &path, const std::string &content, std::string *error);

// Lets the owner execute path (a download never carries that permission); nothing on Windows.
void makeExecutable(const std::string &path);

} // namespace SystemFiles
