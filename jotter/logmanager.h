#pragma once

#include <QString>
#include <QtGlobal>

// Starts and ends the process log: while it lives after InitLog(), the dated log file receives
// every line of the debug message stream.
class LogManager
{
public:
    LogManager();
    ~LogManager();

    LogManager(const LogManager &) = delete;
    LogManager &operator=(const LogManager &) = delete;

    // Opens <dir>/<name>.log for appending, creating dir if needed; with captureMessages the
    // debug message stream is written there too (and still passed on to the previous handler).
    bool InitLog(const QString &dir, const QString &name, bool captureMessages);

private:
    bool m_capturing = false;
};
