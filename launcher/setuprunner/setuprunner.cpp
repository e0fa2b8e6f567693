#include "setuprunner.h"

#include "outcomerecord.h"
#include "packagecheck.h"
#include "reportfile.h"
#include "systemprocess.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

namespace {

const QString kSealed = QStringLiteral("sealed");
const QString kHeld = QStringLiteral("held");

// Room kept free beside a sealed copy: the launcher itself, and the installer it starts.
constexpr long long kMemoryMargin = 64LL * 1024 * 1024;

// How long a restarted host is watched: one that crashes or fails within it did not start.
constexpr int kHostWatchMs = 15000;

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QByteArray readyJson(const QString &protection)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("ready"), true },
                                       { QStringLiteral("protection"), protection } })
        .toJson(QJsonDocument::Compact);
}

QByteArray notReadyJson(const QString &reason)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("ready"), false },
                                       { QStringLiteral("reason"), reason } })
        .toJson(QJsonDocument::Compact);
}

// SETUPRUNNER_HOST_WATCH_MS shortens (or, with 0, skips) the watch, for tests.
int hostWatchMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("SETUPRUNNER_HOST_WATCH_MS", &ok);
    return ok && ms >= 0 ? ms : kHostWatchMs;
}

// Why the package is not copied into sealed memory; empty when it may be. A copy that does not
// fit would get the launcher killed after the host has closed; one that cannot run is no use.
QString whyNotSealed(long long size)
{
    std::string basis;
    const long long room = Platform::PinnedFile::memoryRoom(&basis);
    const long long needed = size + size / 4 + kMemoryMargin;
    if (size >= 0 && room >= 0 && needed > room)
        return QStringLiteral("its %1 bytes, with a margin %2, do not fit in the %3 bytes left "
                              "under %4")
            .arg(size)
            .arg(needed)
            .arg(room)
            .arg(QString::fromStdString(basis));
    return QString::fromStdString(Platform::PinnedFile::sealedCopyExecProblem());
}

// Seals the package in memory where it fits and can run from there; otherwise it stays held as
// the file itself. Returns the protection given.
QString protect(Platform::PinnedFile &package)
{
#ifdef Q_OS_WIN
    qInfo().noquote() << QStringLiteral("the package file is held: nobody may write, delete or "
                                        "rename it until it has run");
    return kHeld;
#else
    QString why = whyNotSealed(package.size());
    std::string error;
    if (why.isEmpty() && package.sealInMemory(&error)) {
        qInfo().noquote() << QStringLiteral("the package is copied into sealed memory: nobody can "
                                            "change what is checked and run");
        return kSealed;
    }
    if (why.isEmpty())
        why = QString::fromStdString(error);
    qWarning().noquote() << QStringLiteral("the package is not copied into sealed memory: %1; the "
                                           "file itself is held (only this user can change it) "
                                           "and checked again just before it starts")
                                .arg(why);
    return kHeld;
#endif
}

// The package's end, in the record and as the launcher's exit code.
int packageEnded(const Platform::ProcessOutcome &outcome, OutcomeRecord *record)
{
    record->ended = QDateTime::currentDateTimeUtc();
    if (!outcome.started) {
        qWarning().noquote() << QStringLiteral("the package did not start");
        record->fail(QStringLiteral("notStarted"));
        return SetupRunner::PackageNotStarted;
    }
    if (outcome.crashed) {
        qWarning().noquote()
            << QStringLiteral("the package crashed (signal %1)").arg(outcome.exitCode - 128);
        record->fail(QStringLiteral("crashed"));
        return SetupRunner::PackageFailed;
    }
    qInfo().noquote()
        << QStringLiteral("the package ended with exit code %1").arg(outcome.exitCode);
    record->exitCode = outcome.exitCode;
    if (outcome.exitCode != 0) {
        record->fail(QStringLiteral("exitCode"));
        return SetupRunner::PackageFailed;
    }
    record->result = QStringLiteral("succeeded");
    return SetupRunner::Success;
}

void logArguments(const RunnerArguments &arguments)
{
    qInfo().noquote() << QStringLiteral("package \"%1\", host \"%2\", language \"%3\", %4 style "
                                        "entries, time-out %5 ms, %6")
                             .arg(arguments.packagePath, arguments.hostPath, arguments.language)
                             .arg(arguments.style.size())
                             .arg(arguments.timeoutMs)
                             .arg(arguments.elevated ? QStringLiteral("elevated package")
                                                     : QStringLiteral("marker isAdmini"));
}

} // namespace

