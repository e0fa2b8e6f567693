#include "crashtracescope.h"

QList<const QString *> &crashTraceList()
{
    static QList<const QString *> list;
    return list;
}

CrashTraceScope::CrashTraceScope(const QString &label)
    : m_label(label)
{
    crashTraceList().append(&m_label);
}

CrashTraceScope::~CrashTraceScope()
{
    // Searching from the back keeps the list right when a scope ends out of order.
    auto &list = crashTraceList();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i) == &m_label) {
            list.removeAt(i);
            return;
        }
    }
}
