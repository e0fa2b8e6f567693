#pragma once

#include <QMutex>

// A scope-based record of the loader operations running right now, kept per named channel, so
// that other modules can dump where the loader was (for example into a crash report).

inline constexpr char callTraceLoaderChannel[] = "CTRACE_LOG";

struct CallTraceStack
{
    static constexpr int capacity = 1000;

    // Static signature texts; they are pointed at, never copied.
    const char *entries[capacity] = {};
    int count = 0;
    QMutex mutex;
};

void callTracePush(const char *channel, const char *text);
void callTracePop(const char *channel);
// Appends the open entries, oldest first, one per line; an entry that does not fit is skipped.
// Writes no terminating zero; returns the number of bytes written.
int callTraceDump(const char *channel, char *buffer, int size);

// Handed to other modules so they can trace on their own channels.
struct CallTraceFunctions
{
    void (*push)(const char *channel, const char *text);
    void (*pop)(const char *channel);
    int (*dump)(const char *channel, char *buffer, int size);
};
extern const CallTraceFunctions callTraceFunctions;

// Keeps its signature text on the loader's channel while it lives.
class CallTraceScope
{
public:
    explicit CallTraceScope(const char *signature);
    ~CallTraceScope();

    CallTraceScope(const CallTraceScope &) = delete;
    CallTraceScope &operator=(const CallTraceScope &) = delete;

private:
    const char *const m_channel = callTraceLoaderChannel;
};
