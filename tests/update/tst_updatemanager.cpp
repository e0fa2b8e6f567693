/*
 * Tests UpdateManager's update check end to end against local HTTP servers: how the signed request
 * URL is built, which query fields release control adds, how settings files are read, and how each
 * server answer, redirect, TLS failure, oversized body, timeout or proxy becomes exactly one
 * updateInfo, errorInfo or replyUnreadable signal. Most tests set the manager's public fields,
 * call checkUpdate(0) and wait on QSignalSpy instances, while RawHttpServer records the request
 * targets it saw and can hold, flood or redirect answers. initTestCase must run first: it creates
 * both TLS certificates and installs the process-wide default SSL configuration that the TLS tests
 * rely on.
 */
#include "../hostlink/logcapture.h"
#include "rawhttpserver.h"
#include "scopedenv.h"
#include "update/updatemanager.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QSslKey>
#include <QtTest>

namespace {

QString md5Hex(const QByteArray &bytes)
{
    // Lowercase hex of the MD5 digest, the form the expected verify= values take. Callers pass
    // Latin-1 bytes, so non-Latin-1 text must already be reduced to '?' to match what the manager
    // signs.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

const QString defaultQuery = QStringLiteral("a=u&lang=en&pid=2834&platform=win&v=1.0.0");
// A minimal offer body, with the key spellings used as they stand. The download address is never
// fetched by these tests, because only the check's signals are inspected.
const QByteArray offer = R"({"NeedUpdate":1,"Version":"2.0","LanchApplication":"setup.exe",)"
                         R"("DownloadURL":"http://127.0.0.1:9/setup.exe"})";

QByteArray offerOf(const QByteArray &version, const QByteArray &downloadUrl)
{
    // The arguments are pasted in without JSON escaping, so a version or URL holding a quote or
    // backslash would make an unreadable body. Every caller here passes plain text.
    return R"({"NeedUpdate":1,"Version":")" + version
        + R"(","LanchApplication":"setup.exe","DownloadURL":")" + downloadUrl + "\"}";
}

} // namespace

class tst_UpdateManager : public QObject
{
    Q_OBJECT

private:
    // Holds the generated keys, certificates and ini files, and is removed together with the test
    // object. Each data row writes its own file name, so rows never see each other's settings.
    QTemporaryDir m_dir;
    QSslCertificate m_trusted;
    // Server-side configurations built once in initTestCase. Only the trusted one's certificate is
    // added to the client's CA list, which is what separates the two rows of the tls test.
    QSslConfiguration m_trustedServer;
    QSslConfiguration m_untrustedServer;

    // A self-signed certificate for 127.0.0.1 made by openssl, as a server configuration.
    QSslConfiguration makeServerTls(const QString &name)
    {
        // Both files sit in m_dir under the given name, so the "trusted" and "untrusted" calls
        // write separate key/certificate pairs.
        const QString key = m_dir.filePath(name + ".key");
        const QString cert = m_dir.filePath(name + ".pem");
        QProcess openssl;
        // The subjectAltName IP entry matters because hostname verification checks the loopback
        // address the client connects to, not just the CN. -nodes leaves the key unencrypted, so
        // QSslKey can read it without a passphrase, and the certificate is valid for one day.
        openssl.start("openssl",
                      { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                        "-out", cert });
        // A missing openssl binary, a timeout of one minute or a failing exit all return a
        // default-constructed configuration, whose null local certificate the QVERIFY2 calls in
        // initTestCase then report.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return {};
        QFile keyFile(key);
        QFile certFile(cert);
        keyFile.open(QIODevice::ReadOnly);
        certFile.open(QIODevice::ReadOnly);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(&certFile));
        // QSslKey is told the key is RSA to match -newkey rsa:2048. A mismatch would leave a null
        // key and make the TLS handshakes fail.
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        return configuration;
    }

    static QByteArray pathOf(const QUrl &url) { return url.path().toUtf8(); }

