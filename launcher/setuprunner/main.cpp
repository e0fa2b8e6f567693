#include "platform/platform.h"
#include "runnerlog.h"
#include "setuprunner.h"

#include <QCoreApplication>
#include <QDebug>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

int main(int argc, char *argv[])
{
    // Before anything is loaded by name: the launcher runs from a folder outside the installation.
    Platform::restrictLibrarySearch();
#ifdef Q_OS_UNIX
    // Our output often goes to a pipe read by the host, which ends during the hand-off; a log
    // line written after that must not kill the launcher before it has run the package.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    RunnerArguments arguments;
    QString error;
    // A bad command line is said on standard error only: no log file is made for it.
    if (!arguments.parse(args, &error)) {
        qWarning().noquote() << QStringLiteral("SetupRunner: bad command line: %1").arg(error);
        return SetupRunner::BadArguments;
    }
    const QString logPath = RunnerLog::start();
    qInfo().noquote() << QStringLiteral("SetupRunner started with %1 arguments, log \"%2\"")
                             .arg(args.size())
                             .arg(logPath);
    for (int i = 0; i < args.size(); ++i)
        qInfo().noquote() << QStringLiteral("argument %1: %2").arg(i + 1).arg(args.at(i));
    for (const QString &warning : std::as_const(arguments.warnings))
        qWarning().noquote() << warning;
    return SetupRunner().run(arguments);
}
