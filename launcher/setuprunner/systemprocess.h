#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

// What the launcher needs from the operating system beyond the platform layer, on UTF-8 texts.
namespace SystemProcess {

// The program's arguments (the program itself excluded) as UTF-8: on Windows from the wide
// command line, elsewhere as given.
std::vector<std::string> arguments(int argc, char *argv[]);

// Whether some process other than this one runs the executable file at path.
bool isExecutableRunning(const std::string &path);

// Runs program without arguments in folder (elevated: with administrator rights, on Windows) and
// waits for it to end. error: why it did not start, when the system says.
Platform::ProcessOutcome runAndWait(const std::string &program, const std::string &folder,
                                    bool elevated, std::string *error);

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
WatchedStart startWatched(const std::string &program, int watchMs);

} // namespace SystemProcess
