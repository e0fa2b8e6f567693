#pragma once

#include <QDateTime>
#include <QObject>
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

    bool parseServerReply(const QByteArray &body);
    QVariantHash reply() const { return replyHash; }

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
    QString calculateTimeRemaining(qint64 received, qint64 total);
    static QString packageNameProblem(const QVariantHash &reply);

    // Made by the first download and kept: later downloads restart the same transfer.
    std::unique_ptr<Download> downloadTask;
    QVariantHash replyHash;
    QDateTime startTime;
    QString filePath;
};
