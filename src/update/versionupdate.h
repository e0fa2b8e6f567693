#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantHash>

#include <memory>

class Download;

// Turns the update server's reply into the offer and the package path, and the download task's
// byte counts into a progress fraction and a remaining-time text.
class VersionUpdate : public QObject
{
    Q_OBJECT

public:
    explicit VersionUpdate(QObject *parent = nullptr);
    ~VersionUpdate() override;

    // An offer counts only with a safe package name and a digest that is not the empty file's; with
    // publisher keys configured, also only when its "Signature" is by one of them, names its file
    // and version in the trusted comment and is newer than installedVersion.
    bool parseServerReply(const QByteArray &body, const QString &installedVersion = QString(),
                          const QStringList &publicKeys = {});
    QVariantHash reply() const { return replyHash; }
    // Why the last offer was refused; empty when it was not, or when there was no offer.
    QString offerRefusal() const { return refusal; }

    // The built-in publisher keys followed by those of [Update] PublicKey in the optional INI file
    // at iniPath (comma-separated base64 lines of minisign public keys).
    static QStringList loadPublicKeys(const QString &iniPath);
    // Why the signature of an offer cannot be trusted with publicKeys; empty when it can.
    static QString signatureProblem(const QVariantHash &reply, const QStringList &publicKeys,
                                    const QString &installedVersion);
    // Whether the offer is critical ("Critical" 1, read as "NeedUpdate" is): the controller
    // then shows it as for a mandatory check.
    static bool isCritical(const QVariantHash &reply);
    // Whether version is a later dotted number than installed (1.10 > 1.9, 2.0 == 2.0.0); false
    // when version is no dotted number. Of installed only the leading dotted numbers count, as
    // the update service reads it; none at all is the lowest version.
    static bool isNewerVersion(const QString &version, const QString &installed);

    // Downloads the package that info describes; a reply parsed later changes nothing of it.
    void download(const QVariantHash &info);
    QString getUpdateFilePath();
    // Where the package that info describes is saved; empty when its name is unsafe.
    static QString packagePath(const QVariantHash &info);
    void stopDownload();

    // The translated text for a number of seconds still to go.
    static QString remainingTimeText(double seconds);

signals:
    void updateProgress(const QString &timeRemaining, double progress,
                        const QString &installerFile = QString());

public slots:
    void onUpdateProgress(qint64 bytesReceived, qint64 bytesTotal, qint64 bytesTimeReceived,
                          qint64 bytesTimeTotal);
    void onFinished();

private:
    void failToStart(const QString &why, const QString &target);
    QString calculateTimeRemaining(qint64 received, qint64 total);
    static QString packageNameProblem(const QVariantHash &reply);
    static QString offerProblem(const QVariantHash &reply, const QStringList &publicKeys,
                                const QString &installedVersion);

    // Made by the first download and kept: later downloads restart the same transfer.
    std::unique_ptr<Download> downloadTask;
    QVariantHash replyHash;
    QString refusal;
    QDateTime startTime;
    QString filePath;
};
