#include "updatemanager.h"

#include "diagnostics/crashtracescope.h"

#include <logexcerpt.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSettings>
#include <QUrl>

#include <utility>

namespace {

// Redirects the network layer follows for one check before it gives up with an error.
constexpr int MaxRedirects = 10;
// What the network layer buffers for us at most, so a huge answer is never held whole.
constexpr qint64 ReplyReadBufferSize = 256 * 1024;

QString urlText(const QNetworkReply *reply)
{
    return logExcerpt(QString::fromLatin1(reply->url().toEncoded()), 512);
}

} // namespace

const QString UpdateManager::DefaultSigningSalt = QStringLiteral("!#*%7?$&");

QString UpdateManager::vendorSettingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Updater.ini");
}

UpdateManager::UpdateManager(QObject *parent)
    : QObject(parent)
    , strSalt(loadSigningSalt(vendorSettingsPath()))
    , publicKeys(VersionUpdate::loadPublicKeys(vendorSettingsPath()))
    , releaseControlConfigured(loadReleaseControl(vendorSettingsPath()))
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::UpdateManager()"));
    connect(&networkManager, &QNetworkAccessManager::finished, this,
            &UpdateManager::networkAccessFinished);
    connect(&checkTimer, &QTimer::timeout, this, &UpdateManager::onTimeOut);
    connect(&versionUpdate, &VersionUpdate::updateProgress, this, &UpdateManager::updateProgress);
}

QString UpdateManager::loadSigningSalt(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    const QString salt = settings.value(QStringLiteral("Update/SigningSalt")).toString();
    return salt.isEmpty() ? DefaultSigningSalt : salt;
}

int UpdateManager::storedRolloutBucket(QSettings &settings)
{
    const QString key = QStringLiteral("RolloutBucket");
    bool ok = false;
    const int kept = settings.value(key).toInt(&ok);
    if (ok && kept >= 0 && kept < 100)
        return kept;
    const int bucket = int(QRandomGenerator::system()->bounded(100));
    settings.setValue(key, bucket);
    qInfo().noquote() << "UpdateManager: this installation's rollout bucket is" << bucket;
    return bucket;
}

bool UpdateManager::loadReleaseControl(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    // Only a plain "true": a typing slip must not change the query a vendor's server accepts.
    return settings.value(QStringLiteral("Update/ReleaseControl"))
               .toString()
               .trimmed()
               .compare(QLatin1String("true"), Qt::CaseInsensitive)
        == 0;
}

void UpdateManager::takeRolloutBucket(QSettings &settings)
{
    if (releaseControl()) {
        rolloutBucket = storedRolloutBucket(settings);
        return;
    }
    rolloutBucket = -1;
    // A bucket an earlier version kept for every installation is of no use without release
    // control; the settings keep only what the dialogs store.
    settings.remove(QStringLiteral("RolloutBucket"));
}

void UpdateManager::checkUpdate(int)
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::checkUpdate()"));
    qDebug() << "检查更新，是否有新版本需要更新";
    // Only the newest check may answer: an older request still running is aborted.
    if (QNetworkReply *previous = std::exchange(currentReply, nullptr)) {
        qInfo().noquote() << "UpdateManager: a new check aborts the request still waiting for"
                          << urlText(previous);
        previous->abort();
    }
    replyBody.clear();
    requestClosed = false;
    checkTimer.start(checkTimeout);
    const QString url = getUpdateConfig();
    qDebug().noquote() << "config:" << url;
    CrashTraceScope operateTrace(QStringLiteral("UpdateManager::networkAccessOperate()"));
    networkAccessOperate(url);
}

QString UpdateManager::getUpdateConfig()
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::getUpdateConfig()"));
    // One value at a time, on purpose: a "%" and digits inside a value take part in later fills.
    const QString fields = QStringLiteral("a=%1&lang=%2&pid=%3&platform=%4&v=%5");
    QString query
        = fields.arg(QStringLiteral("u")).arg(strLang).arg(strPid).arg(strPlatForm).arg(strVersion);
    const QString signedText = (QStringLiteral("%1&key=") + strSalt).arg(query).arg(strCompany);
    if (history) {
        query = (fields + QStringLiteral("&history=%6"))
                    .arg(QStringLiteral("u"))
                    .arg(strLang)
                    .arg(strPid)
                    .arg(strPlatForm)
                    .arg(strVersion)
                    .arg(QStringLiteral("1"));
    }
    const QString verify = getStrMd5(signedText);
    const QString url = QStringLiteral("%1?&%2&verify=%3").arg(strServerAddr).arg(query).arg(verify);
    if (releaseControl())
        return url + QStringLiteral("&package_type=") + packageType + releaseControlFields();
    if (packageType.isEmpty())
        return url;
    return url + QStringLiteral("&package_type=") + packageType;
}

