/*
 * Tests the Download task with FixtureFetch, whose calls list records each plug-in call as text,
 * and FixtureRelay. The task holds the newest plug-in progress report and passes it on as
 * downloadProgress when onProgressTick runs. Tests either call onProgressTick directly or wait for
 * an emission from the event loop. Each emission carries received and total plus two figures. Both
 * figures are zero for the first 60 ticks. After that they are received minus the count received
 * at the 30th tick, and total minus that same count. Any warning fails a test unless ignoreMessage
 * expects it.
 */
#include "fixturefetch.h"
#include "update/download.h"

#include <QtTest>

class tst_Download : public QObject
{
    Q_OBJECT

private:
    // One relay shared by every test that needs a task with a relay.
    FixtureRelay relay;
    const QString url = QStringLiteral("http://127.0.0.1/pkg.exe");
    const QString target = QStringLiteral("/tmp/pkg.exe");

    // One plug-in report followed by one tick, i.e. one paced report.
    static void reportAndTick(FixtureFetch &fetch, Download &task, quint64 total, quint64 down)
    {
        emit fetch.sigProgressChange(QString(), total, down);
        task.onProgressTick();
    }

    // Converts a spied emission to numbers so it compares against one list, such as { received,
    // total, figure, figure }.
    static QList<qint64> args(const QList<QVariant> &signal)
    {
        QList<qint64> out;
        for (const QVariant &v : signal)
            out << v.toLongLong();
        return out;
    }

private slots:
    // Keeps QStandardPaths away from the real user's folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Also catches a signature-text connection that did not take.
    void init() { QTest::failOnWarning(QRegularExpression(".")); }

    // Construction calls initialize with this executable's path and configure 2 20. start then
    // forwards target, url and size, and stop forwards the url.
    void constructionInitializesPluginAndStartStopCallIt()
    {
        FixtureFetch fetch;
        // An ignored message that never appears fails the test, so these also pin down the debug
        // lines printed during construction.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^TaskOperator::TaskOperator-+ "));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^-----exePath .* 4096$"));
        Download task(url, target, 4096, &relay, &fetch);
        task.start();
        task.stop();
        QCOMPARE(fetch.calls,
                 QStringList() << "initialize " + QCoreApplication::applicationFilePath()
                               << "configure 2 20"
                               << "startDownload " + target + " " + url + " 4096 []"
                               << "stopDownload " + url);
    }

