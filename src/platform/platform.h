#pragma once

#include <string>
#include <vector>

// The few operating-system calls the updater needs, in plain C++ so the Windows side carries no Qt.
namespace Platform {

struct ScreenMeasures
{
    int logicalWidth = 0; // the width the desktop reports to applications
    int physicalWidth = 0; // the width in device pixels
};

// Measures of the primary screen, taken before any application object exists.
ScreenMeasures primaryScreenMeasures();

// High-DPI attributes are wanted on an unscaled screen, or on a logically wide one.
bool wantsHighDpiScaling(const ScreenMeasures &screen);

using CrashCallback = void (*)();

// Calls callback when the process dies of an unhandled exception or fatal signal; the system's
// default handling goes on afterwards.
void installCrashFilter(CrashCallback callback);

// Ends the running process at once with exit code 0; nothing after the call runs.
[[noreturn]] void terminateOwnProcess();

// started: the system started the program (and granted elevation, if asked); finished: it ended
// within the time allowed, and exitCode is its exit code; crashed (set by PinnedFile::run): it
// ended by a signal (POSIX; exitCode is then 128 + the signal's number) or an unhandled exception
// (Windows).
struct ProcessOutcome
{
    bool started = false;
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    long long id = 0;
};

// Starts program (a path, UTF-8) with arguments, each received as one argument whatever spaces or
// quotes it holds; elevated asks the system for administrator rights first. It runs in
// workingFolder, or in ours when that is empty. Then waits up to timeoutMs for it to end: 0 does
// not wait, a negative time waits without limit.
ProcessOutcome runProcess(const std::string &program, const std::vector<std::string> &arguments,
                          bool elevated, int timeoutMs, const std::string &workingFolder = {});

// Waits up to timeoutMs (negative: without limit) for the process with this id to end. True when
// it has ended or no such process exists; false when time ran out or it cannot be watched.
bool waitForProcessEnd(long long id, int timeoutMs);

// Ends the process with this id at once (POSIX SIGKILL, Windows TerminateProcess with exit code
// 1). True when it was ended or had already gone.
bool killProcess(long long id);

// The id of the process that started this one, or 0 when it is unknown or has gone (the process
// was handed to the system's reaper).
long long parentProcessId();

// The full path (UTF-8) of the executable the process with this id runs, or empty when it cannot
// be read (no such process, or one of another user's we may not look into).
std::string processExecutable(long long id);

// Why another user could change what lies in folder (UTF-8, absolute): empty when nobody but this
// user and root can. POSIX: neither the folder nor any folder above it up to the root belongs to
// another user than this one or root, and none may be written by others (a group of this user
// alone does not count), except that a sticky folder above it may (as /tmp), and so may the folder
// itself when stickyItself. A symbolic link on the way (a /home that is a link) is accepted when
// it is this user's or root's, and the chain of its target passes the same check; a target
// stepping up with ".." is refused. Windows: a link or junction on the way is followed and the
// chain of where it leads checked too; the access rules are not examined.
std::string folderChainProblem(const std::string &folder, bool stickyItself = false);

// The folder for downloaded packages and the launcher's copy (UTF-8): one only this user can
// change, checked again on every call. POSIX: <temp>/Updater-<user id>, used while temp is safe
// (folderChainProblem) and that folder is a real folder of this user's that nobody else may write
// to, created with mode 0700 when missing; otherwise <fallback>/Updater-<user id> under the same
// conditions, fallback being made (0700) when missing. Windows: temp itself, while its owner is
// this user (or, elevated, the Administrators group the process gives what it makes). Empty when
// there is none; error says why, and also why temp was passed over.
std::string workingFolder(const std::string &temp, const std::string &fallback, std::string *error);

// Why programs in folder (UTF-8) cannot be started: POSIX, it lies on a file system mounted
// noexec (or cannot be examined); empty when they can. Windows: always empty.
std::string executionProblem(const std::string &folder);

// Why the system would refuse to start a program with this command line (program path first,
// UTF-8), or empty when it fits: POSIX, an argument longer than the kernel takes or the arguments
// with the environment beyond ARG_MAX; Windows, beyond the 32767 characters of a command line.
std::string commandLineProblem(const std::vector<std::string> &commandLine);

// Keeps libraries loaded by name to the program's own folder and the system's: never the current
// folder or the search path, which another user may be able to write to. Call first in main().
void restrictLibrarySearch();

} // namespace Platform
