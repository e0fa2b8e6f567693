#pragma once

#include "plugininterfaces.h"

#include <QHash>
#include <QObject>

class RelayChannel;

// The link between the updater and its download worker: private local endpoints guarded by a
// random token, carrying length-prefixed CBOR maps.
class TaskRelayPlugin : public QObject, public TaskRelayInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TaskRelayInterface_iid)
    Q_INTERFACES(TaskRelayInterface)

public:
    QString relayName() const override { return QStringLiteral("TaskRelayPlugin"); }

    int listen(RelayListener *listener) override;
    QString serverName(int channel) const override;
    QByteArray token(int channel) const override;
    int connectTo(const QString &serverName, const QByteArray &token, qint64 serverProcessId,
                  RelayListener *listener) override;
    bool send(int channel, const QVariantMap &message) override;
    void close(int channel) override;

private:
    RelayChannel *addChannel(RelayListener *listener);
    void forget(int channel);

    QHash<int, RelayChannel *> m_channels;
    int m_nextId = 1;
};
