/*
 * Drives the updater's controller end to end through the test harness. A Controller runs the main
 * window: its host link sends commands as the host application would, and its dialog driver
 * presses queued buttons in the order the dialogs appear. It also records each quit together with
 * the steps that led to it. Checks are answered by UpdateServerProcess instances built from JSON
 * configs or by RawHttpServer instances sending fixed raw replies, and launcherStarts() reads back
 * what the launcher probe was started with. initTestCase builds the servers and the two minisign
 * keys the rows share, init clears what the previous row left, and cleanup closes any dialog still
 * open.
 */
#include "controllerharness.h"
#include "flowfixture.h"
#include "hostlink/logcapture.h"
#include "minisignfixture.h"
#include "rawhttpserver.h"

#include "controller/mainwindow.h"
#include "qmlui/messagetipbase.h"
#include "update/updatemanager.h"
#include "update/versionupdate.h"
#include "update/workingfolder.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Formats the current day as dd.MM.yyyy, the form the tests store as "VersionShowTime" and expect
// back after a decline.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Reads the resident set size from /proc/self/status. For a line "VmRSS:     51234 kB", the text
// after "VmRSS:" is cut at the first 'k' and trimmed, giving 51234. An unreadable file gives 0,
// and so does a missing line, since its empty section converts to 0.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    return text.section(QStringLiteral("VmRSS:"), 1, 1).section(u'k', 0, 0).trimmed().toLongLong();
}

// Some launcher arguments are Base64 of a JSON object; text that does not decode, or JSON that is
// not an object, gives an empty map.
QVariantMap decodeBase64Json(const QString &text)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(text.toLatin1())).object().toVariantMap();
}
} // namespace

class tst_UpdateFlow : public QObject, private FlowFixture
{
    Q_OBJECT

private:
    UpdateServerProcess m_oldReleaseServer;
    // Its configured rateLimit of 1 << 20 keeps its download running long enough for a second
    // check to arrive.
    UpdateServerProcess m_slowServer;
    // Offers 2.0.2, sent as a second, newer offer while an update is already under way.
    UpdateServerProcess m_newerServer;
    // Answers with a package name holding "..", which publishing would refuse.
    RawHttpServer m_unsafeNameServer;
    // Built in initTestCase once the fixture folder exists; it holds the keys that signedRelease
    // signs with.
    std::unique_ptr<MinisignFixture> m_minisign;
    // Public keys as Base64 text. signedRelease copies the vendor's key id from bytes 2 to 9 of
    // its decoded form, and signedUpdate puts either key into the update manager's publicKeys.
    QString m_vendorKey;
    QString m_otherKey;

    // A release folder <name>/ with Tool.exe, its .minisig made as the variant says, and the
    // config <name>.json offering it as version; returns the config's path.
    QString signedRelease(const QString &name, const QString &variant, const QString &version);
    QByteArray lyingOffer(const QString &name, const QString &version) const;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortVersion_data();
    void shortVersion();

    void silentCheckWithoutUpdateQuits_data();
    void silentCheckWithoutUpdateQuits();
    void offerRule_data();
    void offerRule();
    void criticalOfferDespiteTheDecline_data();
    void criticalOfferDespiteTheDecline();
    void updateWithPackagePresentSkipsDownload();
    void wrongDigestOffersRetryInSameBoxes();
    void cancelDiscardsPackageAndQuits();
    void installation_data();
    void installation();
    void handOffFailureStartsNothing_data();
    void handOffFailureStartsNothing();
    void secondCheckDuringTheUpdateChangesNothing_data();
    void secondCheckDuringTheUpdateChangesNothing();
    void commandsWhileTheOfferIsOpenOpenNoSecondDialog();
    void lateAnswerAfterLatestVersionTipIsIgnored();
    void failedManualCheckShowsFailureBox_data();
    void failedManualCheckShowsFailureBox();
    void manualCheckAnswer_data();
    void manualCheckAnswer();
    void repeatedManualChecksShareOneBox();
    void signedUpdate_data();
    void signedUpdate();
};

