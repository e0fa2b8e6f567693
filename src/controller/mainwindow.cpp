#include "controller/mainwindow.h"

#include "controller/installhandoff.h"
#include "diagnostics/crashtracescope.h"
#include "hostlink/proxyclient.h"
#include "qmlui/loadingbox.h"
#include "qmlui/messageboxes.h"
#include "qmlui/messagetipbox.h"
#include "qmlui/progressbox.h"
#include "qmlui/updateinfobox.h"
#include "style/globalstyle.h"
#include "update/connectioncost.h"

#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSslConfiguration>

#include <utility>

// ---- Construction and the host link ----

MainWindow::MainWindow(const QString &name, const QString &url, const QString &language)
    : MainWindow(name, url, language, Options())
{
}

MainWindow::MainWindow(const QString &name, const QString &url, const QString &language,
                       Options options)
    : QWidget(nullptr)
    , m_options(std::move(options))
    , m_session(m_updateManager,
                InstallerSettings::load(m_options.vendorSettingsPath.isEmpty()
                                            ? UpdateManager::vendorSettingsPath()
                                            : m_options.vendorSettingsPath),
                m_options.launcherSourceDir)
    , m_installOnQuitFlow(m_session)
    , m_handshake(m_options.readyTimeout)
    , m_outcome(m_updateManager)
    , m_outcomeNotice(m_options.dialogDelay)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::MainWindow"));
    m_host.language = language;
    m_session.setAwaitReady(m_options.readyTimeout > 0);

    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);

    QTimer::singleShot(m_options.proxyClientDelay, this,
                       [this, name, url] { createProxyClient(name, url); });
    // The link's socket loads the TLS back end even for ws://; doing that while the link delay
    // runs takes it off the time until the host hears from us.
    QTimer::singleShot(0, this, [] { QSslConfiguration::defaultConfiguration(); });

    connect(&m_updateManager, &UpdateManager::errorInfo, this, &MainWindow::onErrorInfo);
    connect(&m_updateManager, &UpdateManager::updateInfo, this, &MainWindow::onUpdateInfo);
    connect(&m_updateManager, &UpdateManager::replyUnreadable, this,
            &MainWindow::onReplyUnreadable);
    connect(&m_session, &UpdateSession::downloadProgress, this, &MainWindow::onDownloadProgress);
    connect(&m_session, &UpdateSession::downloadFinished, this, &MainWindow::onDownloadFinished);
    connect(&m_installOnQuitFlow, &InstallOnQuit::ready, this, [this](const QString &version) {
        if (m_proxyClient)
            m_proxyClient->sendRequest({ { QStringLiteral("code"), QStringLiteral("updateReady") },
                                         { QStringLiteral("value"), version } });
    });
    connect(&m_installOnQuitFlow, &InstallOnQuit::offerInDialogs, this,
            &MainWindow::showUpdateInfoBox);
    connect(&m_installOnQuitFlow, &InstallOnQuit::givenUp, this, [this] {
        quitLater(m_options.upToDateQuitDelay, QStringLiteral("InstallOnQuit::givenUp"));
    });
    connect(&m_handshake, &ReadyHandshake::ready, this, &MainWindow::onAppExit);
    connect(&m_handshake, &ReadyHandshake::failed, this, &MainWindow::onShowHandOffFailedTip);
    connect(ConnectionCost::instance(), &ConnectionCost::meteredChanged, &m_installOnQuitFlow,
            &InstallOnQuit::onMeteredChanged);

    hide();
}

MainWindow::~MainWindow()
{
    // Destroying the client drops the link; that is not the host closing it.
    if (m_proxyClient)
        disconnect(m_proxyClient, &ProxyClient::closed, nullptr, nullptr);
    delete m_progressBox;
    delete m_reDownloadBox;
}

void MainWindow::createProxyClient(const QString &name, const QString &url)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::createProxyClient"));

    m_proxyClient = new ProxyClient(QUrl(url), name, this);
    connect(
        m_proxyClient, &ProxyClient::closed, m_proxyClient, [this] { onHostClosed(); },
        Qt::DirectConnection);
    connect(
        m_proxyClient, &ProxyClient::receivedDate, m_proxyClient,
        [this](const QVariantMap &command) { onHostCommand(command); }, Qt::DirectConnection);
    // Queued: the link sends its registration right after it tells it is connected.
    connect(m_proxyClient, &ProxyClient::connected, this, &MainWindow::tellLastOutcome,
            Qt::QueuedConnection);
}

