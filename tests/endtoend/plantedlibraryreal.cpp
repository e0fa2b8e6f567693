// Only gives the planted library a dependency named "libsodium-real.so.23"; the attacker links
// that name to the real libsodium.
extern "C" void planted_library_real() {}