void tst_UpdateFlow::initTestCase()
{
    // A download whose address refuses the connection fails after the worker's retries; without
    // a pause between them, not 20 s later.
    qputenv("UPDATER_RETRY_DELAY_MS", "0");
    setUpFlow(QStringLiteral("tst_updateflow"));
    // A failure recorded inside setUpFlow does not return from here, so currentTestFailed stops
    // the setup before any server is built on a broken fixture.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(writeFile(hostPath(), "host"));

    QVERIFY(writeConfig(QStringLiteral("oldrelease.json"),
                        { { QStringLiteral("version"), QStringLiteral("1.4.2") } }));
    QVERIFY(m_oldReleaseServer.start(path(QStringLiteral("oldrelease.json"))));
    // Slow enough that a second check comes while the download runs.
    QVERIFY(writeConfig(QStringLiteral("slow.json"), { { QStringLiteral("rateLimit"), 1 << 20 } }));
    QVERIFY(m_slowServer.start(path(QStringLiteral("slow.json"))));
    QVERIFY(writeConfig(QStringLiteral("newer.json"),
                        { { QStringLiteral("version"), QStringLiteral("2.0.2") } }));
    QVERIFY(m_newerServer.start(path(QStringLiteral("newer.json"))));
    // A package name holding ".." makes the answer one that offers nothing.
    QVERIFY(m_unsafeNameServer.listen());
    m_unsafeNameServer.setReply(
        "/update",
        RawHttpServer::reply(200, "OK",
                             R"({"NeedUpdate":1,"Version":"2.0.1","LanchApplication":"Tool..exe",)"
                             R"("MD5":"0123456789abcdef0123456789abcdef",)"
                             R"("DownloadURL":"http://127.0.0.1:9/x","FileSize":1})"));

    m_minisign = std::make_unique<MinisignFixture>(m_dir.path());
    m_vendorKey = m_minisign->makeKey(QStringLiteral("vendor"));
    m_otherKey = m_minisign->makeKey(QStringLiteral("other"));
    // Every signed row needs both keys, so an empty key fails the setup at once.
    QVERIFY(!m_vendorKey.isEmpty() && !m_otherKey.isEmpty());
}

// The answer for the signed release made by signedRelease, whatever the host's version.
QByteArray tst_UpdateFlow::lyingOffer(const QString &name, const QString &version) const
{
    // The package's bytes give both the MD5 and the FileSize, and the signature file's whole text
    // goes into "Signature", so the offer matches the release in everything but the version it
    // claims.
    QFile package(path(name + QStringLiteral("/Tool.exe")));
    QFile signature(package.fileName() + QStringLiteral(".minisig"));
    // Either file missing gives an empty body, e.g. after the "unsigned" variant removed the
    // .minisig.
    if (!package.open(QIODevice::ReadOnly) || !signature.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = package.readAll();
    const QJsonObject offer {
        { QStringLiteral("NeedUpdate"), 1 },
        { QStringLiteral("Version"), version },
        { QStringLiteral("LanchApplication"), QStringLiteral("Tool.exe") },
        { QStringLiteral("MD5"),
          QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) },
        { QStringLiteral("FileSize"), bytes.size() },
        { QStringLiteral("DownloadURL"), QStringLiteral("http://127.0.0.1:9/Tool.exe") },
        { QStringLiteral("Signature"), QString::fromUtf8(signature.readAll()) },
    };
    // Compact JSON, which RawHttpServer sends as the body of the check's answer.
    return QJsonDocument(offer).toJson(QJsonDocument::Compact);
}

QString tst_UpdateFlow::signedRelease(const QString &name, const QString &variant,
                                      const QString &version)
{
    // Writes m_package as Tool.exe in a folder under the fixture; any failed write returns an
    // empty path, which signedUpdate rejects.
    const QString folder = path(name);
    const QString package = folder + QStringLiteral("/Tool.exe");
    if (!QDir().mkpath(folder) || !writeFile(package, m_package))
        return {};
    // Both "other key" variants are signed with the other key, and every other variant with the
    // vendor's.
    const QString signer = variant.startsWith(QLatin1String("other key"))
        ? QStringLiteral("other")
        : QStringLiteral("vendor");
    // The trusted comment binds the signature to the file name and the offered version. "other
    // version" pins it to 2.0.0 and "other file" names Helper.exe, so either one mismatches the
    // offer although the signature itself is valid.
    QString comment = QStringLiteral("file:Tool.exe version:%1").arg(version);
    if (variant == QLatin1String("other version"))
        comment = QStringLiteral("file:Tool.exe version:2.0.0");
    else if (variant == QLatin1String("other file"))
        comment = QStringLiteral("file:Helper.exe version:%1").arg(version);
    QByteArray signature = m_minisign->sign(signer, package, comment);
    QList<QByteArray> lines = signature.split('\n');
    if (variant == QLatin1String("other key, vendor's key id")) {
        // Another key's signature that claims to be the vendor's.
        QByteArray raw = QByteArray::fromBase64(lines.at(1));
        // A minisign public key decodes the same way, a 2-byte algorithm and then an 8-byte key
        // id. Copying bytes 2 to 9 from the vendor key makes the signature name the vendor's key
        // id, though the other key made it.
        raw.replace(2, 8, QByteArray::fromBase64(m_vendorKey.toLatin1()).mid(2, 8));
        lines[1] = raw.toBase64();
    } else if (variant == QLatin1String("garbled")) {
        // Six '%' characters at offset 12 fall outside the Base64 alphabet, so the signature line
        // no longer decodes.
        lines[1].replace(12, 6, "%%%%%%");
    }
    // Joined with the same newlines it was split on, so the variants that changed nothing keep the
    // file exactly as signed.
    signature = lines.join('\n');
    // Keeps the first half, e.g. 300 bytes become 150, which cuts the signature mid-line.
    if (variant == QLatin1String("truncated"))
        signature.truncate(signature.size() / 2);
    // Without a .minisig the release carries no signature at all.
    if (variant == QLatin1String("unsigned"))
        QFile::remove(package + QStringLiteral(".minisig"));
    else if (!writeFile(package + QStringLiteral(".minisig"), signature))
        return {};
    // The package and so its MD5 are replaced, its old signature stays.
    if (variant == QLatin1String("replaced") && !writeFile(package, m_package + "tampered"))
        return {};
    // The config offers the release at the given version, with a package path relative to the
    // fixture folder. The returned config path is absolute, as UpdateServerProcess::start is given
    // it elsewhere.
    const QString config = name + QStringLiteral(".json");
    if (!writeConfig(config,
                     { { QStringLiteral("version"), version },
                       { QStringLiteral("package"), name + QStringLiteral("/Tool.exe") } }))
        return {};
    return path(config);
}

void tst_UpdateFlow::init()
{
    removeLeftovers();
}

void tst_UpdateFlow::cleanup()
{
    closeDialogs();
}

// The rows pin down MainWindow::shortVersion: it keeps the first three dot-separated parts, and
// empty parts count as parts. So "1..2.3" splits into "1", "", "2", "3" and shows "1..2", three
// parts pass unchanged, and "" stays "".
void tst_UpdateFlow::shortVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four parts") << "1.4.2.7"
                                << "1.4.2";
    QTest::newRow("four parts, long last") << "3.2.1.40"
                                           << "3.2.1";
    QTest::newRow("three parts") << "3.2.1"
                                 << "3.2.1";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "1.2.3";
    QTest::newRow("empty parts kept") << "1..2.3"
                                      << "1..2";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_UpdateFlow::shortVersion()
{
    QFETCH(QString, version);
    // QTEST compares the result with the row's "shown" column.
    QTEST(MainWindow::shortVersion(version), "shown");
}

void tst_UpdateFlow::silentCheckWithoutUpdateQuits_data()
{
    QTest::addColumn<QByteArray>("body"); // empty: the update server says "no newer version"
    QTest::newRow("no newer version") << QByteArray();
    // A silent check ends as with no update when the answer is no JSON object.
    QTest::newRow("HTML page") << QByteArray("<html><body>It works!</body></html>");
    QTest::newRow("JSON array") << QByteArray("[1]");
}

void tst_UpdateFlow::silentCheckWithoutUpdateQuits()
{
    QFETCH(QByteArray, body);
    // Every row sets up the garbage server, but only rows with a body send the check to it.
    RawHttpServer garbage;
    QVERIFY(garbage.listen());
    garbage.setReply("/update", RawHttpServer::reply(200, "OK", body));
    // An empty body sends the check to the real update server, which has nothing newer than
    // kOffered.
    const QString server = body.isEmpty() ? m_server.updateAddress()
                                          : garbage.url(QStringLiteral("/update")).toString();
    Controller controller(m_launcherSource);
    QVERIFY(controller.connected());
    // The second argument is the installed version, as signedUpdate's installed column shows;
    // claiming kOffered leaves the real server nothing newer to offer.
    QVariantMap command = updateCommand(server, kOffered);
    // A non-mandatory check is silent: with nothing to offer it must quit without any dialog.
    command.insert(QStringLiteral("isMandatoryCheck"), false);
    controller.host.send(command);

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 20000);
    // The quit's recorded steps name where it ended. All three rows end at the same
    // "onUpdateInfo------2" exit, the unreadable answers included.
    QVERIFY(controller.quits.first().contains(QStringLiteral("MainWindow::onUpdateInfo------2")));
    // No dialog was pressed, and the host never heard of a newer version.
    QVERIFY(controller.driver.pressed.isEmpty());
    QVERIFY(!controller.host.codes().contains(QStringLiteral("isUpdateReminder")));
}

void tst_UpdateFlow::offerRule_data()
{
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<bool>("interval");
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<QString>("storedDate");
    QTest::addColumn<QString>("quitStep"); // empty: the dialog is offered

    // Built in the same format as today(); the stored date is text, so its format has to match.
    const QString yesterday
        = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yyyy"));
    // A mandatory check offers even the version that was declined today.
    QTest::newRow("mandatory, same version declined today")
        << true << false << kOffered << today() << QString();
    // With nothing stored, or with another version stored, the offer is always shown.
    QTest::newRow("nothing stored") << false << false << QString() << QString() << QString();
    QTest::newRow("other version stored") << false << false << "1.9.0" << today() << QString();
    // With the interval rule off, a stored matching version suppresses the offer whatever its date
    // (here yesterday), ending at step "-------1".
    QTest::newRow("same version, interval off")
        << false << false << kOffered << yesterday << "MainWindow::onUpdateInfo-------1";
    // With the interval rule on, the offer comes back once the decline is from an earlier day. A
    // decline from today or one without a date suppresses it at step "-------2", while yesterday's
    // decline lets it show again.
    QTest::newRow("same version, interval on, declined today")
        << false << true << kOffered << today() << "MainWindow::onUpdateInfo-------2";
    QTest::newRow("same version, interval on, declined yesterday")
        << false << true << kOffered << yesterday << QString();
    QTest::newRow("same version, interval on, no date")
        << false << true << kOffered << QString() << "MainWindow::onUpdateInfo-------2";
}

void tst_UpdateFlow::offerRule()
{
    QFETCH(bool, mandatory);
    QFETCH(bool, interval);
    QFETCH(QString, storedVersion);
    QFETCH(QString, storedDate);
    QFETCH(QString, quitStep);
    Controller controller(m_launcherSource);
    // What an earlier run left in the settings store.
    QSettings &settings = controller.window->m_settings;
    settings.clear();
    if (!storedVersion.isEmpty())
        settings.setValue(QStringLiteral("Version"), storedVersion);
    if (!storedDate.isEmpty())
        settings.setValue(QStringLiteral("VersionShowTime"), storedDate);
    QString shownVersion;
    // A press is queued only for rows that expect the offer. Its callback reads "versionLine"
    // while the box is up, before "buttonLeft" closes it.
    if (quitStep.isEmpty()) {
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonLeft"),
                                [&](MessageTipBase *box) {
                                    shownVersion = DialogDriver::viewText(box, "versionLine");
                                });
    }
    QVERIFY(controller.connected());
    QVariantMap command = updateCommand(m_server.updateAddress());
    command.insert(QStringLiteral("isMandatoryCheck"), mandatory);
    command.insert(QStringLiteral("isIntervalCheck"), interval);
    controller.host.send(command);

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 20000);
    // The host hears of the newer version whatever is decided about the dialog.
    QTRY_VERIFY(controller.host.codes().contains(QStringLiteral("isUpdateReminder")));
    if (!quitStep.isEmpty()) {
        // On failure, the message lists the quit's steps joined with commas.
        QVERIFY2(controller.quits.first().contains(quitStep),
                 qPrintable(controller.quits.first().join(u',')));
        // A suppressed offer leaves nothing to press.
        QVERIFY(controller.driver.pressed.isEmpty());
        return;
    }
    // "Close" remembers the declined version and the day.
    QCOMPARE(controller.driver.pressed, QStringList { QStringLiteral("UpdateInfoBox") });
    QVERIFY2(shownVersion.contains(kOffered), qPrintable(shownVersion));
    QVERIFY(
        controller.quits.first().contains(QStringLiteral("MainWindow::showUpdateInfoBox------1")));
    // The stored version and day are now the ones from this decline.
    QCOMPARE(settings.value(QStringLiteral("Version")).toString(), kOffered);
    QCOMPARE(settings.value(QStringLiteral("VersionShowTime")).toString(), today());
}

