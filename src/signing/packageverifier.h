#pragma once

#include "signing/minisignverifier.h"

#include <QString>

// The whole check of a downloaded package: its MD5 digest and, when a signature is given, the
// publisher's signature. The file is read once; the signature's BLAKE2b digest runs on a second
// thread beside the MD5, so the check takes about as long as the digest alone.
class PackageVerifier
{
public:
    enum Outcome {
        Verified,
        // Also when the file cannot be read.
        DigestWrong,
        SignatureWrong,
    };

    // The digest is compared regardless of letter case. Without a verifier only the digest counts.
    // md5Hex receives the computed digest, detail the reason of a failure.
    static Outcome check(const QString &path, const QString &expectedMd5,
                         MinisignVerifier *verifier, const MinisignVerifier::PublicKey &key,
                         QString *md5Hex = nullptr, QString *detail = nullptr);
};
