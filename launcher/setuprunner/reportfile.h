#pragma once

#include <string>

// The files through which the launcher answers the updater (the ready answer and the outcome
// record): only in the package's own folder, which only this user may change, and written whole
// under a temporary name first, so a reader never sees half of one. Paths are UTF-8.
namespace ReportFile {

// Why path may not be written; empty when it may. It must lie in the folder of packagePath, and
// neither that folder nor any above it may be a link or be changed by another user.
std::string problem(const std::string &path, const std::string &packagePath);

// Writes content to a new file beside path, then puts it in path's place (replacing a file or
// link there, never following one). False, with error, when it could not.
bool write(const std::string &path, const std::string &content, std::string *error);

} // namespace ReportFile
