/*
 * A test plug-in for LocaleInterface whose only behaviour is reporting the fixed locale name
 * "test-locale".
 */
#include "plugininterfaces.h"

class TestLocale : public QObject, public LocaleInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LocaleInterface_iid)
    Q_INTERFACES(LocaleInterface)

public:
    QString localeName() const override { return QStringLiteral("test-locale"); }
};

#include "testlocale.moc"
