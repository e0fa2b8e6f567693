#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class RunnerArguments;

// What became of a hand-off, written for the updater to read at its next start: the versions and
// road it was given, how the package ended, and whether the host runs again.
class OutcomeRecord
{
public:
    explicit OutcomeRecord(const RunnerArguments &arguments);

    // "succeeded", "failed", or "hostDidNotStart" (the package succeeded, the host did not run).
    QString result = QStringLiteral("failed");
    // Why it failed: "exitCode", "crashed", "notStarted", "refused" or "missing"; empty otherwise.
    QString reason;
    // The package's exit code; -1 when it gave none.
    int exitCode = -1;
    QDateTime started;
    QDateTime ended;
    bool hostRestarted = false;
    // Unknown (null) when the host was not started again, or not watched yet.
    std::optional<bool> hostRunningAfterWatch;

    void fail(const QString &why);
    // The host did not run again; only a package that succeeded changes its result for it.
    void hostDidNotStart(const QString &why);

    QByteArray toJson() const;

private:
    QString m_from;
    QString m_to;
    QString m_road;
    int m_bucket = -1;
};
