/*
 * Tests how the updater picks its mode from the command line, both by calling processMode,
 * guiArguments and Platform::wantsHighDpiScaling directly and by running the built executable.
 * Each process run gets a Sandbox whose environment points home, cache, config and data at fresh
 * folders and whose working directory is its own work folder; written() then shows what the run
 * left behind. makeInstallation copies the executable beside a PublicPlugin folder so worker mode
 * can load the test download plug-in. Rejected command lines must end with -1 and write nothing,
 * and gui mode must start its log and prune old ones.
 */
#include "app/processmode.h"
#include "platform/platform.h"

#include <QtTest>

// The mode test as a table, then the real executable run as a process in each mode with its own
// home and cache folders.
class tst_ProcessModes : public QObject
{
    Q_OBJECT

private:
    // A fresh home, cache folder and working folder for one run of the executable.
    struct Sandbox
    {
        // Removed with the Sandbox, so every folder of a run goes when the test function returns.
        QTemporaryDir root;
        QString path(const QString &name) const { return root.filePath(name); }

        QProcessEnvironment environment() const
        {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The child does not share this process's test mode, so its standard locations are
            // moved by environment variables instead.
            env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
            // The offscreen platform lets gui mode start without a display, and removing DISPLAY
            // keeps the child off any real X server.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.remove(QStringLiteral("DISPLAY"));
            return env;
        }

        bool prepare() const
        {
            QDir dir(root.path());
            for (const char *name : { "home", "cache", "config", "data", "work" }) {
                // mkdir fails when the folder already exists, and the first failure ends
                // preparation with false.
                if (!dir.mkdir(QLatin1String(name)))
                    return false;
            }
            return true;
        }

        // Everything below the sandbox except the empty folders prepare() made.
        QStringList written() const
        {
            QStringList out;
            QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString relative = QDir(root.path()).relativeFilePath(it.next());
                // Top-level folders are left out, so the five empty ones prepare() made do not
                // count, while a file directly in the root or anything deeper is listed; for
                // example cache/Updater is reported but cache alone is not.
                if (relative.contains(QLatin1Char('/')) || !it.fileInfo().isDir())
                    out << relative;
            }
            return out;
        }