void MainWindow::tellLastOutcome()
{
    const QVariantMap record = m_outcome.takeNew();
    if (record.isEmpty())
        return;
    m_proxyClient->sendRequest({ { QStringLiteral("code"), QStringLiteral("updateOutcome") },
                                 { QStringLiteral("value"), record } });
    m_outcomeNotice.hold(record);
}

// The host has quit: an update waiting for that goes to the launcher, then the updater ends.
void MainWindow::onHostClosed()
{
    if (m_installOnQuitFlow.isRunning())
        m_installOnQuitFlow.handOffAtQuit();
    terminateSelf();
}

// The host has gone: end at once, without unwinding dialogs or event loops.
void MainWindow::terminateSelf()
{
    m_options.terminateProcess();
}

// ---- Host commands ----

void MainWindow::onHostCommand(const QVariantMap &command)
{
    const QString code = command.value(QStringLiteral("code")).toString();
    if (code == QLatin1String("setStyle"))
        applyStyleCommand(code, command);
    else if (code == QLatin1String("setUpdate"))
        applyUpdateCommand(code, command);
    // "activateWindow" is accepted and has nothing to do; other codes are ignored.
}

void MainWindow::applyStyleCommand(const QString &code, const QVariantMap &command)
{
    qDebug().noquote() << code;

    const QString fontKey = QStringLiteral("font");
    if (command.contains(fontKey))
        QApplication::setFont(QFont(command.value(fontKey).toString(), 12));

    GlobalStyle *style = GlobalStyle::getInstance();
    style->applyStyle(command.value(QStringLiteral("style")).toMap());
    // After the style entries, so the command's own "font" wins over one inside "style".
    style->setVariant(fontKey, command.value(fontKey).toString());
}

void MainWindow::applyUpdateCommand(const QString &code, const QVariantMap &command)
{
    qDebug().noquote() << code;
    // The update on screen or running keeps the parameters and the package it started with.
    if (ignoredDuringUpdate("The update command"))
        return;

    auto text
        = [&command](const char *key) { return command.value(QLatin1String(key)).toString(); };
    auto flag = [&command](const char *key) { return command.value(QLatin1String(key)).toBool(); };
    // Install on quit keeps its update too; only a check the user asks for goes ahead (its offer
    // shows as always).
    if (m_installOnQuitFlow.isRunning() && !flag("isCheck")) {
        qInfo()
            << "The update command came while install on quit prepares an update; it is ignored";
        return;
    }

    m_host.copyInstallPath = text("copyInstallPath");
    m_updateManager.strLang = text("strLang");
    m_updateManager.strPid = text("strPid");
    m_updateManager.strPlatForm = text("strPlatForm");
    m_updateManager.strVersion = text("strVersion");
    m_updateManager.packageType = text("packageType");
    m_updateManager.strServerAddr = text("strServerAddr");
    m_updateManager.history = flag("history");
    m_updateManager.channel = text("channel");
    m_updateManager.takeRolloutBucket(m_settings);
    m_isMandatoryCheck = flag("isMandatoryCheck");
    m_isIntervalCheck = flag("isIntervalCheck");
    m_host.direct = flag("isDirectInstallation");
    m_host.exePath = text("exePath");
    if (command.contains(QStringLiteral("isAdmini")))
        m_host.isAdmini = flag("isAdmini");
    if (command.contains(QStringLiteral("installTimeout")))
        m_host.installTimeout = command.value(QStringLiteral("installTimeout")).toInt();
    const qint64 hostPid = command.value(QStringLiteral("hostPid")).toLongLong();
    m_host.pid = InstallHandoff::hostProcessId(hostPid, m_host.exePath, Platform::parentProcessId());
    const int graphicsApi = command.value(QStringLiteral("setGraphicsApi")).toInt();
    const bool isCheck = flag("isCheck");
    m_installOnQuit = flag("installOnQuit");
    // Loaded before the check: the network information hears of changes only from then on.
    if (m_installOnQuit)
        ConnectionCost::watch();

    selectGraphicsApi(graphicsApi);
    m_outcomeNotice.allowDialogs();
    m_outcome.prepareCheck(m_updateManager.releaseControl());
    m_updateManager.checkUpdate(0);
    if (isCheck)
        onCheck();
}

