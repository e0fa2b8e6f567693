#include "runnerarguments.h"
#include "setuprunner.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
QString base64Json(const QVariantMap &map)
{
    return QString::fromLatin1(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact).toBase64());
}
} // namespace

class tst_SetupRunner : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_host;
    QString m_package;

    QString recordPath() const { return m_dir.filePath(QStringLiteral("record.txt")); }

    QStringList recorded() const
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString runnerLog() const
    {
        QDirIterator it(m_dir.filePath(QStringLiteral("cache/Updater/log/SetupRunner")),
                        { QStringLiteral("SetupRunner_Log_*.log") }, QDir::Files);
        QString text;
        while (it.hasNext()) {
            QFile file(it.next());
            file.open(QIODevice::ReadOnly);
            text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QStringList handOff(const QString &package, const QString &host, int timeoutMs = 5000) const
    {
        return { package,
                 host,
                 base64Json({ { QStringLiteral("主色"), QStringLiteral("#202020") } }),
                 QStringLiteral("en"),
                 base64Json({ { QStringLiteral("exeFile"), host } }),
                 QString::number(timeoutMs) };
    }

    void prepare(QProcess &process, const QString &program, const QStringList &args,
                 int exitCode = 0) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUNNERPROBE_RECORD"), recordPath());
        env.insert(QStringLiteral("RUNNERPROBE_EXIT"), QString::number(exitCode));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        process.setProcessEnvironment(env);
        process.setProgram(program);
        process.setArguments(args);
    }

    void startHeldHost(QProcess &host) const
    {
        prepare(host, m_host, { QStringLiteral("hold") });
        host.start();
        QVERIFY(host.waitForStarted());
        QTRY_COMPARE(recorded(), QStringList { QStringLiteral("Host hold") });
    }

    void finish(QProcess &runner, int expectedCode) const
    {
        QVERIFY(runner.waitForFinished(30000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), expectedCode);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_host = m_dir.filePath(QStringLiteral("app/Host"));
        m_package = m_dir.filePath(QStringLiteral("Setup.exe"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("app"))));
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH), m_host));
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH), m_package));
    }

    void init()
    {
        QFile::remove(recordPath());
        QDir(m_dir.filePath(QStringLiteral("cache"))).removeRecursively();
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("warnings");

        const QStringList six
            = handOff(QStringLiteral("/tmp/App2.0.exe"), QStringLiteral("/opt/App"), 65000);
        QTest::newRow("six: elevated") << six << true << true << 65000 << 0;
        QTest::newRow("seven: marker isAdmini")
            << six + QStringList { QStringLiteral("isAdmini") } << true << false << 65000 << 0;
        QTest::newRow("seven: unknown marker")
            << six + QStringList { QStringLiteral("admin") } << false << true << 0 << 0;
        QTest::newRow("five") << six.mid(0, 5) << false << true << 0 << 0;
        QStringList badTimeout = six;
        badTimeout[5] = QStringLiteral("65s");
        QTest::newRow("time-out not a number") << badTimeout << false << true << 0 << 0;
        badTimeout[5] = QStringLiteral("-1");
        QTest::newRow("negative time-out") << badTimeout << false << true << 0 << 0;
        QStringList badJson = six;
        badJson[2] = QStringLiteral("not base64!");
        badJson[4] = QString::fromLatin1(QByteArray("[1,2]").toBase64());
        QTest::newRow("style and exeFile undecodable: noted, ignored")
            << badJson << true << true << 65000 << 2;
        QStringList otherExe = six;
        otherExe[4] = base64Json({ { QStringLiteral("exeFile"), QStringLiteral("/opt/Other") } });
        QTest::newRow("exeFile differs: noted") << otherExe << true << true << 65000 << 1;
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        RunnerArguments parsed;
        QString error;
        QCOMPARE(parsed.parse(args, &error), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (!ok)
            return;
        QTEST(parsed.elevated, "elevated");
        QTEST(parsed.timeoutMs, "timeoutMs");
        QTEST(int(parsed.warnings.size()), "warnings");
        QCOMPARE(parsed.packagePath, args.at(0));
        QCOMPARE(parsed.hostPath, args.at(1));
        QCOMPARE(parsed.language, QStringLiteral("en"));
    }

    void decodesStyleAndExeFile()
    {
        RunnerArguments parsed;
        QString error;
        QVERIFY(parsed.parse(handOff(m_package, m_host), &error));
        QCOMPARE(parsed.style.value(QStringLiteral("主色")).toString(), QStringLiteral("#202020"));
        QCOMPARE(parsed.exeFile, m_host);
    }

    void waitsForHostThenRunsPackageThenRestartsHost()
    {
        QProcess host;
        startHeldHost(host);

        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host));
        runner.start();
        QTRY_VERIFY(runnerLog().contains(QStringLiteral("waiting up to 5000 ms for the host")));
        QCOMPARE(runner.state(), QProcess::Running);

        host.closeWriteChannel();
        finish(runner, SetupRunner::Success);
        QTRY_COMPARE(recorded(),
                     QStringList({ QStringLiteral("Host hold"), QStringLiteral("Host ended"),
                                   QStringLiteral("Setup.exe"), QStringLiteral("Host") }));
        const QString log = runnerLog();
        QVERIFY(log.contains(QStringLiteral("the host has ended")));
        QVERIFY(log.contains(QStringLiteral("the package ended with exit code 0")));
        QVERIFY(log.contains(QStringLiteral("starting the host again")));
        QTRY_COMPARE(host.state(), QProcess::NotRunning);
    }

    void hostOutlivingTimeoutIsNotStartedTwice()
    {
        QProcess host;
        startHeldHost(host);

        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH),
                handOff(m_package, m_host, 300) + QStringList { QStringLiteral("isAdmini") });
        runner.start();
        finish(runner, SetupRunner::Success);
        QCOMPARE(recorded(),
                 QStringList({ QStringLiteral("Host hold"), QStringLiteral("Setup.exe") }));
        const QString log = runnerLog();
        QVERIFY(log.contains(QStringLiteral("still running after 300 ms")));
        QVERIFY(log.contains(QStringLiteral("it is not started again")));

        host.closeWriteChannel();
        QTRY_COMPARE(host.state(), QProcess::NotRunning);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("hostPath");
        QTest::addColumn<int>("packageExitCode");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<QStringList>("expectedRecord");
        QTest::addColumn<QString>("logText");

        const QString missing = QDir::tempPath() + QStringLiteral("/no-such-file-here/App.exe");
        QTest::newRow("package missing: host started again")
            << missing << QString() << 0 << int(SetupRunner::PackageMissing)
            << QStringList { QStringLiteral("Host") }
            << QStringLiteral("does not exist; only the host");
        QTest::newRow("host missing: nothing started")
            << QString() << missing << 0 << int(SetupRunner::HostMissing) << QStringList()
            << QStringLiteral("does not exist; nothing is started");
        QTest::newRow("package fails: host started again")
            << QString() << QString() << 7 << int(SetupRunner::PackageFailed)
            << QStringList({ QStringLiteral("Setup.exe"), QStringLiteral("Host") })
            << QStringLiteral("the package ended with exit code 7");
    }

    void failures()
    {
        QFETCH(QString, package);
        QFETCH(QString, hostPath);
        QFETCH(int, packageExitCode);
        QFETCH(QStringList, expectedRecord);
        QFETCH(QString, logText);

        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH),
                handOff(package.isEmpty() ? m_package : package,
                        hostPath.isEmpty() ? m_host : hostPath),
                packageExitCode);
        runner.start();
        QFETCH(int, expectedCode);
        finish(runner, expectedCode);
        QTRY_COMPARE(recorded(), expectedRecord);
        QVERIFY2(runnerLog().contains(logText), qPrintable(runnerLog()));
    }

    void outputPipeWithoutReaderDoesNotStopTheHandOff()
    {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        ::close(fds[0]);
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host));
        runner.setChildProcessModifier([fd = fds[1]] { ::dup2(fd, STDERR_FILENO); });
        runner.start();
        ::close(fds[1]);
        finish(runner, SetupRunner::Success);
        QTRY_COMPARE(recorded(),
                     QStringList({ QStringLiteral("Setup.exe"), QStringLiteral("Host") }));
    }

    void badCommandLineStartsNothing()
    {
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host).mid(0, 5));
        runner.setProcessChannelMode(QProcess::SeparateChannels);
        runner.start();
        finish(runner, SetupRunner::BadArguments);
        // Said on standard error, and no log file made for it.
        const QString said = QString::fromUtf8(runner.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("SetupRunner: bad command line: expected 6 or 7 "
                                              "arguments, got 5")),
                 qPrintable(said));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("cache/Updater/log/SetupRunner"))));
        QVERIFY(recorded().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SetupRunner)
#include "tst_setuprunner.moc"
