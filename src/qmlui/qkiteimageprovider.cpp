#include "qmlui/qkiteimageprovider.h"

#include "qmlui/imagestore.h"

QKiteImageProvider::QKiteImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage QKiteImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The number after the last "/" only changes the URL; the id may hold slashes of its own.
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QImage image = storedImage(slash < 0 ? id : id.left(slash));
    if (image.isNull())
        return image;
    if (size)
        *size = image.size();
    if (requestedSize.isValid() && requestedSize != image.size())
        return image.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}
