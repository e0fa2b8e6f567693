#pragma once

#include <chrono>
#include <optional>
#include <string>

class RunnerArguments;

// What became of a hand-off, written for the updater to read at its next start: the versions and
// road it was given, how the package ended, and whether the host runs again.
class OutcomeRecord
{
public:
    using Time = std::optional<std::chrono::system_clock::time_point>;

    explicit OutcomeRecord(const RunnerArguments &arguments);

    static Time now() { return std::chrono::system_clock::now(); }

    // "succeeded", "failed", or "hostDidNotStart" (the package succeeded, the host did not run).
    std::string result = "failed";
    // Why it failed: "exitCode", "crashed", "notStarted", "refused" or "missing"; empty otherwise.
    std::string reason;
    // The package's exit code; -1 when it gave none.
    int exitCode = -1;
    Time started;
    Time ended;
    bool hostRestarted = false;
    // Unknown (null) when the host was not started again, or not watched yet.
    std::optional<bool> hostRunningAfterWatch;

    void fail(const std::string &why);
    // The host did not run again; only a package that succeeded changes its result for it.
    void hostDidNotStart(const std::string &why);

    // Compact JSON, its keys in alphabetical order.
    std::string toJson() const;

private:
    std::string m_from;
    std::string m_to;
    std::string m_road;
    int m_bucket = -1;
};
