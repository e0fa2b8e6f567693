#include "setuprunner.h"

#include "packagecheck.h"
#include "runnerlog.h"
#include "systemfiles.h"
#include "systemprocess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

int SetupRunner::run(const RunnerArguments &arguments)
{
    RunnerLog::info("package \"" + arguments.packagePath + "\", host \"" + arguments.hostPath
                    + "\", language \"" + arguments.language + "\", "
                    + std::to_string(arguments.style.size()) + " style entries, time-out "
                    + std::to_string(arguments.timeoutMs) + " ms, "
                    + (arguments.elevated ? "elevated package" : "marker isAdmini"));
    if (!SystemFiles::isFile(arguments.hostPath)) {
        RunnerLog::warning("the host executable \"" + arguments.hostPath
                           + "\" does not exist; nothing is started");
        return HostMissing;
    }
    const bool packagePresent = SystemFiles::isFile(arguments.packagePath);
    if (!packagePresent)
        RunnerLog::warning("the package \"" + arguments.packagePath
                           + "\" does not exist; only the host will be started again");

    const bool checked = !arguments.md5.empty() || !arguments.signature.empty();
    Platform::PinnedFile package;
    std::string refusal;
    if (packagePresent && checked) {
        package = openCheckedPackage(arguments, &refusal);
        if (!package.isOpen())
            RunnerLog::warning("the package \"" + arguments.packagePath + "\" is refused: "
                               + refusal + "; nothing is installed, the host will be started "
                               "again");
    } else if (packagePresent) {
        RunnerLog::warning("the package is not checked: the hand-off holds no \"md5\" (an older "
                           "updater)");
    }

    waitForHostToEnd(arguments);
    int packageResult = PackageMissing;
    if (package.isOpen())
        packageResult = runPinnedPackage(package, arguments);
    else if (packagePresent && checked)
        packageResult = PackageRefused;
    else if (packagePresent)
        packageResult = runPackage(arguments.packagePath, arguments.elevated);
    const int hostResult = restartHost(arguments);
    const int result = packageResult != Success ? packageResult : hostResult;
    RunnerLog::info("SetupRunner ends with code " + std::to_string(result));
    return result;
}

Platform::PinnedFile SetupRunner::openCheckedPackage(const RunnerArguments &arguments,
                                                     std::string *reason)
{
    Platform::PinnedFile package = Platform::PinnedFile::open(arguments.packagePath, reason);
    if (!package.isOpen())
        return package;
    // What is checked from here on, and then run, is a copy that nobody can change any more.
    if (!package.sealInMemory(reason))
        return {};
    if (!checkOpenPackage(package, arguments, reason))
        return {};
    return package;
}

void SetupRunner::waitForHostToEnd(const RunnerArguments &arguments) const
{
    const std::string timeout = std::to_string(arguments.timeoutMs);
    if (arguments.hostPid > 0)
        RunnerLog::info("waiting up to " + timeout + " ms for the host process "
                        + std::to_string(arguments.hostPid) + " to end");
    else
        RunnerLog::info("waiting up to " + timeout + " ms for the host \"" + arguments.hostPath
                        + "\" to end");
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(arguments.timeoutMs);
    while (isHostRunning(arguments)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // The installer has its own handling of files in use; starting it beats doing nothing.
            RunnerLog::warning("the host is still running after " + timeout
                               + " ms; the package is started anyway");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pollIntervalMs));
    }
    RunnerLog::info("the host has ended");
}

// By process id when the updater knows it: a host started from a script or a launcher of its
// own runs under another executable's path.
bool SetupRunner::isHostRunning(const RunnerArguments &arguments) const
{
    if (arguments.hostPid > 0)
        return !Platform::waitForProcessEnd(arguments.hostPid, 0);
    return SystemProcess::isExecutableRunning(arguments.hostPath);
}

int SetupRunner::runPinnedPackage(const Platform::PinnedFile &package,
                                  const RunnerArguments &arguments) const
{
    const bool elevated = arguments.elevated;
    // Named as a JSON array, so the vendor can see each argument whole, spaces and quotes included.
    const std::string named = nlohmann::json(arguments.installerArguments)
                                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    RunnerLog::info(std::string("starting the checked package") + (elevated ? " elevated" : "")
                    + ": \"" + package.path() + "\" with "
                    + std::to_string(arguments.installerArguments.size())
                    + " arguments from the vendor's settings: " + named);
#ifndef _WIN32
    if (elevated)
        RunnerLog::info("administrator rights are a Windows matter here; the package runs with "
                        "the launcher's own rights");
#endif
    const Platform::ProcessOutcome outcome = package.run(arguments.installerArguments, elevated, -1);
    if (!outcome.started) {
        RunnerLog::warning("the package did not start");
        return PackageNotStarted;
    }
    RunnerLog::info("the package ended with exit code " + std::to_string(outcome.exitCode));
    return outcome.finished && outcome.exitCode == 0 ? Success : PackageFailed;
}

int SetupRunner::runPackage(const std::string &packagePath, bool elevated) const
{
#ifdef _WIN32
    if (elevated)
        RunnerLog::info("starting the package elevated: \"" + packagePath + "\"");
    else
        RunnerLog::info("starting the package: \"" + packagePath + "\"");
#else
    if (elevated)
        RunnerLog::info("administrator rights are a Windows matter here; the package runs with "
                        "the launcher's own rights");
    // A download never carries the execute permission; the updater has checked the digest.
    SystemFiles::makeExecutable(packagePath);
    RunnerLog::info("starting the package: \"" + packagePath + "\"");
    elevated = false;
#endif
    bool crashed = false;
    std::string error;
    const Platform::ProcessOutcome outcome = SystemProcess::runAndWait(
        packagePath, SystemFiles::folderOf(packagePath), elevated, &crashed, &error);
    if (!outcome.started) {
        RunnerLog::warning("the package did not start: " + error);
        return PackageNotStarted;
    }
    if (crashed || !outcome.finished) {
        RunnerLog::warning("the package crashed");
        return PackageFailed;
    }
    RunnerLog::info("the package ended with exit code " + std::to_string(outcome.exitCode));
    return outcome.exitCode == 0 ? Success : PackageFailed;
}

int SetupRunner::restartHost(const RunnerArguments &arguments) const
{
    const std::string &hostPath = arguments.hostPath;
    if (!arguments.restartHost) {
        RunnerLog::info("the host is not started again: the user quit it and the vendor's "
                        "settings do not ask for a restart");
        return Success;
    }
    if (isHostRunning(arguments)) {
        RunnerLog::info("the host is running; it is not started again");
        return Success;
    }
    RunnerLog::info("starting the host again: \"" + hostPath + "\"");
    if (!SystemProcess::startDetached(hostPath, SystemFiles::folderOf(hostPath))) {
        RunnerLog::warning("the host did not start again");
        return HostNotRestarted;
    }
    return Success;
}