void tst_UpdateFlow::criticalOfferDespiteTheDecline_data()
{
    QTest::addColumn<bool>("interval");
    // Both rows store today's decline of kOffered; only the interval flag differs.
    QTest::newRow("declined today, interval off") << false;
    QTest::newRow("declined today, interval on") << true;
}

// A critical release is offered as for a mandatory check, whatever the user declined.
void tst_UpdateFlow::criticalOfferDespiteTheDecline()
{
    QFETCH(bool, interval);
    // "critical": true marks the release; the server is started for this test alone.
    QVERIFY(writeConfig(QStringLiteral("critical.json"), { { QStringLiteral("critical"), true } }));
    UpdateServerProcess server;
    QVERIFY(server.start(path(QStringLiteral("critical.json"))));
    Controller controller(m_launcherSource);
    QSettings &settings = controller.window->m_settings;
    settings.clear();
    settings.setValue(QStringLiteral("Version"), kOffered);
    settings.setValue(QStringLiteral("VersionShowTime"), today());
    // Close is queued, so the test passes only if the box appears despite today's stored decline.
    controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonLeft"));
    QVERIFY(controller.connected());
    QVariantMap command = updateCommand(server.updateAddress());
    command.insert(QStringLiteral("isMandatoryCheck"), false);
    command.insert(QStringLiteral("isIntervalCheck"), interval);
    controller.host.send(command);
    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 20000);
    // The offer was shown exactly once.
    QCOMPARE(controller.driver.pressed, QStringList { QStringLiteral("UpdateInfoBox") });
}

void tst_UpdateFlow::updateWithPackagePresentSkipsDownload()
{
    // packagePath already holds m_package, so the updater finds the package and skips the
    // download.
    QVERIFY(writeFile(packagePath(), m_package));
    Controller controller(m_launcherSource);
    QString completionText;
    // Answers the offer, then records the next box's text and presses its "buttonLeft", which is
    // "Later".
    controller.pressUpdateThen(QStringLiteral("buttonLeft"),
                               DialogDriver::recordText(&completionText));
    QVERIFY(controller.connected());
    controller.host.send(updateCommand(m_server.updateAddress()));

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 20000);
    QCOMPARE(completionText.trimmed(), QStringLiteral("Download Complete!"));
    // The quit came from the continue box's exit for "Later".
    QVERIFY(controller.quits.first().contains(
        QStringLiteral("MainWindow::showContinueMessageBox------2")));
    // "Later" keeps the package; no progress box ever existed.
    QVERIFY(QFile::exists(packagePath()));
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // No top-level widget of class ProgressBox exists, shown or hidden.
    for (QWidget *widget : widgets)
        QVERIFY(QLatin1String(widget->metaObject()->className()) != QLatin1String("ProgressBox"));
    // Nothing was launched.
    QVERIFY(launcherStarts().isEmpty());
}

void tst_UpdateFlow::wrongDigestOffersRetryInSameBoxes()
{
    Controller controller(m_launcherSource);
    // Both lists get one entry each time the retry box appears.
    QList<MessageTipBase *> retryBoxes;
    QList<bool> packageGone;
    // Runs when the retry box is shown and before its button is pressed, so packageGone records
    // whether the bad package was already deleted by then.
    auto onRetryBox = [&](MessageTipBase *box) {
        retryBoxes << box;
        packageGone << !QFile::exists(packagePath());
        QCOMPARE(DialogDriver::viewText(box, "contextText").trimmed(),
                 QStringLiteral("Download failed!"));
    };
    // "Retry" once, then "Quit".
    controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
    // Presses are used in order, so the two MessageTipBox presses go to the retry box's two
    // appearances: first "Retry", then "Quit".
    controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonLeft"),
                            onRetryBox);
    controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                            onRetryBox);
    QVERIFY(controller.connected());
    // This server's package fails the digest check, which the retry box's "Download failed!" text
    // confirms.
    controller.host.send(updateCommand(m_badDigestServer.updateAddress()));

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
    // Two downloads, each ending in the same retry box with the package already deleted.
    QCOMPARE(packageGone, QList<bool>({ true, true }));
    // The retry reuses the same box object instead of building a new one.
    QCOMPARE(retryBoxes.first(), retryBoxes.last());
    // Counted over all top-level widgets, so a second ProgressBox made for the retry would be
    // counted even if hidden.
    int progressBoxes = 0;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets)
        progressBoxes += QLatin1String(widget->metaObject()->className()) == "ProgressBox";
    QCOMPARE(progressBoxes, 1);
    QVERIFY(!QFile::exists(packagePath()));
    // The "_0" file does not survive either.
    QVERIFY(!QFile::exists(packagePath() + QStringLiteral("_0")));
}

void tst_UpdateFlow::cancelDiscardsPackageAndQuits()
{
    // A package address that accepts the request and never sends a byte keeps the download open.
    QTcpServer stalled;
    // Listens on localhost but never accepts or replies, so the download connects and then waits.
    QVERIFY(stalled.listen(QHostAddress::LocalHost));
    // The config's downloadUrl points the offer's package at the stalled port.
    QVERIFY(writeConfig(
        QStringLiteral("stalled.json"),
        { { QStringLiteral("downloadUrl"),
            QStringLiteral("http://127.0.0.1:%1/Tool.exe").arg(stalled.serverPort()) } }));
    UpdateServerProcess server;
    QVERIFY(server.start(path(QStringLiteral("stalled.json"))));

    Controller controller(m_launcherSource);
    controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
    QVERIFY(controller.connected());
    controller.host.send(updateCommand(server.updateAddress()));
    // Waits until the progress box is up and the download has reached the stalled server, so the
    // cancel hits a running download.
    QTRY_VERIFY_WITH_TIMEOUT(DialogDriver::visibleDialog(QStringLiteral("ProgressBox")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(stalled.hasPendingConnections(), 20000);
    // Leftovers of an earlier attempt go too.
    QVERIFY(writeFile(packagePath(), "partial"));
    QVERIFY(writeFile(packagePath() + QStringLiteral("_0"), "partial"));

    // "buttonRight" on the progress box cancels the download.
    controller.driver.press(QStringLiteral("ProgressBox"), QStringLiteral("buttonRight"));
    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 20000);
    // Cancelling deletes both the package and the "_0" file written during the download, and
    // starts nothing.
    QVERIFY(!QFile::exists(packagePath()));
    QVERIFY(!QFile::exists(packagePath() + QStringLiteral("_0")));
    QVERIFY(launcherStarts().isEmpty());
}

void tst_UpdateFlow::installation_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("isAdmini");
    QTest::addColumn<bool>("packagePresent");
    QTest::addColumn<QByteArray>("vendorSettings");
    // These are the installer arguments the hand-off must carry: none without vendor settings. In
    // the vendor row, the ini line InstallerArguments="/S \"/D=C:\\Acme Notes\"" unquotes and
    // unescapes to /S "/D=C:\Acme Notes". Split at the unquoted space, that gives "/S" and
    // "/D=C:\Acme Notes". SilentInstallerArguments sits beside it and must not be used.
    QTest::addColumn<QStringList>("installerArguments");
    // Who the host is: "file" (a file this test's parent does not run), "parent" (the executable
    // of this test's parent process), or "sent" (the file, and the host sends its id).
    QTest::addColumn<QString>("host");

    // "six" and "seven" are the launcher's argument counts checked below: without admin rights a
    // seventh argument, "isAdmini", follows.
    QTest::newRow("Continue after download, isAdmini true: six")
        << false << true << false << QByteArray() << QStringList() << "file";
    QTest::newRow("direct after download, isAdmini false: seven")
        << true << false << false << QByteArray() << QStringList() << "file";
    // The package kept from an earlier run is reused, and its mode is tightened.
    QTest::newRow("direct, package already present")
        << true << true << true << QByteArray() << QStringList() << "file";
    // The offer's own arguments, never the silent ones of install on quit.
    QTest::newRow("Continue with the vendor's installer arguments")
        << false << true << false
        << QByteArray("[Update]\nInstallerArguments=\"/S \\\"/D=C:\\\\Acme Notes\\\"\"\n"
                      "SilentInstallerArguments=--quiet\n")
        << QStringList { QStringLiteral("/S"), QStringLiteral("/D=C:\\Acme Notes") } << "file";
    QTest::newRow("the updater's parent runs the host")
        << true << true << false << QByteArray() << QStringList() << "parent";
    QTest::newRow("the host sends its id")
        << true << true << false << QByteArray() << QStringList() << "sent";
}

