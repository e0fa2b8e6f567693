#pragma once

#include "signing/minisignverifier.h"

#include <QString>

// The whole check of a downloaded package: its MD5 digest and, when a signature is given, the
// publisher's signature. The file is opened once and both checks cover the same bytes: the
// prehashed signature's BLAKE2b digest runs on a second thread beside the MD5 (so the check takes
// about as long as the digest alone), the legacy one reads a mapping of the open file.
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
