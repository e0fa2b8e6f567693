#include "updatemanager.h"

#include "diagnostics/crashtracescope.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QUrl>

namespace {

// Redirects the network layer follows for one check before it gives up with an error.
constexpr int MaxRedirects = 10;

} // namespace

const QString UpdateManager::DefaultSigningSalt = QStringLiteral("!#*%7?$&");

UpdateManager::UpdateManager(QObject *parent)
    : QObject(parent)
    , strSalt(
          loadSigningSalt(QCoreApplication::applicationDirPath() + QStringLiteral("/Updater.ini")))
    , publicKeys(VersionUpdate::loadPublicKeys(QCoreApplication::applicationDirPath()
                                               + QStringLiteral("/Updater.ini")))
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

void UpdateManager::checkUpdate(int)
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::checkUpdate()"));
    qDebug() << "检查更新，是否有新版本需要更新";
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
    if (packageType.isEmpty())
        return QStringLiteral("%1?&%2&verify=%3").arg(strServerAddr).arg(query).arg(verify);
    return QStringLiteral("%1?&%2&verify=%3&package_type=%4")
        .arg(strServerAddr)
        .arg(query)
        .arg(verify)
        .arg(packageType);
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
    networkManager.get(request);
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
    if (requestClosed)
        return;
    checkTimer.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    qDebug().noquote() << "HttpStatus:" << status << target.toString();
    // A 301 still here is one the network layer refused to follow (HTTPS to HTTP, past the
    // chain limit, no usable target); it carries the reason as its error.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "UpdateManager: Error: Cannot Check "
                + QString::fromLatin1(reply->url().toEncoded())
                + " failed: " + reply->errorString();
        emit errorInfo(reply->errorString());
        return;
    }
    const QByteArray body = reply->readAll();
    qDebug().noquote() << "data from servers-------------------------------------------------"
                       << body;
    if (!body.isEmpty() && versionUpdate.parseServerReply(body, strVersion, publicKeys))
        emit updateInfo(true, versionUpdate.reply());
    else
        emit updateInfo(false, QVariantHash());
}

void UpdateManager::onTimeOut()
{
    CrashTraceScope trace(QStringLiteral("UpdateManager::onTimeOut()"));
    requestClosed = true;
    checkTimer.stop();
    emit errorInfo(QStringLiteral("Connection timed out"));
}
