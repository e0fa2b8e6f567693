#include "fuzzsupport.h"

#include "hostlink/jsontext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQtMessages();
    return 0;
}

// Any text becomes a map, and whatever map that is survives the trip back to text and again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QVariantMap map = jsonTextToMap(QString::fromUtf8(fuzzBytes(data, size)));
    if (jsonTextToMap(mapToJsonText(map)) != map)
        std::abort();
    return 0;
}
