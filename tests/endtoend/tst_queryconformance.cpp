/*
 * Checks that an installed updater build, run by a test host, sends the update server exactly the
 * plain check query and stores no rollout bucket. initTestCase calls installBuild and starts a
 * private nginx on a free loopback port. That nginx answers an offer only to queries matching a
 * strict pattern and logs each request's status and query to checks.log. Each row of
 * everyCheckAnswered empties that log, scripts the host to send setUpdate and wait for
 * isUpdateReminder, then matches the logged line against the expected query. nginx is stopped in
 * cleanupTestCase, or by a parent-death signal if the test dies first.
 */
#include "installedbuild.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/prctl.h>

// The installed updater, shipped without release control, against an update server that knows
// only the plain query: nginx answers an offer to that query's forms (with and without
// "history" and a package type) and 403 to anything else, as a strict server does.
class tst_QueryConformance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_nginx;
    int m_port = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Every temporary and pid path lies under work, so nginx touches no system folder; daemon off
    // and master_process off keep it one foreground process that QProcess can stop. The query must
    // be &a=u, lang, pid, platform, v, an optional &history=1, verify as 32 hex digits, then an
    // optional package_type, in that order; anything else gets 403. Each request logs as "$status
    // $args", e.g. "200 &a=u&lang=en&...".
    static QByteArray nginxConfig(const QString &work, int port)
    {
        const QByteArray folder = work.toUtf8();
        const QByteArray offer = R"({"NeedUpdate":1,"Version":"2.0.1","LanchApplication":)"
                                 R"("Setup.exe","DownloadURL":"http://127.0.0.1:9/Setup.exe"})";
        return "daemon off;\nmaster_process off;\npid " + folder
            + "/nginx.pid;\nerror_log stderr;\nevents {}\nhttp {\n"
              "    client_body_temp_path "
            + folder + "/body;\n    proxy_temp_path " + folder
            + "/proxy;\n    fastcgi_temp_path " + folder + "/fastcgi;\n    uwsgi_temp_path "
            + folder + "/uwsgi;\n    scgi_temp_path " + folder
            + "/scgi;\n    log_format query '$status $args';\n    access_log " + folder
            + "/checks.log query;\n    server {\n        listen 127.0.0.1:"
            + QByteArray::number(port)
            + ";\n        location = /update {\n"
              "            if ($args !~ \"^&a=u&lang=[^&]*&pid=[^&]*&platform=[^&]*&v=[^&]*"
              "(&history=1)?&verify=[0-9a-f]{32}(&package_type=[^&]+)?$\") {\n"
              "                return 403;\n            }\n"
              "            default_type application/json;\n            return 200 '"
            + offer + "';\n        }\n    }\n}\n";
    }

    bool startNginx()
    {
        // The probe frees its port before nginx binds it, so another process may take the port in
        // between; up to five ports are tried before giving up.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost))
                return false;
            // Port 0 was asked for, so this is the free port the system picked.
            m_port = probe.serverPort();
            probe.close();
            if (!writeFile(path("nginx.conf"), nginxConfig(m_dir.path(), m_port)))
                return false;
            m_nginx.setProcessChannelMode(QProcess::ForwardedChannels);
            // nginx must not outlive the test, even when it is killed.
            m_nginx.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
            m_nginx.start(QStandardPaths::findExecutable("nginx", { "/usr/sbin", "/usr/bin" }),
                          { "-p", m_dir.path(), "-c", path("nginx.conf"), "-e", "stderr" });
            if (!m_nginx.waitForStarted())
                return false;
            // Listening, or ended (the port was taken meanwhile): then another try.
            const bool listening = QTest::qWaitFor(
                [this] {
                    QTcpSocket socket;
                    socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
                    // Also true once nginx has ended, so a failed bind does not cost the full ten
                    // seconds; the state check below tells the two apart.
                    return m_nginx.state() != QProcess::Running || socket.waitForConnected(200);
                },
                10000);
            if (listening && m_nginx.state() == QProcess::Running)
                return true;
            // Kills a nginx that is still running but never accepted a connection before the next
            // port is tried.
            m_nginx.kill();
            m_nginx.waitForFinished();
        }
        return false;
    }

    // The offscreen platform needs no display, and cache, config and temp point into the temporary
    // folder, so storedSettings sees only what this run wrote.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CACHE_HOME", path("cache"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("TMPDIR", path("temp"));
        return env;
    }

    // The text of every file the updater's settings store wrote.
    QString storedSettings() const
    {
        QString text;
        // Walks all subfolders; with no files it yields an empty string, which passes the
        // RolloutBucket check.
        QDirIterator it(path("config"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            text += QString::fromUtf8(readFile(it.next()));
        return text;
    }

private slots:
    void initTestCase()
    {
        // Test mode keeps this process's own standard paths out of the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        for (const char *folder : { "temp", "cache", "config" })
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
        QVERIFY(installBuild(path("install")));
        QVERIFY2(startNginx(), "nginx did not start (scripts/setup.sh installs it)");
    }

    void cleanupTestCase()
    {
        m_nginx.terminate();
        m_nginx.waitForFinished();
    }

    // afterVersion is the text expected between v and verify, and afterVerify the text after
    // verify, the same order the nginx pattern requires.
    void everyCheckAnswered_data()
    {
        QTest::addColumn<QString>("packageType");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("afterVersion");
        QTest::addColumn<QString>("afterVerify");
        QTest::newRow("plain") << "" << false << "" << "";
        QTest::newRow("history") << "" << true << "&history=1" << "";
        QTest::newRow("package type") << "full" << false << "" << "&package_type=full";
        QTest::newRow("history and package type")
            << "full" << true << "&history=1" << "&package_type=full";
    }

    // Each check gets the offer (the updater tells the host of it), with exactly the plain
    // query on the wire, and the settings store keeps no rollout bucket.
    void everyCheckAnswered()
    {
        QFETCH(QString, packageType);
        QFETCH(bool, history);
        QFETCH(QString, afterVersion);
        QFETCH(QString, afterVerify);
        // nginx keeps the log open and appends: emptied, not removed.
        QVERIFY(QFile::resize(path("checks.log"), 0));
        // The plain rows send an empty packageType, which must not add package_type to the query.
        const QJsonObject update { { "code", "setUpdate" },
                                   { "strServerAddr",
                                     QString("http://127.0.0.1:%1/update").arg(m_port) },
                                   { "strPid", "notes" },
                                   { "strPlatForm", "linux-x64" },
                                   { "strVersion", "1.0.0" },
                                   { "strLang", "en" },
                                   { "packageType", packageType },
                                   { "history", history } };
        const QJsonArray steps { QJsonObject { { "send", update } },
                                 QJsonObject { { "waitFor", "isUpdateReminder" },
                                               { "close", true } } };
        QVERIFY(writeFile(path("script.json"),
                          QJsonDocument(QJsonObject { { "steps", steps } }).toJson()));
        QProcess host;
        host.setProcessChannelMode(QProcess::MergedChannels);
        startTestHost(host, environment(), path("install/Updater"), 30000, path("script.json"));
        QVERIFY(host.waitForFinished(60000));
        const QString output = QString::fromUtf8(host.readAll());
        const QString checks = QString::fromUtf8(readFile(path("checks.log")));
        // On failure the message shows the log and the host's merged output.
        QVERIFY2(output.contains("isUpdateReminder"), qPrintable(checks + output));
        // Anchored at both ends with one newline, so the log must hold exactly one line: a second
        // request or a 403 fails the match. For "history and package type" it expects "200
        // &a=u&lang=en&pid=notes&platform=linux-x64&v=1.0.0&history=1&verify=<32
        // hex>&package_type=full\n".
        const QRegularExpression plain(
            "^200 &a=u&lang=en&pid=notes&platform=linux-x64&v=1\\.0\\.0"
            + QRegularExpression::escape(afterVersion) + "&verify=[0-9a-f]{32}"
            + QRegularExpression::escape(afterVerify) + "\n$");
        QVERIFY2(plain.match(checks).hasMatch(), qPrintable(checks));
        // The stored text is printed on failure so the unexpected key can be seen.
        QVERIFY2(!storedSettings().contains("RolloutBucket"), qPrintable(storedSettings()));
    }
};

QTEST_GUILESS_MAIN(tst_QueryConformance)
#include "tst_queryconformance.moc"
