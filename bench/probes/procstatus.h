#pragma once

#include <QFile>
#include <QString>

// A "kB" figure of /proc/<pid>/status, such as "VmRSS" or "VmHWM"; -1 when it cannot be read.
inline qint64 procStatusKib(const QString &pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = key + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
