#include "packageverifier.h"

#include <QCryptographicHash>
#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 BlockSize = 1024 * 1024;
// Blocks in flight between the reading thread and the signature's hashing thread.
constexpr int BlockCount = 8;

// Hands filled blocks to the hashing thread and empty ones back, in order.
class BlockQueue
{
public:
    void push(std::deque<QByteArrayView> &queue, QByteArrayView block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            queue.push_back(block);
        }
        m_changed.notify_all();
    }
    QByteArrayView pop(std::deque<QByteArrayView> &queue)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&queue] { return !queue.empty(); });
        const QByteArrayView block = queue.front();
        queue.pop_front();
        return block;
    }

    std::deque<QByteArrayView> filled;
    std::deque<QByteArrayView> empty;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Reads the file once into md5 and, on a second thread, into the verifier's content digest.
// False when the file cannot be read to its end.
bool hashBoth(QFile &file, QCryptographicHash &md5, MinisignVerifier &verifier)
{
    std::vector<QByteArray> blocks(BlockCount, QByteArray(BlockSize, Qt::Uninitialized));
    BlockQueue queue;
    for (QByteArray &block : blocks)
        queue.empty.push_back(QByteArrayView(block.data(), block.size()));
    verifier.beginContent();
    // An empty view ends the hashing thread.
    std::thread hasher([&queue, &verifier] {
        for (QByteArrayView block = queue.pop(queue.filled); !block.isEmpty();
             block = queue.pop(queue.filled)) {
            verifier.addContent(block);
            queue.push(queue.empty, QByteArrayView(block.data(), BlockSize));
        }
    });
    qint64 got = 0;
    for (;;) {
        const QByteArrayView block = queue.pop(queue.empty);
        got = file.read(const_cast<char *>(block.data()), BlockSize);
        if (got <= 0)
            break;
        md5.addData(QByteArrayView(block.data(), got));
        queue.push(queue.filled, QByteArrayView(block.data(), got));
    }
    queue.push(queue.filled, QByteArrayView());
    hasher.join();
    return got == 0;
}

// The legacy signature covers the bytes themselves, so both checks run over one mapping of the
// file already open: what was signed is what was hashed. False when the file cannot be mapped.
bool hashMapped(QFile &file, QCryptographicHash &md5, const MinisignVerifier &verifier,
                const MinisignVerifier::PublicKey &key, bool *signatureHolds)
{
    const qint64 size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped)
        return false;
    const QByteArrayView content(reinterpret_cast<const char *>(mapped), size);
    md5.addData(content);
    *signatureHolds = verifier.verifyContent(content, key);
    return true;
}

bool hashMd5(QFile &file, QCryptographicHash &md5)
{
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = file.read(block.data(), block.size())) > 0)
        md5.addData(QByteArrayView(block.constData(), got));
    return got == 0;
}

} // namespace

PackageVerifier::Outcome PackageVerifier::check(const QString &path, const QString &expectedMd5,
                                                MinisignVerifier *verifier,
                                                const MinisignVerifier::PublicKey &key,
                                                QString *md5Hex, QString *detail)
{
    QString unused;
    QString &reason = detail ? *detail : unused;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        reason = QStringLiteral("cannot open \"%1\": %2").arg(path, file.errorString());
        return DigestWrong;
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    const bool streamed = verifier && verifier->isPrehashed();
    bool legacySignatureHolds = false;
    const bool read = streamed ? hashBoth(file, md5, *verifier)
        : verifier             ? hashMapped(file, md5, *verifier, key, &legacySignatureHolds)
                               : hashMd5(file, md5);
    if (!read) {
        reason = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
        return DigestWrong;
    }
    const QString digest = QString::fromLatin1(md5.result().toHex());
    if (md5Hex)
        *md5Hex = digest;
    if (digest.compare(expectedMd5, Qt::CaseInsensitive) != 0) {
        reason = QStringLiteral("the digest %1 is not the expected %2").arg(digest, expectedMd5);
        return DigestWrong;
    }
    if (!verifier || (streamed ? verifier->finishContent(key) : legacySignatureHolds))
        return Verified;
    reason = QStringLiteral("the signature by key %1 does not match \"%2\"")
                 .arg(MinisignVerifier::keyIdText(verifier->keyId()), path);
    return SignatureWrong;
}