// Must run before any dialog window exists; the choice holds for the rest of the process.
void MainWindow::selectGraphicsApi(int api)
{
    if (api == QSGRendererInterface::OpenGL) {
        GlobalStyle::getInstance()->setGraphicsApiOpenGL(true);
        // Selecting software switches the whole scene-graph back end; an earlier software
        // choice would otherwise outlast this one.
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// ---- Manual check ----

void MainWindow::onCheck()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onCheck"));

    // A check the user asked for always shows the update information.
    m_isMandatoryCheck = true;

    connect(&m_checkTimer, &QTimer::timeout, this, &MainWindow::onCheckTimeOut,
            Qt::UniqueConnection);
    // The box on screen stands for the new check too: its wait starts again.
    if (m_loadingBox) {
        qInfo() << "A manual check came while one is waiting; it waits for the new answer";
        m_checkTimer.start(m_options.checkTimeout);
        return;
    }

    auto *box = new LoadingBox;
    m_loadingBox = box;
    connect(
        box, &LoadingBox::buttonEvent, box,
        [this](MessageTipBase::ButtonType) { quitApplication(); }, Qt::DirectConnection);
    MessageBoxes::setUpLoading(*box);
    // The user asked for this check: its box, and the answer after it, take the keyboard focus.
    box->setTakesFocus(true);
    m_checkTimer.start(m_options.checkTimeout);

    // Host commands, timers and the update answer are handled inside this nested loop.
    box->exec();

    m_loadingBox = nullptr;
    delete box;
}

void MainWindow::onCheckTimeOut()
{
    m_checkTimer.stop();
    // No answer is not the answer "no newer version": the user is told the check failed.
    if (!m_isFinished && m_loadingBox && !ignoredDuringUpdate("The check's time-out"))
        onShowCheckFailedTip();
    if (m_loadingBox)
        m_loadingBox->close();
}

// ---- Update answer ----

void MainWindow::onErrorInfo(const QString &error)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onErrorInfo"));
    qDebug() << error << "############";
    // A manual check must not end in "Already the latest version" when it never got an answer.
    if (!m_loadingBox || m_isFinished)
        return;
    m_checkTimer.stop();
    m_loadingBox->close();
    if (ignoredDuringUpdate("The failed check"))
        return;
    onShowCheckFailedTip();
}

void MainWindow::onUpdateInfo(bool flag, const QVariantHash &vHash)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onUpdateInfo"));
    const bool manualCheck = m_loadingBox != nullptr;
    if (manualCheck) {
        m_loadingBox->close();
        m_checkTimer.stop();
    }
    if (m_isFinished || ignoredDuringUpdate("The check's answer"))
        return;
    if (!flag) {
        // A refused offer (an unsafe name, an empty package, its signature) is a failed check,
        // not "Already the latest version"; the network delivered it, so the box says so.
        if (manualCheck && !m_updateManager.offerRefusal().isEmpty())
            onShowCheckFailedTip(true);
        else if (manualCheck)
            onShowHighestVersionTip();
        else
            quitLater(m_options.upToDateQuitDelay,
                      QStringLiteral("MainWindow::onUpdateInfo------2"));
        return;
    }
    onUpdateReminder();
    // A critical release is offered whatever the user declined before, and in the dialogs even
    // with install on quit.
    const bool critical = VersionUpdate::isCritical(vHash);
    if (m_isMandatoryCheck || critical) {
        takeOffer(vHash, manualCheck || critical);
        return;
    }
    const QString version = vHash.value(QStringLiteral("Version")).toString();
    if (!m_settings.contains(QStringLiteral("Version"))
        || m_settings.value(QStringLiteral("Version")).toString() != version) {
        takeOffer(vHash, manualCheck);
        return;
    }
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QVariant shownOn = m_settings.value(QStringLiteral("VersionShowTime"));
    qDebug() << "该版本已经强更新提示过了";
    qDebug() << "VersionShowTime" << m_isIntervalCheck << shownOn.toString() << today;
    if (!m_isIntervalCheck) {
        quitLater(m_options.declinedQuitDelay, QStringLiteral("MainWindow::onUpdateInfo-------1"));
        return;
    }
    if (shownOn.isValid() && shownOn.toString() != today) {
        takeOffer(vHash, manualCheck);
        return;
    }
    quitLater(m_options.declinedQuitDelay, QStringLiteral("MainWindow::onUpdateInfo-------2"));
}

