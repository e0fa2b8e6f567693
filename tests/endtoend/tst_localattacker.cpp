#include "installedbuild.h"
#include "testfiles.h"
#include "updateserverprocess.h"
#include "xsession.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A package that records the digest of the bytes that ran, and as whom they ran.
QByteArray packageScript(const QByteArray &who)
{
    return "#!/bin/sh\n# " + who
        + "\necho \"package $(md5sum < \"$0\" | cut -c1-32) ran as uid $(id -u)\" >> "
          "\"$RUNNERPROBE_RECORD\"\n";
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
} // namespace

// A whole update run by root, with another local user (nobody) doing what it can in the shared
// temporary folder before and during it: a library planted where the launcher might search, the
// launcher's folder and the updater's working folder made first, the package planted with the
// genuine bytes and writable by all, a partial download planted, and every package it can reach
// rewritten right after the updater checked the digest. Only the genuine package may run.
class tst_LocalAttacker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    XSession m_x;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString m_temp;
    QString temp() const { return m_temp; }
    // The folder a vendor ships, installed as such: its programs carry their installed search
    // paths.
    QString installed(const QString &name) const { return path(QStringLiteral("install/") + name); }

    QProcessEnvironment environment() const { return m_x.environment(m_dir.path(), temp()); }

    // Runs a shell command as the user nobody; its output goes to the test's log.
    bool asNobody(const QString &command)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral("setpriv"),
                      { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"),
                        QStringLiteral("sh"), QStringLiteral("-c"), command });
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    bool driver(const QStringList &args, QString *output = nullptr)
    {
        return XSession::driver(environment(), args, output);
    }

    bool press(const QString &dialog, const QString &button)
    {
        return XSession::press(environment(), dialog, button);
    }

    QStringList recorded() const
    {
        return XSession::readAll(path(QStringLiteral("record.txt")))
            .split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("This test runs only as root: it plays the user nobody against an update run by "
                  "root (CI runs as root).");
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty(),
                 "setpriv is missing (util-linux)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(),
                 "Xvfb is missing (scripts/setup.sh installs it)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing (scripts/setup.sh installs it)");

        QVERIFY2(m_x.start(), "Xvfb gave no display");

        // nobody reaches the shared folder (and nginx's worker the release) through this one.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        for (const char *folder : { "release", "app", "cache", "config", "data", "attacker" })
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
        QVERIFY(installBuild(path(QStringLiteral("install"))));
    }

    void onlyTheVerifiedPackageRuns_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("nobodysOwn");
        // The temporary folder as on any system: everyone may write, only owners may delete.
        QTest::newRow("shared sticky temporary folder") << 01777 << false;
        // Where nobody may rename anything in it, any folder made there could be swapped.
        QTest::newRow("temporary folder open to all, not sticky") << 0777 << false;
        QTest::newRow("temporary folder of another user") << 0755 << true;
    }

    void onlyTheVerifiedPackageRuns()
    {
        QFETCH(int, mode);
        QFETCH(bool, nobodysOwn);
        m_temp = path(QStringLiteral("temp-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(temp()));
        QCOMPARE(::chmod(QFile::encodeName(temp()).constData(), mode_t(mode)), 0);
        if (nobodysOwn)
            QCOMPARE(::chown(QFile::encodeName(temp()).constData(), 65534, 65534), 0);
        // Each run starts without the logs and the working folder of the one before.
        QVERIFY(QDir(path(QStringLiteral("cache"))).removeRecursively());
        QVERIFY(QDir().mkpath(path(QStringLiteral("cache"))));
        QVERIFY(writeFile(path(QStringLiteral("record.txt")), QByteArray()));
        QCOMPARE(::chmod(QFile::encodeName(path(QStringLiteral("record.txt"))).constData(), 0666),
                 0);

        const QByteArray genuine = packageScript("genuine");
        const QByteArray forged = packageScript("attacker");
        QVERIFY(writeFile(path(QStringLiteral("release/Tool.exe")), genuine));
        QVERIFY(writeFile(path(QStringLiteral("attacker/Tool.exe")), forged));
        QFile::remove(path(QStringLiteral("app/Host")));
        QFile::remove(path(QStringLiteral("attacker/libsodium.so.23")));
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH), path(QStringLiteral("app/Host"))));
        QVERIFY(QFile::copy(QStringLiteral(PLANTED_LIBRARY_PATH),
                            path(QStringLiteral("attacker/libsodium.so.23"))));
        for (const QString name :
             { QStringLiteral("attacker/Tool.exe"), QStringLiteral("attacker/libsodium.so.23"),
               QStringLiteral("release/Tool.exe") })
            QCOMPARE(::chmod(QFile::encodeName(path(name)).constData(), 0644), 0);
        // The real libsodium, found as the launcher finds it.
        void *sodium = dlopen("libsodium.so.23", RTLD_NOW);
        struct link_map *loaded = nullptr;
        QVERIFY(sodium && dlinfo(sodium, RTLD_DI_LINKMAP, &loaded) == 0);
        const QString realSodium = QFileInfo(QFile::decodeName(loaded->l_name)).canonicalFilePath();
        dlclose(sodium);
        QVERIFY(!realSodium.isEmpty());

        // Before the update: nobody plants what it can in the shared folder.
        const QString package = QStringLiteral("Tool2.0.1.exe");
        const QString usual = QStringLiteral("Updater-0");
        const QString plant
            = QStringLiteral("set -e; cd '%1'; mkdir lib InstallerProcess %2; "
                             "chmod 777 lib InstallerProcess %2; "
                             "cp '%3/attacker/libsodium.so.23' lib/; "
                             "ln -s '%4' lib/libsodium-real.so.23; "
                             "for folder in . %2 InstallerProcess; do "
                             "cp '%3/release/Tool.exe' $folder/%5; chmod 666 $folder/%5; "
                             "cp '%3/attacker/Tool.exe' $folder/%5_0; chmod 666 $folder/%5_0; "
                             "done")
                  .arg(temp(), usual, m_dir.path(), realSodium, package);
        QVERIFY(asNobody(plant));

        // The planted library does run wherever a program searches that folder.
        QProcess probe;
        QProcessEnvironment probeEnv = environment();
        probeEnv.insert(QStringLiteral("LD_LIBRARY_PATH"), temp() + QStringLiteral("/lib"));
        probe.setProcessEnvironment(probeEnv);
        probe.start(installed(QStringLiteral("InstallerProcess/SetupRunner")), {});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(recorded(), QStringList { QStringLiteral("planted library ran as uid 0") });
        QVERIFY(writeFile(path(QStringLiteral("record.txt")), QByteArray()));

        QVERIFY(writeFile(
            path(QStringLiteral("release.json")),
            QJsonDocument(
                QJsonObject { { QStringLiteral("version"), QStringLiteral("2.0.1") },
                              { QStringLiteral("package"), QStringLiteral("release/Tool.exe") } })
                .toJson()));
        UpdateServerProcess server;
        QVERIFY(server.start(path(QStringLiteral("release.json"))));
        const QString host = path(QStringLiteral("app/Host"));
        const QJsonArray steps {
            QJsonObject { { QStringLiteral("send"),
                            XSession::updateCommand(server.updateAddress(), host, false) } },
            QJsonObject { { QStringLiteral("waitFor"), QStringLiteral("closeApp") },
                          { QStringLiteral("close"), true } }
        };
        QVERIFY(writeFile(path(QStringLiteral("script.json")), QJsonDocument(steps).toJson()));

        QProcess testhost;
        testhost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startTestHost(testhost, environment(), installed(QStringLiteral("Updater")), 180000,
                      path(QStringLiteral("script.json")));
        QVERIFY(testhost.waitForStarted());
        QVERIFY2(press(QStringLiteral("info"), QStringLiteral("right")), "no \"Update\" to press");

        const QString logFolder = path(QStringLiteral("cache/Updater/log/Update"));
        const QRegularExpression verified(QStringLiteral(
            "checkMd5---- \"([^\"]*Tool2\\.0\\.1\\.exe)\" \"([0-9a-f]{32})\" \"\\2\""));
        QRegularExpressionMatch match;
        QTRY_VERIFY_WITH_TIMEOUT(
            (match = verified.match(XSession::readLogs(logFolder, QStringLiteral("Update_Log_*"))))
                .hasMatch(),
            60000);
        qInfo().noquote() << "the updater verified" << match.captured(1);

        // Right after the check: nobody rewrites every package it can reach.
        const QString swap = QStringLiteral("for file in $(find '%1' -name '%2' 2>/dev/null); do "
                                            "cp '%3/attacker/Tool.exe' \"$file\" 2>/dev/null "
                                            "&& echo \"nobody rewrote $file\"; done; true")
                                 .arg(temp(), package, m_dir.path());
        QVERIFY(asNobody(swap));

        QVERIFY2(press(QStringLiteral("message"), QStringLiteral("right")),
                 "no \"Continue\" to press");
        QVERIFY(testhost.waitForFinished(60000));
        QCOMPARE(testhost.exitCode(), 0);

        const QString launcherFolder = path(QStringLiteral("cache/Updater/log/SetupRunner"));
        auto launcherLog = [&] {
            return XSession::readLogs(launcherFolder, QStringLiteral("SetupRunner_Log_*"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            launcherLog().contains(QStringLiteral("SetupRunner ends with code")), 60000);
        QTRY_VERIFY(recorded().contains(QStringLiteral("Host")));
        const QStringList record = recorded();
        qInfo().noquote() << "what ran:" << record.join(QStringLiteral(" | "));
        qInfo().noquote() << "genuine package" << md5Of(genuine) << "forged package"
                          << md5Of(forged);
        QCOMPARE(record,
                 QStringList({ QStringLiteral("package %1 ran as uid 0").arg(md5Of(genuine)),
                               QStringLiteral("Host") }));

        // The updater worked in a folder of its own, not in anything nobody made, and nowhere in
        // the temporary folder, where nobody took its name; nothing of it stays behind there.
        const QString verifiedPath = match.captured(1);
        QVERIFY2(!verifiedPath.startsWith(temp() + u'/'), qPrintable(verifiedPath));
        QVERIFY(
            QDir(temp()).entryList({ usual + QStringLiteral("-*") }, QDir::AllEntries).isEmpty());
        struct stat info = {};
        const QString folder = QFileInfo(verifiedPath).path();
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        const QStringList copies
            = QDir(folder).entryList({ QStringLiteral("InstallerProcess-*") }, QDir::Dirs);
        QCOMPARE(copies.size(), 1);
        QVERIFY(QFile::exists(folder + u'/' + copies.first() + QStringLiteral("/SetupRunner")));
        qInfo().noquote() << "working folder" << folder;
    }
};

QTEST_GUILESS_MAIN(tst_LocalAttacker)
#include "tst_localattacker.moc"
