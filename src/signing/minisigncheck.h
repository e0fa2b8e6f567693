#pragma once

#include <memory>
#include <string>
#include <vector>

// Checks a publisher signature in minisign's format with libsodium: the key id, the Ed25519
// signature over the file (over its BLAKE2b-512 digest in the prehashed "ED" form, over the bytes
// themselves in the legacy "Ed" form) and the global signature over that signature and the trusted
// comment, which binds the comment to the file. Plain C++ (texts in UTF-8, bytes in std::string),
// so that the installer launcher checks a package the same way as the updater without Qt.
class MinisignCheck
{
public:
    struct PublicKey
    {
        std::string id; // 8 bytes, as stored
        std::string key; // 32 bytes, Ed25519
        std::string text; // the base64 line it came from
        bool isValid() const { return id.size() == 8 && key.size() == 32; }
    };

    MinisignCheck();
    ~MinisignCheck();
    MinisignCheck(const MinisignCheck &) = delete;
    MinisignCheck &operator=(const MinisignCheck &) = delete;

    // A key from the base64 line of a minisign public key file; invalid (and *error set) when the
    // line is no such key.
    static PublicKey parsePublicKey(const std::string &line, std::string *error = nullptr);
    // A key id as minisign prints it (16 upper-case hex digits).
    static std::string keyIdText(const std::string &id);

    // Reads the text of a .minisig file; false, with the reason in *error, when it is malformed.
    bool parse(const std::string &signatureText, std::string *error = nullptr);
    bool isPrehashed() const { return m_prehashed; }
    const std::string &keyId() const { return m_keyId; }
    // The trusted comment (UTF-8); only meaningful after verifyTrustedComment.
    const std::string &trustedComment() const { return m_trustedComment; }

    // A signature read and matched with the configured key that made it.
    struct KeyChoice
    {
        PublicKey key; // invalid when the signature is malformed or made by none of the keys
        std::string malformed; // why the signature does not parse; empty when it does
        std::vector<std::string> unusable; // the reasons of the configured lines that are no key
    };
    // Parses signatureText and picks, among the base64 lines keys, the key whose id it bears;
    // keyId() then names the key that made it, configured or not.
    KeyChoice parseWithKeys(const std::string &signatureText, const std::vector<std::string> &keys);

    // Whether the global signature by key covers this signature and its trusted comment.
    bool verifyTrustedComment(const PublicKey &key) const;

    // The signature over content fed in pieces; prehashed form only (the legacy form signs the
    // bytes themselves and needs them whole: use verifyContent).
    void beginContent();
    void addContent(const char *data, long long size);
    bool finishContent(const PublicKey &key);
    // The legacy form's check over the whole content at once.
    bool verifyContent(const char *content, long long size, const PublicKey &key) const;

private:
    bool verifyDetached(const unsigned char *message, long long size, const PublicKey &key) const;

    struct HashState;
    std::unique_ptr<HashState> m_hash;
    bool m_prehashed = false;
    std::string m_keyId;
    std::string m_signature;
    std::string m_trustedComment;
    std::string m_globalSignature;
};
