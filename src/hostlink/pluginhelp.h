#pragma once

#include "plugininterfaces.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// Every companion plug-in loaded so far, by key (the library's file name without its suffix).
// The table does not own the objects; the libraries stay loaded until the process ends.
QHash<QString, QObject *> &pluginObjectTbl();

// The process-wide loader of the plug-ins in the "PublicPlugin" folder. The first getInstance()
// call decides the base folder and the name filter for the whole process.
class PluginHelp : public QObject
{
    Q_OBJECT

public:
    static PluginHelp *getInstance(QString dir, QList<QString> names);

    // The plug-in file name for a base name on this platform, e.g. "BulkFetchPlugin.so".
    static QString pluginFileName(const QString &baseName);

    // The getters hand a plug-in out only through a checked cast: a library whose root object
    // lacks the interface counts as missing.
    BulkFetchInterface *getBulkFetchPlugin();
    TaskRelayInterface *getTaskRelayInterface();
    QmlViewFactoryInterface *getQmlViewFactoryInterface();
    LocaleInterface *getLocaleInterface();

    // The root object itself, for connections by signature text; null when missing.
    QObject *getPlugin(QString name);

    void loadPlugins(QString dir, QList<QString> names);
    void scanPluginDir(QString dir, QList<QString> names);

private:
    PluginHelp(QString dir, QList<QString> names, QObject *parent = nullptr);

    template<typename Interface> Interface *pluginAs(const QString &name);
};
