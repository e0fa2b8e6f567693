#pragma once

#include <QString>

// The launcher's dated log, kept beside the updater's own "Update" log folder so that one place
// tells the whole story of an update.
class RunnerLog
{
public:
    // Opens <generic cache>/Updater/log/SetupRunner/SetupRunner_Log_<yyyyMMddhhmmss>.log and
    // routes the debug message stream into it (and to stderr). Returns the file path.
    static QString start();
};