void tst_UpdateFlow::installation()
{
    QFETCH(bool, direct);
    QFETCH(bool, isAdmini);
    QFETCH(bool, packagePresent);
    QFETCH(QByteArray, vendorSettings);
    QFETCH(QString, host);
    // One kept from an earlier run under a desktop's file mode mask, which lets the group write.
    if (packagePresent) {
        QVERIFY(writeFile(packagePath(), m_package));
        // 0664 lets the group write; after the hand-off the package must be 0600.
        QCOMPARE(::chmod(QFile::encodeName(packagePath()).constData(), 0664), 0);
    }
    const QString vendorSettingsPath = path(QStringLiteral("Updater.ini"));
    QVERIFY(writeFile(vendorSettingsPath, vendorSettings));
    // Resolving /proc/<ppid>/exe names the parent's executable; an empty result means the link
    // could not be read, which the QVERIFY below catches.
    const QString exePath = host == QLatin1String("parent")
        ? QFileInfo(QStringLiteral("/proc/%1/exe").arg(getppid())).canonicalFilePath()
        : hostPath();
    QVERIFY(!exePath.isEmpty());
    // 4242 is only sent as the host's id and expected back in the hand-off; 0 means no id is sent.
    const qint64 sentPid = host == QLatin1String("sent") ? 4242 : 0;

    Controller controller(m_launcherSource, 500, vendorSettingsPath);
    controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
    if (!direct)
        controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"));
    QVERIFY(controller.connected());
    // A style with a non-ASCII key is sent before the update; the launcher's style argument must
    // still decode to an empty map.
    controller.host.send(
        { { QStringLiteral("code"), QStringLiteral("setStyle") },
          { QStringLiteral("style"),
            QVariantMap { { QStringLiteral("主色"), QStringLiteral("#123456") } } } });
    QVariantMap command = updateCommand(m_server.updateAddress());
    command.insert(QStringLiteral("isDirectInstallation"), direct);
    command.insert(QStringLiteral("isAdmini"), isAdmini);
    // installTimeout comes back as launcher argument 5, "30000".
    command.insert(QStringLiteral("installTimeout"), 30000);
    command.insert(QStringLiteral("exePath"), exePath);
    if (sentPid > 0)
        command.insert(QStringLiteral("hostPid"), sentPid);
    controller.host.send(command);

    // 60 s covers the download and the hand-off; the launcher records its start on its own, hence
    // QTRY for the count.
    QTRY_VERIFY_WITH_TIMEOUT(controller.host.codes().contains(QStringLiteral("closeApp")), 60000);
    QTRY_COMPARE(launcherStarts().size(), 1);
    // The update ends in the hand-off, not in a quit, and every queued press was used.
    QVERIFY(controller.quits.isEmpty());
    QVERIFY(controller.driver.isDone());

    // The probe records "SetupRunner <arguments>"; none of them holds a space here.
    const QStringList args = launcherStarts().first().split(u' ').mid(1);
    // Six arguments with admin rights, seven without.
    QCOMPARE(args.size(), isAdmini ? 6 : 7);
    QCOMPARE(args.at(0), packagePath());
    QCOMPARE(args.at(1), exePath);
    // The style the launcher only logs stays behind.
    QCOMPARE(decodeBase64Json(args.at(2)), QVariantMap());
    QCOMPARE(args.at(3), QStringLiteral("en"));
    // The digest that was checked, and the host process to wait for: the id it sent, else this
    // process's parent only when that runs the host; else none, and the launcher waits by path.
    const QVariantMap handOff = decodeBase64Json(args.at(4));
    QCOMPARE(handOff.value(QStringLiteral("exeFile")).toString(), exePath);
    QCOMPARE(handOff.value(QStringLiteral("md5")).toString(), packageMd5());
    const qint64 waitedFor = host == QLatin1String("parent") ? qint64(getppid()) : sentPid;
    QCOMPARE(handOff.value(QStringLiteral("hostPid")).toLongLong(), waitedFor);
    QTEST(handOff.value(QStringLiteral("installerArguments")).toStringList(), "installerArguments");
    QVERIFY(!handOff.contains(QStringLiteral("restartHost")));
    // What the launcher's record of the installation carries, and where it answers.
    QCOMPARE(handOff.value(QStringLiteral("from")).toString(), QStringLiteral("1.4.2.7"));
    QCOMPARE(handOff.value(QStringLiteral("to")).toString(), kOffered);
    QCOMPARE(handOff.value(QStringLiteral("road")).toString(),
             direct ? QStringLiteral("direct") : QStringLiteral("dialogs"));
    QCOMPARE(handOff.value(QStringLiteral("outcomeFile")).toString(),
             WorkingFolder::path() + QStringLiteral("/install-outcome.json"));
    QCOMPARE(handOff.value(QStringLiteral("readyFile")).toString(),
             WorkingFolder::path() + QStringLiteral("/launcher-ready.json"));
    QCOMPARE(args.at(5), QStringLiteral("30000"));
    if (!isAdmini)
        QCOMPARE(args.at(6), QStringLiteral("isAdmini"));
    // The launcher runs no package that others may write to.
    struct stat package = {};
    QCOMPARE(::stat(QFile::encodeName(packagePath()).constData(), &package), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits; a package that was 0664 must come out as 0600 too.
    QCOMPARE(package.st_mode & 07777, mode_t(0600));
    // The launcher was copied into a folder of its own for this hand-off.
    const QStringList copies = QDir(WorkingFolder::path())
                                   .entryList({ QStringLiteral("InstallerProcess-*") }, QDir::Dirs,
                                              QDir::Time);
    QVERIFY(!copies.isEmpty());
    QVERIFY(QFile::exists(WorkingFolder::path() + u'/' + copies.first()
                          + QStringLiteral("/SetupRunner")));

    // Only the first hand-off acts.
    QVERIFY(QMetaObject::invokeMethod(controller.window.get(), "onInstallation"));
    QCOMPARE(launcherStarts().size(), 1);
    QCOMPARE(controller.host.codes().count(QStringLiteral("closeApp")), 1);

    // The host closing the link ends the updater.
    controller.host.closeClient();
    // Closing the host link counts one termination.
    QTRY_COMPARE(controller.terminations, 1);
}

// Whether a process runs the launcher copied into the working folder.
static bool launcherCopyRunning()
{
    const QString copies = WorkingFolder::path() + QStringLiteral("/InstallerProcess-");
    // Resolves the exe link of every entry in /proc. Entries that are not processes, or whose link
    // cannot be read, give an empty target that never matches. A match needs the working folder's
    // InstallerProcess- copy prefix and the SetupRunner name.
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &process : processes) {
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(process));
        if (exe.startsWith(copies) && exe.endsWith(QLatin1String("/SetupRunner")))
            return true;
    }
    return false;
}

