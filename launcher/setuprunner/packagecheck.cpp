#include "packagecheck.h"

#include "runnerarguments.h"

#include "platform/pinnedfile.h"
#include "signing/packageverifier.h"

#include <QDebug>

namespace {

// The key the updater verified the signature with, when it is the one that made it; otherwise an
// invalid key and problem says why.
MinisignVerifier::PublicKey handedOverKey(MinisignVerifier &verifier,
                                          const RunnerArguments &arguments, QString *problem)
{
    const MinisignVerifier::KeyChoice choice
        = verifier.parseWithKeys(arguments.signature.toUtf8(), { arguments.publicKey });
    if (!choice.unusable.isEmpty())
        *problem = choice.unusable.first();
    else if (!choice.malformed.isEmpty())
        *problem = choice.malformed;
    else if (!choice.key.isValid())
        *problem = QStringLiteral("the signature was made by key %1, not by key %2")
                       .arg(MinisignVerifier::keyIdText(verifier.keyId()),
                            MinisignVerifier::keyIdText(
                                MinisignVerifier::parsePublicKey(arguments.publicKey).id));
    return choice.key;
}

// The legacy signature covers the bytes themselves: they are checked through a mapping of the held
// file, so a package of any size costs no copy of itself in memory. Incomplete when it cannot be
// mapped.
PackageVerifier::Reading readMapped(Platform::PinnedFile &package, const MinisignVerifier &verifier,
                                    const MinisignVerifier::PublicKey &key)
{
    const char *bytes = nullptr;
    long long size = 0;
    if (!package.map(&bytes, &size))
        return {};
    return PackageVerifier::readWhole(QByteArrayView(bytes, size), verifier, key);
}

// Why the bytes read must not run, or empty when they may.
QString refusalOf(const PackageVerifier::Reading &reading, const RunnerArguments &arguments,
                  const MinisignVerifier::PublicKey &key, const QString &keyProblem)
{
    if (!reading.complete)
        return QStringLiteral("it cannot be read");
    if (!arguments.md5.isEmpty() && reading.md5Hex.compare(arguments.md5, Qt::CaseInsensitive) != 0)
        return QStringLiteral("its MD5 digest is %1, the updater verified %2")
            .arg(reading.md5Hex, arguments.md5);
    if (arguments.signature.isEmpty())
        return {};
    if (!key.isValid())
        return QStringLiteral("its signature cannot be checked: %1").arg(keyProblem);
    if (!reading.signatureHolds)
        return QStringLiteral("its signature by key %1 does not hold")
            .arg(MinisignVerifier::keyIdText(key.id));
    return {};
}

} // namespace

bool checkOpenPackage(Platform::PinnedFile &package, const RunnerArguments &arguments,
                      QString *reason)
{
    MinisignVerifier verifier;
    MinisignVerifier::PublicKey key;
    QString keyProblem;
    if (!arguments.signature.isEmpty())
        key = handedOverKey(verifier, arguments, &keyProblem);
    else
        qInfo().noquote() << QStringLiteral("the package is not signature-checked");
    if (!package.rewind()) {
        *reason = QStringLiteral("it cannot be read from its start");
        return false;
    }
    const PackageVerifier::Reading reading = key.isValid() && !verifier.isPrehashed()
        ? readMapped(package, verifier, key)
        : PackageVerifier::read(
            [&package](char *buffer, qint64 size) { return qint64(package.read(buffer, size)); },
            key.isValid() ? &verifier : nullptr, key);
    *reason = refusalOf(reading, arguments, key, keyProblem);
    if (!reason->isEmpty())
        return false;
    if (!arguments.md5.isEmpty())
        qInfo().noquote() << QStringLiteral("the package is held open and its MD5 digest %1 "
                                            "matches")
                                 .arg(arguments.md5.toLower());
    if (key.isValid())
        qInfo().noquote() << QStringLiteral("Package signature verified: \"%1\" by key %2")
                                 .arg(arguments.packagePath, MinisignVerifier::keyIdText(key.id));
    return true;
}
