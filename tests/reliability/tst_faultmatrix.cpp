#include "dialogdriver.h"
#include "hostpeer.h"
#include "updateserverprocess.h"

#include "app/processmode.h"
#include "app/workermode.h"
#include "controller/mainwindow.h"
#include "qmlui/imagesmodule.h"
#include "qmlui/messagetipbase.h"
#include "qmlui/rectangleitem.h"
#include "update/workingfolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Rows of the README's fault matrix that no other test covers: the host link dropped in each
// state of an update, package answers that break off or disagree with the offer, a full disk, a
// missing launcher, and a package with a wrong digest under direct installation.

namespace {

const QString kOffered = QStringLiteral("2.0.1");

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Serves the package address with one kind of broken answer.
class BrokenPackageServer : public QTcpServer
{
public:
    enum Mode { Silent, Truncated, ShorterThanOffered };

    BrokenPackageServer(Mode mode, const QByteArray &package)
    {
        connect(this, &QTcpServer::newConnection, this, [this, mode, package] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (mode == Silent)
                    continue;
                connect(socket, &QTcpSocket::readyRead, socket, [socket, mode, package] {
                    if (!socket->peek(64 * 1024).contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    const QByteArray body = mode == Truncated ? package.left(package.size() / 2)
                                                              : package.left(package.size() - 1000);
                    const qsizetype declared = mode == Truncated ? package.size() : body.size();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: "
                                  + QByteArray::number(declared) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/Tool.exe").arg(serverPort()); }
};

} // namespace

// One controller against the test's host end; quits and terminations are counted, not carried out.
struct Controller
{
    HostPeer host;
    DialogDriver driver;
    std::unique_ptr<MainWindow> window;
    int quits = 0;
    int terminations = 0;

    explicit Controller(const QString &launcherSource)
    {
        MainWindow::Options options;
        options.proxyClientDelay = 1;
        options.checkTimeout = 60000;
        options.dialogDelay = 1;
        options.downloadDelay = 5;
        options.discardDelay = 50;
        options.upToDateQuitDelay = 20;
        options.declinedQuitDelay = 50;
        options.launcherSourceDir = launcherSource;
        options.quitApplication = [this] { ++quits; };
        options.terminateProcess = [this] { ++terminations; };
        window = std::make_unique<MainWindow>(QStringLiteral("Updater"), host.url().toString(),
                                              QStringLiteral("en"), options);
    }

    bool connected()
    {
        return QTest::qWaitFor([this] { return !host.messages.isEmpty(); }, 10000);
    }

    // The host goes away while a dialog is up: the updater must end at once.
    void dropLinkAndExpectTheEnd()
    {
        host.closeClient();
        QTRY_COMPARE_WITH_TIMEOUT(terminations, 1, 5000);
    }
};

class tst_FaultMatrix : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    UpdateServerProcess m_server;
    UpdateServerProcess m_badDigestServer;
    QByteArray m_package;
    QString m_launcherSource;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString packagePath() const
    {
        return WorkingFolder::path() + QStringLiteral("/Tool") + kOffered + QStringLiteral(".exe");
    }
    QString launcherRecord() const { return path(QStringLiteral("launcher-record.txt")); }
    bool launcherStarted() const { return QFile::exists(launcherRecord()); }

    bool writeConfig(const QString &name, const QJsonObject &extra)
    {
        QJsonObject config { { QStringLiteral("version"), kOffered },
                             { QStringLiteral("package"), QStringLiteral("release/Tool.exe") },
                             { QStringLiteral("notes"), QStringLiteral("Faster start.") },
                             { QStringLiteral("releaseDate"),
                               QStringLiteral("Thu, 12 Sep 2019 10:56:06 GMT") } };
        for (auto it = extra.begin(); it != extra.end(); ++it)
            config.insert(it.key(), it.value());
        return writeFile(path(name), QJsonDocument(config).toJson());
    }

    QVariantMap updateCommand(const QString &server)
    {
        return { { QStringLiteral("code"), QStringLiteral("setUpdate") },
                 { QStringLiteral("strServerAddr"), server },
                 { QStringLiteral("strVersion"), QStringLiteral("1.4.2.7") },
                 { QStringLiteral("strLang"), QStringLiteral("en") },
                 { QStringLiteral("exePath"), path(QStringLiteral("app/Host.exe")) },
                 { QStringLiteral("isMandatoryCheck"), true } };
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("UpdaterTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_faultmatrix"));
        RectangleItem::registerType();
        registerImagesModule();

        QVERIFY(m_dir.isValid());
        // nginx's worker serves the package under its own unprivileged user.
        QVERIFY(QFile::setPermissions(
            m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther));
        QVERIFY(QDir().mkpath(path(QStringLiteral("temp"))));
        qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("temp"))));
        // Broken answers are retried by the worker; without a pause between tries.
        qputenv("UPDATER_RETRY_DELAY_MS", "0");

