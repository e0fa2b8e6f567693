#pragma once

#include <string>

namespace Platform {
class PinnedFile;
}
class RunnerArguments;

// Reads the open package once from its first byte and checks those bytes, the ones about to run,
// against what the updater verified: the digest ("md5") and, for a signed package, the publisher's
// signature with the key the updater used (the package lay on disk while the host was closing).
// Either may be absent; what is checked is logged. True when every given check passes; otherwise
// reason says why.
bool checkOpenPackage(Platform::PinnedFile &package, const RunnerArguments &arguments,
                      std::string *reason);
