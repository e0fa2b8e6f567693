#pragma once

#include <QString>

// What the launcher needs from the operating system beyond QProcess.
namespace SystemProcess {

// Whether some process other than this one runs the executable file at path.
bool isExecutableRunning(const QString &path);

// A program started and watched for a while: started, ended within the watch, and then how.
struct WatchedStart
{
    bool started = false;
    bool ended = false;
    // Ended by a signal (POSIX) or an unhandled exception (Windows).
    bool crashed = false;
    int exitCode = -1;
};

// Starts program, without arguments, in its own folder and in a session of its own, and watches
// it for up to watchMs (0: not at all). It is left running when it outlives the watch.
WatchedStart startWatched(const QString &program, int watchMs);

// Starts program with administrator rights, waits for it and stores its exit code. Returns false
// (with error set) when it could not be started, for example when the user declines elevation.
bool runElevatedAndWait(const QString &program, int *exitCode, QString *error);

} // namespace SystemProcess
