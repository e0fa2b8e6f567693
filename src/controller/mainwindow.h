#pragma once

#include "controller/installonquit.h"
#include "controller/installoutcome.h"
#include "controller/outcomenotice.h"
#include "controller/readyhandshake.h"
#include "controller/updatesession.h"
#include "platform/platform.h"
#include "qmlui/messagetipbase.h"
#include "signing/packageverifier.h"
#include "update/updatemanager.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QVariantHash>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class LoadingBox;
class MessageTipBox;
class ProgressBox;
class ProxyClient;

// The program's controller: a widget that is never shown. It links to the host, keeps the update
// parameters the host sends and turns each host command into an action.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // What tests replace; the defaults are the program's own.
    struct Options
    {
        int proxyClientDelay = 150;
        int checkTimeout = 10000;
        std::function<void()> terminateProcess = &Platform::terminateOwnProcess;
        // The update flow never opens a dialog inside the handler that decided on it.
        int dialogDelay = 1;
        int downloadDelay = 100;
        // Lets the worker let go of the files before they are deleted.
        int discardDelay = 1000;
        int upToDateQuitDelay = 2000;
        int declinedQuitDelay = 5000;
        std::function<void()> quitApplication = &QCoreApplication::quit;
        // Empty: the "InstallerProcess" folder beside the executable.
        QString launcherSourceDir;
        // Empty: the vendor's "Updater.ini" beside the executable.
        QString vendorSettingsPath;
        // How long the host's close waits for the launcher to say it is ready; 0: it is not asked.
        int readyTimeout = ReadyHandshake::DefaultTimeout;
    };

    MainWindow(const QString &name, const QString &url, const QString &language);
    MainWindow(const QString &name, const QString &url, const QString &language, Options options);
    ~MainWindow() override;

    void onHostCommand(const QVariantMap &command);
    void onCheck();

    // 3.2.1.40 shows as 3.2.1; versions of fewer than four parts stay as they are.
    static QString shortVersion(const QString &version);

private slots:
    void onErrorInfo(const QString &error);
    void onUpdateInfo(bool flag, const QVariantHash &vHash);
    void onReplyUnreadable(const QString &reason);
    void onInstallation();

private:
    friend class tst_MainWindow;
    friend class tst_UpdateFlow;
    friend class tst_InstallOnQuit;

    void createProxyClient(const QString &name, const QString &url);
    // The host hears how the last installation ended, and the user too when it failed.
    void tellLastOutcome();
    void onHostClosed();
    void terminateSelf();

    void applyStyleCommand(const QString &code, const QVariantMap &command);
    void applyUpdateCommand(const QString &code, const QVariantMap &command);
    void selectGraphicsApi(int api);

    void onCheckTimeOut();

    void onUpdateReminder();
    void takeOffer(const QVariantHash &vHash, bool inDialogs);
    void showUpdateInfoBox(const QVariantHash &vHash);
    void onUpdateInfoButton(QDialog &box, MessageTipBase::ButtonType type,
                            const QVariantHash &vHash);
    void onShowHighestVersionTip();
    // offerRefused: the answer came but its offer was refused, which is no network failure.
    void onShowCheckFailedTip(bool offerRefused = false);
    void onShowHandOffFailedTip(const QString &reason);
    bool ignoredDuringUpdate(const char *what) const;
    // Shows the box setUp makes and quits on its button.
    void showQuittingTip(const std::function<void(MessageTipBox &)> &setUp);
    void showDownloadMessageBox();
    void onDownloadProgress(const QString &timeRemaining, double progress);
    void onDownloadFinished(PackageVerifier::Outcome outcome);
    void onShowReDownloadBox();
    void showContinueMessageBox();
    void stopDownloadAndDiscard();
    void discardPackageAndQuit(const QString &path);
    void quitLater(int delay, const QString &stepLabel);
    void quitApplication();

    // Acts on the check of the session's package: true when that settled what happens next.
    bool acceptCheckedPackage(PackageVerifier::Outcome outcome);
    void rejectUnverifiedPackage();
    void onAppExit();

    Options m_options;

    QSettings m_settings;
    // Download and verify an offer without a dialog and install it when the host quits.
    bool m_installOnQuit = false;
    bool m_isMandatoryCheck = true;
    bool m_isIntervalCheck = false;
    bool m_isFinished = false;
    // What the launcher is told about the host. Its process is the id the host gave, else the
    // updater's parent when it runs the host's executable, else 0 (waited for by path).
    UpdateSession::Host m_host;
    ProxyClient *m_proxyClient = nullptr;
    QTimer m_checkTimer;
    LoadingBox *m_loadingBox = nullptr;
    UpdateManager m_updateManager;
    // The offer taken, its download, the verified package and the hand-off.
    UpdateSession m_session;
    InstallOnQuit m_installOnQuitFlow;
    ReadyHandshake m_handshake;
    InstallOutcome m_outcome;
    OutcomeNotice m_outcomeNotice;

    // The controller lives as long as the process, so these serve as its process-wide state.
    ProgressBox *m_progressBox = nullptr;
    MessageTipBox *m_reDownloadBox = nullptr;
    // Set once this process's update flow (update information, download, hand-off) is on screen
    // or running; every way out of it ends the process, so it is never cleared.
    bool m_updateFlowStarted = false;
};
