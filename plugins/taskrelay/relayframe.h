#pragma once

#include <QByteArray>
#include <QVariantMap>

// The relay's wire format: a 32-bit big-endian payload length, then one CBOR map. Pure functions
// on bytes, so they can be tested and fuzzed without sockets.
namespace RelayFrame {

constexpr int maxPayloadSize = 64 * 1024;

enum class Status { Complete, Incomplete, Invalid };

QByteArray encode(const QVariantMap &message);

// Takes the first whole frame off the front of buffer. Invalid means the peer is not speaking
// the protocol (oversized length, malformed or non-map payload); the buffer is then left as is.
Status take(QByteArray &buffer, QVariantMap &message);

} // namespace RelayFrame
