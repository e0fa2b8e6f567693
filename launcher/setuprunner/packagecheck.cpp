#include "packagecheck.h"

#include "runnerarguments.h"
#include "runnerlog.h"

#include "platform/pinnedfile.h"
#include "signing/packagereader.h"

#include <algorithm>

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

// The key the updater verified the signature with, when it is the one that made it; otherwise an
// invalid key and problem says why.
MinisignCheck::PublicKey handedOverKey(MinisignCheck &check, const RunnerArguments &arguments,
                                       std::string *problem)
{
    const MinisignCheck::KeyChoice choice
        = check.parseWithKeys(arguments.signature, { arguments.publicKey });
    if (!choice.unusable.empty())
        *problem = choice.unusable.front();
    else if (!choice.malformed.empty())
        *problem = choice.malformed;
    else if (!choice.key.isValid())
        *problem = "the signature was made by key " + MinisignCheck::keyIdText(check.keyId())
            + ", not by key "
            + MinisignCheck::keyIdText(MinisignCheck::parsePublicKey(arguments.publicKey).id);
    return choice.key;
}

// The legacy signature covers the bytes themselves: they are checked through a mapping of the held
// file, so a package of any size costs no copy of itself in memory. Incomplete when it cannot be
// mapped.
PackageReader::Reading readMapped(Platform::PinnedFile &package, const MinisignCheck &check,
                                  const MinisignCheck::PublicKey &key)
{
    const char *bytes = nullptr;
    long long size = 0;
    if (!package.map(&bytes, &size))
        return {};
    return PackageReader::readWhole(bytes, size, check, key);
}

// Why the bytes read must not run, or empty when they may.
std::string refusalOf(const PackageReader::Reading &reading, const RunnerArguments &arguments,
                      const MinisignCheck::PublicKey &key, const std::string &keyProblem)
{
    if (!reading.complete)
        return "it cannot be read";
    if (!arguments.md5.empty() && reading.md5Hex != lowerCase(arguments.md5))
        return "its MD5 digest is " + reading.md5Hex + ", the updater verified " + arguments.md5;
    if (arguments.signature.empty())
        return {};
    if (!key.isValid())
        return "its signature cannot be checked: " + keyProblem;
    if (!reading.signatureHolds)
        return "its signature by key " + MinisignCheck::keyIdText(key.id) + " does not hold";
    return {};
}

} // namespace

bool checkOpenPackage(Platform::PinnedFile &package, const RunnerArguments &arguments,
                      std::string *reason)
{
    MinisignCheck check;
    MinisignCheck::PublicKey key;
    std::string keyProblem;
    if (!arguments.signature.empty())
        key = handedOverKey(check, arguments, &keyProblem);
    else
        RunnerLog::info("the package is not signature-checked");
    if (!package.rewind()) {
        *reason = "it cannot be read from its start";
        return false;
    }
    const PackageReader::Reading reading = key.isValid() && !check.isPrehashed()
        ? readMapped(package, check, key)
        : PackageReader::read(
            [&package](char *buffer, long long size) { return package.read(buffer, size); },
            key.isValid() ? &check : nullptr, key);
    *reason = refusalOf(reading, arguments, key, keyProblem);
    if (!reason->empty())
        return false;
    if (!arguments.md5.empty())
        RunnerLog::info("the package is held open and its MD5 digest " + lowerCase(arguments.md5)
                        + " matches");
    if (key.isValid())
        RunnerLog::info("Package signature verified: \"" + arguments.packagePath + "\" by key "
                        + MinisignCheck::keyIdText(key.id));
    return true;
}
