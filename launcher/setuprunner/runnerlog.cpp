#include "runnerlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace {
QFile *logFile = nullptr;

const char *levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "debug";
}

void writeLine(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QByteArray line
        = QStringLiteral("%1 [%2] %3\n")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                   QLatin1String(levelText(type)), message)
              .toUtf8();
    if (logFile) {
        logFile->write(line);
        // Flushed per line: the installer may replace files or the machine may restart under us.
        logFile->flush();
    }
    std::fputs(line.constData(), stderr);
}
} // namespace

QString RunnerLog::start()
{
    const QString folder
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                          + QStringLiteral("/Updater/log/SetupRunner"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/SetupRunner_Log_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral(".log");
    logFile = new QFile(path);
    if (!logFile->open(QIODevice::Append | QIODevice::Text)) {
        delete logFile;
        logFile = nullptr;
    }
    qInstallMessageHandler(writeLine);
    return path;
}