// Unsigned, after every field a server reads, so one that knows none of them is unaffected; they
// follow "&package_type=" even when it is empty, so a service that allows only the package type
// after the signature takes them as part of its value and still answers.
QString UpdateManager::releaseControlFields() const
{
    const auto field = [](const QString &name, const QString &value) {
        return QLatin1Char('&') + name + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    QString fields;
    if (!channel.isEmpty())
        fields += field(QStringLiteral("channel"), channel);
    if (rolloutBucket >= 0)
        fields += field(QStringLiteral("bucket"), QString::number(rolloutBucket));
    for (const auto &[name, value] : extraFields)
        fields += field(name, value);
    return fields;
}

QString UpdateManager::getStrMd5(const QString &text)
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::getStrMd5()"));
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

void UpdateManager::networkAccessOperate(const QString &url)
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::networkAccessOperate()"));
    // The network layer follows redirects itself (never from HTTPS to HTTP) and resolves
    // relative targets; the chain is only bounded here.
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setMaximumRedirectsAllowed(MaxRedirects);
    QNetworkReply *reply = networkManager.get(request);
    reply->setReadBufferSize(ReplyReadBufferSize);
    currentReply = reply;
    replyBody.clear();
    connect(reply, &QNetworkReply::metaDataChanged, this,
            [this, reply] { checkDeclaredSize(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readReplyBody(reply); });
}

void UpdateManager::checkDeclaredSize(QNetworkReply *reply)
{
    if (reply != currentReply)
        return;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared > MaxReplySize)
        failTooLarge(reply, QStringLiteral("%1 bytes announced").arg(declared));
}

// Reads as the answer comes in, so that an answer beyond the cap is stopped at the cap.
void UpdateManager::readReplyBody(QNetworkReply *reply)
{
    if (reply != currentReply)
        return;
    while (reply->bytesAvailable() > 0) {
        replyBody += reply->read(MaxReplySize + 1 - replyBody.size());
        if (replyBody.size() > MaxReplySize) {
            failTooLarge(reply, QStringLiteral("more than %1 bytes received").arg(MaxReplySize));
            return;
        }
    }
}

void UpdateManager::failTooLarge(QNetworkReply *reply, const QString &size)
{
    qWarning().noquote() << QStringLiteral("UpdateManager: the answer of %1 is larger than the "
                                           "%2 bytes read at most (%3); the check fails and the "
                                           "answer is not kept")
                                .arg(urlText(reply))
                                .arg(MaxReplySize)
                                .arg(size);
    currentReply = nullptr;
    replyBody.clear();
    checkTimer.stop();
    requestClosed = true;
    reply->abort();
    emit errorInfo(QStringLiteral("The update server's answer is larger than 1 MiB"));
}

QString UpdateManager::unreadableReason(const QByteArray &body)
{
    // No body at all (a 204, or a 200 without one) is the service's way of saying "no update".
    if (body.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("the answer is not JSON: %1 at offset %2")
            .arg(error.errorString())
            .arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("the answer is JSON but not an object");
    return {};
}

void UpdateManager::download(const QVariantHash &info)
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::download()"));
    versionUpdate.download(info);
}

QString UpdateManager::getUpdateFilePath()
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::getUpdateFilePath()"));
    return versionUpdate.getUpdateFilePath();
}

void UpdateManager::stopDownload()
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::stopDownload()"));
    versionUpdate.stopDownload();
}

void UpdateManager::networkAccessFinished(QNetworkReply *reply)
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::networkAccessFinished()"));
    reply->deleteLater();
    if (reply != currentReply) {
        qInfo().noquote() << "UpdateManager: dropped the answer of" << urlText(reply)
                          << "as it belongs to no current check";
        return;
    }
    if (requestClosed) {
        currentReply = nullptr;
        return;
    }
    checkTimer.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    qDebug().noquote() << "HttpStatus:" << status << logExcerpt(target.toString(), 512);
    // A 301 still here is one the network layer refused to follow (HTTPS to HTTP, past the
    // chain limit, no usable target); it carries the reason as its error.
    if (reply->error() != QNetworkReply::NoError) {
        currentReply = nullptr;
        replyBody.clear();
        qWarning().noquote() << "UpdateManager: Error: Cannot Check " + urlText(reply)
                + " failed: " + logExcerpt(reply->errorString(), 512);
        emit errorInfo(reply->errorString());
        return;
    }
    // The rest of the answer; beyond the cap this fails the check.
    readReplyBody(reply);
    if (reply != currentReply)
        return;
    currentReply = nullptr;
    const QByteArray body = std::exchange(replyBody, QByteArray());
    qDebug().noquote() << "data from servers-------------------------------------------------"
                       << logExcerpt(body);
    if (body.isEmpty())
        qInfo().noquote() << "UpdateManager: the answer of" << urlText(reply)
                          << "is empty, which means no update";
    const QString unreadable = unreadableReason(body);
    if (!unreadable.isEmpty()) {
        qWarning().noquote() << "UpdateManager: cannot read the answer of" << urlText(reply) << "-"
                             << unreadable;
        emit replyUnreadable(unreadable);
        return;
    }
    if (versionUpdate.parseServerReply(body, strVersion, publicKeys))
        emit updateInfo(true, versionUpdate.reply());
    else
        emit updateInfo(false, QVariantHash());
}

void UpdateManager::onTimeOut()
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::onTimeOut()"));
    requestClosed = true;
    checkTimer.stop();
    // The request is aborted, so that its late answer can never be taken for a later check's.
    if (QNetworkReply *reply = std::exchange(currentReply, nullptr)) {
        qInfo().noquote() << "UpdateManager: no answer in time; aborted the request for"
                          << urlText(reply);
        reply->abort();
    }
    replyBody.clear();
    emit errorInfo(QStringLiteral("Connection timed out"));
}
