#pragma once

#include "packagecheck.h"

#include "signing/minisignverifier.h"

#include <QByteArray>

// The publisher's signature, checked again over the bytes about to run: the updater verified it,
// but the package then lay on disk while the host was closing.
class SignatureCheck : public PackageCheck
{
public:
    // signatureText: the .minisig text; publicKey: the base64 line of the key that verified it.
    SignatureCheck(const QString &signatureText, const QString &publicKey);
    void addData(QByteArrayView block) override;
    bool passes(QString *reason) const override;
    QString keyId() const { return MinisignVerifier::keyIdText(m_key.id); }

private:
    mutable MinisignVerifier m_verifier;
    MinisignVerifier::PublicKey m_key;
    QString m_problem;
    // The legacy form signs the bytes themselves, so they are kept whole.
    QByteArray m_legacyContent;
};
