/*
 * Drives the BulkFetch plug-in against live servers. A local nginx serves the payload, plainly or
 * with an untrusted certificate, and a scripted FaultServer drops, stalls or answers with chosen
 * statuses. The tests check the finished file, the partial file target + "_0", the progress
 * reports and the requests the server saw. initTestCase loads the fetch and relay plug-ins and
 * passes both to initialize with the worker executable's path. init runs before every test: it
 * restores the stall timeout and limits, names a target after the test and data row, and makes
 * fresh spies. onlyFinish waits for every worker to exit before it trusts the finish count.
 */
#include "faultserver.h"
#include "hostlink/pluginhelp.h"
#include "nginxserver.h"
#include "plugininterfaces.h"
#include "testfiles.h"
#include "testprocesses.h"

#include <QPluginLoader>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

using Step = FaultServer::Step;
using Action = FaultServer::Action;

namespace {
// Offset where FaultServer scripts drop or stall the body, 1048576. A resumed request then asks
// for bytes=1048576- and gets payload.size() - cut = 2097169 bytes.
constexpr qint64 cut = 1024 * 1024;
// Text that childProcesses uses to tell this plug-in's workers apart from other children of the
// test process.
const QByteArray workerMarker = "BulkFetchPlugin";

// Returns 3145745 bytes from a generator seeded with 7, so every run serves the same content.
// Because the bytes are random, a chunk written twice or at the wrong offset fails the byte
// comparison with readFile.
QByteArray makePayload()
{
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

// Lists the workers started for this test. Tests poll it until it is empty to know every worker
// has exited, and read it to find the one to kill.
QList<qint64> ourWorkers()
{
    return childProcesses(QCoreApplication::applicationPid(), workerMarker);
}

} // namespace

class tst_BulkFetch : public QObject
{
    Q_OBJECT

private:
    const QByteArray payload = makePayload();
    // The plug-in as a QObject, which QSignalSpy needs; fetch is the same instance cast to
    // BulkFetchInterface.
    QObject *fetchObject = nullptr;
    BulkFetchInterface *fetch = nullptr;
    // Shared by all tests. Targets differ by test function and data tag, so one test cannot resume
    // another test's leftover partial file.
    QTemporaryDir dir;
    QString target;
    // Remade in init so each test counts only its own signals. Finish arguments are target, url
    // and error map; progress arguments 1 and 2 are total and received.
    std::unique_ptr<QSignalSpy> finishes;
    std::unique_ptr<QSignalSpy> reports;

    // Loads a plug-in from PublicPlugin beside the test binary. On failure it logs the loader's
    // error and returns null, which the QVERIFY in initTestCase then reports.
    static QObject *loadPlugin(const QString &name)
    {
        QPluginLoader loader(QCoreApplication::applicationDirPath() + "/PublicPlugin/"
                             + PluginHelp::pluginFileName(name));
        QObject *plugin = loader.instance();
        if (!plugin)
            qWarning() << loader.errorString();
        return plugin;
    }

    static QString workerPath() { return QCoreApplication::applicationDirPath() + "/Updater"; }

    // Bytes received in the newest progress report, or 0 before any report. Tests poll it until it
    // equals cut, meaning the worker has passed the first MiB and sits on the stalled connection.
    qint64 lastReported() const
    {
        return reports->isEmpty() ? 0 : reports->last().at(2).toLongLong();
    }

    // Returns the error map of the single finish signal, empty on success. The QtTest macros sit
    // in lambdas because on failure they return without a value, which a QVariantMap function
    // cannot do. The failure is still recorded and the code runs on.
    QVariantMap onlyFinish()
    {
        // Once the worker is gone nothing can report any more, so the count is final.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(ourWorkers().isEmpty(), 10000); }();
        // Delivers any signal still waiting in the event queue before the count is read.
        QCoreApplication::processEvents();
        [&] { QCOMPARE(finishes->size(), 1); }();
        // Guards first() in case the comparison above failed and returned only from its lambda.
        return finishes->isEmpty() ? QVariantMap() : finishes->first().at(2).toMap();
    }

