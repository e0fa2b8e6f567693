// Appends "<own file name> <arguments>" to the file named by RUNNERPROBE_RECORD. With the argument
// "hold" it then runs until its standard input closes and records "<own file name> ended".
// Its exit code is RUNNERPROBE_EXIT (0 when unset). A probe whose file name is RUNNERPROBE_CRASH
// then crashes (SIGSEGV, no core file); one whose name is RUNNERPROBE_LINGER runs on until the file
// "<record>.end" exists (at most a minute).
// When the hand-off (fifth argument) names a "readyFile", it answers there as the launcher does,
// after RUNNERPROBE_READY: "refuse" writes a refusal and exits 5, "silent" writes nothing and
// sleeps for two minutes, anything else says it is ready.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

static void record(const QString &line)
{
    QFile file(qEnvironmentVariable("RUNNERPROBE_RECORD"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8() + '\n');
}

// Returns the exit code when the probe is to end at once, else -1.
static int answerReady(const QStringList &args)
{
    const QJsonObject handOff
        = QJsonDocument::fromJson(QByteArray::fromBase64(args.value(4).toLatin1())).object();
    const QString readyFile = handOff.value(QStringLiteral("readyFile")).toString();
    if (readyFile.isEmpty())
        return -1;
    const QString mode = qEnvironmentVariable("RUNNERPROBE_READY");
    if (mode == QLatin1String("silent")) {
        QThread::sleep(120);
        return 0;
    }
    const bool refuse = mode == QLatin1String("refuse");
    const QJsonObject answer = refuse
        ? QJsonObject { { "ready", false }, { "reason", "the probe refuses" } }
        : QJsonObject { { "ready", true }, { "protection", "sealed" } };
    QSaveFile file(readyFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        file.commit();
    }
    return refuse ? 5 : -1;
}

static void crash()
{
#ifdef Q_OS_UNIX
    const rlimit noCore = { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
#endif
    // The default action, whatever handler is installed: a sanitizer's would turn the crash into
    // an ordinary exit with code 1.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString name = QFileInfo(app.arguments().constFirst()).fileName();
    const QStringList args = app.arguments().mid(1);
    record((QStringList { name } + args).join(u' '));
    const int ended = answerReady(args);
    if (ended >= 0)
        return ended;
    if (args.contains(QStringLiteral("hold"))) {
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        in.readAll();
        record(name + QStringLiteral(" ended"));
    }
    if (name == qEnvironmentVariable("RUNNERPROBE_CRASH"))
        crash();
    const QString end = qEnvironmentVariable("RUNNERPROBE_RECORD") + QStringLiteral(".end");
    for (int i = 0; name == qEnvironmentVariable("RUNNERPROBE_LINGER") && i < 600; ++i) {
        if (QFile::exists(end))
            break;
        QThread::msleep(100);
    }
    return qEnvironmentVariableIntValue("RUNNERPROBE_EXIT");
}
