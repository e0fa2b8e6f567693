#pragma once

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

// The process logger: appends one line per record (time, level, source, text) to its file and
// hands every line to the system at once, so a crash loses none. Safe to call from any thread.
class Logger
{
public:
    enum Level { Trace, Debug, Info, Warning, Error, Fatal };

    bool open(const QString &filePath);
    void close();
    QString filePath() const;

    void write(int level, const char *file, int line, const char *function, const QString &text);

    static QString formatLine(const QDateTime &time, int level, const char *file, int line,
                              const char *function, const QString &text);

    // A descriptor of the latest log file, opened with it and kept for the process's life, for a
    // crash report that may take no lock and allocate nothing; -1 before any log was open (and on
    // systems without such descriptors).
    static int crashDescriptor();

private:
    mutable QMutex m_mutex;
    QFile m_file;
};

Logger *loggerInstance();
