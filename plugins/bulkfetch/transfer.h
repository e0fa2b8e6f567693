#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

class QNetworkReply;

// What the worker is asked to fetch. retries is what is left of the download's budget;
// validator is the ETag or Last-Modified of an earlier answer, for If-Range.
struct TransferJob
{
    QUrl url;
    QString target;
    qint64 expectedSize = 0;
    int retries = 0;
    QByteArray validator;
};

// One HTTP(S) download into target + "_0", resumed with Range requests after interruptions and
// renamed to target once complete.
class Transfer : public QObject
{
    Q_OBJECT

public:
    explicit Transfer(TransferJob job, QObject *parent = nullptr);

    void start();
    // Ends the transfer at once, keeping the partial file; nothing is emitted afterwards.
    void stop();

signals:
    // why is empty when only the validator changed, else the reason for the retry.
    void stateChanged(int retriesLeft, const QByteArray &validator, const QString &why);
    void progress(qint64 total, qint64 received, double bytesPerSecond);
    // Empty errors on success, else errorString, httpStatus and bytesReceived.
    void finished(const QVariantMap &errors);

private:
    enum class Verdict { Accept, Retry, Fail };

    void sendRequest();
    bool acceptHead();
    Verdict judgeHead(QString *why);
    void onReadyRead();
    void onReplyFinished();
    void onStall();
    void retryOrFail(const QString &why);
    void fail(const QString &why);
    void complete();
    void restartFromZero();
    void reportProgress();
    void dropReply();
    void finish(const QVariantMap &errors);

    TransferJob m_job;
    QString m_partPath;
    QFile m_file;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_headSeen = false;
    bool m_over = false;
    int m_status = 0;
    qint64 m_total = 0;
    const int m_stallMs;
    QByteArray m_chunk;
    QElapsedTimer m_sinceData;
    QTimer m_stallTimer;
    QTimer m_progressTimer;
    QElapsedTimer m_speedClock;
    qint64 m_speedMark = 0;
    double m_speed = 0;
};
