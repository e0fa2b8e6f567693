/*
 * Loads the companion plug-in libraries found under a folder into one process-wide table and hands
 * them out by name. The single instance's constructor scans the folder tree and records each
 * library's root object under its key. The typed getters look that key up and cast the object to
 * the expected interface. After loading, the locale plug-in is passed to the view factory when
 * both are present.
 */
#include "pluginhelp.h"

#include "calltrace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace {

#if defined(Q_OS_WIN)
// The shared-library suffix of this platform, used both to recognise plug-in files and to strip
// their keys.
constexpr QLatin1String platformSuffix(".dll");
#elif defined(Q_OS_MACOS)
constexpr QLatin1String platformSuffix(".dylib");
#else
constexpr QLatin1String platformSuffix(".so");
#endif

// Windows and macOS names are accepted on every platform, plus this platform's suffix: on Linux
// "TaskRelayPlugin.so" passes while "TaskRelay.so" does not.
bool isPluginFile(const QString &path)
{
    return path.endsWith(QLatin1String("Plugin.dll"))
        || path.endsWith(QLatin1String("Plugin.dylib"))
        || path.endsWith(QStringLiteral("Plugin") + platformSuffix);
}

// Gives the table key for a file name: "BulkFetchPlugin.dll" and "BulkFetchPlugin.so" both become
// "BulkFetchPlugin".
QString pluginKey(const QString &fileName)
{
    QString key = fileName;
    key.remove(QLatin1String(".dll"));
    if (key.endsWith(platformSuffix))
        key.chop(platformSuffix.size());
    return key;
}

} // namespace

QHash<QString, QObject *> &pluginObjectTbl()
{
    // As a function-local static it is built on first use and shared by every caller.
    static QHash<QString, QObject *> table;
    return table;
}

PluginHelp::PluginHelp(QString dir, QList<QString> names, QObject *parent)
    : QObject(parent)
{
    CallTraceScope trace(Q_FUNC_INFO);
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    loadPlugins(dir + QLatin1String("/PublicPlugin"), names);

    if (!getQmlViewFactoryInterface())
        return;
    LocaleInterface *locale = getLocaleInterface();
    if (!locale)
        return;
    getQmlViewFactoryInterface()->setLocaleInterface(locale);
}

PluginHelp *PluginHelp::getInstance(QString dir, QList<QString> names)
{
    CallTraceScope trace(Q_FUNC_INFO);
    // Only the first call's arguments reach the constructor; later calls get the same object
    // whatever they pass.
    static PluginHelp instance(dir, names);
    return &instance;
}

QString PluginHelp::pluginFileName(const QString &baseName)
{
    return baseName + platformSuffix;
}

BulkFetchInterface *PluginHelp::getBulkFetchPlugin()
{
    return pluginAs<BulkFetchInterface>(QStringLiteral("BulkFetchPlugin"));
}

TaskRelayInterface *PluginHelp::getTaskRelayInterface()
{
    CallTraceScope trace(Q_FUNC_INFO);
    return pluginAs<TaskRelayInterface>(QStringLiteral("TaskRelayPlugin"));
}

QmlViewFactoryInterface *PluginHelp::getQmlViewFactoryInterface()
{
    CallTraceScope trace(Q_FUNC_INFO);
    return pluginAs<QmlViewFactoryInterface>(QStringLiteral("QmlViewFactoryPlugin"));
}

LocaleInterface *PluginHelp::getLocaleInterface()
{
    CallTraceScope trace(Q_FUNC_INFO);
    return pluginAs<LocaleInterface>(QStringLiteral("LocalePlugin"));
}

template<typename Interface> Interface *PluginHelp::pluginAs(const QString &name)
{
    QObject *object = getPlugin(name);
    auto *plugin = qobject_cast<Interface *>(object);
    // A null object means the library is absent or failed to load, which stays silent here; only a
    // wrong interface is logged.
    if (object && !plugin)
        qWarning() << "getPlugin: the root object of" << name << "lacks the interface"
                   << qobject_interface_iid<Interface *>() << "and counts as missing";
    return plugin;
}

QObject *PluginHelp::getPlugin(QString name)
{
    QString key = name;
    // Interface names map to plug-in keys, so "LocaleInterface" becomes "LocalePlugin".
    if (key.endsWith(QLatin1String("Interface")))
        key.replace(QLatin1String("Interface"), QLatin1String("Plugin"));

    const QHash<QString, QObject *> &table = pluginObjectTbl();
    // A failed load was stored as null, so a key that is present can still yield null.
    if (key.endsWith(QLatin1String("Plugin")) && table.contains(key))
        return table.value(key);

    qDebug() << "getPlugin----------------------------------------" << name << table.contains(key)
             << table.value(key);
    return nullptr;
}

void PluginHelp::loadPlugins(QString dir, QList<QString> names)
{
    scanPluginDir(dir, names);

    qDebug() << "pluginObjectTbl------------------------------------";
    const QHash<QString, QObject *> &table = pluginObjectTbl();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        qDebug() << it.key() << it.value();
    qDebug() << "---------------------------------------------------";
}

void PluginHelp::scanPluginDir(QString dir, QList<QString> names)
{
    const QFileInfoList entries = QDir(dir).entryInfoList();
    for (const QFileInfo &entry : entries) {
        const QString fileName = entry.fileName();
        // QDir lists these entries by default, and recursing into them would revisit this folder
        // and its parent.
        if (fileName == QLatin1String(".") || fileName == QLatin1String(".."))
            continue;
        if (entry.isDir()) {
            scanPluginDir(entry.filePath(), names);
            continue;
        }
        const QString path = entry.absoluteFilePath();
        if (!isPluginFile(path))
            continue;
        // An empty list loads every plug-in; otherwise the file name, suffix included, must be in
        // the list.
        if (!names.isEmpty() && !names.contains(fileName))
            continue;

        QPluginLoader loader(path);
        QObject *root = loader.instance();
        if (!root)
            qWarning() << "PluginHelp: cannot load" << path << loader.errorString();
        // The entry is stored even when it is null, and a later file with the same key replaces
        // the earlier one.
        pluginObjectTbl().insert(pluginKey(fileName), root);
    }
}
