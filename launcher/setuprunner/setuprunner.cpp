#include "setuprunner.h"

#include "packagecheck.h"
#include "systemprocess.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

namespace {
bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
} // namespace

int SetupRunner::run(const RunnerArguments &arguments)
{
    qInfo().noquote() << QStringLiteral("package \"%1\", host \"%2\", language \"%3\", %4 style "
                                        "entries, time-out %5 ms, %6")
                             .arg(arguments.packagePath, arguments.hostPath, arguments.language)
                             .arg(arguments.style.size())
                             .arg(arguments.timeoutMs)
                             .arg(arguments.elevated ? QStringLiteral("elevated package")
                                                     : QStringLiteral("marker isAdmini"));
    if (!isFile(arguments.hostPath)) {
        qWarning().noquote() << QStringLiteral("the host executable \"%1\" does not exist; "
                                               "nothing is started")
                                    .arg(arguments.hostPath);
        return HostMissing;
    }
    const bool packagePresent = isFile(arguments.packagePath);
    if (!packagePresent)
        qWarning().noquote() << QStringLiteral("the package \"%1\" does not exist; only the host "
                                               "will be started again")
                                    .arg(arguments.packagePath);

    const bool checked = !arguments.md5.isEmpty() || !arguments.signature.isEmpty();
    Platform::PinnedFile package;
    QString refusal;
    if (packagePresent && checked) {
        package = openCheckedPackage(arguments, &refusal);
        if (!package.isOpen())
            qWarning().noquote() << QStringLiteral("the package \"%1\" is refused: %2; nothing is "
                                                   "installed, the host will be started again")
                                        .arg(arguments.packagePath, refusal);
    } else if (packagePresent) {
        qWarning().noquote() << QStringLiteral("the package is not checked: the hand-off holds "
                                               "no \"md5\" (an older updater)");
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
    qInfo().noquote() << QStringLiteral("SetupRunner ends with code %1").arg(result);
    return result;
}

Platform::PinnedFile SetupRunner::openCheckedPackage(const RunnerArguments &arguments,
                                                     QString *reason)
{
    std::string error;
    Platform::PinnedFile package = Platform::PinnedFile::open(
        QFile::encodeName(arguments.packagePath).toStdString(), &error);
    if (!package.isOpen()) {
        *reason = QString::fromStdString(error);
        return package;
    }
    // What is checked from here on, and then run, is a copy that nobody can change any more.
    if (!package.sealInMemory(&error)) {
        *reason = QString::fromStdString(error);
        return {};
    }
    if (!checkOpenPackage(package, arguments, reason))
        return {};
    return package;
}

void SetupRunner::waitForHostToEnd(const RunnerArguments &arguments) const
{
    if (arguments.hostPid > 0)
        qInfo().noquote() << QStringLiteral("waiting up to %1 ms for the host process %2 to end")
                                 .arg(arguments.timeoutMs)
                                 .arg(arguments.hostPid);
    else
        qInfo().noquote() << QStringLiteral("waiting up to %1 ms for the host \"%2\" to end")
                                 .arg(arguments.timeoutMs)
                                 .arg(arguments.hostPath);
    const QDeadlineTimer deadline(arguments.timeoutMs);
    while (isHostRunning(arguments)) {
        if (deadline.hasExpired()) {
            // The installer has its own handling of files in use; starting it beats doing nothing.
            qWarning().noquote() << QStringLiteral("the host is still running after %1 ms; the "
                                                   "package is started anyway")
                                        .arg(arguments.timeoutMs);
            return;
        }
        QThread::msleep(m_pollIntervalMs);
    }
    qInfo().noquote() << QStringLiteral("the host has ended");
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
    const QString named
        = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(arguments.installerArguments))
                                .toJson(QJsonDocument::Compact));
    qInfo().noquote() << QStringLiteral("starting the checked package%1: \"%2\" with %3 "
                                        "arguments from the vendor's settings: %4")
                             .arg(elevated ? QStringLiteral(" elevated") : QString(),
                                  QString::fromStdString(package.path()))
                             .arg(arguments.installerArguments.size())
                             .arg(named);
    std::vector<std::string> packageArguments;
    for (const QString &argument : arguments.installerArguments)
        packageArguments.push_back(argument.toStdString());
#ifndef Q_OS_WIN
    if (elevated)
        qInfo().noquote() << QStringLiteral("administrator rights are a Windows matter here; the "
                                            "package runs with the launcher's own rights");
#endif
    const Platform::ProcessOutcome outcome = package.run(packageArguments, elevated, -1);
    if (!outcome.started) {
        qWarning().noquote() << QStringLiteral("the package did not start");
        return PackageNotStarted;
    }
    qInfo().noquote()
        << QStringLiteral("the package ended with exit code %1").arg(outcome.exitCode);
    return outcome.finished && outcome.exitCode == 0 ? Success : PackageFailed;
}

int SetupRunner::runPackage(const QString &packagePath, bool elevated) const
{
#ifdef Q_OS_WIN
    if (elevated) {
        qInfo().noquote()
            << QStringLiteral("starting the package elevated: \"%1\"").arg(packagePath);
        int exitCode = 0;
        QString error;
        if (!SystemProcess::runElevatedAndWait(packagePath, &exitCode, &error)) {
            qWarning().noquote() << QStringLiteral("the package did not start: %1").arg(error);
            return PackageNotStarted;
        }
        qInfo().noquote() << QStringLiteral("the package ended with exit code %1").arg(exitCode);
        return exitCode == 0 ? Success : PackageFailed;
    }
#else
    if (elevated)
        qInfo().noquote() << QStringLiteral("administrator rights are a Windows matter here; the "
                                            "package runs with the launcher's own rights");
    // A download never carries the execute permission; the updater has checked the digest.
    QFile::setPermissions(packagePath, QFile::permissions(packagePath) | QFile::ExeOwner);
#endif
    qInfo().noquote() << QStringLiteral("starting the package: \"%1\"").arg(packagePath);
    QProcess package;
    package.setProgram(packagePath);
    package.setWorkingDirectory(QFileInfo(packagePath).absolutePath());
    package.setProcessChannelMode(QProcess::ForwardedChannels);
    package.start();
    if (!package.waitForStarted()) {
        qWarning().noquote()
            << QStringLiteral("the package did not start: %1").arg(package.errorString());
        return PackageNotStarted;
    }
    package.waitForFinished(-1);
    if (package.exitStatus() != QProcess::NormalExit) {
        qWarning().noquote() << QStringLiteral("the package crashed");
        return PackageFailed;
    }
    qInfo().noquote()
        << QStringLiteral("the package ended with exit code %1").arg(package.exitCode());
    return package.exitCode() == 0 ? Success : PackageFailed;
}

int SetupRunner::restartHost(const RunnerArguments &arguments) const
{
    const QString &hostPath = arguments.hostPath;
    if (!arguments.restartHost) {
        qInfo().noquote() << QStringLiteral("the host is not started again: the user quit it and "
                                            "the vendor's settings do not ask for a restart");
        return Success;
    }
    if (isHostRunning(arguments)) {
        qInfo().noquote() << QStringLiteral("the host is running; it is not started again");
        return Success;
    }
    qInfo().noquote() << QStringLiteral("starting the host again: \"%1\"").arg(hostPath);
    if (!QProcess::startDetached(hostPath, {}, QFileInfo(hostPath).absolutePath())) {
        qWarning().noquote() << QStringLiteral("the host did not start again");
        return HostNotRestarted;
    }
    return Success;
}
