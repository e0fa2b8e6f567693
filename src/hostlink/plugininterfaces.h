#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

// The contract between the updater and its four companion plug-ins in the PublicPlugin folder.
// A plug-in's root object is a QObject implementing one of these; the loader hands it out only
// through qobject_cast, so a library with the wrong root object counts as missing.

class TaskRelayInterface
{
public:
    virtual ~TaskRelayInterface() = default;
    virtual QString relayName() const = 0;
};

class BulkFetchInterface
{
public:
    virtual ~BulkFetchInterface() = default;
    virtual QString fetchName() const = 0;

    // Worker-process entry; the result becomes the process exit code.
    virtual int runWorker(int argc, char **argv, TaskRelayInterface *taskRelay) = 0;
    virtual void initialize(const QString &applicationFilePath, TaskRelayInterface *taskRelay,
                            void *reserved)
        = 0;
    virtual void configure(int first, int second) = 0;
    virtual void startDownload(const QString &filePath, const QString &url, qint64 size,
                               const QString &extra)
        = 0;
    virtual void stopDownload(const QString &url) = 0;

    // The root object also emits, by these signatures:
    //   sigSpeedChange(QString, qreal)
    //   sigProgressChange(QString, quint64, quint64)
    //   sigFinish(QString, QString, QVariantMap)
};

class LocaleInterface
{
public:
    virtual ~LocaleInterface() = default;
    virtual QString localeName() const = 0;
};

class QmlViewFactoryInterface
{
public:
    virtual ~QmlViewFactoryInterface() = default;
    virtual QString factoryName() const = 0;
    virtual void setLocaleInterface(LocaleInterface *locale) = 0;
};

#define TaskRelayInterface_iid "org.updater.TaskRelayInterface/1.0"
#define BulkFetchInterface_iid "org.updater.BulkFetchInterface/1.0"
#define LocaleInterface_iid "org.updater.LocaleInterface/1.0"
#define QmlViewFactoryInterface_iid "org.updater.QmlViewFactoryInterface/1.0"

Q_DECLARE_INTERFACE(TaskRelayInterface, TaskRelayInterface_iid)
Q_DECLARE_INTERFACE(BulkFetchInterface, BulkFetchInterface_iid)
Q_DECLARE_INTERFACE(LocaleInterface, LocaleInterface_iid)
Q_DECLARE_INTERFACE(QmlViewFactoryInterface, QmlViewFactoryInterface_iid)
