#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include "signing/minisigncheck.h"

// The updater's Qt face of MinisignCheck: a publisher signature in minisign's format (the key id,
// the Ed25519 signature over the file or its BLAKE2b-512 digest, and the global signature that
// binds the trusted comment to it), with Qt's texts and byte arrays.
class MinisignVerifier
{
public:
    struct PublicKey
    {
        QByteArray id; // 8 bytes, as stored
        QByteArray key; // 32 bytes, Ed25519
        QString text; // the base64 line it came from
        bool isValid() const { return id.size() == 8 && key.size() == 32; }
    };

    MinisignVerifier() = default;
    MinisignVerifier(const MinisignVerifier &) = delete;
    MinisignVerifier &operator=(const MinisignVerifier &) = delete;

    // A key from the base64 line of a minisign public key file; invalid (and *error set) when the
    // line is no such key.
    static PublicKey parsePublicKey(const QString &line, QString *error = nullptr);
    // Each of lines as a key, an unusable one as an invalid key with its reason in *errors.
    static QList<PublicKey> parsePublicKeys(const QStringList &lines,
                                            QStringList *errors = nullptr);
    // The keys built into the program followed by the comma-separated keys of configured, each as
    // its base64 text, empty entries dropped.
    static QStringList configuredKeys(const QString &configured);
    // A key id as minisign prints it (16 upper-case hex digits).
    static QString keyIdText(const QByteArray &id);

    // Reads the text of a .minisig file; false, with the reason in *error, when it is malformed.
    bool parse(const QByteArray &signatureText, QString *error = nullptr);
    bool isPrehashed() const { return m_check.isPrehashed(); }
    QByteArray keyId() const { return QByteArray::fromStdString(m_check.keyId()); }
    // The trusted comment as text (UTF-8); only meaningful after verifyTrustedComment.
    QString trustedComment() const { return QString::fromStdString(m_check.trustedComment()); }

    // A signature read and matched with the configured key that made it.
    struct KeyChoice
    {
        PublicKey key; // invalid when the signature is malformed or made by none of the keys
        QString malformed; // why the signature does not parse; empty when it does
        QStringList unusable; // the reasons of the configured lines that are no key
    };
    // Parses signatureText and picks, among the base64 lines keys, the key whose id it bears;
    // keyId() then names the key that made it, configured or not.
    KeyChoice parseWithKeys(const QByteArray &signatureText, const QStringList &keys);

    // Whether the global signature by key covers this signature and its trusted comment.
    bool verifyTrustedComment(const PublicKey &key) const;

    // The signature over content fed in pieces; prehashed form only (the legacy form signs the
    // bytes themselves and needs them whole: use verifyContent).
    void beginContent();
    void addContent(QByteArrayView data);
    bool finishContent(const PublicKey &key);
    // The legacy form's check over the whole content at once.
    bool verifyContent(QByteArrayView content, const PublicKey &key) const;

    // The plain check underneath, for a reading of the package's bytes, and a key for it.
    MinisignCheck &check() { return m_check; }
    const MinisignCheck &check() const { return m_check; }
    static MinisignCheck::PublicKey plainKey(const PublicKey &key);

private:
    MinisignCheck m_check;
};