    // nginx's workers run as nobody, so the site must be readable by all.
    bool servePayload(const QTemporaryDir &site) const
    {
        // 0644 for the file. The folder below also gets the execute bits, 0755, so other users can
        // enter it.
        const auto readable
            = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QFile served(site.filePath("package.exe"));
        // Any failed step returns false, which the caller's QVERIFY turns into a failure before
        // nginx starts.
        if (!QFile::setPermissions(site.path(),
                                   readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)
            || !served.open(QIODevice::WriteOnly) || served.write(payload) != payload.size())
            return false;
        served.close();
        return served.setPermissions(readable);
    }

private slots:
    void initTestCase()
    {
        // Keeps QStandardPaths away from the real user's folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(QFile::exists(workerPath()));
        fetchObject = loadPlugin("BulkFetchPlugin");
        fetch = qobject_cast<BulkFetchInterface *>(fetchObject);
        auto *relay = qobject_cast<TaskRelayInterface *>(loadPlugin("TaskRelayPlugin"));
        QVERIFY(fetch && relay);
        fetch->initialize(workerPath(), relay, nullptr);
        // No wait between attempts, so the rows of faults that retry end quickly.
        qputenv("UPDATER_RETRY_DELAY_MS", "0");
    }

    void init()
    {
        // faults changes this per row, so it is reset here. At 60 s the worker keeps waiting on a
        // FaultServer stalled at cut while tests stop or kill it.
        qputenv("UPDATER_STALL_TIMEOUT_MS", "60000");
        // Defaults of two downloads at once and three retries; faults and
        // downloadsBeyondTheParallelLimitWait change them.
        fetch->configure(2, 3);
        // For example faults-404 fails at once.exe. Without test data the tag is empty, giving
        // completeDownloadFromNginx-.exe.
        target = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + "-"
                              + QString::fromLatin1(QTest::currentDataTag()) + ".exe");
        finishes = std::make_unique<QSignalSpy>(fetchObject,
                                                SIGNAL(sigFinish(QString, QString, QVariantMap)));
        reports = std::make_unique<QSignalSpy>(
            fetchObject, SIGNAL(sigProgressChange(QString, quint64, quint64)));
    }

    void completeDownloadFromNginx()
    {
        QTemporaryDir site;
        QVERIFY(servePayload(site));
        NginxServer nginx(site.path());
        if (!nginx.isRunning())
            QSKIP("nginx is not available here");

        const QString url = nginx.url("package.exe");
        fetch->startDownload(target, url, payload.size(), QString());
        QVERIFY(finishes->wait(30000));
        QCOMPARE(finishes->first().at(0).toString(), target);
        QCOMPARE(finishes->first().at(1).toString(), url);
        // An empty map means success, and onlyFinish also proves there was a single finish once
        // the worker is gone.
        QCOMPARE(onlyFinish(), QVariantMap());
        QCOMPARE(readFile(target), payload);
        // The partial file is gone once the download completes.
        QVERIFY(!QFile::exists(target + "_0"));
        QCOMPARE(reports->last().at(1).toLongLong(), payload.size());
        QCOMPARE(reports->last().at(2).toLongLong(), payload.size());
    }

    // The download must end with an SSL error before any byte arrives, leaving no file.
    void untrustedCertificateFailsAtOnce()
    {
        QTemporaryDir site;
        QVERIFY(servePayload(site));
        NginxServer nginx(site.path(), true);
        if (!nginx.isRunning())
            QSKIP("nginx or openssl is not available here");

        fetch->startDownload(target, nginx.url("package.exe"), payload.size(), QString());
        QVERIFY(finishes->wait(30000));
        const QVariantMap errors = onlyFinish();
        QVERIFY2(errors.value("errorString").toString().contains("SSL", Qt::CaseInsensitive),
                 qPrintable(errors.value("errorString").toString()));
        QCOMPARE(errors.value("bytesReceived").toLongLong(), 0);
        QVERIFY(!QFile::exists(target));
    }

