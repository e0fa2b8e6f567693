#include "packagecheck.h"

#include "platform/pinnedfile.h"

#include <QByteArray>

Md5Check::Md5Check(QString expected)
    : m_expected(std::move(expected))
{
}

void Md5Check::addData(QByteArrayView block)
{
    m_hash.addData(block);
}

bool Md5Check::passes(QString *reason) const
{
    const QString actual = QString::fromLatin1(m_hash.result().toHex());
    if (actual.compare(m_expected, Qt::CaseInsensitive) == 0)
        return true;
    *reason
        = QStringLiteral("its MD5 digest is %1, the updater verified %2").arg(actual, m_expected);
    return false;
}

SignatureCheck::SignatureCheck(const QString &signature, const QString &publicKey)
{
    m_key = MinisignVerifier::parsePublicKey(publicKey, &m_problem);
    if (m_key.isValid() && !m_verifier.parse(signature.toUtf8(), &m_problem))
        m_key = {};
    m_verifier.beginContent();
}

void SignatureCheck::addData(QByteArrayView block)
{
    if (m_key.isValid())
        m_verifier.addContent(block);
}

bool SignatureCheck::passes(QString *reason) const
{
    if (!m_finished) {
        m_finished = true;
        // finishContent ends the digest; asking twice must not hash an empty tail.
        m_passed = m_key.isValid() && m_verifier.finishContent(m_key);
    }
    if (m_passed)
        return true;
    *reason = m_problem.isEmpty()
        ? QStringLiteral("the publisher's signature by key %1 does not match its bytes")
              .arg(MinisignVerifier::keyIdText(m_verifier.keyId()))
        : QStringLiteral("its publisher's signature cannot be checked: %1").arg(m_problem);
    return false;
}

bool checkOpenPackage(Platform::PinnedFile &package, const std::vector<PackageCheck *> &checks,
                      QString *reason)
{
    if (!package.rewind()) {
        *reason = QStringLiteral("it cannot be read from its start");
        return false;
    }
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    long long got = 0;
    while ((got = package.read(block.data(), block.size())) > 0) {
        for (PackageCheck *check : checks)
            check->addData(QByteArrayView(block.constData(), qsizetype(got)));
    }
    if (got < 0) {
        *reason = QStringLiteral("it cannot be read");
        return false;
    }
    for (const PackageCheck *check : checks) {
        if (!check->passes(reason))
            return false;
    }
    return true;
}
