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

// Reads to the end into md5 and, on a second thread, into the verifier's content digest.
// False when it cannot be read to its end.
bool hashBoth(const PackageVerifier::BlockReader &read, QCryptographicHash &md5,
              MinisignVerifier &verifier)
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
        got = read(const_cast<char *>(block.data()), BlockSize);
        if (got <= 0)
            break;
        md5.addData(QByteArrayView(block.data(), got));
        queue.push(queue.filled, QByteArrayView(block.data(), got));
    }
    queue.push(queue.filled, QByteArrayView());
    hasher.join();
    return got == 0;
}

// Hands every block read to use; false when it cannot be read to its end.
bool forEachBlock(const PackageVerifier::BlockReader &read,
                  const std::function<void(QByteArrayView)> &use)
{
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = read(block.data(), block.size())) > 0)
        use(QByteArrayView(block.constData(), got));
    return got == 0;
}

// The legacy signature over one mapping of the file already open: what was signed is what was
// hashed, without a copy of the whole file. Incomplete when the file cannot be mapped.
PackageVerifier::Reading readMapped(QFile &file, const MinisignVerifier &verifier,
                                    const MinisignVerifier::PublicKey &key)
{
    const qint64 size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped)
        return {};
    return PackageVerifier::readWhole(QByteArrayView(reinterpret_cast<const char *>(mapped), size),
                                      verifier, key);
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
    const Reading reading = verifier && !verifier->isPrehashed()
        ? readMapped(file, *verifier, key)
        : read([&file](char *buffer, qint64 size) { return file.read(buffer, size); }, verifier,
               key);
    if (!reading.complete) {
        reason = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
        return DigestWrong;
    }
    if (md5Hex)
        *md5Hex = reading.md5Hex;
    if (reading.md5Hex.compare(expectedMd5, Qt::CaseInsensitive) != 0) {
        reason = QStringLiteral("the digest %1 is not the expected %2")
                     .arg(reading.md5Hex, expectedMd5);
        return DigestWrong;
    }
    if (!verifier || reading.signatureHolds)
        return Verified;
    reason = QStringLiteral("the signature by key %1 does not match \"%2\"")
                 .arg(MinisignVerifier::keyIdText(verifier->keyId()), path);
    return SignatureWrong;
}

PackageVerifier::Reading PackageVerifier::read(const BlockReader &read, MinisignVerifier *verifier,
                                               const MinisignVerifier::PublicKey &key)
{
    // The legacy signature covers the bytes whole: readWhole checks it over a mapping.
    if (verifier && !verifier->isPrehashed())
        return {};
    QCryptographicHash md5(QCryptographicHash::Md5);
    Reading reading;
    if (verifier) {
        reading.complete = hashBoth(read, md5, *verifier);
        reading.signatureHolds = reading.complete && verifier->finishContent(key);
    } else {
        reading.complete = forEachBlock(read, [&md5](QByteArrayView block) { md5.addData(block); });
    }
    if (reading.complete)
        reading.md5Hex = QString::fromLatin1(md5.result().toHex());
    return reading;
}

PackageVerifier::Reading PackageVerifier::readWhole(QByteArrayView content,
                                                    const MinisignVerifier &verifier,
                                                    const MinisignVerifier::PublicKey &key)
{
    Reading reading;
    reading.complete = true;
    reading.md5Hex
        = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    reading.signatureHolds = verifier.verifyContent(content, key);
    return reading;
}
