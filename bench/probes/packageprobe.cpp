// Runs the whole package check once, digest and publisher signature, and reports what it cost:
//   packageprobe <file> <hex digest> <.minisig file> <public key base64 line>
// prints "idle_kib=<resident before> peak_kib=<resident high-water mark after> msec=<check time>"
// and exits 0 when both the digest and the signature held.
#include "procstatus.h"
#include "signing/packageverifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: packageprobe <file> <hex digest> <minisig> <public key>\n");
        return 2;
    }
    QFile signatureFile(args.at(3));
    if (!signatureFile.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray signatureText = signatureFile.readAll();

    const QString self = QStringLiteral("self");
    const qint64 idle = procStatusKib(self, "VmRSS");
    QElapsedTimer timer;
    timer.start();
    MinisignVerifier verifier;
    const MinisignVerifier::PublicKey key = MinisignVerifier::parsePublicKey(args.at(4));
    QString detail;
    const bool good = verifier.parse(signatureText)
        && PackageVerifier::check(args.at(1), args.at(2), &verifier, key, nullptr, &detail)
            == PackageVerifier::Verified;
    const qint64 msec = timer.elapsed();
    const qint64 peak = procStatusKib(self, "VmHWM");
    std::printf("idle_kib=%lld peak_kib=%lld msec=%lld\n", idle, peak, msec);
    if (!good)
        std::fprintf(stderr, "packageprobe: %s\n", qPrintable(detail));
    return good ? 0 : 1;
}
