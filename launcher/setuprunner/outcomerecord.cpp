#include "outcomerecord.h"

#include "runnerarguments.h"

#include <QJsonDocument>
#include <QJsonObject>

OutcomeRecord::OutcomeRecord(const RunnerArguments &arguments)
    : m_from(arguments.fromVersion)
    , m_to(arguments.toVersion)
    , m_road(arguments.road)
    , m_bucket(arguments.bucket)
{
}

void OutcomeRecord::fail(const QString &why)
{
    result = QStringLiteral("failed");
    reason = why;
}

void OutcomeRecord::hostDidNotStart(const QString &why)
{
    if (result != QLatin1String("succeeded"))
        return;
    result = QStringLiteral("hostDidNotStart");
    reason = why;
}

QByteArray OutcomeRecord::toJson() const
{
    QJsonObject json {
        { QStringLiteral("from"), m_from },
        { QStringLiteral("to"), m_to },
        { QStringLiteral("road"), m_road },
        { QStringLiteral("result"), result },
        { QStringLiteral("reason"), reason },
        { QStringLiteral("exitCode"), exitCode },
        { QStringLiteral("started"), started.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("ended"), ended.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("hostRestarted"), hostRestarted },
        { QStringLiteral("hostRunningAfterWatch"),
          hostRunningAfterWatch ? QJsonValue(*hostRunningAfterWatch) : QJsonValue() },
    };
    if (m_bucket >= 0)
        json.insert(QStringLiteral("bucket"), m_bucket);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}