int SetupRunner::run(const RunnerArguments &arguments)
{
    logArguments(arguments);
    const QString readyProblem = ReportFile::problem(arguments.readyFile, arguments.packagePath);
    if (!arguments.readyFile.isEmpty() && !readyProblem.isEmpty()) {
        // Nobody can be told; the updater waits in vain and never asks the host to close.
        qWarning().noquote()
            << QStringLiteral("the ready file is refused: %1; nothing is started").arg(readyProblem);
        return BadArguments;
    }
    const QString outcomeProblem
        = ReportFile::problem(arguments.outcomeFile, arguments.packagePath);
    if (!arguments.outcomeFile.isEmpty() && !outcomeProblem.isEmpty()) {
        if (!arguments.readyFile.isEmpty())
            return answerNotReady(arguments,
                                  QStringLiteral("the outcome file is refused: %1")
                                      .arg(outcomeProblem),
                                  BadArguments);
        // The host is closing already: the hand-off goes on without a record.
        qWarning().noquote() << QStringLiteral("the outcome file is refused: %1; no outcome is "
                                               "written")
                                    .arg(outcomeProblem);
    } else {
        m_outcomeFile = arguments.outcomeFile;
    }

    OutcomeRecord record(arguments);
    if (!isFile(arguments.hostPath)) {
        const QString reason = QStringLiteral("the host executable \"%1\" does not exist")
                                   .arg(arguments.hostPath);
        if (!arguments.readyFile.isEmpty())
            return answerNotReady(arguments, reason, HostMissing);
        qWarning().noquote() << reason + QStringLiteral("; nothing is started");
        record.fail(QStringLiteral("notStarted"));
        record.started = record.ended = QDateTime::currentDateTimeUtc();
        writeOutcome(record);
        return HostMissing;
    }
    const bool packagePresent = isFile(arguments.packagePath);
    if (!packagePresent)
        qWarning().noquote() << QStringLiteral("the package \"%1\" does not exist; only the host "
                                               "will be started again")
                                    .arg(arguments.packagePath);

    const bool checked = !arguments.md5.isEmpty() || !arguments.signature.isEmpty();
    Platform::PinnedFile package;
    QString protection;
    QString refusal;
    if (packagePresent && checked) {
        package = openCheckedPackage(arguments, &protection, &refusal);
        if (!package.isOpen())
            qWarning().noquote() << QStringLiteral("the package \"%1\" is refused: %2; nothing is "
                                                   "installed, the host will be started again")
                                        .arg(arguments.packagePath, refusal);
    } else if (packagePresent) {
        qWarning().noquote() << QStringLiteral("the package is not checked: the hand-off holds "
                                               "no \"md5\" (an older updater)");
    }

    if (!arguments.readyFile.isEmpty()) {
        if (!packagePresent)
            return answerNotReady(arguments, QStringLiteral("the package does not exist"),
                                  PackageMissing);
        if (!checked)
            return answerNotReady(arguments,
                                  QStringLiteral("the hand-off holds no digest to check the "
                                                 "package with"),
                                  PackageRefused);
        if (!package.isOpen())
            return answerNotReady(arguments,
                                  QStringLiteral("the package is refused: %1").arg(refusal),
                                  PackageRefused);
        QString error;
        if (!ReportFile::write(arguments.readyFile, readyJson(protection), &error)) {
            qWarning().noquote() << QStringLiteral("the ready file \"%1\" cannot be written: %2; "
                                                   "nothing is started")
                                        .arg(arguments.readyFile, error);
            return ReadyNotWritten;
        }
        qInfo().noquote() << QStringLiteral("ready: the package is checked and %1").arg(protection);
    }

    waitForHostToEnd(arguments);
    record.started = QDateTime::currentDateTimeUtc();
    int packageResult = PackageMissing;
#ifndef Q_OS_WIN
    // A held file could be rewritten in place by this user while the host was closing.
    if (package.isOpen() && protection == kHeld && !checkOpenPackage(package, arguments, &refusal)) {
        qWarning().noquote() << QStringLiteral("the held package is refused at its start: %1; "
                                               "nothing is installed")
                                    .arg(refusal);
        package = {};
    }
#endif
    if (package.isOpen()) {
        packageResult = packageEnded(runPinnedPackage(package, arguments), &record);
    } else if (packagePresent && checked) {
        packageResult = PackageRefused;
        record.fail(QStringLiteral("refused"));
        record.ended = record.started;
    } else if (packagePresent) {
        packageResult = packageEnded(runPackage(arguments.packagePath, arguments.elevated),
                                     &record);
    } else {
        record.fail(QStringLiteral("missing"));
        record.ended = record.started;
    }
    if (packageResult != Success)
        qWarning().noquote() << QStringLiteral("nothing was installed, or not wholly; the host is "
                                               "started again all the same");
    const int hostResult = restartHost(arguments, &record);
    writeOutcome(record);
    const int result = packageResult != Success ? packageResult : hostResult;
    qInfo().noquote() << QStringLiteral("SetupRunner ends with code %1").arg(result);
    return result;
}