// An answer that is no JSON object is a failed check for the user who asked, and no update for
// a silent check.
void MainWindow::onReplyUnreadable(const QString &reason)
{
    if (m_loadingBox)
        onErrorInfo(reason);
    else
        onUpdateInfo(false, QVariantHash());
}

// A check answered while this update runs must not open a second flow, quit, or change what is
// downloaded, verified or installed.
bool MainWindow::ignoredDuringUpdate(const char *what) const
{
    if (!m_updateFlowStarted)
        return false;
    qInfo().noquote() << what << "came while an update is in progress; it is ignored";
    return true;
}

void MainWindow::onUpdateReminder()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onUpdateReminder"));
    if (m_proxyClient)
        m_proxyClient->sendRequest({ { QStringLiteral("code"), QStringLiteral("isUpdateReminder") },
                                     { QStringLiteral("value"), QStringLiteral("true") } });
}

void MainWindow::quitLater(int delay, const QString &stepLabel)
{
    QTimer::singleShot(delay, this, [this, stepLabel] {
        CrashTraceScope trace(stepLabel);
        quitApplication();
    });
}

void MainWindow::quitApplication()
{
    // The user reads of the failed installation before the updater ends.
    m_outcomeNotice.quitWhenClosed(m_options.quitApplication);
}

// An offer that may be taken: in the dialogs, or without them when the host asked for install on
// quit and neither the user asked for this check nor the release is critical (inDialogs).
void MainWindow::takeOffer(const QVariantHash &vHash, bool inDialogs)
{
    if (m_installOnQuit && !inDialogs && !m_isFinished)
        m_installOnQuitFlow.start(vHash, m_host);
    else
        showUpdateInfoBox(vHash);
}

// ---- Dialogs ----

void MainWindow::showUpdateInfoBox(const QVariantHash &vHash)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::showUpdateInfoBox"));
    if (m_isFinished)
        return;
    m_updateFlowStarted = true;
    QTimer::singleShot(m_options.dialogDelay, this, [this, vHash] {
        CrashTraceScope step(QStringLiteral("MainWindow::showUpdateInfoBox------1"));
        UpdateInfoBox box;
        MessageBoxes::setUpUpdateInfo(box, vHash);
        connect(&box, &MessageTipBase::buttonEvent, this,
                [this, &box, vHash](MessageTipBase::ButtonType type) {
                    onUpdateInfoButton(box, type, vHash);
                });
        box.exec();
    });
}

void MainWindow::onUpdateInfoButton(QDialog &box, MessageTipBase::ButtonType type,
                                    const QVariantHash &vHash)
{
    if (type == MessageTipBase::ButtonRight) {
        box.close();
        m_session.take(vHash, UpdateSession::Road::Offer);
        // A package already here from an earlier run is taken only once it is verified.
        if (QFileInfo::exists(m_session.packagePath()) && acceptCheckedPackage(m_session.verify()))
            return;
        showDownloadMessageBox();
    } else if (type == MessageTipBase::ButtonLeft) {
        box.close();
        m_settings.setValue(QStringLiteral("Version"),
                            vHash.value(QStringLiteral("Version")).toString());
        m_settings.setValue(QStringLiteral("VersionShowTime"),
                            QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        m_settings.sync();
        quitApplication();
    }
}

void MainWindow::showQuittingTip(const std::function<void(MessageTipBox &)> &setUp)
{
    MessageTipBox box;
    setUp(box);
    // The box closes as well, so nothing waits on it when quitting is deferred.
    connect(&box, &MessageTipBase::buttonEvent, this, [this, &box] {
        box.close();
        quitApplication();
    });
    box.exec();
}

void MainWindow::onShowHighestVersionTip()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onShowHighestVersionTip"));
    m_isFinished = true;
    QTimer::singleShot(m_options.dialogDelay, this, [this] {
        CrashTraceScope step(QStringLiteral("MainWindow::onShowHighestVersionTip------1"));
        showQuittingTip([this](MessageTipBox &box) {
            MessageBoxes::setUpLatestVersion(box, shortVersion(m_updateManager.strVersion));
        });
    });
}

