#include "jotmessagelogger.h"

#include "logger.h"

JotMessageLogger::JotMessageLogger(Logger *logger, int level, const char *file, int line,
                                   const char *function, const char *category)
    : m_logger(logger)
    , m_level(level)
    , m_file(file)
    , m_line(line)
    , m_function(function)
    , m_category(category)
{
}

JotMessageLogger::~JotMessageLogger()
{
    flush();
}

QDebug JotMessageLogger::write() const
{
    // A record used for a second stream writes the first one's line before starting anew.
    flush();
    m_pending = true;
    return QDebug(&m_text);
}

void JotMessageLogger::flush() const
{
    if (!m_pending || !m_logger)
        return;
    m_pending = false;
    // QDebug separates items with spaces and leaves one after the last.
    if (m_text.endsWith(QLatin1Char(' ')))
        m_text.chop(1);
    QString text = m_category ? QLatin1String(m_category) + QLatin1String(": ") + m_text : m_text;
    m_text.clear();
    m_logger->write(m_level, m_file, m_line, m_function, text);
}
