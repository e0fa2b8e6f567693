#pragma once

#include <QObject>
#include <QString>

// Whether the system says the network connection costs by the amount used (a mobile plan, a
// hotspot), as Qt's network information reports it. An update that starts a download nobody
// asked for holds back then, and stops one that is running when the connection becomes metered.
class ConnectionCost : public QObject
{
    Q_OBJECT

public:
    // The one object that tells of changes; it loads no back end by itself.
    static ConnectionCost *instance();

    // Loads the back end now, so that it hears of changes from then on; Qt 6.4's NetworkManager
    // back end learns the state only from NetworkManager's change signals. Logs what it found.
    static void watch();

    // True only when a network-information back end that can tell reports a metered connection;
    // false when it reports none or when no back end can tell (said once in the log).
    static bool isMetered();

    // The back end that answers, or empty text when none can tell.
    static QString backendName();

signals:
    // The back end's report changed, once watch() has loaded it.
    void meteredChanged(bool metered);

private:
    ConnectionCost() = default;
};
