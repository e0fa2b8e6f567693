/*
 * Backs Md5Digest with libmd's MD5Init, MD5Update and MD5End on a single context held in State,
 * started by the constructor and finished by hex.
 */
#include "md5digest.h"

#include <sys/types.h>

#include <md5.h>

struct Md5Digest::State
{
    MD5_CTX context;
};

Md5Digest::Md5Digest()
    : m_state(std::make_unique<State>())
{
    MD5Init(&m_state->context);
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::add(const char *data, long long size)
{
    MD5Update(&m_state->context, reinterpret_cast<const unsigned char *>(data), size_t(size));
}

std::string Md5Digest::hex()
{
    char text[MD5_DIGEST_STRING_LENGTH];
    MD5End(&m_state->context, text);
    return text;
}
