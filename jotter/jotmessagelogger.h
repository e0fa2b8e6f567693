#pragma once

#include <QDebug>
#include <QString>

class Logger;

// One record for the logger: write() gives a debug stream, and what was streamed becomes one log
// line at the record's level once the stream has ended (at the latest when the record ends).
class JotMessageLogger
{
public:
    JotMessageLogger(Logger *logger, int level, const char *file, int line, const char *function,
                     const char *category);
    ~JotMessageLogger();

    JotMessageLogger(const JotMessageLogger &) = delete;
    JotMessageLogger &operator=(const JotMessageLogger &) = delete;

    QDebug write() const;

private:
    void flush() const;

    Logger *m_logger;
    int m_level;
    const char *m_file;
    int m_line;
    const char *m_function;
    const char *m_category;
    mutable QString m_text;
    mutable bool m_pending = false;
};
