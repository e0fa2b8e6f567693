/*
 * Tests the update launcher in two parts: RunnerArguments' parsing of its six or seven
 * command-line arguments, and the SetupRunner program itself, run as a child process. Copies of
 * the runner probe stand in for both the host application (app/Host) and the package (Setup.exe),
 * and shell scripts stand in where a test needs other behaviour. Every probe and script appends
 * lines to one record file, so a test can read back which of host and package ran, and in what
 * order. The launcher's log under the redirected cache folder, plus its standard error, supply the
 * messages checked. prepare sets the environment that steers probes and launcher, init clears
 * record and cache between tests, and handOff builds the arguments as the updater does, with the
 * package's MD5 digest by default.
 */
#include "minisignfixture.h"
#include "platform/pinnedfile.h"
#include "runnerarguments.h"
#include "setuprunner.h"
#include "systemprocess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Environment = QMap<QString, QString>;

namespace {
// RunnerArguments::parse takes standard strings; each item is converted through UTF-8.
std::vector<std::string> toStd(const QStringList &list)
{
    std::vector<std::string> result;
    for (const QString &item : list)
        result.push_back(item.toStdString());
    return result;
}

// Compact JSON, then base64: the form the third (style) and fifth (hand-off) arguments take in
// handOff.
QString base64Json(const QVariantMap &map)
{
    return QString::fromLatin1(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact).toBase64());
}
} // namespace

// All tests share one temporary folder; the host and package copies are made there once, in
// initTestCase.
class tst_SetupRunner : public QObject
{
    Q_OBJECT

private:
    // Removed with all its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // The probe copy named Host, inside app/; that file name is what the probe writes to the
    // record when it starts.
    QString m_host;
    QString m_package;

    // The file every probe and script appends to, handed to them as RUNNERPROBE_RECORD.
    QString recordPath() const { return m_dir.filePath(QStringLiteral("record.txt")); }

    // One entry per written line. A missing record reads as an empty list, which is how tests see
    // that nothing started.
    QStringList recorded() const
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Joins every log file the launcher wrote under the cache folder that prepare redirects
    // through XDG_CACHE_HOME; files are read in whatever order the iterator yields.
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

    // Lowercase hex digest of the whole file, or empty when the file cannot be read.
    static QString md5Of(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
    }

    // As the updater writes it: the digest it verified goes along, unless extra says otherwise.
    QStringList handOff(const QString &package, const QString &host, int timeoutMs = 5000,
                        const QVariantMap &extra = {}) const
    {
        // Unless extra changes it, the hand-off names the host as exeFile and carries the digest
        // of the package as it is at this moment.
        QVariantMap map { { QStringLiteral("exeFile"), host },
                          { QStringLiteral("md5"), md5Of(package) } };
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            // A null value in extra removes the key, so a test can send a hand-off without md5 or
            // readyFile; any other value replaces or adds the key.
            if (it.value().isNull())
                map.remove(it.key());
            else
                map.insert(it.key(), it.value());
        }
        // Six arguments in order: package, host, encoded style, language, encoded hand-off and the
        // time-out in milliseconds. The style key is non-ASCII, so decoding must keep it intact.
        return { package,
                 host,
                 base64Json({ { QStringLiteral("主色"), QStringLiteral("#202020") } }),
                 QStringLiteral("en"),
                 base64Json(map),
                 QString::number(timeoutMs) };
    }

    // Any earlier file or link at path is removed first, so the write never goes through a
    // leftover link. The result is true only when open, the whole write and setPermissions all
    // succeed.
    bool writeFile(const QString &path, const QByteArray &content,
                   QFile::Permissions permissions) const
    {
        QFile::remove(path);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
            && file.setPermissions(permissions);
    }

    // Builds on this process's environment, so the child inherits everything else. extraEnv is
    // applied last and overrides the defaults, as outcome does with SETUPRUNNER_HOST_WATCH_MS.
    void prepare(QProcess &process, const QString &program, const QStringList &args,
                 int exitCode = 0, const Environment &extraEnv = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUNNERPROBE_RECORD"), recordPath());
        env.insert(QStringLiteral("RUNNERPROBE_EXIT"), QString::number(exitCode));
        // Moves the launcher's cache, and with it the log folder, into the temporary folder, where
        // runnerLog reads it and init clears it.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        // The probe standing in for the host ends at once; only the tests of the watch watch it.
        env.insert(QStringLiteral("SETUPRUNNER_HOST_WATCH_MS"), QStringLiteral("0"));
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setProgram(program);
        process.setArguments(args);
    }

    // Both answer files sit in the temporary folder, the same folder as m_package, which
    // refusedBeforeTheHostCloses shows the launcher requires.
    QString readyPath() const { return m_dir.filePath(QStringLiteral("ready.json")); }
    QString outcomePath() const { return m_dir.filePath(QStringLiteral("outcome.json")); }

    // Gives an empty object when the file is missing or is not a JSON object, so tests can check
    // that nothing was written.
    static QJsonObject readJson(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Both answers asked for, in the package's folder, as the updater asks for them.
    QVariantMap reportKeys() const
    {
        // Old answers are deleted, so a check can only see what this run wrote.
        QFile::remove(readyPath());
        QFile::remove(outcomePath());
        return { { QStringLiteral("readyFile"), readyPath() },
                 { QStringLiteral("outcomeFile"), outcomePath() } };
    }

    // A memory control group limited to limit bytes, made below this process's own (cgroup v2
    // where the memory controller is there, else v1's memory controller); its folder, or empty
    // with why set.
    static QString makeMemoryGroup(qint64 limit, QString *why)
    {
        // Creating a group and writing its limit needs root; without it the caller skips its test
        // with the reason given.
        if (geteuid() != 0) {
            *why = QStringLiteral("making a memory control group needs root");
            return {};
        }
        // Each line of /proc/self/cgroup reads id:controllers:path; an empty controller field
        // marks the cgroup v2 hierarchy.
        QFile own(QStringLiteral("/proc/self/cgroup"));
        own.open(QIODevice::ReadOnly);
        // Named with this process's id, under this process's own group.
        const QString name = QStringLiteral("/launcher-test-%1").arg(QCoreApplication::applicationPid());
        for (const QByteArray &line : own.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(':');
            if (parts.size() != 3)
                continue;
            const bool v2 = parts.at(1).isEmpty();
            // A v1 line counts only when its comma-separated controller list includes memory.
            if (!v2 && !parts.at(1).split(',').contains("memory"))
                continue;
            const QString root = v2 ? QStringLiteral("/sys/fs/cgroup") : QStringLiteral("/sys/fs/cgroup/memory");
            // The new group's folder is the hierarchy's mount point, then this process's group
            // path, then the name above.
            const QString group = QDir::cleanPath(root + QString::fromUtf8(parts.at(2)) + name);
            const QString limitFile = group + (v2 ? "/memory.max" : "/memory.limit_in_bytes");
            // A leftover empty group of the same name is removed first; when there is none, rmdir
            // simply fails.
            QDir().rmdir(group);
            // If the folder cannot be made, the next line of /proc/self/cgroup is tried.
            if (!QDir().mkdir(group))
                continue;
            QFile limitOut(limitFile);
            // The limit is written as a decimal byte count, for example 50331648 for the 48 MiB
            // that fallsBackToTheHeldFile asks for.
            if (limitOut.open(QIODevice::WriteOnly)
                && limitOut.write(QByteArray::number(limit)) > 0 && limitOut.flush())
                return group;
            // A group whose limit could not be set is removed again before the next line is tried.
            QDir().rmdir(group);
        }
        *why = QStringLiteral("no memory control group can be made here (neither cgroup v2 with "
                              "its memory controller nor v1's memory controller)");
        return {};
    }

    // Starts the host probe with hold, so it runs until its standard input closes. The function
    // waits until the probe's first record line appears, so later record checks start from a known
    // state. Callers end the probe with closeWriteChannel.
    void startHeldHost(QProcess &host) const
    {
        prepare(host, m_host, { QStringLiteral("hold") });
        host.start();
        QVERIFY(host.waitForStarted());
        QTRY_COMPARE(recorded(), QStringList { QStringLiteral("Host hold") });
    }

    // Gives the launcher 30 s. A crashed launcher fails the exit-status check before the code is
    // compared.
    void finish(QProcess &runner, int expectedCode) const
    {
        QVERIFY(runner.waitForFinished(30000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), expectedCode);
    }

    // Runs the launcher with args; its exit code, what the package recorded and a line of the
    // launcher's log or standard error must be the row's expectedCode, expectedRecord and logText.
    void runAsTheRowExpects(const QStringList &args, int packageExitCode = 0) const
    {
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), args, packageExitCode);
        runner.start();
        // QFETCH inside this helper reads the calling test's current row, so every caller's data
        // function must supply the expectedCode, expectedRecord and logText columns.
        QFETCH(int, expectedCode);
        finish(runner, expectedCode);
        QFETCH(QStringList, expectedRecord);
        // Retried, since the host the launcher restarts can write its line after the launcher has
        // ended.
        QTRY_COMPARE(recorded(), expectedRecord);
        QFETCH(QString, logText);
        // Both sources are searched, because a bad command line is reported on standard error and
        // no log file is made for it.
        const QString output = runnerLog() + QString::fromUtf8(runner.readAllStandardError());
        QVERIFY2(output.contains(logText), qPrintable(output));
    }

