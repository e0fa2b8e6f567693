#include "controllerharness.h"
#include "flowfixture.h"
#include "logcapture.h"
#include "networkmanagerstandin.h"

#include "qmlui/messagetipbase.h"
#include "update/connectioncost.h"
#include "update/workingfolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

namespace {
QVariantMap decodeBase64Json(const QString &text)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(text.toLatin1())).object().toVariantMap();
}
} // namespace

// Install on quit through the real controller: the update server, the download worker, a
// NetworkManager stand-in on a private bus for Qt's network information, the launcher probe.
class tst_InstallOnQuit : public QObject, private FlowFixture
{
    Q_OBJECT

private:
    UpdateServerProcess m_slowServer;
    NetworkManagerStandIn m_networkManager;

    QVariantMap quietCommand(const QString &server) const
    {
        QVariantMap command = updateCommand(server);
        command.insert(QStringLiteral("installOnQuit"), true);
        command.insert(QStringLiteral("isMandatoryCheck"), false);
        return command;
    }

    QString vendorSettings(const QByteArray &content) const
    {
        const QString ini = path(QStringLiteral("Updater.ini"));
        return writeFile(ini, content) ? ini : QString();
    }

    // The hand-off map the launcher probe was started with.
    QVariantMap handOff() const
    {
        const QStringList args = launcherStarts().value(0).split(u' ');
        return args.size() > 5 ? decodeBase64Json(args.at(5)) : QVariantMap();
    }

    static bool received(const HostPeer &host, const QVariantMap &request)
    {
        for (const QString &message : host.messages)
            if (QJsonDocument::fromJson(message.toUtf8()).object().toVariantMap() == request)
                return true;
        return false;
    }

    static bool dialogShown()
    {
        for (const char *kind : { "UpdateInfoBox", "ProgressBox", "MessageTipBox", "LoadingBox" })
            if (DialogDriver::visibleDialog(QLatin1String(kind)))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        setUpFlow(QStringLiteral("tst_installonquit"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writeFile(hostPath(), "host"));
        // Slow enough that the host quits while the download runs.
        QVERIFY(writeConfig(QStringLiteral("slow.json"),
                            { { QStringLiteral("rateLimit"), 512 * 1024 } }));
        QVERIFY(m_slowServer.start(path(QStringLiteral("slow.json"))));
        QVERIFY2(m_networkManager.start(2),
                 "no NetworkManager stand-in (python3-dbusmock, "
                 "dbus-daemon: scripts/setup.sh installs them)");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_networkManager.address().toUtf8());
    }

    void init()
    {
        removeLeftovers();
        // An offer declined by an earlier run would not be taken at all.
        QSettings().clear();
    }
    void cleanup() { closeDialogs(); }

    void readyThenInstalledWhenTheHostQuits_data()
    {
        QTest::addColumn<bool>("packagePresent");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QVariant>("restartHost");

        const QByteArray arguments(
            "[Update]\nInstallerArguments=--ask\n"
            "SilentInstallerArguments=\"--quiet \\\"--dir=/opt/Acme Notes\\\"\"\n");
        QTest::newRow("downloaded, host stays closed") << false << arguments << QVariant(false);
        QTest::newRow("downloaded, vendor asks for a restart")
            << false << arguments + "RestartAfterInstallOnQuit=true\n"
            << QVariant();
        QTest::newRow("package kept from an earlier run") << true << arguments << QVariant(false);
    }

    // No dialog, "updateReady" with the version, and on the host's quit the launcher with the
    // silent arguments; the updater then ends.
    void readyThenInstalledWhenTheHostQuits()
    {
        QFETCH(bool, packagePresent);
        QFETCH(QByteArray, settings);
        if (packagePresent)
            QVERIFY(writeFile(packagePath(), m_package));
        const LogCapture log;

        Controller controller(m_launcherSource, 500, vendorSettings(settings));
        QVERIFY(controller.connected());
        controller.host.send(quietCommand(m_server.updateAddress()));

        QTRY_VERIFY_WITH_TIMEOUT(controller.host.codes().contains(QStringLiteral("updateReady")),
                                 60000);
        QVERIFY(received(controller.host, { { "code", "updateReady" }, { "value", "2.0.1" } }));
        QCOMPARE(LogCapture::count(QStringLiteral("Install on quit: downloading")),
                 packagePresent ? 0 : 1);
        QVERIFY(!dialogShown());
        QVERIFY(!launcherStarted());
        QVERIFY(controller.quits.isEmpty());

        controller.host.closeClient();
        QTRY_COMPARE(controller.terminations, 1);
        QTRY_COMPARE(launcherStarts().size(), 1);
        QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
        const QVariantMap handOff = this->handOff();
        QCOMPARE(handOff.value(QStringLiteral("md5")).toString(), packageMd5());
        QCOMPARE(
            handOff.value(QStringLiteral("installerArguments")).toStringList(),
            QStringList({ QStringLiteral("--quiet"), QStringLiteral("--dir=/opt/Acme Notes") }));
        QTEST(handOff.value(QStringLiteral("restartHost")), "restartHost");
        QVERIFY(!dialogShown());
    }

