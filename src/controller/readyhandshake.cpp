/*
 * Runs the launcher and waits for its ready file. start removes any stale file, starts the process
 * detached and arms the deadline and the poll timer. Each poll calls readAnswer, which reads the
 * file with a 4096-byte cap, deletes it and ends in ready or fail. fail stops polling, kills the
 * launcher and emits failed. Every ending stops m_poll, so at most one signal follows each start.
 */
#include "controller/readyhandshake.h"

#include "controller/installhandoff.h"
#include "platform/platform.h"

#include <QDebug>
#include <QFile>
#include <QJsonObject>
#include <QProcess>

namespace {
// The launcher's answer is one small object.
constexpr qint64 MaxAnswerSize = 4096;
// With the default 30000 ms timeout, this comes to about 300 looks before the deadline.
constexpr int PollInterval = 100;
} // namespace

ReadyHandshake::ReadyHandshake(int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_timeoutMs(timeoutMs)
{
    m_poll.setInterval(PollInterval);
    connect(&m_poll, &QTimer::timeout, this, &ReadyHandshake::poll);
}

void ReadyHandshake::start(const QString &program, const QStringList &arguments,
                           const QString &readyFile)
{
    m_readyFile = readyFile;
    // Removing it first keeps an answer from an earlier launch from passing for this one.
    QFile::remove(readyFile);
    if (!QProcess::startDetached(program, arguments, QString(), &m_pid)) {
        // No process exists here, so failed is emitted directly and not through fail, which would
        // try to kill m_pid.
        emit failed(QStringLiteral("the installer launcher \"%1\" did not start").arg(program));
        return;
    }
    qDebug() << "process.startDetached SetupRunner " << arguments;
    qInfo().noquote() << QStringLiteral("Waiting up to %1 ms for the installer launcher (process "
                                        "%2) to be ready")
                             .arg(m_timeoutMs)
                             .arg(m_pid);
    // The time limit counts from the successful start, not from the call.
    m_deadline.setRemainingTime(m_timeoutMs);
    m_poll.start();
}

void ReadyHandshake::poll()
{
    if (readAnswer())
        return;
    // Ended between two looks: its answer may have come just before.
    if (Platform::waitForProcessEnd(m_pid, 0)) {
        if (!readAnswer())
            fail(QStringLiteral("the installer launcher ended without saying it was ready"));
        return;
    }
    // The deadline comes last, so an answer found at the deadline still counts.
    if (m_deadline.hasExpired())
        fail(QStringLiteral("the installer launcher was not ready within %1 ms").arg(m_timeoutMs));
}

bool ReadyHandshake::readAnswer()
{
    // The launcher writes its answer under another name and renames it: present means whole.
    if (!QFile::exists(m_readyFile))
        return false;
    QString problem;
    const std::optional<QJsonObject> answer
        = InstallHandoff::readSmallJson(m_readyFile, MaxAnswerSize, &problem);
    // The file is deleted whatever it holds, so it is never read twice.
    QFile::remove(m_readyFile);
    if (!answer) {
        fail(QStringLiteral("its ready file is unusable: %1").arg(problem));
        return true;
    }
    // A missing or non-boolean "ready" reads as false and is treated as a refusal.
    if (answer->value(QStringLiteral("ready")).toBool()) {
        m_poll.stop();
        const QString protection = answer->value(QStringLiteral("protection")).toString();
        qInfo().noquote() << QStringLiteral("The installer launcher is ready; it holds the "
                                            "package %1")
                                 .arg(protection.isEmpty() ? QStringLiteral("(unnamed)")
                                                           : protection);
        emit ready(protection);
        return true;
    }
    fail(QStringLiteral("the installer launcher refused: %1")
             .arg(answer->value(QStringLiteral("reason")).toString().left(500)));
    return true;
}

void ReadyHandshake::fail(const QString &reason)
{
    m_poll.stop();
    // Whatever it does next, it must not install once the user has been told nothing changed.
    if (!Platform::killProcess(m_pid))
        qWarning().noquote() << "The installer launcher process" << m_pid << "could not be ended";
    emit failed(reason);
}
