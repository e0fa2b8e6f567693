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

namespace {
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of every file under folder whose name matches pattern.
QString readLogs(const QString &folder, const QString &pattern)
{
    QString text;
    QDirIterator it(folder, { pattern }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        text += readAll(it.next());
    return text;
}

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
    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QString m_display;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("temp")));
        env.insert(QStringLiteral("RUNNERPROBE_RECORD"), path(QStringLiteral("record.txt")));
        return env;
    }

    // Runs the dialog driver (xdotool); false when it fails. Its output goes to *output.
    bool driver(const QStringList &args, QString *output = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("bash"),
                      QStringList { QStringLiteral(DIALOG_DRIVER_PATH) } + args);
        if (!process.waitForFinished(90000) || process.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return true;
    }

    // Waits for a dialog of that kind, then presses one of its buttons.
    bool press(const QString &dialog, const QString &button)
    {
        QString id;
        return driver({ QStringLiteral("wait"), dialog }, &id)
            && driver({ QStringLiteral("press"), id, dialog, button });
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
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(),
                 "Xvfb is missing (scripts/setup.sh installs it)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing (scripts/setup.sh installs it)");

        // Xvfb picks a free display and writes its number to the given descriptor.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       // Without a window manager the updater's screen probe is at times the only
                       // client, and a server reset then would refuse its next connection.
                       QStringLiteral("-noreset") });
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 20000);
        m_display = QStringLiteral(":") + QString::fromLatin1(m_xvfb.readLine()).trimmed();

        // nginx's worker serves the package under its own unprivileged user.
        QVERIFY(QFile::setPermissions(
            m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther));
        for (const char *folder : { "release", "app", "temp", "cache", "config", "data" })
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
    }

    void cleanupTestCase()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished();
    }

    void updateAndContinue()
    {
        // The package and the host are probes that record that they ran.
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH),
                            path(QStringLiteral("release/Tool.exe"))));
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH), path(QStringLiteral("app/Host"))));
        QVERIFY(writeJson(QStringLiteral("release.json"),
                          QJsonDocument(QJsonObject {
                              { QStringLiteral("version"), QStringLiteral("2.0.1") },
                              { QStringLiteral("package"), QStringLiteral("release/Tool.exe") },
                              { QStringLiteral("notes"), QStringLiteral("Faster start.") } })));
        UpdateServerProcess server;
        QVERIFY(server.start(path(QStringLiteral("release.json"))));

        const QString host = path(QStringLiteral("app/Host"));
        const QJsonArray steps {
            QJsonObject { { QStringLiteral("send"),
                            QJsonObject { { QStringLiteral("code"), QStringLiteral("setStyle") },
                                          { QStringLiteral("style"),
                                            QJsonObject { { QStringLiteral("主色"),
                                                            QStringLiteral("#123456") } } } } } },
            QJsonObject {
                { QStringLiteral("delay"), 100 },
                { QStringLiteral("send"),
                  QJsonObject { { QStringLiteral("code"), QStringLiteral("setUpdate") },
                                { QStringLiteral("strServerAddr"), server.updateAddress() },
                                { QStringLiteral("strVersion"), QStringLiteral("1.0.0") },
                                { QStringLiteral("strPid"), QStringLiteral("2834") },
                                { QStringLiteral("strLang"), QStringLiteral("en") },
                                { QStringLiteral("strPlatForm"), QStringLiteral("win") },
                                { QStringLiteral("isMandatoryCheck"), true },
                                { QStringLiteral("setGraphicsApi"), 1 },
                                { QStringLiteral("exePath"), host },
                                { QStringLiteral("installTimeout"), 5000 } } } },
            QJsonObject { { QStringLiteral("waitFor"), QStringLiteral("closeApp") },
                          { QStringLiteral("close"), true } }
        };
        QVERIFY(writeJson(QStringLiteral("script.json"), QJsonDocument(steps)));

        QProcess testhost;
        testhost.setProcessEnvironment(environment());
        testhost.start(QStringLiteral(TESTHOST_PATH),
                       { QStringLiteral("--updater"), QStringLiteral(UPDATER_PATH),
                         QStringLiteral("--timeout"), QStringLiteral("180000"),
                         path(QStringLiteral("script.json")) });
        testhost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(testhost.waitForStarted());

        if (!press(QStringLiteral("info"), QStringLiteral("right"))) {
            testhost.waitForFinished(2000);
            QFAIL(qPrintable(
                QStringLiteral(
                    "no \"Update\" to press; test host exit code %1, output:\n%2\nlog:\n%3")
                    .arg(testhost.exitCode())
                    .arg(QString::fromUtf8(testhost.readAllStandardOutput()),
                         readLogs(path(QStringLiteral("cache")), QStringLiteral("*.log")))));
        }

        // The package was downloaded and its digest checked: the computed and expected agree.
        const QString logFolder = path(QStringLiteral("cache/Updater/log/Update"));
        const QRegularExpression verified(QStringLiteral(
            "checkMd5---- \"[^\"]*Tool2\\.0\\.1\\.exe\" \"([0-9a-f]{32})\" \"\\1\""));
        QTRY_VERIFY_WITH_TIMEOUT(
            verified.match(readLogs(logFolder, QStringLiteral("Update_Log_*"))).hasMatch(), 60000);

        QVERIFY2(press(QStringLiteral("message"), QStringLiteral("right")),
                 "no \"Continue\" to press");

        // The host heard "closeApp", closed the link, and the updater ended with exit code 0.
        QVERIFY(testhost.waitForFinished(60000));
        QCOMPARE(testhost.exitStatus(), QProcess::NormalExit);
        QCOMPARE(testhost.exitCode(), 0);
        QVERIFY(QString::fromUtf8(testhost.readAllStandardOutput())
                    .contains(QStringLiteral("closeApp")));

        // The launcher got the six arguments, ran the package and started the host again.
        const QString launcherFolder = path(QStringLiteral("cache/Updater/log/SetupRunner"));
        auto launcherLog
            = [&] { return readLogs(launcherFolder, QStringLiteral("SetupRunner_Log_*")); };
        QTRY_VERIFY_WITH_TIMEOUT(
            launcherLog().contains(QStringLiteral("SetupRunner ends with code")), 60000);
        QVERIFY2(launcherLog().contains(QStringLiteral("SetupRunner ends with code 0")),
                 qPrintable(launcherLog().right(700)));
        QVERIFY(launcherLog().contains(QStringLiteral("SetupRunner started with 6 arguments")));
        QStringList args;
        const QRegularExpression argument(QStringLiteral("argument (\\d): (.*)$"),
                                          QRegularExpression::MultilineOption);
        for (auto it = argument.globalMatch(launcherLog()); it.hasNext();)
            args << it.next().captured(2);
        QCOMPARE(args.size(), 6);
        QCOMPARE(args.at(0), path(QStringLiteral("temp/Tool2.0.1.exe")));
        QCOMPARE(args.at(1), host);
        QCOMPARE(decodeBase64Json(args.at(2)).value(QStringLiteral("主色")).toString(),
                 QStringLiteral("#123456"));
        QCOMPARE(args.at(3), QStringLiteral("en"));
        const QVariantMap handOff = decodeBase64Json(args.at(4));
        QCOMPARE(handOff.value(QStringLiteral("exeFile")).toString(), host);
        // The launcher checked the digest the updater verified, on the file it then ran.
        QVERIFY(launcherLog().contains(
            QStringLiteral("its MD5 digest %1 matches")
                .arg(handOff.value(QStringLiteral("md5")).toString())));
        QCOMPARE(args.at(5), QStringLiteral("5000"));
        QTRY_COMPARE(readAll(path(QStringLiteral("record.txt"))).split(u'\n', Qt::SkipEmptyParts),
                     QStringList({ QStringLiteral("Tool2.0.1.exe"), QStringLiteral("Host") }));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateEndToEnd)
#include "tst_updateendtoend.moc"
