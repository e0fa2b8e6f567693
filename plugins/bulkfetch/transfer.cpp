#include "transfer.h"

#include "fetchprotocol.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace {

constexpr int progressIntervalMs = 100;
constexpr int speedWindowMs = 1000;
constexpr int maxRedirects = 10;
constexpr qint64 readBufferSize = 1024 * 1024;
constexpr qsizetype chunkSize = 256 * 1024;

// Tests shorten these through the environment; the defaults are what ships.
int tunable(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

int stallTimeoutMs()
{
    return tunable("UPDATER_STALL_TIMEOUT_MS", 30000);
}

int retryDelayMs()
{
    return tunable("UPDATER_RETRY_DELAY_MS", 1000);
}

// The package is the user's alone whatever the file mode mask (a desktop's 002 lets the group
// write), since the launcher runs no file that others may write to. What is no regular file of
// ours (a device planted as the partial file) is left as it is.
bool restrictToOwner(int fd)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (fstat(fd, &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
        return true;
    const mode_t ownerOnly = S_IRUSR | S_IWUSR;
    return (info.st_mode & 07777) == ownerOnly || fchmod(fd, ownerOnly) == 0;
#else
    Q_UNUSED(fd)
    return true;
#endif
}

bool isRetryableStatus(int status)
{
    return status == 408 || status == 429 || status >= 500;
}

// "bytes <first>-<last>/<total or *>"; total is 0 when the server leaves it open.
bool parseContentRange(const QByteArray &header, qint64 *first, qint64 *total)
{
    static const QRegularExpression form(QStringLiteral(R"(^bytes (\d+)-(\d+)/(\d+|\*)$)"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return false;
    *first = match.captured(1).toLongLong();
    *total = match.captured(3) == QLatin1String("*") ? 0 : match.captured(3).toLongLong();
    return true;
}

// A strong ETag, else Last-Modified: what If-Range may carry.
QByteArray validatorOf(const QNetworkReply *reply)
{
    const QByteArray etag = reply->rawHeader("ETag");
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return reply->rawHeader("Last-Modified");
}

} // namespace

Transfer::Transfer(TransferJob job, QObject *parent)
    : QObject(parent)
    , m_job(std::move(job))
    , m_partPath(m_job.target + QLatin1String("_0"))
    , m_file(m_partPath)
    , m_stallMs(stallTimeoutMs())
    , m_chunk(chunkSize, Qt::Uninitialized)
{
    // Checked now and then rather than re-armed on every chunk, which costs more at full speed.
    m_stallTimer.setInterval(qBound(10, m_stallMs / 4, 1000));
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (m_sinceData.elapsed() >= m_stallMs)
            onStall();
    });
    m_progressTimer.setInterval(progressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &Transfer::reportProgress);
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void Transfer::start()
{
    const QString scheme = m_job.url.scheme();
    if (!m_job.url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(QStringLiteral("only http and https addresses are fetched, not \"%1\"")
                 .arg(m_job.url.toString()));
        return;
    }
    // Chunks are large already; a second buffer would only copy them once more.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        fail(QStringLiteral("cannot open \"%1\": %2").arg(m_partPath, m_file.errorString()));
        return;
    }
    if (!restrictToOwner(m_file.handle())) {
        fail(QStringLiteral("cannot make \"%1\" the user's alone: %2")
                 .arg(m_partPath, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_total = m_job.expectedSize;
    m_speedClock.start();
    m_progressTimer.start();
    sendRequest();
}

void Transfer::stop()
{
    m_over = true;
    dropReply();
    m_stallTimer.stop();
    m_progressTimer.stop();
    m_file.close();
}

void Transfer::sendRequest()
{
    qint64 offset = m_file.size();
    const bool sizeKnown = m_job.expectedSize > 0;
    if (sizeKnown && offset == m_job.expectedSize) {
        // An earlier worker got every byte but did not live to rename the file.
        complete();
        return;
    }
    // A partial file that cannot be checked against the server's copy is worth nothing.
    if (offset > 0
        && ((sizeKnown && offset > m_job.expectedSize)
            || (!sizeKnown && m_job.validator.isEmpty()))) {
        restartFromZero();
        offset = 0;
    }
    m_file.seek(offset);

    QNetworkRequest request(m_job.url);
    request.setMaximumRedirectsAllowed(maxRedirects);
    // Compressed answers would break byte offsets and the size check.
    request.setRawHeader("Accept-Encoding", "identity");
    if (offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
        if (!m_job.validator.isEmpty())
            request.setRawHeader("If-Range", m_job.validator);
    }
    m_headSeen = false;
    m_status = 0;
    m_reply = m_manager.get(request);
    m_reply->setReadBufferSize(readBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Transfer::onReplyFinished);
    m_sinceData.start();
    m_stallTimer.start();
}

// Decides once per answer, on its first body bytes or its end, whether the body is wanted.
bool Transfer::acceptHead()
{
    if (m_headSeen)
        return true;
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_status == 0)
        return false; // no answer at all: the reply's error says why
    m_headSeen = true;
    QString why;
    switch (judgeHead(&why)) {
    case Verdict::Accept:
        return true;
    case Verdict::Retry:
        dropReply();
        retryOrFail(why);
        return false;
    case Verdict::Fail:
        dropReply();
        fail(why);
        return false;
    }
    return false;
}

Transfer::Verdict Transfer::judgeHead(QString *why)
{
    const QByteArray validator = validatorOf(m_reply);
    if (!validator.isEmpty() && validator != m_job.validator) {
        m_job.validator = validator;
        emit stateChanged(m_job.retries, m_job.validator, QString());
    }
    const qint64 offset = m_file.pos();
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (m_status == 200) {
        if (offset > 0) {
            qInfo() << "BulkFetch: the server sent the whole of" << m_job.url.toString()
                    << "again; starting over from byte 0";
            restartFromZero();
        }
        if (m_job.expectedSize <= 0)
            m_total = length;
        return Verdict::Accept;
    }
    if (m_status == 206) {
        qint64 first = -1;
        qint64 total = 0;
        if (!parseContentRange(m_reply->rawHeader("Content-Range"), &first, &total)
            || first != offset) {
            restartFromZero();
            *why = QStringLiteral("the server answered a different range");
            return Verdict::Retry;
        }
        if (m_job.expectedSize > 0 && total > 0 && total != m_job.expectedSize) {
            *why = QStringLiteral("the server's file has %1 bytes, %2 expected")
                       .arg(total)
                       .arg(m_job.expectedSize);
            return Verdict::Fail;
        }
        if (m_job.expectedSize <= 0)
            m_total = total;
        return Verdict::Accept;
    }
    *why = QStringLiteral("the server answered HTTP %1").arg(m_status);
    if (m_status == 416) {
        // Our partial file no longer fits the server's: start over.
        restartFromZero();
        return Verdict::Retry;
    }
    return isRetryableStatus(m_status) ? Verdict::Retry : Verdict::Fail;
}

void Transfer::onReadyRead()
{
    if (!acceptHead())
        return;
    m_sinceData.start();
    while (m_reply->bytesAvailable() > 0) {
        const qint64 got = m_reply->read(m_chunk.data(), m_chunk.size());
        if (got <= 0)
            break;
        if (m_file.write(m_chunk.constData(), got) != got) {
            const QString why
                = QStringLiteral("cannot write \"%1\": %2").arg(m_partPath, m_file.errorString());
            dropReply();
            fail(why);
            // A partial file that cannot grow (a full disk) only takes the space others need.
            QFile::remove(m_partPath);
            return;
        }
    }
    if (m_job.expectedSize > 0 && m_file.pos() > m_job.expectedSize) {
        dropReply();
        fail(QStringLiteral("the server sent more than the expected %1 bytes")
                 .arg(m_job.expectedSize));
    }
}

void Transfer::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (reply->bytesAvailable() > 0)
        onReadyRead();
    if (!m_reply)
        return; // judged and dropped on the way
    if (!acceptHead()) {
        if (!m_reply)
            return;
        const QNetworkReply::NetworkError error = reply->error();
        const QString why = reply->errorString();
        dropReply();
        // A certificate the system does not trust stays untrusted however often we ask.
        if (error == QNetworkReply::SslHandshakeFailedError
            || error == QNetworkReply::ProtocolUnknownError
            || error == QNetworkReply::TooManyRedirectsError
            || error == QNetworkReply::InsecureRedirectError)
            fail(why);
        else
            retryOrFail(why);
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString why = reply->errorString();
    dropReply();
    if (error != QNetworkReply::NoError) {
        retryOrFail(why);
        return;
    }
    const qint64 size = m_file.size();
    if (m_total > 0 && size < m_total) {
        retryOrFail(QStringLiteral("the answer ended after %1 of %2 bytes").arg(size).arg(m_total));
        return;
    }
    complete();
}

void Transfer::onStall()
{
    dropReply();
    retryOrFail(QStringLiteral("no data for %1 ms").arg(m_stallMs));
}

void Transfer::retryOrFail(const QString &why)
{
    if (m_job.retries <= 0) {
        fail(QStringLiteral("%1; no retries left").arg(why));
        return;
    }
    --m_job.retries;
    qInfo() << "BulkFetch: resuming" << m_job.url.toString() << "from byte" << m_file.size()
            << "after:" << why << "; retries left:" << m_job.retries;
    emit stateChanged(m_job.retries, m_job.validator, why);
    QTimer::singleShot(retryDelayMs(), this, [this] {
        if (!m_over)
            sendRequest();
    });
}

void Transfer::fail(const QString &why)
{
    qWarning() << "BulkFetch: download of" << m_job.url.toString() << "failed:" << why;
    const QVariantMap errors { { FetchProtocol::errorString, why },
                               { FetchProtocol::httpStatus, m_status },
                               { FetchProtocol::bytesReceived, m_file.size() } };
    finish(errors);
}

void Transfer::complete()
{
    m_file.close();
    const qint64 size = m_file.size();
    if (m_job.expectedSize > 0 && size != m_job.expectedSize) {
        fail(QStringLiteral("got %1 bytes, %2 expected").arg(size).arg(m_job.expectedSize));
        return;
    }
    QFile::remove(m_job.target);
    if (!QFile::rename(m_partPath, m_job.target)) {
        fail(QStringLiteral("cannot rename \"%1\" to \"%2\"").arg(m_partPath, m_job.target));
        return;
    }
    m_total = size;
    emit progress(size, size, m_speed);
    finish(QVariantMap());
}

void Transfer::restartFromZero()
{
    m_file.resize(0);
    m_file.seek(0);
}

void Transfer::reportProgress()
{
    const qint64 received = m_file.isOpen() ? m_file.pos() : m_file.size();
    if (m_speedClock.elapsed() >= speedWindowMs) {
        m_speed = double(received - m_speedMark) * 1000.0 / double(m_speedClock.restart());
        m_speedMark = received;
    }
    emit progress(m_total, received, m_speed);
}

void Transfer::dropReply()
{
    m_stallTimer.stop();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    // An error answer carries its own failure, which an abort would only report a second time.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status < 400)
        reply->abort();
    reply->deleteLater();
}

void Transfer::finish(const QVariantMap &errors)
{
    if (m_over)
        return;
    m_over = true;
    m_stallTimer.stop();
    m_progressTimer.stop();
    m_file.close();
    emit finished(errors);
}
