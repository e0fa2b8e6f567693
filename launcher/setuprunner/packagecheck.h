#pragma once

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

// Reads the open package once from its first byte, giving every block to every check. True when
// the whole file was read and every check passes; otherwise reason says why.
bool checkOpenPackage(Platform::PinnedFile &package, const std::vector<PackageCheck *> &checks,
                      QString *reason);
