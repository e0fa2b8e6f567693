#include "networkmanagerstandin.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>

NetworkManagerStandIn::~NetworkManagerStandIn()
{
    // Closing its input lets it end the bus and the stand-in it started.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

bool NetworkManagerStandIn::start(unsigned metered)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(NMSTANDIN_PATH), { QString::number(metered) });
    QByteArray address;
    if (!m_process.waitForStarted() || !readLine("address ", &address))
        return false;
    m_address = QString::fromUtf8(address);
    return true;
}

bool NetworkManagerStandIn::setMetered(unsigned metered)
{
    const QByteArray value = QByteArray::number(metered);
    m_process.write("metered " + value + '\n');
    QByteArray answer;
    return readLine("metered ", &answer) && answer == value;
}

bool NetworkManagerStandIn::awaitSubscriptions()
{
    // The bus handles one connection's messages in order: the answer to this call comes after it
    // has taken every subscription sent before it on the shared system-bus connection.
    const QDBusConnectionInterface *bus = QDBusConnection::systemBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager"));
}

bool NetworkManagerStandIn::readLine(const QByteArray &prefix, QByteArray *rest)
{
    const QDeadlineTimer deadline(60000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith(prefix))
        return false;
    *rest = line.mid(prefix.size());
    return true;
}
