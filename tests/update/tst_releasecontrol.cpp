/*
 * Drives the update service end to end. server/publish writes releases into a manifest,
 * updateserver or a bare nginx built by nginx-config answers checks, and UpdateManager or plain
 * network requests ask it. initTestCase makes two signing keys, sets one as the vendor key,
 * publishes acme 1.0, starts the server and records its worker count. The acme slots after it
 * share that server and manifest, so each relies on the state earlier rows and slots left.
 * change() publishes and waits for the reload message, and offerAfterReload() repeats checks until
 * the expected version comes and the old workers are gone. Slots with their own product folder run
 * their own nginx, and field-report and rollout-guard are run on the access logs those write.
 */
#include "minisignfixture.h"
#include "servicefolder.h"
#include "testfiles.h"
#include "testprocesses.h"
#include "update/updatemanager.h"
#include "updateserverprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// The outcome fields an updater adds to its next check after an install.
QString outcome(const QString &result, const QString &reason, const QString &code)
{
    // For example, outcome("failed", "exitCode", "3") gives
    // &outcome=failed&outcome_reason=exitCode&outcome_code=3, followed by the fixed from 1.0, to
    // 1.1 and road fields. An empty reason leaves outcome_reason= with no value.
    return QStringLiteral("&outcome=%1&outcome_reason=%2&outcome_code=%3&outcome_from=1.0"
                          "&outcome_to=1.1&outcome_road=dialogs")
        .arg(result, reason, code);
}

// Today as nginx's log names it (local time).
QString today()
{
    // fieldReport compares this against the day its summary names for the share of checks already
    // on a rolling-out release.
    return QDate::currentDate().toString(Qt::ISODate);
}

