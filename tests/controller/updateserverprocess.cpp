/*
 * Runs the update server program as a child process for tests and learns which ports it chose.
 * start and startReleases differ only in the first option they pass; both go through run, which
 * launches the program and blocks until its first output line names the two ports. Those ports
 * then feed updatePort, packagePort and updateAddress. In Kept mode a handler collects standard
 * error while still echoing it. stop and the destructor terminate the server and wait up to ten
 * seconds.
 */
#include "updateserverprocess.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTextStream>

UpdateServerProcess::UpdateServerProcess(Errors errors)
{
    if (errors == Errors::Forwarded) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        return;
    }
    // Output only reaches m_errors when the event loop or a waitFor call on the process delivers
    // readyReadStandardError.
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] {
        const QByteArray said = m_process.readAllStandardError();
        m_errors += said;
        QTextStream(stderr) << said;
    });
}

UpdateServerProcess::~UpdateServerProcess()
{
    if (!isRunning())
        return;
    m_process.terminate();
    m_process.waitForFinished(10000);
}

QString UpdateServerProcess::program()
{
    return QStringLiteral(UPDATESERVER_PATH);
}

bool UpdateServerProcess::start(const QString &configPath, const QStringList &options)
{
    return run(QStringList { QStringLiteral("--config"), configPath } + options);
}

bool UpdateServerProcess::startReleases(const QString &releasesDir, const QStringList &options)
{
    return run(QStringList { QStringLiteral("--releases"), releasesDir } + options);
}

bool UpdateServerProcess::stop()
{
    m_process.terminate();
    return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

QString UpdateServerProcess::updateAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1/update").arg(m_updatePort);
}

// The server prints the one line only once it serves, so a test may ask it at once.
bool UpdateServerProcess::run(const QStringList &arguments)
{
    m_process.start(program(), arguments);
    if (!m_process.waitForStarted())
        return false;
    // Waits in 20-second slices until a whole line is buffered; if a wait times out or the process
    // ends first, readLine yields an empty or partial line, which fails the match below.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) { }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QRegularExpressionMatch ports
        = QRegularExpression(QStringLiteral("^listening update-port=(\\d+) package-port=(\\d+)$"))
              .match(line);
    if (!ports.hasMatch()) {
        qWarning().noquote() << "updateserver did not start; it said:" << line;
        return false;
    }
    m_updatePort = ports.captured(1).toInt();
    m_packagePort = ports.captured(2).toInt();
    return true;
}
