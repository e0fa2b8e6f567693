/*
 * Keeps one image per id in the image store. load reuses the URL of an id that already holds an
 * image, and otherwise reads the file; release stores a null image.
 */
#include "qmlui/qkiteimagesbackend.h"

#include "qmlui/imagestore.h"

QString QKiteImagesBackend::load(const QString &id, const QString &fileName)
{
    const QString url = urlFor(id);
    if (!url.isEmpty())
        return url;
    const QImage image(fileName);
    if (image.isNull())
        return QString();
    return storeImage(id, image);
}

void QKiteImagesBackend::release(const QString &id)
{
    storeImage(id, QImage());
}
