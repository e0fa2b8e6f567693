#include "plugininterfaces.h"

#include <QVariant>

// Shows the locale it was handed through the property "localeName".
class TestQmlViewFactory : public QObject, public QmlViewFactoryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QmlViewFactoryInterface_iid)
    Q_INTERFACES(QmlViewFactoryInterface)

public:
    QString factoryName() const override { return QStringLiteral("test"); }

    void setLocaleInterface(LocaleInterface *locale) override
    {
        setProperty("localeName", locale->localeName());
    }
};

#include "testqmlviewfactory.moc"
