#pragma once

#include "update/versionupdate.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantHash>

#include <utility>

class QNetworkReply;
class QSettings;

// The controller's client of the update server: one signed GET per check, answered through
// errorInfo or updateInfo, and the relay of the download's progress.
class UpdateManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultCheckTimeout = 50000;
    // The largest answer read; a larger one fails the check and is not kept.
    static constexpr qint64 MaxReplySize = 1024 * 1024;
    static const QString DefaultSigningSalt;

    explicit UpdateManager(QObject *parent = nullptr);

    void checkUpdate(int);
    QString getUpdateConfig();
    QString getStrMd5(const QString &text);
    void networkAccessOperate(const QString &url);
    void download(const QVariantHash &info);
    QString getUpdateFilePath();
    void stopDownload();

    // How long checkUpdate waits for the reply.
    void setCheckTimeout(int msec) { checkTimeout = msec; }

    // The vendor's optional read-only settings beside the executable, "Updater.ini".
    static QString vendorSettingsPath();

    // The salt from the optional read-only INI file at iniPath, or the built-in default.
    static QString loadSigningSalt(const QString &iniPath);
    // The installation's rollout bucket kept in settings; made at random, once, when there is
    // none (or it is no number from 0 to 99).
    static int storedRolloutBucket(QSettings &settings);
    // Whether the INI file at iniPath turns release control on ([Update] ReleaseControl=true).
    static bool loadReleaseControl(const QString &iniPath);

    // Whether checks carry the release-control fields (package type, channel, rollout bucket and
    // extraFields): the vendor turned it on in Updater.ini, or the host names a channel. Without
    // it the query is the plain one every update server knows, and no bucket is made or kept.
    bool releaseControl() const { return releaseControlConfigured || !channel.isEmpty(); }
    // Sets rolloutBucket from settings under release control (made and kept there on first use);
    // otherwise none is sent and none is kept. Call after channel is set.
    void takeRolloutBucket(QSettings &settings);

    // Written by the controller from the host's update command.
    QString strServerAddr = QStringLiteral("http://updates.example.invalid/update");
    QString strLang = QStringLiteral("en");
    QString strPid = QStringLiteral("2834");
    QString strPlatForm = QStringLiteral("win");
    QString strVersion = QStringLiteral("1.0.0");
    QString packageType;
    QString strCompany = QStringLiteral("Kelvane");
    bool history = false;
    // The release channel; empty: the stable one, and none is sent.
    QString channel;
    // Where this installation falls in a staged rollout, 0 to 99; -1: none is sent.
    int rolloutBucket = -1;
    // [Update] ReleaseControl of Updater.ini.
    bool releaseControlConfigured = false;
    // Unsigned fields sent after the bucket, only under release control; values are
    // percent-encoded here.
    QList<std::pair<QString, QString>> extraFields;
    // Signing template; its "%7" receives strCompany.
    QString strSalt;
    // Publisher keys (base64 lines of minisign public keys); empty: packages are not signed.
    QStringList publicKeys;
    // Why the last offer was refused; empty when it was not.
    QString offerRefusal() const { return versionUpdate.offerRefusal(); }

signals:
    void errorInfo(const QString &error);
    void updateInfo(bool flag, const QVariantHash &vHash);
    // The answer arrived but is no JSON object (an HTML page, an array, garbage). An empty answer
    // (a 204, or a 200 without a body) is the service's "no update" and comes as updateInfo.
    void replyUnreadable(const QString &reason);
    void updateProgress(const QString &timeRemaining, double progress,
                        const QString &installerFile = QString());

private slots:
    void networkAccessFinished(QNetworkReply *reply);
    void onTimeOut();

private:
    void readReplyBody(QNetworkReply *reply);
    void checkDeclaredSize(QNetworkReply *reply);
    void failTooLarge(QNetworkReply *reply, const QString &size);
    static QString unreadableReason(const QByteArray &body);
    QString releaseControlFields() const;

    QTimer checkTimer { this };
    bool requestClosed = true;
    // The request of the current check; any other answer belongs to no current check.
    QPointer<QNetworkReply> currentReply;
    QByteArray replyBody;
    QNetworkAccessManager networkManager { this };
    VersionUpdate versionUpdate;
    int checkTimeout = DefaultCheckTimeout;
};
