#include "crashhandler.h"

#include "crashtracescope.h"
#include "platform/platform.h"

#include <logger.h>

#include <QDateTime>

#ifdef Q_OS_UNIX
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#else
#include <jotmessagelogger.h>
#endif

namespace {

const char handlerSignature[] = "long __cdecl CreateCrashHandler(struct _EXCEPTION_POINTERS *)";
constexpr int crashLevel = 4;
const char errStartText[] = "-------------------------------------errStart";
const char errEndText[] = "-------------------------------------errEnd";

void runCrashHandler()
{
    CreateCrashHandler(nullptr);
}

#ifdef Q_OS_UNIX

// The report runs inside a signal handler, perhaps interrupting the allocator or a holder of the
// log lock: everything below formats into a fixed buffer on the stack and writes with write(2).

// Seconds the local time is ahead of UTC, taken when the handler is installed.
long utcOffsetSeconds = 0;

class RecordWriter
{
public:
    explicit RecordWriter(int fd)
        : m_fd(fd)
    {
    }

    void begin(const char *level, int line)
    {
        m_used = 0;
        appendTime();
        append(" [");
        append(level);
        append("] ");
        append(baseName(__FILE__));
        append(":");
        appendNumber(line, 1);
        append(" ");
        append(handlerSignature);
        append(" | ");
    }

    void append(const char *text) { append(text, std::strlen(text)); }

    void append(const char *text, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            put(text[i]);
    }

    void appendNumber(unsigned long value, int width)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < int(sizeof digits));
        for (int pad = count; pad < width; ++pad)
            put('0');
        while (count > 0)
            put(digits[--count]);
    }

    // UTF-16 to UTF-8, line breaks kept visible as "\n" as in every other log line.
    void appendText(const QString &text)
    {
        const QChar *chars = text.constData();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t code = chars[i].unicode();
            if (code == '\r' && i + 1 < size && chars[i + 1].unicode() == '\n')
                continue;
            if (code == '\n') {
                append("\\n");
                continue;
            }
            if (QChar::isHighSurrogate(code) && i + 1 < size && chars[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(char16_t(code), chars[++i].unicode());
            else if (QChar::isSurrogate(code))
                code = 0xFFFD;
            appendCodePoint(code);
        }
    }

    void end()
    {
        put('\n');
        flush();
    }

private:
    static const char *baseName(const char *path)
    {
        const char *slash = std::strrchr(path, '/');
        return slash ? slash + 1 : path;
    }

    void appendCodePoint(char32_t code)
    {
        if (code < 0x80) {
            put(char(code));
        } else if (code < 0x800) {
            put(char(0xC0 | (code >> 6)));
            put(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            put(char(0xE0 | (code >> 12)));
            put(char(0x80 | ((code >> 6) & 0x3F)));
            put(char(0x80 | (code & 0x3F)));
        } else {
            put(char(0xF0 | (code >> 18)));
            put(char(0x80 | ((code >> 12) & 0x3F)));
            put(char(0x80 | ((code >> 6) & 0x3F)));
            put(char(0x80 | (code & 0x3F)));
        }
    }

    // "yyyy-MM-dd hh:mm:ss.zzz" in local time, from the clock and the offset taken at start.
    void appendTime()
    {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const long long seconds = now.tv_sec + utcOffsetSeconds;
        long long days = seconds / 86400;
        long long daySeconds = seconds % 86400;
        if (daySeconds < 0) {
            daySeconds += 86400;
            --days;
        }
        // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
        days += 719468;
        const long long era = (days >= 0 ? days : days - 146096) / 146097;
        const long long dayOfEra = days - era * 146097;
        const long long yearOfEra
            = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const long long monthIndex = (5 * dayOfYear + 2) / 153;
        const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
        const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
        const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        appendNumber((unsigned long)(year), 4);
        put('-');
        appendNumber((unsigned long)(month), 2);
        put('-');
        appendNumber((unsigned long)(day), 2);
        put(' ');
        appendNumber((unsigned long)(daySeconds / 3600), 2);
        put(':');
        appendNumber((unsigned long)(daySeconds / 60 % 60), 2);
        put(':');
        appendNumber((unsigned long)(daySeconds % 60), 2);
        put('.');
        appendNumber((unsigned long)(now.tv_nsec / 1000000), 3);
    }

    void put(char c)
    {
        if (m_used == sizeof m_buffer)
            flush();
        m_buffer[m_used++] = c;
    }

    void flush()
    {
        const char *at = m_buffer;
        size_t left = m_used;
        while (left > 0) {
            const ssize_t written = ::write(m_fd, at, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            at += written;
            left -= size_t(written);
        }
        m_used = 0;
    }

    int m_fd;
    char m_buffer[2048];
    size_t m_used = 0;
};

#else

// line is the caller's, so each record names its own place in the handler.
void writeRecord(Logger *logger, int line, const QString &text)
{
    JotMessageLogger(logger, crashLevel, __FILE__, line, handlerSignature, nullptr)
            .write()
            .noquote()
        << text;
}

#endif

} // namespace

#ifdef Q_OS_UNIX

long CreateCrashHandler(struct _EXCEPTION_POINTERS *)
{
    static_assert(crashLevel == Logger::Error, "crash records are written at the error level");
    const int logFd = Logger::crashDescriptor();
    RecordWriter record(logFd >= 0 ? logFd : STDERR_FILENO);
    const QList<const QString *> &labels = crashTraceList();
    const qsizetype count = labels.size();

    record.begin("Error", __LINE__);
    record.appendNumber((unsigned long)(count), 1);
    record.append(errStartText);
    record.end();
    for (qsizetype i = 0; i < count; ++i) {
        const QString *label = labels.at(i);
        if (!label) {
            record.begin("Debug", __LINE__);
            record.append("plogOut is null");
            record.end();
            continue;
        }
        record.begin("Error", __LINE__);
        record.appendText(*label);
        record.end();
    }
    record.begin("Error", __LINE__);
    record.append(errEndText);
    record.end();
    return 0;
}

#else

long CreateCrashHandler(struct _EXCEPTION_POINTERS *)
{
    Logger *logger = loggerInstance();
    const QList<const QString *> &labels = crashTraceList();

    writeRecord(logger, __LINE__,
                QString::number(labels.size()) + QLatin1String(errStartText));
    for (const QString *label : labels) {
        if (!label) {
            qDebug() << "plogOut is null";
            continue;
        }
        writeRecord(logger, __LINE__, *label);
    }
    writeRecord(logger, __LINE__, QLatin1String(errEndText));
    return 0;
}

#endif

void installCrashHandler()
{
#ifdef Q_OS_UNIX
    utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
#endif
    // Made before any crash, so the handler only reads it.
    crashTraceList();
    Platform::installCrashFilter(runCrashHandler);
}
