#include "rawhttpserver.h"
#include "update/updatemanager.h"

#include <QNetworkAccessManager>
#include <QSslKey>
#include <QtTest>

namespace {

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

const QString defaultQuery = QStringLiteral("a=u&lang=en&pid=2834&platform=win&v=1.0.0");
const QByteArray offer = R"({"NeedUpdate":1,"Version":"2.0","LanchApplication":"setup.exe"})";

} // namespace

class tst_UpdateManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QSslCertificate m_trusted;
    QSslConfiguration m_trustedServer;
    QSslConfiguration m_untrustedServer;

    // A self-signed certificate for 127.0.0.1 made by openssl, as a server configuration.
    QSslConfiguration makeServerTls(const QString &name)
    {
        const QString key = m_dir.filePath(name + ".key");
        const QString cert = m_dir.filePath(name + ".pem");
        QProcess openssl;
        openssl.start("openssl",
                      { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                        "-out", cert });
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return {};
        QFile keyFile(key);
        QFile certFile(cert);
        keyFile.open(QIODevice::ReadOnly);
        certFile.open(QIODevice::ReadOnly);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(&certFile));
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        return configuration;
    }

    static QByteArray pathOf(const QUrl &url) { return url.path().toUtf8(); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_trustedServer = makeServerTls("trusted");
        m_untrustedServer = makeServerTls("untrusted");
        QVERIFY2(!m_trustedServer.localCertificate().isNull(), "openssl made no certificate");
        QVERIFY(!m_untrustedServer.localCertificate().isNull());
        // The client trusts the first certificate only, as a system CA would be trusted.
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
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
        const QString verify = md5Hex(defaultQuery.toLatin1() + "&key=!#*Kelvane?$&");
        QTest::newRow("defaults") << addr << "en"
                                  << "1.0.0" << false << "" << salt
                                  << addr + "?&" + defaultQuery + "&verify=" + verify;
        QTest::newRow("history, same signature")
            << addr << "en"
            << "1.0.0" << true << "" << salt
            << addr + "?&" + defaultQuery + "&history=1&verify=" + verify;
        QTest::newRow("package type, same signature")
            << addr << "en"
            << "1.0.0" << false << "msi" << salt
            << addr + "?&" + defaultQuery + "&verify=" + verify + "&package_type=msi";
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
        RawHttpServer server;
        QVERIFY(server.listen());
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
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
        QCOMPARE(UpdateManager::loadSigningSalt(ini), QStringLiteral("!#*%7?$&"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Update]\nSigningSalt=\"#;%7&=x\"\n");
        file.close();
        QCOMPARE(UpdateManager::loadSigningSalt(ini), QStringLiteral("#;%7&=x"));
    }

    void replyOutcome_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("refused");
        QTest::newRow("number 1") << offer << true << false;
        QTest::newRow("text 1") << QByteArray(R"({"NeedUpdate":"1","Version":"2"})") << true
                                << false;
        QTest::newRow("true") << QByteArray(R"({"NeedUpdate":true})") << true << false;
        QTest::newRow("0") << QByteArray(R"({"NeedUpdate":0,"Version":"2"})") << false << false;
        QTest::newRow("2") << QByteArray(R"({"NeedUpdate":2})") << false << false;
        QTest::newRow("missing") << QByteArray(R"({"Version":"2"})") << false << false;
        QTest::newRow("array") << QByteArray("[1]") << false << false;
        QTest::newRow("not JSON") << QByteArray("NeedUpdate=1") << false << false;
        QTest::newRow("empty body") << QByteArray() << false << false;
        QTest::newRow("unsafe file name")
            << QByteArray(R"({"NeedUpdate":1,"LanchApplication":"../setup.exe"})") << false << true;
    }

    // Any reply without a network error is answered with updateInfo, once; only an offer
    // carries the reply.
    void replyOutcome()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, flag);
        QFETCH(bool, refused);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply("/update", RawHttpServer::reply(200, "OK", body));
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The update is refused: "));
        manager.checkUpdate(0);
        QVERIFY(info.wait());
        QCOMPARE(info.at(0).at(0).toBool(), flag);
        const QVariantHash hash = info.at(0).at(1).value<QVariantHash>();
        QCOMPARE(hash,
                 flag ? QJsonDocument::fromJson(body).object().toVariantHash() : QVariantHash());
        QCOMPARE(errors.size(), 0);
    }

    void redirects_data()
    {
        QTest::addColumn<QList<QByteArray>>("locations");
        QTest::addColumn<bool>("followed");
        QTest::newRow("absolute") << QList<QByteArray> { "{base}/r1" } << true;
        QTest::newRow("relative") << QList<QByteArray> { "/r1" } << true;
        QTest::newRow("relative without slash") << QList<QByteArray> { "r1" } << true;
        QTest::newRow("twice in a row") << QList<QByteArray> { "/r1", "{base}/r2" } << true;
        QList<QByteArray> ten;
        QList<QByteArray> eleven;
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
        const QByteArray base = server.url("").toString().toUtf8();
        QByteArray from = "/update";
        for (QByteArray location : locations) {
            location.replace("{base}", base);
            server.setReply(from, RawHttpServer::redirect(location));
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
            QCOMPARE(server.targets().size(), locations.size() + 1);
        } else {
            QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Too many redirects"));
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
        tls.setReply("/update", RawHttpServer::redirect(plain.url("/update").toEncoded()));
        UpdateManager manager;
        manager.strServerAddr = tls.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QVERIFY(errors.wait());
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Insecure redirect"));
        QCOMPARE(tls.targets().size(), 1);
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
        QVERIFY(server.listenTls(trusted ? m_trustedServer : m_untrustedServer));
        server.setReply("/update", RawHttpServer::reply(200, "OK", offer));
        UpdateManager manager;
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QTRY_COMPARE(info.size() + errors.size(), 1);
        QCOMPARE(info.size(), trusted ? 1 : 0);
        QCOMPARE(server.targets().size(), trusted ? 1 : 0);
    }

    void httpErrorIsReported()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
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
        manager.setCheckTimeout(200);
        manager.strServerAddr = server.url("/update").toString();
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QTRY_COMPARE(errors.size(), 1);
        // The request is not aborted: it still reaches the server.
        QTRY_COMPARE(server.targets().size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Connection timed out"));

        auto *network = manager.findChild<QNetworkAccessManager *>();
        QVERIFY(network);
        QSignalSpy delivered(network, &QNetworkAccessManager::finished);
        server.answerHeld();
        QVERIFY(delivered.wait());
        QCOMPARE(info.size(), 0);
        QCOMPARE(errors.size(), 1);
    }

    void defaultTimeoutIsFiftySeconds()
    {
        UpdateManager manager;
        manager.strServerAddr = "http://127.0.0.1:9/update";
        manager.checkUpdate(0);
        auto *timer = manager.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 50000);
    }

    // The check goes through the system's proxy configuration (here the environment's).
    void systemProxyIsUsed()
    {
        RawHttpServer proxy;
        QVERIFY(proxy.listen());
        qputenv("http_proxy", proxy.url("").toEncoded());
        UpdateManager manager;
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        QVERIFY(errors.wait());
        qunsetenv("http_proxy");
        QCOMPARE(proxy.targets().size(), 1);
        QVERIFY(proxy.targets().at(0).startsWith("http://updates.example.invalid/update?&a=u"));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateManager)
#include "tst_updatemanager.moc"
