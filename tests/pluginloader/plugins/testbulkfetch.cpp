#include "plugininterfaces.h"

#include <QFile>
#include <QVariantMap>

// Worker entry for the tests: writes its arguments and the relay's name to the file named by
// argv[2] and returns 42, so the caller can check what reached it.
class TestBulkFetch : public QObject, public BulkFetchInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BulkFetchInterface_iid)
    Q_INTERFACES(BulkFetchInterface)

public:
    QString fetchName() const override { return QStringLiteral("test"); }

    int runWorker(int argc, char **argv, TaskRelayInterface *taskRelay) override
    {
        if (argc < 3)
            return 1;
        QFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly))
            return 2;
        for (int i = 0; i < argc; ++i)
            out.write(QByteArray(argv[i]) + '\n');
        out.write((taskRelay ? taskRelay->relayName().toUtf8() : QByteArray("no relay")) + '\n');
        return 42;
    }

    void initialize(const QString &, TaskRelayInterface *, void *) override { }
    void configure(int, int) override { }
    void startDownload(const QString &, const QString &, qint64, const QString &) override { }
    void stopDownload(const QString &) override { }

signals:
    void sigSpeedChange(QString url, qreal speed);
    void sigProgressChange(QString url, quint64 total, quint64 received);
    void sigFinish(QString filePath, QString url, QVariantMap errors);
};

#include "testbulkfetch.moc"
