#include "setuprunner.h"

#include "outcomerecord.h"
#include "packagecheck.h"
#include "reportfile.h"
#include "runnerlog.h"
#include "systemfiles.h"
#include "systemprocess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

const std::string kSealed = "sealed";
const std::string kHeld = "held";

// Room kept free beside a sealed copy: the launcher itself, and the installer it starts.
constexpr long long kMemoryMargin = 64LL * 1024 * 1024;

// How long a restarted host is watched: one that crashes or fails within it did not start.
constexpr int kHostWatchMs = 15000;

std::string compactJson(const nlohmann::json &json)
{
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string readyJson(const std::string &protection)
{
    return compactJson({ { "ready", true }, { "protection", protection } });
}

std::string notReadyJson(const std::string &reason)
{
    return compactJson({ { "ready", false }, { "reason", reason } });
}

// SETUPRUNNER_HOST_WATCH_MS shortens (or, with 0, skips) the watch, for tests.
int hostWatchMs()
{
    const char *text = std::getenv("SETUPRUNNER_HOST_WATCH_MS");
    if (!text || !*text)
        return kHostWatchMs;
    char *end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    return *end == '\0' && ms >= 0 && ms <= 3600000 ? int(ms) : kHostWatchMs;
}

#ifndef _WIN32
// Why the package is not copied into sealed memory; empty when it may be. A copy that does not
// fit would get the launcher killed after the host has closed; one that cannot run is no use.
std::string whyNotSealed(long long size)
{
    std::string basis;
    const long long room = Platform::PinnedFile::memoryRoom(&basis);
    const long long needed = size + size / 4 + kMemoryMargin;
    if (size >= 0 && room >= 0 && needed > room)
        return "its " + std::to_string(size) + " bytes, with a margin " + std::to_string(needed)
            + ", do not fit in the " + std::to_string(room) + " bytes left under " + basis;
    return Platform::PinnedFile::sealedCopyExecProblem();
}
#endif

// Seals the package in memory where it fits and can run from there; otherwise it stays held as
// the file itself. Returns the protection given.
std::string protect([[maybe_unused]] Platform::PinnedFile &package)
{
#ifdef _WIN32
    RunnerLog::info("the package file is held: nobody may write, delete or rename it until it has "
                    "run");
    return kHeld;
#else
    std::string why = whyNotSealed(package.size());
    std::string error;
    if (why.empty() && package.sealInMemory(&error)) {
        RunnerLog::info("the package is copied into sealed memory: nobody can change what is "
                        "checked and run");
        return kSealed;
    }
    if (why.empty())
        why = error;
    RunnerLog::warning("the package is not copied into sealed memory: " + why
                       + "; the file itself is held (only this user can change it) and checked "
                         "again just before it starts");
    return kHeld;
#endif
}

// The package's end, in the record and as the launcher's exit code.
int packageEnded(const Platform::ProcessOutcome &outcome, OutcomeRecord *record)
{
    record->ended = OutcomeRecord::now();
    if (!outcome.started) {
        RunnerLog::warning("the package did not start");
        record->fail("notStarted");
        return SetupRunner::PackageNotStarted;
    }
    if (outcome.crashed) {
        RunnerLog::warning("the package crashed (signal " + std::to_string(outcome.exitCode - 128)
                           + ")");
        record->fail("crashed");
        return SetupRunner::PackageFailed;
    }
    RunnerLog::info("the package ended with exit code " + std::to_string(outcome.exitCode));
    record->exitCode = outcome.exitCode;
    if (outcome.exitCode != 0) {
        record->fail("exitCode");
        return SetupRunner::PackageFailed;
    }
    record->result = "succeeded";
    return SetupRunner::Success;
}

void logArguments(const RunnerArguments &arguments)
{
    RunnerLog::info("package \"" + arguments.packagePath + "\", host \"" + arguments.hostPath
                    + "\", language \"" + arguments.language + "\", "
                    + std::to_string(arguments.style.size()) + " style entries, time-out "
                    + std::to_string(arguments.timeoutMs) + " ms, "
                    + (arguments.elevated ? "elevated package" : "marker isAdmini"));
}

} // namespace

