/*
 * Carries one offer from take to the launcher's start. The calls need this order: take, then
 * download; onProgress verifies once the download reaches 1.0, then prepareHandOff, then
 * startPrepared. take keeps the download and any verification only while the offer's package path
 * stays the same. Verified fields are set only by verify and cleared by forgetVerified.
 * prepareHandOff builds the launcher program and arguments from them, and startPrepared checks
 * them again before starting it. The UpdateManager is shared by reference and is not owned.
 */
#include "controller/updatesession.h"

#include "controller/installhandoff.h"
#include "controller/installoutcome.h"
#include "controller/launchercopy.h"
#include "diagnostics/crashtracescope.h"
#include "platform/platform.h"
#include "update/updatemanager.h"
#include "update/workingfolder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

UpdateSession::UpdateSession(UpdateManager &manager, InstallerSettings settings,
                             QString launcherSourceDir, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_settings(std::move(settings))
    , m_launcherSourceDir(std::move(launcherSourceDir))
{
    // Every progress report from the manager arrives here; onProgress drops those that come while
    // this session is not downloading.
    connect(&m_manager, &UpdateManager::updateProgress, this, &UpdateSession::onProgress);
}

void UpdateSession::take(const QVariantHash &offer, Road road)
{
    // Only logged: an offer that was waiting to install on quit is now taken in the dialogs.
    if (m_road == Road::InstallOnQuit && road == Road::Offer)
        qInfo().noquote() << QStringLiteral("The update %1 goes on in the dialogs")
                                 .arg(offer.value(QStringLiteral("Version")).toString());
    // Another package than the one at hand: what was fetched or verified is of no use any more.
    if (InstallHandoff::getInstallPackagePath(offer) != packagePath()) {
        if (m_downloading)
            stopDownload();
        forgetVerified();
    }
    m_offer = offer;
    m_road = road;
}

void UpdateSession::forgetVerified()
{
    m_verifiedPackage.clear();
    m_verifiedMd5.clear();
    m_packageSignature.clear();
    m_packageKey.clear();
}

QString UpdateSession::version() const
{
    return m_offer.value(QStringLiteral("Version")).toString();
}

QString UpdateSession::packagePath() const
{
    return m_offer.isEmpty() ? QString() : InstallHandoff::getInstallPackagePath(m_offer);
}

void UpdateSession::download()
{
    // A second call while the first runs does not ask the manager again.
    if (m_downloading) {
        qInfo().noquote() << "The download of the update" << version() << "is already running";
        return;
    }
    m_downloading = true;
    m_manager.download(m_offer);
}

void UpdateSession::stopDownload()
{
    m_downloading = false;
    m_manager.stopDownload();
}

void UpdateSession::onProgress(const QString &timeRemaining, double progress,
                               const QString &installerFile)
{
    // Reports after stopDownload, or before download, are ignored.
    if (!m_downloading)
        return;
    emit downloadProgress(timeRemaining, progress);
    // The end needs both a full fraction and a file name. 0.99 only reports progress, and 1.0 with
    // an empty name keeps waiting.
    if (progress < 1.0 || installerFile.isEmpty())
        return;
    // Cleared before verifying, so later reports are ignored until download is called again.
    m_downloading = false;
    emit downloadFinished(verify());
}

PackageVerifier::Outcome UpdateSession::verify()
{
    // Old results are dropped first, so any failure below leaves isVerified false.
    forgetVerified();
    const QString path = packagePath();
    // A package path that cannot be found is reported like a wrong digest.
    if (path.isEmpty())
        return PackageVerifier::DigestWrong;
    const QString md5 = m_offer.value(QStringLiteral("MD5")).toString();
    const QString signature = m_offer.value(QStringLiteral("Signature")).toString();
    QString key;
    const PackageVerifier::Outcome outcome
        = InstallHandoff::checkPackage(path, md5, signature, m_manager.publicKeys, &key);
    if (outcome != PackageVerifier::Verified)
        return outcome;
    // The launcher runs no file that others may write to; a package kept from an earlier run
    // may have been made under a looser file mode mask.
    const QFileInfo package(path);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Only a regular file that is not a symlink is narrowed. If this fails, the package is still
    // accepted, with a warning.
    if (package.isFile() && !package.isSymLink() && !QFile::setPermissions(path, ownerOnly))
        qWarning().noquote() << "The package" << path << "cannot be made the user's alone";
    m_verifiedPackage = path;
    m_verifiedMd5 = md5;
    // The signature and key are kept only when checkPackage returned a key; otherwise the launcher
    // is given empty ones.
    if (!key.isEmpty()) {
        m_packageSignature = signature;
        m_packageKey = key;
    }
    return outcome;
}

void UpdateSession::discard() const
{
    const QString path = packagePath();
    if (path.isEmpty())
        return;
    QFile::remove(path);
    // The file at the path with "_0" added is removed too.
    QFile::remove(path + QStringLiteral("_0"));
}

QVariantMap UpdateSession::recordKeys(const Host &host) const
{
    // Install on quit gives "quit"; otherwise host.direct chooses "direct" or "dialogs".
    const QString road = m_road == Road::InstallOnQuit ? QStringLiteral("quit")
        : host.direct                                  ? QStringLiteral("direct")
                                                       : QStringLiteral("dialogs");
    QVariantMap keys { { QStringLiteral("outcomeFile"), InstallOutcome::recordPath() },
                       { QStringLiteral("from"), m_manager.strVersion },
                       { QStringLiteral("to"), version() },
                       { QStringLiteral("road"), road } };
    // A negative bucket is left out of the keys.
    if (m_manager.rolloutBucket >= 0)
        keys.insert(QStringLiteral("bucket"), m_manager.rolloutBucket);
    if (!m_readyFile.isEmpty())
        keys.insert(QStringLiteral("readyFile"), m_readyFile);
    return keys;
}

QString UpdateSession::prepareHandOff(const Host &host)
{
    CrashTraceScope trace(QStringLiteral("UpdateSession::prepareHandOff"));
    // Cleared first, so a preparation that fails leaves startPrepared refusing.
    m_launcherProgram.clear();
    m_launcherArguments.clear();
    // The checks run in order and the first failure is the one returned.
    if (m_verifiedPackage.isEmpty() || m_verifiedMd5.isEmpty())
        return QStringLiteral("no package has been verified");
    if (host.exePath.isEmpty())
        return QStringLiteral("the host gave no \"exePath\" to start again");
    if (!QFileInfo(host.exePath).isFile())
        return QStringLiteral("the host executable \"%1\" does not exist").arg(host.exePath);
    const QString folder = WorkingFolder::path();
    if (folder.isEmpty())
        return QStringLiteral("there is no working folder for the launcher's answers");
    // At quit the host is gone: nobody waits for the launcher's answer.
    m_readyFile = m_road == Road::InstallOnQuit || !m_awaitReady
        ? QString()
        : folder + QStringLiteral("/launcher-ready.json");
    const bool quiet = m_road == Road::InstallOnQuit;
    // Built after m_readyFile is set, so recordKeys includes it. On the offer's road the launcher
    // always restarts the host; at quit it does so only when restartAfterInstallOnQuit is set.
    const QStringList args = InstallHandoff::launcherArguments(
        m_verifiedPackage, m_verifiedMd5, host.exePath, host.pid, host.language,
        host.installTimeout, host.isAdmini, m_packageSignature, m_packageKey,
        quiet ? m_settings.silentArguments : m_settings.arguments,
        !quiet || m_settings.restartAfterInstallOnQuit, recordKeys(host));
    const QString launcherSource
        = m_launcherSourceDir.isEmpty() ? InstallHandoff::launcherSourceDir() : m_launcherSourceDir;
    QString problem;
    const QString program = LauncherCopy::make(launcherSource, host.copyInstallPath, &problem);
    if (program.isEmpty())
        return problem;
    // The length is checked against the copied program's real path, which is known only after the
    // copy.
    problem = InstallHandoff::commandLineProblem(program, args);
    if (!problem.isEmpty())
        return QStringLiteral("the launcher's command line is too long: %1").arg(problem);
    m_launcherProgram = program;
    m_launcherArguments = args;
    return {};
}

QString UpdateSession::startPrepared() const
{
    CrashTraceScope trace(QStringLiteral("UpdateSession::startPrepared"));
    // Time passes between preparing and starting, so the package and the launcher's folder are
    // checked once more.
    if (m_launcherProgram.isEmpty())
        return QStringLiteral("the hand-off was not prepared");
    if (!QFileInfo(m_verifiedPackage).isFile())
        return QStringLiteral("the package \"%1\" is gone").arg(m_verifiedPackage);
    QString problem = LauncherCopy::programProblem(m_launcherProgram);
    if (problem.isEmpty())
        problem = QString::fromStdString(Platform::folderChainProblem(
            QFile::encodeName(QFileInfo(m_launcherProgram).absolutePath()).toStdString()));
    if (!problem.isEmpty())
        return problem;
    // Started detached: only whether the start succeeded is known here.
    if (!QProcess::startDetached(m_launcherProgram, m_launcherArguments))
        return QStringLiteral("the installer launcher \"%1\" did not start").arg(m_launcherProgram);
    qDebug() << "process.startDetached SetupRunner " << m_launcherArguments;
    return {};
}
