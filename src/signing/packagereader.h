#pragma once

#include "signing/minisigncheck.h"

#include <functional>
#include <string>

// One reading of a package's bytes for its whole check: the MD5 digest and, when a signature is
// given, the publisher's signature, both over the same bytes. The prehashed signature's BLAKE2b
// digest runs on a second thread beside the MD5 (so the check takes about as long as the digest
// alone); the legacy one needs the bytes whole.
class PackageReader
{
public:
    // Reads on into buffer, up to size bytes: the count read, 0 at the end, -1 on an error.
    using BlockReader = std::function<long long(char *buffer, long long size)>;

    // What one reading of a package's bytes found.
    struct Reading
    {
        bool complete = false; // read to its end; the rest is only meaningful then
        std::string md5Hex; // lower-case
        bool signatureHolds = false; // always false without a check
    };

    // Reads read to its end into the MD5 digest and, with a prehashed check, the signature by
    // key. With a legacy check nothing is read and the reading is incomplete: that signature is
    // checked by readWhole.
    static Reading read(const BlockReader &read, MinisignCheck *check,
                        const MinisignCheck::PublicKey &key);

    // The digest and the legacy signature over bytes already whole in memory, such as a mapped
    // file: the legacy form signs the bytes themselves, and a mapping costs no copy of them.
    static Reading readWhole(const char *content, long long size, const MinisignCheck &check,
                             const MinisignCheck::PublicKey &key);
};
