#include "loopbackhost.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A host address that accepts the TCP connection and then answers the WebSocket handshake
// wrongly, or not at all; the connection stays open either way.
class WrongHost : public QTcpServer
{
public:
    explicit WrongHost(const QByteArray &answer)
    {
        connect(this, &QTcpServer::newConnection, this, [this, answer] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                    if (!socket->peek(64 * 1024).contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    socket->write(answer);
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(serverPort()); }
};

// A host that is slow to serve its socket: it accepts the TCP connection, then holds what the
// updater sends for delayMs before passing it, and everything after it, to the real endpoint.
class SlowHost : public QTcpServer
{
public:
    SlowHost(quint16 endpointPort, int delayMs)
    {
        connect(this, &QTcpServer::newConnection, this, [this, endpointPort, delayMs] {
            while (QTcpSocket *updater = nextPendingConnection()) {
                auto *endpoint = new QTcpSocket(updater);
                QTimer::singleShot(delayMs, updater, [updater, endpoint, endpointPort] {
                    connect(endpoint, &QTcpSocket::connected, updater, [updater, endpoint] {
                        endpoint->write(updater->readAll());
                        connect(updater, &QTcpSocket::readyRead, endpoint,
                                [updater, endpoint] { endpoint->write(updater->readAll()); });
                    });
                    connect(endpoint, &QTcpSocket::readyRead, updater,
                            [updater, endpoint] { updater->write(endpoint->readAll()); });
                    connect(endpoint, &QTcpSocket::disconnected, updater,
                            &QTcpSocket::disconnectFromHost);
                    endpoint->connectToHost(QHostAddress::LocalHost, endpointPort);
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(serverPort()); }
};

} // namespace

// The real Updater and testhost programs, run as processes the way a host would run them.
class tst_UpdaterProcess : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    static QString program(const QString &name)
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(name);
    }

    // The children write logs and settings; keep them out of the real user's folders.
    void isolate(QProcess &process, const QString &home = QString()) const
    {
        const QDir base(home.isEmpty() ? m_home.path() : home);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CACHE_HOME", base.filePath("cache"));
        environment.insert("XDG_CONFIG_HOME", base.filePath("config"));
        environment.insert("XDG_DATA_HOME", base.filePath("data"));
        process.setProcessEnvironment(environment);
    }

    // Starts the updater as a host does, linking to hostUrl; its output goes to the test's.
    static void startUpdater(QProcess &updater, const QString &hostUrl)
    {
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(program("Updater"), { "Module-7", hostUrl, "en", "TestOrg", "TestApp" });
    }

    // The text of the one log the updater wrote under home.
    static QString updaterLog(const QString &home)
    {
        const QDir folder(home + "/cache/Updater/log/Update");
        const QStringList logs = folder.entryList({ "Update_Log_*" }, QDir::Files);
        if (logs.size() != 1)
            return {};
        QFile file(folder.filePath(logs.first()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_home.isValid());
        QVERIFY(QFileInfo::exists(program("Updater")));
        QVERIFY(QFileInfo::exists(program("testhost")));
    }

    void updaterEndsWhenTheHostCloses_data()
    {
        QTest::addColumn<bool>("pipeIcon");
        QTest::newRow("linked") << false;
        // Opening a named pipe waits for a writer that never comes; the style command must not.
        QTest::newRow("after a style whose product icon is a named pipe") << true;
    }

    // The host closing the link ends the updater at once with exit code 0.
    void updaterEndsWhenTheHostCloses()
    {
        QFETCH(bool, pipeIcon);
        LoopbackHost host;
        QVERIFY(host.isListening());
        QTemporaryDir home;
        QProcess updater;
        isolate(updater, home.path());
        QSignalSpy finished(&updater, &QProcess::finished);
        startUpdater(updater, host.url().toString());
        QVERIFY(updater.waitForStarted());

        QVERIFY(host.waitForClient());
        QCOMPARE(host.nextFrame(), QStringLiteral("Module-7|1"));
        if (pipeIcon) {
            const QString pipe = home.filePath("icon.png");
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            host.send(QJsonDocument(QJsonObject { { "code", "setStyle" },
                                                  { "style",
                                                    QJsonObject { { "产品图标文件路径", pipe } } } })
                          .toJson(QJsonDocument::Compact));
            QTRY_VERIFY(updaterLog(home.path()).contains("setStyle"));
        }

        QElapsedTimer sinceClose;
        sinceClose.start();
        host.close();
        QVERIFY(finished.wait(10000));
        qInfo() << "updater ended" << sinceClose.elapsed() << "ms after the link closed";
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);
    }

    // A host busy at start-up answers the handshake late; the updater is still there, links up
    // and ends when the host closes the link.
    void lateHandshakeStillLinks()
    {
        LoopbackHost host;
        QVERIFY(host.isListening());
        SlowHost slowHost(quint16(host.url().port()), 12000);
        QVERIFY(slowHost.isListening());
        QProcess updater;
        isolate(updater);
        QSignalSpy finished(&updater, &QProcess::finished);
        startUpdater(updater, slowHost.url());
        QVERIFY(updater.waitForStarted());

        QVERIFY(QTest::qWaitFor([&host] { return host.waitForClient(); }, 40000));
        QCOMPARE(updater.state(), QProcess::Running);
        QCOMPARE(host.nextFrame(), QStringLiteral("Module-7|1"));
        host.close();
        QVERIFY(finished.wait(10000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);
    }

    void failedHandshakeEndsTheUpdater_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("notAUrl");
        QTest::addColumn<QString>("reason");
        // Qt's socket reports neither wrong answer as an error: the handshake time-out ends them.
        const QString timedOut = "did not complete the WebSocket handshake within 1500 ms";
        QTest::newRow("HTTP 404 instead of the upgrade")
            << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << false
            << timedOut;
        QTest::newRow("wrong accept key")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n")
            << false << timedOut;
        QTest::newRow("no answer at all") << QByteArray() << false << timedOut;
        QTest::newRow("an address that is not a URL")
            << QByteArray() << true << "ProxyClient: no link to the host at notaurl - ";
    }

    // A host link that never comes up is treated like a refused one: the reason goes to the
    // log and the updater ends with exit code 0.
    void failedHandshakeEndsTheUpdater()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, notAUrl);
        QFETCH(QString, reason);
        WrongHost host(answer);
        QVERIFY(host.isListening());
        QTemporaryDir home;
        QProcess updater;
        isolate(updater, home.path());
        QProcessEnvironment environment = updater.processEnvironment();
        environment.insert("UPDATER_HANDSHAKE_TIMEOUT_MS", "1500");
        updater.setProcessEnvironment(environment);
        QElapsedTimer sinceStart;
        sinceStart.start();
        startUpdater(updater, notAUrl ? QStringLiteral("notaurl") : host.url());
        QVERIFY(updater.waitForStarted());
        QVERIFY2(updater.waitForFinished(60000), "the updater is still running");
        qInfo() << "updater ended" << sinceStart.elapsed() << "ms after its start";
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);
        const QStringList failures = updaterLog(home.path())
                                         .split('\n')
                                         .filter("ProxyClient: no link to the host at ");
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(reason), qPrintable(failures.first()));
    }

