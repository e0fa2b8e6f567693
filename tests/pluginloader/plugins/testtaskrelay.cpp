#include "plugininterfaces.h"

// Built twice with different names, so a test can tell which copy of the file was loaded.
class TestTaskRelay : public QObject, public TaskRelayInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TaskRelayInterface_iid)
    Q_INTERFACES(TaskRelayInterface)

public:
    QString relayName() const override { return QStringLiteral(RELAY_NAME); }

    // The loader tests never open a channel.
    int listen(RelayListener *) override { return -1; }
    QString serverName(int) const override { return QString(); }
    QByteArray token(int) const override { return QByteArray(); }
    int connectTo(const QString &, const QByteArray &, qint64, RelayListener *) override
    {
        return -1;
    }
    bool send(int, const QVariantMap &) override { return false; }
    void close(int) override { }
};

#include "testtaskrelay.moc"
