#include "qmlui/imagestore.h"

#include <QHash>
#include <QReadWriteLock>

Q_LOGGING_CATEGORY(lcImages, "QtKite.Images", QtWarningMsg)

namespace {

struct ImageEntry
{
    int version = 0;
    QImage image;
};

// The image provider reads the store from the QML engine's loading thread.
QReadWriteLock imageLock;
QHash<QString, ImageEntry> imageTbl;

QString imageUrl(const QString &id, int version)
{
    return QStringLiteral("image://tessel/%1/%2").arg(id).arg(version);
}

} // namespace

QString storeImage(const QString &id, const QImage &image)
{
    QWriteLocker locker(&imageLock);
    if (id.startsWith(QLatin1Char('/'))) {
        qCWarning(lcImages) << "Unexpected prefix '/' in" << id;
        return QString();
    }
    if (id.endsWith(QLatin1Char('/'))) {
        qCWarning(lcImages) << "Unexpected suffix '/' in" << id;
        return QString();
    }
    ImageEntry &entry = imageTbl[id];
    // Storing an equal image keeps the version and the URL. A new entry starts at version 0 with a
    // null image, so its first non-null image makes it ".../id/1".
    if (image != entry.image) {
        entry.image = image;
        ++entry.version;
    }
    return imageUrl(id, entry.version);
}

QString urlFor(const QString &id)
{
    QReadLocker locker(&imageLock);
    // A missing id gives a default entry, whose null image yields the empty text.
    const ImageEntry entry = imageTbl.value(id);
    if (entry.image.isNull())
        return QString();
    return imageUrl(id, entry.version);
}

QImage storedImage(const QString &id)
{
    QReadLocker locker(&imageLock);
    return imageTbl.value(id).image;
}
