#include "controller/updatesession.h"

#include "controller/installhandoff.h"
#include "diagnostics/crashtracescope.h"
#include "update/updatemanager.h"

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
    connect(&m_manager, &UpdateManager::updateProgress, this, &UpdateSession::onProgress);
}

void UpdateSession::take(const QVariantHash &offer, Road road)
{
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
    if (!m_downloading)
        return;
    emit downloadProgress(timeRemaining, progress);
    if (progress < 1.0 || installerFile.isEmpty())
        return;
    m_downloading = false;
    emit downloadFinished(verify());
}

PackageVerifier::Outcome UpdateSession::verify()
{
    forgetVerified();
    const QString path = packagePath();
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
    if (package.isFile() && !package.isSymLink() && !QFile::setPermissions(path, ownerOnly))
        qWarning().noquote() << "The package" << path << "cannot be made the user's alone";
    m_verifiedPackage = path;
    m_verifiedMd5 = md5;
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
    QFile::remove(path + QStringLiteral("_0"));
}

QString UpdateSession::handOffProblem(const Host &host) const
{
    if (m_verifiedPackage.isEmpty() || m_verifiedMd5.isEmpty())
        return QStringLiteral("no package has been verified");
    if (host.exePath.isEmpty())
        return QStringLiteral("the host gave no \"exePath\" to start again");
    if (!QFileInfo(host.exePath).isFile())
        return QStringLiteral("the host executable \"%1\" does not exist").arg(host.exePath);
    return {};
}

QString UpdateSession::handOff(const Host &host, const QVariantMap &style)
{
    CrashTraceScope trace(QStringLiteral("UpdateSession::handOff"));
    const QString problem = handOffProblem(host);
    if (!problem.isEmpty())
        return problem;
    const bool quiet = m_road == Road::InstallOnQuit;
    const QStringList args = InstallHandoff::launcherArguments(
        m_verifiedPackage, m_verifiedMd5, host.exePath, host.pid, style, host.language,
        host.installTimeout, host.isAdmini, m_packageSignature, m_packageKey,
        quiet ? m_settings.silentArguments : m_settings.arguments,
        !quiet || m_settings.restartAfterInstallOnQuit);
    const QString launcherSource
        = m_launcherSourceDir.isEmpty() ? InstallHandoff::launcherSourceDir() : m_launcherSourceDir;
    const QString launcherDir
        = InstallHandoff::getInstallatePath(launcherSource, host.copyInstallPath);
    if (launcherDir.isEmpty())
        return QStringLiteral("the installer launcher folder \"%1\" could not be copied")
            .arg(launcherSource);
    const QString program = InstallHandoff::launcherProgram(launcherDir);
    if (!QProcess::startDetached(program, args))
        return QStringLiteral("the installer launcher \"%1\" did not start").arg(program);
    qDebug() << "process.startDetached SetupRunner " << args;
    return {};
}