    void announcedOnlyWhenTheHandOffCanGo_data()
    {
        QTest::addColumn<QString>("copyInstallPath");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("productName");
        // "" when "updateReady" is announced, else the start of the log line that says why not.
        QTest::addColumn<QString>("refusal");
        // Done between the announcement and the quit.
        QTest::addColumn<bool>("removeLauncherCopy");
        QTest::addColumn<bool>("launcherStarts");

        const QString openCopy = path(QStringLiteral("open-copy"));
        QTest::newRow("copyInstallPath others may write to")
            << openCopy << QByteArray() << QString()
            << "Install on quit: the update 2.0.1 could not be installed on quit" << false << false;
        QTest::newRow("installer arguments beyond the system's limit")
            << QString()
            << QByteArray("[Update]\nSilentInstallerArguments=") + QByteArray(200 * 1024, 'x')
                + QByteArray("\n")
            << QString() << "Install on quit: the update 2.0.1 could not be installed on quit"
            << false << false;
        // The style the launcher only logs no longer travels on its command line.
        QTest::newRow("a product name of 100,000 characters")
            << QString() << QByteArray() << QString(100000, u'N') << QString() << false << true;
        QTest::newRow("launcher copy gone by the quit")
            << QString() << QByteArray() << QString() << QString() << true << false;
    }

