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
