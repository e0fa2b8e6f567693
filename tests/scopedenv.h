#pragma once

#include <QByteArray>
#include <QScopeGuard>
#include <QtGlobal>

// Sets an environment variable until the returned guard goes out of scope, then puts back the
// earlier value (or removes it), so a test that fails midway leaves the next one a clean process.
[[nodiscard]] inline auto scopedEnv(const char *name, const QByteArray &value)
{
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray previous = qgetenv(name);
    qputenv(name, value);
    return qScopeGuard([name, wasSet, previous] {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    });
}