    // Everything the hand-off needs is proven before "updateReady"; at the quit the cheap checks
    // run again, and what fails them starts nothing.
    void announcedOnlyWhenTheHandOffCanGo()
    {
        QFETCH(QString, copyInstallPath);
        QFETCH(QByteArray, settings);
        QFETCH(QString, productName);
        QFETCH(QString, refusal);
        QFETCH(bool, removeLauncherCopy);
        QFETCH(bool, launcherStarts);
        if (!copyInstallPath.isEmpty()) {
            QVERIFY(QDir().mkpath(copyInstallPath));
            QVERIFY(QFile::setPermissions(copyInstallPath, QFileDevice::Permissions(0x7777)));
        }
        const LogCapture log;
        Controller controller(m_launcherSource, 500, vendorSettings(settings));
        QVERIFY(controller.connected());
        controller.host.send({ { QStringLiteral("code"), QStringLiteral("setStyle") },
                               { QStringLiteral("style"),
                                 QVariantMap { { QStringLiteral("productName"), productName } } } });
        QVariantMap command = quietCommand(m_server.updateAddress());
        command.insert(QStringLiteral("copyInstallPath"), copyInstallPath);
        controller.host.send(command);

        if (!refusal.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
            QCOMPARE(LogCapture::count(refusal), 1);
            QVERIFY(!controller.host.codes().contains(QStringLiteral("updateReady")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                controller.host.codes().contains(QStringLiteral("updateReady")), 60000);
        }
        const QDir working(WorkingFolder::path());
        const QStringList copies
            = working.entryList({ QStringLiteral("InstallerProcess-*") }, QDir::Dirs);
        for (const QString &copy : copies)
            QVERIFY(!removeLauncherCopy || QDir(working.filePath(copy)).removeRecursively());
        controller.host.closeClient();
        QTRY_COMPARE(controller.terminations, 1);
        // The launcher runs on its own: its record may come a moment after the updater ended.
        QTRY_COMPARE(launcherStarted(), launcherStarts);
        if (removeLauncherCopy)
            QCOMPARE(LogCapture::count(QStringLiteral("Install on quit: nothing is installed: the "
                                                      "installer launcher")),
                     1);
    }

    // A package that fails its check is deleted, nothing is announced and nothing runs.
    void failingPackageRunsNothing()
    {
        const LogCapture log;
        Controller controller(m_launcherSource);
        QVERIFY(controller.connected());
        controller.host.send(quietCommand(m_badDigestServer.updateAddress()));

        QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
        QCOMPARE(
            LogCapture::count(QStringLiteral("Install on quit: the package of the update 2.0.1 "
                                             "failed its check")),
            1);
        QVERIFY(!controller.host.codes().contains(QStringLiteral("updateReady")));
        QVERIFY(!QFile::exists(packagePath()));
        QVERIFY(!dialogShown());

        controller.host.closeClient();
        QTRY_COMPARE(controller.terminations, 1);
        QVERIFY(!launcherStarted());
    }

    // A check the user asks for while the update waits shows the offer as always; taken there, it
    // is installed with the offer's own arguments and the host is asked to close.
    void manualCheckDuringTheWaitShowsTheOffer()
    {
        Controller controller(
            m_launcherSource, 5000,
            vendorSettings(
                "[Update]\nInstallerArguments=--ask\nSilentInstallerArguments=--quiet\n"));
        QVERIFY(controller.connected());
        controller.host.send(quietCommand(m_server.updateAddress()));
        QTRY_VERIFY_WITH_TIMEOUT(controller.host.codes().contains(QStringLiteral("updateReady")),
                                 60000);

        controller.pressUpdateThen(QStringLiteral("buttonRight"));
        QVariantMap manual = quietCommand(m_server.updateAddress());
        manual.insert(QStringLiteral("isCheck"), true);
        controller.host.send(manual);

        QTRY_VERIFY_WITH_TIMEOUT(controller.host.codes().contains(QStringLiteral("closeApp")),
                                 60000);
        QCOMPARE(controller.driver.pressed,
                 QStringList({ QStringLiteral("UpdateInfoBox"), QStringLiteral("MessageTipBox") }));
        QTRY_COMPARE(launcherStarts().size(), 1);
        QCOMPARE(handOff().value(QStringLiteral("installerArguments")).toStringList(),
                 QStringList { QStringLiteral("--ask") });
        QVERIFY(!handOff().contains(QStringLiteral("restartHost")));

        // Handed over already: the host's quit starts no second launcher.
        const LogCapture log;
        controller.host.closeClient();
        QTRY_COMPARE(controller.terminations, 1);
        QCOMPARE(LogCapture::count(QStringLiteral("Install on quit:")), 0);
        QCOMPARE(launcherStarts().size(), 1);
    }

    // On a metered connection nothing is downloaded on its own: the offer shows instead.
    void meteredConnectionDownloadsNothingOnItsOwn()
    {
        ConnectionCost::watch();
        QVERIFY(NetworkManagerStandIn::awaitSubscriptions());
        QVERIFY(m_networkManager.setMetered(1));
        QTRY_VERIFY(ConnectionCost::isMetered());
        const LogCapture log;

        Controller controller(m_launcherSource);
        QString shown;
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonLeft"),
                                [&shown](MessageTipBase *) { shown = QStringLiteral("offer"); });
        QVERIFY(controller.connected());
        controller.host.send(quietCommand(m_server.updateAddress()));

        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringLiteral("offer"), 60000);
        QCOMPARE(LogCapture::count(QStringLiteral("Install on quit: the connection is metered, so "
                                                  "the update 2.0.1 is not downloaded")),
                 1);
        QVERIFY(!QFile::exists(packagePath()));
        QVERIFY(!QFile::exists(packagePath() + QStringLiteral("_0")));
        QVERIFY(!controller.host.codes().contains(QStringLiteral("updateReady")));
        QTRY_COMPARE(controller.quits.size(), 1);

        QVERIFY(m_networkManager.setMetered(2));
        QTRY_VERIFY(!ConnectionCost::isMetered());
    }

    // The host quits while the package comes: nothing is handed over and the partial file stays,
    // so the next start resumes it.
    void quitDuringTheDownloadHandsOverNothing()
    {
        Controller controller(m_launcherSource);
        QVERIFY(controller.connected());
        controller.host.send(quietCommand(m_slowServer.updateAddress()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(packagePath() + QStringLiteral("_0")).size() > 0, 60000);

        controller.host.closeClient();
        QTRY_COMPARE(controller.terminations, 1);
        QVERIFY(!launcherStarted());
        QVERIFY(!controller.host.codes().contains(QStringLiteral("updateReady")));
        QVERIFY(QFile::exists(packagePath() + QStringLiteral("_0")));
        QVERIFY(!dialogShown());
        // The worker serves this whole process, which goes on: the transfer stops here, as it
        // would when the updater ends.
        controller.window->m_session.stopDownload();
    }
};

FLOW_TEST_MAIN(tst_InstallOnQuit)
#include "tst_installonquit.moc"
