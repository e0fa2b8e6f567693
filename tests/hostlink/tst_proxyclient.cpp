#include "hostlink/processingmoduleproxy.h"
#include "hostlink/proxyclient.h"
#include "hostlink/reportgamoduleproxy.h"
#include "logcapture.h"
#include "loopbackhost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// A frame the host sends after the one under test: once it arrives, everything before it has been
// handled, so "nothing was forwarded" needs no waiting on a clock.
static const QString sentinel = QStringLiteral(R"({"code":"sentinel"})");

class tst_ProxyClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<LoopbackHost> m_host;
    std::unique_ptr<ProxyClient> m_client;
    std::unique_ptr<QSignalSpy> m_received;

    // Connects a fresh client to a fresh host and reads its registration frame.
    QString connectClient(const QString &name)
    {
        m_host = std::make_unique<LoopbackHost>();
        m_client = std::make_unique<ProxyClient>(m_host->url(), name);
        m_received = std::make_unique<QSignalSpy>(m_client.get(), &ProxyClient::receivedDate);
        if (!m_host->waitForClient())
            return QStringLiteral("<no connection>");
        return m_host->nextFrame();
    }

    // Sends frames, then the sentinel, and returns every map forwarded before the sentinel.
    QList<QVariantMap> forwardedFor(const QStringList &frames)
    {
        for (const QString &frame : frames)
            m_host->send(frame);
        m_host->send(sentinel);
        QList<QVariantMap> maps;
        for (;;) {
            if (m_received->isEmpty() && !m_received->wait(5000))
                return { { { "timeout", true } } };
            const QVariantMap map = m_received->takeFirst().at(0).toMap();
            if (map.value("code") == "sentinel")
                return maps;
            maps << map;
        }
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Installed here, after the test framework's own message handler.
        m_log = std::make_unique<LogCapture>();
    }

    void registrationFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("identifier") << "UpdaterModule";
        QTest::newRow("non-ASCII") << "更新模块";
        QTest::newRow("empty") << "";
        QTest::newRow("bar inside") << "a|b";
    }

    void registrationFrame()
    {
        QFETCH(QString, name);
        m_host = std::make_unique<LoopbackHost>();
        m_client = std::make_unique<ProxyClient>(m_host->url(), name);
        QSignalSpy connected(m_client.get(), &ProxyClient::connected);
        QVERIFY(m_host->waitForClient());
        QCOMPARE(m_host->nextFrame(), name + "|1");
        QCOMPARE(connected.size(), 1);
        QVERIFY(LogCapture::lines().contains("ProxyClient::onConnected"));
    }

    void hostFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QList<QVariantMap>>("forwarded");

        const QList<QVariantMap> emptyMap { QVariantMap() };
        QTest::newRow("CupInfo consumed") << R"({"code":"CupInfo"})" << QList<QVariantMap>();
        QTest::newRow("empty text ignored") << "" << QList<QVariantMap>();
        QTest::newRow("not JSON") << "hello {" << emptyMap;
        QTest::newRow("array") << R"([{"code":"setUpdate"}])" << emptyMap;
        QTest::newRow("number") << "42" << emptyMap;
        QTest::newRow("string") << R"("setUpdate")" << emptyMap;
        QTest::newRow("deep nesting") << QString(100000, '[') + QString(100000, ']') << emptyMap;
        QTest::newRow("deep objects")
            << QString("{\"a\":").repeated(5000) + "1" + QString(5000, '}') << emptyMap;
        QTest::newRow("4 MiB of text") << QString(4 << 20, 'x') << emptyMap;
        QTest::newRow("activateWindow") << R"({"code":"activateWindow"})"
                                        << QList<QVariantMap> { { { "code", "activateWindow" } } };
        QTest::newRow("unknown code unchanged")
            << R"({"code":"noSuchCommand","n":1.5,"list":[1,"a"]})"
            << QList<QVariantMap> { { { "code", "noSuchCommand" },
                                      { "n", 1.5 },
                                      { "list", QVariantList { 1, "a" } } } };
        QTest::newRow("no code") << R"({"x":true})" << QList<QVariantMap> { { { "x", true } } };
        QTest::newRow("CupInfo not text")
            << R"({"code":["CupInfo"]})"
            << QList<QVariantMap> { { { "code", QVariantList { "CupInfo" } } } };
    }

    void hostFrames()
    {
        QFETCH(QString, frame);
        QFETCH(QList<QVariantMap>, forwarded);
        QCOMPARE(connectClient("M"), QStringLiteral("M|1"));
        QCOMPARE(forwardedFor({ frame }), forwarded);
    }

    // ASCII only: the socket library of this platform fails a message whose fragments split a
    // multi-byte character, and its own sender fragments at 512 KiB.
    void largeFrameForwardedWhole()
    {
        QCOMPARE(connectClient("M"), QStringLiteral("M|1"));
        const QString blob(3 << 20, 'y');
        const auto maps
            = forwardedFor({ QString(R"({"code":"setStyle","标题颜色":"%1"})").arg(blob) });
        QCOMPARE(maps.size(), 1);
        QCOMPARE(maps.at(0).value("标题颜色").toString(), blob);
    }

    // The first "register" creates the module proxy; later ones reuse it and overwrite the flag.
    void registerAnswerReachesModuleProxy()
    {
        const QString created = QStringLiteral("ProcessingModuleProxy m_Workspaces:");
        QCOMPARE(LogCapture::count(created), 0);
        QCOMPARE(connectClient("M"), QStringLiteral("M|1"));

        QVERIFY(forwardedFor({ R"({"code":"register","registerStateChange":true})" }).isEmpty());
        QCOMPARE(LogCapture::count(created), 1);
        ProcessingModuleProxy *proxy = ProcessingModuleProxy::instance();
        QVERIFY(proxy->registerState());
        QVERIFY(LogCapture::lines().contains(
            "ProxyClient::onTextMessageReceived registerStateChange---------- true"));

        QSignalSpy changes(proxy, &ProcessingModuleProxy::registerStateChange);
        QVERIFY(forwardedFor({ R"({"code":"register","registerStateChange":false})",
                               R"({"code":"register","registerStateChange":true})",
                               R"({"code":"register"})" })
                    .isEmpty());
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        QCOMPARE(changes.at(1).at(0).toBool(), true);
        QCOMPARE(changes.at(2).at(0).toBool(), false);
        QVERIFY(!proxy->registerState());
        QCOMPARE(LogCapture::count(created), 1);
        QCOMPARE(ProcessingModuleProxy::instance(), proxy);
    }

    // Registered but never created by the program: the type system must be able to make one.
    void reportModuleProxyIsAMetaType()
    {
        const QMetaType type = QMetaType::fromType<ReportGAModuleProxy>();
        void *made = type.create();
        QVERIFY(made);
        QCOMPARE(static_cast<QObject *>(made)->parent(), nullptr);
        type.destroy(made);
    }

    void requests_data()
    {
        QTest::addColumn<QVariantMap>("request");
        QTest::addColumn<QString>("expected");
        QTest::newRow("update reminder")
            << QVariantMap { { "code", "isUpdateReminder" }, { "value", "true" } }
            << R"({"code":"isUpdateReminder","value":"true"})";
        QTest::newRow("close app")
            << QVariantMap { { "code", "closeApp" } } << R"({"code":"closeApp"})";
    }

    // Requests are indented JSON with sorted keys; "value" stays a string, not a boolean.
    void requests()
    {
        QFETCH(QVariantMap, request);
        QFETCH(QString, expected);
        QCOMPARE(connectClient("M"), QStringLiteral("M|1"));
        m_client->sendRequest(request);
        const QString text = m_host->nextFrame();
        QVERIFY2(text.contains('\n'), qPrintable(text));
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(),
                 QJsonDocument::fromJson(expected.toUtf8()).object());
        QVERIFY(text.indexOf("\"code\"") < text.indexOf("\"value\"") || !text.contains("value"));
    }

    void closedOnEveryDisconnection()
    {
        QCOMPARE(connectClient("M"), QStringLiteral("M|1"));
        QSignalSpy closed(m_client.get(), &ProxyClient::closed);
        m_host->close();
        QVERIFY(closed.wait(5000));
        QCOMPARE(closed.size(), 1);
    }

    // Destroying the client ends the link from this side: its socket's last "disconnected" must
    // neither reach a client half torn down nor be reported as the host closing.
    void destroyedWhileLinkedReportsNothing()
    {
        QCOMPARE(connectClient("M"), QStringLiteral("M|1"));
        QSignalSpy closed(m_client.get(), &ProxyClient::closed);
        m_received.reset();
        m_client.reset();
        QCOMPARE(closed.size(), 0);
    }

    // With nobody listening the link counts as closed, so the controller does not linger.
    void closedWhenTheHostRefuses()
    {
        QUrl url;
        {
            LoopbackHost gone;
            url = gone.url();
        }
        ProxyClient client(url, "M");
        QSignalSpy closed(&client, &ProxyClient::closed);
        QVERIFY(closed.wait(5000));
        QCOMPARE(closed.size(), 1);
    }

    void cleanup()
    {
        m_received.reset();
        m_client.reset();
        m_host.reset();
    }
};

QTEST_MAIN(tst_ProxyClient)
#include "tst_proxyclient.moc"