Platform::PinnedFile SetupRunner::openCheckedPackage(const RunnerArguments &arguments,
                                                     QString *protection, QString *reason)
{
    std::string error;
    Platform::PinnedFile package = Platform::PinnedFile::open(
        QFile::encodeName(arguments.packagePath).toStdString(), &error);
    if (!package.isOpen()) {
        *reason = QString::fromStdString(error);
        return package;
    }
    // What is checked from here on, and then run, is what is held.
    *protection = protect(package);
    if (!checkOpenPackage(package, arguments, reason))
        return {};
    return package;
}

// Refused before the host was asked to close: the updater learns why and the host is left alone.
int SetupRunner::answerNotReady(const RunnerArguments &arguments, const QString &reason,
                                int code) const
{
    qWarning().noquote() << QStringLiteral("not ready: %1; the host is left alone").arg(reason);
    QString error;
    if (!ReportFile::write(arguments.readyFile, notReadyJson(reason), &error))
        qWarning().noquote() << QStringLiteral("the ready file \"%1\" cannot be written: %2")
                                    .arg(arguments.readyFile, error);
    qInfo().noquote() << QStringLiteral("SetupRunner ends with code %1").arg(code);
    return code;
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

// It is given no time limit: an installer may wait for its user as long as the user takes, and one
// stopped midway would leave a half-replaced installation.
Platform::ProcessOutcome SetupRunner::runPinnedPackage(const Platform::PinnedFile &package,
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
    return package.run(packageArguments, elevated, -1);
}

Platform::ProcessOutcome SetupRunner::runPackage(const QString &packagePath, bool elevated) const
{
    Platform::ProcessOutcome outcome;
#ifdef Q_OS_WIN
    if (elevated) {
        qInfo().noquote()
            << QStringLiteral("starting the package elevated: \"%1\"").arg(packagePath);
        QString error;
        outcome.started = SystemProcess::runElevatedAndWait(packagePath, &outcome.exitCode, &error);
        outcome.finished = outcome.started;
        if (!outcome.started)
            qWarning().noquote() << error;
        return outcome;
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
        qWarning().noquote() << package.errorString();
        return outcome;
    }
    package.waitForFinished(-1);
    outcome.started = outcome.finished = true;
    outcome.crashed = package.exitStatus() != QProcess::NormalExit;
    outcome.exitCode = outcome.crashed ? 128 : package.exitCode();
    return outcome;
}

int SetupRunner::restartHost(const RunnerArguments &arguments, OutcomeRecord *record)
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
    const int watchMs = hostWatchMs();
    record->hostRestarted = true;
    // The restarted host may start the updater, which may read the record before the watch ends.
    if (watchMs > 0)
        writeOutcome(*record);
    qInfo().noquote() << QStringLiteral("starting the host again: \"%1\", watching it for %2 ms")
                             .arg(hostPath)
                             .arg(watchMs);
    const SystemProcess::WatchedStart host = SystemProcess::startWatched(hostPath, watchMs);
    if (!host.started) {
        qWarning().noquote() << QStringLiteral("the host did not start again");
        record->hostRestarted = false;
        record->hostDidNotStart(QStringLiteral("notStarted"));
        return HostNotRestarted;
    }
    if (watchMs > 0)
        record->hostRunningAfterWatch = !host.ended;
    if (!host.ended)
        return Success;
    // A host that hands over to an instance of its own, or a starter of the real program, ends
    // well at once; one that crashes or fails at its start did not start.
    if (!host.crashed && host.exitCode == 0) {
        qInfo().noquote() << QStringLiteral("the host ended by itself within %1 ms, with exit "
                                            "code 0")
                                 .arg(watchMs);
        return Success;
    }
    qWarning().noquote() << QStringLiteral("the host %1 within %2 ms of its start: it did not "
                                           "start")
                                .arg(host.crashed ? QStringLiteral("crashed")
                                                  : QStringLiteral("ended with exit code %1")
                                                        .arg(host.exitCode))
                                .arg(watchMs);
    record->hostDidNotStart(host.crashed ? QStringLiteral("crashed") : QStringLiteral("exitCode"));
    return HostNotRestarted;
}

void SetupRunner::writeOutcome(const OutcomeRecord &record)
{
    if (m_outcomeFile.isEmpty())
        return;
    if (m_outcomeWritten && !QFileInfo::exists(m_outcomeFile)) {
        qInfo().noquote() << QStringLiteral("the outcome was read during the watch; it is not "
                                            "written again");
        return;
    }
    const QByteArray json = record.toJson();
    QString error;
    m_outcomeWritten = ReportFile::write(m_outcomeFile, json, &error);
    if (m_outcomeWritten)
        qInfo().noquote() << QStringLiteral("outcome written to \"%1\": %2")
                                 .arg(m_outcomeFile, QString::fromUtf8(json));
    else
        qWarning().noquote() << QStringLiteral("the outcome cannot be written to \"%1\": %2")
                                    .arg(m_outcomeFile, error);
}
