/*
 * Gathers what happened to one hand-off and serialises it as JSON. fail() and hostDidNotStart()
 * set result and reason, and toJson() reads every field once the run has ended.
 */
#include "outcomerecord.h"

#include "runnerarguments.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace {

// ISO 8601 in UTC to the second ("2026-01-31T12:00:00Z"); empty when unknown.
std::string isoTime(const OutcomeRecord::Time &time)
{
    if (!time)
        return {};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*time);
    std::tm utc = {};
#ifdef _WIN32
    // The two UTC conversions take their arguments in opposite order.
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    // A four-digit year gives 20 characters, well inside the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

OutcomeRecord::OutcomeRecord(const RunnerArguments &arguments)
    : m_from(arguments.fromVersion)
    , m_to(arguments.toVersion)
    , m_road(arguments.road)
    , m_bucket(arguments.bucket)
{
}

void OutcomeRecord::fail(const std::string &why)
{
    result = "failed";
    reason = why;
}

void OutcomeRecord::hostDidNotStart(const std::string &why)
{
    // A "failed" result is kept as it is, so a host that does not start never hides an earlier
    // package failure.
    if (result != "succeeded")
        return;
    result = "hostDidNotStart";
    reason = why;
}

std::string OutcomeRecord::toJson() const
{
    nlohmann::json json = {
        { "from", m_from },
        { "to", m_to },
        { "road", m_road },
        { "result", result },
        { "reason", reason },
        { "exitCode", exitCode },
        { "started", isoTime(started) },
        { "ended", isoTime(ended) },
        { "hostRestarted", hostRestarted },
        { "hostRunningAfterWatch",
          hostRunningAfterWatch ? nlohmann::json(*hostRunningAfterWatch) : nlohmann::json() },
    };
    if (m_bucket >= 0)
        json["bucket"] = m_bucket;
    // Invalid UTF-8 in any text is replaced, so dump() does not throw on it.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