void tst_UpdateFlow::handOffFailureStartsNothing_data()
{
    // Empty means the shared m_launcherSource.
    QTest::addColumn<QString>("launcherSource");
    // Sent as it stands in the command's "copyInstallPath", even when empty.
    QTest::addColumn<QString>("copyInstallPath");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<QString>("reason");
    // How the launcher probe answers when it runs (RUNNERPROBE_READY); empty: it does not run.
    QTest::addColumn<QString>("answer");

    // The copy target's parent does not exist, so the copy fails before any launcher starts.
    QTest::newRow("folder cannot be copied") << QString() << path(QStringLiteral("no/parent/here"))
                                             << hostPath() << QStringLiteral("could not be copied")
                                             << QString();
    // A copy aimed at a folder inside the launcher source is refused with the same reason.
    QTest::newRow("copy aimed inside the launcher folder")
        << QString() << m_launcherSource + QStringLiteral("/copy") << hostPath()
        << QStringLiteral("could not be copied") << QString();
    // What another user may change would let it load its own code into the launcher.
    const QString openCopy = path(QStringLiteral("open-copy"));
    // These folders are made while rows are listed, before any row runs.
    QDir().mkpath(openCopy);
    ::chmod(QFile::encodeName(openCopy).constData(), 0777);
    QTest::newRow("copy folder others may write to")
        << QString() << openCopy << hostPath() << QStringLiteral("could not be copied") << QString();
    // Only root can give a folder to another owner; uid and gid 65534 differ from root's 0, so the
    // copy target already exists and belongs to someone else.
    if (geteuid() == 0) {
        const QString foreignCopy = path(QStringLiteral("foreign-copy"));
        QDir().mkpath(foreignCopy);
        ::chmod(QFile::encodeName(foreignCopy).constData(), 0755);
        ::chown(QFile::encodeName(foreignCopy).constData(), 65534, 65534);
        QTest::newRow("copy folder another user made first")
            << QString() << foreignCopy << hostPath() << QStringLiteral("could not be copied")
            << QString();
    }
    // A launcher folder that exists but is empty gives "is missing".
    QTest::newRow("no launcher in the folder")
        << path(QStringLiteral("emptylauncher")) << path(QStringLiteral("emptycopy")) << hostPath()
        << QStringLiteral("is missing") << QString();
    QTest::newRow("exePath empty") << QString() << QString() << QString()
                                   << QStringLiteral("the host gave no \"exePath\"") << QString();
    QTest::newRow("exePath names no file")
        << QString() << QString() << path(QStringLiteral("app/Gone.exe"))
        << QStringLiteral("does not exist") << QString();
    // The probe runs and refuses, so one start is recorded and the refusal is the reason.
    QTest::newRow("launcher refuses") << QString() << QString() << hostPath()
                                      << QStringLiteral("refused: the probe refuses")
                                      << QStringLiteral("refuse");
    // The probe runs but never reports ready, so the wait ends after 8000 ms.
    QTest::newRow("launcher never answers")
        << QString() << QString() << hostPath() << QStringLiteral("was not ready within 8000 ms")
        << QStringLiteral("silent");
}

// The host is asked to close only when the launcher has started with a host to start again;
// otherwise the user is told, and the package stays for a later run.
void tst_UpdateFlow::handOffFailureStartsNothing()
{
    QFETCH(QString, launcherSource);
    QFETCH(QString, copyInstallPath);
    QFETCH(QString, exePath);
    QFETCH(QString, reason);
    QFETCH(QString, answer);
    // Tells the probe how to answer. The guard unsets it on every return, including one from a
    // failed QVERIFY, so no later row sees a leftover value.
    qputenv("RUNNERPROBE_READY", answer.toUtf8());
    const auto answerReady = qScopeGuard([] { qunsetenv("RUNNERPROBE_READY"); });
    if (launcherSource.isEmpty())
        launcherSource = m_launcherSource;
    // Rows with their own launcher folder need it to exist; "emptylauncher" stays empty.
    QVERIFY(QDir().mkpath(launcherSource));
    // The package is already present, so the hand-off follows the offer without a download.
    QVERIFY(writeFile(packagePath(), m_package));
    Controller controller(launcherSource);
    QString shown;
    controller.pressUpdateThen(QStringLiteral("buttonRight"), DialogDriver::recordText(&shown));
    QVERIFY(controller.connected());
    QVariantMap command = updateCommand(m_server.updateAddress());
    command.insert(QStringLiteral("isDirectInstallation"), true);
    command.insert(QStringLiteral("copyInstallPath"), copyInstallPath);
    command.insert(QStringLiteral("exePath"), exePath);
    // The expected warning ends with the row's reason, escaped so its characters match literally.
    // QTest fails the row if that warning never comes, and keeps it out of the output.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("The installer could not be started: .*")
                                            + QRegularExpression::escape(reason)));
    controller.host.send(command);

    // 30 s leaves room for the 8000 ms readiness wait.
    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 30000);
    QCOMPARE(shown.trimmed(),
             QStringLiteral("The installer could not be started. Nothing was changed."));
    QVERIFY(controller.quits.first().contains(
        QStringLiteral("MainWindow::onShowHandOffFailedTip------1")));
    // Only the rows whose probe answers record a start: "refuse" and "silent".
    QCOMPARE(launcherStarts().size(), answer.isEmpty() ? 0 : 1);
    // A launcher that was not ready is ended: it can never install later.
    QTRY_VERIFY(!launcherCopyRunning());
    // The host was not asked to close, and the package stays for a later run.
    QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
    QVERIFY(QFile::exists(packagePath()));
}

void tst_UpdateFlow::secondCheckDuringTheUpdateChangesNothing_data()
{
    QTest::addColumn<bool>("direct");
    // "newer" offers 2.0.2, "none" offers nothing, and "unsafe" gives the answer refused for its
    // ".." name.
    QTest::addColumn<QString>("second");
    // True: the second check's answer is emitted straight from the update manager; false: the host
    // sends a second command.
    QTest::addColumn<bool>("asAnswer");

    // As a host command, which starts a real check, and as an answer of a check that was
    // already under way when the update began.
    QTest::newRow("command offering 2.0.2, direct") << true << "newer" << false;
    QTest::newRow("command offering 2.0.2, not direct") << false << "newer" << false;
    QTest::newRow("command answered NeedUpdate 0, silent") << true << "none" << false;
    QTest::newRow("command answered with an unsafe name") << false << "unsafe" << false;
    QTest::newRow("answer offering 2.0.2, direct") << true << "newer" << true;
    QTest::newRow("answer offering 2.0.2, not direct") << false << "newer" << true;
    QTest::newRow("answer offering nothing") << true << "none" << true;
}

