#include "calltrace.h"

#include <QDebug>
#include <QHash>
#include <QMutexLocker>

#include <cstring>

namespace {

struct ChannelTable
{
    QMutex mutex;
    QHash<QByteArray, CallTraceStack *> stacks;
};

// Never destroyed: a plug-in unloaded at exit may still pop its scope after static destructors ran.
ChannelTable &channelTable()
{
    static auto *table = new ChannelTable;
    return *table;
}

// Stacks live until the process ends, so callers may keep the pointer without the table's lock.
CallTraceStack *stackFor(const char *channel, bool logCreation)
{
    ChannelTable &table = channelTable();
    QMutexLocker locker(&table.mutex);
    const QByteArray name(channel);
    if (CallTraceStack *stack = table.stacks.value(name))
        return stack;
    auto *stack = new CallTraceStack;
    table.stacks.insert(name, stack);
    if (logCreation)
        qDebug() << table.stacks;
    return stack;
}

} // namespace

void callTracePush(const char *channel, const char *text)
{
    CallTraceStack *stack = stackFor(channel, true);
    QMutexLocker locker(&stack->mutex);
    // Past the capacity only the depth is counted, so pops still pair with pushes.
    if (stack->count < CallTraceStack::capacity)
        stack->entries[stack->count] = text;
    ++stack->count;
}

void callTracePop(const char *channel)
{
    CallTraceStack *stack = stackFor(channel, false);
    QMutexLocker locker(&stack->mutex);
    if (stack->count > 0)
        --stack->count;
}

int callTraceDump(const char *channel, char *buffer, int size)
{
    const CallTraceStack *stack = stackFor(channel, false);
    const int count = qMin(stack->count, CallTraceStack::capacity);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const char *text = stack->entries[i];
        if (!text)
            continue;
        const int length = int(std::strlen(text));
        if (written + length + 1 > size)
            continue;
        std::memcpy(buffer + written, text, length);
        written += length;
        buffer[written++] = '\n';
    }
    return written;
}

const CallTraceFunctions callTraceFunctions = { callTracePush, callTracePop, callTraceDump };

CallTraceScope::CallTraceScope(const char *signature)
{
    callTracePush(m_channel, signature);
}

CallTraceScope::~CallTraceScope()
{
    callTracePop(m_channel);
}
