#pragma once

#include <QList>
#include <QString>

// Labels of the operations running on the main thread, oldest first; the crash report writes them.
QList<const QString *> &crashTraceList();

// Puts its label on crashTraceList() for as long as it lives.
class CrashTraceScope
{
public:
    explicit CrashTraceScope(const QString &label);
    ~CrashTraceScope();

    CrashTraceScope(const CrashTraceScope &) = delete;
    CrashTraceScope &operator=(const CrashTraceScope &) = delete;

private:
    const QString m_label;
};