void MainWindow::onShowHandOffFailedTip(const QString &reason)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onShowHandOffFailedTip"));
    qWarning().noquote() << "The installer could not be started:" << reason
                         << "- the host is not asked to close and the package is kept";
    QTimer::singleShot(m_options.dialogDelay, this, [this] {
        CrashTraceScope step(QStringLiteral("MainWindow::onShowHandOffFailedTip------1"));
        showQuittingTip(&MessageBoxes::setUpHandOffFailed);
    });
}

void MainWindow::onShowCheckFailedTip(bool offerRefused)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onShowCheckFailedTip"));
    m_isFinished = true;
    QTimer::singleShot(m_options.dialogDelay, this, [this, offerRefused] {
        CrashTraceScope step(QStringLiteral("MainWindow::onShowCheckFailedTip------1"));
        showQuittingTip(offerRefused ? &MessageBoxes::setUpUnverified
                                     : &MessageBoxes::setUpCheckFailed);
    });
}

QString MainWindow::shortVersion(const QString &version)
{
    const QStringList parts = version.split(u'.');
    if (parts.size() < 4)
        return version;
    return parts.mid(0, 3).join(u'.');
}

// ---- Download ----

void MainWindow::showDownloadMessageBox()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::showDownloadMessageBox"));
    QTimer::singleShot(m_options.downloadDelay, this, [this] {
        CrashTraceScope step(QStringLiteral("MainWindow::showDownloadMessageBox------1"));
        m_session.download();
        if (!m_progressBox) {
            m_progressBox = new ProgressBox;
            MessageBoxes::setUpProgress(*m_progressBox);
            connect(m_progressBox, &MessageTipBase::buttonEvent, this,
                    [this](MessageTipBase::ButtonType type) {
                        if (type == MessageTipBase::ButtonRight)
                            stopDownloadAndDiscard();
                    });
        }
        m_progressBox->show();
    });
}

void MainWindow::stopDownloadAndDiscard()
{
    m_session.stopDownload();
    const QString path = m_session.packagePath();
    // The worker needs a moment to let go of the files before they can be deleted.
    QTimer::singleShot(m_options.discardDelay, this, [this, path] { discardPackageAndQuit(path); });
}

void MainWindow::onDownloadProgress(const QString &timeRemaining, double progress)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::showDownloadMessageBox------2"));
    if (!m_progressBox)
        return;
    m_progressBox->setProgressValue(progress);
    m_progressBox->setTimeRemaining(timeRemaining);
}

void MainWindow::onDownloadFinished(PackageVerifier::Outcome outcome)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::showDownloadMessageBox------2"));
    if (m_installOnQuitFlow.isRunning()) {
        m_installOnQuitFlow.onChecked(outcome, m_host);
        return;
    }
    if (m_progressBox) {
        m_progressBox->setProgressValue(0.0);
        m_progressBox->hide();
    }
    if (acceptCheckedPackage(outcome))
        return;
    qDebug() << "md5 check error";
    QFile::remove(m_session.packagePath());
    QTimer::singleShot(m_options.dialogDelay, this, &MainWindow::onShowReDownloadBox);
}

