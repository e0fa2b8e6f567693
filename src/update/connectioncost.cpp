/*
 * Answers whether the connection is metered, using Qt's network information. The first call to
 * meteringBackend, from watch, isMetered or backendName, tries to load a back end with the Metered
 * feature. On success it forwards that back end's isMeteredChanged to the singleton's
 * meteredChanged and logs the state. Every later call returns the cached pointer, or null.
 */
#include "connectioncost.h"

#include <QDebug>
#include <QNetworkInformation>

namespace {
// Loads the process-wide network information once; null when no back end reports metering.
QNetworkInformation *meteringBackend()
{
    // The lambda runs only on the first call. A failed load is cached as null too, so no later
    // call retries it or logs again.
    static QNetworkInformation *const information = [] {
        if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Metered)) {
            QNetworkInformation *loaded = QNetworkInformation::instance();
            QObject::connect(loaded, &QNetworkInformation::isMeteredChanged,
                             ConnectionCost::instance(), &ConnectionCost::meteredChanged);
            qInfo().noquote() << QStringLiteral("Network information from \"%1\": the connection "
                                                "is %2")
                                     .arg(loaded->backendName(),
                                          loaded->isMetered() ? QStringLiteral("metered")
                                                              : QStringLiteral("not metered"));
            return loaded;
        }
        qInfo().noquote() << "No network-information back end can tell a metered connection "
                             "(available:"
                          << QNetworkInformation::availableBackends().join(QStringLiteral(", "))
                          << "); connections count as not metered";
        // The cast gives both returns of the lambda the same pointer type.
        return static_cast<QNetworkInformation *>(nullptr);
    }();
    return information;
}
} // namespace

ConnectionCost *ConnectionCost::instance()
{
    // Never destroyed: the back end it listens to lives until the process ends as well.
    static auto *const cost = new ConnectionCost;
    return cost;
}

void ConnectionCost::watch()
{
    // The pointer is discarded; the call exists only to trigger the one-time load and signal
    // connection.
    meteringBackend();
}

bool ConnectionCost::isMetered()
{
    const QNetworkInformation *information = meteringBackend();
    // With no back end this is false, so an unknown connection counts as not metered.
    return information && information->isMetered();
}

QString ConnectionCost::backendName()
{
    const QNetworkInformation *information = meteringBackend();
    return information ? information->backendName() : QString();
}
