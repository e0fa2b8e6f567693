/*
 * Installs a Qt message handler for the lifetime of one object. Each message is kept in a static
 * list under a mutex and then handed on to the handler it replaced.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Records every debug-stream message of the process while it lives, and still passes them on.
class LogCapture
{
public:
    LogCapture()
    {
        // A new capture starts empty, so lines from an earlier capture are lost.
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }

    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

    static qsizetype count(const QString &start)
    {
        qsizetype n = 0;
        for (const QString &line : lines())
            n += line.startsWith(start) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // The lock covers only the append, so the previous handler runs without holding it.
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
    static inline QMutex s_mutex;
};
