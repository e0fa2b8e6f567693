#include "controllerharness.h"
#include "flowfixture.h"
#include "rawhttpserver.h"
#include "scopedenv.h"

#include "qmlui/messagetipbase.h"
#include "update/workingfolder.h"

#include <QtTest>

#include <unistd.h>

// Rows of the README's fault matrix that no other test covers: the host link dropped in each
// state of an update, package answers that break off or disagree with the offer, a full disk, a
// missing launcher, and a package with a wrong digest under direct installation.

namespace {

// Long enough that no check here ends by its time-out.
const int kCheckTimeout = 60000;

enum BrokenAnswer { Silent, Truncated, ShorterThanOffered };

// Makes server answer the package address with one kind of broken answer.
void answerBroken(RawHttpServer *server, BrokenAnswer answer, const QByteArray &package)
{
    if (answer == Silent) {
        server->setSilent(true);
        return;
    }
    const QByteArray body = answer == Truncated ? package.left(package.size() / 2)
                                                : package.left(package.size() - 1000);
    const qsizetype declared = answer == Truncated ? package.size() : body.size();
    server->setReply("/Tool.exe",
                     "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(declared)
                         + "\r\n\r\n" + body);
}

QString packageUrl(const RawHttpServer &server)
{
    return server.url(QStringLiteral("/Tool.exe")).toString();
}

} // namespace

