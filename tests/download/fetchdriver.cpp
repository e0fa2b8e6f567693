// Drives one download through the real plug-ins, as the updater does, from a process of its own:
//   fetchdriver <worker executable> <url> <target file> <expected size> [retries]
// Prints "finished <error table as JSON>" when the plug-in reports the end, then, once the worker
// is gone, "worker-peak-kib <peak resident memory of the worker>". Exit code 0 on success.
#include "hostlink/pluginhelp.h"
#include "plugininterfaces.h"
#include "testprocesses.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

QObject *loadPlugin(const QString &name)
{
    QPluginLoader loader(QCoreApplication::applicationDirPath() + QStringLiteral("/PublicPlugin/")
                         + PluginHelp::pluginFileName(name));
    QObject *plugin = loader.instance();
    if (!plugin)
        std::fprintf(stderr, "%s\n", qPrintable(loader.errorString()));
    return plugin;
}

void printLine(const QByteArray &line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

// Hears the plug-in's end by signature text, as the updater does.
class Driver : public QObject
{
    Q_OBJECT

public:
    bool succeeded = false;

public slots:
    void onFinish(QString, QString, QVariantMap errors)
    {
        succeeded = errors.isEmpty();
        printLine(
            "finished "
            + QJsonDocument(QJsonObject::fromVariantMap(errors)).toJson(QJsonDocument::Compact));
        QCoreApplication::quit();
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    QObject *fetchObject = loadPlugin(QStringLiteral("BulkFetchPlugin"));
    auto *fetch = qobject_cast<BulkFetchInterface *>(fetchObject);
    auto *relay = qobject_cast<TaskRelayInterface *>(loadPlugin(QStringLiteral("TaskRelayPlugin")));
    if (!fetch || !relay)
        return 2;

    Driver driver;
    QObject::connect(fetchObject, SIGNAL(sigFinish(QString, QString, QVariantMap)), &driver,
                     SLOT(onFinish(QString, QString, QVariantMap)));
    QTimer workerGone;
    workerGone.setInterval(20);
    QObject::connect(&workerGone, &QTimer::timeout, &app, [&] {
        if (!childProcesses(QCoreApplication::applicationPid(), "BulkFetchPlugin", true).isEmpty())
            return;
        // Only children that were waited for count, and QProcess has reaped the worker by now.
        rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage);
        printLine("worker-peak-kib " + QByteArray::number(qint64(usage.ru_maxrss)));
        app.exit(driver.succeeded ? 0 : 1);
    });
    fetch->initialize(args.at(1), relay, nullptr);
    fetch->configure(1, args.size() > 5 ? args.at(5).toInt() : 3);
    fetch->startDownload(args.at(3), args.at(2), args.at(4).toLongLong(), QString());

    // The plug-in's end quits the first loop; the second waits for the worker to be gone.
    app.exec();
    workerGone.start();
    return app.exec();
}

#include "fetchdriver.moc"
