/*
 * Implements MinisignCheck with libsodium. parse splits a .minisig text into four lines and stores
 * the algorithm, key id, Ed25519 signature, trusted comment and global signature in members, and
 * parseWithKeys also picks the configured key whose id matches. verifyTrustedComment checks the
 * global signature over the signature and the comment. The file's own signature is checked over a
 * BLAKE2b digest fed through beginContent, addContent and finishContent for "ED", or over the
 * whole bytes with verifyContent for "Ed". Until a parse succeeds, no verify call returns true.
 */
#include "minisigncheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sodium.h>

namespace {

// These sizes describe a decoded key or signature line: two algorithm bytes, then the eight-byte
// key id, then the key or signature itself.
constexpr size_t KeyIdBytes = 8;
constexpr size_t AlgorithmBytes = 2;
// minisign keeps comments below 1 KiB; anything far longer is no signature of its making.
constexpr size_t MaxSignatureText = 8192;
const std::string untrustedPrefix = "untrusted comment: ";
const std::string trustedPrefix = "trusted comment: ";

// Accepts the same six characters as isspace in the C locale, without depending on the current
// locale.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string &text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The bytes of a padded base64 text of exactly expectedSize bytes; empty otherwise.
std::string decodeBase64(const std::string &text, size_t expectedSize)
{
    const std::string clean = trimmed(text);
    // Allocates room for the decoded bytes: every 4 base64 characters give at most 3 bytes, plus 3
    // spare. A 56-character key line gets 42 + 3 = 45 bytes.
    std::string decoded(clean.size() * 3 / 4 + 3, '\0');
    size_t size = 0;
    // A null ignore set makes any inner whitespace or stray character fail, since only the ends
    // were trimmed. The length check also keeps a 42-byte key line from passing as a 74-byte
    // signature line.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(decoded.data()), decoded.size(),
                          clean.data(), clean.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL)
            != 0
        || size != expectedSize)
        return {};
    decoded.resize(size);
    return decoded;
}

void setError(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
}

const unsigned char *bytes(const std::string &data)
{
    return reinterpret_cast<const unsigned char *>(data.data());
}

std::string hex(const std::string &data)
{
    std::string text(data.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes(data), data.size());
    text.pop_back();
    return text;
}

} // namespace

struct MinisignCheck::HashState
{
    crypto_generichash_state state;
};

MinisignCheck::MinisignCheck()
    : m_hash(std::make_unique<HashState>())
{
    // Idempotent and thread-safe; picks the fastest implementations for this processor.
    if (sodium_init() < 0) {
        std::fputs("libsodium could not be initialised\n", stderr);
        std::abort();
    }
}

MinisignCheck::~MinisignCheck() = default;

MinisignCheck::PublicKey MinisignCheck::parsePublicKey(const std::string &line, std::string *error)
{
    const std::string decoded
        = decodeBase64(line, AlgorithmBytes + KeyIdBytes + crypto_sign_PUBLICKEYBYTES);
    // A line is a key only if it decodes to exactly 42 bytes beginning with "Ed"; otherwise the
    // key is invalid and *error quotes the trimmed line.
    if (decoded.empty() || !startsWith(decoded, "Ed")) {
        setError(error, "\"" + trimmed(line) + "\" is not the base64 line of a minisign public key");
        return {};
    }
    return { decoded.substr(AlgorithmBytes, KeyIdBytes),
             decoded.substr(AlgorithmBytes + KeyIdBytes), trimmed(line) };
}

std::string MinisignCheck::keyIdText(const std::string &id)
{
    // minisign stores the id little-endian and prints it as one 64-bit number.
    std::string text = hex(std::string(id.rbegin(), id.rend()));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c; });
    return text;
}

