#include "loopbackhost.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real Updater and testhost programs, run as processes the way a host would run them.
class tst_UpdaterProcess : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    static QString program(const QString &name)
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(name);
    }

    // The children write logs and settings; keep them out of the real user's folders.
    void isolate(QProcess &process) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
        process.setProcessEnvironment(environment);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_home.isValid());
        QVERIFY(QFileInfo::exists(program("Updater")));
        QVERIFY(QFileInfo::exists(program("testhost")));
    }

    // The host closing the link ends the updater at once with exit code 0.
    void updaterEndsWhenTheHostCloses()
    {
        LoopbackHost host;
        QVERIFY(host.isListening());
        QProcess updater;
        isolate(updater);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        QSignalSpy finished(&updater, &QProcess::finished);
        updater.start(program("Updater"),
                      { "Module-7", host.url().toString(), "en", "TestOrg", "TestApp" });
        QVERIFY(updater.waitForStarted());

        QVERIFY(host.waitForClient());
        QCOMPARE(host.nextFrame(), QStringLiteral("Module-7|1"));

        QElapsedTimer sinceClose;
        sinceClose.start();
        host.close();
        QVERIFY(finished.wait(10000));
        qInfo() << "updater ended" << sinceClose.elapsed() << "ms after the link closed";
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);
    }

    void testhostPlaysItsScript()
    {
        const QString script = QFINDTESTDATA("testhost-script.json");
        QVERIFY(!script.isEmpty());

        QProcess testhost;
        isolate(testhost);
        testhost.setProcessChannelMode(QProcess::SeparateChannels);
        testhost.start(program("testhost"), { "--name", "Scripted", "--timeout", "30000", script });
        QVERIFY(testhost.waitForFinished(40000));
        const QStringList lines = QString::fromUtf8(testhost.readAllStandardOutput()).split('\n');

        QCOMPARE(testhost.exitCode(), 0);
        const QStringList expected {
            "recv: Scripted|1",
            R"(send: {"code":"setStyle","font":"Noto Sans","style":{"主题":"dark"}})",
            R"(send: not json\nat all)",
            R"(send: {"code":"activateWindow"})",
            "testhost: closing the link",
            "testhost: link closed",
        };
        qsizetype at = 0;
        for (const QString &line : expected) {
            at = lines.indexOf(line, at);
            QVERIFY2(at >= 0, qPrintable("missing or out of order: " + line));
        }
        QVERIFY(lines
                    .filter(QRegularExpression("^testhost: updater exited with code 0, \\d+ ms "
                                               "after the link closed$"))
                    .size()
                == 1);
    }

    void testhostReportsAnUpdaterThatCannotStart()
    {
        QProcess testhost;
        testhost.start(program("testhost"), { "--updater", m_home.filePath("missing") });
        QVERIFY(testhost.waitForFinished(20000));
        QCOMPARE(testhost.exitCode(), 3);
        QVERIFY(testhost.readAllStandardOutput().contains("testhost: cannot start the updater"));
    }
};

QTEST_GUILESS_MAIN(tst_UpdaterProcess)
#include "tst_updaterprocess.moc"