quint16 freePort()
{
    QTcpServer server;
    // Binding port 0 lets the system choose a port. The server closes when the function returns,
    // so nginx can bind that port next. The result is 0 when binding fails.
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// The check exactly as the updater signs it (default salt and company).
QString checkQuery(const QString &pid, const QString &version)
{
    // The fields are in the order the signature covers. Their MD5, taken together with the salt,
    // is hex-encoded into verify.
    const QString fields
        = QStringLiteral("a=u&lang=en&pid=%1&platform=win-x64&v=%2").arg(pid, version);
    const QByteArray verify = QCryptographicHash::hash((fields + "&key=!#*Kelvane?$&").toLatin1(),
                                                       QCryptographicHash::Md5)
                                  .toHex();
    // The result begins with "/update?&", so mid(8) elsewhere strips "/update?" and leaves a query
    // that starts with '&', the way nginx logs args.
    return QStringLiteral("/update?&%1&verify=%2").arg(fields, QString::fromLatin1(verify));
}

// The worker processes of the nginx that the update server runs. At a reload nginx starts new
// workers, lets old and new answer side by side for a moment and then lets the old ones finish:
// until only the configured number is left, a check may still get the manifest before the reload.
int nginxWorkers(qint64 serverPid)
{
    // Workers are counted under every nginx master below the server process, so during a reload
    // both generations add up. offerAfterReload compares the count with m_workers to know when the
    // old ones have ended.
    int workers = 0;
    for (const qint64 master : childProcesses(serverPid, "nginx: master process"))
        workers += childProcesses(master, "nginx: worker process").size();
    return workers;
}

// What one check offered: the version (empty for none) and whether it is critical.
struct Offer
{
    // Stays false when no updateInfo arrives within the wait, and the other fields then stay
    // empty.
    bool answered = false;
    QString version;
    bool critical = false;
    // The package address the answer gives, used by pulledPackageStaysServed to download after a
    // pull.
    QString downloadUrl;
};

// nginx run straight from nginx-config's configuration, without updateserver (which checks every
// manifest before it reloads), as a vendor runs it.
class BareNginx
{
public:
    // The destructor waits up to 10 s for nginx to exit after terminate.
    ~BareNginx()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    // The nginx-config refusal, or empty when nginx started and answers.
    QString start(const QString &folder, const QStringList &options)
    {
        // A new port for each start, written into the configuration that nginx-config produces.
        m_port = freePort();
        QProcess config;
        // reload() and the destructor signal the started process itself, so nginx must stay in the
        // foreground. One worker and errors to stderr keep its output in the test log.
        config.start(QStringLiteral("python3"),
                     QStringList { QStringLiteral(UPDATER_SERVICE_DIR "/nginx-config"),
                                   "--standalone", "--foreground", "--workers", "1", "--work",
                                   folder + "/work", "--error-log", "stderr", "--listen",
                                   QStringLiteral("127.0.0.1:%1").arg(m_port) }
                         + options);
        // A refusal is returned as nginx-config's trimmed standard error, which
        // downloadAddressFromConfigurationOnly matches against.
        if (!config.waitForFinished(20000) || config.exitCode() != 0)
            return QString::fromUtf8(config.readAllStandardError()).trimmed();
        // The configuration is made world-readable for the workers; -p and -c point nginx at the
        // work folder and at this file.
        if (!writeReadable(folder + "/nginx.conf", config.readAllStandardOutput()))
            return QStringLiteral("cannot write nginx.conf");
        // nginx's standard error goes to the test's own, so its start-up errors show in the log.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("nginx"),
                        { "-p", folder + "/work/", "-c", folder + "/nginx.conf", "-e", "stderr" });
        if (!m_process.waitForStarted())
            return QStringLiteral("nginx did not start");
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // Repeats a request for "/" until it answers 404, which shows that nginx is listening and
        // serving. Each try may itself wait up to 20 s inside get(), and qWaitFor gives up after
        // 10 s.
        const bool answers = QTest::qWaitFor(
            [&] {
                QScopedPointer<QNetworkReply> reply(get(network, QStringLiteral("/")));
                return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 404;
            },
            10000);
        return answers ? QString() : QStringLiteral("nginx does not answer");
    }

    // SIGHUP makes nginx re-read its configuration and start new workers. The call returns at once
    // without waiting for them.
    void reload() { ::kill(pid_t(m_process.processId()), SIGHUP); }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }

    // Blocks up to 20 s and returns the reply finished or not, and the caller owns it. host
    // replaces the Host header and range asks for part of a file.
    QNetworkReply *get(QNetworkAccessManager &network, const QString &path,
                       const QByteArray &host = {}, const QByteArray &range = {}) const
    {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
        if (!host.isEmpty())
            request.setRawHeader("Host", host);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = network.get(request);
        // The spy is made before control returns to the event loop, so finished cannot fire
        // unseen.
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(20000);
        return reply;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace

// Release control through the real publish, nginx and njs, asked by the updater's own client:
// what publish refuses, staged rollouts by bucket, pulling, channels and critical releases, the
// service's faults found by trying it as an attacker, and the field report of its access log.
class tst_ReleaseControl : public QObject
{
    Q_OBJECT

private:
    ServiceFolder m_folder;
    // Declared after m_folder, so its initialiser reads a folder that already exists.
    QString m_releases = m_folder.releases();
    // The keys live in the temporary folder and are removed with it.
    MinisignFixture m_keys { m_folder.path() };
    // The server's error output is kept, so change() and reloadUnderLoadGivesWholeAnswers can look
    // for the reload message in errors().
    UpdateServerProcess m_server { UpdateServerProcess::Errors::Kept };
    int m_workers = 0; // how many nginx runs outside a reload
    std::unique_ptr<BareNginx> m_guardNginx; // the service rolloutGuard's rows share
    std::unique_ptr<BareNginx> m_outcomeNginx; // and serviceLogsWellFormedOutcomesOnly's
    // Shared by the slots whose nginx outlives a row; set to no proxy when that nginx starts.
    QNetworkAccessManager m_network;

    QString path(const QString &name) const { return m_folder.path(name); }

    // A package of its own folder, signed by key for version unless key is empty; its path.
    QString package(const QString &version, const QString &key = QStringLiteral("vendor"),
                    int size = 3000)
    {
        // The folder name holds version, key and size, so each combination gets its own package.
        // Calling again with the same three rewrites identical bytes, which is how fieldReport
        // rehashes them.
        const QString folder = path("pkg-" + version + "-" + key + "-" + QString::number(size));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, worldReadableFolder);
        const QString file = folder + "/Setup.exe";
        // The content is size copies of one letter followed by the version: size 3000 gives 3000 %
        // 26 = 10, so 3000 'k' bytes and then "1.0". Size 0 gives just the version.
        writeReadable(file, QByteArray(size, char('a' + size % 26)) + version.toUtf8());
        if (!key.isEmpty()) {
            // The signed comment names the file and version in the form publish checks. Rows that
            // need another form sign the same file again.
            m_keys.sign(key, file, "file:Setup.exe version:" + version);
            // The signature sits beside the package and must be readable by the workers too.
            QFile::setPermissions(file + ".minisig", worldReadable);
        }
        return file;
    }

    // Runs server/field-report for the product "field"; its exit code, standard error in *said.
    int runFieldReport(const QString &releases, const QStringList &logs, const QString &out,
                       QString *said)
    {
        QProcess report;
        // field-report is started directly rather than through python3. The log files come last as
        // positional arguments.
        report.start(QStringLiteral(UPDATER_SERVICE_DIR "/field-report"),
                     QStringList { "--product", "field", "--releases", releases, "--out", out }
                         + logs);
        // -1 means the report did not finish within two minutes.
        if (!report.waitForFinished(120000))
            return -1;
        *said = QString::fromUtf8(report.readAllStandardError());
        // A failure is logged even though *said also receives it, so a failing row shows why.
        if (report.exitCode() != 0)
            qWarning().noquote() << "field-report:" << *said;
        return report.exitCode();
    }

    // What one check of the product "guard" from 1.0 in bucket was offered ("" for nothing);
    // extra is added to its query.
    static QString guardOffer(const BareNginx &nginx, QNetworkAccessManager &network, int bucket,
                              const QString &extra = {})
    {
        // The check goes straight to nginx, bypassing UpdateManager, so bucket and any outcome
        // fields are put into the query by hand.
        QScopedPointer<QNetworkReply> reply(nginx.get(
            network,
            checkQuery("guard", "1.0") + QStringLiteral("&bucket=%1").arg(bucket) + extra));
        // An answer without an offer has no Version, giving an empty string.
        return QJsonDocument::fromJson(reply->readAll()).object().value("Version").toString();
    }

    int publishRelease(const QString &version, const QStringList &options = {})
    {
        // Notes in English only; the package is signed by the vendor key set in initTestCase.
        return m_folder.publish(QStringList { "--product", "acme", "--platform", "win-x64",
                                              "--version", version, "--notes-text",
                                              "en=Notes of " + version }
                                + options + QStringList { package(version) });
    }

    // Runs publish and waits until updateserver has reloaded the manifest it wrote.
    bool change(const QStringList &arguments, const QString &product = QStringLiteral("acme"))
    {
        // Errors are cleared first, so a reload message left by an earlier change cannot end the
        // wait below.
        m_server.clearErrors();
        const QStringList release { "--product", product, "--platform", "win-x64" };
        // A publish that fails returns false before any wait.
        if (m_folder.publish(release + arguments) != 0)
            return false;
        // Waits only for updateserver's message. Old workers may still answer from the previous
        // manifest, which offerAfterReload allows for.
        return QTest::qWaitFor(
            [&] { return m_server.errors().contains("the manifest changed; nginx reloads it"); },
            20000);
    }

    Offer check(const QString &installed, int bucket, const QString &channel = {})
    {
        // A fresh UpdateManager for each check, so nothing one check stores carries over to the
        // next.
        UpdateManager manager;
        manager.strServerAddr = m_server.updateAddress();
        manager.strPid = QStringLiteral("acme");
        manager.strPlatForm = QStringLiteral("win-x64");
        manager.strVersion = installed;
        manager.releaseControlConfigured = true; // as the vendor guide's Updater.ini sets it
        manager.rolloutBucket = bucket;
        manager.channel = channel;
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        // The slot's first updateInfo is taken as the answer.
        manager.checkUpdate(0);
        Offer offer;
        if (!QTest::qWaitFor([&] { return !info.isEmpty(); }, 20000))
            return offer;
        // The answer's fields arrive as a QVariantHash in the signal's second argument.
        const QVariantHash reply = info.at(0).at(1).value<QVariantHash>();
        offer.answered = true;
        offer.version = reply.value("Version").toString();
        // VersionUpdate::isCritical decides from the whole reply, not from Version alone.
        offer.critical = VersionUpdate::isCritical(reply);
        offer.downloadUrl = reply.value("DownloadURL").toString();
        return offer;
    }

    // The offer once it is the expected one, or the last one after 10 s; once it came, the
    // workers from before the reload have ended too, so every later check sees the change.
    Offer offerAfterReload(const QString &installed, int bucket, const QString &expected,
                           const QString &channel = {})
    {
        Offer offer;
        // The last offer tells a failing test what came instead.
        const bool expectedCame = QTest::qWaitFor(
            [&] {
                // Each try is a full check that may take up to 20 s, so the 10 s limit can be
                // passed by one slow try.
                offer = check(installed, bucket, channel);
                return offer.answered && offer.version == expected;
            },
            10000);
        // The worker wait runs only after the expected offer has come. Once the count is back at
        // or below m_workers, the old generation has left. A timeout only warns, and the caller's
        // comparison decides the test.
        if (expectedCame
            && !QTest::qWaitFor([&] { return nginxWorkers(m_server.processId()) <= m_workers; },
                                10000))
            qWarning() << "nginx still runs workers from before the reload";
        return offer;
    }

private slots:
    void initTestCase()
    {
        // Test mode moves the standard paths UpdateManager may use away from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_folder.isValid());
        const QString vendor = m_keys.makeKey("vendor");
        QVERIFY(!vendor.isEmpty());
        // A second key that is never set; the "other key" row signs with it.
        QVERIFY(!m_keys.makeKey("other").isEmpty());
        // Only the vendor key is set, so packages signed by "other" are refused.
        QCOMPARE(m_folder.publish({ "--set-keys", vendor }), 0);
        QCOMPARE(publishRelease("1.0"), 0);
        QVERIFY(m_server.startReleases(m_releases));
        // The worker count outside a reload; offerAfterReload waits until the count is back to it.
        m_workers = nginxWorkers(m_server.processId());
        QVERIFY(m_workers > 0);
    }

    void cleanupTestCase()
    {
        // The server is stopped only if it is running, so a failed start in initTestCase does not
        // add a second failure.
        if (m_server.isRunning())
            QVERIFY(m_server.stop());
    }

    void publishRefusesWhatTheFieldWouldRefuse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no signature") << "unsigned"
                                      << "has no signature";
        // Signed, but by the key that initTestCase made and never set.
        QTest::newRow("signed by a key not set") << "other key"
                                                 << "which is not among the keys set";
        QTest::newRow("rebuilt after signing") << "rebuilt"
                                               << "does not verify over";
        QTest::newRow("older than the newest") << "older"
                                               << "0.9 is not newer than 1.0";
        // 1.0.0 compares equal to the published 1.0.
        QTest::newRow("the newest, written longer") << "same"
                                                    << "is already published";
        QTest::newRow("0 bytes") << "empty"
                                 << "is empty";
        // The package is signed and whole; only the digest passed with --md5 is refused.
        QTest::newRow("the empty file's digest") << "empty digest"
                                                 << "is empty";
        // The updater separates the comment's words by ASCII white space only.
        QTest::newRow("words split by a non-breaking space")
            << "comment:file:Setup.exe\u00a0version:1.5"
            << "it separates words by U+00A0";
        QTest::newRow("words split by an ideographic space")
            << "comment:file:Setup.exe\u3000version:1.5"
            << "it separates words by U+3000";
        // 250 'L's and ".exe" make a 254-byte name; with the three bytes of "1.5" that gives the
        // 257 the message names.
        QTest::newRow("saved name over 255 bytes with the version") << "launch"
                                                                    << "is 257 bytes long";
        // Two releases of 600 KiB of notes each come to 1.2 MiB, above 1,048,576 bytes, while
        // either alone stays below.
        QTest::newRow("answer over 1 MiB with the notes of the release before")
            << "history"
            << "over the updater's limit of 1048576";
    }

    // One line on standard error, exit code 1, and the manifest as it was.
    void publishRefusesWhatTheFieldWouldRefuse()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString version = QStringLiteral("1.5");
        QStringList options;
        QString file;
        QString releases = m_releases;
        // mid(8) strips "comment:" and leaves the text to sign, so the package is signed again
        // with the row's space between its words.
        if (kind.startsWith("comment:")) {
            file = package(version);
            m_keys.sign("vendor", file, kind.mid(8));
        } else if (kind == "launch") {
            // Signed for that name: only its length is wrong.
            const QString launch = QString(250, u'L') + ".exe";
            file = package(version);
            m_keys.sign("vendor", file, "file:" + launch + " version:" + version);
            options << "--launch" << launch;
        } else if (kind == "history") {
            // 600 kB of notes each: either release alone fits, both in one answer do not.
            const QString notes = path("notes.txt");
            QVERIFY(writeFile(notes, QByteArray(600 * 1024, 'n')));
            // A separate releases folder keeps the shared acme manifest untouched. Its 1.0 carries
            // the English notes, and 1.5 adds German notes of the same size.
            releases = path("history/releases");
            QVERIFY(QDir().mkpath(releases));
            QCOMPARE(m_folder.publish({ "--product", "acme", "--platform", "win-x64", "--version",
                                        "1.0", "--notes", "en=" + notes, package("1.0", {}) },
                                      nullptr, nullptr, releases),
                     0);
            options << "--notes"
                    << "de=" + notes;
            file = package(version, {});
        } else if (kind == "unsigned") {
            file = package(version, {});
        } else if (kind == "other key") {
            file = package(version, "other");
        } else if (kind == "rebuilt") {
            file = package(version);
            // The file is rewritten after signing, so the signature no longer matches its bytes.
            QVERIFY(writeReadable(file, "rebuilt without signing again"));
        } else if (kind == "older" || kind == "same") {
            // "older" publishes 0.9 below the published 1.0; "same" publishes 1.0.0, the same
            // version written longer.
            version = kind == "older" ? "0.9" : "1.0.0";
            file = package(version);
        } else if (kind == "empty") {
            // package() always appends the version, so the file is emptied afterwards and signed
            // again over no bytes.
            file = package(version, "vendor", 0);
            QVERIFY(writeReadable(file, {}));
            m_keys.sign("vendor", file, "file:Setup.exe version:" + version);
        } else {
            file = package(version);
            // A fixed digest given with --md5; publish must refuse it as the row's reason says.
            options << "--md5"
                    << "d41d8cd98f00b204e9800998ecf8427e";
        }
        // Read before publishing, so the last comparison shows a refusal leaves the manifest
        // unchanged byte for byte.
        const QByteArray before = readFile(releases + "/manifest.json");
        QString said;
        QCOMPARE(m_folder.publish(QStringList { "--product", "acme", "--platform", "win-x64",
                                                "--version", version }
                                      + options + QStringList { file },
                                  &said, nullptr, releases),
                 1);
        QVERIFY2(said.contains(reason), qPrintable(said));
        // Exactly one line: the trimmed message has no newline inside it.
        QCOMPARE(said.trimmed().count('\n'), 0);
        QCOMPARE(readFile(releases + "/manifest.json"), before);
    }

    // An older version only with --allow-older, and publish says what the field will do.
    void olderOnlyWhenAllowed()
    {
        QString told;
        // linux-x64 is used so that the win-x64 entries the rollout slots check stay as they were.
        QCOMPARE(m_folder.publish({ "--product", "acme", "--platform", "linux-x64", "--version",
                                    "2.0", package("2.0") }),
                 0);
        QCOMPARE(m_folder.publish({ "--product", "acme", "--platform", "linux-x64", "--version",
                                    "1.9", "--allow-older", package("1.9") },
                                  nullptr, &told),
                 0);
        // The warning comes on standard output with exit code 0: allowed, but not offered to newer
        // copies.
        QVERIFY2(told.contains("copies on 2.0 or newer are never offered it"), qPrintable(told));
    }

    // Simulated installations, each with the bucket the updater makes and keeps in its settings:
    // at 30 % exactly those below 30 are offered 1.1; the others are offered 1.0, the newest
    // fully released, not nothing.
    void rolloutReachesTheBucketsBelowIt()
    {
        // 1.1 goes to 30 % for acme win-x64. The first check, from bucket 0, waits until the
        // reload shows, so the loop below sees the new manifest.
        QVERIFY(change({ "--version", "1.1", "--rollout", "30", package("1.1") }));
        QCOMPARE(offerAfterReload("0.5", 0, "1.1").version, QStringLiteral("1.1"));
        const int installations = 300;
        int inside = 0;
        for (int i = 0; i < installations; ++i) {
            // A fresh ini file for each installation. storedRolloutBucket makes a bucket on the
            // first read and must return the same one on the second.
            QSettings settings(path(QStringLiteral("installation-%1.ini").arg(i)),
                               QSettings::IniFormat);
            const int bucket = UpdateManager::storedRolloutBucket(settings);
            QCOMPARE(UpdateManager::storedRolloutBucket(settings), bucket); // made once, kept
            QVERIFY(bucket >= 0 && bucket < 100);
            const Offer offer = check("0.5", bucket);
            QVERIFY(offer.answered);
            // Installed 0.5 is below both versions, so buckets outside the rollout get 1.0 rather
            // than nothing.
            QCOMPARE(offer.version, QLatin1String(bucket < 30 ? "1.1" : "1.0"));
            inside += bucket < 30;
        }
        // 90 expected; this is more than four standard deviations either way.
        QVERIFY2(inside > 55 && inside < 125, qPrintable(QString::number(inside)));
    }

    // A rollout raised from 10 % to 100 % with a pause, then pulled and restored: each step is
    // seen from the next check on.
    void rolloutPauseRaiseAndPull_data()
    {
        QTest::addColumn<QStringList>("step");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<int>("bucket");
        QTest::addColumn<QString>("offered");
        // Rows run in order against one manifest. A row with an empty step publishes nothing and
        // checks the state the last step left.
        QTest::newRow("10 %: bucket 5 is inside")
            << QStringList { "--rollout", "10" } << "1.0" << 5 << "1.1";
        QTest::newRow("10 %: bucket 50 is not") << QStringList() << "1.0" << 50 << "";
        // -1 means no bucket: outside any rollout below 100 % and inside at 100 %.
        QTest::newRow("10 %: no bucket at all is not") << QStringList() << "1.0" << -1 << "";
        QTest::newRow("paused: bucket 5 no longer")
            << QStringList { "--rollout", "0" } << "1.0" << 5 << "";
        // While 1.1 is paused, an older copy still gets the fully released 1.0.
        QTest::newRow("paused: the release before instead") << QStringList() << "0.5" << 5 << "1.0";
        QTest::newRow("100 %: bucket 99")
            << QStringList { "--rollout", "100" } << "1.0" << 99 << "1.1";
        QTest::newRow("100 %: no bucket") << QStringList() << "1.0" << -1 << "1.1";
        QTest::newRow("pulled: offered to nobody") << QStringList { "--pull" } << "1.0" << 5 << "";
        QTest::newRow("pulled: the newest not pulled instead")
            << QStringList() << "0.5" << 5 << "1.0";
        // Installed 1.1 gets no offer: a pulled release does not send its copies back to 1.0.
        QTest::newRow("pulled: its own copies are not moved back")
            << QStringList() << "1.1" << 5 << "";
        // Restore brings 1.1 back at 100 %, so bucket 50 is offered it.
        QTest::newRow("restored") << QStringList { "--restore" } << "1.0" << 50 << "1.1";
    }

    void rolloutPauseRaiseAndPull()
    {
        QFETCH(QStringList, step);
        QFETCH(QString, installed);
        QFETCH(int, bucket);
        QFETCH(QString, offered);
        // Only rows with a step publish and wait for the reload.
        if (!step.isEmpty())
            QVERIFY(change(QStringList { "--version", "1.1" } + step));
        QCOMPARE(offerAfterReload(installed, bucket, offered).version, offered);
    }

    // A pulled release's package stays served for downloads under way.
    void pulledPackageStaysServed()
    {
        // Relies on 1.1 being offered, as the previous slot's last row leaves it.
        const QString url = offerAfterReload("1.0", 5, "1.1").downloadUrl;
        QVERIFY(!url.isEmpty());
        QVERIFY(change({ "--version", "1.1", "--pull" }));
        // An empty expected version waits until the pulled 1.1 is no longer offered.
        QCOMPARE(offerAfterReload("1.0", 5, {}).version, QString());
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // The address taken before the pull is fetched directly and must still answer 200.
        QScopedPointer<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        QSignalSpy done(reply.data(), &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Restored, so the slots after this one see 1.1 offered again.
        QVERIFY(change({ "--version", "1.1", "--restore" }));
    }

    void channels_data()
    {
        QTest::addColumn<QString>("publishNow"); // a stable release published before the check
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("offered");
        // Rows depend on each other: the first publishes beta 1.2, and the stable 1.3 published by
        // a later row stays for the rows after it.
        QTest::newRow("stable does not see beta") << ""
                                                  << ""
                                                  << "1.0"
                                                  << "1.1";
        QTest::newRow("beta sees beta") << ""
                                        << "beta"
                                        << "1.0"
                                        << "1.2";
        // An unknown channel is treated as stable, so it sees 1.1 and not the beta.
        QTest::newRow("a channel the service does not know is stable") << ""
                                                                       << "nightly"
                                                                       << "1.0"
                                                                       << "1.1";
        // Installed 1.2 on stable: the newest stable is 1.1, which is older, so nothing is
        // offered.
        QTest::newRow("left beta: stays on its version") << ""
                                                         << ""
                                                         << "1.2"
                                                         << "";
        QTest::newRow("stable passes beta: beta is offered it") << "1.3"
                                                                << "beta"
                                                                << "1.2"
                                                                << "1.3";
        // After 1.3 arrives on stable, the 1.2 copy that left beta is offered it too.
        QTest::newRow("and so is the copy that left beta") << ""
                                                           << ""
                                                           << "1.2"
                                                           << "1.3";
    }

    // A beta release reaches only the beta channel; a channel is offered the newest of itself or
    // of a more stable one, never an older version than its own.
    void channels()
    {
        QFETCH(QString, publishNow);
        QFETCH(QString, channel);
        QFETCH(QString, installed);
        QFETCH(QString, offered);
        // Only the first row publishes the beta release.
        if (QTest::currentDataTag() == QLatin1String("stable does not see beta"))
            QVERIFY(change({ "--version", "1.2", "--channel", "beta", package("1.2") }));
        if (!publishNow.isEmpty())
            QVERIFY(change({ "--version", publishNow, package(publishNow) }));
        // Bucket 50 with the row's channel; offered is also the version waited for.
        QCOMPARE(offerAfterReload(installed, 50, offered, channel).version, offered);
    }

    // A critical release says so, also to a copy that skips it for a later one.
    void critical_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("critical");
        QTest::newRow("skips the critical 1.4") << "1.0"
                                                << "1.5" << true;
        // From 1.4 the critical release is already installed, so the 1.5 offered is not marked
        // critical.
        QTest::newRow("already past it") << "1.4"
                                         << "1.5" << false;
    }

    void critical()
    {
        QFETCH(QString, installed);
        QFETCH(QString, offered);
        QFETCH(bool, critical);
        // Only the first row publishes: critical 1.4 is confirmed to be offered as critical, then
        // a normal 1.5 is published over it. The second row reuses that state.
        if (QTest::currentDataTag() == QLatin1String("skips the critical 1.4")) {
            QVERIFY(change({ "--version", "1.4", "--critical", package("1.4") }));
            QVERIFY(offerAfterReload("1.0", 50, "1.4").critical);
            QVERIFY(change({ "--version", "1.5", package("1.5") }));
        }
        const Offer offer = offerAfterReload(installed, 50, offered);
        QCOMPARE(offer.version, offered);
        QCOMPARE(offer.critical, critical);
    }

    // Reloads while checks keep coming: every answer is whole, from the manifest before the
    // change or the one after it.
    void reloadUnderLoadGivesWholeAnswers()
    {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // A product of its own, "reload", with 1.0 and 1.1 published in full, so the rollout
        // switches below affect only it.
        for (const char *version : { "1.0", "1.1" })
            QVERIFY(change({ "--version", version, package(version) }, "reload"));
        // From 0.5 in bucket 50, 1.1 is offered at rollout 100 and 1.0 at rollout 0, so both are
        // whole answers.
        const QUrl url(QStringLiteral("http://127.0.0.1:%1%2&bucket=50")
                           .arg(m_server.updatePort())
                           .arg(checkQuery("reload", "0.5")));
        int answers = 0;
        // Four publishes alternating 0 and 100 %, each followed by a reload.
        for (const char *rollout : { "0", "100", "0", "100" }) {
            m_server.clearErrors();
            // publish runs alongside, so checks keep coming while it writes and nginx reloads.
            QProcess publishing;
            publishing.start(QStringLiteral("python3"),
                             { QStringLiteral(UPDATER_SERVICE_DIR "/publish"), m_releases,
                               "--product", "reload", "--platform", "win-x64", "--version", "1.1",
                               "--rollout", rollout });
            QElapsedTimer clock;
            clock.start();
            // Checks go on for at least 3 s and until the reload message appears; the QVERIFY
            // stops the loop after 30 s.
            while (clock.elapsed() < 3000
                   || !m_server.errors().contains("the manifest changed; nginx reloads it")) {
                QVERIFY(clock.elapsed() < 30000);
                QList<QNetworkReply *> batch;
                // Eight requests at a time keep several connections open while the reload happens.
                for (int i = 0; i < 8; ++i)
                    batch << network.get(QNetworkRequest(url));
                for (QNetworkReply *reply : batch) {
                    if (!reply->isFinished())
                        QSignalSpy(reply, &QNetworkReply::finished).wait(20000);
                    const QByteArray body = reply->readAll();
                    const QString version
                        = QJsonDocument::fromJson(body).object().value("Version").toString();
                    // A cut or empty body parses to no Version and fails here, with the body
                    // shown.
                    QVERIFY2(version == QLatin1String("1.0") || version == QLatin1String("1.1"),
                             body.constData());
                    ++answers;
                    // Freed later from the event loop rather than at once.
                    reply->deleteLater();
                }
            }
            if (publishing.state() != QProcess::NotRunning)
                QVERIFY(publishing.waitForFinished(30000));
            QCOMPARE(publishing.exitCode(), 0);
        }
        // Over 100 answers shows the loops checked while reloads were happening, not just before
        // them.
        QVERIFY(answers > 100);
    }

    // A manifest edited by hand and reloaded without publish --check: once the kept answer has
    // run out (2 s here), checks under load get the new answer; the old one is not renewed
    // forever while every renewal is refused by the cache.
    void expiredAnswerIsNotServedOnUnderLoad()
    {
        const QString folder = path("stale");
        const QString releases = folder + "/releases";
        QVERIFY(QDir().mkpath(folder) && QFile::setPermissions(folder, worldReadableFolder));
        // Two releases with an external address and no signature, in this test's own releases
        // folder.
        for (const char *version : { "1.0", "1.1" })
            QCOMPARE(m_folder.publish({ "--product", "stale", "--platform", "win-x64", "--version",
                                        version, "--url", "http://x.invalid/Setup.exe",
                                        package(version, {}) },
                                      nullptr, nullptr, releases),
                     0);
        BareNginx nginx;
        // A cached answer is kept for 2 s; the 5 s mark below builds on this figure.
        QCOMPARE(
            nginx.start(folder,
                        { "--releases", releases, "--check-cache", folder + "/cache",
                          "--check-cache-time", "2", "--base-url", "http://updates.example/" }),
            QString());
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        const QString query = checkQuery("stale", "0.5");
        const auto offered = [](QNetworkReply *reply) {
            return QJsonDocument::fromJson(reply->readAll()).object().value("Version").toString();
        };
        QScopedPointer<QNetworkReply> first(nginx.get(network, query));
        QCOMPARE(offered(first.data()), QStringLiteral("1.1"));
        // A second identical check comes from the cache, as the X-Update-Cache header shows.
        QScopedPointer<QNetworkReply> kept(nginx.get(network, query));
        QCOMPARE(kept->rawHeader("X-Update-Cache"), QByteArray("HIT"));

        // 1.1 taken out by hand; manifest.revision still names the manifest with it.
        const QString manifestPath = releases + "/manifest.json";
        QJsonObject manifest = QJsonDocument::fromJson(readFile(manifestPath)).object();
        QJsonObject products = manifest.value("products").toObject();
        QJsonObject platforms = products.value("stale").toObject();
        QJsonArray list = platforms.value("win-x64").toArray();
        // The first entry of the win-x64 list is 1.1 here.
        list.removeFirst();
        // QJsonObject values are copies, so every level is written back up to the root.
        platforms["win-x64"] = list;
        products["stale"] = platforms;
        manifest["products"] = products;
        QVERIFY(writeReadable(manifestPath, QJsonDocument(manifest).toJson()));
        // Only SIGHUP, without publish --check.
        nginx.reload();

        // Eight checks at a time for 8 s; from 5 s on (2 s kept, the reload, a margin) none may
        // be the old answer.
        QElapsedTimer clock;
        clock.start();
        int late = 0, stale = 0;
        while (clock.elapsed() < 8000) {
            QList<QNetworkReply *> batch;
            for (int i = 0; i < 8; ++i)
                batch << network.get(QNetworkRequest(
                    QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(nginx.port()).arg(query))));
            for (QNetworkReply *reply : batch) {
                if (!reply->isFinished())
                    QSignalSpy(reply, &QNetworkReply::finished).wait(20000);
                const bool old = offered(reply) == QLatin1String("1.1");
                // Only answers that finish after 5 s count; before that, 1.1 may still come
                // legitimately.
                if (clock.elapsed() > 5000) {
                    ++late;
                    stale += old;
                }
                reply->deleteLater();
            }
        }
        // late > 0 shows the window after 5 s was actually sampled.
        QVERIFY(late > 0);
        QCOMPARE(stale, 0);
    }

    void downloadAddressFromConfigurationOnly_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("address"); // "%1" for the port; empty: refused
        // With neither --server-name nor --base-url, nginx-config refuses and names --base-url.
        QTest::newRow("no address configured: refused") << QStringList() << "";
        QTest::newRow("from the server name")
            << QStringList { "--server-name", "updates.example.com" }
            << "http://updates.example.com:%1/packages/";
        QTest::newRow("the base address")
            << QStringList { "--base-url", "https://cdn.example.com/u" }
            << "https://cdn.example.com/u/packages/";
    }

    // The download address never comes from the request's Host: behind a shared cache that
    // ignores it, one request would choose where everyone downloads from.
    void downloadAddressFromConfigurationOnly()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, address);
        // One folder per row: "none" when the tag starts with 'n', otherwise the option without
        // its leading "--", such as host-server-name.
        const QString folder = path(QStringLiteral("host-%1").arg(
            QTest::currentDataTag()[0] == 'n' ? "none" : options.at(0).mid(2)));
        const QString releases = folder + "/releases";
        QVERIFY(QDir().mkpath(folder) && QFile::setPermissions(folder, worldReadableFolder));
        QCOMPARE(m_folder.publish({ "--product", "host", "--platform", "win-x64", "--version",
                                    "1.0", package("1.0", {}) },
                                  nullptr, nullptr, releases),
                 0);
        BareNginx nginx;
        const QString refused = nginx.start(
            folder,
            QStringList { "--releases", releases, "--check-cache", folder + "/cache" } + options);
        // A row that expects a refusal ends once the message is found.
        if (address.isEmpty()) {
            QVERIFY2(refused.contains("needs --base-url"), qPrintable(refused));
            return;
        }
        QCOMPARE(refused, QString());
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // Two forged Host headers, one with a port; DownloadURL must still start with the
        // configured address.
        for (const QByteArray host :
             { QByteArray("evil.example"), QByteArray("other.example:1") }) {
            QScopedPointer<QNetworkReply> reply(
                nginx.get(network, checkQuery("host", "0.5"), host));
            const QString url = QJsonDocument::fromJson(reply->readAll())
                                    .object()
                                    .value("DownloadURL")
                                    .toString();
            QVERIFY2(url.startsWith(address.arg(nginx.port())), qPrintable(url));
        }
    }

    // The field report of an access log that real checks and downloads through nginx wrote, with
    // two earlier days added by hand: every figure is known.
    void fieldReport()
    {
        const QString folder = path("field");
        const QString releases = folder + "/releases";
        QVERIFY(QDir().mkpath(folder) && QFile::setPermissions(folder, worldReadableFolder));
        const QString log = folder + "/access.log";
        // Product "field": 1.0 in full, 1.1 at 40 % and critical, and 1.0 for linux-x64.
        const QStringList field { "--product", "field", "--platform", "win-x64" };
        QCOMPARE(
            m_folder.publish(field + QStringList { "--version", "1.0", package("1.0", {}, 1000) },
                             nullptr, nullptr, releases),
            0);
        QCOMPARE(m_folder.publish(field
                                      + QStringList { "--version", "1.1", "--rollout", "40",
                                                      "--critical", package("1.1", {}, 2000) },
                                  nullptr, nullptr, releases),
                 0);
        // The same version for another platform: its downloads are its own.
        QCOMPARE(m_folder.publish({ "--product", "field", "--platform", "linux-x64", "--version",
                                    "1.0", package("1.0", {}, 1500) },
                                  nullptr, nullptr, releases),
                 0);
        {
            // nginx writes its access log and is stopped at the end of this block, before the
            // report reads the log.
            BareNginx nginx;
            QCOMPARE(nginx.start(folder,
                                 { "--releases", releases, "--check-cache", folder + "/cache",
                                   "--base-url", "http://updates.example/", "--access-log", log }),
                     QString());
            QNetworkAccessManager network;
            network.setProxy(QNetworkProxy::NoProxy);
            // package() with the same arguments rewrites the same bytes, so hashing it again gives
            // the digest in its download path.
            const QString md5of11
                = QString::fromLatin1(QCryptographicHash::hash(readFile(package("1.1", {}, 2000)),
                                                               QCryptographicHash::Md5)
                                          .toHex());
            const QString md5of10
                = QString::fromLatin1(QCryptographicHash::hash(readFile(package("1.0", {}, 1000)),
                                                               QCryptographicHash::Md5)
                                          .toHex());
            // Buckets 10 and 11 lie inside 40 %, so the two checks from 0.9 and the two outcome
            // checks from 1.0 are offered 1.1, four offers in all.
            const QList<QPair<QString, QByteArray>> requests {
                { checkQuery("field", "0.9") + "&bucket=10", {} }, // offered 1.1
                { checkQuery("field", "0.9") + "&bucket=10", {} }, // the same, from the cache
                { checkQuery("field", "1.1") + "&bucket=10", {} }, // up to date
                { "/packages/" + md5of11 + "/Setup.exe", {} }, // started and finished
                { "/packages/" + md5of11 + "/Setup.exe", "bytes=0-99" }, // started
                { "/packages/" + md5of11 + "/Setup.exe", "bytes=100-" }, // resumed to the end
                { "/packages/" + md5of10 + "/Setup.exe", "bytes=0-9" }, // started
                // Install outcomes the updaters report with their next check.
                { checkQuery("field", "1.0") + "&bucket=10" + outcome("failed", "exitCode", "3"),
                  {} },
                { checkQuery("field", "1.0") + "&bucket=11" + outcome("hostDidNotStart", "", "0"),
                  {} },
                { checkQuery("field", "1.1") + "&bucket=12" + outcome("succeeded", "", "0"), {} },
                { checkQuery("field", "1.1") + "&bucket=13" + outcome("exploded", "", "0"), {} },
            };
            for (const auto &request : requests) {
                QScopedPointer<QNetworkReply> reply(
                    nginx.get(network, request.first, {}, request.second));
                // Below 300 covers the 200 of whole downloads and the 206 of range requests.
                QVERIFY(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() < 300);
            }
        }
        QByteArray earlier;
        // Hand-written lines in the access log's JSON form, with the given status, 20 bytes sent,
        // no range and no offer.
        const auto line = [&](const QString &day, const QString &args, int status) {
            earlier += QStringLiteral("{\"time\":\"%1T10:00:00+00:00\",\"method\":\"GET\","
                                      "\"path\":\"/update\",\"args\":\"%2\",\"status\":%3,"
                                      "\"sent\":20,\"range\":\"\",\"completion\":\"OK\","
                                      "\"offered\":\"\"}\n")
                           .arg(day, args)
                           .arg(status)
                           .toUtf8();
        };
        const auto checks = [&](const QString &day, const QString &pid, const QString &version,
                                int count, int status = 200) {
            for (int i = 0; i < count; ++i)
                line(day, checkQuery(pid, version).mid(8), status);
        };
        // Eight checks on the first hand-written day and eleven on the second; the other product's
        // two and the refused one are not counted.
        checks("2026-01-01", "field", "1.0", 6);
        checks("2026-01-01", "field", "1.1", 2);
        checks("2026-01-02", "field", "1.0", 3);
        checks("2026-01-02", "field", "1.1", 5);
        checks("2026-01-02", "other", "1.1", 2); // another product
        checks("2026-01-02", "field", "1.1", 1, 403); // refused, not answered
        // The earlier days as logrotate leaves them: compressed.
        const QString rotated = folder + "/access.log.2";
        // One line that is not JSON is added, to be counted as skipped.
        QVERIFY(writeFile(rotated, earlier + "not a log line\n"));
        // gzip replaces access.log.2 with access.log.2.gz, the name passed to the report.
        QCOMPARE(QProcess::execute("gzip", { rotated }), 0);

        QString said;
        QCOMPARE(runFieldReport(releases, { log, rotated + ".gz" }, folder + "/report", &said), 0);
        const QString summary = QString::fromUtf8(readFile(folder + "/report/summary.txt"));
        // 23 checks = 10 from 1.1 + 11 from 1.0 + the two from 0.9 counted as other; 10 / 23 is
        // 43.5 %. Today's seven checks include three from 1.1, which gives 42.9 %. Downloads read
        // as started / finished. The "exploded" outcome is not logged, leaving one failed, one did
        // not start and one succeeded.
        const QStringList expected {
            "Checks: 23 on 3 day(s)",
            "  installed 1.1               10   43.5%",
            "  installed 1.0               11   47.8%",
            "  installed other              2    8.7%",
            "Answers: 1.1 offered 4, no update 19",
            "  win-x64                  stable   1.0          71.4% / 91.3%",
            "  1.1          win-x64    stable   rolling out to 40%, critical; on it: 42.9% of "
            "its platform and channel's checks on "
                + today(),
            "  1.0          win-x64    stable   live",
            "  1.1          win-x64          2 / 2",
            "  1.0          win-x64          1 / 0",
            "  1.0          linux-x64        0 / 0",
            "  1.1          win-x64                  stable       1 / 1 / 1   failed: exitCode 1",
        };
        for (const QString &text : expected)
            QVERIFY2(summary.contains(text + "\n"), qPrintable(text + "\nnot in:\n" + summary));
        // nginx's start-up requests are in the log too: the lines read are not a fixed count.
        QVERIFY2(summary.contains(
                     QRegularExpression("\nSkipped 1 of [0-9]+ log line\\(s\\): 1: not JSON\n")),
                 qPrintable(summary));
        // The period starts at the first hand-written day and ends on the last day in the log.
        QVERIFY(summary.startsWith("Field report for field, 2026-01-01 to "));
        // More than 1000 bytes shows each file was written with content, not left empty.
        for (const char *file : { "index.html", "checks.png", "newest.png", "offers.png",
                                  "downloads.png", "installs.png" })
            QVERIFY2(QFileInfo(folder + "/report/" + file).size() > 1000, file);
    }

    void serviceLogsWellFormedOutcomesOnly_data()
    {
        QTest::addColumn<QString>("fields"); // added to a check from 1.0
        QTest::addColumn<QString>("logged"); // the entry's "outcome", empty for none
        // The full set of outcome fields as outcome() builds them for a failed install.
        const QString failed = QStringLiteral(
            "&outcome=failed&outcome_reason=exitCode&outcome_code=3&outcome_from=1.0"
            "&outcome_to=1.1&outcome_road=dialogs");
        QTest::newRow("as an updater sends it")
            << failed
            << "{\"result\":\"failed\",\"reason\":\"exitCode\",\"code\":3,\"from\":\"1.0\","
               "\"to\":\"1.1\",\"road\":\"dialogs\"}";
        // Missing fields are logged empty, and the missing code as -1.
        QTest::newRow("only the result")
            << "&outcome=hostDidNotStart"
            << "{\"result\":\"hostDidNotStart\",\"reason\":\"\",\"code\":-1,\"from\":\"\","
               "\"to\":\"\",\"road\":\"\"}";
        // 3221225477 is above 2^31 but fits in 32 bits, so it is kept; the version is logged as
        // its leading number only.
        QTest::newRow("a Windows crash code, and a version with words after it")
            << "&outcome=failed&outcome_reason=crashed&outcome_code=3221225477"
               "&outcome_from=1.0%20beta%20of%20jane&outcome_to=1.1"
            << "{\"result\":\"failed\",\"reason\":\"crashed\",\"code\":3221225477,"
               "\"from\":\"1.0\",\"to\":\"1.1\",\"road\":\"\"}";
        QTest::newRow("no outcome") << ""
                                    << "";
        QTest::newRow("a result no updater sends") << "&outcome=exploded"
                                                   << "";
        QTest::newRow("a reason no updater sends") << "&outcome=failed&outcome_reason=%22x"
                                                   << "";
        QTest::newRow("a road no updater sends") << "&outcome=failed&outcome_road=jane"
                                                 << "";
        QTest::newRow("a code of words") << "&outcome=failed&outcome_code=three"
                                         << "";
        // 4294967296 is 2^32, one past the largest 32-bit value.
        QTest::newRow("a code over 32 bits") << "&outcome=failed&outcome_code=4294967296"
                                             << "";
        // 65 characters is one more than the longest version logged.
        QTest::newRow("a version of 65 characters")
            << "&outcome=failed&outcome_to=" + QString(65, u'1') << "";
        QTest::newRow("a version without numbers") << "&outcome=failed&outcome_from=jane"
                                                   << "";
    }

    // The install outcome a check reports reaches the access log only in the form an updater
    // sends it: nothing free-form, nothing unbounded. The check is answered all the same.
    void serviceLogsWellFormedOutcomesOnly()
    {
        QFETCH(QString, fields);
        QFETCH(QString, logged);
        const QString folder = path("outcomes");
        const QString releases = folder + "/releases";
        const QString log = folder + "/access.log";
        // The first row publishes "guard" 1.1 in full and starts nginx; the rows after it reuse
        // that nginx and its log.
        if (!m_outcomeNginx) {
            QVERIFY(QDir().mkpath(folder) && QFile::setPermissions(folder, worldReadableFolder));
            QCOMPARE(m_folder.publish({ "--product", "guard", "--platform", "win-x64", "--version",
                                        "1.1", package("1.1", {}) },
                                      nullptr, nullptr, releases),
                     0);
            m_outcomeNginx.reset(new BareNginx);
            m_network.setProxy(QNetworkProxy::NoProxy);
            QCOMPARE(m_outcomeNginx->start(folder,
                                           { "--releases", releases, "--base-url",
                                             "http://updates.example/", "--access-log", log }),
                     QString());
        }
        // The line count before the check tells the wait below when the check's entry has been
        // written.
        const int before = readFile(log).count('\n');
        // Every row, valid outcome or not, must still be offered 1.1.
        QCOMPARE(guardOffer(*m_outcomeNginx, m_network, 50, fields), QStringLiteral("1.1"));
        QVERIFY(QTest::qWaitFor([&] { return readFile(log).count('\n') > before; }, 10000));
        // The newest line is this check's entry, and its bucket=50 confirms it.
        const QByteArray last = readFile(log).trimmed().split('\n').constLast();
        const QJsonObject entry = QJsonDocument::fromJson(last).object();
        QVERIFY2(entry.value("args").toString().contains("&bucket=50"), last.constData());
        // 10 is the length of "outcome": with its quotes and colon. chopped(1) drops the entry's
        // closing brace, which works because outcome is the last key.
        const int at = last.indexOf("\"outcome\":");
        QCOMPARE(at >= 0, !logged.isEmpty());
        if (at >= 0) // compared as written: the keys' order is the log format's
            QCOMPARE(QString::fromUtf8(last.mid(at + 10).chopped(1)), logged);
    }

    void rolloutGuard_data()
    {
        QTest::addColumn<QString>("failedAbove");
        QTest::addColumn<QString>("atLeast");
        QTest::addColumn<bool>("paused");
        // Reported: 3 failed, 1 did not start, 1 succeeded: 80 % of 5.
        QTest::newRow("fewer reported than the minimum") << "50"
                                                         << "6" << false;
        // 80 % is not above 80: no pause.
        QTest::newRow("failures not above the threshold") << "80"
                                                          << "5" << false;
        QTest::newRow("above the threshold with enough reported") << "50"
                                                                  << "5" << true;
    }

    // A simulated field through the real service: the first buckets of a 10 % rollout are offered
    // the release and report their installs with the next check; the guard pauses the release
    // when their failures pass the vendor's threshold, says why, has nginx reload, and the next
    // checks of the other buckets are not offered it. Resumed by the vendor, it is not paused
    // again for the outcomes from before.
    void rolloutGuard()
    {
        QFETCH(QString, failedAbove);
        QFETCH(QString, atLeast);
        QFETCH(bool, paused);
        const QString folder = path("guard");
        const QString releases = folder + "/releases";
        const QString log = folder + "/access.log";
        // On the first row only: 1.0 in full and 1.1 at 10 %. Buckets 0 to 4 are each offered 1.1
        // and then report an outcome with their next check. Later rows run the guard on the same
        // log.
        if (!m_guardNginx) {
            QVERIFY(QDir().mkpath(folder) && QFile::setPermissions(folder, worldReadableFolder));
            const QStringList guard { "--product", "guard", "--platform", "win-x64" };
            QCOMPARE(
                m_folder.publish(guard + QStringList { "--version", "1.0", package("1.0", {}) },
                                 nullptr, nullptr, releases),
                0);
            QCOMPARE(m_folder.publish(guard
                                          + QStringList { "--version", "1.1", "--rollout", "10",
                                                          package("1.1", {}) },
                                      nullptr, nullptr, releases),
                     0);
            m_guardNginx.reset(new BareNginx);
            m_network.setProxy(QNetworkProxy::NoProxy);
            QCOMPARE(m_guardNginx->start(folder,
                                         { "--releases", releases, "--base-url",
                                           "http://updates.example/", "--access-log", log }),
                     QString());
            for (int bucket = 0; bucket < 5; ++bucket)
                QCOMPARE(guardOffer(*m_guardNginx, m_network, bucket), QStringLiteral("1.1"));
            // Three failures, one host that did not start and one success. Code 3 goes with each,
            // and a reason only with the failures.
            const char *results[]
                = { "failed", "failed", "failed", "hostDidNotStart", "succeeded" };
            for (int bucket = 0; bucket < 5; ++bucket)
                guardOffer(*m_guardNginx, m_network, bucket,
                           outcome(results[bucket], bucket < 3 ? "exitCode" : "", "3"));
        }
        // The manifest is read before the guard runs, so a non-pausing row can show it is
        // unchanged.
        const QByteArray before = readFile(releases + "/manifest.json");
        QProcess guard;
        // --reload is the command the guard runs after pausing: here SIGHUP to this nginx.
        guard.start(QStringLiteral(UPDATER_SERVICE_DIR "/rollout-guard"),
                    { "--releases", releases, "--failed-above", failedAbove, "--at-least", atLeast,
                      "--reload", QStringLiteral("kill -HUP %1").arg(m_guardNginx->processId()),
                      log });
        QVERIFY(guard.waitForFinished(60000));
        const QString said = QString::fromUtf8(guard.readAllStandardOutput());
        QVERIFY2(guard.exitCode() == 0, qPrintable(said + guard.readAllStandardError()));
        // 4 of 5 is 80 %: failures and hosts that did not start count together, the success does
        // not.
        QVERIFY2(said.contains("guard 1.1 for win-x64 (rolling out to 10%): 4 of 5 reported "
                               "install(s) failed or did not start (80.0%)"),
                 qPrintable(said));
        // In the first two rows nothing pauses, so the manifest is unchanged and bucket 7, inside
        // 10 %, still gets 1.1.
        if (!paused) {
            QCOMPARE(readFile(releases + "/manifest.json"), before);
            QCOMPARE(guardOffer(*m_guardNginx, m_network, 7), QStringLiteral("1.1"));
            return;
        }
        QVERIFY2(said.contains("PAUSED guard 1.1"), qPrintable(said));
        // Once the reload is done, no bucket is offered 1.1, the ones inside the rollout included.
        // (For a moment a worker from before the reload may still answer a check.)
        const auto noneOffered = [&] {
            // Buckets 5 to 9 also lie inside 10 %, so only a pause leaves them empty.
            for (int bucket = 5; bucket < 10; ++bucket) {
                if (!guardOffer(*m_guardNginx, m_network, bucket).isEmpty())
                    return false;
            }
            return true;
        };
        // qWaitFor returns at the first round with no offer; the second round checks that it
        // holds.
        QVERIFY(QTest::qWaitFor(noneOffered, 20000));
        QVERIFY(noneOffered());
        QString listed;
        // publish --list shows the release as paused, with the guard's reason and figures.
        QCOMPARE(m_folder.publish({ "--list" }, nullptr, &listed, releases), 0);
        QVERIFY2(listed.contains(QRegularExpression(
                     "\n  version +type +channel +state +critical +signature +date\n")),
                 qPrintable(listed));
        QVERIFY2(listed.contains("paused (0%)") && listed.contains("paused by rollout-guard at ")
                     && listed.contains("4 of 5 reported install(s) failed or did not start"),
                 qPrintable(listed));

        // Resumed: the failures from before no longer count.
        QCOMPARE(m_folder.publish({ "--product", "guard", "--platform", "win-x64", "--version",
                                    "1.1", "--rollout", "10" },
                                  nullptr, nullptr, releases),
                 0);
        const QByteArray resumed = readFile(releases + "/manifest.json");
        QVERIFY(!resumed.contains("paused by rollout-guard"));
        // The same log, without --reload: outcomes from before the resume no longer count, giving
        // 0 of 0 and no change.
        guard.start(
            QStringLiteral(UPDATER_SERVICE_DIR "/rollout-guard"),
            { "--releases", releases, "--failed-above", failedAbove, "--at-least", atLeast, log });
        QVERIFY(guard.waitForFinished(60000));
        QCOMPARE(guard.exitCode(), 0);
        QVERIFY(QString::fromUtf8(guard.readAllStandardOutput()).contains("0 of 0 reported"));
        QCOMPARE(readFile(releases + "/manifest.json"), resumed);
    }

    void fieldReportSkipsWhatIsNoEntry_data()
    {
        QTest::addColumn<QString>("line"); // beside one good check; "%1": a check's query
        QTest::addColumn<QString>("form"); // how the log is stored
        QTest::addColumn<QString>("expected"); // a line of the summary
        const QString check = QStringLiteral(
            "{\"time\":\"2026-01-03T10:00:00+00:00\",\"method\":\"GET\",\"path\":\"/update\","
            "\"args\":\"%1\",\"status\":200,\"sent\":20,\"range\":\"\",\"completion\":\"OK\","
            "\"offered\":\"\"}");
        const QString package = QStringLiteral(
            "{\"time\":\"2026-01-03T10:00:00+00:00\",\"method\":\"GET\",\"path\":\"/p\","
            "\"args\":\"\",\"status\":206,\"sent\":%1,\"range\":%2,\"completion\":\"OK\","
            "\"offered\":\"\"}");
        // Expected when the one bad line is skipped beside the good check.
        const QString wrongType = QStringLiteral("Skipped 1 of 2 log line(s): 1: a field missing "
                                                 "or of the wrong type");
        // Answered 200 like any check signed with the public salt.
        QTest::newRow("an installed version of 4,400 digits")
            << check.arg(checkQuery("field", QString(4400, u'9')).mid(8)) << "plain"
            << "  installed other              1   50.0%";
        // args becomes a bare number instead of a string.
        QTest::newRow("args a number")
            << QString(check).replace("\"%1\"", "5") << "plain" << wrongType;
        QTest::newRow("offered a list") << check.arg(checkQuery("field", "1.0").mid(8))
                                               .replace("\"offered\":\"\"", "\"offered\":[\"x\"]")
                                        << "plain" << wrongType;
        // sent and range as strings, where the report wants a number and a string.
        QTest::newRow("sent a text")
            << package.arg("\"10\"", "\"bytes 0-9/10\"") << "plain" << wrongType;
        // A null range has the wrong type too.
        QTest::newRow("range null") << package.arg("10", "null") << "plain" << wrongType;
        QTest::newRow("an outcome code a text")
            << check.arg(checkQuery("field", "1.0").mid(8))
                   .replace("}",
                            ",\"outcome\":{\"result\":\"failed\",\"reason\":\"\",\"code\":"
                            "\"3\",\"from\":\"1.0\",\"to\":\"1.1\",\"road\":\"\"}}")
            << "plain" << wrongType;
        // Both lines of the compressed log count, so 2 checks.
        QTest::newRow("compressed") << check.arg(checkQuery("field", "1.1").mid(8)) << "gz"
                                    << "Checks: 2 on 1 day(s)";
        // Cutting 12 bytes from the end leaves a gzip stream that cannot be read to its end.
        QTest::newRow("compressed, cut short")
            << check.arg(checkQuery("field", "1.1").mid(8)) << "gz cut short"
            << "a compressed log cut short or damaged";
    }

    // Lines no nginx of nginx-config writes, or that crashed the report before: counted and
    // skipped, and the report is written all the same.
    void fieldReportSkipsWhatIsNoEntry()
    {
        QFETCH(QString, line);
        QFETCH(QString, form);
        QFETCH(QString, expected);
        // All rows share this folder: the manifest is published on the first row only, and the log
        // is written again for each row.
        const QString folder = path("skips");
        QVERIFY(QDir().mkpath(folder));
        const QString releases = folder + "/releases";
        if (!QFile::exists(releases + "/manifest.json"))
            QCOMPARE(m_folder.publish({ "--product", "field", "--platform", "win-x64", "--version",
                                        "1.1", package("1.1", {}) },
                                      nullptr, nullptr, releases),
                     0);
        QString log = folder + "/access.log";
        // Both forms are removed, because gzip does not overwrite an existing .gz and the report
        // must not read a previous row's log.
        QFile::remove(log);
        QFile::remove(log + ".gz");
        // A good check from 1.1, an hour before the rows' lines.
        const QByteArray good
            = QStringLiteral("{\"time\":\"2026-01-03T09:00:00+00:00\",\"method\":\"GET\","
                             "\"path\":\"/update\",\"args\":\"%1\",\"status\":200,\"sent\":20,"
                             "\"range\":\"\",\"completion\":\"OK\",\"offered\":\"\"}\n")
                  .arg(checkQuery("field", "1.1").mid(8))
                  .toUtf8();
        QVERIFY(writeFile(log, good + line.toUtf8() + "\n"));
        if (form.startsWith("gz")) {
            QCOMPARE(QProcess::execute("gzip", { log }), 0);
            log += ".gz";
            if (form == "gz cut short") {
                const QByteArray whole = readFile(log);
                // The last 12 bytes are dropped from the compressed file.
                QVERIFY(writeFile(log, whole.left(whole.size() - 12)));
            }
        }
        QString said;
        QCOMPARE(runFieldReport(releases, { log }, folder + "/report", &said), 0);
        const QString summary = QString::fromUtf8(readFile(folder + "/report/summary.txt"));
        QVERIFY2(summary.contains(expected), qPrintable(summary));
    }

    void fieldReportGuardsItsFolder_data()
    {
        QTest::addColumn<QString>("weakness");
        QTest::addColumn<QString>("said"); // empty: written, through no link
        QTest::newRow("a link") << "link"
                                << "is a link";
        QTest::newRow("others may write") << "open"
                                          << "may be changed by others";
        QTest::newRow("another user's") << "other user"
                                        << "belongs to another user";
        QTest::newRow("a link planted in it is replaced") << "planted"
                                                          << "";
    }

    // A folder whose owner could plant links in it is refused; a link at a file's name is
    // replaced, never written through.
    void fieldReportGuardsItsFolder()
    {
        QFETCH(QString, weakness);
        QFETCH(QString, said);
        // Each row has its own folder with a target holding "kept"; whatever happens, that file
        // must still read "kept".
        const QString folder = path("guarded-" + weakness);
        const QString out = folder + "/report";
        const QString target = folder + "/elsewhere";
        QVERIFY(QDir().mkpath(target));
        QVERIFY(writeFile(target + "/summary.txt", "kept"));
        // The releases folder fieldReportSkipsWhatIsNoEntry published; Qt Test runs slots in
        // declaration order, so it already exists.
        const QString releases = path("skips/releases");
        if (weakness == "link") {
            // out is a symbolic link to the target folder.
            QVERIFY(QFile::link(target, out));
        } else {
            QVERIFY(QDir().mkpath(out));
            QVERIFY(QFile::setPermissions(out, worldReadableFolder));
        }
        if (weakness == "open")
            QVERIFY(QFile::setPermissions(out, worldReadableFolder | QFile::WriteOther));
        if (weakness == "other user") {
            // Giving the folder to another owner needs root, so the row is skipped otherwise.
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(::chown(QFile::encodeName(out).constData(), 65534, 65534) == 0);
        }
        if (weakness == "planted")
            QVERIFY(QFile::link(target + "/summary.txt", out + "/summary.txt"));
        // An empty log: the report is still written.
        QVERIFY(writeFile(folder + "/access.log", {}));
        QString error;
        const int code = runFieldReport(releases, { folder + "/access.log" }, out, &error);
        QCOMPARE(readFile(target + "/summary.txt"), QByteArray("kept"));
        if (said.isEmpty()) {
            QCOMPARE(code, 0);
            // The link has been replaced by a regular file.
            QVERIFY(!QFileInfo(out + "/summary.txt").isSymLink());
            return;
        }
        // A refused folder gives exit code 1 and the row's message on standard error.
        QCOMPARE(code, 1);
        QVERIFY2(error.contains(said), qPrintable(error));
    }
};

// Runs without a GUI application object; the event loop still serves the signal spies and network
// replies.
QTEST_GUILESS_MAIN(tst_ReleaseControl)
#include "tst_releasecontrol.moc"