    // Addresses with a file or ftp scheme, or none at all; each must be refused before anything is
    // written.
    void onlyHttpAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << QString("file:///etc/hostname");
        QTest::newRow("ftp") << QString("ftp://127.0.0.1/package.exe");
        QTest::newRow("no scheme") << QString("package.exe");
    }

    void onlyHttpAddressesAreFetched()
    {
        QFETCH(QString, url);
        fetch->startDownload(target, url, payload.size(), QString());
        QVERIFY(finishes->wait(30000));
        QVERIFY(onlyFinish().value("errorString").toString().contains("only http and https"));
        QVERIFY(!QFile::exists(target));
    }

    void faults_data()
    {
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<bool>("honourRange");
        QTest::addColumn<int>("retries");
        // Put into UPDATER_STALL_TIMEOUT_MS. The stall row uses 1000 so the worker gives up on the
        // silent connection after a second and resumes.
        QTest::addColumn<QByteArray>("stallMs");
        QTest::addColumn<int>("failStatus"); // -1: succeeds
        // The answers, where the script fixes them. A dropped connection may make the network
        // stack ask once more on its own, so after drops only the last request is pinned down.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArray>("lastRange");
        QTest::addColumn<int>("lastStatus");

        // With cut = 1048576 this is bytes=1048576-, the range a resumed request must send.
        const QByteArray resume = "bytes=" + QByteArray::number(cut) + '-';
        const QList<int> any;
        QTest::newRow("dropped connection resumes")
            << QList<Step> { { Action::DropAfter, cut } } << true << 3 << QByteArray("60000") << -1
            << any << resume << 206;
        QTest::newRow("stall resumes") << QList<Step> { { Action::StallAfter, cut } } << true << 3
                                       << QByteArray("1000") << -1 << any << resume << 206;
        // The server ignores Range, so the resumed request still asks for bytes=1048576- but gets
        // 200 and the whole body.
        QTest::newRow("range ignored restarts from zero")
            << QList<Step> { { Action::DropAfter, cut } } << false << 3 << QByteArray("60000") << -1
            << any << resume << 200;
        // Two 500s use up two of the three retries before the third attempt succeeds.
        QTest::newRow("500 twice then success")
            << QList<Step> { { Action::Status, 500 }, { Action::Status, 500 } } << true << 3
            << QByteArray("60000") << -1 << QList<int> { 500, 500, 200 } << QByteArray() << 200;
        QTest::newRow("429 is retried")
            << QList<Step> { { Action::Status, 429 } } << true << 3 << QByteArray("60000") << -1
            << QList<int> { 429, 200 } << QByteArray() << 200;
        // A 404 ends the download on the first answer, with no retry.
        QTest::newRow("404 fails at once")
            << QList<Step> { { Action::Status, 404 } } << true << 3 << QByteArray("60000") << 404
            << QList<int> { 404 } << QByteArray() << 404;
        // retries 2 allows the first request and two more. All three are answered 503, so the
        // download fails with that status.
        QTest::newRow("retries spent") << QList<Step> { { Action::Status, 503 },
                                                        { Action::Status, 503 },
                                                        { Action::Status, 503 } }
                                       << true << 2 << QByteArray("60000") << 503
                                       << QList<int> { 503, 503, 503 } << QByteArray() << 503;
    }

    void faults()
    {
        QFETCH(QList<Step>, script);
        QFETCH(bool, honourRange);
        QFETCH(int, retries);
        QFETCH(QByteArray, stallMs);
        QFETCH(int, failStatus);
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, lastRange);
        QFETCH(int, lastStatus);

        qputenv("UPDATER_STALL_TIMEOUT_MS", stallMs);
        fetch->configure(2, retries);
        FaultServer server(payload, script);
        server.honourRange = honourRange;
        fetch->startDownload(target, server.url(), payload.size(), QString());
        QVERIFY(finishes->wait(30000));
        const QVariantMap errors = onlyFinish();

        // Rows with drops or stalls leave statuses empty because extra requests may be made; for
        // them only the last request is checked.
        if (!statuses.isEmpty()) {
            QList<int> answered;
            for (const FaultServer::Request &request : std::as_const(server.requests))
                answered << request.status;
            QCOMPARE(answered, statuses);
        }
        const FaultServer::Request last = server.requests.last();
        QCOMPARE(last.range, lastRange);
        QCOMPARE(last.status, lastStatus);
        // Resumed rows also check that If-Range carries the server's ETag, and the body size: a
        // 206 sends 3145745 - 1048576 = 2097169 bytes, while a 200 sends all 3145745.
        if (!lastRange.isEmpty()) {
            QCOMPARE(last.ifRange, server.etag);
            QCOMPARE(last.bodyBytes, lastStatus == 206 ? payload.size() - cut : payload.size());
        }
        if (failStatus < 0) {
            QCOMPARE(errors, QVariantMap());
            QCOMPARE(readFile(target), payload);
            // Success also removes the partial file.
            QVERIFY(!QFile::exists(target + "_0"));
        } else {
            // A failure names the HTTP status, gives a reason and the bytes received, and leaves
            // no target file.
            QCOMPARE(errors.value("httpStatus").toInt(), failStatus);
            QVERIFY(!errors.value("errorString").toString().isEmpty());
            QVERIFY(errors.contains("bytesReceived"));
            QVERIFY(!QFile::exists(target));
        }
    }

    // The worker is killed with SIGKILL after it reports cut bytes. The download must still
    // finish, through exactly one more request that resumes from cut and receives the remaining
    // 2097169 bytes.
    void resumesAfterTheWorkerWasKilled()
    {
        FaultServer server(payload, { { Action::StallAfter, cut } });
        fetch->startDownload(target, server.url(), payload.size(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(lastReported() == cut, 20000);
        const QList<qint64> workers = ourWorkers();
        QCOMPARE(workers.size(), 1);
        ::kill(pid_t(workers.first()), SIGKILL);

        QVERIFY(finishes->wait(30000));
        QCOMPARE(onlyFinish(), QVariantMap());
        QCOMPARE(readFile(target), payload);
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(server.requests.at(1).range, "bytes=" + QByteArray::number(cut) + '-');
        QCOMPARE(server.requests.at(1).bodyBytes, payload.size() - cut);
    }

    // Stopping ends the worker without a finish signal and keeps the 1048576-byte partial file,
    // from which a new start resumes.
    void stopKeepsThePartialFileAndReportsNothing()
    {
        FaultServer server(payload, { { Action::StallAfter, cut } });
        const QString url = server.url();
        fetch->startDownload(target, url, payload.size(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(lastReported() == cut, 20000);

        fetch->stopDownload(url);
        QTRY_VERIFY_WITH_TIMEOUT(ourWorkers().isEmpty(), 5000);
        QCoreApplication::processEvents();
        QVERIFY(finishes->isEmpty());
        QCOMPARE(QFileInfo(target + "_0").size(), cut);
        QVERIFY(!QFile::exists(target));

        // Started again, it goes on from the partial file.
        fetch->startDownload(target, url, payload.size(), QString());
        QVERIFY(finishes->wait(30000));
        QCOMPARE(onlyFinish(), QVariantMap());
        QCOMPARE(readFile(target), payload);
        QCOMPARE(server.requests.last().range, "bytes=" + QByteArray::number(cut) + '-');
    }

    // With one download allowed at a time the second must wait: its server gets no request until
    // the first is stopped.
    void downloadsBeyondTheParallelLimitWait()
    {
        fetch->configure(1, 3);
        FaultServer first(payload, { { Action::StallAfter, cut } });
        FaultServer second(payload);
        fetch->startDownload(target, first.url(), payload.size(), QString());
        fetch->startDownload(target + "-second", second.url(), payload.size(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(lastReported() == cut, 20000);
        QCOMPARE(ourWorkers().size(), 1);
        QVERIFY(second.requests.isEmpty());

        // A stopped download gives its place up to the waiting one.
        fetch->stopDownload(first.url());
        // The stopped download emits no finish, so the only finish belongs to the second.
        QVERIFY(finishes->wait(30000));
        QCOMPARE(onlyFinish(), QVariantMap());
        QCOMPARE(finishes->first().at(1).toString(), second.url());
        QCOMPARE(readFile(target + "-second"), payload);
    }

    // fetchdriver plays the updater and starts the worker as its child. Once fetchdriver is
    // killed, the worker must exit on its own and leave the partial file at cut bytes.
    void workerEndsWhenTheUpdaterIsKilled()
    {
        FaultServer server(payload, { { Action::StallAfter, cut } });
        QSignalSpy served(&server, &FaultServer::requestServed);
        QProcess updater;
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(QCoreApplication::applicationDirPath() + "/fetchdriver",
                      { workerPath(), server.url(), target, QString::number(payload.size()) });
        QVERIFY(served.wait(20000));
        const QList<qint64> workers = childProcesses(updater.processId(), workerMarker);
        QCOMPARE(workers.size(), 1);
        // The partial file reaching cut shows the worker has written the first MiB before the
        // updater is killed.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target + "_0").size(), cut, 20000);

        updater.kill();
        QVERIFY(updater.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(workers.first()), 10000);
        QCOMPARE(QFileInfo(target + "_0").size(), cut);
        QVERIFY(!QFile::exists(target));
    }
};

QTEST_GUILESS_MAIN(tst_BulkFetch)
#include "tst_bulkfetch.moc"
