/*
 * Checks a package file against its expected MD5 and, when a verifier is given, its publisher
 * signature, in one pass over the file. check opens the file unbuffered and either reads it in
 * blocks through PackageReader for the prehashed form or maps it whole for the legacy form. It
 * compares the digest before the signature, so a wrong digest is reported first. read and
 * readWhole only convert keys and results around PackageReader.
 */
#include "packageverifier.h"

#include "signing/packagereader.h"

#include <QFile>

namespace {

PackageVerifier::Reading qtReading(const PackageReader::Reading &plain)
{
    return { plain.complete, QString::fromStdString(plain.md5Hex), plain.signatureHolds };
}

// The legacy signature over one mapping of the file already open: what was signed is what was
// hashed, without a copy of the whole file. Incomplete when the file cannot be mapped.
PackageVerifier::Reading readMapped(QFile &file, const MinisignVerifier &verifier,
                                    const MinisignVerifier::PublicKey &key)
{
    const qint64 size = file.size();
    // An empty file is not mapped; readWhole then gets a null pointer with size 0, which
    // verifyContent replaces with a pointer of its own.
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
    // reason refers to detail or to a local, so each failure path can set it without checking for
    // null.
    QString &reason = detail ? *detail : unused;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        reason = QStringLiteral("cannot open \"%1\": %2").arg(path, file.errorString());
        // A file that cannot be opened or read is reported as DigestWrong, since there is no
        // separate outcome for it.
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
    // The comparison ignores case, so an upper-case expected digest matches the lower-case one
    // from the reading.
    if (reading.md5Hex.compare(expectedMd5, Qt::CaseInsensitive) != 0) {
        reason = QStringLiteral("the digest %1 is not the expected %2")
                     .arg(reading.md5Hex, expectedMd5);
        return DigestWrong;
    }
    // Without a verifier a matching digest is enough; with one, the reading must also report that
    // the signature holds.
    if (!verifier || reading.signatureHolds)
        return Verified;
    reason = QStringLiteral("the signature by key %1 does not match \"%2\"")
                 .arg(MinisignVerifier::keyIdText(verifier->keyId()), path);
    return SignatureWrong;
}

PackageVerifier::Reading PackageVerifier::read(const BlockReader &read, MinisignVerifier *verifier,
                                               const MinisignVerifier::PublicKey &key)
{
    return qtReading(PackageReader::read(read, verifier ? &verifier->check() : nullptr,
                                         MinisignVerifier::plainKey(key)));
}

PackageVerifier::Reading PackageVerifier::readWhole(QByteArrayView content,
                                                    const MinisignVerifier &verifier,
                                                    const MinisignVerifier::PublicKey &key)
{
    return qtReading(PackageReader::readWhole(content.data(), content.size(), verifier.check(),
                                              MinisignVerifier::plainKey(key)));
}