void tst_UpdateFlow::secondCheckDuringTheUpdateChangesNothing()
{
    QFETCH(bool, direct);
    QFETCH(QString, second);
    QFETCH(bool, asAnswer);
    // Where a 2.0.2 package would be written, named Tool<version>.exe; it is removed first, so its
    // absence at the end shows nothing was downloaded.
    const QString newerPackage = WorkingFolder::path() + QStringLiteral("/Tool2.0.2.exe");
    QFile::remove(newerPackage);

    Controller controller(m_launcherSource);
    controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
    if (!direct)
        controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"));
    QVERIFY(controller.connected());
    // The slow server keeps the first download running while the second check arrives.
    QVariantMap command = updateCommand(m_slowServer.updateAddress());
    command.insert(QStringLiteral("isDirectInstallation"), direct);
    controller.host.send(command);
    QTRY_VERIFY_WITH_TIMEOUT(DialogDriver::visibleDialog(QStringLiteral("ProgressBox")), 20000);

    if (asAnswer) {
        QVariantHash newer {
            { QStringLiteral("NeedUpdate"), 1 },
            { QStringLiteral("Version"), QStringLiteral("2.0.2") },
            { QStringLiteral("LanchApplication"), QStringLiteral("Tool.exe") },
            { QStringLiteral("MD5"), QStringLiteral("0123456789abcdef0123456789abcdef") },
            { QStringLiteral("DownloadURL"), QStringLiteral("http://127.0.0.1:9/x") }
        };
        // Emits the update manager's updateInfo as a late answer would arrive: true with the 2.0.2
        // hash for "newer", false with an empty hash otherwise.
        emit controller.window->m_updateManager.updateInfo(
            second == QLatin1String("newer"),
            second == QLatin1String("newer") ? newer : QVariantHash());
    } else {
        // Picks the second server by row: newer, old release or the ".." name.
        const QString server = second == QLatin1String("newer") ? m_newerServer.updateAddress()
            : second == QLatin1String("none")                   ? m_oldReleaseServer.updateAddress()
                                              : m_unsafeNameServer.url(QStringLiteral("/update")).toString();
        QVariantMap again = updateCommand(server);
        // The second command differs from the first in every flag it sends: direct is flipped, the
        // check is mandatory in every row but "none", and exePath is empty. The hand-off below
        // still carries hostPath(), so none of these took effect.
        again.insert(QStringLiteral("isDirectInstallation"), !direct);
        again.insert(QStringLiteral("isMandatoryCheck"), second != QLatin1String("none"));
        again.insert(QStringLiteral("exePath"), QString());
        controller.host.send(again);
    }

    QTRY_VERIFY_WITH_TIMEOUT(controller.host.codes().contains(QStringLiteral("closeApp")), 60000);
    QTRY_COMPARE(launcherStarts().size(), 1);
    // The package that was verified is the one handed over, with its own digest.
    const QStringList args = launcherStarts().first().split(u' ').mid(1);
    QCOMPARE(args.at(0), packagePath());
    QCOMPARE(args.at(1), hostPath());
    // The launcher's fifth argument is the hand-off JSON; its md5 is that of the verified package.
    QCOMPARE(decodeBase64Json(args.at(4)).value(QStringLiteral("md5")).toString(), packageMd5());
    // The offer was answered once; the second check opened no second offer.
    QCOMPARE(controller.driver.pressed.count(QStringLiteral("UpdateInfoBox")), 1);
    QVERIFY(controller.driver.isDone());
    QVERIFY(controller.quits.isEmpty());
    QVERIFY(!QFile::exists(newerPackage));
    QVERIFY(!QFile::exists(newerPackage + QStringLiteral("_0")));
    // Only the first check's reminder reached the host.
    QCOMPARE(controller.host.codes().count(QStringLiteral("isUpdateReminder")), 1);
}

// A host that sends "setUpdate" again and again while the offer is on screen gets one dialog, and
// the updater stays as it is.
void tst_UpdateFlow::commandsWhileTheOfferIsOpenOpenNoSecondDialog()
{
    Controller controller(m_launcherSource);
    // Collects log messages, so LogCapture::count can read how often each one was logged.
    const LogCapture log;
    const QString ignored
        = QStringLiteral("The update command came while an update is in progress");
    qint64 before = 0;
    qint64 after = 0;
    // The callback runs while the offer is up, before "buttonLeft" closes it, so all 100 commands
    // arrive during the offer.
    controller.driver.press(
        QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonLeft"), [&](MessageTipBase *) {
            before = residentKiB();
            // Each command must log the ignore message once; QTRY waits until all 100 are counted.
            for (int i = 0; i < 100; ++i)
                controller.host.send(updateCommand(m_newerServer.updateAddress()));
            QTRY_COMPARE_WITH_TIMEOUT(LogCapture::count(ignored), 100, 30000);
            after = residentKiB();
        });
    QVERIFY(controller.connected());
    controller.host.send(updateCommand(m_server.updateAddress()));

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 30000);
    // Memory is reported, not compared; e.g. 51200 KiB prints as 50.0 MiB.
    qInfo().noquote() << QStringLiteral("100 update commands while the offer is open: resident "
                                        "memory %1 MiB before, %2 MiB after")
                             .arg(before / 1024.0, 0, 'f', 1)
                             .arg(after / 1024.0, 0, 'f', 1);
    // One offer, one reminder, and after the close no UpdateInfoBox widget exists, hidden or
    // shown.
    QCOMPARE(controller.driver.pressed, QStringList { QStringLiteral("UpdateInfoBox") });
    QCOMPARE(controller.host.codes().count(QStringLiteral("isUpdateReminder")), 1);
    int infoBoxes = 0;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets)
        infoBoxes += QLatin1String(widget->metaObject()->className()) == "UpdateInfoBox";
    QCOMPARE(infoBoxes, 0);
}

void tst_UpdateFlow::lateAnswerAfterLatestVersionTipIsIgnored()
{
    Controller controller(m_launcherSource);
    QString versionText;
    // Set to the spy before the command is sent; the callback only dereferences it once the tip
    // has appeared.
    QSignalSpy *answers = nullptr;
    controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                            [&](MessageTipBase *box) {
                                // Read before the second command, while the tip still shows the
                                // check's result.
                                versionText = DialogDriver::viewText(box, "context2Text");
                                // A newer version is announced while the tip is up.
                                controller.host.send(updateCommand(m_server.updateAddress()));
                                // Waits, with the tip still up, for the manager's answer to the
                                // second command.
                                QVERIFY(answers->wait(20000));
                            });
    QVERIFY(controller.connected());
    // Counts every updateInfo the manager emits.
    QSignalSpy spy(&controller.window->m_updateManager, &UpdateManager::updateInfo);
    answers = &spy;
    QVariantMap command = updateCommand(m_oldReleaseServer.updateAddress());
    // A manual check shows its result in a tip even when there is nothing to offer.
    command.insert(QStringLiteral("isCheck"), true);
    controller.host.send(command);

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 30000);
    // Two answers arrived: the first check's "nothing newer" and the late offer. The late offer
    // showed no dialog, sent no reminder, and only the tip was pressed.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(versionText.trimmed(), QStringLiteral("Current version : 1.4.2"));
    QVERIFY(controller.quits.first().contains(
        QStringLiteral("MainWindow::onShowHighestVersionTip------1")));
    QVERIFY(!controller.host.codes().contains(QStringLiteral("isUpdateReminder")));
    QCOMPARE(controller.driver.pressed, QStringList { QStringLiteral("MessageTipBox") });
}

void tst_UpdateFlow::failedManualCheckShowsFailureBox_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QByteArray>("body");
    // The address is taken, and then the server is destroyed, so the connection is refused.
    QTest::newRow("server down") << false << QByteArray();
    // Accepts the request but never replies, so the check times out.
    QTest::newRow("server never answers") << true << QByteArray();
    // An answer that is no JSON object is a failure, never "Already the latest version".
    QTest::newRow("HTML page") << true << QByteArray("<html><body>It works!</body></html>");
    QTest::newRow("JSON array") << true << QByteArray("[{\"NeedUpdate\":0}]");
    QTest::newRow("garbage") << true << QByteArray("\x01\x02garbage");
    // 1024 * 1024 + 1 = 1048577 spaces, one byte over 1 MiB.
    QTest::newRow("answer over 1 MiB") << true << QByteArray(1024 * 1024 + 1, ' ');
}

void tst_UpdateFlow::failedManualCheckShowsFailureBox()
{
    QFETCH(bool, answers);
    QFETCH(QByteArray, body);
    auto server = std::make_unique<RawHttpServer>();
    QVERIFY(server->listen());
    const QString address = server->url(QStringLiteral("/update")).toString();
    // Closing the listener leaves an address that was valid but now refuses connections.
    if (!answers)
        server.reset();
    else if (QByteArray(QTest::currentDataTag()) == "server never answers")
        server->setSilent(true);
    else
        server->setReply("/update", RawHttpServer::reply(200, "OK", body));

    Controller controller(m_launcherSource);
    QString shown;
    controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                            DialogDriver::recordText(&shown));
    QVERIFY(controller.connected());
    QVariantMap command = updateCommand(address);
    command.insert(QStringLiteral("isCheck"), true);
    controller.host.send(command);

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 20000);
    // Every failure shows the network text, whatever the reason was.
    QCOMPARE(shown.trimmed(),
             QStringLiteral("Please make sure your network connection is working and try again."));
    QVERIFY(controller.quits.first().contains(
        QStringLiteral("MainWindow::onShowCheckFailedTip------1")));
    // The waiting box is gone once the failure box closes.
    QVERIFY(!DialogDriver::visibleDialog(QStringLiteral("LoadingBox")));
}

