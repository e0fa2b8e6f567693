/*
 * Keeps relay channels by integer id and routes the plug-in interface's calls to them. Every
 * channel comes from addChannel, which wires its gone signal to forget, so a channel leaves the
 * table by close, by a failed listen or by going away on its own.
 */
#include "taskrelayplugin.h"

#include "relaychannel.h"

int TaskRelayPlugin::listen(RelayListener *listener)
{
    RelayChannel *channel = addChannel(listener);
    if (channel->listen())
        return channel->id();
    // A failed listen still took an id; it is dropped and -1 returned, which no channel gets since
    // ids start at 1.
    forget(channel->id());
    return -1;
}

QString TaskRelayPlugin::serverName(int channel) const
{
    RelayChannel *found = m_channels.value(channel);
    return found ? found->serverName() : QString();
}

QByteArray TaskRelayPlugin::token(int channel) const
{
    RelayChannel *found = m_channels.value(channel);
    return found ? found->token() : QByteArray();
}

int TaskRelayPlugin::connectTo(const QString &serverName, const QByteArray &token,
                               qint64 serverProcessId, RelayListener *listener)
{
    RelayChannel *channel = addChannel(listener);
    channel->connectTo(serverName, token, serverProcessId);
    return channel->id();
}

bool TaskRelayPlugin::send(int channel, const QVariantMap &message)
{
    RelayChannel *found = m_channels.value(channel);
    return found && found->send(message);
}

void TaskRelayPlugin::close(int channel)
{
    forget(channel);
}

RelayChannel *TaskRelayPlugin::addChannel(RelayListener *listener)
{
    auto *channel = new RelayChannel(m_nextId, listener, this);
    connect(channel, &RelayChannel::gone, this, &TaskRelayPlugin::forget);
    m_channels.insert(m_nextId++, channel);
    return channel;
}

void TaskRelayPlugin::forget(int channel)
{
    // take removes the entry first, so a later close or gone for the same id finds nothing and
    // returns.
    RelayChannel *found = m_channels.take(channel);
    if (!found)
        return;
    found->shutdown();
    // Listener callbacks may be running on its stack.
    found->deleteLater();
}
