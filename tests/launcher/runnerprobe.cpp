// Appends "<own file name> <arguments>" to the file named by RUNNERPROBE_RECORD. With the argument
// "hold" it then runs until its standard input closes and records "<own file name> ended".
// Its exit code is RUNNERPROBE_EXIT (0 when unset). A probe whose file name is RUNNERPROBE_CRASH
// then crashes (SIGSEGV, no core file); one whose name is RUNNERPROBE_LINGER runs on until the file
// "<record>.end" exists (at most a minute).
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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