        void start(QProcess &process, const QString &program, const QStringList &arguments,
                   QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) const
        {
            process.setProcessEnvironment(environment());
            process.setWorkingDirectory(path(QStringLiteral("work")));
            // Output is forwarded to the test's console by default; the rejected-line test asks
            // for separate channels so it can read standard error.
            process.setProcessChannelMode(channels);
            process.start(program, arguments);
        }
    };

    // A copy of the executable with a PublicPlugin folder beside it; the task-relay plug-in sits
    // in a sub-folder, which the loader searches too.
    static bool makeInstallation(const QString &folder, bool withPlugins)
    {
        const QString plugins = folder + QLatin1String("/PublicPlugin");
        // mkpath creates PublicPlugin and its relay sub-folder in one step, so both exist even
        // without plug-ins.
        if (!QDir().mkpath(plugins + QLatin1String("/relay")))
            return false;
        if (!QFile::copy(QStringLiteral(UPDATER_EXECUTABLE), folder + QLatin1String("/Updater")))
            return false;
        if (!withPlugins)
            return true;
        // The download plug-in goes straight into PublicPlugin, the task-relay plug-in into the
        // relay sub-folder.
        return QFile::copy(QStringLiteral(TEST_BULKFETCH_PLUGIN),
                           plugins + QLatin1Char('/')
                               + QFileInfo(QStringLiteral(TEST_BULKFETCH_PLUGIN)).fileName())
            && QFile::copy(QStringLiteral(TEST_TASKRELAY_PLUGIN),
                           plugins + QLatin1String("/relay/")
                               + QFileInfo(QStringLiteral(TEST_TASKRELAY_PLUGIN)).fileName());
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void modeTest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");

        const int worker = int(ProcessMode::Worker);
        const int gui = int(ProcessMode::Gui);
        const int rejected = int(ProcessMode::Rejected);
        // From the rows: exactly 5 entries with "BulkFetchPlugin" in index 1, matched
        // case-sensitively anywhere inside the text, give Worker; 6 or more entries give Gui,
        // marker or not; everything else, including the marker in index 2 or only 4 entries, is
        // Rejected.
        QTest::newRow("5 entries, marker inside a longer text")
            << QStringList { "Updater", "--BulkFetchPlugin.dll--", "a", "b", "c" } << worker;
        QTest::newRow("5 entries, marker alone")
            << QStringList { "Updater", "BulkFetchPlugin", "a", "b", "c" } << worker;
        QTest::newRow("5 entries, marker in another letter case")
            << QStringList { "Updater", "bulkfetchplugin", "a", "b", "c" } << rejected;
        QTest::newRow("5 entries, no marker")
            << QStringList { "Updater", "module", "ws://127.0.0.1:1", "en", "org" } << rejected;
        QTest::newRow("5 entries, marker only in index 2")
            << QStringList { "Updater", "module", "BulkFetchPlugin", "en", "org" } << rejected;
        QTest::newRow("6 entries with the marker")
            << QStringList { "Updater", "BulkFetchPlugin", "a", "b", "c", "d" } << gui;
        QTest::newRow("6 entries")
            << QStringList { "Updater", "module", "ws://127.0.0.1:1", "en", "org", "app" } << gui;
        QTest::newRow("8 entries")
            << QStringList { "Updater", "m", "u", "en", "org", "app", "x", "y" } << gui;
        QTest::newRow("4 entries with the marker")
            << QStringList { "Updater", "BulkFetchPlugin", "a", "b" } << rejected;
        QTest::newRow("program name only") << QStringList { "Updater" } << rejected;
    }

    void modeTest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);

        QList<QByteArray> bytes;
        for (const QString &argument : arguments)
            bytes << argument.toLocal8Bit();
        QList<char *> argv;
        // The byte arrays in bytes own the text, so argv's pointers stay valid only while bytes
        // lives; the trailing null mirrors a real argv, and argc counts only the strings.
        for (QByteArray &argument : bytes)
            argv << argument.data();
        argv << nullptr;
        QCOMPARE(int(processMode(int(arguments.size()), argv.data())), mode);
    }

    void guiArgumentsIgnoreExtraEntries()
    {
        char *argv[] = { const_cast<char *>("Updater"),
                         const_cast<char *>("module"),
                         const_cast<char *>("ws://127.0.0.1:9"),
                         const_cast<char *>("zh"),
                         const_cast<char *>("Org"),
                         const_cast<char *>("App"),
                         const_cast<char *>("extra"),
                         nullptr };
        // The five entries after the program name fill the fields in order, and the seventh,
        // "extra", is ignored.
        const GuiArguments arguments = guiArguments(argv);
        QCOMPARE(arguments.moduleName, QStringLiteral("module"));
        QCOMPARE(arguments.hostUrl, QStringLiteral("ws://127.0.0.1:9"));
        QCOMPARE(arguments.language, QStringLiteral("zh"));
        QCOMPARE(arguments.organisation, QStringLiteral("Org"));
        QCOMPARE(arguments.application, QStringLiteral("App"));
    }

    void screenScalingRule_data()
    {
        QTest::addColumn<int>("logical");
        QTest::addColumn<int>("physical");
        QTest::addColumn<bool>("wanted");

        // Scaling is not wanted only when the screen is scaled (physical larger than logical) and
        // the logical width is below 1500: 1499 of 2998 is refused, 1500 of 3000 and any unscaled
        // width are accepted.
        QTest::newRow("scaled 1280 of 2560") << 1280 << 2560 << false;
        QTest::newRow("scaled 1499 of 2998") << 1499 << 2998 << false;
        QTest::newRow("scaled 1500 of 3000") << 1500 << 3000 << true;
        QTest::newRow("scaled 1600 of 3200") << 1600 << 3200 << true;
        QTest::newRow("unscaled 1024") << 1024 << 1024 << true;
        QTest::newRow("unscaled 3840") << 3840 << 3840 << true;
    }

    void screenScalingRule()
    {
        QFETCH(int, logical);
        QFETCH(int, physical);
        QFETCH(bool, wanted);
        QCOMPARE(Platform::wantsHighDpiScaling({ logical, physical }), wanted);
    }

    void rejectedCommandLineWritesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");

        QTest::newRow("no arguments") << QStringList();
        // These lists leave out the program name, which the started process gets as argv[0], so
        // three arguments here make the 4 entries of the row's name.
        QTest::newRow("4 entries") << QStringList { "module", "ws://127.0.0.1:1", "en" };
        QTest::newRow("5 entries without the marker")
            << QStringList { "module", "ws://127.0.0.1:1", "en", "org" };
        // Four arguments make 5 entries, but the lower-case marker does not match, so the line is
        // rejected.
        QTest::newRow("5 entries, marker in lower case")
            << QStringList { "bulkfetchplugin", "a", "b", "c" };
    }

    void rejectedCommandLineWritesNothing()
    {
        QFETCH(QStringList, arguments);

        Sandbox sandbox;
        QVERIFY(sandbox.prepare());
        QProcess updater;
        sandbox.start(updater, QStringLiteral(UPDATER_EXECUTABLE), arguments,
                      QProcess::SeparateChannels);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        // An exit status of -1 arrives as 255; narrowing both sides to qint8 makes them compare as
        // -1.
        QCOMPARE(qint8(updater.exitCode()), qint8(-1));
        // A rejected line must leave no file anywhere, not even a log.
        QCOMPARE(sandbox.written(), QStringList());
        // A short usage and the version on standard error, nothing on standard output.
        const QByteArray said = updater.readAllStandardError();
        // Adjacent string literals join at compile time, so the expected prefix includes the built
        // version.
        QVERIFY2(said.startsWith("Updater " UPDATER_VERSION ": "), said.constData());
        QVERIFY2(said.contains("Usage: Updater <module name> <host WebSocket URL> <language code> "
                               "<organisation> <application>"),
                 said.constData());
        QCOMPARE(updater.readAllStandardOutput(), QByteArray());
    }

    void workerModeRunsTheDownloadPlugin()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.prepare());
        const QString installation = sandbox.path(QStringLiteral("app"));
        QVERIFY(makeInstallation(installation, true));
        const QString report = sandbox.path(QStringLiteral("work/worker.txt"));

        QProcess updater;
        // The marker sits inside the first argument and four arguments make 5 entries, so this run
        // takes worker mode.
        const QStringList arguments { "task-BulkFetchPlugin-1", report, "third", "fourth" };
        sandbox.start(updater, installation + QLatin1String("/Updater"), arguments);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 42);

        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList received = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
        received.removeAll(QString());
        // The file must hold six non-empty lines: the four arguments in order at indices 1 to 4
        // and "first" last; the first line is not checked.
        QCOMPARE(received.size(), 6);
        QCOMPARE(received.mid(1, 4), arguments);
        QCOMPARE(received.last(), QStringLiteral("first"));
        // Worker mode is expected to create DownFileProcess inside the sandbox cache, in the
        // Update log folder that tst_logsetup's pruning rows treat specially.
        QVERIFY(QFileInfo(sandbox.path(QStringLiteral("cache/Updater/log/Update/DownFileProcess")))
                    .isDir());
    }

    void workerModeWithoutPluginEndsWithError()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.prepare());
        const QString installation = sandbox.path(QStringLiteral("app"));
        // Only the executable and the empty PublicPlugin and relay folders, so no download plug-in
        // can be found.
        QVERIFY(makeInstallation(installation, false));

        QProcess updater;
        // The marker alone with five entries selects worker mode, which must then fail with -1.
        sandbox.start(updater, installation + QLatin1String("/Updater"),
                      { "BulkFetchPlugin", "a", "b", "c" });
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(qint8(updater.exitCode()), qint8(-1));
    }

    void guiModeStartsItsLogAndPrunes()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.prepare());
        const QString updateLogs = sandbox.path(QStringLiteral("cache/Updater/log/Update"));
        QVERIFY(QDir().mkpath(updateLogs));
        for (int i = 1; i <= 12; ++i) {
            // Twelve old logs dated 1 to 12 days back, old01 newest; the "old" in their names
            // keeps them apart from the new log in the patterns below.
            QFile old(updateLogs
                      + QStringLiteral("/Update_Log_old%1.log").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-i),
                                    QFileDevice::FileModificationTime));
        }

        QProcess updater;
        sandbox.start(updater, QStringLiteral(UPDATER_EXECUTABLE),
                      { "BulkFetchPlugin", "ws://127.0.0.1:9", "en", "Org", "App" });
        QVERIFY(updater.waitForStarted());
        const auto newLogs
            = [&] { return QDir(updateLogs).entryList({ QStringLiteral("Update_Log_2*.log") }); };
        const auto oldLogs
            = [&] { return QDir(updateLogs).entryList({ QStringLiteral("Update_Log_old*.log") }); };
        // The event loop never ends by itself here: watch the log, then stop the process.
        QTRY_COMPARE_WITH_TIMEOUT(newLogs().size(), 1, 20000);
        // 12 old logs plus the new one make 13; pruning keeps 11 entries, so two old logs go and
        // 10 remain.
        QTRY_COMPARE_WITH_TIMEOUT(oldLogs().size(), 10, 20000);
        QCOMPARE(updater.state(), QProcess::Running);
        updater.kill();
        QVERIFY(updater.waitForFinished(30000));
        // The survivors are old01 to old10: the two oldest, old11 and old12, were removed.
        QCOMPARE(oldLogs().first(), QStringLiteral("Update_Log_old01.log"));
        QCOMPARE(oldLogs().last(), QStringLiteral("Update_Log_old10.log"));
    }
};

QTEST_GUILESS_MAIN(tst_ProcessModes)
#include "tst_processmodes.moc"
