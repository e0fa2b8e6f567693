#include "updateserverprocess.h"
#include "xsession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QVariantMap decodeBase64Json(const QString &text)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(text.toLatin1())).object().toVariantMap();
}
} // namespace

// One whole update as a user sees it: the host starts the updater, the user presses "Update"
// and then "Continue" with the pointer, the launcher takes over and the host is closed.
class tst_UpdateEndToEnd : public QObject
{
    Q_OBJECT

private:
    // A fresh folder for each test: settings, logs and the temporary folder start empty.
    std::unique_ptr<QTemporaryDir> m_dir;
    XSession m_x;
    QProcess m_usersProgram;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    QProcessEnvironment environment() const
    {
        return m_x.environment(m_dir->path(), path(QStringLiteral("temp")));
    }

    // Runs the dialog driver (xdotool); false when it fails. Its output goes to *output.
    bool driver(const QStringList &args, QString *output = nullptr)
    {
        return XSession::driver(environment(), args, output);
    }

    // Waits for a dialog of that kind, then presses one of its buttons.
    bool press(const QString &dialog, const QString &button)
    {
        return XSession::press(environment(), dialog, button);
    }

    // Waits for a dialog of that kind; its window id, or empty.
    QString waitFor(const QString &dialog)
    {
        QString id;
        return driver({ QStringLiteral("wait"), dialog }, &id) ? id : QString();
    }

    // Waits for a dialog of that kind, gives it the keyboard focus as a window manager would and
    // types the keys.
    bool typeInto(const QString &dialog, const QStringList &keys)
    {
        const QString id = waitFor(dialog);
        return !id.isEmpty() && driver(QStringList { QStringLiteral("keys"), id } + keys);
    }

    // The window that has the keyboard focus.
    QString focusedWindow()
    {
        QString id;
        driver({ QStringLiteral("focused") }, &id);
        return id;
    }