private slots:
    // Host and package are both copies of the probe, so the record tells them apart only by their
    // file names, Host and Setup.exe.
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

    // Each test starts with no record, no end file for lingering probes, and no launcher logs or
    // cache.
    void init()
    {
        QFile::remove(recordPath());
        QFile::remove(recordPath() + QStringLiteral(".end"));
        QDir(m_dir.filePath(QStringLiteral("cache"))).removeRecursively();
    }

    // For each row: whether parsing succeeds, and for successful rows the elevated flag, the
    // time-out and the number of warnings noted. Six arguments parse as elevated. A seventh
    // argument isAdmini parses as not elevated, and any other seventh argument fails. Undecodable
    // style or hand-off still parse, one warning each.
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("warnings");

        // The full six-argument form with a 65000 ms time-out; every other row changes a copy of
        // it.
        const QStringList six
            = handOff(QStringLiteral("/tmp/App2.0.exe"), QStringLiteral("/opt/App"), 65000);
        QTest::newRow("six: elevated") << six << true << true << 65000 << 0;
        QTest::newRow("seven: marker isAdmini")
            << six + QStringList { QStringLiteral("isAdmini") } << true << false << 65000 << 0;
        QTest::newRow("seven: unknown marker")
            << six + QStringList { QStringLiteral("admin") } << false << true << 0 << 0;
        // Only the first five arguments, one too few.
        QTest::newRow("five") << six.mid(0, 5) << false << true << 0 << 0;
        QStringList badTimeout = six;
        badTimeout[5] = QStringLiteral("65s");
        QTest::newRow("time-out not a number") << badTimeout << false << true << 0 << 0;
        badTimeout[5] = QStringLiteral("-1");
        QTest::newRow("negative time-out") << badTimeout << false << true << 0 << 0;
        QStringList badJson = six;
        badJson[2] = QStringLiteral("not base64!");
        // Valid base64 that decodes to a JSON array rather than an object, so neither exeFile nor
        // any other key can be read.
        badJson[4] = QString::fromLatin1(QByteArray("[1,2]").toBase64());
        QTest::newRow("style and exeFile undecodable: noted, ignored")
            << badJson << true << true << 65000 << 2;
        QStringList otherExe = six;
        // exeFile names a path other than the host argument; the parse succeeds, with one warning.
        otherExe[4] = base64Json({ { QStringLiteral("exeFile"), QStringLiteral("/opt/Other") } });
        QTest::newRow("exeFile differs: noted") << otherExe << true << true << 65000 << 1;
    }

    // hostPid is read from the hand-off as a 64-bit number; a negative value still parses, and is
    // read as 0.
    void parsesDigestAndHostProcess()
    {
        RunnerArguments parsed;
        std::string error;
        QVERIFY(parsed.parse(toStd(handOff(m_package, m_host, 5000, { { "hostPid", 4242 } })),
                             &error));
        QCOMPARE(QString::fromStdString(parsed.md5), md5Of(m_package));
        QCOMPARE(parsed.hostPid, 4242LL);
        QVERIFY(
            parsed.parse(toStd(handOff(m_package, m_host, 5000, { { "hostPid", -5 } })), &error));
        QCOMPARE(parsed.hostPid, 0LL);
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        RunnerArguments parsed;
        std::string error;
        // A failed parse must come with error text, and a successful one without it.
        QCOMPARE(parsed.parse(toStd(args), &error), ok);
        QCOMPARE(error.empty(), ok);
        if (!ok)
            return;
        // QTEST compares the parsed field with the current row's column of that name.
        QTEST(parsed.elevated, "elevated");
        QTEST(parsed.timeoutMs, "timeoutMs");
        QTEST(int(parsed.warnings.size()), "warnings");
        QCOMPARE(QString::fromStdString(parsed.packagePath), args.at(0));
        QCOMPARE(QString::fromStdString(parsed.hostPath), args.at(1));
        QCOMPARE(QString::fromStdString(parsed.language), QStringLiteral("en"));
    }

    // The non-ASCII style key survives base64 and JSON decoding, and exeFile comes back exactly as
    // handOff wrote it.
    void decodesStyleAndExeFile()
    {
        RunnerArguments parsed;
        std::string error;
        QVERIFY(parsed.parse(toStd(handOff(m_package, m_host)), &error));
        QCOMPARE(QString::fromStdString(parsed.style.value("主色", std::string())),
                 QStringLiteral("#202020"));
        QCOMPARE(QString::fromStdString(parsed.exeFile), m_host);
    }

    // Order checked: the held host ends, then the package runs, then the host is started again.
    void waitsForHostThenRunsPackageThenRestartsHost()
    {
        QProcess host;
        startHeldHost(host);

        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host));
        runner.start();
        QVERIFY(runner.waitForStarted());
        // The launcher is seen waiting, with handOff's default 5000 ms, and is still running while
        // the held host lives.
        QTRY_VERIFY(runnerLog().contains(QStringLiteral("waiting up to 5000 ms for the host")));
        QCOMPARE(runner.state(), QProcess::Running);

        // Closing the host's standard input lets it record "Host ended" and exit, which releases
        // the launcher.
        host.closeWriteChannel();
        finish(runner, SetupRunner::Success);
        QTRY_COMPARE(recorded(),
                     QStringList({ QStringLiteral("Host hold"), QStringLiteral("Host ended"),
                                   QStringLiteral("Setup.exe"), QStringLiteral("Host") }));
        const QString log = runnerLog();
        QVERIFY(log.contains(QStringLiteral("the host has ended")));
        QVERIFY(log.contains(QStringLiteral("the package ended with exit code 0")));
        QVERIFY(log.contains(QStringLiteral("starting the host again")));
        // The first host process, which the test started itself, must have ended too.
        QTRY_COMPARE(host.state(), QProcess::NotRunning);
    }

    // With a 300 ms time-out, the held host is still running when the wait runs out. The package
    // runs anyway, but the host is not started a second time, so the record holds no second Host
    // line.
    void hostOutlivingTimeoutIsNotStartedTwice()
    {
        QProcess host;
        startHeldHost(host);

        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH),
                handOff(m_package, m_host, 300) + QStringList { QStringLiteral("isAdmini") });
        runner.start();
        finish(runner, SetupRunner::Success);
        // A plain compare is enough: the package wrote its line before the launcher could finish,
        // and nothing restarts afterwards.
        QCOMPARE(recorded(),
                 QStringList({ QStringLiteral("Host hold"), QStringLiteral("Setup.exe") }));
        const QString log = runnerLog();
        QVERIFY(log.contains(QStringLiteral("still running after 300 ms")));
        QVERIFY(log.contains(QStringLiteral("it is not started again")));

        // Releases the held host so it does not outlive the test.
        host.closeWriteChannel();
        QTRY_COMPARE(host.state(), QProcess::NotRunning);
    }

    // An empty package or hostPath column means the working probe copy. A missing package still
    // leads to the host being restarted, a missing host means nothing starts, and a package exit
    // code of 7 counts as PackageFailed with the host started again.
    void failures_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("hostPath");
        QTest::addColumn<int>("packageExitCode");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<QStringList>("expectedRecord");
        QTest::addColumn<QString>("logText");

        // A path inside a folder that does not exist.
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

        runAsTheRowExpects(handOff(package.isEmpty() ? m_package : package,
                                   hostPath.isEmpty() ? m_host : hostPath),
                           packageExitCode);
    }

    // The launcher's standard error is a pipe whose read end is already closed, so every write
    // there fails. The package and host must still run as usual.
    void outputPipeWithoutReaderDoesNotStopTheHandOff()
    {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        ::close(fds[0]);
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host));
        // Runs in the child after it is created and before the launcher starts, replacing the
        // standard error that QProcess set up.
        runner.setChildProcessModifier([fd = fds[1]] { ::dup2(fd, STDERR_FILENO); });
        runner.start();
        ::close(fds[1]);
        finish(runner, SetupRunner::Success);
        QTRY_COMPARE(recorded(),
                     QStringList({ QStringLiteral("Setup.exe"), QStringLiteral("Host") }));
    }

    // kind selects how checkedPackage alters the package or its hand-off. The foreign-owner row
    // exists only when running as root, since only root can change a file's owner.
    void checkedPackage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<QStringList>("expectedRecord");
        QTest::addColumn<QString>("logText");

        const QStringList ran { QStringLiteral("Setup.exe"), QStringLiteral("Host") };
        const QStringList hostOnly { QStringLiteral("Host") };
        // The log names the digest the launcher computed, which must equal md5Of of the same probe
        // copy.
        QTest::newRow("digest matches: runs")
            << "match" << int(SetupRunner::Success) << ran
            << QStringLiteral("its MD5 digest %1 matches").arg(md5Of(m_package));
        // The package is a shell script without execute permission and still runs. Its record line
        // holds its own first nine bytes, "#!/bin/sh", which shows that the script itself ran.
        QTest::newRow("script package with matching digest: runs")
            << "script" << int(SetupRunner::Success)
            << QStringList({ QStringLiteral("script #!/bin/sh"), QStringLiteral("Host") })
            << QStringLiteral("matches");
        QTest::newRow("digest differs: refused, host started again")
            << "differs" << int(SetupRunner::PackageRefused) << hostOnly
            << QStringLiteral("is refused: its MD5 digest is");
        // Here the md5 key is removed; the next row sends it as an empty text. Both run, logged as
        // not checked.
        QTest::newRow("older updater without md5: runs unchecked")
            << "unchecked" << int(SetupRunner::Success) << ran
            << QStringLiteral("the package is not checked");
        QTest::newRow("empty md5: runs unchecked, and says so")
            << "empty md5" << int(SetupRunner::Success) << ran
            << QStringLiteral("the package is not checked");
        // The package path is a symbolic link to a file whose digest matches, so only the link
        // itself can cause the refusal.
        QTest::newRow("package is a symbolic link: refused")
            << "link" << int(SetupRunner::PackageRefused) << hostOnly
            << QStringLiteral("it is a symbolic link");
        QTest::newRow("others may write the package: refused")
            << "writable" << int(SetupRunner::PackageRefused) << hostOnly
            << QStringLiteral("others may write to it");
        if (geteuid() == 0)
            QTest::newRow("package of another user: refused")
                << "foreign" << int(SetupRunner::PackageRefused) << hostOnly
                << QStringLiteral("it belongs to user 65534");
    }

    // The package runs only when the bytes about to run are the ones the updater verified.
    void checkedPackage()
    {
        QFETCH(QString, kind);
        const QString package = m_dir.filePath(QStringLiteral("checked/Setup.exe"));
        QVERIFY(QDir().mkpath(QFileInfo(package).path()));
        // Clears whatever an earlier row left at this path, a symbolic link included.
        QFile::remove(package);
        QVariantMap extra;
        if (kind == QLatin1String("script")) {
            QVERIFY(writeFile(package,
                              "#!/bin/sh\necho \"script $(head -c 9 \"$0\")\" >> "
                              "\"$RUNNERPROBE_RECORD\"\n",
                              QFile::ReadOwner | QFile::WriteOwner));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(m_package, package));
            // The digest sent is that of the probe the link points to.
            extra.insert(QStringLiteral("md5"), md5Of(m_package));
        } else {
            QVERIFY(QFile::copy(m_package, package));
        }
        if (kind == QLatin1String("differs"))
            extra.insert(QStringLiteral("md5"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        if (kind == QLatin1String("unchecked"))
            extra.insert(QStringLiteral("md5"), QVariant());
        if (kind == QLatin1String("empty md5"))
            extra.insert(QStringLiteral("md5"), QStringLiteral(""));
        if (kind == QLatin1String("writable"))
            QVERIFY(
                QFile::setPermissions(package, QFile::permissions(package) | QFile::WriteOther));
        if (kind == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(package).constData(), 65534, 65534), 0);

        runAsTheRowExpects(handOff(package, m_host, 5000, extra));
    }

    // Each row's extra goes straight into the hand-off. The script records its working folder and
    // each argument in brackets. With no arguments, printf still prints its format once, so the
    // record shows "[]", just as it does for a single empty argument.
    void installerArgumentsAndRestart_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<QStringList>("expectedRecord");
        QTest::addColumn<QString>("logText");

        const QString folder = m_dir.filePath(QStringLiteral("arguments"));
        QTest::newRow("no arguments: none, host started again")
            << QVariantMap {} << int(SetupRunner::Success)
            << QStringList { QStringLiteral("in %1: []").arg(folder), QStringLiteral("Host") }
            << QStringLiteral("with 0 arguments from the vendor's settings: []");
        // Five arguments: one with a space, one with quotes, one non-ASCII, one empty. Each must
        // arrive as exactly one bracket. The log lists them JSON-style, with the inner quotes
        // escaped.
        QTest::newRow("vendor's arguments, each kept whole")
            << QVariantMap { { "installerArguments",
                               QStringList { "/S", "--dir=/opt/Acme Notes", "say \"hi\"", "Äcme",
                                             "" } } }
            << int(SetupRunner::Success)
            << QStringList { QStringLiteral("in %1: [/S][--dir=/opt/Acme Notes][say \"hi\"]"
                                            "[Äcme][]")
                                 .arg(folder),
                             QStringLiteral("Host") }
            << QStringLiteral("with 5 arguments from the vendor's settings: [\"/S\","
                              "\"--dir=/opt/Acme Notes\",\"say \\\"hi\\\"\",\"Äcme\",\"\"]");
        // With restartHost false, the record ends after the package's line and holds no Host line.
        QTest::newRow("install on quit without restart: the host stays closed")
            << QVariantMap { { "installerArguments", QStringList { "--quiet" } },
                             { "restartHost", false } }
            << int(SetupRunner::Success)
            << QStringList { QStringLiteral("in %1: [--quiet]").arg(folder) }
            << QStringLiteral("the host is not started again");
        QTest::newRow("install on quit with restart")
            << QVariantMap { { "installerArguments", QStringList { "--quiet" } },
                             { "restartHost", true } }
            << int(SetupRunner::Success)
            << QStringList { QStringLiteral("in %1: [--quiet]").arg(folder),
                             QStringLiteral("Host") }
            << QStringLiteral("starting the host again");
        // A single text instead of a list ends with BadArguments, and nothing is recorded.
        QTest::newRow("arguments as one text: nothing starts")
            << QVariantMap { { "installerArguments", QStringLiteral("--quiet") } }
            << int(SetupRunner::BadArguments) << QStringList {}
            << QStringLiteral("not a list of texts");
        QTest::newRow("a number among the arguments: nothing starts")
            << QVariantMap { { "installerArguments",
                               QVariantList { QStringLiteral("--quiet"), 1 } } }
            << int(SetupRunner::BadArguments) << QStringList {}
            << QStringLiteral("not a list of texts");
    }

    // The package receives the vendor's arguments exactly, runs in its own folder, and the host
    // starts again unless an install on quit says otherwise.
    void installerArgumentsAndRestart()
    {
        QFETCH(QVariantMap, extra);
        // A script in a folder of its own; that folder is the working directory the record must
        // show.
        const QString package = m_dir.filePath(QStringLiteral("arguments/Setup.sh"));
        QVERIFY(QDir().mkpath(QFileInfo(package).path()));
        QVERIFY(writeFile(package,
                          "#!/bin/sh\nprintf 'in %s: ' \"$PWD\" >> \"$RUNNERPROBE_RECORD\"\n"
                          "printf '[%s]' \"$@\" >> \"$RUNNERPROBE_RECORD\"\n"
                          "echo >> \"$RUNNERPROBE_RECORD\"\n",
                          QFile::ReadOwner | QFile::WriteOwner));

        runAsTheRowExpects(handOff(package, m_host, 5000, extra));
    }

    // What runs is the file that was opened and checked, even when its path names another file
    // by the time it starts.
    void runsTheFileItChecked()
    {
        // Opens the package through PinnedFile, then renames another script over its path. run
        // must start the bytes that were opened, so the record shows the probe's line, not
        // "swapped".
        const QString package = m_dir.filePath(QStringLiteral("pinned/Setup.exe"));
        QVERIFY(QDir().mkpath(QFileInfo(package).path()));
        QFile::remove(package);
        QVERIFY(QFile::copy(m_package, package));
        std::string error;
        const Platform::PinnedFile pinned
            = Platform::PinnedFile::open(QFile::encodeName(package).toStdString(), &error);
        QVERIFY2(pinned.isOpen(), error.c_str());

        const QString swapped = m_dir.filePath(QStringLiteral("pinned/swapped"));
        QVERIFY(writeFile(swapped, "#!/bin/sh\necho swapped >> \"$RUNNERPROBE_RECORD\"\n",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // rename replaces the directory entry; the file already opened keeps its own contents.
        QVERIFY(
            ::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(package).constData())
            == 0);
        // The child finds the record path in this process's environment, which is set for this run
        // only.
        qputenv("RUNNERPROBE_RECORD", QFile::encodeName(recordPath()));
        const Platform::ProcessOutcome outcome
            = pinned.run({ QStringLiteral("pinned").toStdString() }, false, 30000);
        qunsetenv("RUNNERPROBE_RECORD");
        QVERIFY(outcome.started && outcome.finished);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(recorded(), QStringList { QStringLiteral("Setup.exe pinned") });
    }

    // A host started from a script runs under the shell's path: only its process id tells when
    // it has ended.
    void waitsForTheHostProcessById()
    {
        // The host is a script that records one line and then blocks on read until its standard
        // input closes. The host executable path therefore names no running process, and only the
        // process id can show that it is still alive.
        const QString script = m_dir.filePath(QStringLiteral("start-host.sh"));
        QVERIFY(writeFile(script,
                          "#!/bin/sh\necho script-host >> \"$RUNNERPROBE_RECORD\"\nread line\n",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcess host;
        prepare(host, script, {});
        host.start();
        QVERIFY(host.waitForStarted());
        QTRY_COMPARE(recorded(), QStringList { QStringLiteral("script-host") });

        QProcess runner;
        // The hand-off carries the script's process id, with a 60000 ms time-out, so the wait
        // cannot run out during the test.
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH),
                handOff(m_package, m_host, 60000, { { "hostPid", host.processId() } }));
        runner.start();
        QTRY_VERIFY(runnerLog().contains(
            QStringLiteral("for the host process %1 to end").arg(host.processId())));
        // Still waiting, though no process runs the host executable.
        QVERIFY(!runner.waitForFinished(1000));
        // The package has not run while the script lives.
        QCOMPARE(recorded(), QStringList { QStringLiteral("script-host") });

        // Ending the script's input lets read return and the script exit, which releases the
        // launcher.
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished());
        finish(runner, SetupRunner::Success);
        QTRY_COMPARE(recorded(),
                     QStringList({ QStringLiteral("script-host"), QStringLiteral("Setup.exe"),
                                   QStringLiteral("Host") }));
    }

    // A process of the same user rewrites the package in place while the launcher waits for the
    // host: the bytes it checked still are the ones that run, the legacy signature's check too.
    void rewrittenWhileWaitingDoesNotRun_data()
    {
        // An empty form means the digest alone; the other two rows add a signature, made in the
        // legacy form only for the legacy row.
        QTest::addColumn<QString>("form");
        QTest::newRow("digest only") << "";
        QTest::newRow("prehashed signature") << "prehashed";
        QTest::newRow("legacy signature") << "legacy";
    }

    void rewrittenWhileWaitingDoesNotRun()
    {
        QFETCH(QString, form);
        const QString package = m_dir.filePath(QStringLiteral("Rewritten.exe"));
        QFile::remove(package);
        QVERIFY(QFile::copy(m_package, package));
        QVariantMap extra;
        if (!form.isEmpty()) {
            // The fixture's key and signature are made inside this block; only the key and
            // signature texts go on into extra.
            MinisignFixture minisign(m_dir.path());
            const QString key = minisign.makeKey(QStringLiteral("vendor"));
            const QByteArray signature
                = minisign.sign(QStringLiteral("vendor"), package,
                                QStringLiteral("file:Rewritten.exe"), form == "legacy");
            QVERIFY(!signature.isEmpty());
            extra = { { QStringLiteral("signature"), QString::fromUtf8(signature) },
                      { QStringLiteral("publicKey"), key } };
        }
        QProcess host;
        startHeldHost(host);
        // With the held probe's process id, the launcher waits on it, and the rewrite happens
        // during that wait.
        extra.insert(QStringLiteral("hostPid"), host.processId());
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(package, m_host, 60000, extra));
        runner.start();
        QTRY_VERIFY(runnerLog().contains(
            QStringLiteral("for the host process %1 to end").arg(host.processId())));

        // Truncates and rewrites the same file in place, rather than replacing it, after the
        // launcher has logged that it is waiting.
        QFile inPlace(package);
        QVERIFY(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
        inPlace.write("#!/bin/sh\necho rewritten >> \"$RUNNERPROBE_RECORD\"\n");
        inPlace.close();
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished());
        finish(runner, SetupRunner::Success);
        // Only the last two lines are compared, since the record begins with the held host's "Host
        // hold" and "Host ended".
        QTRY_COMPARE(recorded().mid(recorded().size() - 2),
                     QStringList({ QStringLiteral("Rewritten.exe"), QStringLiteral("Host") }));
        QVERIFY2(!recorded().contains(QStringLiteral("rewritten")),
                 qPrintable(recorded().join(u'|')));
    }

    // The signature the updater verified is checked again on the file about to run.
    void signatureCheckedAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<QStringList>("expectedRecord");
        QTest::addColumn<QString>("logText");
        // The rows change one thing each: the legacy form, no digest, bytes appended after
        // signing, another key, or a key cut to 20 characters.
        const QStringList both { QStringLiteral("Signed.exe"), QStringLiteral("Host") };
        QTest::newRow("good") << "" << int(SetupRunner::Success) << both
                              << "Package signature verified";
        QTest::newRow("good, legacy form")
            << "legacy" << int(SetupRunner::Success) << both << "Package signature verified";
        QTest::newRow("signature without a digest: the signature decides")
            << "no md5" << int(SetupRunner::Success) << both << "Package signature verified";
        QTest::newRow("package altered after the updater's check")
            << "altered" << int(SetupRunner::PackageRefused)
            << QStringList { QStringLiteral("Host") } << "is refused: its signature";
        QTest::newRow("wrong key")
            << "other key" << int(SetupRunner::PackageRefused)
            << QStringList { QStringLiteral("Host") } << "is refused: its signature";
        QTest::newRow("garbled key")
            << "garbled key" << int(SetupRunner::PackageRefused)
            << QStringList { QStringLiteral("Host") } << "is refused: its signature";
    }

    void signatureCheckedAgain()
    {
        QFETCH(QString, change);
        MinisignFixture minisign(m_dir.path());
        const QString vendorKey = minisign.makeKey(QStringLiteral("vendor"));
        const QString otherKey = minisign.makeKey(QStringLiteral("other"));
        const QString package = m_dir.filePath(QStringLiteral("Signed.exe"));
        QFile::remove(package);
        QVERIFY(QFile::copy(m_package, package));
        const QByteArray signature
            = minisign.sign(QStringLiteral("vendor"), package,
                            QStringLiteral("file:Signed.exe version:2.0"), change == "legacy");
        QVERIFY(!signature.isEmpty());
        // The four bytes are appended after signing, while handOff computes the digest later, so
        // the digest describes the altered file.
        if (change == "altered") {
            QFile file(package);
            QVERIFY(file.open(QIODevice::Append));
            file.write("tail");
        }
        QString key = vendorKey;
        if (change == "other key")
            key = otherKey;
        else if (change == "garbled key")
            key = vendorKey.left(20);
        // The digest goes along as the updater writes it, so only the signature can fail.
        QVariantMap extra { { QStringLiteral("signature"), QString::fromUtf8(signature) },
                            { QStringLiteral("publicKey"), key } };
        if (change == "no md5")
            extra.insert(QStringLiteral("md5"), QVariant());
        runAsTheRowExpects(handOff(package, m_host, 5000, extra));
    }

    // With a ready file the launcher says, before it waits for the host, that it holds a checked
    // package; the host is asked to close only after that.
    void readyBeforeWaitingForTheHost()
    {
        QProcess host;
        startHeldHost(host);
        QVariantMap extra = reportKeys();
        extra.insert(QStringLiteral("hostPid"), host.processId());
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host, 60000, extra));
        runner.start();
        // The answer is written while the host is still held, and protection reads "sealed" here,
        // unlike the "held" of fallsBackToTheHeldFile.
        QTRY_COMPARE(readJson(readyPath()),
                     QJsonObject({ { "ready", true }, { "protection", "sealed" } }));
        QCOMPARE(runner.state(), QProcess::Running);
        // Nothing beyond the held host's own line yet, so the package has not run.
        QCOMPARE(recorded(), QStringList { QStringLiteral("Host hold") });

        host.closeWriteChannel();
        QVERIFY(host.waitForFinished());
        finish(runner, SetupRunner::Success);
        // Skips the held host's two lines.
        QTRY_COMPARE(recorded().mid(2),
                     QStringList({ QStringLiteral("Setup.exe"), QStringLiteral("Host") }));
    }

    // An empty readyReason means no ready file may be written at all. Unlike the unchecked row of
    // checkedPackage, a hand-off that asks for a ready answer but has no digest is refused. An
    // outcome file in another folder is refused with a ready answer saying so. When the ready file
    // itself is misplaced, or sits in a folder others may write, the launcher answers nobody.
    void refusedBeforeTheHostCloses_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<QString>("readyReason");

        QTest::newRow("digest differs") << "digest" << int(SetupRunner::PackageRefused)
                                        << "the package is refused: its MD5 digest is";
        QTest::newRow("package missing") << "missing" << int(SetupRunner::PackageMissing)
                                         << "the package does not exist";
        QTest::newRow("no digest to check with")
            << "no md5" << int(SetupRunner::PackageRefused) << "holds no digest";
        QTest::newRow("outcome file outside the package's folder")
            << "outcome elsewhere" << int(SetupRunner::BadArguments)
            << "the outcome file is refused: ";
        QTest::newRow("ready file outside the package's folder: nobody to tell")
            << "ready elsewhere" << int(SetupRunner::BadArguments) << "";
        QTest::newRow("ready file in a folder others may write")
            << "ready in /tmp" << int(SetupRunner::BadArguments) << "";
    }

    // A launcher that cannot go ahead says so and ends at once: it neither waits for the host
    // nor touches it, and writes no outcome (nothing was handed off).
    void refusedBeforeTheHostCloses()
    {
        QFETCH(QString, change);
        QProcess host;
        startHeldHost(host);
        QVariantMap extra = reportKeys();
        extra.insert(QStringLiteral("hostPid"), host.processId());
        QString package = m_package;
        // A file in the host's folder, not in the package's folder.
        const QString elsewhere = m_dir.filePath(QStringLiteral("app/answer.json"));
        if (change == "digest")
            extra.insert(QStringLiteral("md5"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        if (change == "missing")
            package = m_dir.filePath(QStringLiteral("Missing.exe"));
        if (change == "no md5")
            extra.insert(QStringLiteral("md5"), QVariant());
        if (change == "outcome elsewhere")
            extra.insert(QStringLiteral("outcomeFile"), elsewhere);
        if (change == "ready elsewhere")
            extra.insert(QStringLiteral("readyFile"), elsewhere);
        if (change == "ready in /tmp") {
            // The system's shared folder itself, not this test's own temporary folder.
            package = QStringLiteral("/tmp/Setup-launcher-test.exe");
            // The package and ready file share /tmp, so only the folder's permissions can be the
            // reason for refusal; the process id keeps the name apart from other runs.
            extra.insert(QStringLiteral("readyFile"),
                         QStringLiteral("/tmp/ready-launcher-test-%1.json")
                             .arg(QCoreApplication::applicationPid()));
        }
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(package, m_host, 60000, extra));
        runner.start();
        QFETCH(int, expectedCode);
        finish(runner, expectedCode);

        QFETCH(QString, readyReason);
        // Reads the answer from wherever this row asked for it.
        const QJsonObject ready = readJson(extra.value(QStringLiteral("readyFile")).toString());
        // Clears the file from the shared folder, whatever it held.
        if (change == "ready in /tmp")
            QFile::remove(extra.value(QStringLiteral("readyFile")).toString());
        if (readyReason.isEmpty()) {
            QVERIFY(ready.isEmpty());
        } else {
            QCOMPARE(ready.value(QStringLiteral("ready")), QJsonValue(false));
            QVERIFY2(ready.value(QStringLiteral("reason")).toString().contains(readyReason),
                     qPrintable(ready.value(QStringLiteral("reason")).toString()));
        }
        // No outcome was written at either path.
        QVERIFY(!QFile::exists(outcomePath()) && !QFile::exists(elsewhere));
        // The host was neither waited on nor touched, and is still held.
        QCOMPARE(host.state(), QProcess::Running);
        QCOMPARE(recorded(), QStringList { QStringLiteral("Host hold") });
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished());
    }

    // hostStays makes the restarted host probe linger until the end file appears, so it is still
    // running after the launcher's watch. bucket is copied into the outcome unchanged. A crashed
    // package gives exitCode -1 with reason "crashed". A host that crashes at once gives
    // HostNotRestarted, while one that exits 0 at once still counts as succeeded. Without a
    // restart, hostRunningAfterWatch is null.
    void outcome_data()
    {
        QTest::addColumn<Environment>("env");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<QStringList>("expectedRecord");
        QTest::addColumn<QJsonObject>("expected");

        const Environment hostStays { { "RUNNERPROBE_LINGER", "Host" } };
        const QStringList both { QStringLiteral("Setup.exe"), QStringLiteral("Host") };
        const QVariantMap inBucket { { "bucket", 7 } };
        QTest::newRow("installed, host running after the watch")
            << hostStays << inBucket << int(SetupRunner::Success) << both
            << QJsonObject { { "result", "succeeded" }, { "reason", "" }, { "exitCode", 0 },
                             { "hostRestarted", true }, { "hostRunningAfterWatch", true },
                             { "bucket", 7 } };
        Environment exits3 = hostStays;
        exits3.insert("RUNNERPROBE_EXIT", "3");
        QTest::newRow("package exits 3: host started again")
            << exits3 << QVariantMap {} << int(SetupRunner::PackageFailed) << both
            << QJsonObject { { "result", "failed" }, { "reason", "exitCode" }, { "exitCode", 3 },
                             { "hostRestarted", true }, { "hostRunningAfterWatch", true } };
        Environment packageCrashes = hostStays;
        packageCrashes.insert("RUNNERPROBE_CRASH", "Setup.exe");
        QTest::newRow("package crashes: host started again")
            << packageCrashes << inBucket << int(SetupRunner::PackageFailed) << both
            << QJsonObject { { "result", "failed" }, { "reason", "crashed" }, { "exitCode", -1 },
                             { "hostRestarted", true }, { "hostRunningAfterWatch", true },
                             { "bucket", 7 } };
        // With the ready file removed, the wrong digest is found at run time rather than answered
        // early, so the host is started again and the outcome records the refusal.
        QTest::newRow("package refused by the launcher's check, no ready file: host started again")
            << hostStays
            << QVariantMap { { "md5", QStringLiteral("0123456789abcdef0123456789abcdef") },
                             { "readyFile", QVariant() } }
            << int(SetupRunner::PackageRefused) << QStringList { QStringLiteral("Host") }
            << QJsonObject { { "result", "failed" }, { "reason", "refused" }, { "exitCode", -1 },
                             { "hostRestarted", true }, { "hostRunningAfterWatch", true } };
        QTest::newRow("host crashes at once after the update")
            << Environment { { "RUNNERPROBE_CRASH", "Host" } } << QVariantMap {}
            << int(SetupRunner::HostNotRestarted) << both
            << QJsonObject { { "result", "hostDidNotStart" }, { "reason", "crashed" },
                             { "exitCode", 0 }, { "hostRestarted", true },
                             { "hostRunningAfterWatch", false } };
        QTest::newRow("host ends well at once (hands over to another instance): no failure")
            << Environment {} << QVariantMap {} << int(SetupRunner::Success) << both
            << QJsonObject { { "result", "succeeded" }, { "reason", "" }, { "exitCode", 0 },
                             { "hostRestarted", true }, { "hostRunningAfterWatch", false } };
        QTest::newRow("install on quit without restart: host stays closed")
            << hostStays << QVariantMap { { "restartHost", false }, { "road", "quit" } }
            << int(SetupRunner::Success) << QStringList { QStringLiteral("Setup.exe") }
            << QJsonObject { { "result", "succeeded" }, { "reason", "" }, { "exitCode", 0 },
                             { "road", "quit" }, { "hostRestarted", false },
                             { "hostRunningAfterWatch", QJsonValue() } };
    }

    // Whatever becomes of the package once the host has closed, the host is started again (unless
    // the user had quit it) and the record says what happened.
    void outcome()
    {
        QFETCH(Environment, env);
        QFETCH(QVariantMap, extra);
        // A 1500 ms watch replaces the 0 that prepare sets, so the launcher watches the restarted
        // host for that long before it writes the outcome.
        env.insert(QStringLiteral("SETUPRUNNER_HOST_WATCH_MS"), QStringLiteral("1500"));
        QVariantMap keys = reportKeys();
        // The row's extra is inserted after these keys, so it can override them, as the "quit"
        // value of road does.
        keys.insert({ { "from", "1.0.0" }, { "to", "1.1.0" }, { "road", "dialogs" } });
        keys.insert(extra);
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host, 5000, keys), 0,
                env);
        runner.start();
        QFETCH(int, expectedCode);
        finish(runner, expectedCode);
        // Written once the launcher has finished; a lingering host probe sees it and ends.
        QFile(recordPath() + QStringLiteral(".end")).open(QIODevice::WriteOnly);
        QFETCH(QStringList, expectedRecord);
        QTRY_COMPARE(recorded(), expectedRecord);
        // Waits until SystemProcess no longer reports the host executable as running, so no host
        // outlives the test.
        QTRY_VERIFY(!SystemProcess::isExecutableRunning(m_host.toStdString()));

        // The two times differ on every run, so they are taken out and checked apart: both are
        // valid ISO dates in UTC, and started is not after ended.
        QJsonObject record = readJson(outcomePath());
        const QDateTime started
            = QDateTime::fromString(record.take("started").toString(), Qt::ISODate);
        const QDateTime ended = QDateTime::fromString(record.take("ended").toString(), Qt::ISODate);
        QVERIFY(started.isValid() && ended.isValid() && started <= ended);
        QCOMPARE(started.timeSpec(), Qt::UTC);
        QFETCH(QJsonObject, expected);
        // Every outcome carries from, to and road as sent; the expected keys are laid over them.
        QJsonObject whole { { "from", "1.0.0" }, { "to", "1.1.0" }, { "road", "dialogs" } };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            whole.insert(it.key(), it.value());
        QCOMPARE(record, whole);
    }

    // Two ways to make the sealed copy impossible: a memory limit smaller than the package, or a
    // kernel setting that forbids running memory files. Both rows skip where the machine cannot
    // provide them.
    void fallsBackToTheHeldFile_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("logText");
        QTest::newRow("memory group smaller than the package")
            << "memory group" << "do not fit in the";
        QTest::newRow("memory files may not be executed (vm.memfd_noexec 2)")
            << "memfd noexec" << "memory files may not be executed here";
    }

    // Where the sealed copy would not fit, or could not run, the package is held as the file
    // itself, checked, and installed all the same.
    void fallsBackToTheHeldFile()
    {
        QFETCH(QString, limit);
        const QString package = m_dir.filePath(QStringLiteral("Big.exe"));
        QFile::remove(package);
        QVERIFY(QFile::copy(m_package, package));
        QString program = QStringLiteral("/bin/sh");
        QStringList wrapper;
        QString group;
        if (limit == "memory group") {
            // The package is twice the group's limit: a copy of it in memory cannot be made.
            QFile file(package);
            QVERIFY(file.open(QIODevice::Append));
            // 100663296 bytes of zeros, against a group limit of 50331648 bytes.
            QVERIFY(file.write(QByteArray(96 * 1024 * 1024, '\0')) > 0);
            file.close();
            QString why;
            group = makeMemoryGroup(48 * 1024 * 1024, &why);
            // Without root, or without a memory controller, the row is skipped with the reason
            // makeMemoryGroup gave.
            if (group.isEmpty())
                QSKIP(qPrintable(why));
            // The shell writes its own process id ($$) into cgroup.procs, which it receives as $0.
            // It then replaces itself with the launcher and the hand-off ($@), so the launcher and
            // everything it starts run under the limit.
            wrapper = QStringList { QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\" && exec \"$@\""),
                        group + QStringLiteral("/cgroup.procs") };
        } else {
            // The setting holds in a process namespace of its own, leaving the machine's alone.
            if (geteuid() != 0 || !QFile::exists(QStringLiteral("/proc/sys/vm/memfd_noexec"))
                || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
                QSKIP("setting vm.memfd_noexec in a namespace of its own needs root, unshare and "
                      "a kernel that has the setting");
            program = QStandardPaths::findExecutable(QStringLiteral("unshare"));
            // The forked shell writes 2 to memfd_noexec and then replaces itself with the
            // launcher, given as $0, with the hand-off as $@.
            wrapper = QStringList { QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QStringLiteral("echo 2 > /proc/sys/vm/memfd_noexec && exec \"$0\" \"$@\"") };
        }
        QProcess runner;
        // The wrapper's arguments come first, then the launcher's path, then the hand-off with
        // both answer files asked for.
        prepare(runner, program,
                wrapper + QStringList { QStringLiteral(SETUPRUNNER_PATH) }
                    + handOff(package, m_host, 5000, reportKeys()));
        runner.start();
        finish(runner, SetupRunner::Success);
        if (!group.isEmpty()) {
            // The restarted host ran in the group too.
            const auto groupProcesses = [&group] {
                QFile procs(group + QStringLiteral("/cgroup.procs"));
                return procs.open(QIODevice::ReadOnly) ? procs.readAll() : QByteArray("?");
            };
            // The group is empty once every process in it has ended; "?" when the file cannot be
            // read keeps the retry going.
            QTRY_COMPARE(groupProcesses(), QByteArray());
            // rmdir succeeds only on an empty group, so this also confirms that nothing is left in
            // it.
            QVERIFY(QDir().rmdir(group));
        }
        // protection reads "held" rather than "sealed", and the outcome still reads succeeded.
        QCOMPARE(readJson(readyPath()),
                 QJsonObject({ { "ready", true }, { "protection", "held" } }));
        // The namespace ends with the launcher, and may take the restarted host with it.
        QTRY_VERIFY(!recorded().isEmpty());
        // Only the first line is certain: the package's.
        QCOMPARE(recorded().constFirst(), QStringLiteral("Big.exe"));
        QFETCH(QString, logText);
        QVERIFY2(runnerLog().contains(logText), qPrintable(runnerLog()));
        QCOMPARE(readJson(outcomePath()).value(QStringLiteral("result")).toString(),
                 QStringLiteral("succeeded"));
    }

    // Five arguments are one too few, so the launcher must stop before running anything.
    void badCommandLineStartsNothing()
    {
        QProcess runner;
        prepare(runner, QStringLiteral(SETUPRUNNER_PATH), handOff(m_package, m_host).mid(0, 5));
        // Keeps standard error apart from standard output, so it can be read on its own.
        runner.setProcessChannelMode(QProcess::SeparateChannels);
        runner.start();
        finish(runner, SetupRunner::BadArguments);
        // Said on standard error, and no log file made for it.
        const QString said = QString::fromUtf8(runner.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("SetupRunner: bad command line: expected 6 or 7 "
                                              "arguments, got 5")),
                 qPrintable(said));
        // Not even the log folder was created.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("cache/Updater/log/SetupRunner"))));
        QVERIFY(recorded().isEmpty());
    }
};

// Creates a QCoreApplication only: nothing here needs a window.
QTEST_GUILESS_MAIN(tst_SetupRunner)
#include "tst_setuprunner.moc"
