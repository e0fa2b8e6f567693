/*
 * Tests the TaskRelay plug-in and its RelayFrame wire format. A frame is a four-byte big-endian
 * length followed by an encoded map, and RelayFrame::take removes at most one whole frame from a
 * buffer. listen opens an updater-side channel with a server name and token. connectTo joins it
 * from the worker side with that name, the token and a process id, and each side reports to its
 * own RelayListener. Peers that send the wrong first message, or run as another user, are dropped.
 * After one worker is in, further connections fail.
 */
#include "hostlink/pluginhelp.h"
#include "plugininterfaces.h"
#include "relayframe.h"

#include <QCborValue>
#include <QLocalSocket>
#include <QPluginLoader>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

// Records channel ids of connects and closes and every message, so tests can poll them with QTRY;
// the channel a message came on is not kept.
struct Recorder : RelayListener
{
    QList<int> connected;
    QList<int> closed;
    QList<QVariantMap> messages;
    void relayConnected(int channel) override { connected << channel; }
    void relayMessage(int, const QVariantMap &message) override { messages << message; }
    void relayClosed(int channel) override { closed << channel; }
};

// Builds a frame by hand with any length field, so a test can declare a length that differs from
// the payload.
QByteArray lengthPrefixed(const QByteArray &payload, quint32 length)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, header.data());
    return header + payload;
}

// Writes the payload's true size as the length.
QByteArray lengthPrefixed(const QByteArray &payload)
{
    return lengthPrefixed(payload, quint32(payload.size()));
}

} // namespace

// The relay's endpoints are abstract sockets on Linux.
#ifdef Q_OS_LINUX
constexpr QLocalSocket::SocketOptions endpointOptions = QLocalSocket::AbstractNamespaceOption;
#else
// Elsewhere the server name is used as a plain local socket name.
constexpr QLocalSocket::SocketOptions endpointOptions = QLocalSocket::NoOptions;
#endif

