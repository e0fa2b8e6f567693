#include "fuzzsupport.h"

#include "relayframe.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQtMessages();
    return 0;
}

// Bytes as they arrive on a relay socket, taken frame by frame as the channel does. Each whole
// frame shortens the buffer; anything else leaves it as it was; and a message that was read, sent
// back, reads again as the same keys.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    for (;;) {
        const QByteArray before = buffer;
        QVariantMap message;
        if (RelayFrame::take(buffer, message) != RelayFrame::Status::Complete) {
            if (buffer != before)
                std::abort();
            return 0;
        }
        if (buffer.size() >= before.size())
            std::abort();

        QByteArray echoed = RelayFrame::encode(message);
        QVariantMap again;
        if (RelayFrame::take(echoed, again) != RelayFrame::Status::Complete || !echoed.isEmpty()
            || again.keys() != message.keys())
            std::abort();
    }
}
