#pragma once

#include <QProcess>
#include <QString>

// nmstandin.py as a test's child: a private D-Bus with a NetworkManager stand-in (python3-dbusmock)
// whose "Metered" property the test sets. Qt's network information reads NetworkManager on the
// system bus, so a process pointed at address() as its system bus reads this one.
class NetworkManagerStandIn
{
public:
    ~NetworkManagerStandIn();

    // Starts it with that NMMetered value (1 yes, 2 no, 3 guessed yes, 4 guessed no, 0 unknown);
    // false when the bus or the stand-in did not come up.
    bool start(unsigned metered);
    // Changes the value; true once the stand-in has sent the change.
    bool setMetered(unsigned metered);
    QString address() const { return m_address; }

    // Returns once this process's subscriptions to the system bus have reached it. Qt subscribes
    // to NetworkManager's changes without waiting for the bus, so a change sent in between is
    // lost: call this after Qt's network information has loaded and before the first change.
    static bool awaitSubscriptions();

private:
    bool readLine(const QByteArray &prefix, QByteArray *rest);

    QProcess m_process;
    QString m_address;
};
