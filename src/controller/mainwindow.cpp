#include "controller/mainwindow.h"

#include "app/crashtracescope.h"
#include "chrome/globalstyle.h"
#include "hostlink/proxyclient.h"
#include "qmlui/loadingbox.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QQuickWindow>
#include <QSGRendererInterface>

// ---- Construction and the host link ----

MainWindow::MainWindow(const QString &name, const QString &url, const QString &language)
    : MainWindow(name, url, language, Options())
{
}

MainWindow::MainWindow(const QString &name, const QString &url, const QString &language,
                       Options options)
    : QWidget(nullptr)
    , m_options(std::move(options))
    , m_language(language)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::MainWindow"));

    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);

    QTimer::singleShot(m_options.proxyClientDelay, this,
                       [this, name, url] { createProxyClient(name, url); });

    hide();
}

MainWindow::~MainWindow()
{
    // Destroying the client drops the link; that is not the host closing it.
    if (m_proxyClient)
        disconnect(m_proxyClient, &ProxyClient::closed, nullptr, nullptr);
}

void MainWindow::createProxyClient(const QString &name, const QString &url)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::createProxyClient"));

    m_proxyClient = new ProxyClient(QUrl(url), name, this);
    connect(
        m_proxyClient, &ProxyClient::closed, m_proxyClient, [this] { terminateSelf(); },
        Qt::DirectConnection);
    connect(
        m_proxyClient, &ProxyClient::receivedDate, m_proxyClient,
        [this](const QVariantMap &command) { onHostCommand(command); }, Qt::DirectConnection);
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

    auto text
        = [&command](const char *key) { return command.value(QLatin1String(key)).toString(); };
    auto flag = [&command](const char *key) { return command.value(QLatin1String(key)).toBool(); };

    m_dirPath = text("copyInstallPath");
    m_isMandatoryCheck = flag("isMandatoryCheck");
    m_isIntervalCheck = flag("isIntervalCheck");
    m_isDirectInstallation = flag("isDirectInstallation");
    m_exePath = text("exePath");
    if (command.contains(QStringLiteral("isAdmini")))
        m_isAdmini = flag("isAdmini");
    if (command.contains(QStringLiteral("installTimeout")))
        m_installTimeout = command.value(QStringLiteral("installTimeout")).toInt();
    const int graphicsApi = command.value(QStringLiteral("setGraphicsApi")).toInt();
    const bool isCheck = flag("isCheck");

    selectGraphicsApi(graphicsApi);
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

    auto *box = new LoadingBox;
    m_loadingBox = box;
    connect(
        box, &LoadingBox::buttonEvent, box,
        [](MessageTipBase::ButtonType) { QApplication::quit(); }, Qt::DirectConnection);
    box->setBoxSize(520, 200);

    connect(&m_checkTimer, &QTimer::timeout, this, &MainWindow::onCheckTimeOut,
            Qt::UniqueConnection);
    m_checkTimer.start(m_options.checkTimeout);

    // Host commands, timers and the update answer are handled inside this nested loop.
    box->exec();

    // A second manual check may have opened its own box meanwhile; each check frees its own.
    if (m_loadingBox == box)
        m_loadingBox = nullptr;
    delete box;
}

void MainWindow::onCheckTimeOut()
{
    m_checkTimer.stop();
    if (m_loadingBox)
        m_loadingBox->close();
}
