#pragma once

#include "runnerarguments.h"

#include "platform/pinnedfile.h"

// Replaces the host application by running the installer package: waits for the host to end,
// runs the package and waits for it, then starts the host again. It starts nothing else.
//
// The "isAdmini" marker (present when the host runs without administrator rights) decides how the
// package starts on Windows: without the marker it is started elevated, so a per-machine
// installation may write where the host lives; with it, it runs with the launcher's own rights.
// Elsewhere the marker changes nothing and is only logged. The host is always started again with
// the launcher's own rights.
//
// When the updater sends the digest it verified ("md5"), the package is opened once, checked, and
// that same open file is what runs; a package that fails is never started. With "readyFile" it
// says there, before waiting for the host, whether it holds a package it will run; when it does
// not, it ends at once and leaves the host alone. It waits for the host by its process id
// ("hostPid") when given, else by the host executable's path. Once the host has ended, the host is
// started again whatever became of the package (unless "restartHost" is false), and what happened
// goes into "outcomeFile".
class OutcomeRecord;

class SetupRunner
{
public:
    enum ExitCode {
        Success = 0,
        BadArguments = 1,
        HostMissing = 2,
        PackageMissing = 3,
        PackageNotStarted = 4,
        PackageFailed = 5,
        HostNotRestarted = 6,
        PackageRefused = 7,
        ReadyNotWritten = 8,
    };

    void setPollInterval(int ms) { m_pollIntervalMs = ms; }

    int run(const RunnerArguments &arguments);

    // Opens the package so that nobody can change it any more and checks it with the digest the
    // updater verified; protection says how it is held ("sealed" or "held"). Returns the open
    // package, or one that is not open (reason set) when it must not run.
    static Platform::PinnedFile openCheckedPackage(const RunnerArguments &arguments,
                                                   std::string *protection, std::string *reason);

private:
    int answerNotReady(const RunnerArguments &arguments, const std::string &reason,
                       int code) const;
    void waitForHostToEnd(const RunnerArguments &arguments) const;
    bool isHostRunning(const RunnerArguments &arguments) const;
    Platform::ProcessOutcome runPackage(const std::string &packagePath, bool elevated) const;
    Platform::ProcessOutcome runPinnedPackage(const Platform::PinnedFile &package,
                                              const RunnerArguments &arguments) const;
    int restartHost(const RunnerArguments &arguments, OutcomeRecord *record);
    void writeOutcome(const OutcomeRecord &record);

    int m_pollIntervalMs = 200;
    std::string m_outcomeFile;
    // A record was written before the end: one missing now has been taken by the updater.
    bool m_outcomeWritten = false;
};
