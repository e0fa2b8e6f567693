// What a local attacker plants as "libsodium.so.23", a library the launcher loads, in a folder a
// program might search: it pulls in the real library under another name, and records that it
// ran, and as whom.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

__attribute__((constructor)) static void plantedLibraryRuns()
{
    const char *record = std::getenv("RUNNERPROBE_RECORD");
    FILE *file = record ? std::fopen(record, "a") : nullptr;
    if (!file)
        return;
    std::fprintf(file, "planted library ran as uid %d\n", int(getuid()));
    std::fclose(file);
}
