#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtPlugin>

// The contract between the updater and its four companion plug-ins in the PublicPlugin folder.
// A plug-in's root object is a QObject implementing one of these; the loader hands it out only
// through qobject_cast, so a library with the wrong root object counts as missing.

// What arrives on a relay channel; implemented by the relay's user. Called on the thread that
// opened the channel.
class RelayListener
{
public:
    virtual ~RelayListener() = default;
    // The peer is on the line: on the listening side only after it presented the channel's token.
    virtual void relayConnected(int channel) = 0;
    virtual void relayMessage(int channel, const QVariantMap &message) = 0;
    // The peer went away or never came; the channel is gone and its id is no longer valid.
    virtual void relayClosed(int channel) = 0;
};

// A private, authenticated message link between the updater and a worker process it started.
// The listening side opens a local endpoint with a random name that only the current user can
// reach; the first peer to present the channel's random token becomes the channel's only peer,
// any other peer is dropped. Messages are variant maps; channel ids are never reused.
class TaskRelayInterface
{
public:
    virtual ~TaskRelayInterface() = default;
    virtual QString relayName() const = 0;

    // Listening side. Returns the new channel's id, or -1 when no endpoint could be opened.
    virtual int listen(RelayListener *listener) = 0;
    virtual QString serverName(int channel) const = 0;
    virtual QByteArray token(int channel) const = 0;

    // Connecting side. Returns the new channel's id; relayConnected or relayClosed follows. The
    // token is shown only to a listener of this user with the process id serverProcessId.
    virtual int connectTo(const QString &serverName, const QByteArray &token,
                          qint64 serverProcessId, RelayListener *listener)
        = 0;

    // False when the channel has no connected peer.
    virtual bool send(int channel, const QVariantMap &message) = 0;
    // Ends the channel at once; its listener hears nothing more.
    virtual void close(int channel) = 0;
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
    // maxParallelDownloads: downloads that run at once, each in its own worker process; further
    // ones wait their turn. retriesPerDownload: how often one download may be resumed after a
    // dropped connection, a stall, a 408/429/5xx answer or a worker that died, before it
    // finishes with an error. Both count from the next startDownload on.
    virtual void configure(int maxParallelDownloads, int retriesPerDownload) = 0;
    virtual void startDownload(const QString &filePath, const QString &url, qint64 size,
                               const QString &extra)
        = 0;
    virtual void stopDownload(const QString &url) = 0;

    // The root object also emits, by these signatures:
    //   sigSpeedChange(QString url, qreal bytesPerSecond)
    //   sigProgressChange(QString url, quint64 totalSize, quint64 downSize), totalSize 0 while
    //     unknown
    //   sigFinish(QString filePath, QString url, QVariantMap errors): exactly once per started
    //     download and never after its stopDownload; errors is empty on success, otherwise it
    //     holds "errorString", "httpStatus" (0 when there was no answer) and "bytesReceived".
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

#define TaskRelayInterface_iid "org.updater.TaskRelayInterface/1.1"
#define BulkFetchInterface_iid "org.updater.BulkFetchInterface/1.0"
#define LocaleInterface_iid "org.updater.LocaleInterface/1.0"
#define QmlViewFactoryInterface_iid "org.updater.QmlViewFactoryInterface/1.0"

Q_DECLARE_INTERFACE(TaskRelayInterface, TaskRelayInterface_iid)
Q_DECLARE_INTERFACE(BulkFetchInterface, BulkFetchInterface_iid)
Q_DECLARE_INTERFACE(LocaleInterface, LocaleInterface_iid)
Q_DECLARE_INTERFACE(QmlViewFactoryInterface, QmlViewFactoryInterface_iid)
