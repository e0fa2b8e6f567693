/*
 * Converts variant maps to JSON object text and back. Reading is lenient: malformed text, or a top
 * level that is an array or a scalar, gives an empty map and a logged warning rather than an error
 * for the caller.
 */
#include "jsontext.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

QString mapToJsonText(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson());
}

QVariantMap jsonTextToMap(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The text itself may be megabytes long, so only its size goes to the log.
        qWarning().noquote() << "jsonTextToMap: not JSON, read as an empty map:"
                             << error.errorString() << "at offset" << error.offset << "of"
                             << text.size() << "characters";
        return {};
    }
    // Valid JSON such as "[1,2]" or "42" parses without error but has no object to return.
    if (!document.isObject()) {
        qWarning() << "jsonTextToMap: JSON top level is not an object, read as an empty map";
        return {};
    }
    return document.object().toVariantMap();
}
