#pragma once

#include <memory>
#include <string>

// The MD5 digest the update service publishes for a package, from the system's own library:
// libmd on Linux (dpkg depends on it, so every Debian system has it), BCrypt on Windows (a system
// DLL). Neither is a Qt module, so the installer launcher can check the digest without Qt.
class Md5Digest
{
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest &) = delete;
    Md5Digest &operator=(const Md5Digest &) = delete;

    void add(const char *data, long long size);
    // The digest of everything added, as 32 lower-case hex digits; call once.
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