void tst_UpdateFlow::manualCheckAnswer_data()
{
    QTest::addColumn<QByteArray>("reply"); // the raw HTTP answer to the check
    QTest::addColumn<QString>("shown"); // the last box's text

    const QString latest = QStringLiteral("Already the latest version");
    const QString failed
        = QStringLiteral("Please make sure your network connection is working and try again.");
    const QString unverified
        = QStringLiteral("The update could not be verified. Nothing was installed.");
    // Offered, and "Update" ends in the retry box at once.
    const QString downloadFailed = QStringLiteral("Download failed!");
    // Builds the default offer and applies the changes: a null value removes its key and any other
    // value sets it, e.g. {"DownloadURL": null} gives an offer with no DownloadURL.
    const auto offer = [](const QJsonObject &change) {
        QJsonObject offer {
            { QStringLiteral("NeedUpdate"), 1 },
            { QStringLiteral("Version"), QStringLiteral("2.0.1") },
            { QStringLiteral("LanchApplication"), QStringLiteral("Tool.exe") },
            { QStringLiteral("MD5"), QStringLiteral("0123456789abcdef0123456789abcdef") },
            { QStringLiteral("FileSize"), 1000 },
            { QStringLiteral("DownloadURL"), QStringLiteral("http://127.0.0.1:9/Tool.exe") }
        };
        for (auto it = change.begin(); it != change.end(); ++it) {
            if (it.value().isNull())
                offer.remove(it.key());
            else
                offer.insert(it.key(), it.value());
        }
        return RawHttpServer::reply(200, "OK", QJsonDocument(offer).toJson());
    };

    // An empty answer is the service's "no update", not a failure.
    QTest::newRow("200, empty body") << RawHttpServer::reply(200, "OK") << latest;
    // A 204 with no body also counts as "no update".
    QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n")
                         << latest;
    QTest::newRow("NeedUpdate 0") << RawHttpServer::reply(200, "OK", R"({"NeedUpdate":0})")
                                  << latest;
    // Refused offers are failed checks, but no network fault: the answer came.
    QTest::newRow("unsafe file name")
        << offer({ { QStringLiteral("LanchApplication"), QStringLiteral("../Tool.exe") } })
        << unverified;
    // An offer of the empty file's digest is refused as unverified.
    QTest::newRow("the empty file's digest")
        << offer({ { QStringLiteral("MD5"), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E") } })
        << unverified;
    // A "FileSize" of 0 is a size the server does not know: offered.
    QTest::newRow("FileSize 0") << offer({ { QStringLiteral("FileSize"), 0 } }) << downloadFailed;
    // An address that cannot be downloaded is offered and fails when downloaded.
    QTest::newRow("DownloadURL missing")
        << offer({ { QStringLiteral("DownloadURL"), QJsonValue() } }) << downloadFailed;
    // A relative address and an ftp one are offered, and the download then fails.
    QTest::newRow("DownloadURL relative")
        << offer({ { QStringLiteral("DownloadURL"), QStringLiteral("files/Tool.exe") } })
        << downloadFailed;
    QTest::newRow("DownloadURL ftp")
        << offer({ { QStringLiteral("DownloadURL"), QStringLiteral("ftp://127.0.0.1/Tool.exe") } })
        << downloadFailed;
}

// What a manual check shows for each kind of answer.
void tst_UpdateFlow::manualCheckAnswer()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    RawHttpServer server;
    QVERIFY(server.listen());
    server.setReply("/update", reply);
    // The rows expecting "Download failed!" are exactly those that were offered.
    const bool offered = shown == QLatin1String("Download failed!");

    // 20000 is the same argument repeatedManualChecksShareOneBox passes as its check time-out.
    Controller controller(m_launcherSource, 20000);
    QString lastText;
    // Offered rows press "Update" first; the MessageTipBox press then records and closes the last
    // box, whether retry or result.
    if (offered)
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
    controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                            DialogDriver::recordText(&lastText));
    QVERIFY(controller.connected());
    QVariantMap command = updateCommand(server.url(QStringLiteral("/update")).toString());
    command.insert(QStringLiteral("isCheck"), true);
    controller.host.send(command);

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 30000);
    QVERIFY(controller.driver.isDone());
    QCOMPARE(lastText.trimmed(), shown);
    // The host hears of a newer version only when one was offered.
    QCOMPARE(controller.host.codes().contains(QStringLiteral("isUpdateReminder")), offered);
    QVERIFY(!controller.host.codes().contains(QStringLiteral("closeApp")));
    // No answer closes the host or starts the launcher.
    QVERIFY(!launcherStarted());
}

// Manual checks asked for again and again while one waits share its box; the answer to the last
// one closes it and nothing is left on screen.
void tst_UpdateFlow::repeatedManualChecksShareOneBox()
{
    // The waits before and after the repeated checks add up to more than the check time-out,
    // each alone is well below it.
    const int checkTimeout = 8000;
    // 5000 + 4000 = 9000 ms, more than the 8000 ms time-out, while each wait alone stays below it.
    const int waitBefore = 5000;
    const int waitAfter = 4000;
    RawHttpServer server;
    QVERIFY(server.listen());
    // A silent server holds each request unanswered until answerHeld.
    server.setSilent(true);
    // The reply that answerHeld sends to the held requests.
    server.setReply("/update", RawHttpServer::reply(200, "OK", R"({"NeedUpdate":0})"));
    Controller controller(m_launcherSource, checkTimeout);
    QString lastText;
    QVERIFY(controller.connected());
    QVariantMap command = updateCommand(server.url(QStringLiteral("/update")).toString());
    command.insert(QStringLiteral("isCheck"), true);
    // Counts LoadingBox widgets, shown or hidden.
    auto loadingBoxes = [] {
        int count = 0;
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets)
            count += QLatin1String(widget->metaObject()->className()) == "LoadingBox";
        return count;
    };

    // The checking box runs its own event loop: the checks after the first are sent from inside
    // it.
    int boxesAfterChecks = -1;
    bool boxStayed = false;
    // With no button named, the callback runs inside the box's event loop and nothing is pressed;
    // the answer closes the box.
    controller.driver.press(QStringLiteral("LoadingBox"), QString(), [&](MessageTipBase *) {
        QTest::qWait(waitBefore);
        const int checks = 20;
        // From 2 to 20 makes 19 more checks, 20 in all. After each send the loop waits until the
        // server has seen i requests, so every check really reached it.
        for (int i = 2; i <= checks; ++i) {
            controller.host.send(command);
            QTRY_COMPARE_WITH_TIMEOUT(server.targets().size(), i, 20000);
        }
        // Checked right after the 20th check: still one box.
        boxesAfterChecks = loadingBoxes();
        // The wait started again with the last check: its first time-out has passed, the box
        // stays and no failure box has come.
        QTest::qWait(waitAfter);
        boxStayed = DialogDriver::visibleDialog(QStringLiteral("LoadingBox"))
            && !DialogDriver::visibleDialog(QStringLiteral("MessageTipBox"));
        // Releases the held answers, "NeedUpdate" 0, which close the box and show the result.
        server.answerHeld();
    });
    controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                            DialogDriver::recordText(&lastText));
    // The first check goes out only after both presses are queued.
    controller.host.send(command);

    QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
    // One box throughout, still up past the first time-out, and none left at the end.
    QCOMPARE(boxesAfterChecks, 1);
    QVERIFY(boxStayed);
    QCOMPARE(lastText.trimmed(), QStringLiteral("Already the latest version"));
    QCOMPARE(loadingBoxes(), 0);
    QCOMPARE(controller.driver.pressed, QStringList { QStringLiteral("MessageTipBox") });
}

