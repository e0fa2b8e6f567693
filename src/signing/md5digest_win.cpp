/*
 * Backs Md5Digest with Windows BCrypt. The constructor opens the MD5 provider and a hash object,
 * add feeds the bytes in pieces, and hex finishes the hash once and spells the 16 bytes out with
 * libsodium. The destructor releases whichever handles were opened.
 */
#include "md5digest.h"

#include <windows.h>

#include <bcrypt.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>

struct Md5Digest::State
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Md5Digest::Md5Digest()
    : m_state(std::make_unique<State>())
{
    // The hash object lives in memory BCrypt allocates itself (no buffer of ours to size).
    if (BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0
        || BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0) != 0) {
        std::fputs("the system's MD5 could not be opened\n", stderr);
        // Aborts rather than throwing, so no Md5Digest exists without both handles.
        std::abort();
    }
}

Md5Digest::~Md5Digest()
{
    if (m_state->hash)
        BCryptDestroyHash(m_state->hash);
    if (m_state->algorithm)
        BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

void Md5Digest::add(const char *data, long long size)
{
    // BCrypt takes at most 4 GiB at once.
    constexpr long long Piece = 1 << 30;
    for (long long done = 0; done < size; done += Piece) {
        const long long piece = size - done < Piece ? size - done : Piece;
        BCryptHashData(m_state->hash, reinterpret_cast<PUCHAR>(const_cast<char *>(data + done)),
                       ULONG(piece), 0);
    }
}

std::string Md5Digest::hex()
{
    unsigned char digest[16];
    BCryptFinishHash(m_state->hash, digest, sizeof digest, 0);
    char text[sizeof digest * 2 + 1];
    // sodium_bin2hex writes 32 lower-case hex digits and a terminating zero, which is why text has
    // 33 bytes.
    sodium_bin2hex(text, sizeof text, digest, sizeof digest);
    return text;
}
