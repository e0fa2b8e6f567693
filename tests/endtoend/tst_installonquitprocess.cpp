#include "installedbuild.h"
#include "networkmanagerstandin.h"
#include "testfiles.h"
#include "updateserverprocess.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Install on quit with every part real: the installed updater and launcher with the vendor's
// Updater.ini, the update server, the test host, which closes its link as a quitting program does,
// and a package that records what it was started with.
class tst_InstallOnQuitProcess : public QObject
{
    Q_OBJECT

private:
    // Holds every folder the tests use; path() and installed() resolve names inside it.
    QTemporaryDir m_dir;
    // Not metered; it keeps the updater off any NetworkManager of the machine.
    NetworkManagerStandIn m_networkManager;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString installed(const QString &name) const { return path(QStringLiteral("install/") + name); }
    QString workingFolder() const
    {
        // The folder the tests expect the updater to work in under TMPDIR, named by the effective
        // uid: uid 1000 gives temp/Updater-1000, where the partial Setup2.0.1.exe_0 and the
        // package's run folder are looked for.
        return path(QStringLiteral("temp/Updater-%1").arg(::geteuid()));
    }

    QProcessEnvironment environment() const
    {
        // Starts from the system environment so PATH and the rest stay, then redirects cache,
        // config and temporary folders into m_dir.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets GUI processes start without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("temp")));
        // The package script and the Host probe append their lines to this file, which recorded()
        // reads back.
        env.insert(QStringLiteral("RUNNERPROBE_RECORD"), path(QStringLiteral("record.txt")));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_networkManager.address());
        return env;
    }

    QStringList recorded() const
    {
        // SkipEmptyParts drops the piece after the last newline, so each appended line is one
        // entry and an empty record compares equal to an empty list.
        return QString::fromUtf8(readFile(path(QStringLiteral("record.txt"))))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    QString logs(const QString &folder) const
    {
        QString text;
        // Concatenates every .log in the subfolder in iteration order, so callers only search it
        // with contains().
        QDirIterator it(path(QStringLiteral("cache/Updater/log/") + folder), { "*.log" },
                        QDir::Files);
        while (it.hasNext())
            text += QString::fromUtf8(readFile(it.next()));
        return text;
    }

    // The release: a script package of about size bytes that records its folder and arguments.
    bool startServer(UpdateServerProcess &server, int size, const QJsonObject &extra = {})
    {
        // Each run appends one line, "in <folder>: " then each argument in brackets; --quiet and
        // "--dir=/opt/Acme Notes" give "in F: [--quiet][--dir=/opt/Acme Notes]".
        QByteArray script = "#!/bin/sh\nprintf 'in %s: ' \"$PWD\" >> \"$RUNNERPROBE_RECORD\"\n"
                            "printf '[%s]' \"$@\" >> \"$RUNNERPROBE_RECORD\"\n"
                            "echo >> \"$RUNNERPROBE_RECORD\"\nexit 0\n";
        // Pads with a comment line, '#' plus fill plus '\n' being the 2 subtracted, so a 150-byte
        // script and size 4096 get 3944 x's; qMax keeps the fill at zero when size is below the
        // script's length.
        script += '#' + QByteArray(qMax(0, size - int(script.size()) - 2), 'x') + '\n';
        QJsonObject config { { QStringLiteral("version"), QStringLiteral("2.0.1") },
                             { QStringLiteral("package"), QStringLiteral("release/Setup.exe") },
                             { QStringLiteral("notes"), QStringLiteral("Quieter.") } };
        // extra adds or overrides keys, such as rateLimit to slow the download or a wrong md5.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            config.insert(it.key(), it.value());
        // The server is started only after both files were written.
        return writeFile(path(QStringLiteral("release/Setup.exe")), script)
            && writeFile(path(QStringLiteral("release.json")), QJsonDocument(config).toJson())
            && server.start(path(QStringLiteral("release.json")));
    }

    // Runs the test host, which starts the installed updater, sends "setUpdate" with install on
    // quit (and the host's process id, when given) and closes its link after the frame closeAfter
    // (and delayMs); its output.
    QString runHost(const UpdateServerProcess &server, const QString &closeAfter, int delayMs = 0,
                    qint64 hostPid = 0)
    {
        QProcess host;
        // A host that fails to start or runs past 150 s yields an empty string, which then fails
        // the callers' contains() checks.
        if (!startHost(host, server, closeAfter, delayMs, hostPid) || !host.waitForFinished(150000))
            return {};
        return QString::fromUtf8(host.readAll());
    }

    // runHost's start, for a test that acts while the host runs.
    bool startHost(QProcess &host, const UpdateServerProcess &server, const QString &closeAfter,
                   int delayMs = 0, qint64 hostPid = 0)
    {
        const QJsonObject update { { QStringLiteral("code"), QStringLiteral("setUpdate") },
                                   { QStringLiteral("strServerAddr"), server.updateAddress() },
                                   { QStringLiteral("strPid"), QStringLiteral("notes") },
                                   { QStringLiteral("strPlatForm"), QStringLiteral("linux-x64") },
                                   { QStringLiteral("strVersion"), QStringLiteral("1.0.0") },
                                   { QStringLiteral("strLang"), QStringLiteral("en") },
                                   { QStringLiteral("exePath"), path(QStringLiteral("app/Host")) },
                                   { QStringLiteral("installTimeout"), 30000 },
                                   { QStringLiteral("installOnQuit"), true } };
        QJsonObject command = update;
        // hostPid goes in only when positive, so without it the command names no process to wait
        // for.
        if (hostPid > 0)
            command.insert(QStringLiteral("hostPid"), hostPid);
        QJsonArray steps { QJsonObject { { QStringLiteral("send"), command } } };
        // With an empty closeAfter the script holds only the send step; failingPackageRunsNothing
        // runs it that way.
        if (!closeAfter.isEmpty())
            steps.append(QJsonObject { { QStringLiteral("waitFor"), closeAfter },
                                       { QStringLiteral("delay"), delayMs },
                                       { QStringLiteral("close"), true } });
        if (!writeFile(path(QStringLiteral("script.json")),
                       QJsonDocument(QJsonObject { { QStringLiteral("steps"), steps } }).toJson()))
            return false;
        // Merged channels put the host's error output into readAll() too.
        host.setProcessChannelMode(QProcess::MergedChannels);
        // The host's own 120 s timeout stays below the 150 s runHost waits.
        startTestHost(host, environment(), installed(QStringLiteral("Updater")), 120000,
                      path(QStringLiteral("script.json")));
        return host.waitForStarted();
    }

    // How long the updater took to end after the link closed, from the test host's line.
    static int msAfterClose(const QString &output)
    {
        // The captured number is the delay in ms; -1 when the line is missing, so ms >= 0 also
        // checks that the updater exited with code 0.
        const QRegularExpression line(
            QStringLiteral("exited with code 0, (\\d+) ms after the link"));
        const QRegularExpressionMatch match = line.match(output);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // Test mode keeps QStandardPaths in this process away from the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // nginx's worker serves the package under its own unprivileged user.
        QVERIFY(QFile::setPermissions(
            m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther));
        for (const char *folder : { "release", "app", "temp", "cache", "config" })
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
        // Every test runs the updater from this installation, not from the build tree.
        QVERIFY(installBuild(path(QStringLiteral("install"))));
        // The probe stands in for the host's program at the exePath sent in setUpdate.
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH), path(QStringLiteral("app/Host"))));
        QVERIFY2(m_networkManager.start(2),
                 "no NetworkManager stand-in (python3-dbusmock, "
                 "dbus-daemon: scripts/setup.sh installs them)");
    }

    void init()
    {
        // Stale records, logs or a partial download from the test before would change the expected
        // lines.
        QFile::remove(path(QStringLiteral("record.txt")));
        QDir(path(QStringLiteral("cache"))).removeRecursively();
        QDir(workingFolder()).removeRecursively();
    }

    void installedWhenTheHostQuits_data()
    {
        QTest::addColumn<QByteArray>("restartSetting");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("the host stays closed") << QByteArray() << false;
        // The setting is appended after the silent arguments, inside the [Update] group.
        QTest::newRow("the vendor asks for a restart")
            << QByteArray("RestartAfterInstallOnQuit=true\n") << true;
    }

    // The host's program, still ending after it closed its link: the launcher waits for its
    // process by id before it runs the package.
    void installedWhenTheHostQuits()
    {
        QFETCH(QByteArray, restartSetting);
        // The silent arguments quote the whole value and escape the inner quotes, so
        // "--dir=/opt/Acme Notes" must reach the package as one argument with its space, as the
        // expected record line checks.
        QVERIFY(writeFile(installed(QStringLiteral("Updater.ini")),
                          "[Update]\nInstallerArguments=--ask\nSilentInstallerArguments=\"--quiet "
                          "\\\"--dir=/opt/Acme Notes\\\"\"\n"
                              + restartSetting));
        UpdateServerProcess server;
        QVERIFY(startServer(server, 4096));
        QProcess program;
        program.setProcessEnvironment(environment());
        // With "hold" the probe records "Host hold" and keeps running until its input closes, then
        // records "Host ended".
        program.start(path(QStringLiteral("app/Host")), { QStringLiteral("hold") });
        QVERIFY(program.waitForStarted());
        // Waits until the probe has recorded, so its process exists before its id is sent.
        QTRY_COMPARE(recorded(), QStringList { QStringLiteral("Host hold") });

        const QString output
            = runHost(server, QStringLiteral("updateReady"), 0, program.processId());
        QVERIFY2(output.contains(R"(recv: {"code":"updateReady","value":"2.0.1"})"),
                 qPrintable(output));
        // Install on quit must not ask the host's program to close.
        QVERIFY2(!output.contains(QStringLiteral("closeApp")), qPrintable(output));
        const int ms = msAfterClose(output);
        QVERIFY2(ms >= 0, qPrintable(output));
        qInfo("The updater ended %d ms after the host closed its link", ms);
        // The updater must hand over to the launcher and end quickly rather than wait for the
        // host's program itself.
        QVERIFY2(ms < 5000, qPrintable(output));

        const QString waiting
            = QStringLiteral("for the host process %1 to end").arg(program.processId());
        QTRY_VERIFY_WITH_TIMEOUT(logs(QStringLiteral("SetupRunner")).contains(waiting), 60000);
        // While the launcher waits, the package must not have run yet.
        QCOMPARE(recorded(), QStringList { QStringLiteral("Host hold") });
        // Closing the probe's input lets it end, which releases the launcher's wait.
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(30000));

        QTRY_VERIFY_WITH_TIMEOUT(logs(QStringLiteral("SetupRunner"))
                                     .contains(QStringLiteral("SetupRunner ends with code 0")),
                                 60000);
        QFETCH(bool, restarted);
        // The order shows the package ran only after the host's program ended; with the restart
        // setting the probe runs again and records "Host".
        QStringList expected {
            QStringLiteral("Host hold"), QStringLiteral("Host ended"),
            QStringLiteral("in %1: [--quiet][--dir=/opt/Acme Notes]").arg(workingFolder())
        };
        if (restarted)
            expected << QStringLiteral("Host");
        QTRY_COMPARE(recorded(), expected);
        QVERIFY(logs(QStringLiteral("Update"))
                    .contains(QStringLiteral("Install on quit: the host quit; the launcher "
                                             "installs the update 2.0.1")));
    }

    // Quitting during the download hands over nothing; the next start resumes it and installs.
    // The package comes in about 16 s; the host quits 5 s after the offer, well inside that.
    void quitDuringTheDownloadThenTheNextStart()
    {
        // Only SilentInstallerArguments is set, so the expected run shows just [--quiet].
        QVERIFY(writeFile(installed(QStringLiteral("Updater.ini")),
                          "[Update]\nSilentInstallerArguments=--quiet\n"));
        UpdateServerProcess server;
        // 2 MiB at 128 KiB/s takes 16 s, longer than the 5 s before the host closes.
        QVERIFY(
            startServer(server, 2 * 1024 * 1024, { { QStringLiteral("rateLimit"), 128 * 1024 } }));

        // The host closes its link 5 s after the offer, while the download still runs.
        QString output = runHost(server, QStringLiteral("isUpdateReminder"), 5000);
        QVERIFY2(msAfterClose(output) >= 0, qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("updateReady")), qPrintable(output));
        // The suffix _0 marks the partial download the next run resumes.
        const QString partial = workingFolder() + QStringLiteral("/Setup2.0.1.exe_0");
        const qint64 kept = QFileInfo(partial).size();
        QVERIFY2(kept > 0, qPrintable(logs(QStringLiteral("Update"))));
        QVERIFY(logs(QStringLiteral("Update"))
                    .contains(QStringLiteral("the host quit before the update 2.0.1 was ready")));
        // Nothing ready means the launcher never started and the package never ran.
        QVERIFY(logs(QStringLiteral("SetupRunner")).isEmpty());
        QVERIFY(recorded().isEmpty());

        // The second run finds the partial file and goes on to updateReady and install.
        output = runHost(server, QStringLiteral("updateReady"));
        QVERIFY2(output.contains(QStringLiteral("updateReady")), qPrintable(output));
        QTRY_VERIFY_WITH_TIMEOUT(logs(QStringLiteral("SetupRunner"))
                                     .contains(QStringLiteral("SetupRunner ends with code 0")),
                                 60000);
        QTRY_COMPARE(recorded(),
                     QStringList { QStringLiteral("in %1: [--quiet]").arg(workingFolder()) });
    }

    // The connection becomes metered halfway through the silent download: the download stops, its
    // partial file stays for the next one to resume, and the update is offered in the dialogs
    // instead of being installed on quit. The package would come in about 16 s; the host quits
    // 25 s after the offer.
    void meteredDuringTheDownloadStopsIt()
    {
        QVERIFY(writeFile(installed(QStringLiteral("Updater.ini")),
                          "[Update]\nSilentInstallerArguments=--quiet\n"));
        UpdateServerProcess server;
        QVERIFY(
            startServer(server, 2 * 1024 * 1024, { { QStringLiteral("rateLimit"), 128 * 1024 } }));
        const auto notMetered = qScopeGuard([this] { m_networkManager.setMetered(2); });
        QProcess host;
        // The host waits 25 s after the offer, past the 16 s the full download would need, so only
        // the metered change can stop it.
        QVERIFY(startHost(host, server, QStringLiteral("isUpdateReminder"), 25000));
        const QString partial = workingFolder() + QStringLiteral("/Setup2.0.1.exe_0");
        // Switches to metered only once bytes arrived, so the download is stopped midway.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 30000);
        QVERIFY(m_networkManager.setMetered(1));

        QVERIFY(host.waitForFinished(150000));
        const QString output = QString::fromUtf8(host.readAll());
        QVERIFY2(msAfterClose(output) >= 0, qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("updateReady")), qPrintable(output));
        QVERIFY(logs(QStringLiteral("Update"))
                    .contains(QStringLiteral("Install on quit: the connection became metered, so "
                                             "the download of the update 2.0.1 stops; it is "
                                             "offered in the dialogs instead")));
        const qint64 kept = QFileInfo(partial).size();
        // The partial file keeps what arrived, fewer than the full 2 MiB.
        QVERIFY2(kept > 0 && kept < 2 * 1024 * 1024, qPrintable(QString::number(kept)));
        // No completed package exists, so nothing could be installed on quit.
        QVERIFY(!QFile::exists(workingFolder() + QStringLiteral("/Setup2.0.1.exe")));
        QVERIFY(logs(QStringLiteral("SetupRunner")).isEmpty());
        QVERIFY(recorded().isEmpty());
    }

    // A package whose digest is wrong runs nothing, is not announced, and the updater ends.
    void failingPackageRunsNothing()
    {
        QVERIFY(writeFile(installed(QStringLiteral("Updater.ini")),
                          "[Update]\nSilentInstallerArguments=--quiet\n"));
        UpdateServerProcess server;
        QVERIFY(startServer(
            server, 4096,
            { { QStringLiteral("md5"), QStringLiteral("0123456789abcdef0123456789abcdef") } }));

        // The host only sends setUpdate, so the updater must end on its own.
        const QString output = runHost(server, QString());
        QVERIFY2(output.contains(QStringLiteral("updater exited with code 0")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("updateReady")), qPrintable(output));
        QVERIFY(logs(QStringLiteral("Update"))
                    .contains(QStringLiteral("Install on quit: the package of the update 2.0.1 "
                                             "failed its check")));
        // The failed package does not stay in the working folder.
        QVERIFY(!QFile::exists(workingFolder() + QStringLiteral("/Setup2.0.1.exe")));
        QVERIFY(logs(QStringLiteral("SetupRunner")).isEmpty());
        QVERIFY(recorded().isEmpty());
    }
};

// The tests run without a GUI application object; each child process gets its own platform through
// environment().
QTEST_GUILESS_MAIN(tst_InstallOnQuitProcess)
#include "tst_installonquitprocess.moc"
