#include "runnerlog.h"

#include "systemfiles.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
std::FILE *logFile = nullptr;

// The local time with the given strftime format, and ".mmm" when withMilliseconds.
std::string localTime(const char *format, bool withMilliseconds)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local = {};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[64];
    size_t size = std::strftime(text, sizeof text, format, &local);
    if (withMilliseconds) {
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 now.time_since_epoch())
                                 .count()
            % 1000;
        std::snprintf(text + size, sizeof text - size, ".%03lld", ms);
    }
    return text;
}

void writeLine(const char *level, const std::string &message)
{
    const std::string line
        = localTime("%Y-%m-%d %H:%M:%S", true) + " [" + level + "] " + message + "\n";
    if (logFile) {
        std::fputs(line.c_str(), logFile);
        // Flushed per line: the installer may replace files or the machine may restart under us.
        std::fflush(logFile);
    }
    std::fputs(line.c_str(), stderr);
    // Standard error may be a file the host was given: its reader sees each line as it happens.
    std::fflush(stderr);
}
} // namespace

std::string RunnerLog::start()
{
    const std::string folder = SystemFiles::genericCacheFolder() + "/Updater/log/SetupRunner";
    SystemFiles::makeFolders(folder);
    const std::string path
        = folder + "/SetupRunner_Log_" + localTime("%Y%m%d%H%M%S", false) + ".log";
    logFile = SystemFiles::openForAppending(path);
    return path;
}

void RunnerLog::info(const std::string &message)
{
    writeLine("info", message);
}

void RunnerLog::warning(const std::string &message)
{
    writeLine("warning", message);
}
