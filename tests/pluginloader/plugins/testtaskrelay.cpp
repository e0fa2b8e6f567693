#include "plugininterfaces.h"

// Built twice with different names, so a test can tell which copy of the file was loaded.
class TestTaskRelay : public QObject, public TaskRelayInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TaskRelayInterface_iid)
    Q_INTERFACES(TaskRelayInterface)

public:
    QString relayName() const override { return QStringLiteral(RELAY_NAME); }
};

#include "testtaskrelay.moc"