int SetupRunner::run(const RunnerArguments &arguments)
{
    logArguments(arguments);
    const std::string readyProblem = ReportFile::problem(arguments.readyFile,
                                                         arguments.packagePath);
    if (!arguments.readyFile.empty() && !readyProblem.empty()) {
        // Nobody can be told; the updater waits in vain and never asks the host to close.
        RunnerLog::warning("the ready file is refused: " + readyProblem + "; nothing is started");
        return BadArguments;
    }
    const std::string outcomeProblem
        = ReportFile::problem(arguments.outcomeFile, arguments.packagePath);
    if (!arguments.outcomeFile.empty() && !outcomeProblem.empty()) {
        if (!arguments.readyFile.empty())
            return answerNotReady(arguments, "the outcome file is refused: " + outcomeProblem,
                                  BadArguments);
        // The host is closing already: the hand-off goes on without a record.
        RunnerLog::warning("the outcome file is refused: " + outcomeProblem
                           + "; no outcome is written");
    } else {
        m_outcomeFile = arguments.outcomeFile;
    }

    OutcomeRecord record(arguments);
    if (!SystemFiles::isFile(arguments.hostPath)) {
        const std::string reason
            = "the host executable \"" + arguments.hostPath + "\" does not exist";
        if (!arguments.readyFile.empty())
            return answerNotReady(arguments, reason, HostMissing);
        RunnerLog::warning(reason + "; nothing is started");
        record.fail("notStarted");
        record.started = record.ended = OutcomeRecord::now();
        writeOutcome(record);
        return HostMissing;
    }
    const bool packagePresent = SystemFiles::isFile(arguments.packagePath);
    if (!packagePresent)
        RunnerLog::warning("the package \"" + arguments.packagePath
                           + "\" does not exist; only the host will be started again");

    const bool checked = !arguments.md5.empty() || !arguments.signature.empty();
    Platform::PinnedFile package;
    std::string protection;
    std::string refusal;
    if (packagePresent && checked) {
        package = openCheckedPackage(arguments, &protection, &refusal);
        if (!package.isOpen())
            RunnerLog::warning("the package \"" + arguments.packagePath + "\" is refused: "
                               + refusal + "; nothing is installed, the host will be started "
                                           "again");
    } else if (packagePresent) {
        RunnerLog::warning("the package is not checked: the hand-off holds no \"md5\" (an older "
                           "updater)");
    }

    if (!arguments.readyFile.empty()) {
        if (!packagePresent)
            return answerNotReady(arguments, "the package does not exist", PackageMissing);
        if (!checked)
            return answerNotReady(arguments,
                                  "the hand-off holds no digest to check the package with",
                                  PackageRefused);
        if (!package.isOpen())
            return answerNotReady(arguments, "the package is refused: " + refusal,
                                  PackageRefused);
        std::string error;
        if (!ReportFile::write(arguments.readyFile, readyJson(protection), &error)) {
            RunnerLog::warning("the ready file \"" + arguments.readyFile
                               + "\" cannot be written: " + error + "; nothing is started");
            return ReadyNotWritten;
        }
        RunnerLog::info("ready: the package is checked and " + protection);
    }

    waitForHostToEnd(arguments);
    record.started = OutcomeRecord::now();
    int packageResult = PackageMissing;
#ifndef _WIN32
    // A held file could be rewritten in place by this user while the host was closing.
    if (package.isOpen() && protection == kHeld && !checkOpenPackage(package, arguments, &refusal)) {
        RunnerLog::warning("the held package is refused at its start: " + refusal
                           + "; nothing is installed");
        package = {};
    }
#endif
    if (package.isOpen()) {
        packageResult = packageEnded(runPinnedPackage(package, arguments), &record);
    } else if (packagePresent && checked) {
        packageResult = PackageRefused;
        record.fail("refused");
        record.ended = record.started;
    } else if (packagePresent) {
        packageResult = packageEnded(runPackage(arguments.packagePath, arguments.elevated),
                                     &record);
    } else {
        record.fail("missing");
        record.ended = record.started;
    }
    if (packageResult != Success)
        RunnerLog::warning("nothing was installed, or not wholly; the host is started again all "
                           "the same");
    const int hostResult = restartHost(arguments, &record);
    writeOutcome(record);
    const int result = packageResult != Success ? packageResult : hostResult;
    RunnerLog::info("SetupRunner ends with code " + std::to_string(result));
    return result;
}

