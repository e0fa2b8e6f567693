#pragma once

#include <QDir>
#include <QFile>
#include <QList>

// Whether the process runs (an ended one that nobody has reaped yet does not).
inline bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

inline bool commandLineHas(qint64 pid, const QByteArray &marker)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker);
}

// The processes whose parent is the given one and whose command line holds marker; ended ones
// that are not reaped yet only when asked for.
inline QList<qint64> childProcesses(qint64 parent, const QByteArray &marker,
                                    bool withUnreaped = false)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …"; the name may hold anything, so read after its last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && (withUnreaped || fields.at(0) != "Z")
            && fields.at(1).toLongLong() == parent && commandLineHas(pid, marker))
            children << pid;
    }
    return children;
}
