/*
 * Checks a minisign signature again over the package bytes as they are fed in. The constructor
 * parses the signature against the one given key, addData takes each block in order, and passes
 * gives the verdict. A prehashed signature is hashed block by block as the bytes arrive, while the
 * legacy form keeps every byte until passes verifies them at the end.
 */
#include "signaturecheck.h"

SignatureCheck::SignatureCheck(const QString &signatureText, const QString &publicKey)
{
    const MinisignVerifier::KeyChoice choice
        = m_verifier.parseWithKeys(signatureText.toUtf8(), { publicKey });
    m_key = choice.key;
    // An unusable-key message comes before a malformed-signature one, and only the first such
    // message is kept; passes reports m_problem only when m_key is not valid.
    if (!choice.unusable.isEmpty()) {
        m_problem = choice.unusable.first();
        return;
    }
    if (!choice.malformed.isEmpty()) {
        m_problem = choice.malformed;
        return;
    }
    if (!m_key.isValid()) {
        m_problem = QStringLiteral("the signature was made by key %1, not by key %2")
                        .arg(MinisignVerifier::keyIdText(m_verifier.keyId()),
                             MinisignVerifier::keyIdText(
                                 MinisignVerifier::parsePublicKey(publicKey).id));
        return;
    }
    // The hash is begun here, so blocks can be added as soon as addData is called.
    if (m_verifier.isPrehashed())
        m_verifier.beginContent();
}

void SignatureCheck::addData(QByteArrayView block)
{
    if (!m_key.isValid())
        return;
    if (m_verifier.isPrehashed())
        m_verifier.addContent(block);
    else
        m_legacyContent.append(block);
}

bool SignatureCheck::passes(QString *reason) const
{
    if (!m_key.isValid()) {
        *reason = QStringLiteral("its signature cannot be checked: %1").arg(m_problem);
        return false;
    }
    const bool good = m_verifier.isPrehashed()
        ? m_verifier.finishContent(m_key)
        : m_verifier.verifyContent(m_legacyContent, m_key);
    if (!good)
        *reason = QStringLiteral("its signature by key %1 does not hold").arg(keyId());
    return good;
}
