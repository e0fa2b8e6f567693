#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The build installed as a vendor ships it, and the test host run against the installed updater.
// The test defines CMAKE_COMMAND_PATH, BUILD_DIR and TESTHOST_PATH.

// Installs the build under prefix; false when cmake --install failed.
inline bool installBuild(const QString &prefix)
{
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(QStringLiteral(CMAKE_COMMAND_PATH),
                  { QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                    QStringLiteral("--prefix"), prefix });
    return install.waitForFinished(120000) && install.exitCode() == 0;
}

// Starts the test host on its script with the updater, which it gives timeoutMs to finish.
inline void startTestHost(QProcess &host, const QProcessEnvironment &environment,
                          const QString &updater, int timeoutMs, const QString &script)
{
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(TESTHOST_PATH),
               { QStringLiteral("--updater"), updater, QStringLiteral("--timeout"),
                 QString::number(timeoutMs), script });
}
