#include "setuprunner.h"

#include "systemprocess.h"

#include "signing/minisignverifier.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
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

    waitForHostToEnd(arguments.hostPath, arguments.timeoutMs);
    int packageResult = PackageMissing;
    if (packagePresent) {
        packageResult = signatureHolds(arguments)
            ? runPackage(arguments.packagePath, arguments.elevated)
            : int(PackageUnverified);
    }
    const int hostResult = restartHost(arguments.hostPath);
    const int result = packageResult != Success ? packageResult : hostResult;
    qInfo().noquote() << QStringLiteral("SetupRunner ends with code %1").arg(result);
    return result;
}

void SetupRunner::waitForHostToEnd(const QString &hostPath, int timeoutMs) const
{
    qInfo().noquote() << QStringLiteral("waiting up to %1 ms for the host \"%2\" to end")
                             .arg(timeoutMs)
                             .arg(hostPath);
    const QDeadlineTimer deadline(timeoutMs);
    while (SystemProcess::isExecutableRunning(hostPath)) {
        if (deadline.hasExpired()) {
            // The installer has its own handling of files in use; starting it beats doing nothing.
            qWarning().noquote() << QStringLiteral("the host is still running after %1 ms; the "
                                                   "package is started anyway")
                                        .arg(timeoutMs);
            return;
        }
        QThread::msleep(m_pollIntervalMs);
    }
    qInfo().noquote() << QStringLiteral("the host has ended");
}

// Checked again right before the start: the package lay in a folder others may write to while the
// host was closing.
bool SetupRunner::signatureHolds(const RunnerArguments &arguments) const
{
    if (arguments.signature.isEmpty()) {
        qInfo().noquote() << QStringLiteral("the package is not signature-checked");
        return true;
    }
    MinisignVerifier verifier;
    QString error;
    const MinisignVerifier::PublicKey key
        = MinisignVerifier::parsePublicKey(arguments.publicKey, &error);
    if (key.isValid() && verifier.parse(arguments.signature.toUtf8(), &error)
        && verifier.verifyFile(arguments.packagePath, key, &error)) {
        qInfo().noquote() << QStringLiteral("Package signature verified: \"%1\" by key %2")
                                 .arg(arguments.packagePath, MinisignVerifier::keyIdText(key.id));
        return true;
    }
    qWarning().noquote() << QStringLiteral("the package signature does not hold: %1; the package "
                                           "is not started")
                                .arg(error);
    return false;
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

int SetupRunner::restartHost(const QString &hostPath) const
{
    if (SystemProcess::isExecutableRunning(hostPath)) {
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
