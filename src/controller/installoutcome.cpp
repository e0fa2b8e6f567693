/*
 * Carries the launcher's record of the last installation to the update service. At construction,
 * readNew moves a fresh install-outcome.json from the working folder to the unreported file,
 * keeping only its known fields. Before each update query, prepareCheck adds that record's fields
 * to the manager's extraFields as outcome* query fields when releaseControl is true, and deletes
 * the record when it is false. onAnswer, on the manager's next answer or unreadable reply, removes
 * those fields and the file, so a record is sent again with every check until an answer comes
 * back.
 */
#include "controller/installoutcome.h"

#include "controller/installhandoff.h"
#include "update/updatemanager.h"
#include "update/workingfolder.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>

namespace {
// Records larger than 64 KiB are refused unread; a text longer than 64 characters drops only that
// field.
constexpr qint64 MaxRecordSize = 64 * 1024;
constexpr int MaxTextLength = 64;

const QStringList results { QStringLiteral("succeeded"), QStringLiteral("failed"),
                            QStringLiteral("hostDidNotStart") };
// The empty reason is listed, so a record with no reason passes, because a missing value reads as
// empty text.
const QStringList reasons { QString(),
                            QStringLiteral("exitCode"),
                            QStringLiteral("crashed"),
                            QStringLiteral("timedOut"),
                            QStringLiteral("notStarted"),
                            QStringLiteral("refused"),
                            QStringLiteral("missing") };
const QStringList roads { QStringLiteral("dialogs"), QStringLiteral("direct"),
                          QStringLiteral("quit") };

QString inFolder(const QString &name)
{
    const QString folder = WorkingFolder::path();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

// The record's fields that are what they should be; empty when its result or road is not.
QVariantMap knownFields(const QJsonObject &record, QString *problem)
{
    const QString result = record.value(QStringLiteral("result")).toString();
    const QString road = record.value(QStringLiteral("road")).toString();
    const QString reason = record.value(QStringLiteral("reason")).toString();
    if (!results.contains(result) || !roads.contains(road) || !reasons.contains(reason)) {
        *problem = QStringLiteral("its result, road or reason is unknown");
        return {};
    }
    QVariantMap fields { { QStringLiteral("result"), result },
                         { QStringLiteral("road"), road },
                         { QStringLiteral("reason"), reason } };
    for (const char *key : { "from", "to", "started", "ended" }) {
        const QJsonValue value = record.value(QLatin1String(key));
        // A text that is not a string or is too long is left out instead of refusing the whole
        // record.
        if (value.isString() && value.toString().size() <= MaxTextLength)
            fields.insert(QLatin1String(key), value.toString());
    }
    for (const char *key : { "exitCode", "bucket" }) {
        const QJsonValue value = record.value(QLatin1String(key));
        // Only whole numbers are kept: 3.0 passes, while 3.5 gives toInt's default 0, which
        // differs from 3.5, so it is dropped.
        if (value.isDouble() && value.toDouble() == double(value.toInt()))
            fields.insert(QLatin1String(key), value.toInt());
    }
    for (const char *key : { "hostRestarted", "hostRunningAfterWatch" }) {
        const QJsonValue value = record.value(QLatin1String(key));
        // An explicit null is kept as a null entry, unlike a key that is absent.
        if (value.isBool())
            fields.insert(QLatin1String(key), value.toBool());
        else if (value.isNull())
            fields.insert(QLatin1String(key), QVariant::fromValue(nullptr));
    }
    return fields;
}
} // namespace

InstallOutcome::InstallOutcome(UpdateManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_new(readNew())
{
    connect(&m_manager, &UpdateManager::updateInfo, this, &InstallOutcome::onAnswer);
    // An unreadable reply also counts as an answer, so the carried record is cleared then too.
    connect(&m_manager, &UpdateManager::replyUnreadable, this, &InstallOutcome::onAnswer);
}

QString InstallOutcome::recordPath()
{
    return inFolder(QStringLiteral("install-outcome.json"));
}

QString InstallOutcome::unreportedPath()
{
    return inFolder(QStringLiteral("install-outcome-unreported.json"));
}

QVariantMap InstallOutcome::readRecord(const QString &path, QString *problem)
{
    const std::optional<QJsonObject> record
        = InstallHandoff::readSmallJson(path, MaxRecordSize, problem);
    return record ? knownFields(*record, problem) : QVariantMap();
}

QVariantMap InstallOutcome::readNew()
{
    const QString path = recordPath();
    // A dangling link does not exist for QFileInfo::exists, so the isSymLink test lets it reach
    // readRecord, which deletes it.
    if (path.isEmpty() || !QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    QString problem;
    const QVariantMap record = readRecord(path, &problem);
    const QString unreported = unreportedPath();
    // Any older unreported record is removed first, as QFile::rename does not replace an existing
    // file.
    QFile::remove(unreported);
    // A record that cannot be read or moved is deleted, so it is not read again on the next start.
    if (record.isEmpty() || !QFile::rename(path, unreported)) {
        qWarning().noquote() << "The last installation's record" << path
                             << "is dropped:" << (problem.isEmpty() ? "it cannot be moved" : problem);
        QFile::remove(path);
        return {};
    }
    qInfo().noquote() << "The last installation's outcome:"
                      << QJsonDocument(QJsonObject::fromVariantMap(record))
                             .toJson(QJsonDocument::Compact);
    return record;
}

bool InstallOutcome::failed(const QVariantMap &record)
{
    const QString result = record.value(QStringLiteral("result")).toString();
    // hostDidNotStart counts as a failure too.
    return result == QLatin1String("failed") || result == QLatin1String("hostDidNotStart");
}

void InstallOutcome::prepareCheck(bool releaseControl)
{
    const QString path = unreportedPath();
    // Cleared at every check, so fields are sent only on checks that find a record.
    m_carried = false;
    setQueryFields({});
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (!releaseControl) {
        // Without releaseControl the unreported record is deleted unsent.
        QFile::remove(path);
        return;
    }
    QString problem;
    const QVariantMap record = readRecord(path, &problem);
    if (record.isEmpty()) {
        qWarning().noquote() << "The unreported installation record is dropped:" << problem;
        QFile::remove(path);
        return;
    }
    setQueryFields(record);
    m_carried = true;
}

void InstallOutcome::setQueryFields(const QVariantMap &record)
{
    auto &fields = m_manager.extraFields;
    // Every field starting with "outcome" is removed first, so repeated calls never add the fields
    // twice.
    fields.removeIf([](const std::pair<QString, QString> &field) {
        return field.first.startsWith(QLatin1String("outcome"));
    });
    if (record.isEmpty())
        return;
    const std::pair<const char *, const char *> names[] = {
        { "outcome", "result" },    { "outcome_reason", "reason" }, { "outcome_code", "exitCode" },
        { "outcome_from", "from" }, { "outcome_to", "to" },         { "outcome_road", "road" },
    };
    for (const auto &[field, key] : names) {
        // A missing key sends empty text, except exitCode, which sends "-1".
        const QVariant none = qstrcmp(key, "exitCode") == 0 ? QVariant(-1) : QVariant(QString());
        fields.append({ QLatin1String(field), record.value(QLatin1String(key), none).toString() });
    }
}

void InstallOutcome::onAnswer()
{
    // exchange clears the flag as it reads it, so only the first answer after a carrying check
    // removes the fields and the file.
    if (!std::exchange(m_carried, false))
        return;
    qInfo().noquote() << "The last installation's outcome reached the update service";
    setQueryFields({});
    QFile::remove(unreportedPath());
}