    // Types keys into whatever window has the keyboard focus.
    bool typeKeys(const QStringList &keys)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(QStringLiteral("xdotool"),
                      QStringList { QStringLiteral("key"), QStringLiteral("--delay"),
                                    QStringLiteral("200") }
                          + keys);
        return xdotool.waitForFinished(30000) && xdotool.exitCode() == 0;
    }

    // A window of another program that the user works in, holding the keyboard focus; its id.
    QString startUsersWindow(QProcess &xev)
    {
        xev.setProcessEnvironment(environment());
        xev.start(QStringLiteral("xev"), { QStringLiteral("-geometry"),
                                           QStringLiteral("300x200+900+780") });
        QProcess search;
        search.setProcessEnvironment(environment());
        search.start(QStringLiteral("xdotool"),
                     { QStringLiteral("search"), QStringLiteral("--sync"),
                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^Event Tester$") });
        if (!search.waitForFinished(30000) || search.exitCode() != 0)
            return {};
        const QString id = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n').first();
        QProcess focus;
        focus.setProcessEnvironment(environment());
        focus.start(QStringLiteral("xdotool"),
                    { QStringLiteral("windowfocus"), QStringLiteral("--sync"), id });
        return focus.waitForFinished(30000) && focus.exitCode() == 0 ? id : QString();
    }

    // A release served by the local update server: the package and the host are probes that
    // record that they ran. md5, when given, is the wrong digest the server hands out.
    bool startServer(UpdateServerProcess &server, const QString &md5 = {})
    {
        QJsonObject config { { QStringLiteral("version"), QStringLiteral("2.0.1") },
                             { QStringLiteral("package"), QStringLiteral("release/Tool.exe") },
                             { QStringLiteral("notes"), QStringLiteral("Faster start.") } };
        if (!md5.isEmpty())
            config.insert(QStringLiteral("md5"), md5);
        return QFile::copy(QStringLiteral(RUNNERPROBE_PATH),
                           path(QStringLiteral("release/Tool.exe")))
            && QFile::copy(QStringLiteral(RUNNERPROBE_PATH), path(QStringLiteral("app/Host")))
            && writeJson(QStringLiteral("release.json"), QJsonDocument(config))
            && server.start(path(QStringLiteral("release.json")));
    }

    // Starts the test host, which starts the updater and asks it to check; manualCheck shows the
    // checking box, as when the user asked for the check.
    // umask, when not negative, is the file mode mask of the host and so of the updater and the
    // launcher; throughHelper starts the updater from a script that outlives it by far more than
    // the install time-out, as a host's start-up helper may.
    bool startHost(QProcess &testhost, const UpdateServerProcess &server, bool manualCheck,
                   int umask = -1, bool throughHelper = false)
    {
        const QJsonArray steps {
            QJsonObject { { QStringLiteral("send"),
                            QJsonObject { { QStringLiteral("code"), QStringLiteral("setStyle") },
                                          { QStringLiteral("style"),
                                            QJsonObject { { QStringLiteral("主色"),
                                                            QStringLiteral("#123456") } } } } } },
            QJsonObject {
                { QStringLiteral("delay"), 100 },
                { QStringLiteral("send"),
                  XSession::updateCommand(server.updateAddress(), path(QStringLiteral("app/Host")),
                                          manualCheck) } },
            QJsonObject { { QStringLiteral("waitFor"), QStringLiteral("closeApp") },
                          { QStringLiteral("close"), true } }
        };
        QString updater = QStringLiteral(UPDATER_PATH);
        if (throughHelper) {
            updater = path(QStringLiteral("helper.sh"));
            QFile helper(updater);
            if (!helper.open(QIODevice::WriteOnly)
                || helper.write("#!/bin/sh\n\"" UPDATER_PATH "\" \"$@\"\ncode=$?\nsleep 15\n"
                                "exit $code\n")
                    <= 0
                || !helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                return false;
        }
        if (umask >= 0)
            testhost.setChildProcessModifier([umask] { ::umask(mode_t(umask)); });
        return runTestHost(testhost, steps, environment(), updater);
    }

    // Starts the test host, which starts the updater in env and plays the steps.
    bool runTestHost(QProcess &testhost, const QJsonArray &steps, const QProcessEnvironment &env,
                     const QString &updater = QStringLiteral(UPDATER_PATH))
    {
        if (!writeJson(QStringLiteral("script.json"), QJsonDocument(steps)))
            return false;
        testhost.setProcessEnvironment(env);
        // The updater's standard error comes through the test host's; noQmlWarnings reads it.
        testhost.setProcessChannelMode(QProcess::SeparateChannels);
        testhost.start(QStringLiteral(TESTHOST_PATH),
                       { QStringLiteral("--updater"), updater, QStringLiteral("--timeout"),
                         QStringLiteral("180000"), path(QStringLiteral("script.json")) });
        return testhost.waitForStarted();
    }

    // The values of the frames of that code the test host printed as received.
    static QList<QJsonObject> received(const QString &output, const QString &code)
    {
        QList<QJsonObject> values;
        for (const QString &line : output.split(u'\n')) {
            if (!line.startsWith(QLatin1String("recv: ")))
                continue;
            const QJsonObject frame = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
            if (frame.value(QLatin1String("code")).toString() == code)
                values << frame.value(QLatin1String("value")).toObject();
        }
        return values;
    }

    // The checks in the service's access log, in order.
    QList<QJsonObject> checksLogged() const
    {
        QList<QJsonObject> checks;
        const QString log = XSession::readAll(path(QStringLiteral("access.log")));
        for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts)) {
            const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();
            if (entry.value(QLatin1String("path")).toString() == QLatin1String("/update"))
                checks << entry;
        }
        return checks;
    }

    // The launcher's log once it has ended (waited for up to a minute); what it has so far if not.
    QString endedLauncherLog() const
    {
        const QString folder = path(QStringLiteral("cache/Updater/log/SetupRunner"));
        auto log = [&] { return XSession::readLogs(folder, QStringLiteral("SetupRunner_Log_*")); };
        QTest::qWaitFor([&] { return log().contains(QStringLiteral("SetupRunner ends with code")); },
                        60000);
        return log();
    }

    QString updaterLog() const
    {
        return XSession::readLogs(path(QStringLiteral("cache/Updater/log/Update")),
                                  QStringLiteral("Update_Log_*"));
    }

    // No path of the flow may make QML complain, up to the updater's very end: fails the test
    // with the lines found in the updater's standard error (through the ended test host) or log.
    void noQmlWarnings(QProcess &testhost)
    {
        static const QRegularExpression warning(
            QStringLiteral("\\.qml:\\d+|^QML |qml: |TypeError|ReferenceError"));
        const QString errors = QString::fromUtf8(testhost.readAllStandardError());
        const QStringList found
            = (errors + QLatin1Char('\n') + updaterLog()).split(u'\n').filter(warning);
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("%1 QML warnings, the first: %2")
                                .arg(found.size())
                                .arg(found.value(0))));
    }

    bool writeJson(const QString &name, const QJsonDocument &document)
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(document.toJson()) > 0;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(),
                 "Xvfb is missing (scripts/setup.sh installs it)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing (scripts/setup.sh installs it)");

        QVERIFY2(m_x.start(), "Xvfb gave no display");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // nginx's worker serves the package under its own unprivileged user.
        QVERIFY(QFile::setPermissions(
            m_dir->path(), QFile::permissions(m_dir->path()) | QFile::ExeOther | QFile::ReadOther));
        for (const char *folder : { "release", "app", "temp", "cache", "config", "data" })
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
    }

    void cleanup()
    {
        if (m_usersProgram.state() == QProcess::NotRunning)
            return;
        m_usersProgram.kill();
        m_usersProgram.waitForFinished();
    }

    // How the user presses the dialogs' buttons: with the pointer; by keyboard after giving each
    // dialog the focus, as a window manager does when the user switches to it; or by keyboard
    // alone after asking for the check, when each dialog takes the focus by itself.
    // The whole update also runs under the file mode masks of desktop users (group members may
    // write: 002; nobody else may read: 077), and when the updater's parent is not the host.
    void updateAndContinue_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("umask"); // negative: the test's own
        QTest::addColumn<bool>("throughHelper");
        QTest::newRow("pointer") << QStringLiteral("pointer") << -1 << false;
        QTest::newRow("keyboard, silent check") << QStringLiteral("keyboard") << -1 << false;
        QTest::newRow("keyboard, manual check") << QStringLiteral("manual") << -1 << false;
        QTest::newRow("pointer, umask 002") << QStringLiteral("pointer") << 002 << false;
        QTest::newRow("pointer, umask 077") << QStringLiteral("pointer") << 077 << false;
        QTest::newRow("pointer, started through a helper that outlives it")
            << QStringLiteral("pointer") << -1 << true;
    }

    void updateAndContinue()
    {
        QFETCH(QString, input);
        QFETCH(int, umask);
        QFETCH(bool, throughHelper);
        UpdateServerProcess server;
        QVERIFY(startServer(server));
        const QString host = path(QStringLiteral("app/Host"));

        // The user works in another program; a dialog of a silent check must leave it the focus.
        const QString usersWindow = input == QLatin1String("keyboard")
            ? startUsersWindow(m_usersProgram)
            : QString();
        QVERIFY(input != QLatin1String("keyboard") || !usersWindow.isEmpty());

        QProcess testhost;
        QVERIFY(
            startHost(testhost, server, input == QLatin1String("manual"), umask, throughHelper));

        // "Update" is the focused button of the update information, "Continue" that of the
        // completion box.
        auto pressPositive = [&](const QString &dialog) {
            if (input == QLatin1String("pointer"))
                return press(dialog, QStringLiteral("right"));
            if (input == QLatin1String("keyboard"))
                return typeInto(dialog, { QStringLiteral("Return") });
            const QString id = waitFor(dialog);
            if (id.isEmpty())
                return false;
            [&] { QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), id, 20000); }();
            return !QTest::currentTestFailed() && typeKeys({ QStringLiteral("Return") });
        };

        if (input == QLatin1String("keyboard")) {
            QVERIFY(!waitFor(QStringLiteral("info")).isEmpty());
            QCOMPARE(focusedWindow(), usersWindow);
        }
        if (!pressPositive(QStringLiteral("info"))) {
            testhost.waitForFinished(2000);
            QFAIL(qPrintable(
                QStringLiteral(
                    "no \"Update\" to press; test host exit code %1, output:\n%2\nlog:\n%3")
                    .arg(testhost.exitCode())
                    .arg(QString::fromUtf8(testhost.readAllStandardOutput()),
                         XSession::readLogs(path(QStringLiteral("cache")),
                                            QStringLiteral("*.log")))));
        }

        // The package was downloaded and its digest checked: the computed and expected agree.
        const QRegularExpression verified(QStringLiteral(
            "checkMd5---- \"[^\"]*Tool2\\.0\\.1\\.exe\" \"([0-9a-f]{32})\" \"\\1\""));
        QTRY_VERIFY_WITH_TIMEOUT(verified.match(updaterLog()).hasMatch(), 60000);

        QVERIFY2(pressPositive(QStringLiteral("message")), "no \"Continue\" to press");

        // The host heard "closeApp", closed the link, and the updater ended with exit code 0.
        QVERIFY(testhost.waitForFinished(60000));
        QCOMPARE(testhost.exitStatus(), QProcess::NormalExit);
        QCOMPARE(testhost.exitCode(), 0);
        QVERIFY(QString::fromUtf8(testhost.readAllStandardOutput())
                    .contains(QStringLiteral("closeApp")));
        noQmlWarnings(testhost);

        // The launcher got the six arguments, ran the package and started the host again.
        const QString launcherLog = endedLauncherLog();
        QVERIFY2(launcherLog.contains(QStringLiteral("SetupRunner ends with code 0")),
                 qPrintable(launcherLog.right(700)));
        QVERIFY(launcherLog.contains(QStringLiteral("SetupRunner started with 6 arguments")));
        QStringList args;
        const QRegularExpression argument(QStringLiteral("argument (\\d): (.*)$"),
                                          QRegularExpression::MultilineOption);
        for (auto it = argument.globalMatch(launcherLog); it.hasNext();)
            args << it.next().captured(2);
        QCOMPARE(args.size(), 6);
        // Downloaded into the user's own working folder inside the temporary folder.
        QCOMPARE(args.at(0),
                 path(QStringLiteral("temp/Updater-%1/Tool2.0.1.exe").arg(::geteuid())));
        QCOMPARE(args.at(1), host);
        // The style the launcher only logs stays behind, so no product name can make the command
        // line too long.
        QCOMPARE(decodeBase64Json(args.at(2)), QVariantMap());
        QCOMPARE(args.at(3), QStringLiteral("en"));
        const QVariantMap handOff = decodeBase64Json(args.at(4));
        QCOMPARE(handOff.value(QStringLiteral("exeFile")).toString(), host);
        QCOMPARE(handOff.value(QStringLiteral("from")).toString(), QStringLiteral("1.0.0"));
        QCOMPARE(handOff.value(QStringLiteral("to")).toString(), QStringLiteral("2.0.1"));
        // The launcher checked the digest the updater verified, on the file it then ran.
        QVERIFY(launcherLog.contains(QStringLiteral("its MD5 digest %1 matches")
                                           .arg(handOff.value(QStringLiteral("md5")).toString())));
        QCOMPARE(args.at(5), QStringLiteral("5000"));
        QTRY_COMPARE(
            XSession::readAll(path(QStringLiteral("record.txt"))).split(u'\n', Qt::SkipEmptyParts),
            QStringList({ QStringLiteral("Tool2.0.1.exe"), QStringLiteral("Host") }));
    }

    void failedPackageIsToldOnce_data()
    {
        QTest::addColumn<QString>("failure"); // the probe's variable that makes the package fail
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the package exits with 3") << "RUNNERPROBE_EXIT"
                                                  << "3"
                                                  << "exitCode" << 3;
        QTest::newRow("the package crashes") << "RUNNERPROBE_CRASH"
                                             << "Tool2.0.1.exe"
                                             << "crashed" << -1;
    }

    // The package of an update taken in the dialogs fails once the host has closed: the launcher
    // starts the host again all the same and records the failure. The updater's next start tells
    // the host once, shows the user the failure once, and its check (release control on through
    // the host's channel) carries the outcome to the service; the start after that tells nothing.
    void failedPackageIsToldOnce()
    {
        QFETCH(QString, failure);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QFETCH(int, exitCode);
        UpdateServerProcess server;
        QVERIFY(startServer(server));
        QJsonObject update = XSession::updateCommand(server.updateAddress(),
                                                     path(QStringLiteral("app/Host")), false);
        update.insert(QStringLiteral("channel"), QStringLiteral("stable"));

        // The host started again runs on past the launcher's shortened watch.
        QProcessEnvironment failing = environment();
        failing.insert(failure, value);
        failing.insert(QStringLiteral("RUNNERPROBE_LINGER"), QStringLiteral("Host"));
        failing.insert(QStringLiteral("SETUPRUNNER_HOST_WATCH_MS"), QStringLiteral("1500"));
        QProcess first;
        QVERIFY(
            runTestHost(first,
                        { QJsonObject { { QStringLiteral("send"), update } },
                          QJsonObject { { QStringLiteral("waitFor"), QStringLiteral("closeApp") },
                                        { QStringLiteral("close"), true } } },
                        failing));
        QVERIFY(press(QStringLiteral("info"), QStringLiteral("right")));
        // The progress box has the completion box's size: it goes once the package is checked.
        QTRY_VERIFY_WITH_TIMEOUT(updaterLog().contains(QStringLiteral("checkMd5----")), 60000);
        QVERIFY(press(QStringLiteral("message"), QStringLiteral("right")));
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        const QString firstOutput = QString::fromUtf8(first.readAllStandardOutput());
        QVERIFY(firstOutput.contains(QStringLiteral("closeApp")));
        QVERIFY(received(firstOutput, QStringLiteral("updateOutcome")).isEmpty());

        const QString launcherLog = endedLauncherLog();
        QVERIFY2(launcherLog.contains(QStringLiteral("SetupRunner ends with code 5")),
                 qPrintable(launcherLog.right(700)));
        QCOMPARE(
            XSession::readAll(path(QStringLiteral("record.txt"))).split(u'\n', Qt::SkipEmptyParts),
            QStringList({ QStringLiteral("Tool2.0.1.exe"), QStringLiteral("Host") }));
        QFile(path(QStringLiteral("record.txt.end"))).open(QIODevice::WriteOnly);
        const QString recordPath
            = path(QStringLiteral("temp/Updater-%1/install-outcome.json").arg(::geteuid()));
        const QJsonObject written
            = QJsonDocument::fromJson(XSession::readAll(recordPath).toUtf8()).object();
        QJsonObject record = written;
        QVERIFY(record.take(QStringLiteral("started")).toString().endsWith(u'Z'));
        QVERIFY(record.take(QStringLiteral("ended")).toString().endsWith(u'Z'));
        record.remove(QStringLiteral("bucket")); // drawn by the updater for the channel
        const QJsonObject expected { { "from", "1.0.0" },       { "to", "2.0.1" },
                                     { "road", "dialogs" },     { "result", "failed" },
                                     { "reason", reason },      { "exitCode", exitCode },
                                     { "hostRestarted", true }, { "hostRunningAfterWatch", true } };
        QCOMPARE(record, expected);

        // The vendor has pulled the release meanwhile, so the next checks find nothing newer
        // and the updater ends by itself (the failure box, while open, holds that end).
        QVERIFY(server.stop());
        UpdateServerProcess service;
        QVERIFY(
            writeJson(QStringLiteral("pulled.json"),
                      QJsonDocument(QJsonObject {
                          { QStringLiteral("version"), QStringLiteral("1.0.0") },
                          { QStringLiteral("package"), QStringLiteral("release/Tool.exe") } })));
        QVERIFY(
            service.start(path(QStringLiteral("pulled.json")),
                          { QStringLiteral("--access-log"), path(QStringLiteral("access.log")) }));
        update.insert(QStringLiteral("strServerAddr"), service.updateAddress());
        const QJsonArray checkOnly { QJsonObject { { QStringLiteral("send"), update } } };

        QProcess second;
        QVERIFY(runTestHost(second, checkOnly, environment()));
        const QString box = waitFor(QStringLiteral("message"));
        QVERIFY(!box.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(updaterLog().contains(QStringLiteral(
                                     "The last installation's outcome reached the update service")),
                                 30000);
        QVERIFY(driver(
            { QStringLiteral("press"), box, QStringLiteral("message"), QStringLiteral("right") }));
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        const QList<QJsonObject> told = received(QString::fromUtf8(second.readAllStandardOutput()),
                                                 QStringLiteral("updateOutcome"));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first(), written);
        QList<QJsonObject> checks = checksLogged();
        QCOMPARE(checks.size(), 1);
        const QString carried = QStringLiteral("&outcome=failed&outcome_reason=%1&outcome_code=%2"
                                               "&outcome_from=1.0.0&outcome_to=2.0.1"
                                               "&outcome_road=dialogs")
                                    .arg(reason)
                                    .arg(exitCode);
        const QString query = checks.first().value(QLatin1String("args")).toString();
        QVERIFY2(query.endsWith(carried), qPrintable(query));
        QCOMPARE(checks.first().value(QLatin1String("outcome")).toObject().value("result"),
                 QStringLiteral("failed"));

        // No box holds the third start: it ends by itself, having told nothing.
        QProcess third;
        QVERIFY(runTestHost(third, checkOnly, environment()));
        QVERIFY(third.waitForFinished(60000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(received(QString::fromUtf8(third.readAllStandardOutput()),
                         QStringLiteral("updateOutcome"))
                    .isEmpty());
        checks = checksLogged();
        QCOMPARE(checks.size(), 2);
        QVERIFY(!checks.last().contains(QLatin1String("outcome")));
        QVERIFY2(!checks.last().value(QLatin1String("args")).toString().contains("outcome"),
                 qPrintable(checks.last().value(QLatin1String("args")).toString()));
        noQmlWarnings(third);
    }

    // Shift+Tab goes from "Update" to "Close", and Return declines the release: the updater
    // remembers the version and ends without downloading.
    void closeReachedByShiftTab()
    {
        UpdateServerProcess server;
        QVERIFY(startServer(server));
        QProcess testhost;
        QVERIFY(startHost(testhost, server, false));

        QVERIFY(typeInto(QStringLiteral("info"), { QStringLiteral("shift+Tab"),
                                                   QStringLiteral("Return") }));
        QVERIFY(testhost.waitForFinished(60000));
        QCOMPARE(testhost.exitCode(), 0);
        noQmlWarnings(testhost);
        const QSettings settings(path(QStringLiteral("config/TestHostOrg/TestHostApp.conf")),
                                 QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Version")).toString(), QStringLiteral("2.0.1"));
        QVERIFY(!updaterLog().contains(QStringLiteral("checkMd5----")));
    }

    // A package whose digest is wrong brings the retry box: Return tries again ("Try Again" has
    // the focus), Tab and Return then quit, and the package is gone.
    void retryBoxByKeyboard()
    {
        UpdateServerProcess server;
        QVERIFY(startServer(server, QStringLiteral("0123456789abcdef0123456789abcdef")));
        QProcess testhost;
        QVERIFY(startHost(testhost, server, false));

        QVERIFY(typeInto(QStringLiteral("info"), { QStringLiteral("Return") }));
        // The progress box has the retry box's size: wait until it has gone.
        QTRY_COMPARE_WITH_TIMEOUT(updaterLog().count(QStringLiteral("md5 check error")), 1, 60000);
        QVERIFY(typeInto(QStringLiteral("message"), { QStringLiteral("Return") }));
        // The second download ends like the first.
        QTRY_COMPARE_WITH_TIMEOUT(updaterLog().count(QStringLiteral("md5 check error")), 2, 60000);
        QVERIFY(typeInto(QStringLiteral("message"), { QStringLiteral("Tab"),
                                                      QStringLiteral("Return") }));
        QVERIFY(testhost.waitForFinished(60000));
        QCOMPARE(testhost.exitCode(), 0);
        noQmlWarnings(testhost);
        QVERIFY(!QFile::exists(path(QStringLiteral("temp/Tool2.0.1.exe"))));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateEndToEnd)
#include "tst_updateendtoend.moc"
