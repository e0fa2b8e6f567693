// DemoHost: the demo's host application. It knows its installed version from the file "version"
// beside it and speaks to the updater through the test host, which it runs with the demo's script
// for that version. The installer launcher waits for this executable to end and starts it again
// without arguments, so what it needs lies beside it in "DemoHost.json":
//   {"testhost": path, "updater": path, "arguments": [further testhost options], "script": [steps]}
// Every "{version}" in the script's strings becomes the installed version. Everything it and the
// processes after it print goes to "DemoHost.log" beside it: a file, unlike a pipe, outlives this
// process for the launcher and the host started again, which inherit it.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

QString logPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DemoHost.log"));
}

// Stamped lines, so the demo can lay them on one timeline with the logs.
void say(const QString &line)
{
    QFile log(logPath());
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream(&log) << QDateTime::currentDateTime().toString(
        QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                      << " DemoHost: " << line << '\n';
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonValue withVersion(const QJsonValue &value, const QString &version)
{
    if (value.isString())
        return value.toString().replace(QLatin1String("{version}"), version);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(withVersion(item, version));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = withVersion(it.value(), version);
    return object;
}

// The updater is started by the test host, not by us: the launcher is told our process id, so it
// waits for this host to end.
QJsonArray withHostPid(QJsonArray steps)
{
    for (QJsonValueRef step : steps) {
        QJsonObject object = step.toObject();
        QJsonObject command = object.value(QLatin1String("send")).toObject();
        if (command.value(QLatin1String("code")).toString() != QLatin1String("setUpdate"))
            continue;
        command.insert(QStringLiteral("hostPid"), QCoreApplication::applicationPid());
        object.insert(QStringLiteral("send"), command);
        step = object;
    }
    return steps;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString version = QString::fromUtf8(readFile(folder.filePath(QStringLiteral("version"))))
                                .section(u'\n', 0, 0)
                                .trimmed();
    const QJsonObject config
        = QJsonDocument::fromJson(readFile(folder.filePath(QStringLiteral("DemoHost.json"))))
              .object();
    if (version.isEmpty() || config.isEmpty()) {
        say(QStringLiteral("needs \"version\" and \"DemoHost.json\" in %1").arg(folder.path()));
        return 1;
    }

    const QString scriptPath = folder.filePath(QStringLiteral("script-%1.json").arg(version));
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || script.write(
               QJsonDocument(
                   withHostPid(
                       withVersion(config.value(QLatin1String("script")), version).toArray()))
                   .toJson())
            < 0) {
        say(QStringLiteral("cannot write %1").arg(scriptPath));
        return 1;
    }
    script.close();

    QStringList arguments { QStringLiteral("--updater"),
                            folder.absoluteFilePath(
                                config.value(QLatin1String("updater")).toString()) };
    for (const QJsonValue &argument : config.value(QLatin1String("arguments")).toArray())
        arguments << argument.toString();
    arguments << scriptPath;

    QProcess testHost;
    testHost.setStandardOutputFile(logPath(), QIODevice::Append);
    testHost.setStandardErrorFile(logPath(), QIODevice::Append);
#ifdef Q_OS_LINUX
    // The test host and its updater must not outlive the host they play.
    testHost.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QObject::connect(&testHost, &QProcess::finished, &app,
                     [](int exitCode, QProcess::ExitStatus status) {
                         say(QStringLiteral("the test host ended (%1, exit code %2)")
                                 .arg(status == QProcess::NormalExit ? "normally" : "crashed")
                                 .arg(exitCode));
                         QCoreApplication::exit(status == QProcess::NormalExit ? exitCode : 1);
                     });
    const QString program
        = folder.absoluteFilePath(config.value(QLatin1String("testhost")).toString());
    say(QStringLiteral("version %1 runs, speaking to the updater through %2")
            .arg(version, program));
    testHost.start(program, arguments);
    if (!testHost.waitForStarted()) {
        say(QStringLiteral("cannot start the test host: %1").arg(testHost.errorString()));
        return 1;
    }
    return app.exec();
}
