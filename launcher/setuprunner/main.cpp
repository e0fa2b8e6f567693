#include "runnerlog.h"
#include "setuprunner.h"

#include <QCoreApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString logPath = RunnerLog::start();
    const QStringList args = app.arguments().mid(1);
    qInfo().noquote() << QStringLiteral("SetupRunner started with %1 arguments, log \"%2\"")
                             .arg(args.size())
                             .arg(logPath);
    for (int i = 0; i < args.size(); ++i)
        qInfo().noquote() << QStringLiteral("argument %1: %2").arg(i + 1).arg(args.at(i));

    RunnerArguments arguments;
    QString error;
    if (!arguments.parse(args, &error)) {
        qWarning().noquote() << QStringLiteral("bad command line: %1").arg(error);
        return SetupRunner::BadArguments;
    }
    for (const QString &warning : std::as_const(arguments.warnings))
        qWarning().noquote() << warning;
    return SetupRunner().run(arguments);
}
