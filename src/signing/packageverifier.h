#pragma once

#include "signing/minisignverifier.h"

#include <QString>

#include <functional>

// The whole check of a downloaded package, in the updater's Qt terms: its MD5 digest and, when a
// signature is given, the publisher's signature, from one reading of the file (PackageReader).
class PackageVerifier
{
public:
    enum Outcome {
        Verified,
        // Also when the file cannot be read.
        DigestWrong,
        SignatureWrong,
    };

    // Reads on into buffer, up to size bytes: the count read, 0 at the end, -1 on an error.
    using BlockReader = std::function<qint64(char *buffer, qint64 size)>;

    // What one reading of a package's bytes found.
    struct Reading
    {
        bool complete = false; // read to its end; the rest is only meaningful then
        QString md5Hex;
        bool signatureHolds = false; // always false without a verifier
    };

    // The digest is compared regardless of letter case. Without a verifier only the digest counts.
    // md5Hex receives the computed digest, detail the reason of a failure. The file is opened by
    // path; for the legacy signature it is mapped rather than copied.
    static Outcome check(const QString &path, const QString &expectedMd5,
                         MinisignVerifier *verifier, const MinisignVerifier::PublicKey &key,
                         QString *md5Hex = nullptr, QString *detail = nullptr);

    // Reads read to its end into the MD5 digest and, with a prehashed verifier, the signature by
    // key: for a file that is already open, such as one held from its check to its start. With a
    // legacy verifier nothing is read and the reading is incomplete: that signature is checked
    // by readWhole.
    static Reading read(const BlockReader &read, MinisignVerifier *verifier,
                        const MinisignVerifier::PublicKey &key);

    // The digest and the legacy signature over bytes already whole in memory, such as a mapped
    // file: the legacy form signs the bytes themselves, and a mapping costs no copy of them.
    static Reading readWhole(QByteArrayView content, const MinisignVerifier &verifier,
                             const MinisignVerifier::PublicKey &key);
};