        QVERIFY(QDir().mkpath(path(QStringLiteral("release"))));
        for (qint64 i = 0; m_package.size() < 3 * 1024 * 1024; ++i)
            m_package += QByteArray::number(i * 7919);
        QVERIFY(writeFile(path(QStringLiteral("release/Tool.exe")), m_package));

        m_launcherSource = path(QStringLiteral("app/InstallerProcess"));
        QVERIFY(QDir().mkpath(m_launcherSource));
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH),
                            m_launcherSource + QStringLiteral("/SetupRunner")));
        qputenv("RUNNERPROBE_RECORD", QFile::encodeName(launcherRecord()));

        QVERIFY(writeConfig(QStringLiteral("release.json"), {}));
        QVERIFY(writeConfig(
            QStringLiteral("baddigest.json"),
            { { QStringLiteral("md5"), QStringLiteral("0123456789abcdef0123456789abcdef") } }));
        QVERIFY(m_server.start(path(QStringLiteral("release.json"))));
        QVERIFY(m_badDigestServer.start(path(QStringLiteral("baddigest.json"))));
    }

    void init()
    {
        QSettings().clear();
        QFile::remove(packagePath());
        QFile::remove(packagePath() + QStringLiteral("_0"));
        QFile::remove(launcherRecord());
    }

    void cleanup()
    {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (qobject_cast<MessageTipBase *>(widget))
                widget->close();
        }
    }

    void linkDroppedEndsTheUpdater_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("checking") << QStringLiteral("checking");
        QTest::newRow("offering") << QStringLiteral("offering");
        QTest::newRow("downloading") << QStringLiteral("downloading");
        QTest::newRow("verifying") << QStringLiteral("verifying");
    }

    void linkDroppedEndsTheUpdater()
    {
        QFETCH(QString, state);
        // Accepts the update query or the package request and never answers.
        BrokenPackageServer silent(BrokenPackageServer::Silent, m_package);
        QVERIFY(writeConfig(QStringLiteral("stalled.json"),
                            { { QStringLiteral("downloadUrl"), silent.url() } }));
        UpdateServerProcess stalledServer;
        QVERIFY(stalledServer.start(path(QStringLiteral("stalled.json"))));

        Controller controller(m_launcherSource);
        auto drop = [&controller](MessageTipBase *) { controller.dropLinkAndExpectTheEnd(); };
        QVariantMap command = updateCommand(m_server.updateAddress());
        if (state == QLatin1String("checking")) {
            command = updateCommand(
                QStringLiteral("http://127.0.0.1:%1/update").arg(silent.serverPort()));
            command.insert(QStringLiteral("isCheck"), true);
            controller.driver.press(QStringLiteral("LoadingBox"), QStringLiteral("buttonRight"),
                                    drop);
        } else if (state == QLatin1String("offering")) {
            controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonLeft"),
                                    drop);
        } else if (state == QLatin1String("downloading")) {
            command = updateCommand(stalledServer.updateAddress());
            controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
            controller.driver.press(QStringLiteral("ProgressBox"), QStringLiteral("buttonRight"),
                                    drop);
        } else {
            // The package is whole on disk: the digest check runs now or has just run. The
            // watch fires inside whichever dialog loop is running at that moment.
            controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
            controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonLeft"));
            auto *watch = new QTimer(controller.window.get());
            connect(watch, &QTimer::timeout, watch, [this, watch, &controller] {
                if (!QFile::exists(packagePath()))
                    return;
                watch->stop();
                controller.host.closeClient();
            });
            watch->start(1);
        }
        QVERIFY(controller.connected());
        controller.host.send(command);

        QTRY_VERIFY_WITH_TIMEOUT(controller.terminations > 0, 60000);
        QCOMPARE(controller.terminations, 1);
        QVERIFY(!launcherStarted());
        QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
    }

    void brokenDownloadShowsRetryAndKeepsNoPackage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("truncated: connection ends early") << int(BrokenPackageServer::Truncated);
        QTest::newRow("wrong size: fewer bytes than offered")
            << int(BrokenPackageServer::ShorterThanOffered);
        QTest::newRow("disk write failure: disk full") << -1;
    }

    void brokenDownloadShowsRetryAndKeepsNoPackage()
    {
        QFETCH(int, mode);
        BrokenPackageServer broken(
            mode < 0 ? BrokenPackageServer::Silent : BrokenPackageServer::Mode(mode), m_package);
        UpdateServerProcess server;
        if (mode < 0) {
            // Every byte written to the partial file fails as on a full disk.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), packagePath() + QStringLiteral("_0")));
        } else {
            QVERIFY(writeConfig(QStringLiteral("broken.json"),
                                { { QStringLiteral("downloadUrl"), broken.url() } }));
            QVERIFY(server.start(path(QStringLiteral("broken.json"))));
        }

        Controller controller(m_launcherSource);
        QString shown;
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
        controller.driver.press(
            QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
            [&](MessageTipBase *box) { shown = DialogDriver::viewText(box, "contextText"); });
        QVERIFY(controller.connected());
        QVariantMap command
            = updateCommand(mode < 0 ? m_server.updateAddress() : server.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);

        QTRY_COMPARE_WITH_TIMEOUT(controller.quits, 1, 60000);
        QCOMPARE(shown.trimmed(), QStringLiteral("Download failed!"));
        QVERIFY(!QFile::exists(packagePath()));
        QVERIFY(!launcherStarted());
        // Quitting after the failure leaves no partial file (a full disk's least of all).
        const QFileInfo partial(packagePath() + QStringLiteral("_0"));
        QVERIFY(!partial.exists() && !partial.isSymLink());
    }

    // A temporary folder in which nothing can be made: the download cannot start, and the user
    // is told at once (the retry box) instead of watching the progress stay at 0 %.
    void downloadThatCannotStartShowsRetryAtOnce()
    {
        const QByteArray saved = qgetenv("TMPDIR");
        const QString blocked = path(QStringLiteral("not-a-folder"));
        QVERIFY(writeFile(blocked, "a file where the temporary folder should be"));
        qputenv("TMPDIR", QFile::encodeName(blocked));
        Controller controller(m_launcherSource);
        QString shown;
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
        controller.driver.press(
            QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
            [&](MessageTipBase *box) { shown = DialogDriver::viewText(box, "contextText"); });
        QVERIFY(controller.connected());
        controller.host.send(updateCommand(m_server.updateAddress()));
        QTRY_COMPARE_WITH_TIMEOUT(controller.quits, 1, 60000);
        qputenv("TMPDIR", saved);
        QCOMPARE(shown.trimmed(), QStringLiteral("Download failed!"));
        QVERIFY(!launcherStarted());
    }

    // The relay's local socket lives in the temporary folder unless its path would be too long
    // for a socket address: a long folder path still downloads.
    void longTemporaryFolderPathStillDownloads()
    {
        const QByteArray saved = qgetenv("TMPDIR");
        const QString longTemp = path(QStringLiteral("temp/") + QString(90, QLatin1Char('t')));
        QVERIFY(QDir().mkpath(longTemp));
        qputenv("TMPDIR", QFile::encodeName(longTemp));
        init();
        QVERIFY(QDir().mkpath(path(QStringLiteral("app"))));
        QVERIFY(writeFile(path(QStringLiteral("app/Host.exe")), "host"));
        Controller controller(m_launcherSource);
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
        QVERIFY(controller.connected());
        QVariantMap command = updateCommand(m_server.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);
        QTRY_VERIFY_WITH_TIMEOUT(launcherStarted(), 60000);
        QVERIFY(QFile::exists(packagePath()));
        qputenv("TMPDIR", saved);
        QFile::remove(path(QStringLiteral("app/Host.exe")));
    }

    // The one rule that must never break: a package whose digest is wrong is never started, even
    // when the host asked for installation without asking the user.
    void wrongDigestIsNeverStarted()
    {
        Controller controller(m_launcherSource);
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
        controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"));
        QVERIFY(controller.connected());
        QVariantMap command = updateCommand(m_badDigestServer.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);

        QTRY_COMPARE_WITH_TIMEOUT(controller.quits, 1, 60000);
        QVERIFY(!launcherStarted());
        QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
        QVERIFY(!QFile::exists(packagePath()));
        QVERIFY(!QFile::exists(WorkingFolder::path() + QStringLiteral("/InstallerProcess")));
    }

    void launcherMissingStartsNothingAndKeepsThePackage()
    {
        QVERIFY(writeFile(packagePath(), m_package));
        QVERIFY(QDir().mkpath(path(QStringLiteral("app"))));
        QVERIFY(writeFile(path(QStringLiteral("app/Host.exe")), "host"));
        Controller controller(path(QStringLiteral("app/NoSuchFolder")));
        QString shown;
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
        controller.driver.press(
            QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
            [&](MessageTipBase *box) { shown = DialogDriver::viewText(box, "contextText"); });
        QVERIFY(controller.connected());
        QVariantMap command = updateCommand(m_server.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);

        QTRY_COMPARE_WITH_TIMEOUT(controller.quits, 1, 20000);
        QCOMPARE(shown.trimmed(),
                 QStringLiteral("The installer could not be started. Nothing was changed."));
        QVERIFY(!launcherStarted());
        QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
        QVERIFY(QFile::exists(packagePath()));
    }
};

int main(int argc, char *argv[])
{
    // The download plug-in starts the running executable, this test, as its download worker.
    if (processMode(argc, argv) == ProcessMode::Worker)
        return runWorkerMode(argc, argv);
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_FaultMatrix test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faultmatrix.moc"