    // Without a relay, construction logs an error, the plug-in is never called, and finished still
    // arrives.
    void missingRelayLogsCallsNothingAndEnds()
    {
        FixtureFetch fetch;
        QTest::ignoreMessage(QtDebugMsg, "Error: taskRelayPlugin fail to load");
        Download task(url, target, 1, nullptr, &fetch);
        QSignalSpy finished(&task, &Download::finished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot start: the download "
                                                              "plug-in is missing$"));
        task.start();
        task.stop();
        QVERIFY(fetch.calls.isEmpty());
        QVERIFY(finished.wait());
    }

    // Without its plug-in the download cannot start: it ends at once, after start() returned.
    void missingFetchPluginEndsTheDownloadAtOnce()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download plug-in is missing"));
        Download task(url, target, 1, &relay, nullptr);
        QSignalSpy progress(&task, &Download::downloadProgress);
        QSignalSpy finished(&task, &Download::finished);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Download: the download of .* cannot start: the "
                                                "download plug-in is missing$"));
        task.start();
        // Zero right after start shows that finished is delivered later, from the event loop.
        QCOMPARE(finished.size(), 0);
        QVERIFY(finished.wait());
        task.stop();
        // After the task has ended, neither stop nor a tick produces progress.
        task.onProgressTick();
        QCOMPARE(progress.size(), 0);
        QCOMPARE(finished.size(), 1);
    }

    void pluginSignalsReachTheTask()
    {
        FixtureFetch fetch;
        Download task(url, target, 1, &relay, &fetch);
        QSignalSpy progress(&task, &Download::downloadProgress);
        QSignalSpy finished(&task, &Download::finished);
        emit fetch.sigSpeedChange(url, 12.5);
        emit fetch.sigProgressChange(url, 100, 10);
        QVERIFY(progress.wait());
        QCOMPARE(args(progress.takeFirst()), (QList<qint64> { 10, 100, 0, 0 }));
        // The worker's reason reaches the updater's log.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Download: the download of " + url
                                        + " failed: no space left (HTTP status 0, 7 bytes in the "
                                          "partial file)"));
        // The error map's errorString, httpStatus and bytesReceived all appear in the one warning.
        emit fetch.sigFinish(target, url,
                             QVariantMap { { "errorString", "no space left" },
                                           { "httpStatus", 0 },
                                           { "bytesReceived", 7 } });
        // finished comes synchronously with the plug-in's finish, without waiting.
        QCOMPARE(finished.size(), 1);
    }

    // Ten reports before any tick give a single emission carrying the last report, 10 * 7 = 70.
    void reportsWithinOneTickCollapseIntoTheLast()
    {
        FixtureFetch fetch;
        Download task(url, target, 1, &relay, &fetch);
        QSignalSpy progress(&task, &Download::downloadProgress);
        for (quint64 i = 1; i <= 10; ++i)
            emit fetch.sigProgressChange(url, 1000, i * 7);
        QVERIFY(progress.wait());
        QCOMPARE(progress.size(), 1);
        QCOMPARE(args(progress.first()), (QList<qint64> { 70, 1000, 0, 0 }));
        task.onProgressTick(); // nothing new reported: nothing emitted
        QCOMPARE(progress.size(), 1);
    }

    // Tick t reports t * 100 of 10000. The 30th tick fixes the baseline at 3000, and the 61st tick
    // is the first with nonzero figures: 6100 - 3000 = 3100 and 10000 - 3000 = 7000.
    void baselineIsTheThirtiethTickAndSpeedFiguresStartAtTheSixtyFirst()
    {
        FixtureFetch fetch;
        Download task(url, target, 1, &relay, &fetch);
        QSignalSpy progress(&task, &Download::downloadProgress);
        for (quint64 tick = 1; tick <= 62; ++tick)
            reportAndTick(fetch, task, 10000, tick * 100);
        QCOMPARE(progress.size(), 62);
        for (int i = 0; i < 60; ++i)
            QCOMPARE(args(progress.at(i)), (QList<qint64> { (i + 1) * 100, 10000, 0, 0 }));
        // Baseline at the 30th tick: 3000 received, 7000 missing.
        QCOMPARE(args(progress.at(60)), (QList<qint64> { 6100, 10000, 6100 - 3000, 7000 }));
        QCOMPARE(args(progress.at(61)), (QList<qint64> { 6200, 10000, 6200 - 3000, 7000 }));
    }

    // Received above total is not clamped. With 150 of 100 reported every tick, the figures become
    // 150 - 150 = 0 and 100 - 150 = -50.
    void oversizedReportPassesThroughWithNegativeBaseline()
    {
        FixtureFetch fetch;
        Download task(url, target, 1, &relay, &fetch);
        QSignalSpy progress(&task, &Download::downloadProgress);
        for (int tick = 1; tick <= 61; ++tick)
            reportAndTick(fetch, task, 100, 150);
        QCOMPARE(args(progress.last()), (QList<qint64> { 150, 100, 0, -50 }));
    }

    // A report after finished is still paced and emitted.
    void reportAfterFinishIsStillEmitted()
    {
        FixtureFetch fetch;
        Download task(url, target, 1, &relay, &fetch);
        QSignalSpy progress(&task, &Download::downloadProgress);
        QSignalSpy finished(&task, &Download::finished);
        emit fetch.sigFinish(target, url, QVariantMap());
        reportAndTick(fetch, task, 100, 100);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(args(progress.first()), (QList<qint64> { 100, 100, 0, 0 }));
    }

    void secondStartResetsThePacing()
    {
        FixtureFetch fetch;
        Download task(url, target, 1, &relay, &fetch);
        QSignalSpy progress(&task, &Download::downloadProgress);
        task.start();
        for (int tick = 1; tick <= 61; ++tick)
            reportAndTick(fetch, task, 1000, 500);
        QCOMPARE(args(progress.last()), (QList<qint64> { 500, 1000, 0, 500 }));

        // After a second start the tick count starts over. Tick t reports t, so the baseline is
        // 30, and the 61st tick gives 61 - 30 = 31 and 1000 - 30 = 970.
        task.start();
        progress.clear();
        for (quint64 tick = 1; tick <= 61; ++tick)
            reportAndTick(fetch, task, 1000, tick);
        for (int i = 0; i < 60; ++i)
            QCOMPARE(args(progress.at(i)).mid(2), (QList<qint64> { 0, 0 }));
        QCOMPARE(args(progress.at(60)), (QList<qint64> { 61, 1000, 61 - 30, 1000 - 30 }));
    }
};

QTEST_GUILESS_MAIN(tst_Download)
#include "tst_download.moc"