class tst_TaskRelay : public QObject
{
    Q_OBJECT

private:
    // Loaded once in initTestCase and shared by every test.
    TaskRelayInterface *relay = nullptr;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QPluginLoader loader(QCoreApplication::applicationDirPath() + "/PublicPlugin/"
                             + PluginHelp::pluginFileName("TaskRelayPlugin"));
        relay = qobject_cast<TaskRelayInterface *>(loader.instance());
        QVERIFY2(relay, qPrintable(loader.errorString()));
    }

    void frame_data()
    {
        // 1 << 40 = 1099511627776, so a value beyond 32 bits must survive the round trip.
        const QVariantMap message { { "type", "progress" }, { "received", qint64(1) << 40 } };
        const QByteArray frame = RelayFrame::encode(message);
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantMap>("message");
        // Bytes left in the buffer after take.
        QTest::addColumn<int>("left");
        const auto complete = int(RelayFrame::Status::Complete);
        const auto incomplete = int(RelayFrame::Status::Incomplete);
        const auto invalid = int(RelayFrame::Status::Invalid);

        QTest::newRow("whole frame") << frame << complete << message << 0;
        QTest::newRow("two frames take the first")
            << frame + frame << complete << message << int(frame.size());
        // Three bytes do not complete the length, so nothing is taken.
        QTest::newRow("part of the length") << frame.left(3) << incomplete << QVariantMap() << 3;
        QTest::newRow("part of the payload")
            << frame.chopped(1) << incomplete << QVariantMap() << int(frame.size() - 1);
        // A declared length of maxPayloadSize + 1 is refused from the header alone, even though
        // only one payload byte follows; all 5 bytes stay in the buffer.
        QTest::newRow("oversized length")
            << lengthPrefixed("x", RelayFrame::maxPayloadSize + 1) << invalid << QVariantMap() << 5;
        // In every Invalid row the whole buffer is left in place and taken stays empty.
        QTest::newRow("payload not a map")
            << lengthPrefixed(QCborValue(42).toCbor()) << invalid << QVariantMap()
            << int(4 + QCborValue(42).toCbor().size());
        QTest::newRow("malformed payload")
            << lengthPrefixed("\xff\xff\xff") << invalid << QVariantMap() << 7;
        // A valid map followed by one more byte inside the declared length is refused.
        QTest::newRow("bytes after the map inside the frame")
            << lengthPrefixed(frame.mid(4) + 'x') << invalid << QVariantMap()
            << int(frame.size() + 1);
        // A zero length is refused rather than read as an empty map.
        QTest::newRow("empty payload")
            << lengthPrefixed(QByteArray()) << invalid << QVariantMap() << 4;
    }

    // take is called once, and the buffer and the taken map are compared to what each row expects.
    void frame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QVariantMap, message);
        QFETCH(int, left);
        QByteArray buffer = bytes;
        QVariantMap taken;
        QCOMPARE(int(RelayFrame::take(buffer, taken)), status);
        QCOMPARE(taken, message);
        QCOMPARE(buffer.size(), left);
    }

    void linkCarriesMessagesBothWaysUntilClosed()
    {
        Recorder updater;
        Recorder worker;
        const int listening = relay->listen(&updater);
        QVERIFY(listening >= 0);
        const int connecting
            = relay->connectTo(relay->serverName(listening), relay->token(listening),
                               QCoreApplication::applicationPid(), &worker);
        // The connection is made through the event loop, so both sides are polled.
        QTRY_COMPARE(updater.connected, QList<int> { listening });
        QTRY_COMPARE(worker.connected, QList<int> { connecting });

        QVERIFY(relay->send(listening, { { "type", "job" }, { "url", "http://x/y" } }));
        QVERIFY(relay->send(connecting, { { "type", "progress" }, { "received", 7 } }));
        QTRY_COMPARE(worker.messages.size(), 1);
        QTRY_COMPARE(updater.messages.size(), 1);
        QCOMPARE(worker.messages.first().value("url").toString(), QString("http://x/y"));
        QCOMPARE(updater.messages.first().value("received").toInt(), 7);

        // Closing the updater side notifies only the worker, and the closed channel refuses to
        // send.
        relay->close(listening);
        QTRY_COMPARE(worker.closed, QList<int> { connecting });
        QVERIFY(updater.closed.isEmpty());
        QVERIFY(!relay->send(listening, { { "type", "stop" } }));
    }

    void foreignPeerIsDropped_data()
    {
        QTest::addColumn<QByteArray>("firstBytes");
        QTest::newRow("wrong token")
            << RelayFrame::encode({ { "type", "hello" }, { "token", "0000" } });
        QTest::newRow("no token") << RelayFrame::encode({ { "type", "hello" } });
        QTest::newRow("a job instead of hello") << RelayFrame::encode({ { "type", "job" } });
        QTest::newRow("not the protocol") << QByteArray("GET / HTTP/1.1\r\n\r\n");
    }

    void foreignPeerIsDropped()
    {
        QFETCH(QByteArray, firstBytes);
        Recorder updater;
        const int channel = relay->listen(&updater);
        QLocalSocket stranger;
        stranger.setSocketOptions(endpointOptions);
        stranger.connectToServer(relay->serverName(channel));
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(firstBytes);
        // The updater drops the stranger before it ever reports a connection.
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QVERIFY(updater.connected.isEmpty());

        // The rightful worker still gets in, and nobody after it.
        Recorder worker;
        // A rejected stranger does not stop the real worker, with the right token, from joining
        // the same endpoint.
        const int workerChannel
            = relay->connectTo(relay->serverName(channel), relay->token(channel),
                               QCoreApplication::applicationPid(), &worker);
        QTRY_COMPARE(updater.connected.size(), 1);
        QLocalSocket late;
        late.setSocketOptions(endpointOptions);
        late.connectToServer(relay->serverName(channel));
        // Failing to connect within 1 s shows the endpoint no longer accepts anyone once the
        // worker is in.
        QVERIFY(!late.waitForConnected(1000));
        relay->close(workerChannel);
        relay->close(channel);
    }

    // Another local user who somehow holds the token still does not get the channel: the
    // updater takes peers of its own user only.
    void peerOfAnotherUserIsDroppedEvenWithTheToken()
    {
#ifndef Q_OS_LINUX
        QSKIP("The other user is played with setpriv on Linux.");
#else
        if (geteuid() != 0)
            QSKIP("Playing the user nobody needs root (CI runs as root).");
        Recorder updater;
        const int channel = relay->listen(&updater);
        QVERIFY(channel >= 0);
        // The correct hello, token included, so only the peer's user can be the reason it is
        // refused.
        const QByteArray hello
            = RelayFrame::encode({ { "type", "hello" }, { "token", relay->token(channel) } });
        // Connects, sends the hello and prints what it heard until the updater hangs up.
        const QString script = QStringLiteral(
            "use Socket; socket(my $s, PF_UNIX, SOCK_STREAM, 0) or die; "
            "connect($s, pack_sockaddr_un(\"\\0\" . $ARGV[0])) or die \"connect: $!\"; "
            "syswrite($s, pack('H*', $ARGV[1])); my $got = ''; my $b; "
            "while (sysread($s, $b, 4096)) { $got .= $b; } print 'closed after ', length($got);");
        // Runs the script as nobody through setpriv. Output of closed after 0 means the updater
        // hung up without sending a single byte.
        QProcess stranger;
        stranger.start(QStringLiteral("setpriv"),
                       { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                         QStringLiteral("--clear-groups"), QStringLiteral("--"),
                         QStringLiteral("perl"), QStringLiteral("-e"), script,
                         relay->serverName(channel), QString::fromLatin1(hello.toHex()) });
        QVERIFY(stranger.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QProcess::NotRunning, 20000);
        QCOMPARE(stranger.readAllStandardOutput(), QByteArray("closed after 0"));
        QVERIFY(updater.connected.isEmpty());
        relay->close(channel);
#endif
    }

    // With no listener at the name, the new channel is reported closed and never connected.
    void connectingToNoEndpointCloses()
    {
        Recorder worker;
        const int channel = relay->connectTo("updater-relay-nobody", "token",
                                             QCoreApplication::applicationPid(), &worker);
        QTRY_COMPARE(worker.closed, QList<int> { channel });
        QVERIFY(worker.connected.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_TaskRelay)
#include "tst_taskrelay.moc"
