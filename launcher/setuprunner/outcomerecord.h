#pragma once

#include <ctime>
#include <optional>
#include <string>

class RunnerArguments;

// What became of a hand-off, written for the updater to read at its next start: the versions and
// road it was given, how the package ended, and whether the host runs again.
class OutcomeRecord
{
public:
    explicit OutcomeRecord(const RunnerArguments &arguments);

    // "succeeded", "failed", or "hostDidNotStart" (the package succeeded, the host did not run).
    std::string result = "failed";
    // Why it failed: "exitCode", "crashed", "notStarted", "refused" or "missing"; empty otherwise.
    std::string reason;
    // The package's exit code; -1 when it gave none.
    int exitCode = -1;
    std::time_t started = 0;
    std::time_t ended = 0;
    bool hostRestarted = false;
    // Unknown (null) when the host was not started again, or not watched yet.
    std::optional<bool> hostRunningAfterWatch;

    void fail(const std::string &why);
    // The host did not run again; only a package that succeeded changes its result for it.
    void hostDidNotStart(const std::string &why);

    std::string toJson() const;

private:
    std::string m_from;
    std::string m_to;
    std::string m_road;
    int m_bucket = -1;
};
