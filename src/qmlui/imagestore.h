#pragma once

#include <QImage>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcImages)

// Process-wide image store behind the "image://tessel/" URLs. Each id keeps a version that rises
// whenever its image changes, so a view's URL changes with the picture.

// Stores image under id; returns the id's URL, or an empty text for an id with a leading or
// trailing "/". A null image releases the pixels but keeps the entry.
QString storeImage(const QString &id, const QImage &image);

// The id's URL while it holds an image, otherwise an empty text.
QString urlFor(const QString &id);

// The image stored under id, or a null image.
QImage storedImage(const QString &id);
