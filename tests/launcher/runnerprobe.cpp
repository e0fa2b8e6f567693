// Appends "<own file name> <arguments>" to the file named by RUNNERPROBE_RECORD. With the argument
// "hold" it then runs until its standard input closes and records "<own file name> ended".
// Its exit code is RUNNERPROBE_EXIT (0 when unset).
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

static void record(const QString &line)
{
    QFile file(qEnvironmentVariable("RUNNERPROBE_RECORD"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8() + '\n');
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
    return qEnvironmentVariableIntValue("RUNNERPROBE_EXIT");
}