Platform::PinnedFile SetupRunner::openCheckedPackage(const RunnerArguments &arguments,
                                                     std::string *protection, std::string *reason)
{
    Platform::PinnedFile package = Platform::PinnedFile::open(arguments.packagePath, reason);
    if (!package.isOpen())
        return package;
    // What is checked from here on, and then run, is what is held.
    *protection = protect(package);
    if (!checkOpenPackage(package, arguments, reason))
        return {};
    return package;
}

// Refused before the host was asked to close: the updater learns why and the host is left alone.
int SetupRunner::answerNotReady(const RunnerArguments &arguments, const std::string &reason,
                                int code) const
{
    RunnerLog::warning("not ready: " + reason + "; the host is left alone");
    std::string error;
    if (!ReportFile::write(arguments.readyFile, notReadyJson(reason), &error))
        RunnerLog::warning("the ready file \"" + arguments.readyFile + "\" cannot be written: "
                           + error);
    RunnerLog::info("SetupRunner ends with code " + std::to_string(code));
    return code;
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

// It is given no time limit: an installer may wait for its user as long as the user takes, and one
// stopped midway would leave a half-replaced installation.
Platform::ProcessOutcome SetupRunner::runPinnedPackage(const Platform::PinnedFile &package,
                                                       const RunnerArguments &arguments) const
{
    const bool elevated = arguments.elevated;
    // Named as a JSON array, so the vendor can see each argument whole, spaces and quotes included.
    const std::string named = compactJson(arguments.installerArguments);
    RunnerLog::info(std::string("starting the checked package") + (elevated ? " elevated" : "")
                    + ": \"" + package.path() + "\" with "
                    + std::to_string(arguments.installerArguments.size())
                    + " arguments from the vendor's settings: " + named);
#ifndef _WIN32
    if (elevated)
        RunnerLog::info("administrator rights are a Windows matter here; the package runs with "
                        "the launcher's own rights");
#endif
    return package.run(arguments.installerArguments, elevated, -1);
}

Platform::ProcessOutcome SetupRunner::runPackage(const std::string &packagePath,
                                                 bool elevated) const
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
    std::string error;
    const Platform::ProcessOutcome outcome = SystemProcess::runAndWait(
        packagePath, SystemFiles::folderOf(packagePath), elevated, &error);
    if (!outcome.started)
        RunnerLog::warning(error);
    return outcome;
}

int SetupRunner::restartHost(const RunnerArguments &arguments, OutcomeRecord *record)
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
    const int watchMs = hostWatchMs();
    record->hostRestarted = true;
    // The restarted host may start the updater, which may read the record before the watch ends.
    if (watchMs > 0)
        writeOutcome(*record);
    RunnerLog::info("starting the host again: \"" + hostPath + "\", watching it for "
                    + std::to_string(watchMs) + " ms");
    const SystemProcess::WatchedStart host = SystemProcess::startWatched(hostPath, watchMs);
    if (!host.started) {
        RunnerLog::warning("the host did not start again");
        record->hostRestarted = false;
        record->hostDidNotStart("notStarted");
        return HostNotRestarted;
    }
    if (watchMs > 0)
        record->hostRunningAfterWatch = !host.ended;
    if (!host.ended)
        return Success;
    // A host that hands over to an instance of its own, or a starter of the real program, ends
    // well at once; one that crashes or fails at its start did not start.
    if (!host.crashed && host.exitCode == 0) {
        RunnerLog::info("the host ended by itself within " + std::to_string(watchMs)
                        + " ms, with exit code 0");
        return Success;
    }
    RunnerLog::warning("the host "
                       + (host.crashed ? std::string("crashed")
                                       : "ended with exit code " + std::to_string(host.exitCode))
                       + " within " + std::to_string(watchMs) + " ms of its start: it did not "
                                                                "start");
    record->hostDidNotStart(host.crashed ? "crashed" : "exitCode");
    return HostNotRestarted;
}

void SetupRunner::writeOutcome(const OutcomeRecord &record)
{
    if (m_outcomeFile.empty())
        return;
    if (m_outcomeWritten && !SystemFiles::exists(m_outcomeFile)) {
        RunnerLog::info("the outcome was read during the watch; it is not written again");
        return;
    }
    const std::string json = record.toJson();
    std::string error;
    m_outcomeWritten = ReportFile::write(m_outcomeFile, json, &error);
    if (m_outcomeWritten)
        RunnerLog::info("outcome written to \"" + m_outcomeFile + "\": " + json);
    else
        RunnerLog::warning("the outcome cannot be written to \"" + m_outcomeFile + "\": " + error);
}
