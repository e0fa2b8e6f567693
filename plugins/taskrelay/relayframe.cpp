/*
 * Frames each message as a 4-byte big-endian length and one CBOR map, and takes whole frames off a
 * receive buffer; the buffer changes only when a complete, valid map is taken.
 */
#include "relayframe.h"

#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

namespace RelayFrame {

namespace {
constexpr int headerSize = 4;
}

QByteArray encode(const QVariantMap &message)
{
    const QByteArray payload = QCborMap::fromVariantMap(message).toCborValue().toCbor();
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

Status take(QByteArray &buffer, QVariantMap &message)
{
    if (buffer.size() < headerSize)
        return Status::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Refused from the header alone, so an oversized length is never buffered up to.
    if (length > quint32(maxPayloadSize))
        return Status::Invalid;
    if (buffer.size() - headerSize < qsizetype(length))
        return Status::Incomplete;

    QCborStreamReader reader(buffer.constData() + headerSize, qsizetype(length));
    const QCborValue value = QCborValue::fromCbor(reader);
    // Bytes left over inside the payload also make the frame invalid: a length of 10 around a
    // 7-byte map stops at offset 7.
    const bool whole
        = reader.lastError() == QCborError::NoError && reader.currentOffset() == qint64(length);
    if (!whole || !value.isMap())
        return Status::Invalid;
    message = value.toMap().toVariantMap();
    // Only the taken frame is removed; any following bytes stay for the next call.
    buffer.remove(0, headerSize + length);
    return Status::Complete;
}

} // namespace RelayFrame