class tst_FaultMatrix : public QObject, private FlowFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Broken answers are retried by the worker; without a pause between tries.
        qputenv("UPDATER_RETRY_DELAY_MS", "0");
        setUpFlow(QStringLiteral("tst_faultmatrix"));
    }

    void init()
    {
        QSettings().clear();
        removeLeftovers();
    }

    void cleanup() { closeDialogs(); }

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
        RawHttpServer silent;
        QVERIFY(silent.listen());
        answerBroken(&silent, Silent, m_package);
        QVERIFY(writeConfig(QStringLiteral("stalled.json"),
                            { { QStringLiteral("downloadUrl"), packageUrl(silent) } }));
        UpdateServerProcess stalledServer;
        QVERIFY(stalledServer.start(path(QStringLiteral("stalled.json"))));

        Controller controller(m_launcherSource, kCheckTimeout);
        // The host goes away while a dialog is up: the updater must end at once.
        auto drop = [&controller](MessageTipBase *) {
            controller.host.closeClient();
            QTRY_COMPARE_WITH_TIMEOUT(controller.terminations, 1, 5000);
        };
        QVariantMap command = updateCommand(m_server.updateAddress());
        if (state == QLatin1String("checking")) {
            command = updateCommand(silent.url(QStringLiteral("/update")).toString());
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
            controller.pressUpdateThen(QStringLiteral("buttonLeft"));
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
        QTest::newRow("truncated: connection ends early") << int(Truncated);
        QTest::newRow("wrong size: fewer bytes than offered") << int(ShorterThanOffered);
        QTest::newRow("disk write failure: disk full") << -1;
    }

    void brokenDownloadShowsRetryAndKeepsNoPackage()
    {
        QFETCH(int, mode);
        RawHttpServer broken;
        QVERIFY(broken.listen());
        answerBroken(&broken, mode < 0 ? Silent : BrokenAnswer(mode), m_package);
        UpdateServerProcess server;
        if (mode < 0) {
            // Every byte written to the partial file fails as on a full disk.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), packagePath() + QStringLiteral("_0")));
        } else {
            QVERIFY(writeConfig(QStringLiteral("broken.json"),
                                { { QStringLiteral("downloadUrl"), packageUrl(broken) } }));
            QVERIFY(server.start(path(QStringLiteral("broken.json"))));
        }

        Controller controller(m_launcherSource, kCheckTimeout);
        QString shown;
        controller.pressUpdateThen(QStringLiteral("buttonRight"), DialogDriver::recordText(&shown));
        QVERIFY(controller.connected());
        QVariantMap command
            = updateCommand(mode < 0 ? m_server.updateAddress() : server.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);

        QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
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
        const QString blocked = path(QStringLiteral("not-a-folder"));
        QVERIFY(writeFile(blocked, "a file where the temporary folder should be"));
        const auto restoreTemp = scopedEnv("TMPDIR", QFile::encodeName(blocked));
        // The private folder in the user's cache folder, taken when the temporary folder cannot
        // be used, is blocked too.
        const QString home = path(QStringLiteral("blocked-home"));
        const auto restoreHome = scopedEnv("HOME", QFile::encodeName(home));
        const QString cache
            = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QVERIFY(cache.startsWith(home));
        QVERIFY(QDir().mkpath(cache));
        QVERIFY(writeFile(cache + QStringLiteral("/Updater-%1").arg(::geteuid()),
                          "a file where the working folder should be"));
        Controller controller(m_launcherSource, kCheckTimeout);
        QString shown;
        controller.pressUpdateThen(QStringLiteral("buttonRight"), DialogDriver::recordText(&shown));
        QVERIFY(controller.connected());
        controller.host.send(updateCommand(m_server.updateAddress()));
        QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
        QCOMPARE(shown.trimmed(), QStringLiteral("Download failed!"));
        QVERIFY(!launcherStarted());
    }

    // The relay's endpoint does not depend on the temporary folder: a path too long for a socket
    // address still downloads.
    void longTemporaryFolderPathStillDownloads()
    {
        const QString longTemp = path(QStringLiteral("temp/") + QString(90, QLatin1Char('t')));
        QVERIFY(QDir().mkpath(longTemp));
        const auto restoreTemp = scopedEnv("TMPDIR", QFile::encodeName(longTemp));
        init();
        QVERIFY(QDir().mkpath(path(QStringLiteral("app"))));
        const auto removeHost
            = qScopeGuard([this] { QFile::remove(path(QStringLiteral("app/Host.exe"))); });
        QVERIFY(writeFile(path(QStringLiteral("app/Host.exe")), "host"));
        Controller controller(m_launcherSource, kCheckTimeout);
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
        QVERIFY(controller.connected());
        QVariantMap command = updateCommand(m_server.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);
        QTRY_VERIFY_WITH_TIMEOUT(launcherStarted(), 60000);
        QVERIFY(QFile::exists(packagePath()));
    }

    // The one rule that must never break: a package whose digest is wrong is never started, even
    // when the host asked for installation without asking the user.
    void wrongDigestIsNeverStarted()
    {
        Controller controller(m_launcherSource, kCheckTimeout);
        controller.pressUpdateThen(QStringLiteral("buttonRight"));
        QVERIFY(controller.connected());
        QVariantMap command = updateCommand(m_badDigestServer.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);

        QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
        QVERIFY(!launcherStarted());
        QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
        QVERIFY(!QFile::exists(packagePath()));
        QVERIFY(QDir(WorkingFolder::path())
                    .entryList({ QStringLiteral("InstallerProcess*") }, QDir::AllEntries)
                    .isEmpty());
    }

    void launcherMissingStartsNothingAndKeepsThePackage()
    {
        QVERIFY(writeFile(packagePath(), m_package));
        QVERIFY(QDir().mkpath(path(QStringLiteral("app"))));
        QVERIFY(writeFile(path(QStringLiteral("app/Host.exe")), "host"));
        Controller controller(path(QStringLiteral("app/NoSuchFolder")), kCheckTimeout);
        QString shown;
        controller.pressUpdateThen(QStringLiteral("buttonRight"), DialogDriver::recordText(&shown));
        QVERIFY(controller.connected());
        QVariantMap command = updateCommand(m_server.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);

        QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 20000);
        QCOMPARE(shown.trimmed(),
                 QStringLiteral("The installer could not be started. Nothing was changed."));
        QVERIFY(!launcherStarted());
        QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
        QVERIFY(QFile::exists(packagePath()));
    }
};

FLOW_TEST_MAIN(tst_FaultMatrix)

#include "tst_faultmatrix.moc"
