// What a local attacker plants as "libQt6Core.so.6" in a folder a program might search: it carries
// the version names the program asks for, pulls in the real library under another name, and
// records that it ran, and as whom.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

extern "C" void planted_qt_6() { }
extern "C" void planted_qt_6_4() { }

__attribute__((constructor)) static void plantedLibraryRuns()
{
    const char *record = std::getenv("RUNNERPROBE_RECORD");
    FILE *file = record ? std::fopen(record, "a") : nullptr;
    if (!file)
        return;
    std::fprintf(file, "planted library ran as uid %d\n", int(getuid()));
    std::fclose(file);
}
