#include "updateserverprocess.h"

#include <QRegularExpression>

UpdateServerProcess::~UpdateServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    m_process.waitForFinished(10000);
}

bool UpdateServerProcess::start(const QString &configPath)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(UPDATESERVER_PATH), { QStringLiteral("--config"), configPath });
    const QRegularExpression listening(QStringLiteral("listening update-port=(\\d+)"));
    while (m_process.waitForReadyRead(20000)) {
        const QRegularExpressionMatch match
            = listening.match(QString::fromUtf8(m_process.readAllStandardOutput()));
        if (match.hasMatch()) {
            m_updatePort = match.captured(1).toInt();
            return true;
        }
    }
    return false;
}

QString UpdateServerProcess::updateAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1/update").arg(m_updatePort);
}
