#include "minisignverifier.h"

#include <algorithm>

#include <sodium.h>

namespace {

constexpr int KeyIdBytes = 8;
constexpr int AlgorithmBytes = 2;
// minisign keeps comments below 1 KiB; anything far longer is no signature of its making.
constexpr int MaxSignatureText = 8192;
const QByteArray untrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray trustedPrefix = QByteArrayLiteral("trusted comment: ");

QByteArray decodeBase64(const QByteArray &text, int expectedSize)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return {};
    return decoded.decoded;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

struct MinisignVerifier::HashState
{
    crypto_generichash_state state;
};

MinisignVerifier::MinisignVerifier()
    : m_hash(std::make_unique<HashState>())
{
    // Idempotent and thread-safe; picks the fastest implementations for this processor.
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

MinisignVerifier::~MinisignVerifier() = default;

MinisignVerifier::PublicKey MinisignVerifier::parsePublicKey(const QString &line, QString *error)
{
    const QByteArray decoded
        = decodeBase64(line.toLatin1(), AlgorithmBytes + KeyIdBytes + crypto_sign_PUBLICKEYBYTES);
    if (decoded.isEmpty() || !decoded.startsWith("Ed")) {
        setError(error,
                 QStringLiteral("\"%1\" is not the base64 line of a minisign public key")
                     .arg(line.trimmed()));
        return {};
    }
    return { decoded.mid(AlgorithmBytes, KeyIdBytes), decoded.mid(AlgorithmBytes + KeyIdBytes),
             line.trimmed() };
}

QList<MinisignVerifier::PublicKey> MinisignVerifier::parsePublicKeys(const QStringList &lines,
                                                                     QStringList *errors)
{
    QList<PublicKey> keys;
    for (const QString &line : lines) {
        QString error;
        keys << parsePublicKey(line, &error);
        if (!error.isEmpty() && errors)
            *errors << error;
    }
    return keys;
}

QStringList MinisignVerifier::configuredKeys(const QString &configured)
{
    QStringList keys;
#ifdef UPDATER_BUILTIN_PUBLIC_KEY
    keys << QStringLiteral(UPDATER_BUILTIN_PUBLIC_KEY).trimmed();
#endif
    for (const QString &key : configured.split(u',', Qt::SkipEmptyParts)) {
        if (!key.trimmed().isEmpty())
            keys << key.trimmed();
    }
    return keys;
}

QString MinisignVerifier::keyIdText(const QByteArray &id)
{
    // minisign stores the id little-endian and prints it as one 64-bit number.
    QByteArray reversed(id);
    std::reverse(reversed.begin(), reversed.end());
    return QString::fromLatin1(reversed.toHex().toUpper());
}

bool MinisignVerifier::parse(const QByteArray &signatureText, QString *error)
{
    m_keyId.clear();
    m_signature.clear();
    m_trustedComment.clear();
    m_globalSignature.clear();
    if (signatureText.size() > MaxSignatureText) {
        setError(error, QStringLiteral("the signature is %1 bytes long").arg(signatureText.size()));
        return false;
    }
    QList<QByteArray> lines = signatureText.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.size() != 4 || !lines.at(0).startsWith(untrustedPrefix)
        || !lines.at(2).startsWith(trustedPrefix)) {
        setError(error, QStringLiteral("the signature is not the four lines of a .minisig file"));
        return false;
    }
    const QByteArray signature
        = decodeBase64(lines.at(1), AlgorithmBytes + KeyIdBytes + crypto_sign_BYTES);
    const QByteArray global = decodeBase64(lines.at(3), crypto_sign_BYTES);
    if (signature.isEmpty() || global.isEmpty()) {
        setError(error, QStringLiteral("the signature's base64 lines are garbled or cut short"));
        return false;
    }
    const QByteArray algorithm = signature.left(AlgorithmBytes);
    if (algorithm != "ED" && algorithm != "Ed") {
        setError(error,
                 QStringLiteral("unknown signature algorithm \"%1\"")
                     .arg(QString::fromLatin1(algorithm.toHex())));
        return false;
    }
    m_prehashed = algorithm == "ED";
    m_keyId = signature.mid(AlgorithmBytes, KeyIdBytes);
    m_signature = signature.mid(AlgorithmBytes + KeyIdBytes);
    m_trustedComment = lines.at(2).mid(trustedPrefix.size());
    m_globalSignature = global;
    return true;
}

MinisignVerifier::PublicKey MinisignVerifier::keyFor(const QList<PublicKey> &keys) const
{
    for (const PublicKey &key : keys) {
        if (key.isValid() && key.id == m_keyId)
            return key;
    }
    return {};
}

MinisignVerifier::KeyChoice MinisignVerifier::parseWithKeys(const QByteArray &signatureText,
                                                            const QStringList &keys)
{
    KeyChoice choice;
    const QList<PublicKey> parsed = parsePublicKeys(keys, &choice.unusable);
    if (parse(signatureText, &choice.malformed))
        choice.key = keyFor(parsed);
    return choice;
}

bool MinisignVerifier::verifyDetached(const unsigned char *message, qint64 size,
                                      const PublicKey &key) const
{
    return key.isValid() && m_signature.size() == crypto_sign_BYTES
        && crypto_sign_verify_detached(bytes(m_signature), message,
                                       static_cast<unsigned long long>(size), bytes(key.key))
        == 0;
}

bool MinisignVerifier::verifyTrustedComment(const PublicKey &key) const
{
    if (!key.isValid() || key.id != m_keyId || m_globalSignature.size() != crypto_sign_BYTES)
        return false;
    const QByteArray signedPart = m_signature + m_trustedComment;
    return crypto_sign_verify_detached(bytes(m_globalSignature), bytes(signedPart),
                                       static_cast<unsigned long long>(signedPart.size()),
                                       bytes(key.key))
        == 0;
}

void MinisignVerifier::beginContent()
{
    crypto_generichash_init(&m_hash->state, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void MinisignVerifier::addContent(QByteArrayView data)
{
    crypto_generichash_update(&m_hash->state, reinterpret_cast<const unsigned char *>(data.data()),
                              static_cast<unsigned long long>(data.size()));
}

bool MinisignVerifier::finishContent(const PublicKey &key)
{
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&m_hash->state, digest, sizeof digest);
    return m_prehashed && key.id == m_keyId && verifyDetached(digest, sizeof digest, key)
        && verifyTrustedComment(key);
}

bool MinisignVerifier::verifyContent(QByteArrayView content, const PublicKey &key) const
{
    static const unsigned char empty = 0;
    const auto *data = content.isEmpty() ? &empty
                                         : reinterpret_cast<const unsigned char *>(content.data());
    return !m_prehashed && key.id == m_keyId && verifyDetached(data, content.size(), key)
        && verifyTrustedComment(key);
}
