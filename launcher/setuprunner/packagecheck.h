#pragma once

#include "signing/minisignverifier.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

#include <vector>

namespace Platform {
class PinnedFile;
}

// One check of the package's bytes, fed block by block from the one open file that will run.
// Further checks (a publisher's signature, say) derive from it and join the same reading.
class PackageCheck
{
public:
    virtual ~PackageCheck() = default;
    virtual void addData(QByteArrayView block) = 0;
    // After the last block: whether the bytes pass; reason says why they do not.
    virtual bool passes(QString *reason) const = 0;
};

// The digest the updater verified, computed again over the bytes about to run.
class Md5Check : public PackageCheck
{
public:
    explicit Md5Check(QString expected);
    void addData(QByteArrayView block) override;
    bool passes(QString *reason) const override;

private:
    QString m_expected;
    QCryptographicHash m_hash { QCryptographicHash::Md5 };
};

// The publisher's signature the updater verified, checked again over the bytes about to run.
class SignatureCheck : public PackageCheck
{
public:
    // signature: the text of a .minisig file; publicKey: the base64 line of the key that made it.
    SignatureCheck(const QString &signature, const QString &publicKey);
    void addData(QByteArrayView block) override;
    bool passes(QString *reason) const override;

private:
    // The signature is only known once the last block is in, which passes() asks for.
    mutable MinisignVerifier m_verifier;
    MinisignVerifier::PublicKey m_key;
    QString m_problem;
    mutable bool m_finished = false;
    mutable bool m_passed = false;
};

// Reads the open package once from its first byte, giving every block to every check. True when
// the whole file was read and every check passes; otherwise reason says why.
bool checkOpenPackage(Platform::PinnedFile &package, const std::vector<PackageCheck *> &checks,
                      QString *reason);