    void testhostPlaysItsScript()
    {
        const QString script = QFINDTESTDATA("testhost-script.json");
        QVERIFY(!script.isEmpty());

        QProcess testhost;
        isolate(testhost);
        testhost.setProcessChannelMode(QProcess::SeparateChannels);
        testhost.start(program("testhost"), { "--name", "Scripted", "--timeout", "30000", script });
        QVERIFY(testhost.waitForFinished(40000));
        const QStringList lines = QString::fromUtf8(testhost.readAllStandardOutput()).split('\n');

        QCOMPARE(testhost.exitCode(), 0);
        const QStringList expected {
            "recv: Scripted|1",
            R"(send: {"code":"setStyle","font":"Noto Sans","style":{"主题":"dark"}})",
            R"(send: not json\nat all)",
            R"(send: {"code":"activateWindow"})",
            "testhost: closing the link",
            "testhost: link closed",
        };
        qsizetype at = 0;
        for (const QString &line : expected) {
            at = lines.indexOf(line, at);
            QVERIFY2(at >= 0, qPrintable("missing or out of order: " + line));
        }
        QVERIFY(lines
                    .filter(QRegularExpression("^testhost: updater exited with code 0, \\d+ ms "
                                               "after the link closed$"))
                    .size()
                == 1);
    }

    void testhostReportsAnUpdaterThatCannotStart()
    {
        QProcess testhost;
        testhost.start(program("testhost"), { "--updater", m_home.filePath("missing") });
        QVERIFY(testhost.waitForFinished(20000));
        QCOMPARE(testhost.exitCode(), 3);
        QVERIFY(testhost.readAllStandardOutput().contains("testhost: cannot start the updater"));
    }
};

QTEST_GUILESS_MAIN(tst_UpdaterProcess)
#include "tst_updaterprocess.moc"
