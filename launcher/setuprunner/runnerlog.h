#pragma once

#include <string>

// The launcher's dated log, kept beside the updater's own "Update" log folder so that one place
// tells the whole story of an update. Every line also goes to standard error.
class RunnerLog
{
public:
    // Opens <generic cache>/Updater/log/SetupRunner/SetupRunner_Log_<yyyyMMddhhmmss>.log for the
    // lines from here on. Returns the file path.
    static std::string start();

    static void info(const std::string &message);
    static void warning(const std::string &message);
};