bool MinisignCheck::parse(const std::string &signatureText, std::string *error)
{
    // The four text fields are cleared first, so a failed parse leaves no key id or signature from
    // an earlier call for the verify methods to match.
    m_keyId.clear();
    m_signature.clear();
    m_trustedComment.clear();
    m_globalSignature.clear();
    if (signatureText.size() > MaxSignatureText) {
        setError(error, "the signature is " + std::to_string(signatureText.size()) + " bytes long");
        return false;
    }
    std::vector<std::string> lines;
    // Splits on '\n' and drops a '\r' before it, so both line-end styles work. The piece after the
    // last newline is kept even when it is empty.
    for (size_t start = 0;;) {
        const size_t end = signatureText.find('\n', start);
        std::string line = signatureText.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Drops trailing empty lines, so "a\nb\nc\nd\n" still counts as four lines.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.size() != 4 || !startsWith(lines[0], untrustedPrefix)
        || !startsWith(lines[2], trustedPrefix)) {
        setError(error, "the signature is not the four lines of a .minisig file");
        return false;
    }
    const std::string signature
        = decodeBase64(lines[1], AlgorithmBytes + KeyIdBytes + crypto_sign_BYTES);
    const std::string global = decodeBase64(lines[3], crypto_sign_BYTES);
    if (signature.empty() || global.empty()) {
        setError(error, "the signature's base64 lines are garbled or cut short");
        return false;
    }
    const std::string algorithm = signature.substr(0, AlgorithmBytes);
    // The two bytes select the form: "ED" means the file's BLAKE2b digest was signed, and "Ed"
    // means its bytes were.
    if (algorithm != "ED" && algorithm != "Ed") {
        setError(error, "unknown signature algorithm \"" + hex(algorithm) + "\"");
        return false;
    }
    m_prehashed = algorithm == "ED";
    m_keyId = signature.substr(AlgorithmBytes, KeyIdBytes);
    m_signature = signature.substr(AlgorithmBytes + KeyIdBytes);
    // Keeps the comment untrimmed, because the global signature covers its exact bytes.
    m_trustedComment = lines[2].substr(trustedPrefix.size());
    m_globalSignature = global;
    return true;
}

MinisignCheck::KeyChoice MinisignCheck::parseWithKeys(const std::string &signatureText,
                                                      const std::vector<std::string> &keys)
{
    KeyChoice choice;
    std::vector<PublicKey> parsed;
    for (const std::string &line : keys) {
        std::string problem;
        parsed.push_back(parsePublicKey(line, &problem));
        if (!problem.empty())
            choice.unusable.push_back(problem);
    }
    if (!parse(signatureText, &choice.malformed))
        return choice;
    // The first key whose id is the signature's.
    for (const PublicKey &key : parsed) {
        if (key.isValid() && key.id == m_keyId) {
            choice.key = key;
            break;
        }
    }
    return choice;
}

bool MinisignCheck::verifyDetached(const unsigned char *message, long long size,
                                   const PublicKey &key) const
{
    // Checks the signature's length here too, so a call before a successful parse returns false
    // instead of reading a short buffer.
    return key.isValid() && m_signature.size() == crypto_sign_BYTES
        && crypto_sign_verify_detached(bytes(m_signature), message,
                                       static_cast<unsigned long long>(size), bytes(key.key))
        == 0;
}

bool MinisignCheck::verifyTrustedComment(const PublicKey &key) const
{
    if (!key.isValid() || key.id != m_keyId || m_globalSignature.size() != crypto_sign_BYTES)
        return false;
    // The global signature covers the 64 signature bytes followed directly by the comment, with no
    // separator between them.
    const std::string signedPart = m_signature + m_trustedComment;
    return crypto_sign_verify_detached(bytes(m_globalSignature), bytes(signedPart),
                                       static_cast<unsigned long long>(signedPart.size()),
                                       bytes(key.key))
        == 0;
}

void MinisignCheck::beginContent()
{
    crypto_generichash_init(&m_hash->state, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void MinisignCheck::addContent(const char *data, long long size)
{
    crypto_generichash_update(&m_hash->state, reinterpret_cast<const unsigned char *>(data),
                              static_cast<unsigned long long>(size));
}

bool MinisignCheck::finishContent(const PublicKey &key)
{
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&m_hash->state, digest, sizeof digest);
    // The digest is always finalised, but the result is true only for a prehashed signature with
    // the same key id whose trusted comment also holds.
    return m_prehashed && key.id == m_keyId && verifyDetached(digest, sizeof digest, key)
        && verifyTrustedComment(key);
}

bool MinisignCheck::verifyContent(const char *content, long long size,
                                  const PublicKey &key) const
{
    // An empty message may come with a null pointer, so a pointer to a static byte is passed in
    // its place.
    static const unsigned char empty = 0;
    const auto *data = size == 0 ? &empty : reinterpret_cast<const unsigned char *>(content);
    return !m_prehashed && key.id == m_keyId && verifyDetached(data, size, key)
        && verifyTrustedComment(key);
}
