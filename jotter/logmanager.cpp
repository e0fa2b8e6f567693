/*
 * Routes Qt's message stream into the process logger and opens its file. The handler it replaces
 * is kept in a file-wide pointer, is still called after each message, and is put back when the
 * capturing manager ends.
 */
#include "logmanager.h"

#include "logger.h"

#include <QDir>

namespace {

QtMessageHandler previousHandler = nullptr;

int levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return Logger::Debug;
    case QtInfoMsg:
        return Logger::Info;
    case QtWarningMsg:
        return Logger::Warning;
    case QtCriticalMsg:
        return Logger::Error;
    case QtFatalMsg:
        return Logger::Fatal;
    }
    // A message type outside the listed ones is logged at Debug level.
    return Logger::Debug;
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    loggerInstance()->write(levelOf(type), context.file, context.line, context.function, text);
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

LogManager::LogManager() = default;

LogManager::~LogManager()
{
    if (m_capturing)
        qInstallMessageHandler(previousHandler);
    loggerInstance()->close();
}

bool LogManager::InitLog(const QString &dir, const QString &name, bool captureMessages)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QLatin1String(".log"));
    const bool opened = loggerInstance()->open(path);
    if (captureMessages && !m_capturing) {
        previousHandler = qInstallMessageHandler(messageHandler);
        m_capturing = true;
    }
    // With capture on, this warning itself passes through messageHandler and, since no file is
    // open, lands on standard error.
    if (!opened)
        qWarning() << "Cannot open the log file" << path;
    return opened;
}
