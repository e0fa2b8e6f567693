/*
 * Tests the log setup: getLogDirPath under the test-mode cache folder, removeOldLogs on folders of
 * dated files, logFileName from a start time, and startLog with a LogManager. makeLogs gives files
 * modification times an hour apart so their age order is known, and logNames builds the names
 * expected to remain. The rows show that a limit of 12 keeps the 11 newest entries, and that a
 * DownFileProcess folder takes a place by age but is never deleted.
 */
#include "app/logsetup.h"

#include <logmanager.h>

#include <QtTest>

class tst_LogSetup : public QObject
{
    Q_OBJECT

private:
    // Entries of folder besides "." and "..", sorted by name.
    static QStringList entries(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Sorted so the comparison does not depend on the order the file system lists entries.
        names.sort();
        return names;
    }

    // Creates files named "log01" (newest) to "logNN" (oldest), an hour apart and all older than
    // now, or all newer than now when inFuture (so a folder made now is then the oldest entry).
    static bool makeLogs(const QString &folder, int count, bool inFuture)
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 1; i <= count; ++i) {
            QFile file(folder + QStringLiteral("/log%1").arg(i, 2, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            const QDateTime time
                = inFuture ? now.addSecs(3600 * (count + 1 - i)) : now.addSecs(-3600 * i);
            if (!file.setFileTime(time, QFileDevice::FileModificationTime))
                return false;
        }
        return true;
    }

    static QStringList logNames(int from, int to)
    {
        QStringList names;
        for (int i = from; i <= to; ++i)
            names << QStringLiteral("log%1").arg(i, 2, 10, QLatin1Char('0'));
        return names;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void logDirIsUnderTheCacheFolder()
    {
        const QString expected
            = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QLatin1String("/tst_logsetup/log");
        // The folder is removed first so the call must create it.
        QDir(expected).removeRecursively();
        QCOMPARE(getLogDirPath(), QDir::cleanPath(expected));
        QVERIFY(QFileInfo(expected).isDir());
    }

    void removeOldLogs_data()
    {
        QTest::addColumn<int>("logs");
        QTest::addColumn<QString>("downFileProcess"); // none, or the folder's age among the logs
        QTest::addColumn<QStringList>("remaining");

        QTest::newRow("12 logs: the 11 newest stay") << 12 << QString() << logNames(1, 11);
        QTest::newRow("11 logs: nothing is deleted") << 11 << QString() << logNames(1, 11);
        QTest::newRow("3 logs: nothing is deleted") << 3 << QString() << logNames(1, 3);
        // The folder, made now, is newer than every log, so it takes one of the 11 places and
        // log11 and log12 go.
        QTest::newRow("newest folder counts, two logs go")
            << 12 << "newest" << logNames(1, 10) + QStringList { "DownFileProcess" };
        // The logs lie in the future, making the folder the oldest entry; it is passed over rather
        // than deleted, and the 11 newest logs stay.
        QTest::newRow("oldest folder is handled but stays")
            << 12 << "oldest" << logNames(1, 11) + QStringList { "DownFileProcess" };
    }

    void removeOldLogs()
    {
        QFETCH(int, logs);
        QFETCH(QString, downFileProcess);
        QFETCH(QStringList, remaining);

        QTemporaryDir dir;
        if (!downFileProcess.isEmpty())
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("DownFileProcess")));
        // Only the "oldest" row dates the logs in the future.
        QVERIFY(makeLogs(dir.path(), logs, downFileProcess == QLatin1String("oldest")));

        ::removeOldLogs(12, dir.path());
        // Sorted to match entries(), which also sorts.
        remaining.sort();
        QCOMPARE(entries(dir.path()), remaining);
    }

    void missingFolderIsLeftAlone()
    {
        QTemporaryDir dir;
        ::removeOldLogs(12, dir.filePath(QStringLiteral("absent")));
        // Pruning a folder that does not exist must not create it.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("absent"))));
    }

    void logFileName_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("name");

        // The name is the date and time as yyyyMMddhhmmss, each part zero-padded: 7:08:09 gives
        // 070809.
        QTest::newRow("morning") << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))
                                 << "Update_Log_20240305070809";
        // Hour 23 shows the hours run from 0 to 23.
        QTest::newRow("24-hour clock")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 5, 6)) << "Update_Log_20241231230506";
    }

    void logFileName()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, name);
        QCOMPARE(::logFileName(start), name);
    }

    void startLogWritesThenPrunes()
    {
        // startLog writes its log into the Update folder below the log folder, the same folder it
        // prunes.
        const QString updateDir = getLogDirPath() + QLatin1String("/Update");
        QDir(updateDir).removeRecursively();
        QVERIFY(QDir().mkpath(updateDir));
        QVERIFY(makeLogs(updateDir, 12, false));

        LogManager manager;
        startLog(manager);
        // Written after startLog, and read back while the manager is still alive.
        qDebug() << "started";

        // The new log counts among the 11 kept, so the two oldest old ones went.
        const QStringList names = entries(updateDir);
        QCOMPARE(names.size(), 11);
        const QStringList newLogs
            = names.filter(QRegularExpression(QStringLiteral(R"(^Update_Log_\d{14}\.log$)")));
        QCOMPARE(newLogs.size(), 1);
        // Only log01 to log10 remain: log11 and log12, the two oldest, went.
        QCOMPARE(names.filter(QRegularExpression(QStringLiteral("^log\\d\\d$"))), logNames(1, 10));
        QFile log(updateDir + QLatin1Char('/') + newLogs.first());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("| started"));
    }
};

QTEST_GUILESS_MAIN(tst_LogSetup)
#include "tst_logsetup.moc"
