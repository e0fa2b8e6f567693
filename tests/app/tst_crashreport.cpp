/*
 * Each test runs the crash helper as its own process with a fresh log folder and a failure kind,
 * waits for it to die, then reads crash.log from that folder. The first test checks, for each
 * kind, that the helper ends by the listed signal and that everything after "about to crash" is
 * the report alone: a start marker, the three scopes still open from outer to inner, then an end
 * marker. The second checks that the single end record carries the Error level, the handler's
 * source file and its signature.
 */
#include <QtTest>

#include <signal.h>

// Runs a helper that dies inside nested trace scopes and reads the crash report in its log.
class tst_CrashReport : public QObject
{
    Q_OBJECT

private:
    // The text part of every log line.
    static QStringList logTexts(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable log gives an empty list, so the later search for the start line
        // fails.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList texts;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            // Only the text after the first " | " is kept, which drops the date, level and source;
            // the empty piece after the final line break is skipped.
            if (!line.isEmpty())
                texts << line.section(QLatin1String(" | "), 1);
        }
        return texts;
    }

private slots:
    void reportThenDefaultAction_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("signalNumber");

        QTest::newRow("segmentation fault") << "segv" << SIGSEGV;
        // Running out of stack ends in SIGSEGV as well, so this row expects the same signal as a
        // plain null store.
        QTest::newRow("stack overflow") << "stack" << SIGSEGV;
        QTest::newRow("abort") << "abort" << SIGABRT;
        QTest::newRow("bus error") << "bus" << SIGBUS;
        QTest::newRow("arithmetic error") << "fpe" << SIGFPE;
        QTest::newRow("illegal instruction") << "ill" << SIGILL;
        QTest::newRow("inside the allocator, its lock held") << "malloc" << SIGSEGV;
        QTest::newRow("inside the log's write, the log lock held") << "loglock" << SIGSEGV;
    }

    void reportThenDefaultAction()
    {
        QFETCH(QString, kind);
        QFETCH(int, signalNumber);

        QTemporaryDir logDir;
        QProcess helper;
        // Only standard error is forwarded, so handler and sanitizer messages show in the test
        // output.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(CRASH_HELPER), { logDir.path(), kind });
        // A report that takes a lock or allocates hangs here instead of ending the process.
        QVERIFY2(helper.waitForFinished(60000), "the crashed helper did not end");
        if (helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 77)
            QSKIP("the helper cannot hook the allocator in this build (sanitizers)");
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        // For a process killed by a signal, QProcess reports the signal number.
        QCOMPARE(helper.exitCode(), signalNumber);

        const QStringList texts = logTexts(logDir.filePath(QStringLiteral("crash.log")));
        const qsizetype start = texts.indexOf(QStringLiteral("about to crash"));
        QVERIFY2(start >= 0, qPrintable(texts.join(QLatin1Char('\n'))));
        // Comparing the whole tail means no line may follow the end marker, and the scope that
        // ended before the crash must not appear.
        QCOMPARE(texts.mid(start + 1),
                 QStringList({ "3-------------------------------------errStart",
                               "MainWindow::int main(int argc, char *argv[])-Version:V2.0.0.0",
                               "MainWindow::onUpdateInfo", "UpdateManager::checkUpdate()",
                               "-------------------------------------errEnd" }));
    }

    void recordsCarryLevelAndHandlerSignature()
    {
        QTemporaryDir logDir;
        QProcess helper;
        helper.start(QStringLiteral(CRASH_HELPER), { logDir.path(), QStringLiteral("abort") });
        QVERIFY(helper.waitForFinished(30000));

        QFile file(logDir.filePath(QStringLiteral("crash.log")));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        const QStringList records = lines.filter(QStringLiteral("errEnd"));
        // Unlike logTexts, these are whole lines, so the level and source in front of " | " can be
        // checked.
        QCOMPARE(records.size(), 1);
        QVERIFY2(records.first().contains(QStringLiteral("[Error] crashhandler.cpp:")),
                 qPrintable(records.first()));
        QVERIFY(records.first().contains(
            QStringLiteral("long __cdecl CreateCrashHandler(struct _EXCEPTION_POINTERS *)")));
    }
};

QTEST_GUILESS_MAIN(tst_CrashReport)
#include "tst_crashreport.moc"
