#pragma once

#include <QString>
#include <QVariantMap>

// Host messages and launcher arguments travel as JSON object text.

// The map as an indented JSON object, keys in sorted order.
QString mapToJsonText(const QVariantMap &map);

// The top-level object of the JSON text; an empty map when the text is not a JSON object.
QVariantMap jsonTextToMap(const QString &text);