void MainWindow::onShowReDownloadBox()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onShowReDownloadBox"));
    CrashTraceScope step(QStringLiteral("MainWindow::onShowReDownloadBox------1"));
    if (!m_reDownloadBox) {
        m_reDownloadBox = new MessageTipBox;
        MessageBoxes::setUpDownloadFailed(*m_reDownloadBox);
        connect(m_reDownloadBox, &MessageTipBase::buttonEvent, this,
                [this](MessageTipBase::ButtonType type) {
                    if (type == MessageTipBase::ButtonLeft) {
                        m_reDownloadBox->hide();
                        showDownloadMessageBox();
                    } else if (type == MessageTipBase::ButtonRight) {
                        stopDownloadAndDiscard();
                    }
                });
    }
    m_reDownloadBox->show();
}

void MainWindow::showContinueMessageBox()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::showContinueMessageBox"));
    if (m_host.direct) {
        QTimer::singleShot(m_options.dialogDelay, this, [this] {
            CrashTraceScope step(QStringLiteral("MainWindow::showContinueMessageBox------1"));
            onInstallation();
        });
        return;
    }
    QTimer::singleShot(m_options.dialogDelay, this, [this] {
        CrashTraceScope step(QStringLiteral("MainWindow::showContinueMessageBox------2"));
        MessageTipBox box;
        MessageBoxes::setUpDownloadComplete(box);
        connect(&box, &MessageTipBase::buttonEvent, this,
                [this, &box](MessageTipBase::ButtonType type) {
                    if (type == MessageTipBase::ButtonRight) {
                        QTimer::singleShot(m_options.dialogDelay, this, [this] {
                            CrashTraceScope step(
                                QStringLiteral("MainWindow::showContinueMessageBox------3"));
                            onInstallation();
                        });
                        box.close();
                    } else if (type == MessageTipBase::ButtonLeft) {
                        box.close();
                        quitApplication();
                    }
                });
        box.exec();
    });
}

void MainWindow::discardPackageAndQuit(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("_0"));
    quitApplication();
}

// ---- Installation hand-off ----

// A verified package is offered for installation, one whose signature does not hold is rejected.
// False only for a wrong digest, which a new download may mend.
bool MainWindow::acceptCheckedPackage(PackageVerifier::Outcome outcome)
{
    switch (outcome) {
    case PackageVerifier::Verified:
        showContinueMessageBox();
        return true;
    case PackageVerifier::SignatureWrong:
        rejectUnverifiedPackage();
        return true;
    case PackageVerifier::DigestWrong:
        break;
    }
    return false;
}

// A package whose digest holds but whose signature does not is no download fault: retrying
// would fetch the same bytes. Nothing of it may run, and the host is left alone.
void MainWindow::rejectUnverifiedPackage()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::rejectUnverifiedPackage"));
    const QString path = m_session.packagePath();
    qWarning().noquote()
        << QStringLiteral("The package \"%1\" is deleted; nothing is installed").arg(path);
    QFile::remove(path);
    m_isFinished = true;
    QTimer::singleShot(m_options.dialogDelay, this, [this] {
        CrashTraceScope step(QStringLiteral("MainWindow::rejectUnverifiedPackage------1"));
        MessageTipBox box;
        MessageBoxes::setUpUnverified(box);
        connect(&box, &MessageTipBase::buttonEvent, this, [this, &box] {
            box.close();
            stopDownloadAndDiscard();
        });
        box.exec();
    });
}

// Phase one while the host runs; the host is asked to close only once the launcher is ready.
void MainWindow::onInstallation()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onInstallation"));
    qDebug() << "onInstallation" << m_session.packagePath();
    if (!m_session.claimHandOff())
        return;
    const QString problem = m_session.prepareHandOff(m_host);
    if (!problem.isEmpty()) {
        onShowHandOffFailedTip(problem);
        return;
    }
    if (m_session.readyFile().isEmpty()) {
        const QString notStarted = m_session.startPrepared();
        notStarted.isEmpty() ? onAppExit() : onShowHandOffFailedTip(notStarted);
        return;
    }
    m_handshake.start(m_session.launcherProgram(), m_session.launcherArguments(),
                      m_session.readyFile());
}

void MainWindow::onAppExit()
{
    CrashTraceScope trace(QStringLiteral("MainWindow::onAppExit"));
    if (m_proxyClient)
        m_proxyClient->sendRequest({ { QStringLiteral("code"), QStringLiteral("closeApp") } });
}