private slots:
    void initTestCase()
    {
        // Test mode redirects QStandardPaths to test locations, so anything the manager writes
        // there does not touch the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_trustedServer = makeServerTls("trusted");
        m_untrustedServer = makeServerTls("untrusted");
        // Setup stops here if openssl produced nothing, since every TLS test depends on these
        // certificates.
        QVERIFY2(!m_trustedServer.localCertificate().isNull(), "openssl made no certificate");
        QVERIFY(!m_untrustedServer.localCertificate().isNull());
        // The client trusts the first certificate only, as a system CA would be trusted.
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        // addCaCertificate adds to the default CA list rather than replacing it.
        // setDefaultConfiguration then makes every later SSL connection in this process, including
        // the manager's, trust the first certificate and not the second.
        client.addCaCertificate(m_trustedServer.localCertificate());
        QSslConfiguration::setDefaultConfiguration(client);
    }

    void requestUrl_data()
    {
        QTest::addColumn<QString>("serverAddr");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("packageType");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("url");
        const QString addr = "http://updates.example.invalid/update";
        const QString salt = "!#*%7?$&";
        // The signature is the MD5 of the query plus "&key=" plus the salt, with %7 in the salt
        // replaced by a fixed word before hashing. The salt is set to the default here, so every
        // row below that keeps it shares this digest.
        const QString verify = md5Hex(defaultQuery.toLatin1() + "&key=!#*Kelvane?$&");
        // Expected form: address, "?&", the query, then "&verify=" and the digest. The leading
        // "?&" is part of what the manager produces.
        QTest::newRow("defaults") << addr << "en"
                                  << "1.0.0" << false << "" << salt
                                  << addr + "?&" + defaultQuery + "&verify=" + verify;
        // history=1 is inserted before verify= but is left out of the signed text, so the digest
        // is unchanged.
        QTest::newRow("history, same signature")
            << addr << "en"
            << "1.0.0" << true << "" << salt
            << addr + "?&" + defaultQuery + "&history=1&verify=" + verify;
        // package_type comes after verify= and is not signed either.
        QTest::newRow("package type, same signature")
            << addr << "en"
            << "1.0.0" << false << "msi" << salt
            << addr + "?&" + defaultQuery + "&verify=" + verify + "&package_type=msi";
        // A %2 in the server address is replaced by the whole query, so the query appears twice in
        // the expected URL: once in the path and once after "?&".
        QTest::newRow("address holding %2 receives the query")
            << "http://h/%2/update"
            << "en"
            << "1.0.0" << false << "" << salt
            << "http://h/" + defaultQuery + "/update?&" + defaultQuery + "&verify=" + verify;
        // "%2" left in the query takes the company in the signed text and the digest in the URL.
        const QString holding = "a=u&lang=en&pid=2834&platform=win&v=1.%2";
        const QString holdingVerify
            = md5Hex("a=u&lang=en&pid=2834&platform=win&v=1.Kelvane&key=!#*%7?$&");
        QTest::newRow("value holding %2")
            << addr << "en"
            << "1.%2" << false << "" << salt
            << addr + "?&a=u&lang=en&pid=2834&platform=win&v=1." + holdingVerify + "&verify=%3";
        QTest::newRow("non-Latin-1 hashed as ?")
            << addr << "中文"
            << "1.0.0" << false << "" << salt
            << addr + "?&a=u&lang=中文&pid=2834&platform=win&v=1.0.0&verify="
                + md5Hex("a=u&lang=??&pid=2834&platform=win&v=1.0.0&key=!#*Kelvane?$&");
        // A salt taken from settings gets the same %7 replacement. "pepper%7salt" signs as the key
        // text with the fixed word between "pepper" and "salt".
        QTest::newRow("salt from the settings") << addr << "en"
                                                << "1.0.0" << false << ""
                                                << "pepper%7salt"
                                                << addr + "?&" + defaultQuery
                + "&verify=" + md5Hex(defaultQuery.toLatin1() + "&key=pepperKelvanesalt");
    }

    void requestUrl()
    {
        QFETCH(QString, serverAddr);
        QFETCH(QString, lang);
        QFETCH(QString, version);
        QFETCH(bool, history);
        QFETCH(QString, packageType);
        QFETCH(QString, salt);
        QFETCH(QString, url);
        // Each test builds a fresh manager and overwrites only the fields its row varies.
        // getUpdateConfig is called without any network traffic.
        UpdateManager manager;
        manager.strServerAddr = serverAddr;
        manager.strLang = lang;
        manager.strVersion = version;
        manager.history = history;
        manager.packageType = packageType;
        manager.strSalt = salt;
        QCOMPARE(manager.getUpdateConfig(), url);
    }

    // What reaches the server: the URL parsed tolerantly, non-Latin-1 percent-encoded.
    void requestOnTheWire()
    {
        // Checks the bytes actually sent, not getUpdateConfig's string. No reply is configured, so
        // errorInfo serves only as the sign that the request finished.
        RawHttpServer server;
        QVERIFY(server.listen());
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        // Hashed as a single '?', but sent as UTF-8 percent-encoded bytes in the request target.
        manager.strLang = "中";
        QSignalSpy answered(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QVERIFY(answered.wait());
        const QString verify = md5Hex("a=u&lang=?&pid=2834&platform=win&v=1.0.0&key=!#*Kelvane?$&");
        QCOMPARE(server.targets(),
                 QList<QByteArray> { "/update?&a=u&lang=%E4%B8%AD&pid=2834&platform=win&v=1.0.0"
                                     "&verify="
                                     + verify.toLatin1() });
    }

    void signingSaltSetting()
    {
        const QString ini = m_dir.filePath("Updater.ini");
        // No file exists yet, so loadSigningSalt returns the built-in salt that the requestUrl
        // rows use.
        QCOMPARE(UpdateManager::loadSigningSalt(ini), QStringLiteral("!#*%7?$&"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The value is quoted so that '#', ';' and '=' survive QSettings' ini parsing. The
        // expected result has the quotes removed and %7 left for later replacement.
        file.write("[Update]\nSigningSalt=\"#;%7&=x\"\n");
        file.close();
        QCOMPARE(UpdateManager::loadSigningSalt(ini), QStringLiteral("#;%7&=x"));
    }

    // Release control is the vendor's choice in Updater.ini, or comes with a host's channel;
    // without it nothing follows the signature but the package type the host gave, and no
    // rollout bucket is kept.
    void releaseControlQuery_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("packageType");
        QTest::addColumn<QString>("suffix");
        // When off, package_type is added only if non-empty. When on, it is always added, even
        // empty, and channel only if non-empty, then the rollout bucket and the percent-encoded
        // extraFields ("a b" becomes a%20b).
        QTest::newRow("off") << false << "" << "" << "";
        QTest::newRow("off, package type") << false << "" << "msi" << "&package_type=msi";
        QTest::newRow("on, no package type")
            << true << "" << "" << "&package_type=&bucket=42&outcome=a%20b";
        QTest::newRow("on, everything")
            << true << "beta" << "msi" << "&package_type=msi&channel=beta&bucket=42&outcome=a%20b";
        // A non-empty channel enables release control even though configured is false.
        QTest::newRow("a channel turns it on")
            << false << "be ta" << "" << "&package_type=&channel=be%20ta&bucket=42&outcome=a%20b";
    }

    void releaseControlQuery()
    {
        QFETCH(bool, configured);
        QFETCH(QString, channel);
        QFETCH(QString, packageType);
        QFETCH(QString, suffix);
        UpdateManager manager;
        manager.releaseControlConfigured = configured;
        manager.channel = channel;
        manager.packageType = packageType;
        manager.extraFields = { { "outcome", "a b" } };
        // releaseControl() is read before the bucket is taken, so that `on` reflects only the
        // configured flag and the channel.
        const bool on = manager.releaseControl();
        QSettings kept(m_dir.filePath("kept.ini"), QSettings::IniFormat);
        // A bucket stored by an earlier check. Under release control it is kept and sent as
        // bucket=42, otherwise takeRolloutBucket removes it.
        kept.setValue("RolloutBucket", 42);
        manager.takeRolloutBucket(kept);
        const QString verify = md5Hex(defaultQuery.toLatin1() + "&key=!#*Kelvane?$&");
        QCOMPARE(manager.getUpdateConfig(),
                 "http://updates.example.invalid/update?&" + defaultQuery + "&verify=" + verify
                     + suffix);
        QCOMPARE(kept.contains("RolloutBucket"), on);

        // A first check makes a bucket only under release control.
        QSettings fresh(m_dir.filePath(QString("fresh-%1.ini").arg(QTest::currentDataTag())),
                        QSettings::IniFormat);
        manager.takeRolloutBucket(fresh);
        QCOMPARE(fresh.contains("RolloutBucket"), on);
        // Under release control a new bucket is drawn, stored and used, and it is below 100.
        // Without it the field stays -1 and nothing is written.
        QCOMPARE(manager.rolloutBucket, on ? fresh.value("RolloutBucket").toInt() : -1);
        QVERIFY(manager.rolloutBucket < 100);
    }

    void releaseControlSetting_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("on");
        // An empty array means no file is written, so loadReleaseControl sees a path that does not
        // exist and must return false.
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("true") << QByteArray("[Update]\nReleaseControl=true\n") << true;
        // Surrounding spaces and letter case are ignored, but only the exact word true enables it.
        // A misspelling counts as false, as does the key placed outside the [Update] section.
        QTest::newRow("spaces and case") << QByteArray("[Update]\nReleaseControl = True \n") << true;
        QTest::newRow("false") << QByteArray("[Update]\nReleaseControl=false\n") << false;
        QTest::newRow("a slip") << QByteArray("[Update]\nReleaseControl=ture\n") << false;
        QTest::newRow("other section") << QByteArray("[General]\nReleaseControl=true\n") << false;
    }

    void releaseControlSetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, on);
        const QString path = m_dir.filePath(QString("rc-%1.ini").arg(QTest::currentDataTag()));
        if (!ini.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        QCOMPARE(UpdateManager::loadReleaseControl(path), on);
    }

    void replyOutcome_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const QString url = "http://127.0.0.1:9/setup.exe";
        const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(); };
        // NeedUpdate counts as an offer when it is the number 1, the text "1" or true. 0, 2 or a
        // missing key give no update, and any body that is not a JSON object is unreadable.
        QTest::newRow("number 1") << offer << "offer";
        QTest::newRow("text 1")
            << json({ { "NeedUpdate", "1" }, { "DownloadURL", url }, { "Version", "2" } })
            << "offer";
        QTest::newRow("true") << json({ { "NeedUpdate", true }, { "DownloadURL", url } })
                              << "offer";
        QTest::newRow("https address") << offerOf("2", "https://example.invalid/s.exe") << "offer";
        QTest::newRow("0") << json({ { "NeedUpdate", 0 }, { "Version", "2" } }) << "none";
        QTest::newRow("2") << json({ { "NeedUpdate", 2 } }) << "none";
        QTest::newRow("missing") << json({ { "Version", "2" } }) << "none";
        QTest::newRow("empty object") << QByteArray("{}") << "none";
        QTest::newRow("array") << QByteArray("[1]") << "unreadable";
        QTest::newRow("not JSON") << QByteArray("NeedUpdate=1") << "unreadable";
        QTest::newRow("HTML page")
            << QByteArray("<!DOCTYPE html><html><body><h1>It works!</h1></body></html>")
            << "unreadable";
        // An empty body (as a 204 has) is the service's "no update".
        QTest::newRow("empty body") << QByteArray() << "none";
        QTest::newRow("JSON text") << QByteArray("\"NeedUpdate\"") << "unreadable";
        QTest::newRow("object cut short") << offer.left(20) << "unreadable";
        // The launch name is checked before anything else is done with the offer: a name with a
        // path component, or one longer than a file name may be, refuses the whole offer.
        QTest::newRow("unsafe file name")
            << json({ { "NeedUpdate", 1 },
                      { "LanchApplication", "../setup.exe" },
                      { "DownloadURL", url } })
            << "refused";
        QTest::newRow("file name longer than a file name may be")
            << json({ { "NeedUpdate", 1 },
                      { "LanchApplication", QString(300, 'a') },
                      { "DownloadURL", url } })
            << "refused";
        // FileSize 0 is read as an unknown size, not as an empty file, so the offer stands. By
        // contrast an MD5 equal to the empty file's digest is refused.
        QTest::newRow("FileSize 0: size unknown")
            << json({ { "NeedUpdate", 1 }, { "FileSize", 0 }, { "DownloadURL", url } })
            << "offer";
        QTest::newRow("the empty file's digest")
            << json({ { "NeedUpdate", 1 },
                      { "MD5", "d41d8cd98f00b204e9800998ecf8427e" },
                      { "DownloadURL", url } })
            << "refused";
        // An address that cannot be downloaded is still an offer; the download fails, logged.
        QTest::newRow("file: address") << offerOf("2", "file:///etc/passwd") << "offer";
        QTest::newRow("ftp: address") << offerOf("2", "ftp://127.0.0.1/setup.exe") << "offer";
        QTest::newRow("plain path") << offerOf("2", "/tmp/setup.exe") << "offer";
        QTest::newRow("empty address") << offerOf("2", "") << "offer";
        QTest::newRow("no address") << json({ { "NeedUpdate", 1 }, { "Version", "2" } }) << "offer";
        QTest::newRow("http without host") << offerOf("2", "http:setup.exe") << "offer";
    }

    // Every answer without a network error has one outcome: an offer (carrying the reply), no
    // update, an offer refused as unsafe (no update, logged), or an unreadable answer (logged).
    void replyOutcome()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        RawHttpServer server;
        QVERIFY(server.listen());
        // Status 200 in every row, so errorInfo must never fire and each body maps to exactly one
        // of the four outcomes.
        server.setReply("/update", RawHttpServer::reply(200, "OK", body));
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        QSignalSpy unreadable(&manager, &UpdateManager::replyUnreadable);
        // Expected warnings are registered before the check starts. QTest fails the test if a
        // registered message never appears, so each regex also proves the warning was logged.
        if (outcome == "refused")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The update is refused: "));
        if (outcome == "unreadable")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^UpdateManager: cannot read the answer of "
                                                    "http://127\\.0\\.0\\.1:\\d+/update.* - "
                                                    "the answer (is not JSON: "
                                                    ".* at offset \\d+|is JSON but not an "
                                                    "object)$"));
        manager.checkUpdate(0);
        // Exactly one of updateInfo or replyUnreadable fires. A refused offer still arrives as
        // updateInfo, with false and an empty hash.
        QTRY_COMPARE(info.size() + unreadable.size(), 1);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(unreadable.size(), outcome == "unreadable" ? 1 : 0);
        if (outcome == "unreadable")
            return;
        const bool offered = outcome == "offer";
        QCOMPARE(info.at(0).at(0).toBool(), offered);
        QCOMPARE(info.at(0).at(1).value<QVariantHash>(),
                 offered ? QJsonDocument::fromJson(body).object().toVariantHash() : QVariantHash());
    }

    // A new check aborts the request still waiting: the host switched servers, and the old
    // server's offer, however late, is never taken for the new check's answer.
    void newCheckAbortsThePrevious()
    {
        RawHttpServer oldServer;
        QVERIFY(oldServer.listen());
        // The old server would offer an update. Both servers hold their answers (setSilent) until
        // answerHeld, so the second check starts while the first is still waiting.
        oldServer.setReply("/update", RawHttpServer::reply(200, "OK", offerOf("6.6.6", "http://a/b")));
        oldServer.setSilent(true);
        RawHttpServer newServer;
        QVERIFY(newServer.listen());
        newServer.setReply("/update", RawHttpServer::reply(200, "OK", R"({"NeedUpdate":0})"));
        newServer.setSilent(true);

        UpdateManager manager;
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.strServerAddr = oldServer.url("/update").toString();
        manager.checkUpdate(0);
        QTRY_COMPARE(oldServer.targets().size(), 1);
        manager.strServerAddr = newServer.url("/update").toString();
        manager.checkUpdate(0);
        QTRY_COMPARE(newServer.targets().size(), 1);
        // abandoned() counting 1 shows the manager closed the first connection when the second
        // check began.
        QTRY_COMPARE(oldServer.abandoned(), 1);

        // Releasing both held answers: only the new server's "no update" may arrive, so a single
        // updateInfo with false proves the old offer was dropped.
        oldServer.answerHeld();
        newServer.answerHeld();
        QTRY_COMPARE(info.size(), 1);
        QCOMPARE(info.at(0).at(0).toBool(), false);
        QCOMPARE(errors.size(), 0);
    }

    // An answer beyond the cap fails the check with a reason and is not read on: the server sees
    // the connection closed long before it has sent everything.
    void oversizedAnswerFailsTheCheck_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<bool>("fails");
        // Rows just over the cap fail whether or not the length is announced, so both the
        // announced-length check and the running count while reading are covered. Exactly the cap
        // is still read.
        const qint64 cap = UpdateManager::MaxReplySize;
        QTest::newRow("300 MB announced") << qint64(300) * 1000 * 1000 << true << true;
        QTest::newRow("300 MB, no length given") << qint64(300) * 1000 * 1000 << false << true;
        QTest::newRow("one byte over, announced") << cap + 1 << true << true;
        QTest::newRow("one byte over, no length given") << cap + 1 << false << true;
        QTest::newRow("exactly the cap") << cap << true << false;
    }

    void oversizedAnswerFailsTheCheck()
    {
        QFETCH(qint64, size);
        QFETCH(bool, announce);
        QFETCH(bool, fails);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setFlood("/update", size, announce);
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        QSignalSpy unreadable(&manager, &UpdateManager::replyUnreadable);
        // Captures every log line, so that their lengths can be checked after the check ends.
        LogCapture log;
        if (fails)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^UpdateManager: the answer of .* is larger "
                                                    "than the 1048576 bytes read at most .*; the "
                                                    "check fails and the answer is not kept$"));
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^UpdateManager: cannot read"));
        manager.checkUpdate(0);
        // A 30 s limit, because rows near the cap transfer about 1 MiB before deciding.
        QTRY_COMPARE_WITH_TIMEOUT(info.size() + errors.size() + unreadable.size(), 1, 30000);
        if (fails) {
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.at(0).at(0).toString(),
                     QStringLiteral("The update server's answer is larger than 1 MiB"));
            // Only for floods far beyond the cap: the server must have sent less than 16 MiB,
            // which shows the manager stopped reading and closed instead of draining the body.
            if (size > 16 * UpdateManager::MaxReplySize)
                QVERIFY2(server.floodSent() < 16 * UpdateManager::MaxReplySize,
                         qPrintable(QString::number(server.floodSent())));
        } else {
            // A body of 1 MiB that is not an object: read whole, refused as unreadable.
            QCOMPARE(unreadable.size(), 1);
        }
        // No log line holds more than a few KiB, and the one with the answer says what it left out.
        for (const QString &line : LogCapture::lines())
            QVERIFY2(line.size() < 6 * 1024, qPrintable(line.left(200)));
        // The exactly-the-cap body is logged once, truncated with a count of the bytes left out,
        // which keeps the line under the 6 KiB limit checked above.
        if (!fails)
            QCOMPARE(LogCapture::lines()
                         .filter(QRegularExpression("^data from servers-+ \\{\"x\":\"x+ \\[… "
                                                    "\\d+ more bytes not logged\\]$"))
                         .size(),
                     1);
    }

    void redirects_data()
    {
        QTest::addColumn<QList<QByteArray>>("locations");
        QTest::addColumn<bool>("followed");
        QTest::newRow("absolute") << QList<QByteArray> { "{base}/r1" } << true;
        QTest::newRow("relative") << QList<QByteArray> { "/r1" } << true;
        // A bare "r1" resolves against /update to /r1, the same path the loop below derives.
        QTest::newRow("relative without slash") << QList<QByteArray> { "r1" } << true;
        QTest::newRow("twice in a row") << QList<QByteArray> { "/r1", "{base}/r2" } << true;
        QList<QByteArray> ten;
        QList<QByteArray> eleven;
        // ten gets /r1../r10 and eleven gets only /r11, so "eleven" is ten plus one: 11 redirects,
        // one more than are followed.
        for (int i = 1; i <= 11; ++i)
            (i <= 10 ? ten : eleven) << "/r" + QByteArray::number(i);
        QTest::newRow("ten") << ten << true;
        QTest::newRow("eleven") << ten + eleven << false;
    }

    // /update redirects through /r1, /r2, ... to the last location, which answers with an offer.
    void redirects()
    {
        QFETCH(QList<QByteArray>, locations);
        QFETCH(bool, followed);
        RawHttpServer server;
        QVERIFY(server.listen());
        // The server's root URL. Replacing {base} with it turns a location into an absolute URL on
        // the same server.
        const QByteArray base = server.url("").toString().toUtf8();
        QByteArray from = "/update";
        for (QByteArray location : locations) {
            location.replace("{base}", base);
            server.setReply(from, RawHttpServer::redirect(location));
            // The next redirect is served at the last path segment of this location, for example
            // "{base}/r2" gives "/r2", so the chain always stays on this server.
            from = "/" + location.mid(location.lastIndexOf('/') + 1);
        }
        server.setReply(from, RawHttpServer::reply(200, "OK", offer));
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QTRY_COMPARE(info.size() + errors.size(), 1);
        if (followed) {
            QCOMPARE(info.size(), 1);
            QVERIFY(info.at(0).at(0).toBool());
            // One request for /update plus one for each followed location.
            QCOMPARE(server.targets().size(), locations.size() + 1);
        } else {
            QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Too many redirects"));
            // /update and /r1../r10 are requested (11 targets), and the 11th redirect, towards
            // /r11, is not followed.
            QCOMPARE(server.targets().size(), 11);
        }
    }

    void httpsToHttpRedirectIsRefused()
    {
        RawHttpServer plain;
        QVERIFY(plain.listen());
        plain.setReply("/update", RawHttpServer::reply(200, "OK", offer));
        RawHttpServer tls;
        QVERIFY(tls.listenTls(m_trustedServer));
        // The TLS server redirects to the same path on the plain HTTP server. The manager must
        // refuse before contacting it.
        tls.setReply("/update", RawHttpServer::redirect(plain.url("/update").toEncoded()));
        UpdateManager manager;
        manager.strServerAddr = tls.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QVERIFY(errors.wait());
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Insecure redirect"));
        QCOMPARE(tls.targets().size(), 1);
        // Zero requests on the plain server shows the refusal happens before the insecure hop, not
        // after reading its answer.
        QCOMPARE(plain.targets().size(), 0);
        QCOMPARE(info.size(), 0);
    }

    void tls_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted certificate") << true;
        QTest::newRow("untrusted certificate") << false;
    }

    void tls()
    {
        QFETCH(bool, trusted);
        RawHttpServer server;
        // Only the trusted certificate is in the default CA list installed in initTestCase.
        QVERIFY(server.listenTls(trusted ? m_trustedServer : m_untrustedServer));
        server.setReply("/update", RawHttpServer::reply(200, "OK", offer));
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QTRY_COMPARE(info.size() + errors.size(), 1);
        QCOMPARE(info.size(), trusted ? 1 : 0);
        // With the untrusted certificate the handshake fails, so the server records no request
        // target at all.
        QCOMPARE(server.targets().size(), trusted ? 1 : 0);
    }

    void httpErrorIsReported()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        // The error status comes with a body that would otherwise be an offer. The body must be
        // ignored and the reason phrase must end the error text.
        server.setReply("/update", RawHttpServer::reply(500, "Boom", offer));
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^UpdateManager: Error: Cannot Check http://127\\."
                                                ".* failed: .*server replied: Boom$"));
        manager.checkUpdate(0);
        QVERIFY(errors.wait());
        QVERIFY(errors.at(0).at(0).toString().endsWith("server replied: Boom"));
        QCOMPARE(info.size(), 0);
    }

    void silentServerTimesOutAndItsLateReplyIsIgnored()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply("/update", RawHttpServer::reply(200, "OK", offer));
        server.setSilent(true);
        UpdateManager manager;
        // Timeout in milliseconds, shortened from the 50 s default so the silent server trips it
        // quickly.
        manager.setCheckTimeout(200);
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Connection timed out"));
        // The request is aborted: its answer can never arrive.
        QTRY_COMPARE(server.abandoned(), 1);
        // The held answer is released only after the timeout. Neither updateInfo nor a second
        // errorInfo may follow.
        server.answerHeld();
        QCOMPARE(info.size(), 0);
        QCOMPARE(errors.size(), 1);
    }

    void defaultTimeoutIsFiftySeconds()
    {
        UpdateManager manager;
        // The timer is inspected right after checkUpdate. The test does not wait for the request
        // to finish.
        manager.strServerAddr = "http://127.0.0.1:9/update";
        manager.checkUpdate(0);
        // Only direct children are searched, and the first QTimer child found is taken as the
        // check's timeout timer.
        auto *timer = manager.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 50000);
    }

    // The check goes through the system's proxy configuration (here the environment's).
    void systemProxyIsUsed()
    {
        RawHttpServer proxy;
        QVERIFY(proxy.listen());
        // Sets http_proxy for this scope only. The returned guard restores the previous value when
        // the test returns.
        const auto restoreProxy = scopedEnv("http_proxy", proxy.url("").toEncoded());
        UpdateManager manager;
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        // No server address is set, so the manager uses its default one. The proxy has no reply
        // configured, so the check ends in errorInfo.
        manager.checkUpdate(0);
        QVERIFY(errors.wait());
        QCOMPARE(proxy.targets().size(), 1);
        // A proxy receives the full URL as the request target, so this target shows the request
        // went through the proxy with the default address and the signed query.
        QVERIFY(proxy.targets().at(0).startsWith("http://updates.example.invalid/update?&a=u"));
    }
};

// Runs the tests under a QCoreApplication without a GUI, which provides the event loop that
// QSignalSpy::wait and QTRY_COMPARE spin for the network replies.
QTEST_GUILESS_MAIN(tst_UpdateManager)
#include "tst_updatemanager.moc"
