/*
 * Formats log records into single lines and appends them to one file under a mutex, writing to
 * standard error while no file is open. On Unix, open() also keeps a duplicate descriptor in an
 * atomic, so a crash report can reach the latest log without taking the lock.
 */
#include "logger.h"

#include <QDateTime>
#include <QFileInfo>

#include <atomic>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString levelName(int level)
{
    static const char *const names[] = { "Trace", "Debug", "Info", "Warning", "Error", "Fatal" };
    // Levels outside Trace..Fatal print as their number, so a level of 7 reads "7" and does not
    // index past the table.
    if (level < Logger::Trace || level > Logger::Fatal)
        return QString::number(level);
    return QLatin1String(names[level]);
}

QString sourceText(const char *file, int line, const char *function)
{
    QString source = file ? QFileInfo(QString::fromUtf8(file)).fileName() : QStringLiteral("-");
    if (line > 0)
        source += QLatin1Char(':') + QString::number(line);
    if (function && *function)
        source += QLatin1Char(' ') + QString::fromUtf8(function);
    return source;
}

} // namespace

namespace {
std::atomic<int> crashFd { -1 };
} // namespace

int Logger::crashDescriptor()
{
    return crashFd.load(std::memory_order_relaxed);
}

Logger *loggerInstance()
{
    static Logger logger;
    return &logger;
}

bool Logger::open(const QString &filePath)
{
    QMutexLocker locker(&m_mutex);
    m_file.close();
    m_file.setFileName(filePath);
    const bool opened = m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text
                                    | QIODevice::Unbuffered);
#ifdef Q_OS_UNIX
    if (opened) {
        // A duplicate shares the file's append position and outlives close().
        const int old = crashFd.exchange(fcntl(m_file.handle(), F_DUPFD_CLOEXEC, 0));
        if (old >= 0)
            ::close(old);
    }
#endif
    return opened;
}

void Logger::close()
{
    QMutexLocker locker(&m_mutex);
    m_file.close();
}

QString Logger::filePath() const
{
    QMutexLocker locker(&m_mutex);
    return m_file.isOpen() ? m_file.fileName() : QString();
}

QString Logger::formatLine(const QDateTime &time, int level, const char *file, int line,
                           const char *function, const QString &text)
{
    // One record, one line: line breaks inside the text are kept visible but escaped.
    QString flat = text;
    // "\r\n" is replaced before "\n", so a Windows line break becomes one escape; a lone "\r"
    // stays as it is.
    flat.replace(QLatin1String("\r\n"), QLatin1String("\\n"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1String(" [")
        + levelName(level) + QLatin1String("] ") + sourceText(file, line, function)
        + QLatin1String(" | ") + flat + QLatin1Char('\n');
}

void Logger::write(int level, const char *file, int line, const char *function, const QString &text)
{
    // The line is formatted before the lock is taken, so the lock covers only the write itself.
    const QByteArray bytes
        = formatLine(QDateTime::currentDateTime(), level, file, line, function, text).toUtf8();
    QMutexLocker locker(&m_mutex);
    if (!m_file.isOpen()) {
        std::fputs(bytes.constData(), stderr);
        return;
    }
    m_file.write(bytes);
}
