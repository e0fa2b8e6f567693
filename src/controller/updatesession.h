#pragma once

#include "signing/packageverifier.h"
#include "update/installersettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <utility>

class UpdateManager;

// One update from the offer taken to the hand-off: the offer, its download, the package verified
// with its digest, signature and key, and the start of the installer launcher. Both roads use it:
// the offer in the dialogs and install on quit. It shows nothing; the controller decides.
class UpdateSession : public QObject
{
    Q_OBJECT

public:
    enum class Road {
        // Nothing taken yet.
        None,
        // The user took the offer in the update information dialog.
        Offer,
        // Downloaded and verified without a dialog, installed when the host quits.
        InstallOnQuit,
    };

    // What the host said about itself, for the launcher.
    struct Host
    {
        QString exePath;
        // The process the launcher waits for; 0 when unknown.
        qint64 pid = 0;
        bool isAdmini = true;
        int installTimeout = 65000;
        // Where the launcher folder is copied; empty: the working folder.
        QString copyInstallPath;
        QString language;
        // Installed right after the download, without the completion question.
        bool direct = false;
    };

    UpdateSession(UpdateManager &manager, InstallerSettings settings, QString launcherSourceDir,
                  QObject *parent = nullptr);

    // Takes offer on road: later checks, downloads and the hand-off are of its package.
    void take(const QVariantHash &offer, Road road);
    Road road() const { return m_road; }
    const QVariantHash &offer() const { return m_offer; }
    QString version() const;
    // Where the offer's package lies in the working folder; empty when it cannot lie there.
    QString packagePath() const;

    // Downloads the offer's package; downloadFinished tells the outcome. A download already
    // running for it is joined, not started again.
    void download();
    void stopDownload();
    bool isDownloading() const { return m_downloading; }

    // Checks the package's digest and, with publisher keys, its signature; a verified package is
    // the one handed over from then on.
    PackageVerifier::Outcome verify();
    bool isVerified() const { return !m_verifiedPackage.isEmpty(); }
    // Deletes the package and its partial download.
    void discard() const;

    // Everything the hand-off needs, done and proven while the host still runs: a verified
    // package, the host's executable, the launcher folder copied where it can run and a command
    // line the system takes. Empty when all hold (the launch is then kept), else why the
    // hand-off would fail and close the host for nothing.
    QString prepareHandOff(const Host &host);
    const QString &launcherProgram() const { return m_launcherProgram; }
    const QStringList &launcherArguments() const { return m_launcherArguments; }
    // Whether the launcher is asked to answer whether it is ready (on the offer's road).
    void setAwaitReady(bool await) { m_awaitReady = await; }
    // Where the launcher answers whether it is ready; empty when it is not asked.
    const QString &readyFile() const { return m_readyFile; }
    // True the first time only: the package goes to the launcher once, however many times the
    // user or the host's quit asks.
    bool claimHandOff() { return !std::exchange(m_handOffClaimed, true); }
    // Starts the prepared launcher without waiting for it, after the cheap checks once more.
    // Empty on success, else why nothing was started.
    QString startPrepared() const;

signals:
    // While downloading: the remaining time as text and the fraction done.
    void downloadProgress(const QString &timeRemaining, double progress);
    // The download ended and its package was checked (a download that could not start or did
    // not finish fails the digest).
    void downloadFinished(PackageVerifier::Outcome outcome);

private:
    void onProgress(const QString &timeRemaining, double progress, const QString &installerFile);
    void forgetVerified();
    // The hand-off's keys the launcher passes on to its record: versions, road, rollout bucket.
    QVariantMap recordKeys(const Host &host) const;

    UpdateManager &m_manager;
    const InstallerSettings m_settings;
    const QString m_launcherSourceDir;
    Road m_road = Road::None;
    QVariantHash m_offer;
    bool m_downloading = false;
    // The package whose digest was checked, exactly as checked: the only thing handed over.
    QString m_verifiedPackage;
    QString m_verifiedMd5;
    // The signature that verified the package and its key, handed to the launcher to check again.
    QString m_packageSignature;
    QString m_packageKey;
    // The launch phase one prepared.
    QString m_launcherProgram;
    QStringList m_launcherArguments;
    QString m_readyFile;
    bool m_handOffClaimed = false;
    bool m_awaitReady = false;
};
