#pragma once

#include "runnerarguments.h"

// Replaces the host application by running the installer package: waits for the host to end,
// runs the package and waits for it, then starts the host again. It starts nothing else.
//
// The "isAdmini" marker (present when the host runs without administrator rights) decides how the
// package starts on Windows: without the marker it is started elevated, so a per-machine
// installation may write where the host lives; with it, it runs with the launcher's own rights.
// Elsewhere the marker changes nothing and is only logged. The host is always started again with
// the launcher's own rights.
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
        PackageUnverified = 7,
    };

    void setPollInterval(int ms) { m_pollIntervalMs = ms; }

    int run(const RunnerArguments &arguments);

private:
    void waitForHostToEnd(const QString &hostPath, int timeoutMs) const;
    bool signatureHolds(const RunnerArguments &arguments) const;
    int runPackage(const QString &packagePath, bool elevated) const;
    int restartHost(const QString &hostPath) const;

    int m_pollIntervalMs = 200;
};
