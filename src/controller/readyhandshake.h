#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Starts the installer launcher and waits until it says, in its ready file, that it has checked
// the package and holds what it will run: only then may the host be asked to close. A launcher
// that refuses, ends without a word or stays silent past the time limit is ended, so it can never
// install later.
class ReadyHandshake : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeout = 30000;

    explicit ReadyHandshake(int timeoutMs = DefaultTimeout, QObject *parent = nullptr);

    // Starts program detached with arguments, which name readyFile to the launcher; an earlier
    // file of that name is removed first. Ends in ready or failed, once.
    void start(const QString &program, const QStringList &arguments, const QString &readyFile);

signals:
    // protection: how the launcher holds the package ("sealed" or "held").
    void ready(const QString &protection);
    void failed(const QString &reason);

private:
    void poll();
    // True when the answer settled the wait.
    bool readAnswer();
    void fail(const QString &reason);

    const int m_timeoutMs;
    QTimer m_poll;
    QDeadlineTimer m_deadline;
    qint64 m_pid = 0;
    QString m_readyFile;
};
