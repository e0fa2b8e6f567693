#include <QObject>
#include <QtPlugin>

// A valid Qt plug-in whose root object implements none of the updater's interfaces.
class WrongRoot : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.updater.tests.WrongRoot/1.0")
};

#include "wrongroot.moc"