void tst_UpdateFlow::signedUpdate_data()
{
    QTest::addColumn<QString>("keys"); // configured, comma-separated names
    QTest::addColumn<QString>("variant"); // of the release and its signature
    QTest::addColumn<QString>("version"); // offered
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("present"); // the package is already downloaded
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("shown"); // the last box's text; empty: none
    QTest::addColumn<bool>("launched"); // also: "closeApp" sent
    QTest::addColumn<bool>("remains"); // the package is on disk at the end

    const QString done = QStringLiteral("Download Complete!");
    const QString unverified
        = QStringLiteral("The update could not be verified. Nothing was installed.");
    const QString v = kOffered;
    QTest::newRow("good signature")
        << "vendor"
        << "good" << v << "1.4.2.7" << false << true << done << true << true;
    // Only the vendor key verifies; the hand-off must name that key, not the first one configured.
    QTest::newRow("two keys, the second signs")
        << "other,vendor"
        << "good" << v << "1.4.2.7" << false << true << done << true << true;
    // Without configured keys an unsigned release installs as before.
    QTest::newRow("no key configured: as before")
        << ""
        << "unsigned" << v << "1.4.2.7" << false << true << done << true << true;
    // The offer's MD5 matches the tampered package, so it is offered and downloaded, and only then
    // refused by the old signature.
    QTest::newRow("package and MD5 replaced together, old signature")
        << "vendor"
        << "replaced" << v << "1.4.2.7" << false << true << unverified << false << false;
    // The package on disk already holds m_package + "tampered", matching the offer, so the
    // download is skipped and the signature still refuses it.
    QTest::newRow("the same, package already downloaded")
        << "vendor"
        << "replaced" << v << "1.4.2.7" << true << true << unverified << false << false;
    QTest::newRow("another key") << "vendor"
                                 << "other key" << v << "1.4.2.7" << false << true << unverified
                                 << false << false;
    // A silent check that refuses the signature shows nothing at all.
    QTest::newRow("another key, silent check")
        << "vendor"
        << "other key" << v << "1.4.2.7" << false << false << "" << false << false;
    // The key id alone must not be enough: the signature bytes come from the other key.
    QTest::newRow("another key claiming the vendor's key id")
        << "vendor"
        << "other key, vendor's key id" << v << "1.4.2.7" << false << true << unverified << false
        << false;
    // A valid signature whose trusted comment names another version or file is refused.
    QTest::newRow("trusted comment names another version")
        << "vendor"
        << "other version" << v << "1.4.2.7" << false << true << unverified << false << false;
    QTest::newRow("trusted comment names another file")
        << "vendor"
        << "other file" << v << "1.4.2.7" << false << true << unverified << false << false;
    // The server counts 2.0.1.0 as newer than 2.0.1; they are the same version.
    QTest::newRow("version not newer than the host's")
        << "vendor"
        << "good"
        << "2.0.1.0"
        << "2.0.1" << false << true << unverified << false << false;
    // Of the installed version only its leading dotted numbers count, as for the service.
    QTest::newRow("installed version with a suffix")
        << "vendor"
        << "good" << v << "1.4.2-beta" << false << true << done << true << true;
    QTest::newRow("installed version with a leading space")
        << "vendor"
        << "good" << v << " 1.4.2" << false << true << done << true << true;
    QTest::newRow("installed version empty: the lowest")
        << "vendor"
        << "good" << v << "" << false << true << done << true << true;
    QTest::newRow("configured key, no signature in the answer")
        << "vendor"
        << "unsigned" << v << "1.4.2.7" << false << true << unverified << false << false;
    QTest::newRow("truncated signature")
        << "vendor"
        << "truncated" << v << "1.4.2.7" << false << true << unverified << false << false;
    QTest::newRow("garbled signature")
        << "vendor"
        << "garbled" << v << "1.4.2.7" << false << true << unverified << false << false;
}

void tst_UpdateFlow::signedUpdate()
{
    QFETCH(QString, keys);
    QFETCH(QString, variant);
    QFETCH(QString, version);
    QFETCH(QString, installed);
    QFETCH(bool, present);
    QFETCH(bool, manual);
    QFETCH(QString, shown);
    QFETCH(bool, launched);
    QFETCH(bool, remains);
    // Derives the release folder from the row's tag by turning each run of non-alphanumeric
    // characters into "-", e.g. "two keys, the second signs" gives
    // "signed-two-keys-the-second-signs".
    const QString release
        = QStringLiteral("signed-%1")
              .arg(QTest::currentDataTag())
              .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    // An empty path means a step of signedRelease failed.
    const QString config = signedRelease(release, variant, version);
    QVERIFY(!config.isEmpty());
    UpdateServerProcess server;
    QVERIFY(server.start(config));
    QString address = server.updateAddress();
    // The service offers only newer releases, so a lying server offers one that is not.
    RawHttpServer liar;
    // Only when the offered version is not newer than the installed one does the check go to the
    // liar, which offers it anyway.
    if (!VersionUpdate::isNewerVersion(version, installed)) {
        QVERIFY(liar.listen());
        liar.setReply("/update", RawHttpServer::reply(200, "OK", lyingOffer(release, version)));
        address = liar.url(QStringLiteral("/update")).toString();
    }
    const QString package = WorkingFolder::path() + QStringLiteral("/Tool") + version + ".exe";
    QFile::remove(package);
    // The same bytes as the "replaced" variant's package, so an offer of that package finds it
    // already downloaded.
    if (present)
        QVERIFY(writeFile(package, m_package + "tampered"));

    Controller controller(m_launcherSource);
    QStringList configured;
    // Maps the comma-separated names to keys; SkipEmptyParts turns "" into no keys at all.
    for (const QString &name : keys.split(u',', Qt::SkipEmptyParts))
        configured << (name == QLatin1String("vendor") ? m_vendorKey : m_otherKey);
    // The keys are set on the update manager before the command arrives.
    controller.window->m_updateManager.publicKeys = configured;
    // A manual check shows the offer unless its signature was refused with it: the release then
    // installs, or only its downloaded package fails.
    const bool offered = manual && (launched || variant == QLatin1String("replaced"));
    QString lastText;
    // "Update" is pressed only when the offer is expected; the final box is pressed only when the
    // row expects text.
    if (offered)
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
    if (!shown.isEmpty())
        controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                                DialogDriver::recordText(&lastText));
    QVERIFY(controller.connected());
    // The installed version goes with the command and decides whether the real server has anything
    // to offer.
    QVariantMap command = updateCommand(address, installed);
    command.insert(QStringLiteral("isCheck"), manual);
    controller.host.send(command);

    // A launch ends with "closeApp" to the host; anything else ends with a quit.
    if (launched)
        QTRY_VERIFY_WITH_TIMEOUT(controller.host.codes().contains(QStringLiteral("closeApp")),
                                 60000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(controller.quits.size(), 1, 60000);
    QVERIFY(controller.driver.isDone());
    QCOMPARE(lastText.trimmed(), shown);
    // The detached launcher records its start on its own time.
    QTRY_COMPARE(launcherStarts().size(), launched ? 1 : 0);
    QCOMPARE(controller.host.codes().contains(QStringLiteral("closeApp")), launched);
    // Packages that fail verification are deleted, verified ones stay.
    QCOMPARE(QFile::exists(package), remains);
    QVERIFY(!QFile::exists(package + QStringLiteral("_0")));
    if (!launched)
        return;
    // The launcher gets the signature and the key that verified it, to check again.
    const QVariantMap check = decodeBase64Json(launcherStarts().first().split(u' ').at(5));
    // The vendor key verified in every launched row with keys, including "other,vendor"; with no
    // keys there is none.
    QCOMPARE(check.value(QStringLiteral("publicKey")).toString(),
             keys.isEmpty() ? QString() : m_vendorKey);
    // The signature handed over carries the trusted comment only when keys were configured.
    QCOMPARE(check.value(QStringLiteral("signature"))
                 .toString()
                 .contains(QStringLiteral("trusted comment: file:Tool.exe version:") + version),
             !keys.isEmpty());
    // Removed, so the next row starts without this row's package.
    QFile::remove(package);
}

FLOW_TEST_MAIN(tst_UpdateFlow)
#include "tst_updateflow.moc"
