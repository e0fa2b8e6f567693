#include "networkmanagerstandin.h"

#include "update/connectioncost.h"

#include <QtTest>

// Whether the connection is metered, as Qt's NetworkManager back end reads it from a stand-in on a
// private bus: the real back end, the real D-Bus, only NetworkManager replaced.
class tst_ConnectionCost : public QObject
{
    Q_OBJECT

private:
    NetworkManagerStandIn m_networkManager;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_networkManager.start(1),
                 "no NetworkManager stand-in (python3-dbusmock, "
                 "dbus-daemon: scripts/setup.sh installs them)");
        // Before anything in this process opens the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_networkManager.address().toUtf8());
    }

    void readsNetworkManager()
    {
        QCOMPARE(ConnectionCost::backendName(), QStringLiteral("networkmanager"));
        QVERIFY(NetworkManagerStandIn::awaitSubscriptions());
        // Qt 6.4.2 reads the start value from the primary connection's device, but cannot
        // convert that connection's "Devices" list and never asks the device: it starts at
        // "unknown". Only NetworkManager's later changes reach it (below).
        QEXPECT_FAIL("", "Qt 6.4.2 starts at \"unknown\": it never reads the primary device",
                     Continue);
        QVERIFY(ConnectionCost::isMetered());
    }

    void followsItsChanges_data()
    {
        QTest::addColumn<unsigned>("value");
        QTest::addColumn<bool>("metered");
        // The first change must show: Qt holds back what arrives before its event loop first
        // runs and can hand that over after a later change, so a hidden first change could
        // overwrite the second. Once one change has shown, they come in order.
        QTest::newRow("guessed yes") << 3u << true;
        QTest::newRow("no") << 2u << false;
        QTest::newRow("yes") << 1u << true;
        QTest::newRow("guessed no") << 4u << false;
        QTest::newRow("unknown") << 0u << false;
    }

    void followsItsChanges()
    {
        QFETCH(unsigned, value);
        QFETCH(bool, metered);
        QVERIFY(m_networkManager.setMetered(value));
        QTRY_COMPARE(ConnectionCost::isMetered(), metered);
    }
};

QTEST_GUILESS_MAIN(tst_ConnectionCost)
#include "tst_connectioncost.moc"
